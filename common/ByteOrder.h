#pragma once
// Little-endian loads and stores. File layouts (the package, its settings and trailer,
// the installer's count, BMP headers, movie headers) spell their byte order out here, so
// they never depend on the host's order, on alignment or on struct packing.
#include <cstdint>
#include <vector>

namespace kv {

constexpr uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint32_t LoadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint64_t LoadLE64(const uint8_t* p) {
    return static_cast<uint64_t>(LoadLE32(p)) | static_cast<uint64_t>(LoadLE32(p + 4)) << 32;
}

constexpr void StoreLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void StoreLE32(uint8_t* p, uint32_t v) {
    StoreLE16(p, static_cast<uint16_t>(v));
    StoreLE16(p + 2, static_cast<uint16_t>(v >> 16));
}

constexpr void StoreLE64(uint8_t* p, uint64_t v) {
    StoreLE32(p, static_cast<uint32_t>(v));
    StoreLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The signed 32-bit fields (counts and lengths) as two's complement.
constexpr int32_t LoadLEInt32(const uint8_t* p) { return static_cast<int32_t>(LoadLE32(p)); }
constexpr void StoreLEInt32(uint8_t* p, int32_t v) { StoreLE32(p, static_cast<uint32_t>(v)); }

// Appending to a byte buffer being written field by field.
inline void AppendLE16(std::vector<uint8_t>& out, uint16_t v) {
    uint8_t b[2];
    StoreLE16(b, v);
    out.insert(out.end(), b, b + 2);
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    StoreLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

}  // namespace kv
