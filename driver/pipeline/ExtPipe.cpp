// CExtPipe.
//
// Index: construction and sizing (Reset, InitialThresholdValues), Write
// and Read, the usage tests and waits, EnlargeBuffer, page counting, the
// temporary-file primitives.
//
// Method: the pipe mutex guards every counter, position and wait field;
// the bytes are copied outside it (the writer touches only the free
// region, the reader only the data region) and each side publishes its new
// position under the mutex afterwards. A side that must wait registers its
// amount and waits on its condition; the other side signals only when that
// amount is there, and the waiter loops on its predicate. Positions stay
// at the end of a block until more bytes follow, so a block is inserted
// after the writer's block only where it lies in the free region.
#include "pipeline/ExtPipe.h"

#include "pipeline/PipeMemoryInfo.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Sizes beyond this are not meaningful and would overflow the rounding.
constexpr int64_t kLargestPipe = INT64_C(1) << 50;

long long LL(int64_t v)
{
    return static_cast<long long>(v);
}

int64_t RoundToBlocks(int64_t size)
{
    if (size < 0)
        size = 0;
    if (size > kLargestPipe)
        size = kLargestPipe;
    return (size + CExtPipe::kBlockSize) / CExtPipe::kBlockSize * CExtPipe::kBlockSize;
}

// An anonymous file: it has no name at any time and goes with its
// descriptor.
int OpenAnonymousFile()
{
    const char* dirs[] = {std::getenv("TMPDIR"), "/tmp"};
    for (const char* dir : dirs) {
        if (dir == nullptr || dir[0] == '\0')
            continue;
        const int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0)
            return fd;
    }
    // Without O_TMPFILE support: the C library's unlinked temporary file.
    FILE* f = std::tmpfile();
    if (f == nullptr)
        return -1;
    const int fd = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
    std::fclose(f);
    return fd;
}

}  // namespace

CExtPipe::CExtPipe(const BatchScanSettingsRecord& settings, int64_t minimum, int64_t maximum)
    : PipeMemoryUsageDivider(settings.PipeMemoryUsageDivider),
      PipeDiskModeHardLimit(settings.PipeDiskModeHardLimit)
{
    MemoryThreshold = InitialThresholdValues();
    Reset(minimum, maximum);
}

CExtPipe::~CExtPipe()
{
    DeleteBuffer();
}

unsigned long CExtPipe::Id() const
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this));
}

int64_t CExtPipe::InitialThresholdValues()
{
    const int64_t freeKb = ReadPipeFreeMemoryKb(PipeMemInfoPath());
    // A divider of 0 would divide by zero; it means no sharing.
    const uint32_t divider = PipeMemoryUsageDivider != 0 ? PipeMemoryUsageDivider : 1;
    const int64_t product = freeKb * static_cast<int64_t>(1024 / divider);
    // Compared unsigned: an unreadable file (-1 kB) gives the hard limit.
    MemoryThreshold = static_cast<uint64_t>(product) < static_cast<uint64_t>(PipeDiskModeHardLimit)
                          ? product
                          : PipeDiskModeHardLimit;
    return MemoryThreshold;
}

bool CExtPipe::Reset(int64_t minimum, int64_t maximum)
{
    KwSectionLock lock(pipeMutex);
    RequestedMinimumSize = minimum;
    MaximumAllocateSize = RoundToBlocks(maximum);
    MinimizeAllocateSize = RoundToBlocks(minimum);
    if (MaximumAllocateSize < MinimizeAllocateSize)
        MaximumAllocateSize = MinimizeAllocateSize;
    DbgPrintf(2, "Pipe=%lx Allocate size = %lld ~ %lld", Id(), LL(minimum), LL(maximum));
    ResetLocked();
    return true;
}

