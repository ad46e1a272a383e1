// The desktop tick source: a host thread serves the clock context (ALARMhandler) on the 1 ms
// ticks that have work, so the clock context interrupts the main context at any point and
// the two never run together.
//
// A tick without work would only check the deadlines, so the thread sleeps until the next
// deadline instead (at most one tick per millisecond, so a stall is caught up one period per
// tick); the main context arming an earlier one wakes it through a futex. For a tick with
// work there are two ways:
// - the main thread is idle in the window's event wait (no firmware code runs there): the
//   tick thread takes the main context's place, runs the handler and gives it back, and
//   wakes the event wait through a pipe only when the handler set a priority bit;
// - otherwise the main thread is parked in a signal handler for the handler's run.
// Window callbacks that touch firmware state take the main context back first
// (EMU_MainContextGuard), so they never run beside the handler.
#include "emu.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

pthread_t mainThread;
pthread_t tickThread;
std::atomic<bool> stop_ticks{false};
bool running;
int parked_pipe[2] = {-1, -1};  // main -> timer: "I am parked"
int resume_pipe[2] = {-1, -1};  // timer -> main: "go on"
int wake_pipe[2] = {-1, -1};    // timer -> the main thread's event wait: "priority bits set"
std::atomic<bool> wake_pending{false};
// Bumped by the main context whenever it arms a deadline; the sleeping tick thread waits on it.
std::atomic<u32> armed_generation{0};
static_assert(sizeof(std::atomic<u32>) == sizeof(u32), "the futex word is the atomic itself");

// Who holds the main context. Only the main thread moves between RUNNING and IDLE; only the
// tick thread moves IDLE -> TICK -> IDLE.
enum MainState : int { MAIN_RUNNING, MAIN_IDLE, TICK_ON_IDLE };
std::atomic<int> main_state{MAIN_RUNNING};
thread_local int guard_depth;  // main thread: nesting of EMU_MainContextGuard inside an idle wait

// Timing of the tick being served, for the benchmarks: its deadline and how long parking took.
std::atomic<u64> tick_deadline_ns{0};
std::atomic<u64> tick_park_ns{0};

// Tick lateness histogram (10 us buckets up to 10 ms, then one overflow bucket), written by
// the tick thread only and read after it has stopped.
constexpr int LATE_BUCKETS = 1001;
constexpr u64 BUCKET_NS = 10000;
u32 late_hist[LATE_BUCKETS];
u64 ticks_total, ticks_with_work, ticks_parked;
u64 late_max_ns;

u64 ns_of(const struct timespec &t) { return (u64)t.tv_sec * 1000000000u + (u64)t.tv_nsec; }

u64 now_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ns_of(t);
}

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

void wake_main()
{
    if (EMU_MainLoopHasWork() && !wake_pending.exchange(true)) {
        const char c = 0;
        while (write(wake_pipe[1], &c, 1) < 0 && errno == EINTR) {
        }
    }
}

