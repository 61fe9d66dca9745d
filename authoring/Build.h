#pragma once
// Building a show: the screensaver file (the screensaver program followed by the
// package) and the installer that carries it. All or nothing: a build that fails or is
// cancelled leaves no file behind, not even a temporary one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "authoring/Project.h"
#include "common/Error.h"

namespace kv::authoring {

// Thrown when the caller's Cancelled() said yes; nothing was written.
class BuildCancelled : public kv::Error {
public:
    BuildCancelled() : kv::Error("The build was cancelled") {}
};

struct BuildProgress {
    int PicturesDone = 0;
    int PictureTotal = 0;
    uint64_t BytesWritten = 0;  // 0 before the first picture, else the file's size after the last one
    std::string Item;           // the file name of the picture written last
};

struct SaverSummary {
    uint64_t Bytes = 0;
    int Pictures = 0;
    int FlashMovies = 0;
    int MusicTracks = 0;
    bool FrameTile = false;
};

struct InstallerSummary {
    uint64_t Bytes = 0;         // the installer file's size
    uint64_t PayloadBytes = 0;  // the screensaver file's size
    std::string InstallsAs;     // the screensaver's name on the user's machine ("Holiday.scr")
};

// Every member may be left empty. Progress and Cancelled are called from the building
// threads, one call at a time; the others from the calling thread.
struct BuildCallbacks {
    // The pictures' progress: once with none done before the first is made, then after
    // each is written, in showing order (the last call has PicturesDone == PictureTotal).
    // Not called for a show without pictures.
    std::function<void(const BuildProgress&)> Progress;
    // Asked between pictures and between the package's records and files; true ends the
    // build with BuildCancelled.
    std::function<bool()> Cancelled;
    // A warning about an input that is stored all the same, one line without a prefix.
    std::function<void(const std::string&)> Warning;
    // The screensaver file is in place (before the installer is made).
    std::function<void(const SaverSummary&)> SaverWritten;
};

struct BuildTargets {
    std::filesystem::path Program;  // the screensaver program put in front of the package
    std::filesystem::path Out;      // the screensaver file to write
    std::optional<std::filesystem::path> Installer;  // also this installer, carrying Out
    std::filesystem::path Deployer;                  // the installer program, for Installer
};

struct BuildResult {
    SaverSummary Saver;
    std::optional<InstallerSummary> Installer;
};

// Validates the project (ProjectError), checks the installer program when an installer
// is wanted, reads and checks every input but the pictures, then writes the screensaver
// file while the pictures are prepared, and then the installer. When the installer
// cannot be made, the screensaver file is removed again. Errors name the file at fault.
BuildResult BuildShow(const Project& project, const BuildTargets& targets, const BuildCallbacks& callbacks = {});

// An installer: the installer program `deployer` (a Windows program that carries
// nothing yet), the screensaver file `saver` and its length.
InstallerSummary BuildInstaller(const std::filesystem::path& saver, const std::filesystem::path& out,
                                const std::filesystem::path& deployer, const BuildCallbacks& callbacks = {});

}  // namespace kv::authoring
