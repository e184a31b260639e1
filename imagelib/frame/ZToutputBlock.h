// ZToutputBlock - the output-pointer convention of the utility module's
// numeric functions: a pointer to the output pointer that, when it holds
// NULL, receives a new zero-filled block under the caller's key
// (ZT_KEY_UNTRACKED: the caller frees it with FreeMemory); otherwise the
// caller's block is used as it is.
#pragma once

#include "frame/ZTconversions.h"
#include "frame/ZTresources.h"

#include <cstdint>

// Provides *ppBlock for nCount elements: ZT_OK, or ZT_NO_MEMORY when the
// block cannot be had or is above INT_MAX bytes (ZTAllocateOutput).
template <typename T>
int ZTProvideOutput(T** ppBlock, uint64_t nCount, const void* pKey)
{
    if (*ppBlock != nullptr)
        return ZT_OK;
    if (nCount > UINT64_MAX / sizeof(T))
        return ZT_NO_MEMORY;
    *ppBlock = reinterpret_cast<T*>(ZTAllocateOutput(nCount * sizeof(T), pKey));
    return *ppBlock != nullptr ? ZT_OK : ZT_NO_MEMORY;
}

// The checks shared by the functions that turn nCount input elements into
// an output: ZT_BAD_ARGUMENT for a NULL output pointer or a negative count,
// ZT_EMPTY_INPUT for a count of 0, ZT_BAD_ARGUMENT for a NULL input.
inline int ZTCheckCountedArguments(const void* pInput, int nCount, const void* ppOutput)
{
    if (ppOutput == nullptr || nCount < 0)
        return ZT_BAD_ARGUMENT;
    if (nCount == 0)
        return ZT_EMPTY_INPUT;
    return pInput == nullptr ? ZT_BAD_ARGUMENT : ZT_OK;
}
