// debug - MDBG, the image dumps and the tick count. The log-name table is
// the only shared state that logging changes; it is guarded because the
// JPEG decoder logs from the driver's read thread.
#include "frame/debug.h"

#include "frame/CreateBuffer.h"
#include "frame/tiff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

extern "C" {

// The debug word. Every entry point here reads it first and returns at once while it is 0; MDBGv,
// MDBG_IMGLv and DumpsOn copy it once, so all their tests see the same value.
uint32_t nDebugLevel = 0;
// LFOpenDebugFolder opens this folder while its first character is non-zero, and "." otherwise.
char DebugPath[LF_DEBUG_PATH_SIZE] = "";

}  // extern "C"

namespace {

constexpr const char* kDefaultLogName = "DebugLog.Log";
// 0x10000000 bytes is 268435456 (256 MiB). StartLog compares a log against it only on that name's
// first use in the process.
constexpr off_t kLogSizeLimit = 0x10000000;  // a larger log is emptied at first use

// Guards the three name-table variables below and the open-and-write of each message, so the
// writes of two threads' messages never interleave.
std::mutex g_logMutex;
// Each slot holds LF_LOG_NAME_MAX + 1 = 50 bytes: 49 characters and the zero. MDBGv drops longer
// names before they get here, so the snprintf into a slot never cuts a name.
char g_logNames[LF_LOG_NAMES][LF_LOG_NAME_MAX + 1];
int g_logNameCount = 0;
// The index of the most recently used slot, or -1 before the first message. LogNameSlot tests it
// before scanning, so a run of messages to one log skips the loop.
int g_lastLogName = -1;

// Closes on scope exit, so every path out of MDBGv and LFWriteDump releases its descriptors. A
// value of -1 means there is nothing to close.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The slot of a name, stored on first use; -1 when the table is full.
int LogNameSlot(const char* pName, bool* pFirstUse)
{
    *pFirstUse = false;
    if (g_lastLogName >= 0 && std::strcmp(g_logNames[g_lastLogName], pName) == 0)
        return g_lastLogName;
    for (int i = 0; i < g_logNameCount; ++i)
        if (std::strcmp(g_logNames[i], pName) == 0)
            return g_lastLogName = i;
    // With all 50 slots taken, a new name gets -1 and its messages are dropped, while the names
    // already stored keep working. *pFirstUse is set only when a name is stored, so StartLog runs
    // once per name per process.
    if (g_logNameCount == LF_LOG_NAMES)
        return -1;
    std::snprintf(g_logNames[g_logNameCount], sizeof g_logNames[0], "%s", pName);
    *pFirstUse = true;
    return g_lastLogName = g_logNameCount++;
}

void WriteText(int fd, const char* pText)
{
    LFWriteText(fd, pText, std::strlen(pText));
}

// A new log of the process: an over-large file is emptied first.
void StartLog(int fd)
{
    // When the size check or ftruncate fails, the old contents stay and the note is not written.
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > kLogSizeLimit && ftruncate(fd, 0) == 0)
        WriteText(fd, "Delete the previous log data.\n");
    const time_t now = time(nullptr);
    struct tm local;
    char stamp[64] = "";
    // asctime_r needs at least 26 bytes, and 64 covers that. If localtime_r fails, stamp stays
    // empty and the line carries no time.
    if (localtime_r(&now, &local) != nullptr)
        asctime_r(&local, stamp);
    WriteText(fd, "\nStart time:\t");
    WriteText(fd, stamp);
    WriteText(fd, "\n");
}

// Resets ni to a value-initialised NIDATA, then fills only the mode, size and resolutions that
// LFWriteTiffAt reads. The mode and dpi are narrowed to 16 bits.
void DescribeDump(NIDATA& ni, int32_t lWidth, int32_t lHeight, int32_t lMode, int32_t lXDpi,
                  int32_t lYDpi)
{
    ni = NIDATA{};
    ni.OutImage.OutMode = static_cast<uint16_t>(lMode);
    ni.OutImage.ImageWidth = static_cast<uint32_t>(lWidth);
    ni.OutImage.ImageHeight = static_cast<uint32_t>(lHeight);
    ni.InImage.XRes = static_cast<uint16_t>(lXDpi);
    ni.InImage.YRes = static_cast<uint16_t>(lYDpi);
}

// Only bit 30 decides. The level bits play no part in MDBG_IMG and MDBG_IMG2.
bool DumpsOn()
{
    const uint32_t word = nDebugLevel;
    return word != 0 && (word & LF_DEBUG_DUMPS) != 0;
}

}  // namespace

