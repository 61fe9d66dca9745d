#include "transitions/TransitionPlayer.h"

#include <algorithm>

#include "common/Files.h"
#include "common/Text.h"
#include "graphics/Canvas.h"
#include "graphics/ImageFile.h"
#include "graphics/Placement.h"
#include "graphics/RasterMath.h"
#include "transitions/TransitionEffects.h"

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;

// Style names are ASCII: they compare with the ASCII case folding of common/Text.h.
bool SameTextIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TCustomTransitionPlayer

TCustomTransitionPlayer::TCustomTransitionPlayer(PlayerHost& host) : host_(host) {
    host_.Bind(this);
    paintBuffer_.SetSize(host_.ClientWidth(), host_.ClientHeight());
}

TCustomTransitionPlayer::~TCustomTransitionPlayer() {
    Shutdown();
    host_.Bind(nullptr);
}

void TCustomTransitionPlayer::Shutdown() {
    if (destroying_) return;
    destroying_ = true;
    try {
        Stop();
        if (worker_) StopThread();  // a Stop already under way further up the stack
    } catch (...) {
    }
}

TTransitionPlayer::~TTransitionPlayer() { Shutdown(); }

Rect TCustomTransitionPlayer::PicRect() const {
    std::lock_guard lock(layoutMutex_);
    return picRect_;
}

Rect TCustomTransitionPlayer::ClientRect() const { return {0, 0, host_.ClientWidth(), host_.ClientHeight()}; }

void TCustomTransitionPlayer::SetStyle(int s) {
    if (s < 0 || s > kStyleCount || s == style_.load()) return;
    // Every bitmap here has 32-bit pixels already, so the styles that work on the pixels
    // (118..122) need no conversion: a change simply takes effect from the next frame.
    style_ = static_cast<TShowStyle>(s);
}

std::string TCustomTransitionPlayer::StyleName() const {
    const int s = style_.load();
    return s == 0 ? "Custom" : EffectTable[s - 1].Name;
}

void TCustomTransitionPlayer::SetStyleName(const std::string& name) {
    if (SameTextIgnoringCase(name, "Custom")) {
        SetStyle(0);
        return;
    }
    for (int s = 1; s <= kStyleCount; ++s) {
        if (SameTextIgnoringCase(name, EffectTable[s - 1].Name)) {
            SetStyle(s);
            return;
        }
    }
}

void TCustomTransitionPlayer::SetStep(unsigned value) {
    step_ = static_cast<uint16_t>(std::clamp(value, 1u, 100u));
}

bool TCustomTransitionPlayer::Invalidatable() const {
    bool empty;
    {
        CanvasLock lock(const_cast<Bitmap&>(screen_));
        empty = screen_.Empty();
    }
    return !empty && !painting_;
}

void TCustomTransitionPlayer::SetStretch(bool value) {
    stretch_ = value;
    if (Invalidatable()) host_.Invalidate();
}

void TCustomTransitionPlayer::SetStretchFine(bool value) {
    stretchFine_ = value;
    if (Invalidatable()) host_.Invalidate();
}

void TCustomTransitionPlayer::SetCenter(bool value) {
    center_ = value;
    if (picture_) {
        UpdatePicRect();
        if (Invalidatable()) host_.Invalidate();
    }
}

void TCustomTransitionPlayer::SetAutoSize(bool value) {
    autoSize_ = value;
    if (value) AdjustSize();
}

void TCustomTransitionPlayer::SetBgMode(TBackgroundMode mode) {
    bgMode_ = mode;
    if (bgPicture_ && !painting_) host_.Invalidate();
}

void TCustomTransitionPlayer::SetPicture(std::optional<Bitmap> graphic) {
    if (graphic && graphic->Empty()) graphic.reset();
    picture_ = std::move(graphic);
    PictureChanged();
}

void TCustomTransitionPlayer::LoadPicture(const std::string& utf8Path) {
    // A picture stretched into a window of fixed size is never shown larger than the
    // window: it is decoded no larger than it needs to be (a JPEG far bigger than the
    // screen is decoded scaled down), so a huge picture costs what the window costs.
    if (stretch_ && !autoSize_ && host_.ClientWidth() > 0 && host_.ClientHeight() > 0)
        SetPicture(LoadImageFileAtLeast(PathFromUtf8(utf8Path), host_.ClientWidth(), host_.ClientHeight()));
    else
        SetPicture(LoadImageFile(PathFromUtf8(utf8Path)));
}

