#include "authoring/Pictures.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

#include "authoring/Build.h"
#include "authoring/Inputs.h"
#include "common/Error.h"
#include "graphics/ImageFile.h"
#include "graphics/Jpeg.h"
#include "graphics/Orientation.h"
#include "graphics/Resample.h"

namespace fs = std::filesystem;

namespace kv::authoring {
namespace {

// Decodes a JPEG at the smallest scale that still gives width x height (in the stored
// picture's axes), then resamples to exactly that size.
Bitmap DecodeJpegTo(const Bytes& data, int width, int height) {
    Bitmap image = DecodeJpegAtLeast(data, width, height);
    if (image.Width() != width || image.Height() != height) image = ScaleBitmap(image, width, height);
    return image;
}

// A JPEG stands upright and within the box: stored as it is, after a full decode. Anything
// else is turned upright by its EXIF orientation, fitted into the box and encoded anew.
void PrepareJpeg(PreparedPicture& job, const fs::path& source, const Bytes& data, const PictureOptions& options) {
    const JpegInfo info = ReadJpegHeader(data);
    const int orientation = ReadJpegOrientation(data);
    if (options.NoResize) {
        DecodeJpeg(data);
        if (orientation != 1)
            job.Warning = InputName(source) + ": its EXIF orientation (" + std::to_string(orientation) +
                          ") is not top-left; stored as it is, it will show turned (leave out --no-resize to "
                          "store it upright)";
        job.Stored = data;
        return;
    }
    const bool swap = SwapsAxes(orientation);
    const int uprightW = swap ? info.Height : info.Width, uprightH = swap ? info.Width : info.Height;
    const auto [w, h] = FitWithin(uprightW, uprightH, options.BoxWidth, options.BoxHeight);
    if (orientation == 1 && w == info.Width && h == info.Height && (info.Components == 1 || info.Components == 3)) {
        DecodeJpeg(data);
        job.Stored = data;  // already fits: kept without a second lossy pass
        return;
    }
    Bitmap image = DecodeJpegTo(data, swap ? h : w, swap ? w : h);
    if (orientation != 1) image = ApplyOrientation(image, orientation);
    job.Stored = EncodeJpeg(image, 90);
}

}  // namespace

PreparedPicture PreparePicture(const fs::path& source, const PictureOptions& options) {
    PreparedPicture job;
    const Bytes data = ReadInput(source);
    const ImageFormat format = SniffImageFormat(data);
    if (options.NoResize && format != ImageFormat::Jpeg)
        throw Error(InputName(source) + ": --no-resize stores JPEG pictures only");
    try {
        if (format == ImageFormat::Jpeg) {
            PrepareJpeg(job, source, data, options);
            return job;
        }
        Bitmap image = DecodeImage(data);
        const auto [w, h] = FitWithin(image.Width(), image.Height(), options.BoxWidth, options.BoxHeight);
        if (w != image.Width() || h != image.Height()) image = ScaleBitmap(image, w, h);
        job.Stored = EncodeJpeg(image, 90);
    } catch (const Error& e) {
        throw Error(InputName(source) + ": " + e.what());
    }
    return job;
}

std::vector<std::string> PreparePictures(const std::vector<fs::path>& sources, const PictureOptions& options,
                                         const std::function<bool()>& cancelled,
                                         const std::function<uint64_t(size_t index, const Bytes& stored)>& store,
                                         const std::function<void(size_t index, uint64_t bytesWritten)>& stored) {
    std::vector<PreparedPicture> jobs(sources.size());
    std::vector<char> ready(jobs.size(), 0);
    std::vector<std::string> failures(jobs.size());
    size_t next = 0, written = 0;
    bool failed = false, stopped = false;
    std::exception_ptr storeError;
    std::mutex lock;
    auto isCancelled = [&] { return cancelled && cancelled(); };
    auto worker = [&]() {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (failed || next >= jobs.size()) return;
                if (isCancelled()) {
                    stopped = failed = true;
                    return;
                }
                i = next++;
            }
            std::string failure;
            PreparedPicture job;
            try {
                job = PreparePicture(sources[i], options);
            } catch (const std::exception& e) {
                failure = e.what();
            }
            std::lock_guard<std::mutex> guard(lock);
            if (!failure.empty()) {
                failures[i] = failure;
                failed = true;
                continue;
            }
            jobs[i] = std::move(job);
            ready[i] = 1;
            // Whoever finishes the next picture in order writes every ready one.
            while (!failed && written < jobs.size() && ready[written]) {
                if (isCancelled()) {
                    stopped = failed = true;
                    break;
                }
                try {
                    const uint64_t bytes = store(written, jobs[written].Stored);
                    if (stored) stored(written, bytes);
                } catch (...) {
                    storeError = std::current_exception();
                    failed = true;
                }
                Bytes().swap(jobs[written].Stored);
                ++written;
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<size_t>(cores, jobs.size()); ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    if (stopped) throw BuildCancelled();
    for (const auto& failure : failures)
        if (!failure.empty()) throw Error(failure);
    if (storeError) std::rethrow_exception(storeError);
    std::vector<std::string> warnings;
    for (const auto& job : jobs)
        if (!job.Warning.empty()) warnings.push_back(job.Warning);
    return warnings;
}

}  // namespace kv::authoring
