#include "studio/Thumbnails.h"

#include <algorithm>
#include <memory>

#include "common/Files.h"
#include "graphics/ImageFile.h"
#include "graphics/Orientation.h"
#include "graphics/Resample.h"

namespace kv::studio {

Bitmap MakeScreen(const Bytes& data, int designWidth, int designHeight, int boxWidth, int boxHeight) {
    const auto [screenW, screenH] = FitWithin(designWidth, designHeight, boxWidth, boxHeight);
    Bitmap screen(screenW, screenH);
    Bitmap picture = DecodeImageAtLeast(data, screenW, screenH);
    if (SniffImageFormat(data) == ImageFormat::Jpeg) {
        const int orientation = ReadJpegOrientation(data);
        if (orientation != 1) picture = ApplyOrientation(picture, orientation);
    }
    const auto [w, h] = FitWithin(picture.Width(), picture.Height(), screenW, screenH);
    const Bitmap fitted = ScaleBitmap(picture, w, h);
    const int x0 = (screenW - w) / 2, y0 = (screenH - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(fitted.ScanLine(y), static_cast<size_t>(w) * 4, screen.ScanLine(y0 + y) + x0 * 4);
    for (int y = 0; y < screenH; ++y)
        for (int x = 0; x < screenW; ++x) screen.ScanLine(y)[x * 4 + 3] = 0xFF;
    return screen;
}

Bitmap MakeThumbnail(const Bitmap& large) {
    Bitmap thumb(kThumbWidth, kThumbHeight);
    std::fill_n(thumb.Bits(), thumb.SizeBytes(), uint8_t{0xFF});
    const auto [w, h] = FitWithin(large.Width(), large.Height(), kThumbWidth, kThumbHeight);
    const Bitmap screen = ScaleBitmap(large, w, h);
    const int x0 = (kThumbWidth - screen.Width()) / 2, y0 = (kThumbHeight - screen.Height()) / 2;
    for (int y = 0; y < screen.Height(); ++y)
        std::copy_n(screen.ScanLine(y), screen.Stride(), thumb.ScanLine(y0 + y) + x0 * 4);
    return thumb;
}

// One thread a core, a few at most.
ThumbnailMaker::ThumbnailMaker(HWND window, int previewSide) : window_(window), previewSide_(previewSide) {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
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
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({key, generation, std::move(file), designWidth, designHeight});
    }
    wake_.notify_one();
}

void ThumbnailMaker::Hurry(uint32_t key) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(queue_.begin(), queue_.end(), [key](const Job& j) { return j.Key == key; });
    if (found == queue_.end() || found == queue_.begin()) return;
    Job job = std::move(*found);
    queue_.erase(found);
    queue_.push_front(std::move(job));
}

void ThumbnailMaker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        auto thumb = std::make_unique<Thumbnail>();
        thumb->Key = job.Key;
        thumb->Generation = job.Generation;
        try {
            const Bytes data = ReadFileBytes(job.File);
            // One decode for both: the preview's screen, and the thumbnail from it.
            const int side = std::max(previewSide_, kThumbWidth);
            thumb->Screen = MakeScreen(data, job.DesignWidth, job.DesignHeight, side, side);
            thumb->Picture = MakeThumbnail(thumb->Screen);
        } catch (...) {
            // The item keeps its placeholder; the build names the file.
            thumb->Failed = true;
            thumb->Picture = Bitmap();
            thumb->Screen = Bitmap();
        }
        if (PostMessageW(window_, WM_THUMBNAIL, 0, reinterpret_cast<LPARAM>(thumb.get()))) thumb.release();
    }
}

}  // namespace kv::studio