void TCustomTransitionPlayer::SetBgPicture(std::optional<Bitmap> graphic) {
    if (graphic && graphic->Empty()) graphic.reset();
    bgPicture_ = std::move(graphic);
    BgPictureChanged();
}

void TCustomTransitionPlayer::PictureChanged() {
    if (destroying_) return;
    if (picture_ && autoSize_) AdjustSize();
    DoChange();
}

void TCustomTransitionPlayer::BgPictureChanged() {
    if (bgMode_ != TBackgroundMode::bmNone && !painting_) host_.Invalidate();
}

void TCustomTransitionPlayer::AdjustSize() {
    if (picture_) host_.SetClientSize(picture_->Width(), picture_->Height());
}

void TCustomTransitionPlayer::UpdatePicRect() {
    int bw, bh;
    {
        CanvasLock lock(screen_);
        bw = screen_.Width();
        bh = screen_.Height();
    }
    if (bw == 0 || bh == 0) return;
    Rect r{0, 0, bw, bh};
    if (center_) r = r.Offset((host_.ClientWidth() - bw) / 2, (host_.ClientHeight() - bh) / 2);
    std::lock_guard lock(layoutMutex_);
    picRect_ = r;
}

void TCustomTransitionPlayer::SetManual(bool value) {
    if (value == manual_.load()) return;
    manual_ = value;
    StopThread();
    if (!busy_) {
        progress_ = reverse_ ? 100 : 0;
    } else if (!value) {
        Animate();
    }
}

uint8_t TCustomTransitionPlayer::NextProgress() const {
    const int p = progress_, step = step_;
    if (reverse_) return static_cast<uint8_t>(p > step ? p - step : 0);
    return static_cast<uint8_t>(100 - step > p ? p + step : 100);
}

bool TCustomTransitionPlayer::EndReached() const { return reverse_ ? progress_ == 0 : progress_ == 100; }

void TCustomTransitionPlayer::SetProgress(int value) {
    value = std::clamp(value, 0, 100);
    if (!busy_ || value == progress_) return;
    try {
        std::lock_guard lock(frameLock_);
        progress_ = static_cast<uint8_t>(value);
        RenderFrame();
    } catch (...) {
        frameEvent_.Set();  // no paint follows a failed frame
        throw;
    }
    // A paint under way shows this frame and sets FrameEvent at its end; setting the
    // event here would let the next frame overtake it.
    if (host_.UpdatePending() || painting_) {
        host_.Update();  // the paint sets FrameEvent when it ends
    } else {
        frameEvent_.Set();
    }
    DoProgress();
}

void TCustomTransitionPlayer::RenderFrame() {
    Bitmap& image = *newImage_;
    CanvasLock imageLock(image);
    CanvasLock screenLock(screen_);
    {
        CanvasLock oldLock(*oldImage_);
        screen_.Canvas().Draw(0, 0, *oldImage_);
    }
    DoBeforeNewFrame(image, screen_);
    const Rect r{0, 0, picWidth_, picHeight_};
    const int p = progress_;
    if (p == 100) {
        screen_.Canvas().Draw(0, 0, image);
    } else if (p != 0) {
        const int style = style_;
        if (style == 0) {
            DoCustomDraw(image, screen_);
        } else {
            RunStyle(style, screen_, image, step_, static_cast<uint8_t>(p));
        }
    }
    // Each frame repaints only the picture's area. When that area is not where the last
    // frame was drawn (a picture of another shape or size, a resized window), the whole
    // window is repainted once, so that nothing of the last picture stays beside this one.
    const Rect area = stretch_ ? StretchTarget() : PicRect();
    if (area != drawnArea_) {
        drawnArea_ = area;
        if (host_.HandleAllocated()) host_.InvalidateRect(ClientRect());
    }
    InvalidateArea(r);
    DoAfterNewFrame(image, screen_);
}

Rect TCustomTransitionPlayer::StretchTarget() const {
    return stretchFine_ ? FitRect(PicRect(), ClientRect()) : ClientRect();
}

void TCustomTransitionPlayer::InvalidateArea(const Rect& r) {
    if (!host_.HandleAllocated()) return;
    const Rect pic = PicRect();
    Rect out;
    if (stretch_) {
        const Rect t = StretchTarget();
        out.Left = t.Left + MulDiv(r.Left, t.Width(), pic.Width());
        out.Right = t.Left + MulDiv(r.Right, t.Width(), pic.Width());
        out.Top = t.Top + MulDiv(r.Top, t.Height(), pic.Height());
        out.Bottom = t.Top + MulDiv(r.Bottom, t.Height(), pic.Height());
    } else {
        out = center_ ? r.Offset(pic.Left, pic.Top) : r;
        out = out.Intersect(pic);
    }
    host_.InvalidateRect(out);
}

