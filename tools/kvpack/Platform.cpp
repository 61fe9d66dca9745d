#include "tools/kvpack/Commands.h"

#include "common/Files.h"
#include "tools/kvpack/Cli.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kvpack {
namespace {

// The folder that holds the running kvpack program.
std::filesystem::path ProgramFolder() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
#endif
}

}  // namespace

std::filesystem::path FindProgram(const std::string& file, const std::string& what, const std::string& option) {
    const std::filesystem::path folder = ProgramFolder();
    const std::filesystem::path candidates[] = {folder / file, folder / ".." / ".." / "win32" / "bin" / file};
    for (const auto& c : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(c, ec)) return c;
    }
    throw UsageError("no " + what + " program found (looked for " + kv::PathToUtf8(candidates[0]) + " and " +
                     kv::PathToUtf8(std::filesystem::weakly_canonical(candidates[1])) + "): give --" + option);
}

}  // namespace kvpack
