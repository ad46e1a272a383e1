/* Counts the heap calls (malloc, calloc, realloc, free and the aligned forms) made by the
 * threads of one name, for bench/clock_heap.sh. Loaded with LD_PRELOAD; the name comes from
 * HEAP_WATCH_THREAD. At exit it prints the count for that name and for all other threads. */
#define _GNU_SOURCE
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);
extern void *__libc_memalign(size_t, size_t);
extern void __libc_free(void *);

static atomic_long watched_calls, other_calls;
static __thread int is_watched; /* once a thread has the name, it keeps it */

static void count(void)
{
    if (!is_watched) {
        const char *watch = getenv("HEAP_WATCH_THREAD");
        char name[17] = {0};
        if (watch && prctl(PR_GET_NAME, name) == 0 && strcmp(name, watch) == 0)
            is_watched = 1;
    }
    atomic_fetch_add_explicit(is_watched ? &watched_calls : &other_calls, 1, memory_order_relaxed);
}

void *malloc(size_t n) { count(); return __libc_malloc(n); }
void *calloc(size_t n, size_t m) { count(); return __libc_calloc(n, m); }
void *realloc(void *p, size_t n) { count(); return __libc_realloc(p, n); }
void free(void *p) { if (p) count(); __libc_free(p); }
void *memalign(size_t a, size_t n) { count(); return __libc_memalign(a, n); }
void *aligned_alloc(size_t a, size_t n) { count(); return __libc_memalign(a, n); }
int posix_memalign(void **out, size_t a, size_t n)
{
    count();
    void *p = __libc_memalign(a, n);
    if (!p)
        return 12; /* ENOMEM */
    *out = p;
    return 0;
}

__attribute__((destructor)) static void report(void)
{
    char line[160];
    const int n = snprintf(line, sizeof(line), "heap calls: %ld in threads named %s, %ld in the others\n",
                           atomic_load(&watched_calls), getenv("HEAP_WATCH_THREAD") ? getenv("HEAP_WATCH_THREAD") : "(none)",
                           atomic_load(&other_calls));
    if (n > 0 && write(STDERR_FILENO, line, (size_t)n) < 0)
        return;
}