void TCustomTransitionPlayer::Execute() {
    if (!picture_ || busy_) return;
    busy_ = true;
    try {
        if (!host_.HandleAllocated()) host_.CreateHandle();
        Prepare();
        // OnStart may have stopped the transition already.
        if (busy_ && !manual_ && !stopping_) Animate();
    } catch (...) {
        if (!worker_) {
            newImage_.reset();
            oldImage_.reset();
            busy_ = false;
        }
        throw;
    }
}

void TCustomTransitionPlayer::Prepare() {
    const int w = picture_->Width(), h = picture_->Height();
    {
        CanvasLock lock(screen_);
        screen_.SetSize(w, h);
    }
    picWidth_ = w;
    picHeight_ = h;
    UpdatePicRect();
    const Rect client = ClientRect();
    const Rect source = !stretch_ ? PicRect() : StretchTarget();

    oldImage_ = std::make_unique<Bitmap>(w, h);
    oldImage_->Canvas().FillRect({0, 0, w, h}, color_);
    {
        CanvasLock lock(paintBuffer_);
        if (firstPaintPending_ || !overDraw_) PaintBackground(paintBuffer_, client);
        // The paint buffer holds the last painted client area: the snapshot is what the
        // user sees where the new picture will appear, scaled to the picture's size.
        oldImage_->Canvas().CopyRect({0, 0, w, h}, paintBuffer_, source);
    }
    newImage_ = std::make_unique<Bitmap>(*picture_);
    progress_ = reverse_ ? 100 : 0;
    DoStart(*newImage_, *oldImage_);
}

void TCustomTransitionPlayer::Animate() {
    if (threaded_) {
        frameEvent_.Set();  // nothing painted is outstanding when a transition starts stepping
        worker_ = std::make_unique<TAnimateThread>(*this, nextWorkerId_++, priority_);
        worker_->Resume();
        return;
    }
    bool done = false;
    do {
        const auto t0 = Clock::now();
        SetProgress(NextProgress());
        if (EndReached()) {
            done = !manual_;
            break;
        }
        // Messages are served at least once a frame, also with no delay at all.
        const auto delay = std::chrono::milliseconds(delay_.load());
        for (auto elapsed = Clock::now() - t0;; elapsed = Clock::now() - t0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(delay - elapsed);
            host_.ProcessMessages(std::max(left, std::chrono::milliseconds(0)));
            if (Clock::now() - t0 > delay || manual_ || stopping_ || !busy_) break;
        }
    } while (!done && !manual_ && !stopping_ && busy_);
    if (!busy_) return;  // a Stop while messages were served has finished it already
    if (stopping_ || !manual_) Finish(stopping_);
}

void TCustomTransitionPlayer::WorkerStep(TAnimateThread& worker) {
    frameEvent_.Wait();
    if (worker.Terminated()) return;
    frameEvent_.Reset();
    SetProgress(NextProgress());
    if (EndReached()) worker.Terminate();
}

void TCustomTransitionPlayer::WmAnimateDone(uint64_t worker) {
    if (!worker_ || worker_->Id() != worker) return;  // not the running worker's message
    worker_->Join();
    worker_.reset();
    const bool stopped = stopping_ || stopRequested_.exchange(false);
    if (stopped || !manual_) Finish(stopped);
}

bool TCustomTransitionPlayer::StopThread() {
    if (!worker_) return false;
    TAnimateThread* const worker = worker_.get();
    worker->Terminate();
    frameEvent_.Set();  // wakes a step that waits for the frame handshake
    host_.WaitServing([worker] { return worker->Finished(); });
    worker->Join();
    if (worker->Started()) {
        // Its done message is queued; handling it frees the worker. A handler may start
        // the next transition, so wait only for this worker to go.
        while (worker_.get() == worker) {
            if (auto id = host_.PeekAnimateDone()) {
                WmAnimateDone(*id);
            } else {
                WmAnimateDone(worker->Id());
            }
        }
    } else {
        WmAnimateDone(worker->Id());
    }
    return true;
}

