#pragma once
// The picture list's thumbnails and the preview's pictures, made on threads of their own
// and posted to the window as each is done, so the window never waits for a decode.
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/Files.h"
#include "graphics/Bitmap.h"

namespace kv::studio {

// The size of the list's tiles: 160x120 at 96 dots per inch, larger in proportion above.
struct TileSize {
    int Width = 160;
    int Height = 120;
};
inline TileSize TileSizeFor(int dpi) { return {MulDiv(160, dpi, 96), MulDiv(120, dpi, 96)}; }

// Posted to the window for each picture done; lParam: a Thumbnail* the window takes over.
inline constexpr UINT WM_THUMBNAIL = WM_APP + 1;

// One message may carry the thumbnail, the preview's picture, or both; each picture's
// thumbnail comes no later than its preview picture. A photograph with a thumbnail of its
// own from the camera gets its thumbnail from that at once, and its preview picture in a
// later pass, after every thumbnail (sooner when hurried).
struct Thumbnail {
    uint32_t Key = 0;
    uint32_t Generation = 0;  // the design size it was made for (a newer one makes it stale)
    bool Failed = false;      // the file could not be read: neither will come
    bool Movie = false;       // a movie's tile (Picture only), not a picture's
    std::string Error;        // when Failed: why, naming the file
    Bitmap Picture;  // a tile, or empty when not in this message
    Bitmap Screen;   // the picture on a screen of the design's proportions, for the preview, or empty
};

// The picture as the show shows it on a screen of the design's proportions, that screen
// fitted into boxWidth x boxHeight: upright, fitted, black where the picture does not reach.
Bitmap MakeScreen(const Bytes& data, int designWidth, int designHeight, int boxWidth, int boxHeight);

// The thumbnail: the screen shrunk into the middle of a white tile.
Bitmap MakeThumbnail(const Bitmap& screen, TileSize tile);

// A movie's tile until its own is made, or when it cannot be: a dark screen with a play mark.
Bitmap MovieTile(TileSize tile);

// A movie's own tile: what it shows a second in (its last frame when it is shorter), its
// stage fitted into the tile, with a small play mark in the corner. Throws kv::Error when
// the movie cannot be read or has no frames.
Bitmap MakeMovieThumbnail(const std::filesystem::path& file, TileSize tile);

// The upright picture on a screen of screenWidth x screenHeight: fitted in the middle,
// black where it does not reach.
Bitmap PutOnScreen(const Bitmap& upright, int screenWidth, int screenHeight);

class ThumbnailMaker {
public:
    // previewSide: the longer side of the preview's pictures.
    ThumbnailMaker(HWND window, TileSize tile, int previewSide);
    ~ThumbnailMaker();
    ThumbnailMaker(const ThumbnailMaker&) = delete;
    ThumbnailMaker& operator=(const ThumbnailMaker&) = delete;

    // A request of a newer generation drops the work left for older ones.
    void Request(uint32_t key, uint32_t generation, std::filesystem::path file, int designWidth, int designHeight);
    // A movie's tile, queued with the pictures' thumbnails.
    void RequestMovie(uint32_t key, uint32_t generation, std::filesystem::path file);
    // The picture of key is wanted now (the user selected it): what is left of it is made
    // before the others.
    void Hurry(uint32_t key);

private:
    enum class Pass {
        First,   // the camera's thumbnail when there is a usable one, else Both
        Both,    // one decode for the thumbnail and the preview's picture
        Screen,  // the preview's picture of one whose thumbnail came from the camera's
        Movie,   // a movie's tile
    };
    struct Job {
        uint32_t Key = 0;
        uint32_t Generation = 0;
        std::filesystem::path File;
        int DesignWidth = 0, DesignHeight = 0;
        Pass Kind = Pass::First;
    };
    void Queue(Job job);
    void Run();
    // Makes the thumbnail from the camera's and queues the preview's picture; false when
    // the file has no usable thumbnail of its own.
    bool FromEmbedded(const Job& job);
    void Post(std::unique_ptr<Thumbnail> thumb);

    HWND window_;
    const TileSize tile_;
    const int previewSide_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;   // thumbnails first
    std::deque<Job> later_;   // then the preview pictures left
    std::unordered_set<uint32_t> hurried_;  // keys whose preview picture is wanted before the rest
    uint32_t generation_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kv::studio
