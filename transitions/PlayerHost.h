#pragma once
// The window side of the transition player: what the player handles as a window
// (PlayerWindow) and what it needs from one (PlayerHost). The window host of the show
// and preview windows forwards to Win32; InProcessHost runs the same message rules
// inside the process for tests and tools.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"

namespace kv {

// The framework's thread priorities, from the lowest to the highest.
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// What the player handles as a window: paints, size changes and its worker's done
// message. A host calls these on its GUI thread only.
class PlayerWindow {
public:
    virtual void WmPaint() = 0;
    virtual void WmSize() = 0;
    virtual void WmAnimateDone(uint64_t worker) = 0;

protected:
    ~PlayerWindow() = default;
};

// The window side of the player.
class PlayerHost {
public:
    virtual ~PlayerHost() = default;
    virtual void Bind(PlayerWindow* window) = 0;  // null unbinds (drops queued messages)
    virtual bool HandleAllocated() const = 0;
    virtual void CreateHandle() = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Resizes the client area; the window then receives WmSize.
    virtual void SetClientSize(int width, int height) = 0;
    // Adds r to the update region, without erasing. Any thread.
    virtual void InvalidateRect(const Rect& r) = 0;
    // Invalidates the whole client area. GUI thread.
    virtual void Invalidate() = 0;
    // True when the update region is not empty. Any thread.
    virtual bool UpdatePending() const = 0;
    // Paints the pending update region now (WmPaint) on the GUI thread; from another
    // thread this is a sent message that waits until the GUI thread has served it.
    virtual void Update() = 0;
    // Shows the composed client area (the paint's last step).
    virtual void Present(const Bitmap& clientArea) = 0;
    // Posts the done message of worker `worker` (from the worker thread).
    virtual void PostAnimateDone(uint64_t worker) = 0;
    // Removes one queued done message, if any, and returns it (sent messages are served
    // first, as a peek does). GUI thread.
    virtual std::optional<uint64_t> PeekAnimateDone() = 0;
    // Serves sent messages (and only those) until finished() is true; Wake() makes it
    // look again. GUI thread.
    virtual void WaitServing(const std::function<bool()>& finished) = 0;
    virtual void Wake() = 0;
    // Serves sent and posted messages and pending paints, waiting up to `wait` for one
    // to arrive. GUI thread.
    virtual void ProcessMessages(std::chrono::milliseconds wait) = 0;
    virtual bool IsGuiThread() const = 0;
    // Called on a worker thread as it starts, before its body runs, with the player's
    // ThreadPriority: the window host gives the priority to the calling thread. Does
    // nothing by default.
    virtual void SetWorkerThreadPriority(TThreadPriority priority) { (void)priority; }
};

}  // namespace kv
