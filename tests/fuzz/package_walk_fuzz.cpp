// The package walk over a fuzzed screensaver file, extracting into a scratch folder.
// Besides the sanitizers' faults it stops when the walk writes anything outside its
// folder, or leaves there a file that is not the whole body of a record it took under
// that name (a half-written file after a failed record, or bytes from somewhere else),
// or when the music or movie first handed to the player is later replaced by a record
// of the other kind.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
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

    // What each taken record may leave: the names it may be written under and its body.
    struct Written {
        std::string Name;    // the fixed name
        std::string Prefix;  // music and Flash kept apart: Prefix + anything + Suffix
        std::string Suffix;
        kv::RecordTag Tag;
        std::span<const uint8_t> Body;
        bool Names(const std::string& file) const {
            return file == Name || (!Prefix.empty() && file.size() >= Prefix.size() + Suffix.size() &&
                                    file.compare(0, Prefix.size(), Prefix) == 0 &&
                                    file.compare(file.size() - Suffix.size(), Suffix.size(), Suffix) == 0);
        }
    };
    std::vector<Written> written;
    const kv::ReadPolicy policy = kv::kShowWindowPolicy;
    kv::PackageActions actions;
    actions.OnRecord = [&](const kv::RecordInfo& r) {
        const auto tag = static_cast<kv::RecordTag>(r.Tag);
        if (tag == kv::RecordTag::End) return;  // its length is not used
        Check(r.Length >= 0 && r.Offset + 5 + static_cast<uint64_t>(r.Length) + 8 <= size,
              "record reported past the package");
        Written w{.Tag = tag};
        uint64_t start = r.Offset + 5, length = static_cast<uint64_t>(r.Length);
        if (tag == kv::RecordTag::FramePicture) {
            w.Name = kv::ExtractedFileName(tag, 0, "");
        } else if (r.Media) {
            w.Name = kv::ExtractedFileName(tag, r.Media->Index, r.Media->Extension());
            if (tag == kv::RecordTag::Music || (tag == kv::RecordTag::Flash && r.Media->Index != 255)) {
                w.Prefix = (tag == kv::RecordTag::Music ? "kvmusic" : "kvflash") + std::to_string(r.Media->Index);
                w.Suffix = r.Media->Extension();
            }
            start += kv::MediaHeader::kSize;
            length -= kv::MediaHeader::kSize;
        } else {
            return;
        }
        w.Body = std::span<const uint8_t>(data + start, length);
        written.push_back(w);
    };
    // The files handed to the player at once: at the end they hold a record of their kind.
    std::vector<std::pair<fs::path, kv::RecordTag>> started;
    actions.StartMusic0 = [&](const fs::path& p) { started.emplace_back(p, kv::RecordTag::Music); };
    actions.StartFlash0 = [&](const fs::path& p) { started.emplace_back(p, kv::RecordTag::Flash); };
    kv::PackageState state;
    bool failed = false;
    try {
        kv::ReadSaverPackage(saver, out, policy, actions, state);
    } catch (const kv::Error&) {
        failed = true;
    }

    Check(Names(kv::fuzz::ScratchRoot()) == std::set<std::string>{"work"}, "a file appeared beside the work folder");
    Check(Names(work) == std::set<std::string>{"saver.scr", "out"}, "a file appeared beside the extraction folder");
    auto holds = [&](const kv::Bytes& got, const std::string& name, std::optional<kv::RecordTag> tag) {
        for (const auto& w : written)
            if (w.Names(name) && (!tag || w.Tag == *tag) && got.size() == w.Body.size() &&
                std::equal(got.begin(), got.end(), w.Body.begin()))
                return true;
        return false;
    };
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        Check(e.is_regular_file(), "not a plain file in the extraction folder: " + name);
        Check(holds(kv::ReadFileBytes(e.path()), name, std::nullopt),
              std::string(failed ? "after a failed walk, " : "") + "not the whole body of a record named so: " + name);
    }
    for (const auto& [path, tag] : started) {
        Check(path.parent_path() == out, "a started file outside the folder");
        std::error_code ec;
        if (fs::exists(path, ec))
            Check(holds(kv::ReadFileBytes(path), path.filename().string(), tag),
                  "a started file now holds another kind of record: " + path.filename().string());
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
