// ZTresources - the blocks pool: fixed-size payloads handed out and taken
// back without allocating while free blocks remain. The header, the first
// blocks and every expansion chunk are tracked under ZT_KEY_THREAD.
#include "frame/ZTresources.h"

#include "frame/Public.h"

#include <cstring>

namespace {

// Headers are rounded up to whole pointers so the blocks right after them keep their links
// aligned; on a 64-bit build the pool header's 48 bytes stay 48 and the chunk header's 16 stay 16.
constexpr size_t kAlign = alignof(void*);
constexpr size_t kHeaderSize = (sizeof(ZTBlocksPool) + kAlign - 1) / kAlign * kAlign;
constexpr size_t kChunkHeaderSize = (sizeof(ZTPoolChunk) + kAlign - 1) / kAlign * kAlign;

bool SingleBlockMode(const ZTBlocksPool* pPool)
{
    return pPool->nLinkOffset == -1;
}

// A block is its two links plus the payload rounded up to whole pointers: with 8-byte pointers a
// 12-byte payload gives 16 + 16 = 32 bytes from one block to the next.
size_t BlockStride(const ZTBlocksPool* pPool)
{
    const size_t payload = static_cast<size_t>(pPool->nPayloadSize);
    return sizeof(ZTPoolBlock) + (payload + kAlign - 1) / kAlign * kAlign;
}

void* PayloadOf(ZTPoolBlock* pBlock)
{
    return reinterpret_cast<char*>(pBlock) + sizeof(ZTPoolBlock);
}

ZTPoolBlock* BlockOf(void* pPayload)
{
    return reinterpret_cast<ZTPoolBlock*>(static_cast<char*>(pPayload) - sizeof(ZTPoolBlock));
}

// The link inside the payload is copied with memcpy because the caller's offset need not be
// pointer-aligned.
void* ChainNext(const ZTBlocksPool* pPool, void* pPayload)
{
    void* pNext;
    std::memcpy(&pNext, static_cast<char*>(pPayload) + pPool->nLinkOffset, sizeof pNext);
    return pNext;
}

void SetChainNext(const ZTBlocksPool* pPool, void* pPayload, void* pNext)
{
    std::memcpy(static_cast<char*>(pPayload) + pPool->nLinkOffset, &pNext, sizeof pNext);
}

// A header plus count blocks, zero-filled and tracked under the calling
// thread; NULL when too large or out of memory.
char* NewBlocks(size_t header, size_t stride, unsigned nCount)
{
    // The sum is made in 64 bits so a large count cannot wrap, and anything past INT32_MAX is
    // refused because the allocator takes an int size.
    const uint64_t bytes = header + uint64_t{stride} * nCount;
    if (bytes > INT32_MAX)
        return nullptr;
    // Tracked under ZT_KEY_THREAD, so a release of the calling thread or of the process frees it,
    // and ZTFreeMemoryOfASpecifiedAddress finds it only from the thread that made it.
    return ZTAllocateMemoryWithFunctionInfo(nullptr, static_cast<int>(bytes), LF_ALLOC_ZEROFILL,
                                            ZT_KEY_THREAD, __LINE__, __FILE__);
}

// Links count blocks starting at pFirst in address order; returns the last.
ZTPoolBlock* LinkInOrder(char* pFirst, size_t stride, unsigned nCount, ZTPoolBlock* pPrev)
{
    for (unsigned i = 0; i < nCount; ++i) {
        ZTPoolBlock* pBlock = reinterpret_cast<ZTPoolBlock*>(pFirst + stride * i);
        pBlock->pPrev = pPrev;
        pBlock->pNext = nullptr;
        if (pPrev != nullptr)
            pPrev->pNext = pBlock;
        pPrev = pBlock;
    }
    return pPrev;
}

void Unlink(ZTBlocksPool* pPool, ZTPoolBlock* pBlock)
{
    if (pBlock->pPrev != nullptr)
        pBlock->pPrev->pNext = pBlock->pNext;
    else
        pPool->pFirst = pBlock->pNext;
    if (pBlock->pNext != nullptr)
        pBlock->pNext->pPrev = pBlock->pPrev;
    else
        pPool->pLast = pBlock->pPrev;
    pBlock->pPrev = pBlock->pNext = nullptr;
}

void InsertAfter(ZTBlocksPool* pPool, ZTPoolBlock* pAt, ZTPoolBlock* pBlock)
{
    pBlock->pPrev = pAt;
    pBlock->pNext = pAt->pNext;
    if (pAt->pNext != nullptr)
        pAt->pNext->pPrev = pBlock;
    else
        pPool->pLast = pBlock;
    pAt->pNext = pBlock;
}

void Append(ZTBlocksPool* pPool, ZTPoolBlock* pBlock)
{
    if (pPool->pLast == nullptr) {
        pBlock->pPrev = pBlock->pNext = nullptr;
        pPool->pFirst = pPool->pLast = pBlock;
    } else {
        InsertAfter(pPool, pPool->pLast, pBlock);
    }
}

// A handed-out block goes back among the free ones.
void GiveBack(ZTBlocksPool* pPool, ZTPoolBlock* pBlock)
{
    // The list keeps handed-out blocks before the cursor and free ones from it on. A returned
    // block moves just after the cursor; with no cursor, meaning all were handed out, it goes to
    // the end and becomes the cursor. A handed-out last block is already at the end of the used
    // part, so only the cursor moves.
    --pPool->nUsed;
    if (pBlock == pPool->pLast) {
        pPool->pCursor = pBlock;
        return;
    }
    Unlink(pPool, pBlock);
    if (pPool->pCursor != nullptr) {
        InsertAfter(pPool, pPool->pCursor, pBlock);
    } else {
        Append(pPool, pBlock);
        pPool->pCursor = pBlock;
    }
}

}  // namespace

