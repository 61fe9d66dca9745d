// kvpack movie: frames of a Flash movie drawn by the built-in player, as pictures and as a
// contact sheet; and what kvpack inspect says about movies.
#include "tools/kvpack/MovieCommand.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "authoring/MovieChecks.h"
#include "common/Error.h"
#include "common/Files.h"
#include "graphics/Canvas.h"
#include "graphics/ImageFile.h"
#include "graphics/Png.h"
#include "graphics/Resample.h"
#include "movies/FrameRenderer.h"
#include "movies/MoviePlayer.h"
#include "movies/script/Survey.h"
#include "tools/kvpack/Cli.h"
#include "tools/kvpack/Commands.h"
#include "tools/kvpack/FrameFiles.h"
#include "tools/kvpack/Sources.h"

namespace fs = std::filesystem;
using kv::movies::Movie;

namespace kvpack {
namespace {

const char* const kHelp = R"(usage: kvpack movie --movie FILE.swf --frame N --out FILE.png [--size WxH]
       kvpack movie --movie FILE.swf --frames LIST [--out DIR] [--sheet FILE.png] [--size WxH]
       kvpack movie --movie FILE.swf --trace [--run N]

Draws frames of a Flash movie as the screensaver's built-in player shows them. Frame N
(1 is the first) is what the player shows after playing the movie from its start for
N-1 ticks of its frame rate; actions that stop the timeline are followed, and sprites
go on playing. Frames past the main timeline's last are drawn too, up to frame 100000:
the main timeline stays on its last frame (or where a script sent it) while sprites and
scripts go on.

