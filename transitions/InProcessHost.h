#pragma once
// A window inside the process for the transition player, with the message rules of the
// window host: sent paint requests from other threads, posted done messages and tasks,
// an update region painted on demand. Tests, kvpack animate and the stress test play
// transitions on it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "transitions/PlayerHost.h"

namespace kv {

// A window inside the process, for tests and tools. The thread that constructs it is
// its GUI thread. Painting shows the client area through OnPresent.
class InProcessHost : public PlayerHost {
public:
    InProcessHost(int width = 100, int height = 100);
    ~InProcessHost() override;

    // Called on the GUI thread with the composed client area after every paint.
    std::function<void(const Bitmap&)> OnPresent;

    // Runs the message loop until done() is true or the timeout has passed; returns
    // done() at the end.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::minutes(5));
    // Queues a task that the message loop runs on the GUI thread (a posted message).
    void Post(std::function<void()> task);
    // The bounds of the pending update region; empty when nothing waits for a paint.
    Rect UpdateRect() const {
        std::lock_guard lock(mutex_);
        return update_;
    }

    void Bind(PlayerWindow* window) override;
    bool HandleAllocated() const override { return true; }
    void CreateHandle() override {}
    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }
    void SetClientSize(int width, int height) override;
    void InvalidateRect(const Rect& r) override;
    void Invalidate() override;
    bool UpdatePending() const override;
    void Update() override;
    void Present(const Bitmap& clientArea) override;
    void PostAnimateDone(uint64_t worker) override;
    std::optional<uint64_t> PeekAnimateDone() override;
    void WaitServing(const std::function<bool()>& finished) override;
    void Wake() override;
    void ProcessMessages(std::chrono::milliseconds wait) override;
    bool IsGuiThread() const override { return std::this_thread::get_id() == gui_; }
    // Records the priority, which tests read back through WorkerPriority.
    void SetWorkerThreadPriority(TThreadPriority priority) override;

    // The priority the last worker gave itself, and whether it did so off the GUI thread.
    struct WorkerPriorityRecord {
        TThreadPriority Priority;
        bool OffGuiThread;
    };
    std::optional<WorkerPriorityRecord> WorkerPriority() const {
        std::lock_guard lock(mutex_);
        return workerPriority_;
    }

private:
    struct Sent {
        bool Done = false;
    };
    void PaintIfPending();
    bool ServeSent(std::unique_lock<std::mutex>& lock);

    const std::thread::id gui_;
    PlayerWindow* window_ = nullptr;
    std::atomic<int> width_;
    std::atomic<int> height_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    Rect update_;                    // the update region's bounds; empty when none
    std::deque<Sent*> sent_;         // paint requests from other threads
    struct Posted {
        uint64_t Done = 0;            // a done message when Task is empty
        std::function<void()> Task;
    };
    std::deque<Posted> posted_;
    bool paintInProgress_ = false;
    std::optional<WorkerPriorityRecord> workerPriority_;
};

}  // namespace kv