// Runs the handler with the main thread parked in its signal handler.
bool serve_parked()
{
    const u64 kicked = now_ns();
    if (pthread_kill(mainThread, SIGUSR1) != 0)
        return false;
    char c;
    while (read(parked_pipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    tick_park_ns.store(now_ns() - kicked);
    ALARMhandler();
    c = 0;
    while (write(resume_pipe[1], &c, 1) < 0 && errno == EINTR) {
    }
    return true;
}

struct timespec ts_of(u64 ns) { return {(time_t)(ns / 1000000000u), (long)(ns % 1000000000u)}; }

// Sleeps until `until` (monotonic ns), or until the main context arms a deadline after
// `generation` was read. Returns false when woken early.
bool sleep_until(u64 until, u32 generation)
{
    const struct timespec abs = ts_of(until);
    for (;;) {
        if (armed_generation.load() != generation)
            return false;
        const long rc = syscall(SYS_futex, reinterpret_cast<u32 *>(&armed_generation), FUTEX_WAIT_BITSET_PRIVATE,
                                generation, &abs, nullptr, FUTEX_BITSET_MATCH_ANY);
        if (rc == 0 || (rc < 0 && errno == EAGAIN))
            return false;  // woken, or the word changed before we slept
        if (rc < 0 && errno == ETIMEDOUT)
            return true;
        // EINTR: sleep on
    }
}

// The tick should be as punctual as the host allows: the kernel may not round its sleeps up
// (timer slack), and where the program may use a real-time priority it does, so a busy
// machine delays the transmitter's clock no more than it must. Without the right it runs
// as an ordinary thread.
void make_punctual()
{
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    struct sched_param param = {};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void *tick_main(void *)
{
    pthread_setname_np(pthread_self(), "tarvex-clock");  // so tools (top -H, bench/) can tell it
    make_punctual();
    u64 last_tick = now_ns();
    while (!stop_ticks.load()) {
        const u32 generation = armed_generation.load();
        // The monotonic time of the next deadline's millisecond, but never two ticks in one.
        const u64 now = now_ns();
        const u32 now_ms = (u32)(now / 1000000u);
        const s32 ahead = (s32)(EMU_ClockNextDeadline(now_ms) - now_ms);
        const u64 deadline = (now / 1000000u + (u64)(ahead > 0 ? ahead : 0)) * 1000000u;
        const u64 due = deadline > last_tick + 1000000u ? deadline : last_tick + 1000000u;
        if (!sleep_until(due, generation))
            continue;  // something earlier was armed: look again
        if (stop_ticks.load())
            break;
        last_tick = due;
        const u64 late = now_ns() - due;
        ticks_total++;
        late_hist[late / BUCKET_NS < LATE_BUCKETS - 1 ? late / BUCKET_NS : LATE_BUCKETS - 1]++;
        if (late > late_max_ns)
            late_max_ns = late;
        if (!EMU_ClockWorkDue(CLOCK_getms()))
            continue;
        ticks_with_work++;
        tick_deadline_ns.store(due);
        int expect = MAIN_IDLE;
        if (main_state.compare_exchange_strong(expect, TICK_ON_IDLE)) {
            tick_park_ns.store(0);
            ALARMhandler();
            main_state.store(MAIN_IDLE);
            wake_main();
        } else {
            ticks_parked++;
            if (!serve_parked())
                break;
        }
    }
    return nullptr;
}

u64 percentile_ns(double p)
{
    const u64 want = (u64)((double)ticks_total * p);
    u64 seen = 0;
    for (int i = 0; i < LATE_BUCKETS; i++) {
        seen += late_hist[i];
        if (seen > want)
            return (u64)(i + 1) * BUCKET_NS;  // upper edge of the bucket
    }
    return late_max_ns;
}

void report_timing()
{
    const struct EmuClockStats &s = EMU_ClockStats();
    tfp_printf("Timing: %u ticks served, %u with work (%u parked), lateness p50 %u us, p99 %u us, max %u us; "
               "mixer %u periods, %u a period or more late, latest %u ms\n",
               (unsigned)ticks_total, (unsigned)ticks_with_work, (unsigned)ticks_parked,
               (unsigned)(percentile_ns(0.5) / 1000), (unsigned)(percentile_ns(0.99) / 1000),
               (unsigned)(late_max_ns / 1000), (unsigned)s.mixer_passes, (unsigned)s.mixer_behind,
               (unsigned)s.mixer_max_late_ms);
}

void stop_clock()
{
    if (!running)
        return;
    stop_ticks.store(true);
    EMU_ClockArmed();
    pthread_join(tickThread, nullptr);
    running = false;
    const char *timing = getenv("TARVEX_TIMING");
    if (timing && *timing && *timing != '0')
        report_timing();
}

}  // namespace

extern "C" void CLOCK_Init(void)
{
    mainThread = pthread_self();
    if (pipe(parked_pipe) != 0 || pipe(resume_pipe) != 0 || pipe(wake_pipe) != 0) {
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

// The main loop has work after the housekeeping period (every 100 ms), and after every mixer
// period while a button is held (long presses and repeats are timed by the button scan).
// Other mixer periods need no pass of an idle main loop: their bit waits for the next one.
bool EMU_MainLoopHasWork()
{
    const u8 ready = priority_ready;
    return (ready & (1 << LOW_PRIORITY)) || (ready && (gui.buttons || gui.tapped));
}

void EMU_ClockArmed()
{
    if (!running || pthread_equal(pthread_self(), tickThread))
        return;  // the tick thread looks at the deadlines again after every handler run
    armed_generation.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<u32 *>(&armed_generation), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

int EMU_WakeFd() { return wake_pipe[0]; }

void EMU_DrainWake()
{
    char buf[16];
    wake_pending.store(false);
    while (read(wake_pipe[0], buf, sizeof(buf)) == (ssize_t)sizeof(buf)) {
    }
}

bool EMU_EnterIdle()
{
    if (guard_depth != 0)
        return false;  // a window callback is running firmware code: stay in the main context
    main_state.store(MAIN_IDLE);
    return true;
}

void EMU_LeaveIdle()
{
    int expect = MAIN_IDLE;
    while (!main_state.compare_exchange_weak(expect, MAIN_RUNNING)) {
        // The tick thread is running the handler in our place: it takes microseconds.
        if (expect == TICK_ON_IDLE)
            sched_yield();
        expect = MAIN_IDLE;
    }
}

EMU_MainContextGuard::EMU_MainContextGuard()
{
    if (main_state.load() != MAIN_RUNNING || guard_depth > 0) {
        if (guard_depth++ == 0)
            EMU_LeaveIdle();
        taken = true;
    }
}

EMU_MainContextGuard::~EMU_MainContextGuard()
{
    if (taken && --guard_depth == 0)
        main_state.store(MAIN_IDLE);
}
