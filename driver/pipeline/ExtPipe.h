// CExtPipe: the single-writer, single-reader byte pipe between the worker
// threads of a scan job.
//
// The bytes live in a ring of 2 MiB memory blocks that grows on demand up
// to the pipe's maximum, or, when free memory at construction is below the
// pipe's minimum, in one anonymous temporary file of the maximum size. A
// writer waits while the pipe is full, a reader while it holds too little.
// The pipe also counts whole pages held in it, so a writer can hold back
// while a page cache is full.
//
// Sizes: the minimum and the maximum are rounded to whole blocks, each
// gaining a block when already whole (0 -> 2 MiB, 4 MiB -> 6 MiB).
//
// Failure: a pipe whose file cannot be written or read, or that is asked
// to take a single write it can never hold, is broken: Write and Read
// answer false from then on and every waiter wakes. Callers turn false
// into an error of the job.
//
// End: the thread that writes a pipe marks it when it ends. From then on a
// Read is served from what the pipe holds and answers false at once when
// that is too little (a waiting reader wakes), so no reader waits for a
// thread that is gone.
#pragma once

#include "pipeline/BatchScanSettings.h"
#include "support/KwThread.h"

#include <cstdint>

class CExtPipe {
public:
    static constexpr int64_t kBlockSize = 2 * 1024 * 1024;

    // Throws std::bad_alloc when the initial ring or the temporary file
    // cannot be had (nothing is left allocated then).
    CExtPipe(const BatchScanSettingsRecord& settings, int64_t minimum, int64_t maximum);
    ~CExtPipe();
    CExtPipe(const CExtPipe&) = delete;
    CExtPipe& operator=(const CExtPipe&) = delete;

    // Empties the pipe and sizes it anew (memory ring or file); not while
    // threads use it. Throws like the constructor.
    bool Reset(int64_t minimum, int64_t maximum);
    // Free memory the pipe may use, in bytes: free memory from meminfo
    // shared by the divider, at most the hard limit.
    int64_t InitialThresholdValues();

    // Writes n bytes (a null source only advances); blocks while there is
    // no room. False when the pipe is or becomes broken.
    bool Write(uint32_t n, const uint8_t* source);
    // Reads n bytes (a null destination drops them); blocks until they are
    // there, unless blNoWaitRead is set or the writer has ended: then
    // false, nothing consumed. False as well when the pipe is broken.
    bool Read(uint32_t n, uint8_t* destination);

    bool IsBufferFull(uint32_t n);  // less than n bytes free
    // The room held or still to grow is below the minimum, or the page
    // limit is reached.
    bool IsHighUsage();
    // Blocks the writer until the pipe has room for a new page.
    void WaitToLowUsage();
    void WaitFree(int64_t size);
    void WaitFreeAndPageCount(int64_t size, uint32_t pages);
    void WaitData(int64_t size);
    // Adds one block regardless of the maximum (writer only). False when
    // memory is short or the pipe is a file.
    bool EnlargeBuffer(uint32_t n);

    // Pages held: the writer counts an end of page in after writing it,
    // the reader counts it off after taking it out. A count-off that comes
    // first (the count stays at 0) cancels the count-in that follows.
    void IncreasePageCount();
    void DecreasePageCount();
    void SetMaximumPageCount(uint32_t n);

    void DeleteBuffer();

    bool IsBroken() const;

    // The writing thread ends: no byte comes after those held. Writes are
    // still taken (a job end may add a last packet for the reader).
    void MarkWriterEnded();
    bool IsWriterEnded() const;

    // A consistent view of the counters, for logs and tests.
    struct Sizes {
        int64_t total, free, data;
        int64_t requestedMinimum, minimum, maximum, blockSize, memoryThreshold;
        bool fileMode;
        uint32_t pageCount, maximumPageCount;
        // A blocked writer's wait: the room it waits for (0: no writer
        // waits) and the page count it waits to fall to (0: none).
        int64_t writerWaitSize;
        uint32_t writerWaitPages;
    };
    Sizes GetSizes() const;

    // Set by the reader around one Read to make it fail instead of block.
    uint8_t blNoWaitRead = 0;

private:
    struct BlockNode {
        BlockNode* next;
        uint8_t* data;
    };

    void ResetLocked();
    bool CreateMappingFile(int64_t size);
    void CloseMappingFile();
    bool WriteMappingFile(const uint8_t* data, int64_t length, int64_t offset);
    bool ReadMappingFile(uint8_t* data, int64_t length, int64_t offset);
    static BlockNode* NewBlock();
    static void FreeBlock(BlockNode* node);
    void InsertAfter(BlockNode* where, BlockNode* node);
    void GrowForWrite(uint32_t n);
    bool ReaderAheadInWriterBlock() const;
    template <typename Step>
    bool WalkRing(BlockNode*& block, int64_t& offset, uint32_t n, Step step);
    bool CopyIn(BlockNode*& block, int64_t& offset, uint32_t n, const uint8_t* source);
    bool CopyOut(BlockNode*& block, int64_t& offset, uint32_t n, uint8_t* destination);
    bool TakeWriterWakeUp();
    void MarkBroken();
    unsigned long Id() const;

    BlockNode* pRingHead = nullptr;
    int64_t TotalBufferSize = 0;
    int64_t FreeSize = 0;
    int64_t DataSize = 0;
    int64_t RequestedMinimumSize = 0;
    int64_t MaximumAllocateSize = 0;
    int64_t MinimizeAllocateSize = 0;
    int64_t BlockSize = kBlockSize;
    uint32_t PipeMemoryUsageDivider;
    int64_t PipeDiskModeHardLimit;
    BlockNode* ReadBlock = nullptr;
    int64_t ReadOffset = 0;
    BlockNode* WriteBlock = nullptr;
    int64_t WriteOffset = 0;
    KwCondition dataReady;
    KwCondition freeReady;
    int64_t ReadWaitSize = 0;
    int64_t WriteWaitSize = 0;
    mutable KwMutex pipeMutex;
    int fileDescriptor = -1;
    bool blFileMode = false;
    int64_t MemoryThreshold = 0;
    uint32_t MaximumPageCount = 0;
    uint32_t PageCount = 0;
    uint32_t WaitPageCount = 0;
    uint32_t PageCountDebt = 0;  // pages counted off before they were counted in
    bool blBroken = false;
    bool blWriterEnded = false;
    bool blReaderCopying = false;   // a Read copies outside the lock
    bool blEnlargeWaiting = false;  // EnlargeBuffer waits for that copy to end
};
