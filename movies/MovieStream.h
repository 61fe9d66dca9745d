#pragma once
// Reading a movie's fields from a span of bytes: little-endian integers, strings, and
// bit-packed fields (most significant bit first). Every read is checked against the end
// of the span; running past it throws MovieFault, which the tag reader turns into the
// movie's fault. Nothing here reads outside the span.
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "common/ByteOrder.h"
#include "movies/MovieGeometry.h"

namespace kv::movies {

// A truncated or malformed part of a movie; its text says what went wrong.
class MovieFault : public std::runtime_error {
public:
    explicit MovieFault(const std::string& what) : std::runtime_error(what) {}
};

class MovieStream {
public:
    MovieStream() = default;
    explicit MovieStream(std::span<const uint8_t> data) : data_(data) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return data_.size(); }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size() && bitCount_ == 0; }
    std::span<const uint8_t> Data() const { return data_; }

    // ---- byte fields (each drops any partly read byte first) ----
    uint8_t U8() {
        Align();
        Need(1);
        return data_[pos_++];
    }
    uint16_t U16() {
        Align();
        Need(2);
        const uint16_t v = LoadLE16(data_.data() + pos_);
        pos_ += 2;
        return v;
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        Align();
        Need(4);
        const uint32_t v = LoadLE32(data_.data() + pos_);
        pos_ += 4;
        return v;
    }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The action list's doubles: two little-endian 32-bit halves, the high one first.
    double F64Swapped() {
        const uint64_t high = U32(), low = U32();
        const uint64_t bits = high << 32 | low;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // 8.8 fixed point.
    float Fixed8() { return S16() / 256.0f; }
    std::span<const uint8_t> Bytes(size_t n) {
        Align();
        Need(n);
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::span<const uint8_t> Rest() { return Bytes(Remaining()); }
    void Skip(size_t n) { Bytes(n); }
    // A zero-terminated string (the terminator is consumed, not returned). Movies of
    // version 6 and later hold UTF-8; older ones a single-byte code page, taken as Latin-1.
    std::string String(uint8_t version) {
        Align();
        const uint8_t* begin = data_.data() + pos_;
        const void* zero = std::memchr(begin, 0, Remaining());
        if (!zero) throw MovieFault("a text runs past the end of its tag");
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - begin);
        pos_ += n + 1;
        return ToUtf8(begin, n, version);
    }
    static std::string ToUtf8(const uint8_t* p, size_t n, uint8_t version) {
        if (version >= 6) return std::string(reinterpret_cast<const char*>(p), n);
        std::string out;
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            if (p[i] < 0x80) {
                out += static_cast<char>(p[i]);
            } else {
                out += static_cast<char>(0xC0 | (p[i] >> 6));
                out += static_cast<char>(0x80 | (p[i] & 0x3F));
            }
        }
        return out;
    }

    // ---- bit fields ----
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bitCount_ == 0) {
                Need(1);
                bitBuffer_ = data_[pos_++];
                bitCount_ = 8;
            }
            --bitCount_;
            v = (v << 1) | ((bitBuffer_ >> bitCount_) & 1u);
        }
        return v;
    }
    bool Flag() { return Bits(1) != 0; }
    int32_t SignedBits(int n) {
        if (n == 0) return 0;
        const uint32_t v = Bits(n);
        if (n >= 32) return static_cast<int32_t>(v);
        const uint32_t sign = 1u << (n - 1);
        return static_cast<int32_t>(static_cast<int64_t>(v ^ sign) - static_cast<int64_t>(sign));
    }
    // 16.16 fixed point in n bits.
    float FixedBits(int n) { return static_cast<float>(SignedBits(n) / 65536.0); }
    void Align() { bitCount_ = 0; }

    // ---- composite fields ----
    TwipsRect Rect() {
        Align();
        const int n = static_cast<int>(Bits(5));
        TwipsRect r;
        r.XMin = SignedBits(n);
        r.XMax = SignedBits(n);
        r.YMin = SignedBits(n);
        r.YMax = SignedBits(n);
        Align();
        return r;
    }
    Matrix ReadMatrix() {
        Align();
        Matrix m;
        if (Flag()) {
            const int n = static_cast<int>(Bits(5));
            m.A = FixedBits(n);
            m.D = FixedBits(n);
        }
        if (Flag()) {
            const int n = static_cast<int>(Bits(5));
            m.B = FixedBits(n);
            m.C = FixedBits(n);
        }
        const int n = static_cast<int>(Bits(5));
        m.Tx = static_cast<float>(SignedBits(n));
        m.Ty = static_cast<float>(SignedBits(n));
        Align();
        return m;
    }
    // A colour transform, with alpha terms or without (the alpha then stays as it is).
    ColorTransform ReadColorTransform(bool withAlpha) {
        Align();
        ColorTransform t;
        const bool hasAdd = Flag(), hasMul = Flag();
        const int n = static_cast<int>(Bits(4));
        const int channels = withAlpha ? 4 : 3;
        if (hasMul)
            for (int i = 0; i < channels; ++i) t.Mul[i] = SignedBits(n) / 256.0f;
        if (hasAdd)
            for (int i = 0; i < channels; ++i) t.Add[i] = static_cast<float>(SignedBits(n));
        Align();
        return t;
    }
    Rgba Rgb() {
        const auto b = Bytes(3);
        return {b[0], b[1], b[2], 255};
    }
    Rgba RgbaColor() {
        const auto b = Bytes(4);
        return {b[0], b[1], b[2], b[3]};
    }
    Rgba Color(bool withAlpha) { return withAlpha ? RgbaColor() : Rgb(); }

private:
    void Need(size_t n) const {
        if (n > data_.size() - pos_) throw MovieFault("a tag's fields run past its end");
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    uint8_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

}  // namespace kv::movies
