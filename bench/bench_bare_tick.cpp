// The reference for the program's tick: a bare thread that sleeps to every 1 ms boundary and
// measures how late it wakes, for TICK_SECONDS (default 10) seconds. bench/tick_ratio.sh runs
// it beside the program, so both see the same machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

unsigned long long now_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (unsigned long long)t.tv_sec * 1000000000ull + (unsigned long long)t.tv_nsec;
}

void BM_BareTickLateness(benchmark::State &state)
{
    const char *env = getenv("TICK_SECONDS");
    const long seconds = env ? atol(env) : 10;
    std::vector<unsigned long long> late;
    late.reserve((size_t)seconds * 1000 + 16);
    for (auto _ : state) {
        struct timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        const unsigned long long end = now_ns() + (unsigned long long)seconds * 1000000000ull;
        while (now_ns() < end) {
            next.tv_nsec += 1000000;
            if (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                next.tv_sec++;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            const unsigned long long due = (unsigned long long)next.tv_sec * 1000000000ull + (unsigned long long)next.tv_nsec;
            late.push_back(now_ns() - due);
        }
    }
    std::sort(late.begin(), late.end());
    const auto at = [&](double p) { return late.empty() ? 0.0 : (double)late[(size_t)((late.size() - 1) * p)] / 1000.0; };
    state.counters["ticks"] = (double)late.size();
    state.counters["late_p50_us"] = at(0.5);
    state.counters["late_p99_us"] = at(0.99);
    state.counters["late_max_us"] = at(1.0);
}
BENCHMARK(BM_BareTickLateness)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
