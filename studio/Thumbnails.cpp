#include "studio/Thumbnails.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "common/Error.h"
#include "common/Files.h"
#include "graphics/Canvas.h"
#include "graphics/Exif.h"
#include "graphics/ImageFile.h"
#include "graphics/Orientation.h"
#include "graphics/Resample.h"
#include "movies/FrameRenderer.h"
#include "movies/Movie.h"
#include "movies/MoviePlayer.h"

namespace kv::studio {
namespace {

// A camera's EXIF block, with its thumbnail, comes first in the file and is at most
// 64 KiB; what else stands before the frame header (colour profiles, maker notes in
// blocks of their own) rarely takes much more.
constexpr size_t kHeadSize = 64 * 1024;
constexpr size_t kLongHeadSize = 1024 * 1024;

// A white triangle pointing right around (cx, cy), its left side r/2 left of cx and its
// tip r further right of cx, with a dark rim of a pixel or two so it shows on light frames.
void DrawPlayMark(Bitmap& tile, int cx, int cy, int r) {
    const int length = r + r / 2;  // from the left side to the tip
    for (int y = cy - r - 2; y <= cy + r + 2; ++y)
        for (int x = cx - r / 2 - 2; x <= cx + r + 2; ++x) {
            if (x < 0 || y < 0 || x >= tile.Width() || y >= tile.Height()) continue;
            const int dx = x - (cx - r / 2), dy = std::abs(y - cy);
            const bool inside = dx >= 0 && dx <= length && dy * 3 <= (length - dx) * 2;
            const bool rim = dx >= -2 && dx <= length + 2 && dy * 3 <= (length + 2 - dx) * 2 + 3;
            if (inside) tile.SetPixel(x, y, 0xFFFFFFFF);
            else if (rim) tile.SetPixel(x, y, 0xFF202020);
        }
}

// `part` in the middle of a width x height picture of the ground colour, every pixel opaque
// (an image list draws a pixel of alpha 0 as a hole).
Bitmap Centred(const Bitmap& part, int width, int height, uint32_t ground) {
    Bitmap out(width, height);
    out.Canvas().FillRect(Rect{0, 0, width, height}, ground);
    out.Canvas().Draw((width - part.Width()) / 2, (height - part.Height()) / 2, part);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.ScanLine(y)[x * 4 + 3] = 0xFF;
    return out;
}

// What the exception being handled says.
std::string CurrentReason() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

Bitmap MovieTile(TileSize size) {
    Bitmap tile(size.Width, size.Height);
    for (int y = 0; y < size.Height; ++y) {
        const uint32_t shade = 0x30 + (0x30 * y) / size.Height;
        for (int x = 0; x < size.Width; ++x)
            tile.SetPixel(x, y, 0xFF000000u | (shade << 16) | (shade << 8) | (shade + 0x28));
    }
    DrawPlayMark(tile, size.Width / 2, size.Height / 2, size.Height / 4);
    return tile;
}

Bitmap MakeMovieThumbnail(const std::filesystem::path& file, TileSize size) {
    auto movie = std::make_shared<const movies::Movie>(
        movies::ReadMovie(ReadFileBytes(file), PathToUtf8(file.filename())));
    const uint32_t count = movie->FrameCount();
    if (count == 0) throw Error(PathToUtf8(file.filename()) + ": the movie has no frames");
    const int stageW = std::max(1, movie->StageWidth()), stageH = std::max(1, movie->StageHeight());
    const auto [w, h] = FitWithin(stageW, stageH, size.Width, size.Height);
    // A tile is a glimpse: the movie's scripts get a tenth of a second a frame.
    script::Limits limits;
    limits.SecondsPerRun = 0.1;
    movies::MoviePlayer player(movie, {nullptr, nullptr, limits, {}});
    const auto second = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(movie->FramesPerSecond())));
    for (uint32_t shown = 1; shown < std::min(count, second); ++shown) player.Advance();
    Bitmap frame(w, h);
    movies::FrameRenderer().Render(player, frame, Rect{0, 0, w, h});

