#pragma once
// TransitionPlayer: a control that shows one picture at a time and brings each new
// picture on screen through an animated transition of one EffectTable style.
//
// The player draws into memory bitmaps only. Everything it needs from a window goes
// through PlayerHost (transitions/PlayerHost.h): the window host (show and preview
// windows) forwards to Win32, InProcessHost (transitions/InProcessHost.h) runs the same
// message rules inside the process for tests and tools.
//
// Threads. Everything runs on the host's GUI thread except the worker (TAnimateThread),
// which steps a threaded transition: it renders each frame under FrameLock and the
// canvas locks, asks the GUI thread to paint it (PlayerHost::Update, a sent message) and
// waits on FrameEvent, which the paint sets, before the next step. Its end reaches the
// GUI thread as a posted done message; only the GUI thread frees the worker and runs
// Finish. OnBeforeNewFrame, OnCustomDraw, OnAfterNewFrame and OnProgress run on the
// worker in a threaded transition; OnStart, OnComplete and OnStop on the GUI thread.
//
// Lock order: FrameLock, then the canvases of NewImage, ScreenBitmap and (briefly)
// OldImage. Paint: PaintBuffer's canvas, then ScreenBitmap's.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"
#include "transitions/AnimateThread.h"
#include "transitions/PlayerHost.h"

namespace kv {

class TCustomTransitionPlayer;

enum class TBackgroundMode { bmNone = 0, bmTiled = 1, bmStretched = 2, bmCentered = 3 };

// 0 draws through OnCustomDraw; 1..150 select an EffectTable row.
using TShowStyle = uint8_t;
using TNotifyEvent = std::function<void(TCustomTransitionPlayer& Sender)>;
using TCustomDrawEvent =
    std::function<void(TCustomTransitionPlayer& Sender, Bitmap& Picture, Bitmap& Screen)>;

class TCustomTransitionPlayer : private PlayerWindow {
public:
    explicit TCustomTransitionPlayer(PlayerHost& host);
    virtual ~TCustomTransitionPlayer();
    TCustomTransitionPlayer(const TCustomTransitionPlayer&) = delete;
    TCustomTransitionPlayer& operator=(const TCustomTransitionPlayer&) = delete;

    // --- Properties -----------------------------------------------------------------
    TShowStyle Style() const { return style_.load(); }
    void SetStyle(int s);
    std::string StyleName() const;
    void SetStyleName(const std::string& name);
    uint16_t Step() const { return step_.load(); }
    void SetStep(unsigned value);
    uint16_t Delay() const { return delay_.load(); }
    void SetDelay(uint16_t ms) { delay_ = ms; }
    bool Reverse() const { return reverse_.load(); }
    void SetReverse(bool value) { reverse_ = value; }
    bool Manual() const { return manual_.load(); }
    void SetManual(bool value);
    bool Threaded() const { return threaded_; }
    void SetThreaded(bool value) { threaded_ = value; }
    TThreadPriority ThreadPriority() const { return priority_; }
    void SetThreadPriority(TThreadPriority value) { priority_ = value; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool StretchFine() const { return stretchFine_; }
    void SetStretchFine(bool value);
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool OverDraw() const { return overDraw_; }
    void SetOverDraw(bool value) { overDraw_ = value; }
    TBackgroundMode BgMode() const { return bgMode_; }
    void SetBgMode(TBackgroundMode mode);
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t bgra) { color_ = bgra; }

    // The picture containers: a graphic or none. Assigning reports a change.
    const std::optional<Bitmap>& Picture() const { return picture_; }
    void SetPicture(std::optional<Bitmap> graphic);
    void LoadPicture(const std::string& utf8Path);  // any picture file we read
    const std::optional<Bitmap>& BgPicture() const { return bgPicture_; }
    void SetBgPicture(std::optional<Bitmap> graphic);

    bool Busy() const { return busy_.load(); }
    uint8_t Progress() const { return progress_.load(); }
    // In manual mode the caller moves the transition with this; no effect unless Busy.
    void SetProgress(int value);

