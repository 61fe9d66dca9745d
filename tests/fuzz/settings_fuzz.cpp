// The 33-byte settings record and the user's stored copy laid over it. The first byte
// picks the stored value's type; the rest is the record (as a package gives it) and the
// stored value.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/Error.h"
#include "package/SettingsStore.h"
#include "package/ShowSettings.h"
#include "tests/fuzz/FuzzSupport.h"

using kv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    const std::span<const uint8_t> rest(data + 1, size - 1);

    // The record: decoding and encoding again gives back the same 33 bytes.
    kv::ShowSettings settings;
    try {
        settings = kv::ShowSettings::Decode(rest);
        Check(rest.size() >= kv::ShowSettings::kSize, "a short record decoded");
        const auto again = settings.Encode();
        Check(std::equal(again.begin(), again.end(), rest.begin()), "record does not survive decode and encode");
        Check(kv::ShowSettings::Decode(again) == settings, "record does not survive encode and decode");
    } catch (const kv::Error&) {
        Check(rest.size() < kv::ShowSettings::kSize, "a full record raised");
    }

    // The stored copy: the bytes after the record (or all of them) as a value of any type.
    const std::span<const uint8_t> stored =
        rest.size() > kv::ShowSettings::kSize ? rest.subspan(kv::ShowSettings::kSize) : rest;
    static constexpr kv::StoredType kTypes[] = {kv::StoredType::Binary, kv::StoredType::String,
                                                kv::StoredType::ExpandString, kv::StoredType::Dword,
                                                kv::StoredType::Other};
    const kv::StoredType type = kTypes[selector % 5];
    const bool openable = (selector & 0x80) == 0;
    const bool present = (selector & 0x40) == 0;
    const char* program = "Show.scr";

    kv::MemorySettingsStore store;
    store.SetKeyOpenable(openable);
    if (present) store.Put(kv::SettingsValueName(program), {type, kv::Bytes(stored.begin(), stored.end())});
    const kv::ShowSettings before = settings;
    try {
        kv::OverlayUserSettings(settings, store, program);
    } catch (const kv::Error&) {
        Check(present && openable, "overlay raised without a value to read");
        return 0;
    }
    // Fields the overlay never takes stay as the package gave them.
    Check(settings.Reserved == before.Reserved && settings.UsePlayer == before.UsePlayer &&
              settings.UseScreenSize == before.UseScreenSize && settings.ShowKind == before.ShowKind &&
              settings.MusicCount == before.MusicCount && settings.PictureCount == before.PictureCount &&
              settings.FlashCount == before.FlashCount,
          "the overlay changed a field it must not take");
    if (!present || !openable || stored.empty()) Check(settings == before, "nothing to overlay, yet settings changed");

    // Reading the value into a buffer never reads past it.
    if (openable && store.OpenKey()) {
        std::array<uint8_t, kv::ShowSettings::kSize> buffer{};
        try {
            const size_t n = kv::ReadBinaryValue(store, kv::SettingsValueName(program), buffer);
            Check(n <= buffer.size(), "read more than the buffer");
            Check(present || n == 0, "read bytes of a missing value");
            if (n > 0) Check(std::memcmp(buffer.data(), stored.data(), n) == 0, "read other bytes than stored");
        } catch (const kv::Error&) {
        }
    }
    return 0;
}