void CExtPipe::ResetLocked()
{
    PageCount = 0;
    PageCountDebt = 0;
    WaitPageCount = 0;
    DeleteBuffer();
    blBroken = false;
    blWriterEnded = false;
    if (MinimizeAllocateSize > MemoryThreshold) {
        MinimizeAllocateSize = MaximumAllocateSize;
        BlockSize = MaximumAllocateSize;
        pRingHead = nullptr;
        if (!CreateMappingFile(MaximumAllocateSize))
            throw std::bad_alloc();
        TotalBufferSize = MaximumAllocateSize;
    } else {
        if (MemoryThreshold < MaximumAllocateSize)
            MaximumAllocateSize = MemoryThreshold;
        BlockSize = kBlockSize;
        BlockNode* first = NewBlock();
        BlockNode* second = first != nullptr ? NewBlock() : nullptr;
        if (second == nullptr) {
            FreeBlock(first);
            throw std::bad_alloc();
        }
        first->next = second;
        second->next = first;
        pRingHead = first;
        TotalBufferSize = 2 * BlockSize;
        BlockNode* last = second;
        while (TotalBufferSize < MinimizeAllocateSize) {
            BlockNode* node = NewBlock();
            if (node == nullptr) {
                DeleteBuffer();
                throw std::bad_alloc();
            }
            InsertAfter(last, node);
            last = node;
            TotalBufferSize += BlockSize;
        }
    }
    FreeSize = TotalBufferSize;
    DataSize = 0;
    ReadBlock = WriteBlock = pRingHead;
    ReadOffset = WriteOffset = 0;
    ReadWaitSize = WriteWaitSize = 0;
    DbgPrintf(2, "Pipe=%lx Reset Total=%lld Free=%lld Data=%lld", Id(), LL(TotalBufferSize),
              LL(FreeSize), LL(DataSize));
}

CExtPipe::BlockNode* CExtPipe::NewBlock()
{
    BlockNode* node = new (std::nothrow) BlockNode{nullptr, nullptr};
    if (node == nullptr)
        return nullptr;
    node->data = new (std::nothrow) uint8_t[kBlockSize];
    if (node->data == nullptr) {
        delete node;
        return nullptr;
    }
    return node;
}

void CExtPipe::FreeBlock(BlockNode* node)
{
    if (node != nullptr) {
        delete[] node->data;
        delete node;
    }
}

void CExtPipe::InsertAfter(BlockNode* where, BlockNode* node)
{
    node->next = where->next;
    where->next = node;
}

void CExtPipe::DeleteBuffer()
{
    if (pRingHead != nullptr) {
        BlockNode* node = pRingHead->next;
        while (node != pRingHead) {
            BlockNode* next = node->next;
            FreeBlock(node);
            node = next;
        }
        FreeBlock(pRingHead);
        pRingHead = nullptr;
    }
    ReadBlock = WriteBlock = nullptr;
    if (blFileMode)
        CloseMappingFile();
    TotalBufferSize = FreeSize = DataSize = 0;
}

// The writer's block holds the unread data ahead of the writer: a block
// inserted after it would land inside the data.
bool CExtPipe::ReaderAheadInWriterBlock() const
{
    return WriteBlock == ReadBlock &&
           (ReadOffset > WriteOffset || (ReadOffset == WriteOffset && DataSize > 0));
}

void CExtPipe::GrowForWrite(uint32_t n)
{
    while (!blFileMode && TotalBufferSize < MaximumAllocateSize) {
        if (ReaderAheadInWriterBlock()) {
            if (n > ReadOffset - WriteOffset) {
                DbgPrintf(2,
                          "Pipe=%lx write & read in same block %lx, Write offset %lld Read offset "
                          "%lld data size %lld",
                          Id(), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(WriteBlock)),
                          LL(WriteOffset), LL(ReadOffset), LL(DataSize));
                DbgPrintf(2, "graw size skipped (Need wait), write & read in same block and may "
                             "overran existed data");
            }
            return;
        }
        if (WriteBlock->next == ReadBlock) {
            if (n < BlockSize - WriteOffset)
                return;
        } else if (FreeSize >= n) {
            return;
        }
        BlockNode* node = NewBlock();
        if (node == nullptr)
            return;  // the writer waits for room instead
        InsertAfter(WriteBlock, node);
        TotalBufferSize += BlockSize;
        FreeSize += BlockSize;
        DbgPrintf(2, "Pipe=%lx Write graw size Total=%lld Free=%lld Data=%lld", Id(),
                  LL(TotalBufferSize), LL(FreeSize), LL(DataSize));
    }
}

