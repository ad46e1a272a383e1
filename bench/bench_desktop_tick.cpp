// Lateness of the real 1 ms tick and the cost of parking the main thread, over 10 s,
// while the main thread spins like the firmware's main loop does.
#include "common.h"
#include "emu.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <time.h>
#include <vector>

namespace {

constexpr int MAX_SAMPLES = 20000;
u64 lateness_ns[MAX_SAMPLES];
u64 park_ns[MAX_SAMPLES];
volatile int samples;

u64 now_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (u64)t.tv_sec * 1000000000u + (u64)t.tv_nsec;
}

// Runs in the clock context on every tick.
u16 probe()
{
    u64 deadline, park;
    EMU_CurrentTickTiming(&deadline, &park);
    const int i = samples;
    if (i < MAX_SAMPLES && deadline) {
        lateness_ns[i] = now_ns() - deadline;
        park_ns[i] = park;
        samples = i + 1;
    }
    return 1;
}

double percentile(std::vector<u64> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (double)v[(size_t)((v.size() - 1) * p)];
}

void BM_TickLateness(benchmark::State &state)
{
    static bool started;
    if (!started) {
        CLOCK_Init();
        started = true;
    }
    for (auto _ : state) {
        samples = 0;
        CLOCK_StartTimer(1, probe);
        const u64 end = now_ns() + 10ull * 1000000000u;
        while (now_ns() < end) {
            // the main context is busy, as between two event-loop passes
        }
        CLOCK_StopTimer();
    }
    const int n = samples;
    std::vector<u64> late(lateness_ns, lateness_ns + n), park(park_ns, park_ns + n);
    state.counters["ticks"] = n;
    state.counters["late_median_us"] = percentile(late, 0.5) / 1000.0;
    state.counters["late_p99_us"] = percentile(late, 0.99) / 1000.0;
    state.counters["late_max_us"] = percentile(late, 1.0) / 1000.0;
    state.counters["park_median_us"] = percentile(park, 0.5) / 1000.0;
    state.counters["park_p99_us"] = percentile(park, 0.99) / 1000.0;
}
BENCHMARK(BM_TickLateness)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// The mixer slot is not armed here; the clock handler only needs the symbol.
extern "C" void medium_priority_cb(void) {}

BENCHMARK_MAIN();
