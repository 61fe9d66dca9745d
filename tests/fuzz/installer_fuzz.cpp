// The installer file's layout: the program's sections read from its head and the payload
// found from the end. A payload found must lie after the program's sections and before
// the count, and reading it from the file must give exactly those bytes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>

#include "common/ByteOrder.h"
#include "common/Error.h"
#include "common/Files.h"
#include "deployer/core/InstallerFile.h"
#include "tests/fuzz/FuzzSupport.h"

using kv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // The file reader looks at the first 64 KiB for the program's headers.
    const std::optional<uint64_t> imageEnd = kv::ProgramImageEnd(bytes.first(std::min<size_t>(size, 64 * 1024)));
    int32_t count = 0;
    if (size >= 4) count = kv::LoadLEInt32(data + size - 4);
    bool located = false;
    kv::PayloadLocation where;
    try {
        where = kv::LocatePayload(size, count, imageEnd, "fuzz.exe");
        located = true;
    } catch (const kv::Error&) {
    }
    if (located) {
        Check(where.Length > 0 && where.Length == static_cast<uint64_t>(count), "payload length is not the count");
        Check(where.Offset + where.Length + kv::kPayloadCountSize == size, "payload does not end at the count");
        if (imageEnd) Check(where.Offset >= *imageEnd, "payload starts inside the program's sections");
    }

    const std::filesystem::path file = kv::fuzz::ScratchRoot() / "installer.exe";
    kv::WriteFileBytes(file, bytes);
    try {
        const kv::Bytes payload = kv::ReadPayload(file);
        Check(located, "the file gives a payload that the layout does not");
        Check(payload.size() == where.Length &&
                  std::equal(payload.begin(), payload.end(), data + where.Offset),
              "the payload read is not the bytes located");
    } catch (const kv::Error&) {
        Check(!located, "the layout gives a payload that the file does not");
    }
    return 0;
}
