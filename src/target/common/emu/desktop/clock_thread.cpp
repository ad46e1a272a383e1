// The desktop tick source: a host thread wakes every millisecond, parks the main thread
// in a signal handler, runs the clock handler and lets the main thread go on. So the clock
// context interrupts the main context at any point, and the two never run together.
#include "emu.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

pthread_t mainThread;
pthread_t tickThread;
std::atomic<bool> stop_ticks{false};
bool running;
int parked_pipe[2] = {-1, -1};  // main -> timer: "I am parked"
int resume_pipe[2] = {-1, -1};  // timer -> main: "go on"
// Timing of the tick being served, for the benchmarks: its deadline and how long parking took.
std::atomic<u64> tick_deadline_ns{0};
std::atomic<u64> tick_park_ns{0};

u64 ns_of(const struct timespec &t) { return (u64)t.tv_sec * 1000000000u + (u64)t.tv_nsec; }

// Only async-signal-safe calls: read and write on the two pipes.
void park_handler(int)
{
    const int saved = errno;
    char c = 0;
    while (write(parked_pipe[1], &c, 1) < 0 && errno == EINTR) {
    }
    while (read(resume_pipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    errno = saved;
}

void add_ms(struct timespec *t, long ms)
{
    t->tv_nsec += ms * 1000000L;
    while (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        t->tv_sec++;
    }
}

void *tick_main(void *)
{
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    add_ms(&next, 100);  // first tick after 100 ms, then every millisecond
    while (!stop_ticks.load()) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        add_ms(&next, 1);
        if (stop_ticks.load())
            break;
        struct timespec kicked, parked;
        clock_gettime(CLOCK_MONOTONIC, &kicked);
        if (pthread_kill(mainThread, SIGUSR1) != 0)
            break;
        char c;
        while (read(parked_pipe[0], &c, 1) < 0 && errno == EINTR) {
        }
        clock_gettime(CLOCK_MONOTONIC, &parked);
        struct timespec due = next;
        due.tv_nsec -= 1000000L;  // `next` already points at the following tick
        if (due.tv_nsec < 0) {
            due.tv_nsec += 1000000000L;
            due.tv_sec--;
        }
        tick_deadline_ns.store(ns_of(due));
        tick_park_ns.store(ns_of(parked) - ns_of(kicked));
        ALARMhandler();
        c = 0;
        while (write(resume_pipe[1], &c, 1) < 0 && errno == EINTR) {
        }
    }
    return nullptr;
}

void stop_clock()
{
    if (!running)
        return;
    stop_ticks.store(true);
    pthread_join(tickThread, nullptr);
    running = false;
}

}  // namespace

extern "C" void CLOCK_Init(void)
{
    mainThread = pthread_self();
    if (pipe(parked_pipe) != 0 || pipe(resume_pipe) != 0) {
        tfp_printf("Couldn't start timer");
        exit(1);
    }
    struct sigaction sa = {};
    sa.sa_handler = park_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);

    // The tick thread must never take the signal itself.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const int rc = pthread_create(&tickThread, nullptr, tick_main, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (rc != 0) {
        tfp_printf("Couldn't start timer");
        exit(1);
    }
    running = true;
    atexit(stop_clock);
}

extern "C" u32 CLOCK_getms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u32)((u64)ts.tv_sec * 1000u + (u64)ts.tv_nsec / 1000000u);
}

u32 EMU_HostSeconds() { return (u32)time(nullptr); }

void EMU_CurrentTickTiming(u64 *deadline_ns, u64 *park_ns)
{
    *deadline_ns = tick_deadline_ns.load();
    *park_ns = tick_park_ns.load();
}
