#pragma once
// The values scripts compute with: undefined, null, booleans, numbers (doubles), strings
// (UTF-8, shared and immutable) and references to objects, which live in the machine's
// heap (see Heap.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kv::script {

class Object;

// A shared, immutable UTF-8 string. Copies share one buffer; strings hold no objects, so
// counting references frees them as soon as no value holds them.
class Str {
public:
    Str() = default;
    Str(std::string text);  // NOLINT: strings convert freely
    Str(const char* text) : Str(std::string(text)) {}
    Str(std::string_view text) : Str(std::string(text)) {}
    Str(const Str& o) : rep_(o.rep_) { if (rep_) ++rep_->Refs; }
    Str(Str&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
    Str& operator=(const Str& o) {
        if (o.rep_) ++o.rep_->Refs;
        Release();
        rep_ = o.rep_;
        return *this;
    }
    Str& operator=(Str&& o) noexcept {
        if (this != &o) {
            Release();
            rep_ = std::exchange(o.rep_, nullptr);
        }
        return *this;
    }
    ~Str() { Release(); }

    const std::string& Text() const { return rep_ ? rep_->Text : Empty(); }
    operator const std::string&() const { return Text(); }  // NOLINT
    size_t Size() const { return rep_ ? rep_->Text.size() : 0; }
    bool Empty_() const { return Size() == 0; }
    bool operator==(const Str& o) const { return rep_ == o.rep_ || Text() == o.Text(); }

private:
    friend class Value;
    struct Rep {
        uint32_t Refs = 1;
        std::string Text;
    };
    static const std::string& Empty();
    [[gnu::noinline]] static void Free(Rep* r) { delete r; }
    void Release() {
        if (rep_ && --rep_->Refs == 0) Free(rep_);
        rep_ = nullptr;
    }
    Rep* rep_ = nullptr;
};

class Value {
public:
    enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

    Value() : type_(Type::Undefined), raw_(0) {}
    Value(bool b) : type_(Type::Boolean), b_(b) {}          // NOLINT
    Value(double n) : type_(Type::Number), n_(n) {}         // NOLINT
    Value(int n) : type_(Type::Number), n_(n) {}            // NOLINT
    Value(uint32_t n) : type_(Type::Number), n_(n) {}       // NOLINT
    Value(int64_t n) : type_(Type::Number), n_(static_cast<double>(n)) {}  // NOLINT
    Value(const Str& s) : type_(Type::String), s_(s.rep_) { Retain(); }      // NOLINT
    Value(Str&& s) : type_(Type::String), s_(std::exchange(s.rep_, nullptr)) {}  // NOLINT
    Value(std::string s) : Value(Str(std::move(s))) {}     // NOLINT
    Value(const char* s) : Value(Str(s)) {}                 // NOLINT
    Value(Object* o) : type_(o ? Type::Object : Type::Null), raw_(0) { o_ = o; }  // NOLINT: null for a null pointer
    static Value Null() {
        Value v;
        v.type_ = Type::Null;
        return v;
    }

    [[gnu::always_inline]] Value(const Value& o) : type_(o.type_), raw_(o.raw_) { Retain(); }
    Value(Value&& o) noexcept : type_(o.type_), raw_(o.raw_) { o.type_ = Type::Undefined; }
    Value& operator=(const Value& o) {
        if (this != &o) {
            Value copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            Release();
            type_ = o.type_;
            raw_ = o.raw_;
            o.type_ = Type::Undefined;
        }
        return *this;
    }
    [[gnu::always_inline]] ~Value() { Release(); }

    Type GetType() const { return type_; }
    bool IsUndefined() const { return type_ == Type::Undefined; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsNullish() const { return type_ == Type::Undefined || type_ == Type::Null; }
    bool IsBoolean() const { return type_ == Type::Boolean; }
    bool IsNumber() const { return type_ == Type::Number; }
    bool IsString() const { return type_ == Type::String; }
    bool IsObject() const { return type_ == Type::Object; }

    bool AsBoolean() const { return b_; }      // only when IsBoolean()
    double AsNumber() const { return n_; }     // only when IsNumber()
    Object* AsObject() const { return type_ == Type::Object ? o_ : nullptr; }
    const std::string& AsString() const { return s_ ? s_->Text : Str::Empty(); }  // only when IsString()
    Str AsStr() const {  // only when IsString()
        Str s;
        s.rep_ = s_;
        if (s_) ++s_->Refs;
        return s;
    }

private:
    void Retain() {
        if (type_ == Type::String && s_) ++s_->Refs;
    }
    [[gnu::always_inline]] void Release() {
        if (type_ == Type::String && s_ && --s_->Refs == 0) Str::Free(s_);
    }
    Type type_;
    union {
        bool b_;
        double n_;
        Object* o_;
        Str::Rep* s_;
        uint64_t raw_;  // copies move the bits whatever the member (no floating-point load)
    };
};

}  // namespace kv::script