// Steps through n bytes of the ring from a position, one piece per block
// (the whole file in file mode), moving to the next block only when more
// bytes follow.
template <typename Step>
bool CExtPipe::WalkRing(BlockNode*& block, int64_t& offset, uint32_t n, Step step)
{
    int64_t remaining = n;
    while (remaining > 0) {
        if (offset == BlockSize) {
            block = blFileMode ? nullptr : block->next;
            offset = 0;
        }
        const int64_t chunk = remaining < BlockSize - offset ? remaining : BlockSize - offset;
        if (!step(block, offset, chunk))
            return false;
        offset += chunk;
        remaining -= chunk;
    }
    return true;
}

bool CExtPipe::CopyIn(BlockNode*& block, int64_t& offset, uint32_t n, const uint8_t* source)
{
    return WalkRing(block, offset, n, [&](BlockNode* b, int64_t at, int64_t chunk) {
        if (source == nullptr)
            return true;
        bool ok = true;
        if (blFileMode) {
            DbgPrintf(2, "Pipe=%lx file Write to offset %lld size=%lld", Id(), LL(at), LL(chunk));
            ok = WriteMappingFile(source, chunk, at);
        } else {
            DbgPrintf(2, "Pipe=%lx Memory Write Copy to %lx+%lld size=%lld", Id(),
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b->data)), LL(at),
                      LL(chunk));
            std::memcpy(b->data + at, source, static_cast<size_t>(chunk));
        }
        source += chunk;
        return ok;
    });
}

bool CExtPipe::CopyOut(BlockNode*& block, int64_t& offset, uint32_t n, uint8_t* destination)
{
    return WalkRing(block, offset, n, [&](BlockNode* b, int64_t at, int64_t chunk) {
        if (destination == nullptr)
            return true;
        bool ok = true;
        if (blFileMode) {
            DbgPrintf(2, "Pipe=%lx Read file from offset %lld size=%lld", Id(), LL(at), LL(chunk));
            ok = ReadMappingFile(destination, chunk, at);
        } else {
            DbgPrintf(2, "Pipe=%lx Read Copy from %lx+%lld size=%lld", Id(),
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b->data)), LL(at),
                      LL(chunk));
            std::memcpy(destination, b->data + at, static_cast<size_t>(chunk));
        }
        destination += chunk;
        return ok;
    });
}

void CExtPipe::MarkBroken()
{
    blBroken = true;
    ReadWaitSize = WriteWaitSize = 0;
    WaitPageCount = 0;
    dataReady.Signal();
    freeReady.Signal();
}

bool CExtPipe::IsBroken() const
{
    KwSectionLock lock(pipeMutex);
    return blBroken;
}

void CExtPipe::MarkWriterEnded()
{
    {
        KwSectionLock lock(pipeMutex);
        blWriterEnded = true;
        ReadWaitSize = 0;
        DbgPrintf(2, "Pipe=%lx writer ended, Data=%lld", Id(), LL(DataSize));
    }
    dataReady.Signal();
}

bool CExtPipe::IsWriterEnded() const
{
    KwSectionLock lock(pipeMutex);
    return blWriterEnded;
}

