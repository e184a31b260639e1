// ZTresources - tracked allocation. The record tree is guarded by one
// lock so that threads may allocate and release side by side; each thread
// still sees only its own records.
#include "frame/ZTresources.h"

#include "frame/Public.h"

#include <unistd.h>

#include <mutex>

extern "C" {

// Head of the record tree: a list of process nodes, each holding a list of thread nodes, each
// holding a list of key nodes, each holding a list of block records. New nodes at every level are
// pushed at the front of their list.
MM_Pid_Node* g_zt_sp_MM_Pid_Node = nullptr;

}  // extern "C"

namespace {

// Taken by the allocation function and both release functions below, so every walk and change of
// the tree happens under it.
std::mutex g_treeMutex;

template <typename Node>
Node* NewNode()
{
    // Nodes come zero-filled from AllocateMemoryInternal, so every link and list head starts out
    // null.
    return static_cast<Node*>(AllocateMemoryInternal(nullptr, sizeof(Node), LF_ALLOC_ZEROFILL));
}

// Frees each recorded block with FreeMemory and its record with FreeMemoryInternal, reading the
// next link before either is freed.
void FreeBlocks(MM_Block_Node* pBlock)
{
    while (pBlock != nullptr) {
        MM_Block_Node* pNext = pBlock->pNext;
        FreeMemory(pBlock->pBlock);
        FreeMemoryInternal(pBlock);
        pBlock = pNext;
    }
}

void FreeFunc(MM_Func_Node* pFunc)
{
    FreeBlocks(pFunc->pFirstBlock);
    FreeMemoryInternal(pFunc);
}

void FreeThread(MM_Thread_Node* pThread)
{
    for (MM_Func_Node* pFunc = pThread->pFirstFunc; pFunc != nullptr;) {
        MM_Func_Node* pNext = pFunc->pNext;
        FreeFunc(pFunc);
        pFunc = pNext;
    }
    FreeMemoryInternal(pThread);
}

// Frees a process node bottom-up: the blocks of each key, then each key node, then each thread
// node, then the node itself.
void FreePid(MM_Pid_Node* pPid)
{
    for (MM_Thread_Node* pThread = pPid->pFirstThread; pThread != nullptr;) {
        MM_Thread_Node* pNext = pThread->pNext;
        FreeThread(pThread);
        pThread = pNext;
    }
    FreeMemoryInternal(pPid);
}

MM_Pid_Node* FindPid(pid_t pid)
{
    for (MM_Pid_Node* p = g_zt_sp_MM_Pid_Node; p != nullptr; p = p->pNext)
        if (p->pid == pid)
            return p;
    return nullptr;
}

MM_Thread_Node* FindThread(MM_Pid_Node* pPid, pthread_t thread)
{
    for (MM_Thread_Node* p = pPid != nullptr ? pPid->pFirstThread : nullptr; p != nullptr;
         p = p->pNext)
        if (pthread_equal(p->thread, thread))
            return p;
    return nullptr;
}

MM_Func_Node* FindFunc(MM_Thread_Node* pThread, const void* pKey)
{
    for (MM_Func_Node* p = pThread != nullptr ? pThread->pFirstFunc : nullptr; p != nullptr;
         p = p->pNext)
        if (p->pKey == pKey)
            return p;
    return nullptr;
}

MM_Thread_Node* CallingThreadNode()
{
    return FindThread(FindPid(getpid()), pthread_self());
}

// The key node of the calling thread, made with its parents when missing;
// NULL when a node cannot be allocated (nodes made before stay).
MM_Func_Node* FuncNodeForRecord(const void* pKey)
{
    const pid_t pid = getpid();
    MM_Pid_Node* pPid = FindPid(pid);
    if (pPid == nullptr) {
        if ((pPid = NewNode<MM_Pid_Node>()) == nullptr)
            return nullptr;
        pPid->pid = pid;
        pPid->pNext = g_zt_sp_MM_Pid_Node;
        g_zt_sp_MM_Pid_Node = pPid;
    }
    MM_Thread_Node* pThread = FindThread(pPid, pthread_self());
    if (pThread == nullptr) {
        if ((pThread = NewNode<MM_Thread_Node>()) == nullptr)
            return nullptr;
        pThread->thread = pthread_self();
        pThread->pNext = pPid->pFirstThread;
        pPid->pFirstThread = pThread;
    }
    MM_Func_Node* pFunc = FindFunc(pThread, pKey);
    if (pFunc == nullptr) {
        if ((pFunc = NewNode<MM_Func_Node>()) == nullptr)
            return nullptr;
        pFunc->pKey = pKey;
        pFunc->pNext = pThread->pFirstFunc;
        pThread->pFirstFunc = pFunc;
    }
    return pFunc;
}

}  // namespace

