#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/Build.h"

namespace kvpack {

// Each command takes the arguments after its name and returns the exit status.
// Errors leave as kvpack::UsageError (bad command line) or kv::Error.
int BuildCommand(const std::vector<std::string>& args);
int InspectCommand(const std::vector<std::string>& args);
int ExtractCommand(const std::vector<std::string>& args);
int StylesCommand(const std::vector<std::string>& args);
int RenderCommand(const std::vector<std::string>& args);
int AnimateCommand(const std::vector<std::string>& args);
int FrameCommand(const std::vector<std::string>& args);
int MovieCommand(const std::vector<std::string>& args);
int InstallerCommand(const std::vector<std::string>& args);

// A Windows program kvpack builds on when the command line names none (`file`:
// "showcase.scr", "deployer.exe"): the one beside kvpack or, in a build tree, the 32-bit
// build's build/win32/bin. Throws UsageError naming both places and `--option`, the
// option that gives it; `what` says which program ("screensaver", "installer").
std::filesystem::path FindProgram(const std::string& file, const std::string& what, const std::string& option);
// Prints the line about an installer just made: its size, what it carries and the name
// it installs the screensaver as.
void PrintInstallerMade(const std::filesystem::path& out, const std::filesystem::path& saver,
                        const kv::authoring::InstallerSummary& made);

}  // namespace kvpack