// Example: the word 0x80000002 and the message LF_LV_DETAIL (0x80000003). Level 2 < 3 fails the
// first test, but both carry bit 31, so the message passes. LF_LV_TIME has level 0, so it passes
// for any non-zero word.
bool LFDebugLevelPasses(uint32_t ulDebugWord, uint32_t ulLevel)
{
    if ((ulDebugWord & LF_DEBUG_LEVEL_MASK) >= (ulLevel & LF_DEBUG_LEVEL_MASK))
        return true;
    return (ulLevel & LF_DEBUG_INTERFACE) != 0 && (ulDebugWord & LF_DEBUG_INTERFACE) != 0;
}

// Loops over partial writes. On an error or a zero-length write it stops silently, so a message
// can end cut short.
void LFWriteText(int fd, const char* pText, size_t nLength)
{
    while (nLength > 0) {
        const ssize_t n = write(fd, pText, nLength);
        if (n <= 0)
            return;
        pText += n;
        nLength -= static_cast<size_t>(n);
    }
}

// Takes ownership of fd: when it is rejected, fd is closed here. The check runs fstat on the
// descriptor already opened, so the folder checked is the folder that the later *at calls use.
int LFKeepTrustedFolder(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st;
    const uid_t user = geteuid();
    if (fstat(fd, &st) != 0 || (st.st_uid != user && st.st_uid != 0) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int LFOpenDebugFolder()
{
    const char* pFolder = DebugPath[0] != '\0' ? DebugPath : ".";
    return LFKeepTrustedFolder(open(pFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void LFWriteDump(const void* pData, const NIDATA& ni, const char* pName)
{
    if (pName == nullptr || pName[0] == '\0')
        return;
    Fd folder{LFOpenDebugFolder()};
    if (folder.fd >= 0)
        LFWriteTiffAt(folder.fd, pName, pData, ni);
}

extern "C" {

// Tests the word before va_start, so a call costs one load while logging is off.
void MDBG(uint32_t ulLevel, const char* pLogName, const char* pPrefix, const char* pFormat, ...)
{
    if (nDebugLevel == 0)
        return;
    va_list args;
    va_start(args, pFormat);
    MDBGv(ulLevel, pLogName, pPrefix, pFormat, args);
    va_end(args);
}

}  // extern "C"

void MDBGv(uint32_t ulLevel, const char* pLogName, const char* pPrefix, const char* pFormat,
           va_list args)
{
    const uint32_t word = nDebugLevel;
    if (word == 0)
        return;
    if (pLogName == nullptr || pLogName[0] == '\0')
        pLogName = kDefaultLogName;
    // Names of 50 or more characters are dropped, not cut, so two long names cannot share one
    // slot.
    if (strnlen(pLogName, LF_LOG_NAME_MAX + 1) > LF_LOG_NAME_MAX)
        return;
    if (!LFDebugLevelPasses(word, ulLevel))
        return;

    // Format before taking the lock: one write per message.
    char local[1024];
    char* pText = local;
    int nLength = 0;
    // vsnprintf consumes args, so a copy is kept for a second pass. Example: a 1500-character
    // message returns 1500 ≥ 1024, so 1501 bytes are allocated and the message is formatted again.
    // On a malloc failure or a format error the text becomes empty, but the prefix is still
    // written. A null pFormat writes only the prefix.
    if (pFormat != nullptr) {
        va_list again;
        va_copy(again, args);
        nLength = std::vsnprintf(local, sizeof local, pFormat, args);
        if (nLength >= static_cast<int>(sizeof local)) {
            pText = static_cast<char*>(std::malloc(static_cast<size_t>(nLength) + 1));
            if (pText != nullptr)
                std::vsnprintf(pText, static_cast<size_t>(nLength) + 1, pFormat, again);
        }
        va_end(again);
        if (pText == nullptr || nLength < 0) {
            if (pText != local)
                std::free(pText);
            pText = local;
            nLength = 0;
        }
    }

    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        bool firstUse;
        const int slot = LogNameSlot(pLogName, &firstUse);
        if (slot >= 0) {
            Fd folder{LFOpenDebugFolder()};
            // openat is relative to the folder descriptor. O_NOFOLLOW refuses a log that is a
            // symbolic link, and 0600 applies only when the file is created.
            Fd file{folder.fd < 0
                        ? -1
                        : openat(folder.fd, g_logNames[slot],
                                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
            if (file.fd >= 0) {
                if (firstUse)
                    StartLog(file.fd);
                if (pPrefix != nullptr)
                    WriteText(file.fd, pPrefix);
                LFWriteText(file.fd, pText, static_cast<size_t>(nLength));
            }
        }
    }
    // The heap copy is freed after the lock is released, keeping the locked section short.
    if (pText != local)
        std::free(pText);
}

extern "C" {

// Example: lWidth 100 in mode 1 gives BytesPerLine 12, and the writer then uses 12 * 8 = 96 as the
// width.
void MDBG_IMG(const void* pData, int32_t lWidth, int32_t lHeight, int32_t lMode, int32_t lDpi,
              const char* pName)
{
    if (!DumpsOn())
        return;
    NIDATA ni;
    DescribeDump(ni, lWidth, lHeight, lMode, lDpi, lDpi);
    if (lMode == LF_DUMP_BW) {
        ni.OutImage.BW.Mode = 1;
        ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>(lWidth / 8);
    }
    LFWriteDump(pData, ni, pName);
}

void MDBG_IMGLv(uint32_t ulLevel, const void* pData, int32_t lWidth, int32_t lHeight, int32_t lXDpi,
                int32_t lYDpi, int32_t lMode, const char* pName)
{
    const uint32_t word = nDebugLevel;
    if (word == 0 || pName == nullptr || pName[0] == '\0' || pData == nullptr || lHeight <= 0 ||
        lWidth <= 0 || (word & LF_DEBUG_DUMPS) == 0 || (word & LF_DEBUG_LEVEL_MASK) < ulLevel)
        return;
    NIDATA ni;
    // Keeps the three low bits; for example 0x12 becomes 2, gray.
    lMode &= 7;
    DescribeDump(ni, lWidth, lHeight, lMode, lXDpi, lYDpi);
    // Unlike MDBG_IMG, this rounds up: lWidth 100 gives 13 bytes a row and a width of 104.
    if (lMode == LF_DUMP_BW) {
        ni.OutImage.BW.Mode = 1;
        ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>((lWidth + 7) / 8);
    }
    LFWriteDump(pData, ni, pName);
}

void MDBG_IMG2(unsigned char** ppRows, int32_t lWidth, int32_t lHeight, int32_t lMode, int32_t lDpi,
               const char* pName)
{
    if (!DumpsOn() || ppRows == nullptr || lWidth < 0 || lHeight < 0)
        return;
    // Colour rows hold three bytes a pixel, so width 640 gives 1920 bytes. Sizes are kept in 64
    // bits and refused above INT32_MAX, because MUCCreateArray takes an int.
    const int64_t nRow = lMode == LF_DUMP_COLOR ? int64_t{3} * lWidth : int64_t{lWidth};
    const int64_t nBytes = nRow * lHeight;
    unsigned char* pImage = nullptr;
    if (nBytes > INT32_MAX || !MUCCreateArray(static_cast<int>(nBytes), &pImage))
        return;
    // The rows are gathered into one block because the writer takes contiguous data. Each
    // ppRows[y] must hold nRow bytes.
    for (int32_t y = 0; y < lHeight; ++y)
        std::memcpy(pImage + nRow * y, ppRows[y], static_cast<size_t>(nRow));
    NIDATA ni;
    DescribeDump(ni, lWidth, lHeight, lMode, lDpi, lDpi);
    LFWriteDump(pImage, ni, pName);
    MUCDeleteArray(&pImage);
}

void MGetTickCount(int32_t* plMilliseconds)
{
    if (nDebugLevel == 0 || plMilliseconds == nullptr)
        return;
    struct timespec now;
    uint64_t ms = 0;
    // Milliseconds of the monotonic clock are cut to their low 32 bits, which wrap about every
    // 49.7 days. If the clock read fails, the function writes 0.
    if (clock_gettime(CLOCK_MONOTONIC, &now) == 0)
        ms =
            static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    *plMilliseconds = static_cast<int32_t>(static_cast<uint32_t>(ms));
}

// Writes nothing into the buffer and always returns 0.
int32_t GetLibVersion(uint32_t, char*)
{
    return 0;
}

int32_t GetOSVersion(char* pBuffer, void*, int32_t* plStatus)
{
    static const char kText[] = "This code does not support this not Windows OS.";
    static_assert(sizeof kText == 48, "the text and its zero are 48 bytes");
    // Copies all 48 bytes, the zero included, so a non-null buffer must hold at least 48. The
    // return value is 0 whatever happens.
    if (pBuffer != nullptr)
        std::memcpy(pBuffer, kText, sizeof kText);
    if (plStatus != nullptr)
        *plStatus = SS_FUNCTIONUNSPPORTED;
    return 0;
}

}  // extern "C"
