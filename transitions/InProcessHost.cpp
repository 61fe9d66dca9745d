#include "transitions/InProcessHost.h"

#include <algorithm>

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

InProcessHost::InProcessHost(int width, int height)
    : gui_(std::this_thread::get_id()), width_(width), height_(height) {}

InProcessHost::~InProcessHost() = default;

void InProcessHost::Bind(PlayerWindow* window) {
    std::lock_guard lock(mutex_);
    window_ = window;
    if (!window) {
        std::erase_if(posted_, [](const Posted& p) { return !p.Task; });
        update_ = {};
    }
}

void InProcessHost::SetClientSize(int width, int height) {
    if (std::max(0, width) == width_ && std::max(0, height) == height_) return;  // no WM_SIZE
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    PlayerWindow* window;
    {
        std::lock_guard lock(mutex_);
        window = window_;
        update_ = update_.Intersect({0, 0, width_, height_});
    }
    if (window) window->WmSize();
}

void InProcessHost::InvalidateRect(const Rect& r) {
    const Rect clipped = r.Intersect({0, 0, width_.load(), height_.load()});
    if (clipped.IsEmpty()) return;
    std::lock_guard lock(mutex_);
    update_ = update_.Union(clipped);
    cv_.notify_all();
}

void InProcessHost::Invalidate() { InvalidateRect({0, 0, width_.load(), height_.load()}); }

bool InProcessHost::UpdatePending() const {
    std::lock_guard lock(mutex_);
    // A paint that has begun has validated the region but not yet shown the frame.
    return !update_.IsEmpty() || paintInProgress_;
}

void InProcessHost::PaintIfPending() {
    PlayerWindow* window;
    {
        std::lock_guard lock(mutex_);
        if (update_.IsEmpty() || !window_) return;
        update_ = {};  // validated as the paint begins
        window = window_;
        paintInProgress_ = true;
    }
    struct Done {
        InProcessHost& host;
        ~Done() {
            std::lock_guard lock(host.mutex_);
            host.paintInProgress_ = false;
        }
    } done{*this};
    window->WmPaint();
}

void InProcessHost::Update() {
    if (IsGuiThread()) {
        PaintIfPending();
        return;
    }
    Sent request;
    std::unique_lock lock(mutex_);
    sent_.push_back(&request);
    cv_.notify_all();
    cv_.wait(lock, [&] { return request.Done; });
}

bool InProcessHost::ServeSent(std::unique_lock<std::mutex>& lock) {
    bool any = false;
    while (!sent_.empty()) {
        Sent* request = sent_.front();
        sent_.pop_front();
        any = true;
        lock.unlock();
        struct Reply {
            InProcessHost& host;
            std::unique_lock<std::mutex>& lock;
            Sent* request;
            ~Reply() {
                lock.lock();
                request->Done = true;
                host.cv_.notify_all();
            }
        } reply{*this, lock, request};
        PaintIfPending();
    }
    return any;
}

void InProcessHost::Present(const Bitmap& clientArea) {
    if (OnPresent) OnPresent(clientArea);
}

void InProcessHost::PostAnimateDone(uint64_t worker) {
    std::lock_guard lock(mutex_);
    posted_.push_back({worker, {}});
    cv_.notify_all();
}

std::optional<uint64_t> InProcessHost::PeekAnimateDone() {
    std::unique_lock lock(mutex_);
    ServeSent(lock);
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (it->Task) continue;
        const uint64_t id = it->Done;
        posted_.erase(it);
        return id;
    }
    return std::nullopt;
}

void InProcessHost::WaitServing(const std::function<bool()>& finished) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ServeSent(lock);
        if (finished()) return;
        cv_.wait(lock, [&] { return !sent_.empty() || finished(); });
    }
}

void InProcessHost::Wake() {
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

void InProcessHost::Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    posted_.push_back({0, std::move(task)});
    cv_.notify_all();
}

void InProcessHost::ProcessMessages(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, wait, [&] {
        return !sent_.empty() || !posted_.empty() || (!update_.IsEmpty() && window_);
    });
    ServeSent(lock);
    // The messages posted so far, in order; those they post wait for the next round.
    size_t count = posted_.size();
    while (count-- > 0 && !posted_.empty()) {
        Posted message = std::move(posted_.front());
        posted_.pop_front();
        PlayerWindow* window = window_;
        lock.unlock();
        if (message.Task) {
            message.Task();
        } else if (window) {
            window->WmAnimateDone(message.Done);
        }
        lock.lock();
        ServeSent(lock);
    }
    lock.unlock();
    PaintIfPending();
}

bool InProcessHost::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        ProcessMessages(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                                 std::chrono::milliseconds(20)));
    }
    return true;
}

void InProcessHost::SetWorkerThreadPriority(TThreadPriority priority) {
    std::lock_guard lock(mutex_);
    workerPriority_ = WorkerPriorityRecord{priority, !IsGuiThread()};
}

}  // namespace kv
