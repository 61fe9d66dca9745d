#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "common/ByteOrder.h"

// Each width stores its lowest byte first, with every byte (high bits included) in place,
// and loads back what it stored; nothing is written past the field.
TEST(ByteOrder, FieldsStoreLowByteFirstAndLoadBack) {
    struct Case {
        uint64_t value;
        int width;  // bytes
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0xBEEF, 2, {0xEF, 0xBE}},
        {0x8001, 2, {0x01, 0x80}},
        {0x12345678, 4, {0x78, 0x56, 0x34, 0x12}},
        {0xFFFFFFFE, 4, {0xFE, 0xFF, 0xFF, 0xFF}},
        {0x8000000000000001, 8, {0x01, 0, 0, 0, 0, 0, 0, 0x80}},
        {0x0102030405060708, 8, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<uint8_t> stored(10, 0xAA);
        if (c.width == 2) kv::StoreLE16(stored.data() + 1, static_cast<uint16_t>(c.value));
        if (c.width == 4) kv::StoreLE32(stored.data() + 1, static_cast<uint32_t>(c.value));
        if (c.width == 8) kv::StoreLE64(stored.data() + 1, c.value);
        std::vector<uint8_t> expected(10, 0xAA);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + 1);
        EXPECT_EQ(stored, expected);

        const uint8_t* p = c.bytes.data();
        const uint64_t loaded = c.width == 2 ? kv::LoadLE16(p) : c.width == 4 ? kv::LoadLE32(p) : kv::LoadLE64(p);
        EXPECT_EQ(loaded, c.value);

        std::vector<uint8_t> appended = {0xAA};
        if (c.width == 2) kv::AppendLE16(appended, static_cast<uint16_t>(c.value));
        if (c.width == 4) kv::AppendLE32(appended, static_cast<uint32_t>(c.value));
        if (c.width != 8) {
            EXPECT_EQ(std::vector<uint8_t>(appended.begin() + 1, appended.end()), c.bytes);
        }
    }
}

// Signed fields are two's complement: a length of -1 is four 0xFF bytes, and back.
TEST(ByteOrder, SignedFieldsAreTwosComplement) {
    for (int32_t v : {-1, INT32_MIN, INT32_MAX, 0x40, -0x200}) {
        uint8_t b[4];
        kv::StoreLEInt32(b, v);
        EXPECT_EQ(kv::LoadLE32(b), static_cast<uint32_t>(v));
        EXPECT_EQ(kv::LoadLEInt32(b), v);
    }
    const uint8_t minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(kv::LoadLEInt32(minusOne), -1);
}

// Usable in constant expressions, so layouts can be checked at compile time.
static_assert(kv::LoadLE32(std::array<uint8_t, 4>{0x78, 0x56, 0x34, 0x12}.data()) == 0x12345678);