extern "C" {

ZTBlocksPool* ZTMemAllocateBlocksPoolR(unsigned nCount, int nPayloadSize, int nLinkOffset)
{
    // With 8-byte pointers, a 16-byte payload takes link offsets 0 to 8, while offset 12 needs 20
    // bytes and is refused.
    if (nPayloadSize < 0 || nLinkOffset < -1 ||
        (nLinkOffset >= 0 && int64_t{nLinkOffset} + int64_t{sizeof(void*)} > int64_t{nPayloadSize}))
        return nullptr;
    // A probe header lets BlockStride compute the stride before the real header exists.
    ZTBlocksPool probe{};
    probe.nPayloadSize = nPayloadSize;
    const size_t stride = BlockStride(&probe);
    // A count of 0 is allowed: the pool starts with no blocks and a null cursor, and grows on the
    // first request.
    char* pMemory = nCount > INT32_MAX ? nullptr : NewBlocks(kHeaderSize, stride, nCount);
    if (pMemory == nullptr)
        return nullptr;
    ZTBlocksPool* pPool = reinterpret_cast<ZTBlocksPool*>(pMemory);
    pPool->nTotal = static_cast<int32_t>(nCount);
    pPool->nPayloadSize = nPayloadSize;
    pPool->nLinkOffset = nLinkOffset;
    if (nCount > 0) {
        // The first blocks share one allocation with the header, so pChunks lists only later
        // expansions and the header is freed on its own.
        pPool->pFirst = reinterpret_cast<ZTPoolBlock*>(pMemory + kHeaderSize);
        pPool->pLast = LinkInOrder(pMemory + kHeaderSize, stride, nCount, nullptr);
        pPool->pCursor = pPool->pFirst;
    }
    return pPool;
}

int ZTMemExpandBlocksPoolR(ZTBlocksPool* pPool, unsigned nCount)
{
    if (pPool == nullptr)
        return ZT_BAD_ARGUMENT;
    const size_t stride = BlockStride(pPool);
    char* pMemory = int64_t{pPool->nTotal} + nCount > INT32_MAX
                        ? nullptr
                        : NewBlocks(kChunkHeaderSize, stride, nCount);
    if (pMemory == nullptr)
        return ZT_NO_MEMORY;
    ZTPoolChunk* pChunk = reinterpret_cast<ZTPoolChunk*>(pMemory);
    pChunk->nCount = static_cast<int32_t>(nCount);
    // The chunk is appended to pChunks even with count 0, so each expansion is freed by
    // ZTFreeBlocksPool.
    ZTPoolChunk** ppEnd = &pPool->pChunks;
    while (*ppEnd != nullptr)
        ppEnd = &(*ppEnd)->pNext;
    *ppEnd = pChunk;
    pPool->nTotal += static_cast<int32_t>(nCount);
    if (nCount == 0)
        return ZT_OK;

    ZTPoolBlock* pFirstNew = reinterpret_cast<ZTPoolBlock*>(pMemory + kChunkHeaderSize);
    // New blocks join after the old last one; the cursor moves to them only when no block was
    // free, otherwise they extend the free part behind it.
    ZTPoolBlock* pLastNew = LinkInOrder(pMemory + kChunkHeaderSize, stride, nCount, pPool->pLast);
    if (pPool->pFirst == nullptr)
        pPool->pFirst = pFirstNew;
    pPool->pLast = pLastNew;
    if (pPool->pCursor == nullptr)
        pPool->pCursor = pFirstNew;
    return ZT_OK;
}

void* ZTMemGetBlocksFromBlocksPoolR(ZTBlocksPool* pPool, unsigned nCount, unsigned nGrow,
                                    unsigned* pGot)
{
    if (pGot != nullptr)
        *pGot = 0;
    if (pPool == nullptr)
        return nullptr;
    const bool single = SingleBlockMode(pPool);
    // Single-block mode always hands out one block, whatever count says.
    const uint64_t n = single ? 1 : nCount;
    if (n == 0 || n > INT32_MAX)
        return nullptr;
    const uint64_t nFree = static_cast<uint64_t>(pPool->nTotal - pPool->nUsed);
    if (nFree < n) {
        // The pool grows by the larger of the shortfall and grow: free 2, need 10, grow 4 gives 8
        // more; need 3, grow 4 gives 4.
        const uint64_t nMore = n >= uint64_t{nGrow} + nFree ? n - nFree : nGrow;
        if (nMore > UINT32_MAX ||
            ZTMemExpandBlocksPoolR(pPool, static_cast<unsigned>(nMore)) != ZT_OK)
            return nullptr;
    }
    pPool->nUsed += static_cast<int32_t>(n);
    // After any growth at least n free blocks follow the cursor, so the walk below meets no null
    // block before the n-th.
    ZTPoolBlock* pBlock = pPool->pCursor;
    void* pFirstPayload = PayloadOf(pBlock);
    if (single) {
        pPool->pCursor = pBlock->pNext;
    } else {
        for (uint64_t i = 0; i < n; ++i) {
            ZTPoolBlock* pNext = pBlock->pNext;
            // Each payload's link field is overwritten with the next handed-out payload, the last
            // with NULL; blocks keep their places in the list and only the cursor moves. Payloads
            // are zero only on first use, as nothing clears them on return.
            SetChainNext(pPool, PayloadOf(pBlock), i + 1 < n ? PayloadOf(pNext) : nullptr);
            pBlock = pNext;
        }
        pPool->pCursor = pBlock;
    }
    if (pGot != nullptr)
        *pGot = static_cast<unsigned>(n);
    return pFirstPayload;
}

// In chain mode the chain is counted before anything is returned, so a positive count longer than
// the chain fails with no block given back; -1 takes the whole chain and 0 returns nothing.
int ZTMemGiveBackNodesToNodePoolR(ZTBlocksPool* pPool, void* pFirst, int nCount, int* pReturned)
{
    if (pPool == nullptr)
        return ZT_BAD_ARGUMENT;
    int n;
    if (SingleBlockMode(pPool)) {
        if (nCount != 1 || pFirst == nullptr)
            return ZT_BAD_ARGUMENT;
        n = 1;
    } else if (nCount == -1 || nCount > 0) {
        int reached = 0;
        for (void* p = pFirst; p != nullptr && (nCount == -1 || reached < nCount);
             p = ChainNext(pPool, p))
            ++reached;
        if (nCount > 0 && reached < nCount)
            return ZT_BAD_ARGUMENT;
        n = reached;
    } else if (nCount == 0) {
        n = 0;
    } else {
        return ZT_BAD_ARGUMENT;
    }

    void* pPayload = pFirst;
    for (int i = 0; i < n; ++i) {
        void* pNext = SingleBlockMode(pPool) ? nullptr : ChainNext(pPool, pPayload);
        GiveBack(pPool, BlockOf(pPayload));
        pPayload = pNext;
    }
    if (pReturned != nullptr)
        *pReturned = n;
    return ZT_OK;
}

// Frees each expansion chunk, then the header together with the first blocks; a NULL pool gives
// ZT_OK.
int ZTFreeBlocksPool(ZTBlocksPool* pPool)
{
    if (pPool == nullptr)
        return ZT_OK;
    ZTPoolChunk* pChunk = pPool->pChunks;
    pPool->pChunks = nullptr;
    while (pChunk != nullptr) {
        ZTPoolChunk* pNext = pChunk->pNext;
        ZTFreeMemoryOfASpecifiedAddress(pChunk);
        pChunk = pNext;
    }
    ZTFreeMemoryOfASpecifiedAddress(pPool);
    return ZT_OK;
}

}  // extern "C"