bool CExtPipe::Write(uint32_t n, const uint8_t* source)
{
    DbgPrintf(2, "Pipe=%lx Write==>", Id());
    BlockNode* block;
    int64_t offset;
    {
        KwSectionLock lock(pipeMutex);
        DbgPrintf(2, "Pipe=%lx Write Total=%lld Free=%lld Data=%lld", Id(), LL(TotalBufferSize),
                  LL(FreeSize), LL(DataSize));
        for (;;) {
            if (blBroken)
                return false;
            GrowForWrite(n);
            if (FreeSize >= n)
                break;
            // Room the pipe can never have: no more growth, or nothing
            // left for the reader to free.
            const bool canGrow = !blFileMode && TotalBufferSize < MaximumAllocateSize;
            if (n > TotalBufferSize && (!canGrow || DataSize == 0)) {
                DbgPrintf(1, "Pipe=%lx write of %lu bytes can never fit (Total=%lld Max=%lld)",
                          Id(), static_cast<unsigned long>(n), LL(TotalBufferSize),
                          LL(MaximumAllocateSize));
                MarkBroken();
                return false;
            }
            // A write the ring cannot hold yet waits for any progress of
            // the reader and tries to grow again; others wait for room.
            WriteWaitSize = n <= TotalBufferSize ? n : FreeSize + 1;
            DbgPrintf(2, "Pipe=%lx Need to wait free for size=%lld", Id(), LL(WriteWaitSize));
            while (WriteWaitSize != 0 && !blBroken)
                freeReady.Wait(pipeMutex);
        }
        block = WriteBlock;
        offset = WriteOffset;
    }

    DbgPrintf(2, "Pipe=%lx start to write data", Id());
    const bool copied = CopyIn(block, offset, n, source);

    bool wakeReader = false;
    {
        KwSectionLock lock(pipeMutex);
        if (!copied) {
            DbgPrintf(1, "Pipe=%lx file write failed: %s", Id(), std::strerror(errno));
            MarkBroken();
            return false;
        }
        WriteBlock = block;
        WriteOffset = offset;
        DataSize += n;
        FreeSize -= n;
        DbgPrintf(2, "Pipe=%lx Write after write free space Total=%lld Free=%lld Data=%lld", Id(),
                  LL(TotalBufferSize), LL(FreeSize), LL(DataSize));
        DbgPrintf(2, "Pipe=%lx Write read wait size=%lld", Id(), LL(ReadWaitSize));
        if (ReadWaitSize != 0 && DataSize >= ReadWaitSize) {
            ReadWaitSize = 0;
            wakeReader = true;
        }
    }
    if (wakeReader) {
        DbgPrintf(2, "Pipe=%lx Set read data ready", Id());
        dataReady.Signal();
    }
    DbgPrintf(2, "Pipe=%lx Write<==", Id());
    return true;
}

// Under the mutex: whether the waiting writer's room (and page condition)
// is there now; clears its wait if so.
bool CExtPipe::TakeWriterWakeUp()
{
    if (WriteWaitSize == 0 && WaitPageCount == 0)
        return false;
    DbgPrintf(2, "Pipe=%lx wait size=%lld wait page=%u  FreeSize=%lld PageCount=%u", Id(),
              LL(WriteWaitSize), WaitPageCount, LL(FreeSize), PageCount);
    if (WriteWaitSize != 0 && FreeSize >= WriteWaitSize &&
        (WaitPageCount == 0 || PageCount <= WaitPageCount)) {
        WriteWaitSize = 0;
        WaitPageCount = 0;
        return true;
    }
    return false;
}

