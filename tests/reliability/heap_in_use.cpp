/*
 * Reports how many bytes the process holds in its heap now, or no figure under AddressSanitizer or
 * when Windows cannot answer.
 */
#include "tests/reliability/heap_in_use.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>
#else
#include <malloc.h>
#endif

#include "tests/support/address_sanitizer.h"

namespace reliability {

std::optional<int64_t> heapInUse() {
#if defined(TEST_SUPPORT_ASAN)
    return std::nullopt;
#elif defined(_WIN32)
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters)) {
        return std::nullopt;
    }
    // The private bytes committed to the whole process, not only those malloc handed out.
    return static_cast<int64_t>(counters.PrivateUsage);
#else
    const struct mallinfo2 info = mallinfo2();
    // Bytes in allocated ordinary blocks plus those in separately mapped blocks, so large
    // allocations count too.
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace reliability
