// The show project file: any text either opens or is refused with kv::Error; a project
// that opens saves and opens again to the same project.
#include <cstdint>
#include <span>

#include "authoring/ProjectFile.h"
#include "common/Error.h"
#include "common/Files.h"
#include "tests/fuzz/FuzzSupport.h"

using kv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = kv::fuzz::ScratchRoot() / "show" / "project.kvshow";
    const std::filesystem::path again = kv::fuzz::ScratchRoot() / "show" / "again.kvshow";
    std::filesystem::create_directories(file.parent_path());
    kv::WriteFileBytes(file, std::span<const uint8_t>(data, size));
    kv::authoring::Project project;
    try {
        project = kv::authoring::OpenProject(file);
    } catch (const kv::Error&) {
        return 0;
    }
    kv::authoring::SaveProject(project, again);
    Check(kv::authoring::OpenProject(again) == project, "a project opened, saved and opened again differs");
    return 0;
}