bool CExtPipe::Read(uint32_t n, uint8_t* destination)
{
    DbgPrintf(2, "Pipe=%lx Read==>", Id());
    BlockNode* block;
    int64_t offset;
    {
        KwSectionLock lock(pipeMutex);
        for (;;) {
            DbgPrintf(2, "Pipe=%lx Read Total=%lld Free=%lld Data=%lld", Id(), LL(TotalBufferSize),
                      LL(FreeSize), LL(DataSize));
            if (blBroken)
                return false;
            if (DataSize >= n)
                break;
            if (blNoWaitRead) {
                DbgPrintf(2, "Not enough data for read package header!!");
                DbgPrintf(2, "Pipe=%lx Read<==", Id());
                return false;
            }
            // Nobody is left to write the rest.
            if (blWriterEnded) {
                DbgPrintf(2, "Pipe=%lx writer ended, read of %lu bytes not served", Id(),
                          static_cast<unsigned long>(n));
                return false;
            }
            // More than the pipe can ever hold would never arrive.
            const int64_t capacity =
                TotalBufferSize > MaximumAllocateSize ? TotalBufferSize : MaximumAllocateSize;
            if (n > capacity) {
                DbgPrintf(1, "Pipe=%lx read of %lu bytes can never be served (Max=%lld)", Id(),
                          static_cast<unsigned long>(n), LL(capacity));
                MarkBroken();
                return false;
            }
            ReadWaitSize = n;
            while (ReadWaitSize != 0 && !blBroken && !blWriterEnded)
                dataReady.Wait(pipeMutex);
        }
        block = ReadBlock;
        offset = ReadOffset;
        blReaderCopying = true;
    }

    const bool copied = CopyOut(block, offset, n, destination);

    bool wakeWriter = false;
    {
        KwSectionLock lock(pipeMutex);
        blReaderCopying = false;
        if (blEnlargeWaiting)
            freeReady.Signal();
        if (!copied) {
            DbgPrintf(1, "Pipe=%lx file read failed: %s", Id(), std::strerror(errno));
            MarkBroken();
            return false;
        }
        ReadBlock = block;
        ReadOffset = offset;
        FreeSize += n;
        DataSize -= n;
        DbgPrintf(2, "Pipe=%lx Read after read free space Total=%lld Free=%lld Data=%lld", Id(),
                  LL(TotalBufferSize), LL(FreeSize), LL(DataSize));
        DbgPrintf(2, "Pipe=%lx Read write wait size=%lld", Id(), LL(WriteWaitSize));
        wakeWriter = TakeWriterWakeUp();
    }
    if (wakeWriter) {
        DbgPrintf(2, "Pipe=%lx Set write data ready", Id());
        freeReady.Signal();
    }
    DbgPrintf(2, "Pipe=%lx Read<==", Id());
    return true;
}

bool CExtPipe::IsBufferFull(uint32_t n)
{
    DbgPrintf(2, "Pipe=%lx ==>IsBufferFull", Id());
    bool full;
    {
        KwSectionLock lock(pipeMutex);
        full = FreeSize < n;
    }
    DbgPrintf(2, "Pipe=%lx <==IsBufferFull ret=%d", Id(), full ? 1 : 0);
    return full;
}

bool CExtPipe::IsHighUsage()
{
    DbgPrintf(2, "Pipe=%lx ==>IsHighUsage", Id());
    bool high;
    {
        KwSectionLock lock(pipeMutex);
        DbgPrintf(2,
                  "Pipe=%lx Free size (%lld) + MaximumAllocateSize(%lld) - TotalBufferSize(%lld) : "
                  "MinimizeAllocateSize(%lld)",
                  Id(), LL(FreeSize), LL(MaximumAllocateSize), LL(TotalBufferSize),
                  LL(MinimizeAllocateSize));
        DbgPrintf(2, "Pipe=%lx MaximumPage Count = %u : Current Page Count= %u", Id(),
                  MaximumPageCount, PageCount);
        high = FreeSize + MaximumAllocateSize - TotalBufferSize < MinimizeAllocateSize ||
               (MaximumPageCount != 0 && PageCount >= MaximumPageCount);
    }
    DbgPrintf(2, "Pipe=%lx <==IsHighUsage ret=%d", Id(), high ? 1 : 0);
    return high;
}

