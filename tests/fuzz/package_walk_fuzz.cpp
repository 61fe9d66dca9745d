// The package walk over a fuzzed screensaver file, extracting into a scratch folder.
// Besides the sanitizers' faults it stops when the walk writes anything outside its
// folder, or leaves there a file that is not the whole body of a record it took (a
// half-written file after a failed record, or bytes from somewhere else).
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/Files.h"
#include "package/SaverPackage.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;
using kv::fuzz::Check;

namespace {

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // root/work/{saver.scr, out/}: nothing but these may exist after the walk.
    const fs::path work = kv::fuzz::ScratchRoot() / "work";
    const fs::path saver = work / "saver.scr", out = work / "out";
    fs::remove_all(work);
    fs::create_directories(out);
    kv::WriteFileBytes(saver, std::span<const uint8_t>(data, size));

    // The bodies a taken record may leave, by file name.
    std::map<std::string, std::vector<std::span<const uint8_t>>> bodies;
    const kv::ReadPolicy policy = kv::kShowWindowPolicy;
    kv::PackageActions actions;
    actions.OnRecord = [&](const kv::RecordInfo& r) {
        const auto tag = static_cast<kv::RecordTag>(r.Tag);
        if (tag == kv::RecordTag::End) return;  // its length is not used
        Check(r.Length >= 0 && r.Offset + 5 + static_cast<uint64_t>(r.Length) + 8 <= size,
              "record reported past the package");
        std::string name;
        uint64_t start = r.Offset + 5, length = static_cast<uint64_t>(r.Length);
        if (tag == kv::RecordTag::FramePicture) {
            name = kv::ExtractedFileName(tag, 0, "");
        } else if (r.Media) {
            name = kv::ExtractedFileName(tag, r.Media->Index, r.Media->Extension());
            start += kv::MediaHeader::kSize;
            length -= kv::MediaHeader::kSize;
        } else {
            return;
        }
        bodies[name].push_back(std::span<const uint8_t>(data + start, length));
    };
    kv::PackageState state;
    bool failed = false;
    try {
        kv::ReadSaverPackage(saver, out, policy, actions, state);
    } catch (const kv::Error&) {
        failed = true;
    }

    Check(Names(kv::fuzz::ScratchRoot()) == std::set<std::string>{"work"}, "a file appeared beside the work folder");
    Check(Names(work) == std::set<std::string>{"saver.scr", "out"}, "a file appeared beside the extraction folder");
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        Check(e.is_regular_file(), "not a plain file in the extraction folder: " + name);
        const auto it = bodies.find(name);
        Check(it != bodies.end(), "a file no record names: " + name);
        const kv::Bytes got = kv::ReadFileBytes(e.path());
        bool whole = false;
        for (const auto& body : it->second)
            whole = whole || (got.size() == body.size() && std::equal(got.begin(), got.end(), body.begin()));
        Check(whole, std::string(failed ? "after a failed walk, " : "") + "not a whole record body: " + name);
    }
    for (const auto& p : state.MusicPlaylist) Check(p.parent_path() == out, "a playlist entry outside the folder");

    // The listing checks what the walk checks, without writing.
    try {
        const auto records = kv::ListRecords(saver);
        if (records) {
            for (const auto& r : *records)
                Check(r.Tag == static_cast<uint8_t>(kv::RecordTag::End) ||
                          (r.Length >= 0 && r.Offset + 5 + static_cast<uint64_t>(r.Length) + 8 <= size),
                      "listed record past the package");
        }
    } catch (const kv::Error&) {
    }
    return 0;
}
