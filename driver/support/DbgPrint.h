// CDbgPrint: the logger behind DbgPrintf.
//
// Direct mode formats each line into a 256-byte buffer and appends it to the
// file. Buffered mode formats each line into a 512 KiB ring under the print
// lock; a writer thread appends what the ring holds to the file. A line
// never splits across the end of the ring: it starts at least 256 bytes
// before the end, and the write offset wraps once fewer than 256 bytes are
// left, recording the unused tail as the wrap mark.
#pragma once

#include "support/KwThread.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <pthread.h>

class CDbgPrint {
public:
    static constexpr uint32_t kFlagTime = 0x1;     // "%.3f : " processor-time column
    static constexpr uint32_t kFlagIds = 0x2;      // "%x-%lx:" process and thread id
    static constexpr uint32_t kFlagBuffered = 0x4; // ring and writer thread
    static constexpr uint32_t kFlagUnused = 0x8;
    static constexpr uint32_t kRingSize = 0x80000;
    static constexpr uint32_t kLineSize = 256; // longest line, terminating NUL included
    static constexpr int kColumns = 8;
    // DebugSaveFileBin flags.
    static constexpr uint32_t kSaveRelative = 0x100; // path relative to szSavePath
    static constexpr uint32_t kSaveAnew = 1;         // low byte: write anew ("wb")
    static constexpr uint32_t kSaveAppend = 2;       // low byte: append ("a+b")

    // Level 0 makes an inert logger (no buffer, locks or thread). Throws
    // std::bad_alloc when the buffer or the writer thread cannot be had.
    CDbgPrint(const char *fileName, uint32_t flags, uint32_t level);
    ~CDbgPrint();
    CDbgPrint(const CDbgPrint &) = delete;
    CDbgPrint &operator=(const CDbgPrint &) = delete;

    int ThreadvPrintf(unsigned long threadId, uint32_t level, const char *format, va_list args)
        __attribute__((format(printf, 4, 0)));
    int ThreadPrintf(unsigned long threadId, uint32_t level, const char *format, ...)
        __attribute__((format(printf, 4, 5)));
    int Printf(uint32_t level, const char *format, ...) __attribute__((format(printf, 3, 4)));
    // Logs text as it stands (a '%' in it is not a conversion).
    int Print(uint32_t level, const char *text);

    bool NewThreadColumn(unsigned long threadId);
    bool DeleteThreadColumn(unsigned long threadId);

    // Writes data to path: with flag 0x100 path is relative to szSavePath;
    // low byte 1 writes the file anew (length 0 deletes it); anything else
    // appends. False when the file cannot be written.
    static bool DebugSaveFileBin(const char *path, const void *data, uint32_t length,
                                 uint32_t flags);

private:
    int ColumnOf(unsigned long threadId) const;
    uint32_t FormatLine(char *dest, int column, const char *format, va_list args)
        __attribute__((format(printf, 4, 0)));
    void WaitFreeSpace();
    bool HasFreeSpace();
    void CheckUpdate(uint32_t length);
    void DrainRing();
    static void *DebugPrintThread(void *self);

    uint32_t m_level;
    bool m_timeColumn;
    bool m_idColumn;
    bool m_buffered;
    char m_fileName[256];
    char *m_buffer = nullptr;
    uint32_t m_bufferSize = 0;

    // Ring offsets, guarded by m_ringLock.
    uint32_t m_readOffset = 0;
    uint32_t m_writeOffset = 0;
    uint32_t m_wrapMark = 0; // unused bytes at the end when the writer last wrapped

    pthread_t m_writerThread = 0;
    KwMutex m_ringLock;
    KwMutex m_printLock;
    std::atomic<unsigned long> m_columns[kColumns];
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_exited{false};
};