void CExtPipe::WaitToLowUsage()
{
    int64_t low;
    bool pageLimit;
    {
        KwSectionLock lock(pipeMutex);
        DbgPrintf(2, "Pipe=%lx Allocate size = %lld ~ %lld", Id(), LL(MinimizeAllocateSize),
                  LL(MaximumAllocateSize));
        DbgPrintf(2, "Pipe=%lx MaximumPage Count = %u : Current Page Count= %u", Id(),
                  MaximumPageCount, PageCount);
        low = MaximumAllocateSize - MinimizeAllocateSize;
        if (low < MinimizeAllocateSize)
            low = MinimizeAllocateSize;
        if (low > TotalBufferSize)
            low = TotalBufferSize;
        pageLimit = MaximumPageCount != 0 && PageCount >= MaximumPageCount;
        DbgPrintf(2, "Pipe=%lx Low size = %lld ", Id(), LL(low));
    }
    if (low == 0)
        return;
    if (pageLimit)
        WaitFreeAndPageCount(low, 1);
    else
        WaitFree(low);
}

void CExtPipe::WaitFree(int64_t size)
{
    DbgPrintf(2, "Pipe=%lx WaitFree==> size=%lld", Id(), LL(size));
    {
        KwSectionLock lock(pipeMutex);
        // No more than the pipe holds can ever be free.
        if (size > TotalBufferSize)
            size = TotalBufferSize;
        if (size != 0 && FreeSize < size) {
            DbgPrintf(2, "Pipe=%lx need to wait ", Id());
            while (!blBroken && FreeSize < size) {
                WriteWaitSize = size;
                WaitPageCount = 0;
                freeReady.Wait(pipeMutex);
            }
            WriteWaitSize = 0;
        }
    }
    DbgPrintf(2, "Pipe=%lx WaitFree<== ", Id());
}

void CExtPipe::WaitFreeAndPageCount(int64_t size, uint32_t pages)
{
    DbgPrintf(2, "Pipe=%lx WaitFreeAndPageCount==> size=%lld page=%u", Id(), LL(size), pages);
    {
        KwSectionLock lock(pipeMutex);
        if (size > TotalBufferSize)
            size = TotalBufferSize;
        // Waits only when both room and pages are short, and wakes only
        // when both are there again.
        if (size != 0 && FreeSize < size && pages < PageCount) {
            DbgPrintf(2, "Pipe=%lx need to wait ", Id());
            while (!blBroken && !(FreeSize >= size && (pages == 0 || PageCount <= pages))) {
                WriteWaitSize = size;
                WaitPageCount = pages;
                freeReady.Wait(pipeMutex);
            }
            WriteWaitSize = 0;
            WaitPageCount = 0;
        }
    }
    DbgPrintf(2, "Pipe=%lx WaitFree<== ", Id());
}

void CExtPipe::WaitData(int64_t size)
{
    DbgPrintf(2, "Pipe=%lx WaitData==> size=%lld", Id(), LL(size));
    {
        KwSectionLock lock(pipeMutex);
        if (size != 0 && DataSize < size) {
            while (!blBroken && !blWriterEnded && DataSize < size) {
                ReadWaitSize = size;
                dataReady.Wait(pipeMutex);
            }
            ReadWaitSize = 0;
        }
    }
    DbgPrintf(2, "Pipe=%lx WaitData<== ", Id());
}

bool CExtPipe::EnlargeBuffer(uint32_t)
{
    DbgPrintf(2, "Pipe=%lx  ==>Enlarge buffer", Id());
    bool ok = false;
    BlockNode* node = nullptr;
    {
        KwSectionLock lock(pipeMutex);
        ok = !blFileMode && pRingHead != nullptr;
    }
    if (ok) {
        node = NewBlock();
        ok = node != nullptr;
    }
    if (ok) {
        KwSectionLock lock(pipeMutex);
        // The free gap may lie inside the writer's block, between the
        // writer and the unread data ahead of it; a block inserted after
        // it would land in the data. Then wait until the reader is between
        // two reads and move that data's tail (reader's offset to the
        // block's end) to the same place in the new block, which follows
        // this one: the reader continues there, the writer gains a block.
        blEnlargeWaiting = true;
        while (ReaderAheadInWriterBlock() && blReaderCopying && !blBroken)
            freeReady.Wait(pipeMutex);
        blEnlargeWaiting = false;
        if (blBroken) {
            ok = false;
        } else if (ReaderAheadInWriterBlock()) {
            std::memcpy(node->data + ReadOffset, ReadBlock->data + ReadOffset,
                        static_cast<size_t>(BlockSize - ReadOffset));
            InsertAfter(ReadBlock, node);
            ReadBlock = node;
        } else {
            InsertAfter(WriteBlock, node);
        }
        if (ok) {
            node = nullptr;
            TotalBufferSize += BlockSize;
            FreeSize += BlockSize;
            DbgPrintf(2, "Pipe=%lx Graw size Total=%lld Free=%lld Data=%lld", Id(),
                      LL(TotalBufferSize), LL(FreeSize), LL(DataSize));
        }
    }
    FreeBlock(node);
    DbgPrintf(2, "Pipe=%lx  <==Enlarge buffer ret=%d", Id(), ok ? 1 : 0);
    return ok;
}