extern "C" {

char* ZTAllocateMemoryWithFunctionInfo(void* pOld, int nSize, int nFlags, const void* pKey, int,
                                       const char*)
{
    // A negative size is refused before the cast to uint32_t could turn it into a huge request.
    if (nSize < 0)
        return nullptr;
    void* pBlock =
        AllocateMemory(pOld, static_cast<uint32_t>(nSize), static_cast<uint16_t>(nFlags));
    // Untracked keys, failed allocations and resizes that kept the block in place need no change
    // to the tree; in the last case the existing record already points at the block.
    if (pKey == ZT_KEY_UNTRACKED || pBlock == nullptr || pBlock == pOld)
        return static_cast<char*>(pBlock);

    std::lock_guard<std::mutex> lock(g_treeMutex);
    MM_Func_Node* pFunc = FuncNodeForRecord(pKey);
    // When the process, thread or key node cannot be made, the new block is freed and NULL
    // returned, as for a failed allocation.
    if (pFunc == nullptr) {
        FreeMemory(pBlock);
        return nullptr;
    }
    // A fresh block gets a new record at the front of the key's list; a resize whose block moved
    // only rewrites the matching record under the same key.
    if (pOld == nullptr) {
        MM_Block_Node* pNode = NewNode<MM_Block_Node>();
        if (pNode == nullptr) {
            FreeMemory(pBlock);
            return nullptr;
        }
        pNode->pBlock = pBlock;
        pNode->pNext = pFunc->pFirstBlock;
        pFunc->pFirstBlock = pNode;
    } else {
        // The block moved: the record follows it.
        for (MM_Block_Node* p = pFunc->pFirstBlock; p != nullptr; p = p->pNext)
            if (p->pBlock == pOld) {
                p->pBlock = pBlock;
                break;
            }
    }
    return static_cast<char*>(pBlock);
}

// Searches every key of the calling thread only, and frees the first matching block together with
// its record; the emptied key and thread nodes stay. An address that is not found, NULL included,
// still gives ZT_OK.
int ZTFreeMemoryOfASpecifiedAddress(const void* pBlock)
{
    std::lock_guard<std::mutex> lock(g_treeMutex);
    MM_Thread_Node* pThread = CallingThreadNode();
    for (MM_Func_Node* pFunc = pThread != nullptr ? pThread->pFirstFunc : nullptr; pFunc != nullptr;
         pFunc = pFunc->pNext) {
        for (MM_Block_Node** pp = &pFunc->pFirstBlock; *pp != nullptr; pp = &(*pp)->pNext) {
            if ((*pp)->pBlock == pBlock) {
                MM_Block_Node* pNode = *pp;
                *pp = pNode->pNext;
                FreeMemory(pNode->pBlock);
                FreeMemoryInternal(pNode);
                return ZT_OK;
            }
        }
    }
    return ZT_OK;
}

int ZTFreeMemoryAllocatedInASpecifiedFunction(const void* pKey)
{
    std::lock_guard<std::mutex> lock(g_treeMutex);
    if (g_zt_sp_MM_Pid_Node == nullptr)
        return ZT_OK;
    const pid_t pid = getpid();
    if (pKey == ZT_KEY_PROCESS) {
        // The pointer-to-pointer walk unlinks without a separate previous node, and keeps going
        // after a match so every node of this pid is removed.
        for (MM_Pid_Node** pp = &g_zt_sp_MM_Pid_Node; *pp != nullptr;) {
            MM_Pid_Node* pPid = *pp;
            if (pPid->pid == pid) {
                *pp = pPid->pNext;
                FreePid(pPid);
            } else {
                pp = &pPid->pNext;
            }
        }
        return ZT_OK;
    }
    MM_Pid_Node* pPid = FindPid(pid);
    if (pPid == nullptr)
        return ZT_OK;
    const pthread_t self = pthread_self();
    // Only the first node of the calling thread is looked at; FuncNodeForRecord never makes a
    // second one for the same thread.
    for (MM_Thread_Node** ppThread = &pPid->pFirstThread; *ppThread != nullptr;
         ppThread = &(*ppThread)->pNext) {
        MM_Thread_Node* pThread = *ppThread;
        if (!pthread_equal(pThread->thread, self))
            continue;
        // ZT_KEY_THREAD drops the calling thread's whole node; any other key drops just that key's
        // node, and an unknown key changes nothing.
        if (pKey == ZT_KEY_THREAD) {
            *ppThread = pThread->pNext;
            FreeThread(pThread);
            return ZT_OK;
        }
        for (MM_Func_Node** ppFunc = &pThread->pFirstFunc; *ppFunc != nullptr;
             ppFunc = &(*ppFunc)->pNext) {
            if ((*ppFunc)->pKey == pKey) {
                MM_Func_Node* pFunc = *ppFunc;
                *ppFunc = pFunc->pNext;
                FreeFunc(pFunc);
                return ZT_OK;
            }
        }
        return ZT_OK;
    }
    return ZT_OK;
}

// A failed release would replace nResult; the release above returns ZT_OK on every path, so
// nResult is what comes back.
int ZTReleaseResourcesWhenExitFunction(int nResult, const void* pKey)
{
    const int nRelease = ZTFreeMemoryAllocatedInASpecifiedFunction(pKey);
    return nRelease != ZT_OK ? nRelease : nResult;
}

// Untracked forwarder: a negative size gives NULL, and the flags are cut to 16 bits for the
// allocator.
void* ZTAllocateMemoryR(void* pOld, int nSize, unsigned nFlags)
{
    if (nSize < 0)
        return nullptr;
    return AllocateMemory(pOld, static_cast<uint32_t>(nSize), static_cast<uint16_t>(nFlags));
}

void* ZTAllocateMemoryInternalR(void* pOld, int nSize, unsigned nFlags)
{
    if (nSize < 0)
        return nullptr;
    return AllocateMemoryInternal(pOld, static_cast<uint32_t>(nSize),
                                  static_cast<uint16_t>(nFlags));
}

}  // extern "C"
