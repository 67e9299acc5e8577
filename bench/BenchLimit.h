#pragma once
// Benchmarks measured beside their limit: a plain operation over the same bytes (memcpy, fread,
// number formatting, ...) timed in the same run, so that a figure is read with the machine's
// state of the moment. Each benchmark reports its rate from real time and the true size of
// what it moved, the limit's rate and the ratio of the two; the measured path runs once
// before the timing starts.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace benchlimit
{
using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best bytes per second of f over a few runs, after one run that warms it.
template <class F> double BestRate(F&& f, double bytes, int runs = 5)
{
    f();
    double best = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        const Clock::time_point start = Clock::now();
        f();
        const double seconds = SecondsSince(start);
        if (seconds > 0.0 && bytes / seconds > best) best = bytes / seconds;
    }
    return best;
}

// Runs body once to warm it, then times the benchmark's loop over it in real time; bytes is what
// one call moves (true size). Reports bytes per second, the limit's and their ratio.
template <class F> void RunAgainstLimit(benchmark::State& state, double bytes, double limitRate, F&& body)
{
    body();
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        body();
    const double seconds = SecondsSince(start);
    const double rate = seconds > 0.0 ? bytes * static_cast<double>(state.iterations()) / seconds : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(bytes * static_cast<double>(state.iterations())));
    state.counters["real_B/s"] =
        benchmark::Counter(rate, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
    state.counters["limit_B/s"] =
        benchmark::Counter(limitRate, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
    state.counters["ratio"] = limitRate > 0.0 ? rate / limitRate : 0.0;
}
// Seconds to write bytes into memory just taken from the system in small pages (a fresh huge page
// costs far more on virtual machines; the SDK lays keys in blocks below that size): the page
// faults that fresh keys take, whatever memory the allocator holds free at the time.
inline double FirstTouchSeconds(size_t bytes)
{
    if (bytes == 0) return 0.0;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return 0.0;
    madvise(p, bytes, MADV_NOHUGEPAGE);
    const Clock::time_point start = Clock::now();
    std::memset(p, 1, bytes);
    benchmark::ClobberMemory(); // the writes stay
    const double seconds = SecondsSince(start);
    munmap(p, bytes);
    return seconds;
}

// The from_chars limit for number text: every number between begin and end read and summed,
// other bytes stepped over one at a time.
inline double SumNumbers(const char* p, const char* end)
{
    double sum = 0;
    while (p < end)
    {
        double v = 0;
        auto r = std::from_chars(p, end, v);
        if (r.ptr == p)
            ++p;
        else
        {
            sum += v;
            p = r.ptr;
        }
    }
    return sum;
}
} // namespace benchlimit