void CExtPipe::IncreasePageCount()
{
    KwSectionLock lock(pipeMutex);
    // A reader that took the page out before the writer counted it in has
    // already counted it off.
    if (PageCountDebt != 0)
        PageCountDebt -= 1;
    else
        PageCount += 1;
    DbgPrintf(2, "Pipe=%lx IncreasePageCount after=%u", Id(), PageCount);
}

void CExtPipe::DecreasePageCount()
{
    bool wakeWriter;
    {
        KwSectionLock lock(pipeMutex);
        if (PageCount != 0)
            PageCount -= 1;
        else
            PageCountDebt += 1;  // counted in by the writer right after
        DbgPrintf(2, "Pipe=%lx DecreasePageCount after=%u", Id(), PageCount);
        wakeWriter = TakeWriterWakeUp();
    }
    if (wakeWriter) {
        DbgPrintf(2, "Pipe=%lx Set write data ready", Id());
        freeReady.Signal();
    }
}

void CExtPipe::SetMaximumPageCount(uint32_t n)
{
    DbgPrintf(2, "Pipe=%lx SetMaximumPageCount=%u", Id(), n);
    KwSectionLock lock(pipeMutex);
    MaximumPageCount = n;
}

CExtPipe::Sizes CExtPipe::GetSizes() const
{
    KwSectionLock lock(pipeMutex);
    return Sizes{TotalBufferSize,
                 FreeSize,
                 DataSize,
                 RequestedMinimumSize,
                 MinimizeAllocateSize,
                 MaximumAllocateSize,
                 BlockSize,
                 MemoryThreshold,
                 blFileMode,
                 PageCount,
                 MaximumPageCount,
                 WriteWaitSize,
                 WaitPageCount};
}

bool CExtPipe::CreateMappingFile(int64_t)
{
    fileDescriptor = OpenAnonymousFile();
    if (fileDescriptor < 0) {
        DbgPrintf(1, "Pipe=%lx cannot create the temporary file: %s", Id(), std::strerror(errno));
        return false;
    }
    blFileMode = true;
    return true;
}

void CExtPipe::CloseMappingFile()
{
    if (fileDescriptor >= 0)
        close(fileDescriptor);
    fileDescriptor = -1;
    blFileMode = false;
}

// pwrite and pread carry their own offset, so the writer and the reader
// share the descriptor without a seek to keep together with the transfer.
bool CExtPipe::WriteMappingFile(const uint8_t* data, int64_t length, int64_t offset)
{
    while (length > 0) {
        const ssize_t done =
            pwrite(fileDescriptor, data, static_cast<size_t>(length), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        offset += done;
        length -= done;
    }
    return true;
}

bool CExtPipe::ReadMappingFile(uint8_t* data, int64_t length, int64_t offset)
{
    while (length > 0) {
        const ssize_t done =
            pread(fileDescriptor, data, static_cast<size_t>(length), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;  // the data should be there: the file lost it
            return false;
        }
        data += done;
        offset += done;
        length -= done;
    }
    return true;
}