    // --- Events ---------------------------------------------------------------------
    TNotifyEvent OnChange, OnProgress, OnComplete, OnStop, OnMouseEnter, OnMouseLeave;
    TCustomDrawEvent OnStart, OnCustomDraw, OnBeforeNewFrame, OnAfterNewFrame;

    // --- Operations -----------------------------------------------------------------
    virtual void Execute();
    virtual void Stop();
    virtual void Clear();

    // Read-only views for the host and for tests.
    const Bitmap& ScreenBitmap() const { return screen_; }
    const Bitmap& PaintBuffer() const { return paintBuffer_; }
    Rect PicRect() const;
    // Maps r (picture coordinates) to the client area and invalidates it.
    void InvalidateArea(const Rect& r);
    void MouseEnter();
    void MouseLeave();

protected:
    // Ends a running transition without events and waits for the worker to go. The worker
    // calls the virtual frame dispatchers, so every class that can be the most derived
    // one calls this first in its destructor, before any of the object is torn down.
    void Shutdown();

    virtual void Paint();
    virtual void PaintBackground(Bitmap& canvas, const Rect& r);
    virtual void DoChange();
    virtual void DoProgress();
    virtual void DoCustomDraw(Bitmap& picture, Bitmap& screen);
    virtual void DoBeforeNewFrame(Bitmap& picture, Bitmap& screen);
    virtual void DoAfterNewFrame(Bitmap& picture, Bitmap& screen);
    virtual void DoComplete();
    virtual void DoStart(Bitmap& picture, Bitmap& screen);
    virtual void DoStop();

private:
    friend class TAnimateThread;

    void WmPaint() override;
    void WmSize() override;
    void WmAnimateDone(uint64_t worker) override;

    void Prepare();
    void RenderFrame();
    void Animate();
    bool StopThread();
    void UpdatePicRect();
    void AdjustSize();
    void PictureChanged();
    void BgPictureChanged();
    Rect ClientRect() const;
    Rect StretchTarget() const;
    bool Invalidatable() const;
    // The next percentage and whether it ends the transition.
    uint8_t NextProgress() const;
    bool EndReached() const;
    // One step of the worker; terminates it at the end of the transition.
    void WorkerStep(TAnimateThread& worker);
    void Finish(bool stopped);

    PlayerHost& host_;
    std::atomic<TShowStyle> style_{51};
    std::atomic<uint16_t> step_{4};
    std::atomic<uint16_t> delay_{40};
    std::atomic<bool> reverse_{false};
    std::atomic<bool> manual_{false};
    bool threaded_ = true;
    TThreadPriority priority_ = TThreadPriority::tpNormal;
    std::atomic<bool> stretch_{false};
    std::atomic<bool> stretchFine_{false};
    std::atomic<bool> center_{false};
    bool autoSize_ = true;
    bool overDraw_ = true;
    TBackgroundMode bgMode_ = TBackgroundMode::bmTiled;
    uint32_t color_ = 0xFFFFFFFF;
    std::optional<Bitmap> picture_;
    std::optional<Bitmap> bgPicture_;

    std::atomic<bool> busy_{false};
    std::atomic<uint8_t> progress_{0};
    Bitmap screen_;
    Bitmap paintBuffer_;
    std::unique_ptr<Bitmap> oldImage_;
    std::unique_ptr<Bitmap> newImage_;
    mutable std::mutex layoutMutex_;  // picRect_: read by the worker's InvalidateArea
    Rect picRect_;
    int picWidth_ = 0;
    int picHeight_ = 0;
    Rect drawnArea_;  // where the last frame was drawn on the window (under frameLock_)
    bool stopping_ = false;
    std::atomic<bool> painting_{false};
    bool firstPaintPending_ = true;
    bool destroying_ = false;
    std::atomic<bool> stopRequested_{false};  // Stop called from the worker's own events
    std::unique_ptr<TAnimateThread> worker_;
    uint64_t nextWorkerId_ = 1;
    std::recursive_mutex frameLock_;
    ManualResetEvent frameEvent_{true};
};

// The published form; adds nothing.
class TTransitionPlayer : public TCustomTransitionPlayer {
public:
    using TCustomTransitionPlayer::TCustomTransitionPlayer;
    ~TTransitionPlayer() override;
};

}  // namespace kv
