// The logger: line layout, the ring shared with the writer thread, and the
// file writes.
#include "support/DbgPrint.h"

#include "support/DebugLog.h"
#include "support/KwThread.h"
#include "support/TrustedPath.h"
#include "support/Utility.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

constexpr uint32_t kPathSize = 512;
constexpr useconds_t kPollMicroseconds = 10;

} // namespace

CDbgPrint::CDbgPrint(const char *fileName, uint32_t flags, uint32_t level)
    : m_level(level), m_timeColumn(flags & kFlagTime), m_idColumn(flags & kFlagIds),
      m_buffered(flags & kFlagBuffered)
{
    // A null name becomes an empty string, and a longer name is cut to 255 characters.
    std::snprintf(m_fileName, sizeof m_fileName, "%s", fileName ? fileName : "");
    for (auto &column : m_columns)
        column.store(0, std::memory_order_relaxed);
    // An inert logger returns here with no buffer or thread. Every later method checks m_level
    // before it touches either.
    if (m_level == 0)
        return;

    // Column 0 is taken by the constructing thread. ColumnOf also returns 0 for any thread that is
    // not registered.
    m_columns[0].store(GetCurrentKwThreadId(), std::memory_order_relaxed);
    // Direct mode formats one line at a time, so it needs only one line's worth of buffer.
    m_bufferSize = m_buffered ? kRingSize : kLineSize;
    m_buffer = new (std::nothrow) char[m_bufferSize];
    bool ok = m_buffer != nullptr;
    if (ok && m_buffered) {
        unsigned long threadId;
        ok = CreateKwThread(&m_writerThread, &CDbgPrint::DebugPrintThread, this, &threadId);
    }
    if (!ok) {
        delete[] m_buffer;
        throw std::bad_alloc();
    }
}

CDbgPrint::~CDbgPrint()
{
    if (m_level == 0)
        return;
    if (m_buffered) {
        // The writer drains the ring before it leaves, so the last lines
        // (often the ones that explain a failure) reach the file.
        m_stop.store(true, std::memory_order_release);
        // The writer thread must finish before m_buffer is freed below, because it reads from the
        // ring.
        WaitKwThread(&m_writerThread);
        DestroyKwThread(&m_writerThread);
    }
    delete[] m_buffer;
}

int CDbgPrint::ColumnOf(unsigned long threadId) const
{
    for (int i = 0; i < kColumns; ++i)
        if (m_columns[i].load(std::memory_order_relaxed) == threadId)
            return i;
    return 0;
}

