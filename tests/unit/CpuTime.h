#pragma once
// The processor time a piece of work takes, for tests that bound how much work a crafted
// input can cause. Unlike the wall clock, it does not grow when the machine is busy with
// other builds and tests running beside this one.
#include <ctime>
#include <functional>

namespace kv::test {

inline double CpuSecondsOf(const std::function<void()>& work) {
    const std::clock_t start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace kv::test
