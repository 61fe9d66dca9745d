// The built-in movie player: a child window of its own class that plays a movie with the
// movie engine. Loading a movie starts it; a timer at the movie's frame rate moves the
// engine on by the clock (catching up on late ticks, dropping what is too late) and draws
// the frame into a memory bitmap, which WM_PAINT copies to the window. The main timeline
// stops on its last frame; sprites go on playing their own timelines.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "common/Error.h"
#include "framework/FlashControl.h"
#include "framework/Forms.h"
#include "framework/MovieWindow.h"
#include "movies/FrameRenderer.h"
#include "movies/MoviePlayer.h"

namespace kv {
namespace {

constexpr wchar_t kClassName[] = L"KestrelviewMoviePlayer";
constexpr UINT_PTR kFrameTimer = 1;
// A movie that declares a frame rate of 0 plays at 12 frames a second.
constexpr double kDefaultFramesPerSecond = 12;
// The engine follows the clock, also while nothing asks for frames (a hidden window, a
// modal box); after a longer stall than this many frames the rest is dropped.
constexpr int64_t kMaxCatchUp = 1000;

using Clock = std::chrono::steady_clock;

movies::Rgba RgbaOf(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

class BuiltInFlash final : public FlashControl, private TMovieWindow {
public:
    BuiltInFlash(HWND parent, bool visible) : TMovieWindow(parent, visible) {
        Visible = false;
        CreateHandle();
        // Shown once made: a player made visible inside a parent that is not shown yet
        // drew nothing on screen under Wine.
        if (visible) SetVisible(true);
    }

    // The window goes while this object's handling of its last messages still exists.
    ~BuiltInFlash() override { DestroyHandle(); }

    HWND Handle() const override { return TWinControl::Handle(); }

    void SetMovie(const std::wstring& path) override {
        // The old movie goes first: a movie that cannot be read leaves the player empty
        // (no frames), never still playing the previous one.
        StopClock();
        player_.reset();
        renderer_ = std::make_unique<movies::FrameRenderer>();
        Redraw();
        auto movie = std::make_shared<const movies::Movie>(movies::ReadMovieFile(std::filesystem::path(path)));
        // A frame's scripts get at most a second: a runaway script is stopped and reported
        // (to no one here) and the show plays on, answering input between frames.
        script::Limits limits;
        limits.SecondsPerRun = 1.0;
        // Its scripts may load the movies and files of its folder.
        player_ = std::make_unique<movies::MoviePlayer>(
            std::move(movie),
            movies::MoviePlayer::ScriptOutput{nullptr, nullptr, limits, std::filesystem::path(path)});
        StartClock();
        Redraw();
    }

    void SetBackgroundColor(int32_t color) override {
        if (color >= 0 && color <= 0xFFFFFF) {
            background_ = static_cast<uint32_t>(color);
        } else {
            background_.reset();
        }
        Redraw();
    }

    int32_t TotalFrames() override { return player_ ? static_cast<int32_t>(player_->FrameCount()) : 0; }

    int32_t CurrentFrame() override {
        CatchUp();
        return player_ ? static_cast<int32_t>(player_->CurrentFrame()) : 0;
    }

    void Play() override {
        if (!player_) return;
        CatchUp();
        player_->Play();
    }

    void SetVariable(const std::wstring& name, const std::wstring& value) override {
        if (!player_) return;
        player_->SetVariable(Narrow(name), Narrow(value));
        Redraw();
    }

    bool BuiltIn() const override { return true; }

private:
    const wchar_t* OwnClassName() const override { return kClassName; }
    DWORD WindowStyle() const override { return WS_CHILD | WS_CLIPSIBLINGS | (Visible ? WS_VISIBLE : 0); }

    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        HWND hwnd = TWinControl::Handle();
        switch (msg) {
            case WM_ERASEBKGND:
                return 1;  // WM_PAINT covers everything
            case WM_PAINT: {
                TPaintScope paint(hwnd);
                Paint(paint.DC(), paint.Client());
                return 0;
            }
            case WM_SIZE:
                stale_ = true;
                ::InvalidateRect(hwnd, nullptr, FALSE);
                return 0;
            case WM_TIMER:
                if (wParam == kFrameTimer) {
                    if (CatchUp() && IsWindowVisible(hwnd)) ::InvalidateRect(hwnd, nullptr, FALSE);
                    return 0;
                }
                break;
            // Clicks reach a movie whose buttons show only their up state: taken and dropped.
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONUP:
            case WM_MBUTTONDBLCLK:
                return 0;
            case WM_DESTROY:
                // The window can go before the object (with its parent): the object then
                // keeps playing by the clock and draws nothing.
                KillTimer(hwnd, kFrameTimer);
                break;
            default:
                break;
        }
        return TWinControl::WndProc(msg, wParam, lParam);
    }

    double FramesPerSecond() const {
        const double rate = player_ ? player_->GetMovie().FramesPerSecond() : 0;
        return rate > 0 ? rate : kDefaultFramesPerSecond;
    }

    void StartClock() {
        clockStart_ = Clock::now();
        ticks_ = 0;
        running_ = true;
        if (HWND hwnd = TWinControl::Handle()) {
            const auto period = static_cast<uint32_t>(std::clamp(1000.0 / FramesPerSecond(), 10.0, 1000.0));
            if (!SetTimer(hwnd, kFrameTimer, period, nullptr)) {
                running_ = false;
                throw Error("Cannot start the movie player's timer: " + SystemErrorText(GetLastError()));
            }
        }
    }

    void StopClock() {
        running_ = false;
        if (HWND hwnd = TWinControl::Handle()) KillTimer(hwnd, kFrameTimer);
    }

    // Moves the engine on to the clock: one tick a frame period since the movie started,
    // at most kMaxCatchUp at once. True when a tick ran.
    bool CatchUp() {
        if (!player_ || !running_) return false;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clockStart_).count();
        const auto due = static_cast<int64_t>(static_cast<double>(elapsed) * FramesPerSecond() / 1000.0);
        if (due <= ticks_) return false;
        const int64_t steps = std::min(due - ticks_, kMaxCatchUp);
        for (int64_t i = 0; i < steps; ++i) player_->Advance();
        ticks_ = due;
        stale_ = true;
        return true;
    }

