#include "authoring/Build.h"

#include <system_error>
#include <utility>
#include <vector>

#include "authoring/Inputs.h"
#include "authoring/Pictures.h"
#include "deployer/core/InstallNames.h"
#include "deployer/core/InstallerFile.h"
#include "package/PackageWriter.h"
#include "package/SaverPackage.h"
#include "package/ShowSettings.h"

namespace fs = std::filesystem;

namespace kv::authoring {
namespace {

// Pictures of a show that takes the screen's size are fitted to this box.
constexpr int kScreenFitWidth = 1920;
constexpr int kScreenFitHeight = 1080;

void CheckCancelled(const BuildCallbacks& callbacks) {
    if (callbacks.Cancelled && callbacks.Cancelled()) throw BuildCancelled();
}

void Warn(const BuildCallbacks& callbacks, const std::string& warning) {
    if (callbacks.Warning) callbacks.Warning(warning);
}

// A program or screensaver file the installer is made of; `what` names it in messages.
Bytes ReadInstallerPart(const fs::path& p, const char* what) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) throw Error(InputName(p) + ": no such file");
    try {
        return ReadFileBytes(p);
    } catch (const Error&) {
        throw Error(InputName(p) + ": the " + std::string(what) + " cannot be read");
    }
}

// The installer program: a Windows program that carries nothing yet.
Bytes ReadDeployer(const fs::path& deployer) {
    Bytes bytes = ReadInstallerPart(deployer, "installer program");
    if (!ProgramImageEnd(bytes)) throw Error(InputName(deployer) + ": not a Windows program");
    bool carries = true;
    try {
        ReadPayloadLocation(deployer);
    } catch (const Error&) {
        carries = false;
    }
    if (carries)
        throw Error(InputName(deployer) + ": already an installer that carries a screensaver; give the bare installer program");
    return bytes;
}

InstallerSummary WriteInstaller(const fs::path& saver, const fs::path& out, const fs::path& deployer,
                                const Bytes& program, const BuildCallbacks& callbacks) {
    const Bytes payload = ReadInstallerPart(saver, "screensaver file");
    if (!ReadTrailer(saver).MagicMatches())
        throw Error(InputName(saver) + ": not a screensaver file (no package at its end)");
    CheckCancelled(callbacks);
    WriteInstallerFile(out, program, payload);
    InstallerSummary summary;
    summary.Bytes = program.size() + payload.size() + kPayloadCountSize;
    summary.PayloadBytes = payload.size();
    summary.InstallsAs = WithScrExtension(ScreensaverName(PathToUtf8(out.filename())));
    return summary;
}

ShowSettings SettingsOf(const Project& project) {
    ShowSettings settings;
    settings.ShowKind = project.Kind == ShowKind::Flash ? 1 : 0;
    settings.UseFrame = project.UseFrame ? 1 : 0;
    settings.UsePlayer = project.PlayerMovie ? 1 : 0;
    settings.QuitMode = static_cast<int32_t>(project.Quit);
    settings.IntervalSeconds = project.IntervalSeconds;
    if (project.Design.Screen) {
        settings.UseScreenSize = 1;
        settings.DesignWidth = 1024;
        settings.DesignHeight = 768;
    } else {
        settings.DesignWidth = project.Design.Width;
        settings.DesignHeight = project.Design.Height;
    }
    settings.PictureCount = static_cast<int32_t>(project.Pictures.size());
    settings.MusicCount = static_cast<int32_t>(project.Music.size());
    settings.FlashCount = static_cast<int32_t>(project.Flash.size());
    return settings;
}