  --movie FILE   the movie (.swf: FWS, CWS or ZWS)
  --frame N      one frame, written to --out (.png or .ppm)
  --frames LIST  frames such as 1,5,10-20, or 'all': each is written as DIR/NNNN.png
                 (its number, 4 digits; DIR is made when missing) when --out is given,
                 and put on the contact sheet when --sheet is given
  --sheet FILE   a contact sheet (.png): the frames small, 8 to a row, each with its
                 number below it; without --frames it shows all frames
  --size WxH     the picture size: the stage is fitted into it with its proportions
                 kept ("show all"), the background colour beside it (default: the
                 stage's own size in pixels)
  --trace        plays the movie's frames with their scripts, drawing nothing and
                 waiting for nothing (each frame moves the movie's clock on by one
                 frame's duration), and prints each trace() message on a line of its
                 own; what the player reports about the scripts goes to standard error
  --run N        with --trace: the frames to play (default: the movie's frame count)

The frames drawn are played with their scripts, as the screensaver plays them.

What the built-in player does not play (sound, video, ActionScript 3 code, text in
device fonts) is left out; a damaged movie plays the frames before its damage, and
kvpack warns about it.
)";

// The farthest frame drawn: the ticks played to reach it (about an hour at 30 frames a
// second) bound the work a frame number can ask for.
constexpr int kMaxTicks = 100000;

// No picture, frame or contact sheet has more pixels than this.
constexpr int64_t kMaxPixels = static_cast<int64_t>(kv::kMaxPicturePixels);
constexpr int kSheetColumns = 8;
constexpr int kThumbBox = 192;  // a thumbnail fits in this square
constexpr int kGap = 4;

constexpr int kLabelHeight = kNumberHeight + 4;

// A frame list as written: 'all', or numbers and ranges. Checked against the movie later.
struct FrameList {
    bool All = false;
    std::vector<std::pair<int, int>> Ranges;
};

FrameList ParseFrameList(const std::string& text) {
    FrameList list;
    if (text == "all") {
        list.All = true;
        return list;
    }
    size_t pos = 0;
    for (;;) {
        const size_t comma = text.find(',', pos);
        const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const size_t dash = item.find('-');
        int first, last;
        if (dash == std::string::npos) {
            first = last = ParseIntOption("frames", item, 1, INT_MAX);
        } else {
            first = ParseIntOption("frames", item.substr(0, dash), 1, INT_MAX);
            last = ParseIntOption("frames", item.substr(dash + 1), 1, INT_MAX);
            if (last < first) throw UsageError("--frames: '" + item + "' is an empty range");
        }
        list.Ranges.emplace_back(first, last);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return list;
}

// The chosen frames, 1-based, ascending, each once. Frames past the main timeline's last
// are played on as the player plays them (sprites and scripts go on), up to kMaxTicks; a
// damaged movie has no frames past what was read.
std::vector<uint32_t> ResolveFrames(const FrameList& list, uint32_t count, bool damaged, const std::string& name) {
    std::vector<uint32_t> frames;
    if (list.All) {
        for (uint32_t f = 1; f <= count; ++f) frames.push_back(f);
        return frames;
    }
    for (const auto& [first, last] : list.Ranges) {
        if (damaged && static_cast<uint32_t>(last) > count)
            throw kv::Error(kv::Format("frame %d is beyond the end of %s, which has %u frame%s",
                                       first > static_cast<int>(count) ? first : last, name.c_str(), count,
                                       count == 1 ? "" : "s"));
        if (last > kMaxTicks)
            throw kv::Error(kv::Format("frame %d is too far: kvpack movie plays at most %d frames", last, kMaxTicks));
        for (int f = first; f <= last; ++f) frames.push_back(static_cast<uint32_t>(f));
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

// The contact sheet: thumbnails in rows of kSheetColumns, each with its frame number.
class ContactSheet {
public:
    ContactSheet(int frameWidth, int frameHeight, size_t count) {
        std::tie(thumbW_, thumbH_) = kv::FitWithin(frameWidth, frameHeight, kThumbBox, kThumbBox);
        const int n = static_cast<int>(count);
        columns_ = std::min(kSheetColumns, n);
        const int rows = (n + columns_ - 1) / columns_;
        const int64_t w = int64_t{columns_} * (thumbW_ + kGap) + kGap;
        const int64_t h = int64_t{rows} * (thumbH_ + kLabelHeight + kGap) + kGap;
        if (h > kv::kMaxPngSide || w * h > kMaxPixels)
            throw kv::Error(kv::Format("--sheet: %d frames make a sheet too large to write; choose fewer with --frames", n));
        sheet_ = kv::Bitmap(static_cast<int>(w), static_cast<int>(h));
        sheet_.Canvas().FillRect({0, 0, sheet_.Width(), sheet_.Height()}, 0xFF303030u);
    }
    void Add(uint32_t number, const kv::Bitmap& frame) {
        const int x = kGap + (added_ % columns_) * (thumbW_ + kGap);
        const int y = kGap + (added_ / columns_) * (thumbH_ + kLabelHeight + kGap);
        sheet_.Canvas().Draw(x, y, kv::ScaleBitmap(frame, thumbW_, thumbH_));
        DrawNumber(sheet_, x, y + thumbH_ + 2, number, 0xFFFFFFFFu);
        ++added_;
    }
    const kv::Bitmap& Picture() const { return sheet_; }

private:
    kv::Bitmap sheet_;
    int thumbW_ = 0, thumbH_ = 0, columns_ = 1, added_ = 0;
};

void Warn(const std::string& name, const std::string& message) {
    std::fprintf(stderr, "kvpack: warning: %s: %s\n", name.c_str(), message.c_str());
}

}  // namespace

std::string CompressionName(kv::movies::Compression packing) {
    switch (packing) {
    case kv::movies::Compression::None: return "FWS (no compression)";
    case kv::movies::Compression::Zlib: return "CWS (zlib)";
    case kv::movies::Compression::Lzma: return "ZWS (LZMA)";
    }
    return "unknown";
}

namespace {

// Every action block of a timeline and of the sprites it defines.
void CollectCode(const kv::movies::Timeline& t, std::vector<std::shared_ptr<const kv::script::Code>>& out, int nest) {
    if (nest > 64) return;
    for (const kv::movies::Frame& f : t.Frames)
        for (const kv::movies::FrameCommand& c : f.Commands) {
            if (const auto* a = std::get_if<kv::movies::ActionsCommand>(&c)) out.push_back(a->Code);
            else if (const auto* i = std::get_if<kv::movies::InitActionsCommand>(&c)) out.push_back(i->Code);
            else if (const auto* p = std::get_if<kv::movies::PlaceCommand>(&c)) {
                if (p->ClipActions)
                    for (const auto& ca : *p->ClipActions) out.push_back(ca.Code);
            } else if (const auto* d = std::get_if<kv::movies::DefineCommand>(&c); d && d->Body) {
                if (const auto* s = std::get_if<kv::movies::Sprite>(&d->Body->Body)) CollectCode(s->Frames, out, nest + 1);
            }
        }
}

// "scripts": whether the movie holds scripts, and what of them the player does not run.
void PrintScripts(const Movie& movie, const char* in) {
    if (movie.ActionScript3) {
        std::printf("%sscripts      ActionScript 3 (not run)\n", in);
        return;
    }
    std::vector<std::shared_ptr<const kv::script::Code>> blocks;
    CollectCode(movie.Main, blocks, 0);
    const kv::script::ScriptSurvey survey = kv::script::SurveyScripts(blocks, movie.Version);
    if (survey.Blocks == 0) {
        std::printf("%sscripts      none\n", in);
        return;
    }
    std::string notRun;
    for (const std::string& n : survey.NotRun) notRun += (notRun.empty() ? "" : ", ") + n;
    std::printf("%sscripts      %zu action block%s, not run: %s\n", in, survey.Blocks, survey.Blocks == 1 ? "" : "s",
                notRun.empty() ? "nothing" : notRun.c_str());
}

}  // namespace

void PrintMovieFacts(const Movie& movie, const std::string& indent) {
    const char* in = indent.c_str();
    std::printf("%sformat       %s, version %u\n", in, CompressionName(movie.Packing).c_str(), movie.Version);
    std::printf("%sstage        %dx%d pixels\n", in, movie.StageWidth(), movie.StageHeight());
    std::printf("%sframe rate   %.4g fps\n", in, movie.FramesPerSecond());
    if (movie.DeclaredFrameCount != movie.FrameCount())
        std::printf("%sframes       %u (the header says %u)\n", in, movie.FrameCount(), movie.DeclaredFrameCount);
    else
        std::printf("%sframes       %u\n", in, movie.FrameCount());
    std::printf("%snot played   %s\n", in, movie.NotPlayed.empty() ? "nothing" : kv::authoring::NotPlayedList(movie).c_str());
    PrintScripts(movie, in);
    if (movie.Fault)
        std::printf("%sdamaged      %s (%s)\n", in, movie.Fault->c_str(), kv::authoring::FramesBeforeFault(movie).c_str());
    if (!kv::authoring::PlacesDrawable(movie))
        std::printf("%swarning: %s\n", in, kv::authoring::NothingDrawnWarning(movie).c_str());
}

namespace {

// kvpack movie --trace: the movie's scripts run frame by frame, their trace() output on
// standard output.
int TraceMovie(const ParsedArgs& args) {
    for (const char* other : {"frame", "frames", "out", "sheet", "size"})
        if (args.Has(other)) throw UsageError(std::string("--trace draws nothing: --") + other + " does not go with it");
    const std::string name = args.Required("movie");
    std::optional<int> run;
    if (auto r = args.Value("run")) run = ParseIntOption("run", *r, 1, INT_MAX);
    const fs::path moviePath = kv::PathFromUtf8(name);
    std::error_code ec;
    if (!fs::exists(moviePath, ec)) throw kv::Error(name + ": no such file");
    if (fs::is_directory(moviePath, ec)) throw kv::Error(name + ": is a folder, not a movie");
    auto movie = std::make_shared<const Movie>(kv::movies::ReadMovie(kv::ReadFileBytes(moviePath), name));
    if (movie->Fault) Warn(name, kv::authoring::FaultWarning(*movie));
    const uint32_t frames = run ? static_cast<uint32_t>(*run) : std::max<uint32_t>(movie->FrameCount(), 1);

    // Messages are printed as they come, so that a movie stopped by a limit still shows
    // what it printed before.
    auto trace = [](const std::string& text) {
        // The player ends a line at a carriage return as at a line feed.
        std::string line = text;
        std::replace(line.begin(), line.end(), '\r', '\n');
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    };
    auto report = [&](const std::string& text) { Warn(name, text); };
    // The movie's scripts may load the files beside it.
    kv::movies::MoviePlayer player(movie, {trace, report, std::nullopt, fs::absolute(moviePath)});
    player.SetLoop(true);
    for (uint32_t f = 1; f < frames; ++f) player.Advance();
    std::fflush(stdout);
    return 0;
}

}  // namespace

int MovieCommand(const std::vector<std::string>& argv) {
    ParsedArgs args(argv, {{"movie", OptionKind::Value}, {"frame", OptionKind::Value}, {"frames", OptionKind::Value},
                           {"out", OptionKind::Value},   {"sheet", OptionKind::Value}, {"size", OptionKind::Value},
                           {"trace", OptionKind::Flag},  {"run", OptionKind::Value}});
    if (args.Help()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    if (args.Has("trace")) return TraceMovie(args);
    if (args.Has("run")) throw UsageError("--run belongs to --trace");

    // The command line first, all of it, before the movie is read.
    const std::string name = args.Required("movie");
    const bool single = args.Has("frame");
    if (single && args.Has("frames")) throw UsageError("give --frame or --frames, not both");
    std::optional<int> frameNumber;
    FrameList list;
    if (single) {
        if (args.Has("sheet")) throw UsageError("--sheet belongs to --frames");
        frameNumber = ParseIntOption("frame", *args.Value("frame"), 1, INT_MAX);
        CheckOutputExtension("out", args.Required("out"));
    } else {
        if (!args.Has("frames") && !args.Has("sheet"))
            throw UsageError("give --frame N --out FILE, or --frames LIST with --out DIR or --sheet FILE");
        if (!args.Has("out") && !args.Has("sheet")) throw UsageError("--frames needs --out DIR or --sheet FILE");
        list = ParseFrameList(args.Value("frames").value_or("all"));
        if (auto sheet = args.Value("sheet"); sheet && kv::LowerExtension(kv::PathFromUtf8(*sheet)) != ".png")
            throw UsageError("--sheet: '" + *sheet + "' must end in .png");
    }
    std::optional<std::pair<int, int>> size;
    if (auto s = args.Value("size")) size = ParseSize("size", *s);

    const fs::path moviePath = kv::PathFromUtf8(name);
    std::error_code ec;
    if (!fs::exists(moviePath, ec)) throw kv::Error(name + ": no such file");
    if (fs::is_directory(moviePath, ec)) throw kv::Error(name + ": is a folder, not a movie");
    auto movie = std::make_shared<const Movie>(kv::movies::ReadMovie(kv::ReadFileBytes(moviePath), name));
    const uint32_t count = movie->FrameCount();
    if (count == 0)
        throw kv::Error(name + (movie->Fault ? ": the movie is damaged before its first frame (" + *movie->Fault + ")"
                                             : std::string(": the movie has no frames")));
    const std::vector<uint32_t> frames =
        single ? ResolveFrames(FrameList{false, {{*frameNumber, *frameNumber}}}, count, movie->Fault.has_value(), name)
               : ResolveFrames(list, count, movie->Fault.has_value(), name);

    int width, height;
    if (size) {
        std::tie(width, height) = *size;
    } else {
        width = movie->StageWidth();
        height = movie->StageHeight();
        if (width < 1 || height < 1)
            throw kv::Error(kv::Format("%s: its stage is %dx%d pixels: give --size WxH", name.c_str(), width, height));
    }
    if (int64_t{width} * height > kMaxPixels || width > kv::kMaxPngSide || height > kv::kMaxPngSide)
        throw kv::Error(kv::Format("%s: a %dx%d picture is too large to draw: give a smaller --size", name.c_str(),
                                   width, height));
    if (movie->Fault) Warn(name, kv::authoring::FaultWarning(*movie));

    std::optional<ContactSheet> sheet;
    if (args.Has("sheet")) sheet.emplace(width, height, frames.size());
    std::optional<FrameFolder> folder;
    if (!single && args.Has("out")) folder.emplace(kv::PathFromUtf8(*args.Value("out")));

    kv::movies::MoviePlayer player(movie);
    kv::movies::FrameRenderer renderer;
    renderer.OnMessage = [&](const std::string& message) { Warn(name, message); };
    kv::Bitmap frame(width, height);
    uint32_t shown = 1;  // the frame the player shows now, as the command numbers them
    for (uint32_t number : frames) {
        for (; shown < number; ++shown) player.Advance();
        renderer.Render(player, frame, kv::Rect{0, 0, width, height});
        if (single) kv::SaveImageFile(frame, kv::PathFromUtf8(*args.Value("out")));
        if (folder) folder->Add(kv::Format("%04u.png", number), frame);
        if (sheet) sheet->Add(number, frame);
    }

    // The sheet is written in full before the frames are renamed into place, and only
    // then renamed itself: a failure leaves neither.
    std::optional<kv::AtomicFileWriter> sheetFile;
    if (sheet) {
        sheetFile.emplace(kv::PathFromUtf8(*args.Value("sheet")));
        sheetFile->Write(kv::EncodePng(sheet->Picture()));
    }
    if (folder) folder->Commit();
    if (sheetFile) sheetFile->Commit();
    return 0;
}

}  // namespace kvpack
