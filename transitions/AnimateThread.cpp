#include "transitions/AnimateThread.h"

#include "transitions/TransitionPlayer.h"

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;

thread_local TAnimateThread* tCurrentWorker = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------
// ManualResetEvent

void ManualResetEvent::Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    cv_.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

void ManualResetEvent::Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return set_; });
}

bool ManualResetEvent::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return cv_.wait_until(lock, deadline, [&] { return set_; });
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

// ---------------------------------------------------------------------------------------
// TAnimateThread

TAnimateThread::TAnimateThread(TCustomTransitionPlayer& player, uint64_t id, TThreadPriority priority)
    : player_(player), id_(id), priority_(priority), thread_(&TAnimateThread::Run, this) {}

TAnimateThread::~TAnimateThread() {
    Terminate();
    Join();
}

TAnimateThread* TAnimateThread::Current() { return tCurrentWorker; }

void TAnimateThread::Resume() {
    resumed_ = true;
    released_.Set();
}

void TAnimateThread::Terminate() {
    terminated_.Set();
    released_.Set();
}

void TAnimateThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void TAnimateThread::Run() {
    player_.host_.SetWorkerThreadPriority(priority_);
    released_.Wait();
    if (!resumed_) {
        finished_ = true;
        player_.host_.Wake();
        return;
    }
    started_ = true;
    tCurrentWorker = this;
    try {
        Body();
    } catch (...) {
        // A failed frame ends the transition; it finishes as if it had completed.
    }
    tCurrentWorker = nullptr;
    // No frame of this worker is outstanding any more: whatever the body left the event
    // in, the next transition must not wait for a paint that will never come.
    player_.frameEvent_.Set();
    player_.host_.PostAnimateDone(id_);
    finished_ = true;
    player_.host_.Wake();
}

void TAnimateThread::Body() {
    while (!Terminated()) {
        // The next frame starts Delay after this one started: the rest of the delay is
        // slept to its exact end, not rounded to whole milliseconds.
        const auto next = Clock::now() + std::chrono::milliseconds(player_.Delay());
        player_.WorkerStep(*this);
        if (!Terminated() && Clock::now() <= next) terminated_.WaitUntil(next);
    }
}

}  // namespace kv