    Bitmap tile = Centred(frame, size.Width, size.Height, 0xFF202020);
    const int r = size.Height / 10;
    DrawPlayMark(tile, size.Width - 2 * r, size.Height - 2 * r, r);
    return tile;
}

Bitmap PutOnScreen(const Bitmap& upright, int screenW, int screenH) {
    const auto [w, h] = FitWithin(upright.Width(), upright.Height(), screenW, screenH);
    if (w == upright.Width() && h == upright.Height()) return Centred(upright, screenW, screenH, 0xFF000000u);
    return Centred(ScaleBitmap(upright, w, h), screenW, screenH, 0xFF000000u);
}

Bitmap MakeScreen(const Bytes& data, int designWidth, int designHeight, int boxWidth, int boxHeight) {
    const auto [screenW, screenH] = FitWithin(designWidth, designHeight, boxWidth, boxHeight);
    Bitmap picture = DecodeImageAtLeast(data, screenW, screenH);
    if (SniffImageFormat(data) == ImageFormat::Jpeg) {
        const int orientation = ReadJpegOrientation(data);
        if (orientation != 1) picture = ApplyOrientation(picture, orientation);
    }
    return PutOnScreen(picture, screenW, screenH);
}

Bitmap MakeThumbnail(const Bitmap& large, TileSize size) {
    const auto [w, h] = FitWithin(large.Width(), large.Height(), size.Width, size.Height);
    return Centred(ScaleBitmap(large, w, h), size.Width, size.Height, 0xFFFFFFFFu);
}

// One thread a core: the window's own thread wins over them (they run below its
// priority), so it keeps answering while they work.
ThumbnailMaker::ThumbnailMaker(HWND window, TileSize tile, int previewSide)
    : window_(window), tile_(tile), previewSide_(previewSide) {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
}

ThumbnailMaker::~ThumbnailMaker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void ThumbnailMaker::Request(uint32_t key, uint32_t generation, std::filesystem::path file, int designWidth,
                             int designHeight) {
    Queue({key, generation, std::move(file), designWidth, designHeight, Pass::First});
}

void ThumbnailMaker::RequestMovie(uint32_t key, uint32_t generation, std::filesystem::path file) {
    Queue({key, generation, std::move(file), 0, 0, Pass::Movie});
}