bool CDbgPrint::NewThreadColumn(unsigned long threadId)
{
    if (m_level == 0)
        return false;
    for (int i = 0; i < kColumns; ++i) {
        unsigned long expected = 0;
        // The compare-exchange claims the first free slot (0) atomically. The call returns false
        // when all eight slots are taken.
        if (m_columns[i].compare_exchange_strong(expected, threadId, std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool CDbgPrint::DeleteThreadColumn(unsigned long threadId)
{
    for (int i = 0; i < kColumns; ++i) {
        unsigned long expected = threadId;
        // Thread id 0 is refused because 0 marks a free slot, and clearing it would report success
        // for an empty slot.
        if (threadId != 0 &&
            m_columns[i].compare_exchange_strong(expected, 0, std::memory_order_relaxed))
            return true;
    }
    return false;
}

uint32_t CDbgPrint::FormatLine(char *dest, int column, const char *format, va_list args)
{
    // Room for the message: the line less the prefixes, CR LF and the NUL.
    int n = 0;
    if (m_idColumn)
        n += std::snprintf(dest + n, kLineSize - n, "%x-%lx:",
                           static_cast<unsigned>(GetCurrentKwProcessId()), GetCurrentKwThreadId());
    if (m_timeColumn)
        n += std::snprintf(dest + n, kLineSize - n, "%.3f : ", MyGetTickCount());
    // Each column indents by four spaces, so column 2 gives eight spaces.
    for (int i = 0; i < column * 4; ++i)
        dest[n++] = ' ';

    // For example, with n = 20 the room is 234 and the message gets at most 233 characters. CR LF
    // then fills offsets 253 and 254, and the NUL sits at 255, the last byte of the line.
    const int room = static_cast<int>(kLineSize) - n - 2; // message + NUL
    int m = std::vsnprintf(dest + n, room, format, args);
    if (m < 0)
        m = 0;
    // vsnprintf returns the length it wanted, not the length it wrote, so m is clamped to what
    // actually fits.
    if (m > room - 1)
        m = room - 1; // cut, never overrun
    n += m;
    dest[n++] = '\r';
    dest[n++] = '\n';
    dest[n] = '\0';
    return static_cast<uint32_t>(n);
}

int CDbgPrint::ThreadvPrintf(unsigned long threadId, uint32_t level, const char *format,
                             va_list args)
{
    if (m_level == 0 || m_level < level)
        return 0;
    const int column = ColumnOf(threadId);

    // The print lock lets only one thread produce into the ring at a time. That keeps the write
    // offset read below valid until CheckUpdate advances it.
    KwSectionLock print(m_printLock);
    uint32_t length;
    if (m_buffered) {
        WaitFreeSpace();
        uint32_t writeOffset;
        {
            KwSectionLock ring(m_ringLock);
            writeOffset = m_writeOffset;
        }
        // Formatting happens outside the ring lock, so the writer thread can keep draining
        // meanwhile.
        length = FormatLine(m_buffer + writeOffset, column, format, args);
        CheckUpdate(length);
    } else {
        length = FormatLine(m_buffer, column, format, args);
        // Direct mode opens and appends to the file once per line.
        DebugSaveFileBin(m_fileName, m_buffer, length, kSaveAppend);
    }
    return static_cast<int>(length);
}

int CDbgPrint::ThreadPrintf(unsigned long threadId, uint32_t level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = ThreadvPrintf(threadId, level, format, args);
    va_end(args);
    return n;
}

int CDbgPrint::Printf(uint32_t level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = ThreadvPrintf(GetCurrentKwThreadId(), level, format, args);
    va_end(args);
    return n;
}

int CDbgPrint::Print(uint32_t level, const char *text)
{
    // Passing the text through "%s" keeps any '%' in it literal.
    return Printf(level, "%s", text);
}

bool CDbgPrint::HasFreeSpace()
{
    KwSectionLock ring(m_ringLock);
    const uint32_t r = m_readOffset;
    const uint32_t w = m_writeOffset;
    // A gap of more than one line is required, so w can never reach r. Equal offsets would make
    // the ring look empty.
    if (w < r)
        return r - w > kLineSize; // the line ends before the unread data
    // Not wrapped: a line always fits before the end. It may make the
    // write offset wrap to 0, which must not land on unread data at 0
    // (the ring would then look empty).
    const bool mayWrap = m_bufferSize - w < 2 * kLineSize;
    return !(mayWrap && r == 0);
}

void CDbgPrint::WaitFreeSpace()
{
    while (!HasFreeSpace())
        usleep(kPollMicroseconds);
}

void CDbgPrint::CheckUpdate(uint32_t length)
{
    KwSectionLock ring(m_ringLock);
    // The length excludes the NUL, so the next line overwrites it. For example, with the write
    // offset at 0x7FF80, 128 bytes are left, so the offset wraps to 0 and the wrap mark becomes
    // 128.
    m_writeOffset += length;
    const uint32_t left = m_bufferSize - m_writeOffset;
    if (left < kLineSize) {
        m_writeOffset = 0;
        m_wrapMark = left;
    }
}

void CDbgPrint::DrainRing()
{
    uint32_t r, e, mark;
    {
        KwSectionLock ring(m_ringLock);
        r = m_readOffset;
        e = m_writeOffset;
        mark = m_wrapMark;
    }
    // Equal offsets mean nothing is unread.
    if (r == e)
        return;
    if (r > e) { // the writer wrapped: the tail, then the start
        // The tail ends at bufferSize minus the wrap mark, which skips the unused bytes left at
        // the wrap.
        DebugSaveFileBin(m_fileName, m_buffer + r, m_bufferSize - r - mark, kSaveAppend);
        DebugSaveFileBin(m_fileName, m_buffer, e, kSaveAppend);
    } else {
        DebugSaveFileBin(m_fileName, m_buffer + r, e - r, kSaveAppend);
    }
    // The read offset advances only after the bytes are in the file, so the producer never reuses
    // data that has not been written.
    KwSectionLock ring(m_ringLock);
    m_readOffset = e;
    if (r > e)
        m_wrapMark = 0;
}

void *CDbgPrint::DebugPrintThread(void *self)
{
    CDbgPrint *logger = static_cast<CDbgPrint *>(self);
    logger->m_exited.store(false);
    for (;;) {
        // The stop flag is read before draining, so a line finished before stop was set still goes
        // out in the final pass.
        const bool stop = logger->m_stop.load(std::memory_order_acquire);
        logger->DrainRing();
        if (stop)
            break;
        usleep(kPollMicroseconds);
    }
    logger->m_exited.store(true);
    return nullptr;
}

bool CDbgPrint::DebugSaveFileBin(const char *path, const void *data, uint32_t length,
                                 uint32_t flags)
{
    char fullPath[kPathSize];
    if (flags & kSaveRelative) {
        const int n = std::snprintf(fullPath, sizeof fullPath, "%s%s", szSavePath, path);
        // Truncation is caught from the snprintf length rather than opening a shortened path.
        if (n < 0 || static_cast<size_t>(n) >= sizeof fullPath)
            return false;
        path = fullPath;
    }
    // Only the low byte selects the mode, and the relative flag 0x100 does not affect it.
    const bool anew = (flags & 0xFF) == kSaveAnew;
    // Writing anew with no data deletes the file, and the result is whether unlink succeeded.
    if (anew && length == 0)
        return unlink(path) == 0;
    const int fd = OpenDebugFile(path, anew);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, data, length);
    // The descriptor is closed whether or not the write succeeded.
    close(fd);
    return ok;
}
