/*
 * Counts heap allocations, releases and lock acquisitions by defining malloc, free and the pthread
 * lock functions over glibc's own entry points, then runs given code in a forked child under
 * seccomp strict mode. The child packs its counts into its exit status; the parent turns a death
 * by signal or any nonzero count into a test failure. Builds with a sanitizer get versions that
 * report the sandbox unavailable and fail any sandboxed run.
 */
#include "tests/reliability/process_sandbox.h"

#include <cstddef>
#include <cstdint>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define PROCESS_SANDBOX 1
#include <dlfcn.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
// The replacements reach the real allocator through glibc's internal names, so calling them never
// loops back into these definitions.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {
// Reset in the child just before strict mode, so only what the sandboxed code does is counted.
volatile int32_t allocationCount = 0;
volatile int32_t releaseCount = 0;
volatile int32_t lockCount = 0;

using MutexLock = int(pthread_mutex_t*);
using ReadWriteLock = int(pthread_rwlock_t*);
MutexLock* mutexLock = nullptr;
MutexLock* mutexTryLock = nullptr;
ReadWriteLock* readLock = nullptr;
ReadWriteLock* writeLock = nullptr;

// Counts the lock, then takes it through the C library's own definition, found once (before any
// sandbox: the program takes its first lock as it starts).
template <class Lock, class Argument>
int countedLock(Lock*& found, const char* name, Argument* argument) {
    lockCount = lockCount + 1;
    // RTLD_NEXT skips this executable's own definition and finds the next one in load order, so
    // the lock call does not recurse into countedLock.
    if (found == nullptr) found = reinterpret_cast<Lock*>(dlsym(RTLD_NEXT, name));
    return found(argument);
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
    allocationCount = allocationCount + 1;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    allocationCount = allocationCount + 1;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    allocationCount = allocationCount + 1;
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
    allocationCount = allocationCount + 1;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    allocationCount = allocationCount + 1;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** pointer, size_t alignment, size_t size) {
    allocationCount = allocationCount + 1;
    *pointer = __libc_memalign(alignment, size);
    return *pointer != nullptr ? 0 : 12;  // ENOMEM
}
void free(void* pointer) {
    // Freeing null releases nothing, so it is not counted.
    if (pointer != nullptr) releaseCount = releaseCount + 1;
    __libc_free(pointer);
}
// Taking a free lock makes no system call, so strict mode alone would not see it.
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    return countedLock(mutexLock, "pthread_mutex_lock", mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    return countedLock(mutexTryLock, "pthread_mutex_trylock", mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    return countedLock(readLock, "pthread_rwlock_rdlock", lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    return countedLock(writeLock, "pthread_rwlock_wrlock", lock);
}
}
#endif

namespace reliability {

#if defined(PROCESS_SANDBOX)

bool processSandboxAvailable(std::string& why) {
    const pid_t child = fork();
    if (child == 0) {
        // The raw exit system call is used because strict mode permits exit but not exit_group,
        // which _exit and exit issue; status 0 means the prctl call succeeded.
        syscall(SYS_exit, prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A kill by signal or status 1 both mean strict mode is unavailable here.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    why = "seccomp strict mode is refused here (an emulator such as qemu-user)";
    return false;
}

// The child's exit status carries the three counts, each saturated: allocations in the low three
// bits, releases in the next three, locks in the high two.
constexpr int32_t kCountLimit = 7;
constexpr int32_t kLockLimit = 3;

int32_t saturated(int32_t count, int32_t limit) {
    return count < limit ? count : limit;
}

testing::AssertionResult inProcessSandbox(void (*code)(void*), void* context) {
    const pid_t child = fork();
    // Everything from here to the exit runs in the child; it never returns to the caller.
    if (child == 0) {
        allocationCount = 0;
        releaseCount = 0;
        lockCount = 0;
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT);
        code(context);
        // Only the low 8 bits of an exit status reach the parent, hence 3 + 3 + 2 bits. Example: 9
        // allocations, 1 release, 0 locks give 7 | 1 << 3 = 15.
        syscall(SYS_exit, saturated(allocationCount, kCountLimit) |
                              saturated(releaseCount, kCountLimit) << 3 |
                              saturated(lockCount, kLockLimit) << 6);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Strict mode kills the child with SIGKILL on a forbidden system call; a crash inside `code`
    // also lands here.
    if (WIFSIGNALED(status)) {
        return testing::AssertionFailure()
               << "made a system call (ended by signal " << WTERMSIG(status) << ")";
    }
    const int allocations = WEXITSTATUS(status) & kCountLimit;
    const int releases = (WEXITSTATUS(status) >> 3) & kCountLimit;
    // The top two bits need no mask, since the status holds only 8 bits.
    const int locks = WEXITSTATUS(status) >> 6;
    if (allocations != 0 || releases != 0 || locks != 0) {
        return testing::AssertionFailure()
               << allocations << " allocations, " << releases << " releases and " << locks
               << " locks taken (" << kCountLimit << " and " << kLockLimit << " stand for more)";
    }
    return testing::AssertionSuccess();
}

#else

bool processSandboxAvailable(std::string& why) {
    why = "a sanitizer build keeps its own malloc";
    return false;
}

testing::AssertionResult inProcessSandbox(void (*)(void*), void*) {
    return testing::AssertionFailure() << "no sandbox here";
}

#endif

}  // namespace reliability
