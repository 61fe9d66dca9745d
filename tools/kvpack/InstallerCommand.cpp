// kvpack installer: a screensaver file -> an installer file (the installer program,
// the screensaver file as its payload, and the payload's length).
#include <cstdio>

#include "authoring/Build.h"
#include "common/Files.h"
#include "tools/kvpack/Cli.h"
#include "tools/kvpack/Commands.h"

namespace fs = std::filesystem;

namespace kvpack {
namespace {

const char* const kHelp = R"(usage: kvpack installer --saver FILE.scr --out Install-NAME.exe [--deployer PROGRAM]

Makes an installer: the installer program followed by the screensaver file FILE.scr
and its length. Started on Windows, the installer writes the screensaver into the
system folder as NAME.scr (its own file name less a leading "Install-", with the
extension .scr), makes it the current screensaver and offers to start it.

  --saver FILE.scr    the screensaver file to carry (made by kvpack build)
  --out FILE          the installer to write, usually Install-NAME.exe
  --deployer PROGRAM  the installer program; by default deployer.exe beside kvpack,
                      or, in a build tree, the 32-bit build's build/win32/bin/deployer.exe
)";

}  // namespace

void PrintInstallerMade(const fs::path& out, const fs::path& saver, const kv::authoring::InstallerSummary& made) {
    std::printf("%s: %llu bytes, carries %s (%llu bytes); installs as %s\n", kv::PathToUtf8(out).c_str(),
                static_cast<unsigned long long>(made.Bytes), kv::PathToUtf8(saver.filename()).c_str(),
                static_cast<unsigned long long>(made.PayloadBytes), made.InstallsAs.c_str());
}

int InstallerCommand(const std::vector<std::string>& argv) {
    ParsedArgs args(argv, {{"saver", OptionKind::Value}, {"out", OptionKind::Value}, {"deployer", OptionKind::Value}});
    if (args.Help()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    const fs::path saver = kv::PathFromUtf8(args.Required("saver"));
    const fs::path out = kv::PathFromUtf8(args.Required("out"));
    const fs::path deployer = args.Has("deployer") ? kv::PathFromUtf8(*args.Value("deployer"))
                                                   : FindProgram("deployer.exe", "installer", "deployer");
    PrintInstallerMade(out, saver, kv::authoring::BuildInstaller(saver, out, deployer));
    return 0;
}

}  // namespace kvpack