    // Draws the frame into the memory bitmap when it changed, then copies it out.
    void Paint(HDC dc, const RECT& client) {
        const int w = client.right - client.left, h = client.bottom - client.top;
        if (w <= 0 || h <= 0) return;
        if (!player_) {
            const uint32_t c = background_.value_or(0x000000);
            FillColor(dc, client, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
            return;
        }
        if (frame_.Width() != w || frame_.Height() != h) {
            frame_.SetSize(w, h);
            stale_ = true;
        }
        if (stale_) {
            std::optional<movies::Rgba> background;
            if (background_) background = RgbaOf(*background_);
            renderer_->Render(*player_, frame_, Rect{0, 0, w, h}, background);
            stale_ = false;
        }
        PaintBitmap(dc, client.left, client.top, frame_);
    }

    void Redraw() {
        stale_ = true;
        TWinControl::Invalidate();
    }

    std::unique_ptr<movies::MoviePlayer> player_;
    std::unique_ptr<movies::FrameRenderer> renderer_;
    std::optional<uint32_t> background_;  // set through SetBackgroundColor; wins over the movie's
    bool running_ = false;
    Clock::time_point clockStart_;
    int64_t ticks_ = 0;   // engine ticks accounted for since clockStart_
    Bitmap frame_;        // the last frame drawn, the window's size
    bool stale_ = true;   // frame_ no longer shows the engine's frame
};

}  // namespace

std::unique_ptr<FlashControl> CreateBuiltInFlashControl(HWND parent, bool visible) {
    return std::make_unique<BuiltInFlash>(parent, visible);
}

}  // namespace kv
