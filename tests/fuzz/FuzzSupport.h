#pragma once
// What the fuzz targets share: a scratch folder of the process's own, and a check that
// stops the run with a message (libFuzzer keeps the input that got there).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kv::fuzz {

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void Check(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

// A folder for this process, made once and removed at exit: in memory (/dev/shm) where
// there is such a folder, as the targets write files on every run; else in the system's
// temporary folder.
inline const std::filesystem::path& ScratchRoot() {
    static const std::filesystem::path root = [] {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        std::filesystem::path p = base / ("kv-fuzz-" + std::to_string(getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(ScratchRoot(), ec); });
        return p;
    }();
    return root;
}

}  // namespace kv::fuzz
