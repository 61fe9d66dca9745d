// kvpack build: pictures (or Flash movies), music, frame tile and settings -> a
// screensaver file (the program followed by the package). The command line becomes a
// show project; the authoring core checks and builds it.
#include <cstdio>
#include <optional>

#include "authoring/Build.h"
#include "authoring/Project.h"
#include "common/Error.h"
#include "common/Files.h"
#include "package/StyleList.h"
#include "tools/kvpack/Cli.h"
#include "tools/kvpack/Commands.h"

namespace fs = std::filesystem;
using kv::authoring::QuitMode;

namespace kvpack {
namespace {

const char* const kHelp = R"(usage: kvpack build --out FILE [--program PROGRAM]
                    (--pictures DIR|FILES... | --flash FILES...)
                    [--music FILES...] [--player-movie FILE] [--frame TILE] [--use-frame]
                    [--interval SECONDS] [--quit mouse-move|click|key|any|none]
                    [--design WxH|screen] [--effects all|LIST] [--no-resize]
                    [--installer Install-NAME.exe [--deployer PROGRAM]] [--quiet]

Makes a screensaver file: the screensaver program followed by a package that holds
the show. Nothing is written unless the whole file can be made.

  --out FILE          the screensaver file to write (usually NAME.scr)
  --program PROGRAM   the screensaver program to put in front of the package; by
                      default showcase.scr beside kvpack, or, in a build tree, the
                      32-bit build's build/win32/bin/showcase.scr
  --pictures ...      a picture show: a folder (its .jpg, .jpeg, .png and .bmp files,
                      in name order) or picture files (JPEG, PNG or BMP), at most 256
  --flash FILES...    a Flash show: .swf movies in playing order, at most 255
  --player-movie FILE the player movie that plays the Flash show (stored as nofile.swf)
  --music FILES...    background music in playing order, at most 256
  --frame TILE        the square tile of the picture frame (BMP, PNG or JPEG)
  --use-frame         paint the frame (needs --frame); the user can change this
  --interval SECONDS  how long each picture stays (default 8)
  --quit MODE         what ends the show: mouse-move, click, key, any (default) or
                      none (only Alt+F4)
  --design WxH|screen the screen size the show is made for (default screen: the
                      size of the screen it runs on)
  --effects all|LIST  transition styles, 'all' (default: every usable style from 1
                      to 118) or numbers and ranges like 1-20,35,80-99 (0 to 122)
  --no-resize         store JPEG pictures byte for byte (a photograph whose EXIF
                      orientation is not top-left then shows turned: kvpack warns);
                      otherwise pictures are turned upright by their EXIF
                      orientation, fitted to the design size with their proportions
                      kept, and encoded as JPEG (an upright JPEG that already fits
                      is kept as it is)
  --installer FILE    also make the installer FILE that carries the screensaver
                      (as kvpack installer does)
  --deployer PROGRAM  the installer program for --installer (default as for
                      kvpack installer)
  --quiet             print nothing but errors and warnings (no progress, no summary)

On a terminal the pictures' progress is shown: pictures done, bytes written, time left.
)";

std::string Name(const fs::path& p) { return kv::PathToUtf8(p); }

std::vector<fs::path> Paths(const std::vector<std::string>& inputs) {
    std::vector<fs::path> out;
    for (const auto& s : inputs) out.push_back(kv::PathFromUtf8(s));
    return out;
}

QuitMode ParseQuitMode(const std::string& text) {
    static const std::pair<const char*, QuitMode> kModes[] = {{"mouse-move", QuitMode::MouseMove},
                                                             {"click", QuitMode::Click},
                                                             {"key", QuitMode::Key},
                                                             {"any", QuitMode::Any},
                                                             {"none", QuitMode::None}};
    for (const auto& [name, value] : kModes)
        if (text == name) return value;
    throw UsageError("--quit: '" + text + "' is not one of mouse-move, click, key, any, none");
}

// "all", or numbers and ranges: "1-20,35". A range passes over the styles the show never
// uses; a single number is kept as given, for the project's check to refuse.
kv::authoring::EffectChoice ParseEffects(const std::string& text) {
    kv::authoring::EffectChoice effects;
    if (text == "all") return effects;
    effects.All = false;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t dash = item.find('-');
        if (dash == std::string::npos) {
            effects.Styles.push_back(ParseIntOption("effects", item, 0, kv::kEffectFlagCount - 1));
        } else {
            const int first = ParseIntOption("effects", item.substr(0, dash), 0, kv::kEffectFlagCount - 1);
            const int last = ParseIntOption("effects", item.substr(dash + 1), 0, kv::kEffectFlagCount - 1);
            if (last < first) throw UsageError("--effects: '" + item + "' is an empty range");
            for (int i = first; i <= last; ++i)
                if (first == last || !kv::IsExcludedStyle(i)) effects.Styles.push_back(i);
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return effects;
}

}  // namespace

int BuildCommand(const std::vector<std::string>& argv) {
    ParsedArgs args(argv, {{"out", OptionKind::Value},          {"program", OptionKind::Value},
                           {"pictures", OptionKind::List},      {"music", OptionKind::List},
                           {"flash", OptionKind::List},         {"player-movie", OptionKind::Value},
                           {"frame", OptionKind::Value},        {"interval", OptionKind::Value},
                           {"quit", OptionKind::Value},         {"design", OptionKind::Value},
                           {"use-frame", OptionKind::Flag},     {"effects", OptionKind::Value},
                           {"no-resize", OptionKind::Flag},     {"installer", OptionKind::Value},
                           {"deployer", OptionKind::Value},     {"quiet", OptionKind::Flag}});
    if (args.Help()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional().front() + "'");

    // The command line first, all of it, before any file is read.
    kv::authoring::BuildTargets targets;
    targets.Out = kv::PathFromUtf8(args.Required("out"));
    const bool pictureShow = args.Has("pictures");
    if (pictureShow == args.Has("flash")) throw UsageError("give either --pictures or --flash");
    if (args.Has("deployer") && !args.Has("installer")) throw UsageError("--deployer belongs to --installer");
    if (args.Has("installer")) {
        targets.Installer = kv::PathFromUtf8(*args.Value("installer"));
        targets.Deployer = args.Has("deployer") ? kv::PathFromUtf8(*args.Value("deployer"))
                                                : FindProgram("deployer.exe", "installer", "deployer");
    }

    kv::authoring::Project project;
    project.Kind = pictureShow ? kv::authoring::ShowKind::Pictures : kv::authoring::ShowKind::Flash;
    project.UseFrame = args.Has("use-frame");
    if (auto p = args.Value("player-movie")) project.PlayerMovie = kv::PathFromUtf8(*p);
    if (auto f = args.Value("frame")) project.FrameTile = kv::PathFromUtf8(*f);
    project.Quit = ParseQuitMode(args.Value("quit").value_or("any"));
    project.IntervalSeconds = ParseIntOption("interval", args.Value("interval").value_or("8"), 0, 86400);
    const std::string design = args.Value("design").value_or("screen");
    if (design != "screen") {
        project.Design.Screen = false;
        std::tie(project.Design.Width, project.Design.Height) = ParseSize("design", design);
    }
    project.Effects = ParseEffects(args.Value("effects").value_or("all"));
    project.NoResize = args.Has("no-resize");
    targets.Program = args.Has("program") ? kv::PathFromUtf8(*args.Value("program"))
                                          : FindProgram("showcase.scr", "screensaver", "program");
    if (pictureShow) project.Pictures = kv::authoring::CollectPictures(args.List("pictures"));
    project.Music = Paths(args.List("music"));
    project.Flash = Paths(args.List("flash"));

    const bool quiet = args.Has("quiet");
    std::optional<Progress> progress;
    kv::authoring::BuildCallbacks callbacks;
    callbacks.Progress = [&](const kv::authoring::BuildProgress& p) {
        if (p.PicturesDone == 0) {
            progress.emplace("pictures", p.PictureTotal, quiet);
            return;
        }
        progress->Advance(p.Item, p.BytesWritten);
        if (p.PicturesDone == p.PictureTotal) progress->Done();
    };
    callbacks.Warning = [](const std::string& w) { std::fprintf(stderr, "kvpack: warning: %s\n", w.c_str()); };
    callbacks.SaverWritten = [&](const kv::authoring::SaverSummary& made) {
        if (!quiet)
            std::printf("%s: %llu bytes, %d pictures, %d Flash movies, %d music tracks%s\n", Name(targets.Out).c_str(),
                        static_cast<unsigned long long>(made.Bytes), made.Pictures, made.FlashMovies, made.MusicTracks,
                        made.FrameTile ? ", frame tile" : "");
    };
    kv::authoring::BuildResult result;
    try {
        result = kv::authoring::BuildShow(project, targets, callbacks);
    } catch (const kv::authoring::ProjectError& e) {
        throw UsageError(e.what());
    }
    if (result.Installer) PrintInstallerMade(*targets.Installer, targets.Out, *result.Installer);
    return 0;
}

}  // namespace kvpack
