// ZTresources - the utility module's tracked allocation and blocks pool.
//
//   ZTAllocateMemoryWithFunctionInfo(old, size, flags, key, line, file)
//   ZTFreeMemoryOfASpecifiedAddress(block)
//   ZTFreeMemoryAllocatedInASpecifiedFunction(key)
//   ZTReleaseResourcesWhenExitFunction(result, key)
//   ZTAllocateMemoryR, ZTAllocateMemoryInternalR       untracked forwarders
//   ZTMem...BlocksPoolR, ZTFreeBlocksPool               the blocks pool
//
// Blocks are recorded per process, per thread and per key. A function
// allocates its temporary blocks under its own entry address as key and
// leaves through ZTReleaseResourcesWhenExitFunction(result, key) on every
// path, which frees them all:
//
//     int ZTDoSomething(...)
//     {
//         const void* key = reinterpret_cast<const void*>(&ZTDoSomething);
//         char* p = ZTAllocateMemoryWithFunctionInfo(nullptr, n, LF_ALLOC_ZEROFILL, key,
//                                                    __LINE__, __FILE__);
//         if (p == nullptr)
//             return ZTReleaseResourcesWhenExitFunction(ZT_NO_MEMORY, key);
//         ...
//         return ZTReleaseResourcesWhenExitFunction(ZT_OK, key);
//     }
//
// A block handed to a caller is allocated under the caller's key, or
// under ZT_KEY_UNTRACKED when the caller frees it with FreeMemory. A
// thread's records are invisible to another thread's releases; key 0
// releases every block of the process (TerminateLib). The record nodes
// come from the C heap; the blocks from AllocateMemory.
#pragma once

#include "lumenforge.h"

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>

// Results of the utility module (0 is success).
enum {
    ZT_OK = 0,
    ZT_NO_MEMORY = -2,
    ZT_NOT_PROVIDED = -3,
    ZT_BAD_ARGUMENT = -4,
    ZT_EMPTY_INPUT = -5,
    ZT_ZERO_REFERENCE = -6,
    ZT_BUFFER_TOO_SMALL = -13,
    ZT_FILE_OPEN_FAILED = -15,
    ZT_CONVERTER_OPEN_FAILED = -17,
    ZT_CONVERSION_FAILED = -18
};

// Reserved tracking keys.
#define ZT_KEY_PROCESS (reinterpret_cast<const void*>(0))    // release: the whole process
#define ZT_KEY_THREAD (reinterpret_cast<const void*>(1))     // release: the calling thread
#define ZT_KEY_UNTRACKED (reinterpret_cast<const void*>(3))  // allocate without a record

struct MM_Block_Node {
    void* pBlock;
    MM_Block_Node* pNext;
};

struct MM_Func_Node {
    const void* pKey;
    MM_Block_Node* pFirstBlock;
    MM_Func_Node* pNext;
};

struct MM_Thread_Node {
    pthread_t thread;
    MM_Func_Node* pFirstFunc;
    MM_Thread_Node* pNext;
};

struct MM_Pid_Node {
    pid_t pid;
    MM_Thread_Node* pFirstThread;
    MM_Pid_Node* pNext;
};

// A block of the pool: two links, then the payload (rounded up to whole
// pointers so every block's links stay aligned).
struct ZTPoolBlock {
    ZTPoolBlock* pPrev;
    ZTPoolBlock* pNext;
};

struct ZTPoolChunk {
    int32_t nCount;
    ZTPoolChunk* pNext;
};

// Blocks before the cursor are handed out; the cursor and every block
// after it are free.
struct ZTBlocksPool {
    int32_t nTotal;
    int32_t nUsed;
    int32_t nPayloadSize;
    int32_t nLinkOffset;  // offset of the caller's next-payload pointer; -1 single-block mode
    ZTPoolBlock* pFirst;
    ZTPoolBlock* pLast;
    ZTPoolBlock* pCursor;
    ZTPoolChunk* pChunks;
};

extern "C" {

LF_API extern MM_Pid_Node* g_zt_sp_MM_Pid_Node;

char* ZTAllocateMemoryWithFunctionInfo(void* pOld, int nSize, int nFlags, const void* pKey,
                                       int nLine, const char* pFile);
int ZTFreeMemoryOfASpecifiedAddress(const void* pBlock);
int ZTFreeMemoryAllocatedInASpecifiedFunction(const void* pKey);
int ZTReleaseResourcesWhenExitFunction(int nResult, const void* pKey);

LF_API void* ZTAllocateMemoryR(void* pOld, int nSize, unsigned nFlags);
LF_API void* ZTAllocateMemoryInternalR(void* pOld, int nSize, unsigned nFlags);

// count blocks of payloadSize bytes; linkOffset -1 for single-block mode,
// else the offset of a pointer inside the payload (refused when it does
// not fit the payload). NULL on failure.
LF_API ZTBlocksPool* ZTMemAllocateBlocksPoolR(unsigned nCount, int nPayloadSize, int nLinkOffset);
LF_API int ZTMemExpandBlocksPoolR(ZTBlocksPool* pPool, unsigned nCount);
// Hands out count chained payloads (one in single-block mode), growing the
// pool by at least grow blocks when short.
LF_API void* ZTMemGetBlocksFromBlocksPoolR(ZTBlocksPool* pPool, unsigned nCount, unsigned nGrow,
                                           unsigned* pGot);
// count -1: the whole chain from pFirst.
LF_API int ZTMemGiveBackNodesToNodePoolR(ZTBlocksPool* pPool, void* pFirst, int nCount,
                                         int* pReturned);
LF_API int ZTFreeBlocksPool(ZTBlocksPool* pPool);

}  // extern "C"
