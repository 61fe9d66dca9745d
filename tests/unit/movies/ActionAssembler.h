#pragma once
// An assembler of action records for test movies: each test states its script as the
// actions a compiler would write.
//
//   using namespace kv::test::swf;
//   Asm a;
//   a.Push({"x", 1.5}).Op(kSetVariable)               // x = 1.5
//    .Label("top").Push({"x"}).Op(kGetVariable).Push({10}).Op(kLess2).Op(kNot).If("done")
//    .Push({"x"}).Push({"x"}).Op(kGetVariable).Op(kIncrement).Op(kSetVariable).Jump("top")
//    .Label("done").Push({"x"}).Op(kGetVariable).Op(kTrace);
//   Bytes tag = DoAction(a);                             // the DoAction tag, end action added
//
// Functions and blocks nest: Function("f", {"a"}, body), Function2(...), With(body),
// Try(tryBody, catchBody, finallyBody, "e"). Jumps name labels of the same Asm.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "SwfWriter.h"

namespace kv::test::swf {

enum ActionCode : uint8_t {
    kNextFrame = 0x04, kPrevFrame = 0x05, kPlay = 0x06, kStop = 0x07, kAdd = 0x0A, kSubtract = 0x0B,
    kMultiply = 0x0C, kDivide = 0x0D, kEquals = 0x0E, kLess = 0x0F, kAnd = 0x10, kOr = 0x11, kNot = 0x12,
    kStringEquals = 0x13, kStringLength = 0x14, kStringExtract = 0x15, kPop = 0x17, kToInteger = 0x18,
    kGetVariable = 0x1C, kSetVariable = 0x1D, kSetTarget2 = 0x20, kStringAdd = 0x21, kGetProperty = 0x22,
    kSetProperty = 0x23, kCloneSprite = 0x24, kRemoveSprite = 0x25, kTrace = 0x26, kStringLess = 0x29,
    kThrow = 0x2A, kCastOp = 0x2B, kImplementsOp = 0x2C, kRandomNumber = 0x30, kMBStringLength = 0x31,
    kCharToAscii = 0x32, kAsciiToChar = 0x33, kGetTime = 0x34, kMBStringExtract = 0x35, kMBCharToAscii = 0x36,
    kMBAsciiToChar = 0x37, kDelete = 0x3A, kDelete2 = 0x3B, kDefineLocal = 0x3C, kCallFunction = 0x3D,
    kReturn = 0x3E, kModulo = 0x3F, kNewObject = 0x40, kDefineLocal2 = 0x41, kInitArray = 0x42,
    kInitObject = 0x43, kTypeOf = 0x44, kTargetPath = 0x45, kEnumerate = 0x46, kAdd2 = 0x47, kLess2 = 0x48,
    kEquals2 = 0x49, kToNumber = 0x4A, kToString = 0x4B, kPushDuplicate = 0x4C, kStackSwap = 0x4D,
    kGetMember = 0x4E, kSetMember = 0x4F, kIncrement = 0x50, kDecrement = 0x51, kCallMethod = 0x52,
    kNewMethod = 0x53, kInstanceOf = 0x54, kEnumerate2 = 0x55, kBitAnd = 0x60, kBitOr = 0x61, kBitXor = 0x62,
    kBitLShift = 0x63, kBitRShift = 0x64, kBitURShift = 0x65, kStrictEquals = 0x66, kGreater = 0x67,
    kStringGreater = 0x68, kExtends = 0x69, kGotoFrame = 0x81, kGetUrl = 0x83, kStoreRegister = 0x87,
    kConstantPool = 0x88, kSetTarget = 0x8B, kGotoLabel = 0x8C, kWith = 0x94, kPush = 0x96, kJump = 0x99,
    kGetUrl2 = 0x9A, kIf = 0x9D, kCall = 0x9E, kGotoFrame2 = 0x9F,
};

// A value a Push action pushes.
struct PushValue {
    enum class Kind { String, Double, Integer, Boolean, Null, Undefined, Register, Constant, Float };
    Kind What;
    std::string Text;
    double Number = 0;
    PushValue(const char* s) : What(Kind::String), Text(s) {}          // NOLINT
    PushValue(std::string s) : What(Kind::String), Text(std::move(s)) {} // NOLINT
    PushValue(double d) : What(Kind::Double), Number(d) {}              // NOLINT
    PushValue(int i) : What(Kind::Integer), Number(i) {}                // NOLINT
    PushValue(bool b) : What(Kind::Boolean), Number(b ? 1 : 0) {}       // NOLINT
    static PushValue Null() { return PushValue(Kind::Null, 0); }
    static PushValue Undefined() { return PushValue(Kind::Undefined, 0); }
    static PushValue Register(int n) { return PushValue(Kind::Register, n); }
    static PushValue Constant(int n) { return PushValue(Kind::Constant, n); }  // 8-bit index below 256
    static PushValue Float(float f) { return PushValue(Kind::Float, f); }

private:
    PushValue(Kind k, double n) : What(k), Number(n) {}
};

class Asm {
public:
    Asm& Op(uint8_t code) { return Raw(Action(code)); }
    Asm& Op(uint8_t code, const Bytes& body) { return Raw(Action(code, body)); }
    // Any bytes, as they are (for malformed records).
    Asm& Raw(const Bytes& bytes) {
        code_.insert(code_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    Asm& Push(std::initializer_list<PushValue> values) {
        BitWriter w;
        for (const PushValue& v : values) {
            switch (v.What) {
                case PushValue::Kind::String: w.U8(0).String(v.Text); break;
                case PushValue::Kind::Float: {
                    float f = static_cast<float>(v.Number);
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    w.U8(1).U32(bits);
                    break;
                }
                case PushValue::Kind::Null: w.U8(2); break;
                case PushValue::Kind::Undefined: w.U8(3); break;
                case PushValue::Kind::Register: w.U8(4).U8(static_cast<uint32_t>(v.Number)); break;
                case PushValue::Kind::Boolean: w.U8(5).U8(static_cast<uint32_t>(v.Number)); break;
                case PushValue::Kind::Double: {
                    uint64_t bits;
                    std::memcpy(&bits, &v.Number, 8);
                    w.U8(6).U32(static_cast<uint32_t>(bits >> 32)).U32(static_cast<uint32_t>(bits));
                    break;
                }
                case PushValue::Kind::Integer: w.U8(7).U32(static_cast<uint32_t>(static_cast<int32_t>(v.Number))); break;
                case PushValue::Kind::Constant: {
                    const int i = static_cast<int>(v.Number);
                    if (i < 256) w.U8(8).U8(static_cast<uint32_t>(i));
                    else w.U8(9).U16(static_cast<uint32_t>(i));
                    break;
                }
            }
        }
        return Op(kPush, w.Data());
    }
    Asm& Pool(const std::vector<std::string>& strings) {
        BitWriter w;
        w.U16(static_cast<uint32_t>(strings.size()));
        for (const std::string& s : strings) w.String(s);
        return Op(kConstantPool, w.Data());
    }
    Asm& StoreRegister(int n) { return Op(kStoreRegister, {static_cast<uint8_t>(n)}); }
    Asm& GotoFrame(int frame0) { return Op(kGotoFrame, BitWriter().U16(static_cast<uint32_t>(frame0)).Data()); }
    Asm& GotoLabel(const std::string& label) { return Op(kGotoLabel, BitWriter().String(label).Data()); }
    Asm& SetTarget(const std::string& path) { return Op(kSetTarget, BitWriter().String(path).Data()); }
    Asm& GotoFrame2(bool play) { return Op(kGotoFrame2, {static_cast<uint8_t>(play ? 1 : 0)}); }

    // Shorthands: trace(value), name = value, push(name's value).
    Asm& Trace(PushValue v) { return Push({std::move(v)}).Op(kTrace); }
    Asm& Set(const std::string& name, PushValue v) { return Push({name, std::move(v)}).Op(kSetVariable); }
    Asm& Get(const std::string& name) { return Push({name}).Op(kGetVariable); }

    Asm& Label(const std::string& name) {
        labels_[name] = code_.size();
        return *this;
    }
    Asm& Jump(const std::string& label) { return Branch(kJump, label); }
    Asm& If(const std::string& label) { return Branch(kIf, label); }

    Asm& Function(const std::string& name, const std::vector<std::string>& params, const Asm& body) {
        const Bytes b = body.Body();
        BitWriter w;
        w.String(name).U16(static_cast<uint32_t>(params.size()));
        for (const std::string& p : params) w.String(p);
        w.U16(static_cast<uint32_t>(b.size()));
        return Op(0x9B, w.Data()).Raw(b);
    }
    struct Param {
        int Register = 0;  // 0: a local variable
        std::string Name;
    };
    // Flags as stored (see the DefineFunction2 record): 0x01 preload this, 0x02 suppress
    // this, 0x04 preload arguments, 0x08 suppress arguments, 0x10 preload super, 0x20
    // suppress super, 0x40 preload _root, 0x80 preload _parent, 0x100 preload _global.
    Asm& Function2(const std::string& name, int registers, uint16_t flags, const std::vector<Param>& params,
                   const Asm& body) {
        const Bytes b = body.Body();
        BitWriter w;
        w.String(name).U16(static_cast<uint32_t>(params.size())).U8(static_cast<uint32_t>(registers)).U16(flags);
        for (const Param& p : params) w.U8(static_cast<uint32_t>(p.Register)).String(p.Name);
        w.U16(static_cast<uint32_t>(b.size()));
        return Op(0x8E, w.Data()).Raw(b);
    }
    // with (the object on the stack) { body }
    Asm& With(const Asm& body) {
        const Bytes b = body.Body();
        return Op(kWith, BitWriter().U16(static_cast<uint32_t>(b.size())).Data()).Raw(b);
    }
    // try { t } catch (name or register) { c } finally { f }: an absent block is not written.
    Asm& Try(const Asm& t, const std::optional<Asm>& c, const std::optional<Asm>& f, const std::string& catchName,
             int catchRegister = -1) {
        const Bytes tb = t.Body(), cb = c ? c->Body() : Bytes(), fb = f ? f->Body() : Bytes();
        const uint8_t flags = static_cast<uint8_t>((c ? 1 : 0) | (f ? 2 : 0) | (catchRegister >= 0 ? 4 : 0));
        BitWriter w;
        w.U8(flags).U16(static_cast<uint32_t>(tb.size())).U16(static_cast<uint32_t>(cb.size()))
            .U16(static_cast<uint32_t>(fb.size()));
        if (catchRegister >= 0) w.U8(static_cast<uint32_t>(catchRegister));
        else w.String(catchName);
        return Op(0x8F, w.Data()).Raw(tb).Raw(cb).Raw(fb);
    }

    // The actions with jumps resolved, without the end action (a function's or block's body).
    Bytes Body() const {
        Bytes out = code_;
        for (const Fixup& f : fixups_) {
            auto it = labels_.find(f.Label);
            if (it == labels_.end()) throw std::logic_error("no label " + f.Label);
            const int64_t offset = static_cast<int64_t>(it->second) - static_cast<int64_t>(f.After);
            out[f.At] = static_cast<uint8_t>(offset & 0xFF);
            out[f.At + 1] = static_cast<uint8_t>((offset >> 8) & 0xFF);
        }
        return out;
    }
    // The whole block, the end action last.
    Bytes Data() const {
        Bytes out = Body();
        out.push_back(0);
        return out;
    }

private:
    struct Fixup {
        size_t At, After;
        std::string Label;
    };
    Asm& Branch(uint8_t code, const std::string& label) {
        Op(code, {0, 0});
        fixups_.push_back({code_.size() - 2, code_.size(), label});
        return *this;
    }
    Bytes code_;
    std::map<std::string, size_t> labels_;
    std::vector<Fixup> fixups_;
};

inline Bytes DoAction(const Asm& a) { return Tag(kDoAction, a.Data()); }
inline Bytes DoInitAction(uint16_t sprite, const Asm& a) {
    return Tag(59, BitWriter().U16(sprite).Append(a.Data()).Data());
}

}  // namespace kv::test::swf