SaverSummary WriteScreensaver(const Project& project, const BuildTargets& targets, const BuildCallbacks& callbacks) {
    const ShowSettings settings = SettingsOf(project);
    const Bytes flags = EffectFlags(project.Effects);

    // Read and check every input but the pictures first, so that their errors come
    // before the long part.
    const Bytes programBytes = ReadInput(targets.Program);
    std::vector<std::pair<std::string, Bytes>> tracks;
    for (const auto& m : project.Music) {
        Bytes data = ReadInput(m);
        tracks.emplace_back(MediaExtension(m), std::move(data));
    }
    std::vector<Bytes> movies;
    std::vector<std::string> movieWarnings;  // given once the file is made
    for (const auto& f : project.Flash) {
        movies.push_back(ReadInput(f));
        CheckFlashMovie(f, movies.back());
        for (auto& w : FlashMovieWarnings(f, movies.back())) movieWarnings.push_back(std::move(w));
    }
    Bytes playerMovie;
    if (project.PlayerMovie) {
        playerMovie = ReadInput(*project.PlayerMovie);
        CheckFlashMovie(*project.PlayerMovie, playerMovie);
    }
    Bytes frameTile;
    if (project.FrameTile) frameTile = PrepareFrameTile(*project.FrameTile);
    CheckCancelled(callbacks);

    // Write: program, settings, effect flags, media, end record, trailer. The file
    // appears only when all of it was written.
    AtomicFileWriter file(targets.Out);
    file.Write(programBytes);
    PackageWriter writer(file);
    writer.AddSettings(settings);
    writer.AddEffectFlags(flags);
    for (size_t i = 0; i < tracks.size(); ++i) {
        CheckCancelled(callbacks);
        writer.AddMedia(RecordTag::Music, static_cast<uint8_t>(i), tracks[i].first, tracks[i].second);
    }
    if (!project.Pictures.empty()) {
        const PictureOptions options{project.NoResize, project.Design.Screen ? kScreenFitWidth : project.Design.Width,
                                     project.Design.Screen ? kScreenFitHeight : project.Design.Height};
        BuildProgress progress;
        progress.PictureTotal = static_cast<int>(project.Pictures.size());
        if (callbacks.Progress) callbacks.Progress(progress);
        const auto warnings = PreparePictures(
            project.Pictures, options, callbacks.Cancelled,
            [&](size_t i, const Bytes& stored) {
                writer.AddMedia(RecordTag::Picture, static_cast<uint8_t>(i), ".jpg", stored);
                return file.Size();
            },
            [&](size_t i, uint64_t bytes) {
                progress.PicturesDone = static_cast<int>(i) + 1;
                progress.BytesWritten = bytes;
                progress.Item = PathToUtf8(project.Pictures[i].filename());
                if (callbacks.Progress) callbacks.Progress(progress);
            });
        for (const auto& w : warnings) Warn(callbacks, w);
    }
    // The player movie goes before the movies: the walk starts the show when it reaches
    // the first movie, through the player movie only if that is already extracted.
    if (project.PlayerMovie) writer.AddMedia(RecordTag::Flash, 255, ".swf", playerMovie);
    for (size_t i = 0; i < movies.size(); ++i) {
        CheckCancelled(callbacks);
        writer.AddMedia(RecordTag::Flash, static_cast<uint8_t>(i), ".swf", movies[i]);
    }
    if (project.FrameTile) writer.AddFramePicture(frameTile);
    writer.Finish();
    CheckCancelled(callbacks);
    file.Commit();
    for (const auto& w : movieWarnings) Warn(callbacks, w);

    SaverSummary summary;
    summary.Bytes = file.Size();
    summary.Pictures = settings.PictureCount;
    summary.FlashMovies = settings.FlashCount;
    summary.MusicTracks = settings.MusicCount;
    summary.FrameTile = project.FrameTile.has_value();
    return summary;
}

}  // namespace

BuildResult BuildShow(const Project& project, const BuildTargets& targets, const BuildCallbacks& callbacks) {
    Validate(project);
    // The installer program is checked before the long part, so that a wrong one costs
    // nothing.
    Bytes deployer;
    if (targets.Installer) deployer = ReadDeployer(targets.Deployer);

    BuildResult result;
    result.Saver = WriteScreensaver(project, targets, callbacks);
    if (callbacks.SaverWritten) callbacks.SaverWritten(result.Saver);
    if (targets.Installer) {
        try {
            result.Installer = WriteInstaller(targets.Out, *targets.Installer, targets.Deployer, deployer, callbacks);
        } catch (...) {
            std::error_code ec;
            fs::remove(targets.Out, ec);  // the build failed: it leaves no screensaver either
            throw;
        }
    }
    return result;
}

InstallerSummary BuildInstaller(const fs::path& saver, const fs::path& out, const fs::path& deployer,
                                const BuildCallbacks& callbacks) {
    const Bytes program = ReadDeployer(deployer);
    return WriteInstaller(saver, out, deployer, program, callbacks);
}

}  // namespace kv::authoring
