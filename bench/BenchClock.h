#pragma once
// Clocks the benchmarks share: the wall clock, and the calling thread's own
// processor time, which is what a load or a frame costs the engine whoever else
// the machine runs meanwhile (by the wall clock the longest of many frames is
// the one the system happened to take the processor from).
#include <chrono>
#include <ctime>

namespace tri::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

inline double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace tri::bench
