// kvpack build: pictures (or Flash movies), music, frame tile and settings -> a
// screensaver file (the program followed by the package).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "common/Error.h"
#include "common/Files.h"
#include "graphics/Bmp.h"
#include "graphics/ImageFile.h"
#include "graphics/Jpeg.h"
#include "graphics/Orientation.h"
#include "graphics/Resample.h"
#include "movies/Movie.h"
#include "package/PackageWriter.h"
#include "package/SaverPackage.h"
#include "package/ShowSettings.h"
#include "package/StyleList.h"
#include "tools/kvpack/Cli.h"
#include "tools/kvpack/Commands.h"
#include "tools/kvpack/MovieCommand.h"

namespace fs = std::filesystem;

namespace kvpack {
namespace {

constexpr int kMaxPictures = 256;
constexpr int kMaxMusic = 256;
constexpr int kMaxFlash = 255;  // index 255 is the player movie
// Pictures of a show that takes the screen's size are fitted to this box.
constexpr int kScreenFitWidth = 1920;
constexpr int kScreenFitHeight = 1080;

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

kv::Bytes ReadInput(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) throw kv::Error(Name(p) + ": no such file");
    if (fs::is_directory(p, ec)) throw kv::Error(Name(p) + ": is a folder, not a file");
    try {
        return kv::ReadFileBytes(p);
    } catch (const kv::Error&) {
        throw kv::Error(Name(p) + ": cannot be read");
    }
}

std::vector<fs::path> CollectPictures(const std::vector<std::string>& inputs) {
    static const std::set<std::string> kPictureExtensions = {".jpg", ".jpeg", ".jpe", ".png", ".bmp"};
    std::vector<fs::path> files;
    for (const auto& input : inputs) {
        fs::path p = kv::PathFromUtf8(input);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(p, ec))
                if (entry.is_regular_file() && kPictureExtensions.count(kv::LowerExtension(entry.path())))
                    found.push_back(entry.path());
            if (ec) throw kv::Error(input + ": the folder cannot be read");
            if (found.empty()) throw kv::Error(input + ": no pictures (.jpg, .jpeg, .png, .bmp) in this folder");
            std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) { return Name(a) < Name(b); });
            files.insert(files.end(), found.begin(), found.end());
        } else {
            if (!fs::exists(p, ec)) throw kv::Error(input + ": no such file or folder");
            files.push_back(p);
        }
    }
    return files;
}

std::vector<fs::path> Paths(const std::vector<std::string>& inputs) {
    std::vector<fs::path> out;
    for (const auto& s : inputs) out.push_back(kv::PathFromUtf8(s));
    return out;
}

int32_t ParseQuitMode(const std::string& text) {
    static const std::pair<const char*, int32_t> kModes[] = {
        {"mouse-move", 1}, {"click", 2}, {"key", 3}, {"any", 4}, {"none", 5}};
    for (const auto& [name, value] : kModes)
        if (text == name) return value;
    throw UsageError("--quit: '" + text + "' is not one of mouse-move, click, key, any, none");
}

