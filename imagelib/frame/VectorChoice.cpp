/*
 * Answers whether the x86-64 processor has AVX2, asking only once.
 */
#include "frame/VectorChoice.h"

bool LFProcessorHasAvx2()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}
