/*
 * Vector paths run only when an x86-64 processor reports AVX2 and no caller has switched them off.
 * The processor check is made once and kept.
 */
#include "crop/CdcVectorChoice.h"

#include <atomic>

namespace {

std::atomic<bool> vectorsAllowed{true};

bool ProcessorHasAvx2()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace

bool cdcVectorPathsOn()
{
    return ProcessorHasAvx2() && vectorsAllowed.load(std::memory_order_relaxed);
}

void cdcAllowVectorPaths(bool allow)
{
    vectorsAllowed.store(allow, std::memory_order_relaxed);
}