void ThumbnailMaker::Queue(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (job.Generation != generation_) {
            // What is left for another design size would only be thrown away.
            generation_ = job.Generation;
            auto stale = [g = job.Generation](const Job& j) { return j.Generation != g; };
            queue_.erase(std::remove_if(queue_.begin(), queue_.end(), stale), queue_.end());
            later_.erase(std::remove_if(later_.begin(), later_.end(), stale), later_.end());
            hurried_.clear();
        }
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThumbnailMaker::Hurry(uint32_t key) {
    {
        std::lock_guard lock(mutex_);
        auto isKey = [key](const Job& j) { return j.Key == key; };
        if (const auto found = std::find_if(queue_.begin(), queue_.end(), isKey); found != queue_.end()) {
            // Both pictures are wanted now: one decode makes them.
            Job job = std::move(*found);
            queue_.erase(found);
            if (job.Kind == Pass::First) job.Kind = Pass::Both;
            queue_.push_front(std::move(job));
        } else if (const auto waiting = std::find_if(later_.begin(), later_.end(), isKey); waiting != later_.end()) {
            Job job = std::move(*waiting);
            later_.erase(waiting);
            queue_.push_front(std::move(job));
        } else {
            // Being made now, or done: a preview picture still to come goes first.
            hurried_.insert(key);
            return;
        }
    }
    wake_.notify_one();
}

void ThumbnailMaker::Post(std::unique_ptr<Thumbnail> thumb) {
    if (PostMessageW(window_, WM_THUMBNAIL, 0, reinterpret_cast<LPARAM>(thumb.get()))) thumb.release();
}

bool ThumbnailMaker::FromEmbedded(const Job& job) {
    Bytes head = ReadFileHead(job.File, kHeadSize);
    if (SniffImageFormat(head) != ImageFormat::Jpeg) return false;
    // The frame header may stand past the first bytes, behind other large blocks.
    if (head.size() == kHeadSize && !ReadJpegFrameSize(head)) head = ReadFileHead(job.File, kLongHeadSize);
    const auto stored = ReadJpegFrameSize(head);
    if (!stored) return false;
    const Bitmap picture = ReadJpegThumbnailPicture(head);
    if (picture.Empty()) return false;

    // The camera's thumbnail must show the picture as large as a decode of the
    // photograph would in the thumbnail's tile.
    const auto [screenW, screenH] = FitWithin(job.DesignWidth, job.DesignHeight, tile_.Width, tile_.Height);
    const bool swap = SwapsAxes(ReadJpegOrientation(head));
    const auto [needW, needH] =
        FitWithin(swap ? stored->Height : stored->Width, swap ? stored->Width : stored->Height, screenW, screenH);
    if (picture.Width() + 1 < needW || picture.Height() + 1 < needH) return false;

    auto thumb = std::make_unique<Thumbnail>();
    thumb->Key = job.Key;
    thumb->Generation = job.Generation;
    thumb->Picture = MakeThumbnail(PutOnScreen(picture, screenW, screenH), tile_);
    Post(std::move(thumb));

    std::lock_guard lock(mutex_);
    if (job.Generation != generation_) return true;
    Job screen = job;
    screen.Kind = Pass::Screen;
    if (hurried_.erase(job.Key)) queue_.push_front(std::move(screen));
    else later_.push_back(std::move(screen));
    wake_.notify_one();
    return true;
}

void ThumbnailMaker::Run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty() || !later_.empty(); });
            if (stop_) return;
            std::deque<Job>& from = queue_.empty() ? later_ : queue_;
            job = std::move(from.front());
            from.pop_front();
            if (job.Kind != Pass::First) hurried_.erase(job.Key);
        }
        if (job.Kind == Pass::Movie) {
            auto tile = std::make_unique<Thumbnail>();
            tile->Key = job.Key;
            tile->Generation = job.Generation;
            tile->Movie = true;
            try {
                tile->Picture = MakeMovieThumbnail(job.File, tile_);
            } catch (...) {
                // The list keeps the movie mark and says what is wrong (the reader's
                // messages name the movie).
                tile->Picture = Bitmap();
                tile->Failed = true;
                tile->Error = CurrentReason();
            }
            Post(std::move(tile));
            continue;
        }
        if (job.Kind == Pass::First) {
            try {
                if (FromEmbedded(job)) continue;
            } catch (...) {
                // The full read below fails the same way and says so.
            }
        }
        auto thumb = std::make_unique<Thumbnail>();
        thumb->Key = job.Key;
        thumb->Generation = job.Generation;
        try {
            const Bytes data = ReadFileBytes(job.File);
            const int side = std::max(previewSide_, tile_.Width);
            thumb->Screen = MakeScreen(data, job.DesignWidth, job.DesignHeight, side, side);
            // One decode for both: the thumbnail from the preview's screen.
            if (job.Kind != Pass::Screen) thumb->Picture = MakeThumbnail(thumb->Screen, tile_);
        } catch (...) {
            thumb->Screen = Bitmap();
            thumb->Picture = Bitmap();
            // The item keeps its placeholder and the list says why. A preview picture that
            // fails after its thumbnail came says nothing: the thumbnail was counted.
            if (job.Kind == Pass::Screen) continue;
            thumb->Failed = true;
            thumb->Error = PathToUtf8(job.File.filename()) + ": " + CurrentReason();
        }
        Post(std::move(thumb));
    }
}

}  // namespace kv::studio
