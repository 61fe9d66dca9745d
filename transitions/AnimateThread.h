#pragma once
// The worker that steps one threaded transition (TAnimateThread), and the manual-reset
// event it and the player hand frames over with.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "transitions/PlayerHost.h"

namespace kv {

class TCustomTransitionPlayer;

// A manual-reset event: once set it stays set, releasing every waiter, until reset.
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool signalled) : set_(signalled) {}
    void Set();
    void Reset();
    void Wait();
    // Waits until the event is set or the deadline has passed; true when it is set.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    bool IsSet() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_;
};

// The worker that steps one threaded transition. Made and freed by the player on the
// GUI thread. It is created suspended: its thread first gives itself the priority
// through the host (PlayerHost::SetWorkerThreadPriority), then waits for Resume; one
// terminated before it was resumed never runs its body. The body steps the player until
// the end is reached or the worker is terminated, sleeping out the rest of the player's
// Delay after each step, and at its end posts the done message.
class TAnimateThread {
public:
    TAnimateThread(TCustomTransitionPlayer& player, uint64_t id, TThreadPriority priority);
    ~TAnimateThread();  // terminates and joins
    void Resume();
    void Terminate();
    bool Terminated() const { return terminated_.IsSet(); }
    bool Started() const { return started_.load(); }
    bool Finished() const { return finished_.load(); }
    void Join();
    uint64_t Id() const { return id_; }
    TCustomTransitionPlayer& Player() const { return player_; }

    // The worker whose body runs on the calling thread, if any.
    static TAnimateThread* Current();

private:
    void Run();
    void Body();

    TCustomTransitionPlayer& player_;
    const uint64_t id_;
    const TThreadPriority priority_;
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> resumed_{false};
    ManualResetEvent released_{false};    // set by Resume or Terminate
    ManualResetEvent terminated_{false};
    std::thread thread_;
};

}  // namespace kv