// "all", or numbers and ranges: "1-20,35".
std::array<uint8_t, kv::kEffectFlagCount> ParseEffects(const std::string& text) {
    std::array<uint8_t, kv::kEffectFlagCount> flags{};
    if (text == "all") {
        for (int i = 1; i <= 118; ++i) flags[static_cast<size_t>(i)] = kv::IsExcludedStyle(i) ? 0 : 1;
        return flags;
    }
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t dash = item.find('-');
        int first, last;
        if (dash == std::string::npos) {
            first = last = ParseIntOption("effects", item, 0, kv::kEffectFlagCount - 1);
        } else {
            first = ParseIntOption("effects", item.substr(0, dash), 0, kv::kEffectFlagCount - 1);
            last = ParseIntOption("effects", item.substr(dash + 1), 0, kv::kEffectFlagCount - 1);
            if (last < first) throw UsageError("--effects: '" + item + "' is an empty range");
        }
        for (int i = first; i <= last; ++i) {
            if (kv::IsExcludedStyle(i)) {
                if (first == last) throw UsageError("--effects: style " + std::to_string(i) + " is never used by the show");
                continue;  // a range simply passes over the styles that are never used
            }
            flags[static_cast<size_t>(i)] = 1;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return flags;
}

// Checks an audio or movie file's extension as it will be stored in the package.
std::string MediaExtension(const fs::path& p) {
    std::string ext = kv::PathToUtf8(p.extension());
    if (ext.size() < 2) throw kv::Error(Name(p) + ": needs a file name extension (the player opens it by its name)");
    if (ext.size() > 9) throw kv::Error(Name(p) + ": the extension '" + ext + "' is longer than 9 characters");
    for (unsigned char c : ext)
        if (c >= 0x80) throw kv::Error(Name(p) + ": the extension '" + ext + "' must be plain ASCII");
    return ext;
}

void CheckFlashMovie(const fs::path& p, const kv::Bytes& data) {
    bool ok = data.size() >= 8 && (data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S';
    if (!ok) throw kv::Error(Name(p) + ": not a Flash movie (no FWS, CWS or ZWS header)");
}

// What the built-in player will make of a movie of the show: nothing when it plays it,
// else one warning a line. The movie is stored whatever is said (a player on the user's
// machine may play more of it).
std::vector<std::string> FlashMovieWarnings(const fs::path& p, const kv::Bytes& data) {
    std::vector<std::string> warnings;
    try {
        for (const auto& w : MovieWarnings(kv::movies::ReadMovie(data, Name(p)))) warnings.push_back(Name(p) + ": " + w);
    } catch (const kv::Error& e) {
        warnings.push_back(std::string(e.what()) + "; the built-in player cannot play it");
    }
    return warnings;
}

struct PictureJob {
    fs::path Source;
    kv::Bytes Stored;
    std::string Warning;
};

struct PictureOptions {
    bool NoResize = false;
    int BoxWidth = 0;
    int BoxHeight = 0;
};

// Decodes a JPEG at the smallest scale that still gives width x height (in the stored
// picture's axes), then resamples to exactly that size.
kv::Bitmap DecodeJpegTo(const kv::Bytes& data, int width, int height) {
    kv::Bitmap image = kv::DecodeJpegAtLeast(data, width, height);
    if (image.Width() != width || image.Height() != height) image = kv::ScaleBitmap(image, width, height);
    return image;
}

// A JPEG stands upright and within the box: stored as it is, after a full decode (it must
// decode, not just start like a JPEG). Anything else is turned upright by its EXIF
// orientation, fitted into the box and encoded anew.
void PrepareJpeg(PictureJob& job, const kv::Bytes& data, const PictureOptions& options) {
    const kv::JpegInfo info = kv::ReadJpegHeader(data);
    const int orientation = kv::ReadJpegOrientation(data);
    if (options.NoResize) {
        kv::DecodeJpeg(data);
        if (orientation != 1)
            job.Warning = Name(job.Source) + ": its EXIF orientation (" + std::to_string(orientation) +
                          ") is not top-left; stored as it is, it will show turned (leave out --no-resize to "
                          "store it upright)";
        job.Stored = data;
        return;
    }
    const bool swap = kv::SwapsAxes(orientation);
    const int uprightW = swap ? info.Height : info.Width, uprightH = swap ? info.Width : info.Height;
    const auto [w, h] = kv::FitWithin(uprightW, uprightH, options.BoxWidth, options.BoxHeight);
    if (orientation == 1 && w == info.Width && h == info.Height && (info.Components == 1 || info.Components == 3)) {
        kv::DecodeJpeg(data);
        job.Stored = data;  // already fits: kept without a second lossy pass
        return;
    }
    kv::Bitmap image = DecodeJpegTo(data, swap ? h : w, swap ? w : h);
    if (orientation != 1) image = kv::ApplyOrientation(image, orientation);
    job.Stored = kv::EncodeJpeg(image, 90);
}

// Decodes, fits and encodes one picture. Runs on worker threads.
void PreparePicture(PictureJob& job, const PictureOptions& options) {
    const kv::Bytes data = ReadInput(job.Source);
    const kv::ImageFormat format = kv::SniffImageFormat(data);
    if (options.NoResize && format != kv::ImageFormat::Jpeg)
        throw kv::Error(Name(job.Source) + ": --no-resize stores JPEG pictures only");
    try {
        if (format == kv::ImageFormat::Jpeg) {
            PrepareJpeg(job, data, options);
            return;
        }
        kv::Bitmap image = kv::DecodeImage(data);
        const auto [w, h] = kv::FitWithin(image.Width(), image.Height(), options.BoxWidth, options.BoxHeight);
        if (w != image.Width() || h != image.Height()) image = kv::ScaleBitmap(image, w, h);
        job.Stored = kv::EncodeJpeg(image, 90);
    } catch (const kv::Error& e) {
        throw kv::Error(Name(job.Source) + ": " + e.what());
    }
}

// Prepares the pictures on every core and hands each to `store` in order, as soon as it
// and all before it are ready, so that only the pictures finished ahead of the writer
// are held in memory. After the first failure no new picture is started; the failure of
// the lowest-numbered picture is raised (every picture before it was started, so it is
// the first failure in order).
void PreparePictures(std::vector<PictureJob>& jobs, const PictureOptions& options, bool quiet,
                     const std::function<uint64_t(size_t index, const kv::Bytes& stored)>& store) {
    Progress progress("pictures", static_cast<int>(jobs.size()), quiet);
    std::vector<char> ready(jobs.size(), 0);
    std::vector<std::string> failures(jobs.size());
    size_t next = 0, written = 0;
    bool failed = false;
    std::exception_ptr storeError;
    std::mutex lock;
    auto worker = [&]() {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (failed || next >= jobs.size()) return;
                i = next++;
            }
            std::string failure;
            try {
                PreparePicture(jobs[i], options);
            } catch (const std::exception& e) {
                failure = e.what();
            }
            std::lock_guard<std::mutex> guard(lock);
            if (!failure.empty()) {
                failures[i] = failure;
                failed = true;
                continue;
            }
            ready[i] = 1;
            // Whoever finishes the next picture in order writes every ready one.
            while (!failed && written < jobs.size() && ready[written]) {
                PictureJob& job = jobs[written];
                try {
                    const uint64_t bytes = store(written, job.Stored);
                    progress.Advance(kv::PathToUtf8(job.Source.filename()), bytes);
                } catch (...) {
                    storeError = std::current_exception();
                    failed = true;
                }
                kv::Bytes().swap(job.Stored);
                ++written;
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<size_t>(cores, jobs.size()); ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    progress.Done();
    for (const auto& failure : failures)
        if (!failure.empty()) throw kv::Error(failure);
    if (storeError) std::rethrow_exception(storeError);
    for (const auto& job : jobs)
        if (!job.Warning.empty()) std::fprintf(stderr, "kvpack: warning: %s\n", job.Warning.c_str());
}

kv::Bytes PrepareFrameTile(const fs::path& p) {
    kv::Bitmap tile;
    try {
        tile = kv::DecodeImage(ReadInput(p));
    } catch (const kv::Error& e) {
        std::string message = e.what();
        throw kv::Error(message.rfind(Name(p), 0) == 0 ? message : Name(p) + ": " + message);
    }
    if (tile.Width() != tile.Height())
        throw kv::Error(Name(p) + ": the frame tile must be square, not " + std::to_string(tile.Width()) + "x" +
                        std::to_string(tile.Height()));
    return kv::WriteBmp(tile, 24);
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

    // Everything on the command line is checked before any file is read.
    const fs::path out = kv::PathFromUtf8(args.Required("out"));
    const bool pictureShow = args.Has("pictures");
    const bool flashShow = args.Has("flash");
    if (pictureShow == flashShow) throw UsageError("give either --pictures or --flash");
    if (args.Has("player-movie") && !flashShow) throw UsageError("--player-movie belongs to a Flash show (--flash)");
    if (args.Has("use-frame") && !args.Has("frame")) throw UsageError("--use-frame needs a frame tile (--frame)");
    if (args.Has("deployer") && !args.Has("installer")) throw UsageError("--deployer belongs to --installer");
    std::optional<fs::path> installer, deployer;
    if (args.Has("installer")) {
        installer = kv::PathFromUtf8(*args.Value("installer"));
        deployer = args.Has("deployer") ? kv::PathFromUtf8(*args.Value("deployer"))
                                        : FindProgram("deployer.exe", "installer", "deployer");
        std::error_code ec;
        if (!fs::is_regular_file(*deployer, ec)) throw kv::Error(Name(*deployer) + ": no such file");
    }

    kv::ShowSettings settings;
    settings.ShowKind = flashShow ? 1 : 0;
    settings.UseFrame = args.Has("use-frame") ? 1 : 0;
    settings.UsePlayer = args.Has("player-movie") ? 1 : 0;
    settings.QuitMode = ParseQuitMode(args.Value("quit").value_or("any"));
    settings.IntervalSeconds = ParseIntOption("interval", args.Value("interval").value_or("8"), 0, 86400);
    int boxW = kScreenFitWidth, boxH = kScreenFitHeight;
    std::string design = args.Value("design").value_or("screen");
    if (design == "screen") {
        settings.UseScreenSize = 1;
        settings.DesignWidth = 1024;
        settings.DesignHeight = 768;
    } else {
        std::tie(boxW, boxH) = ParseSize("design", design);
        settings.DesignWidth = boxW;
        settings.DesignHeight = boxH;
    }
    const auto flags = ParseEffects(args.Value("effects").value_or("all"));
    if (pictureShow && std::none_of(flags.begin(), flags.end(), [](uint8_t f) { return f == 1; }))
        throw UsageError("--effects: a picture show needs at least one transition style");

    const fs::path program = args.Has("program") ? kv::PathFromUtf8(*args.Value("program"))
                                                 : FindProgram("showcase.scr", "screensaver", "program");
    std::vector<fs::path> pictures = pictureShow ? CollectPictures(args.List("pictures")) : std::vector<fs::path>{};
    const std::vector<fs::path> music = Paths(args.List("music"));
    const std::vector<fs::path> flash = Paths(args.List("flash"));
    if (pictures.size() > kMaxPictures)
        throw UsageError("--pictures: " + std::to_string(pictures.size()) + " pictures, at most 256");
    if (music.size() > kMaxMusic) throw UsageError("--music: " + std::to_string(music.size()) + " tracks, at most 256");
    if (flash.size() > kMaxFlash) throw UsageError("--flash: " + std::to_string(flash.size()) + " movies, at most 255");
    settings.PictureCount = static_cast<int32_t>(pictures.size());
    settings.MusicCount = static_cast<int32_t>(music.size());
    settings.FlashCount = static_cast<int32_t>(flash.size());

    // Read and check every input but the pictures first, so that their errors come
    // before the long part.
    const kv::Bytes programBytes = ReadInput(program);
    std::vector<std::pair<std::string, kv::Bytes>> tracks;
    for (const auto& m : music) tracks.emplace_back(MediaExtension(m), ReadInput(m));
    std::vector<kv::Bytes> movies;
    std::vector<std::string> movieWarnings;  // given once the file is made
    for (const auto& f : flash) {
        movies.push_back(ReadInput(f));
        CheckFlashMovie(f, movies.back());
        for (auto& w : FlashMovieWarnings(f, movies.back())) movieWarnings.push_back(std::move(w));
    }
    kv::Bytes playerMovie;
    if (auto p = args.Value("player-movie")) {
        playerMovie = ReadInput(kv::PathFromUtf8(*p));
        CheckFlashMovie(kv::PathFromUtf8(*p), playerMovie);
    }
    kv::Bytes frameTile;
    if (auto f = args.Value("frame")) frameTile = PrepareFrameTile(kv::PathFromUtf8(*f));

    // Write: program, settings, effect flags, media, end record, trailer. The file
    // appears only when all of it was written.
    kv::AtomicFileWriter file(out);
    file.Write(programBytes);
    kv::PackageWriter writer(file);
    writer.AddSettings(settings);
    writer.AddEffectFlags(flags);
    for (size_t i = 0; i < tracks.size(); ++i)
        writer.AddMedia(kv::RecordTag::Music, static_cast<uint8_t>(i), tracks[i].first, tracks[i].second);
    std::vector<PictureJob> jobs(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) jobs[i].Source = pictures[i];
    const PictureOptions options{args.Has("no-resize"), boxW, boxH};
    if (!jobs.empty())
        PreparePictures(jobs, options, args.Has("quiet"), [&](size_t i, const kv::Bytes& stored) {
            writer.AddMedia(kv::RecordTag::Picture, static_cast<uint8_t>(i), ".jpg", stored);
            return file.Size();
        });
    // The player movie goes before the movies: the walk starts the show when it reaches
    // the first movie, through the player movie only if that is already extracted.
    if (args.Has("player-movie")) writer.AddMedia(kv::RecordTag::Flash, 255, ".swf", playerMovie);
    for (size_t i = 0; i < movies.size(); ++i)
        writer.AddMedia(kv::RecordTag::Flash, static_cast<uint8_t>(i), ".swf", movies[i]);
    if (args.Has("frame")) writer.AddFramePicture(frameTile);
    writer.Finish();
    file.Commit();
    for (const auto& w : movieWarnings) std::fprintf(stderr, "kvpack: warning: %s\n", w.c_str());

    if (!args.Has("quiet"))
        std::printf("%s: %llu bytes, %d pictures, %d Flash movies, %d music tracks%s\n", Name(out).c_str(),
                static_cast<unsigned long long>(file.Size()), settings.PictureCount, settings.FlashCount,
                settings.MusicCount, args.Has("frame") ? ", frame tile" : "");
    if (installer) {
        try {
            MakeInstaller(out, *installer, *deployer);
        } catch (...) {
            std::error_code ec;
            fs::remove(out, ec);  // the command failed: it leaves no screensaver either
            throw;
        }
    }
    return 0;
}

}  // namespace kvpack