void TCustomTransitionPlayer::Stop() {
    if (!host_.IsGuiThread()) {
        // From the worker's own events: end the stepping; the done message finishes the
        // transition on the GUI thread as a stop.
        if (TAnimateThread* worker = TAnimateThread::Current(); worker && &worker->Player() == this) {
            stopRequested_ = true;
            worker->Terminate();
        }
        return;
    }
    if (!busy_ || stopping_) return;
    stopping_ = true;
    try {
        if (manual_ || !StopThread()) {
            if (busy_) Finish(true);
        }
    } catch (...) {
        stopping_ = false;
        throw;
    }
    stopping_ = false;
}

void TCustomTransitionPlayer::Finish(bool stopped) {
    busy_ = false;
    newImage_.reset();
    oldImage_.reset();
    if (destroying_) return;
    if (!stopped) DoComplete();
    DoStop();
}

void TCustomTransitionPlayer::Clear() {
    if (busy_) return;
    {
        CanvasLock lock(screen_);
        if (screen_.Empty()) return;
        screen_ = Bitmap();
    }
    host_.Invalidate();
}

void TCustomTransitionPlayer::WmPaint() {
    if (painting_) return;
    painting_ = true;
    try {
        Paint();
    } catch (...) {
        frameEvent_.Set();
        painting_ = false;
        throw;
    }
    frameEvent_.Set();
    painting_ = false;
}

void TCustomTransitionPlayer::Paint() {
    const Rect client = ClientRect();
    CanvasLock bufferLock(paintBuffer_);
    PaintBackground(paintBuffer_, client);
    {
        CanvasLock screenLock(screen_);
        if (!screen_.Empty()) {
            const Rect pic = PicRect();
            if (!stretch_) {
                paintBuffer_.Canvas().Draw(pic.Left, pic.Top, screen_);
            } else {
                paintBuffer_.Canvas().StretchDraw(stretchFine_ ? FitRect(pic, client) : client, screen_);
            }
        }
    }
    host_.Present(paintBuffer_);
    firstPaintPending_ = false;
}

void TCustomTransitionPlayer::PaintBackground(Bitmap& canvas, const Rect& r) {
    canvas.Canvas().FillRect(r, color_);
    if (!bgPicture_) return;
    const Bitmap& bg = *bgPicture_;
    switch (bgMode_) {
        case TBackgroundMode::bmTiled:
            TileGraphic(canvas, r, bg);
            break;
        case TBackgroundMode::bmStretched:
            canvas.Canvas().StretchDraw(r, bg);
            break;
        case TBackgroundMode::bmCentered:
            // Relative to the canvas origin, not to r.
            canvas.Canvas().Draw((r.Width() - bg.Width()) / 2, (r.Height() - bg.Height()) / 2, bg);
            break;
        case TBackgroundMode::bmNone:
            break;
    }
}

void TCustomTransitionPlayer::WmSize() {
    {
        CanvasLock lock(paintBuffer_);
        const int w = host_.ClientWidth(), h = host_.ClientHeight();
        if (w != paintBuffer_.Width() || h != paintBuffer_.Height()) paintBuffer_.SetSize(w, h);
    }
    if (picture_) {
        UpdatePicRect();
        if (Invalidatable()) host_.Invalidate();
    }
}

void TCustomTransitionPlayer::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(*this);
}
void TCustomTransitionPlayer::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(*this);
}

void TCustomTransitionPlayer::DoChange() {
    if (OnChange) OnChange(*this);
}
void TCustomTransitionPlayer::DoProgress() {
    if (OnProgress) OnProgress(*this);
}
void TCustomTransitionPlayer::DoCustomDraw(Bitmap& picture, Bitmap& screen) {
    if (OnCustomDraw) OnCustomDraw(*this, picture, screen);
}
void TCustomTransitionPlayer::DoBeforeNewFrame(Bitmap& picture, Bitmap& screen) {
    if (OnBeforeNewFrame) OnBeforeNewFrame(*this, picture, screen);
}
void TCustomTransitionPlayer::DoAfterNewFrame(Bitmap& picture, Bitmap& screen) {
    if (OnAfterNewFrame) OnAfterNewFrame(*this, picture, screen);
}
void TCustomTransitionPlayer::DoComplete() {
    if (OnComplete) OnComplete(*this);
}
void TCustomTransitionPlayer::DoStart(Bitmap& picture, Bitmap& screen) {
    if (OnStart) OnStart(*this, picture, screen);
}
void TCustomTransitionPlayer::DoStop() {
    if (OnStop) OnStop(*this);
}

}  // namespace kv
