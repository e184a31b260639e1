// debug - the levelled text log, image dumps and their settings.
//
//   nDebugLevel, DebugPath     the debug word and folder (set by start-up and
//                              SetDebugMode)
//   MDBG(level, logName, prefix, format, ...)   one log message
//   MDBG_IMG, MDBG_IMGLv, MDBG_IMG2             TIFF dumps (debug word bit 30)
//   MGetTickCount(&ms)                          millisecond ticks for timing lines
//   GetLibVersion, GetOSVersion                 version helpers
//   IsMatch, FindFile, EraseFileEx              star patterns and old-file removal
//
// The debug word: bits 0-27 the level, bit 30 dumps, bit 31 interface
// messages; 0 switches everything off and every call costs one test. A
// message is written when the word's level is at least the message's, or
// when both carry bit 31. Files go to DebugPath (the current folder when
// empty), which is honoured only when it is owned by the user (or root)
// and not writable by group or others; files are created mode 0600 and
// never through a symbolic link.
//
// Log lines of the library begin "[%s:%d] %s" with the source unit's name,
// the line and the function, as in
//     MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s In\n", "Interface", __LINE__, __func__);
// The empty log name stands for "DebugLog.Log".
#pragma once

#include "lumenforge.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    LF_DEBUG_LEVEL_MASK = 0x0FFFFFFF,
    LF_DEBUG_DUMPS = 0x40000000,      // debug word: TIFF dumps on
    LF_DEBUG_INTERFACE = 0x80000000,  // debug word and message: interface mark
    LF_LV_TIME = 0x80000000,          // elapsed-time lines: whenever logging is on
    LF_LV_INTERFACE = 0x80000001,     // exported functions: entry, exit, argument errors
    LF_LV_MODULE = 0x80000002,        // module functions behind them
    LF_LV_DETAIL = 0x80000003         // 0x80000003 to 0x80000006: argument and state details
};

enum {
    LF_DEBUG_PATH_SIZE = 256,  // DebugPath: 255 characters and the zero
    LF_LOG_NAME_MAX = 49,      // longest log name
    LF_LOG_NAMES = 50,         // log names a process can use
    LF_DUMP_GRAY = 2,          // dump modes (as OutImage.OutMode)
    LF_DUMP_BW = 1,
    LF_DUMP_COLOR = 4
};

extern "C" {

LF_API extern uint32_t nDebugLevel;
LF_API extern char DebugPath[LF_DEBUG_PATH_SIZE];

void MDBG(uint32_t ulLevel, const char* pLogName, const char* pPrefix, const char* pFormat, ...)
    __attribute__((format(printf, 4, 5)));

// mode 1 black-and-white (width / 8 bytes a row, width cut to whole bytes),
// 2 gray, 4 colour; written when bit 30 is set.
void MDBG_IMG(const void* pData, int32_t lWidth, int32_t lHeight, int32_t lMode, int32_t lDpi,
              const char* pName);
// As MDBG_IMG, also needing the word's level (bit 31 aside) at least ulLevel;
// black-and-white rows are (width + 7) / 8 bytes.
void MDBG_IMGLv(uint32_t ulLevel, const void* pData, int32_t lWidth, int32_t lHeight, int32_t lXDpi,
                int32_t lYDpi, int32_t lMode, const char* pName);
// An image held as separate rows (gray or colour).
void MDBG_IMG2(unsigned char** ppRows, int32_t lWidth, int32_t lHeight, int32_t lMode, int32_t lDpi,
               const char* pName);

// Writes nothing while logging is off.
void MGetTickCount(int32_t* plMilliseconds);

int32_t GetLibVersion(uint32_t ulSize, char* pBuffer);
int32_t GetOSVersion(char* pBuffer, void* pUnused, int32_t* plStatus);

int32_t IsMatch(const char* pPattern, const char* pText);
int32_t FindFile(const char* pPattern, const char* pFileName);
int32_t EraseFileEx(const char* pPathPattern, int32_t lLength, int32_t lDays);

}  // extern "C"

// MDBG with the arguments as a va_list. The prefix is written as it is.
void MDBGv(uint32_t ulLevel, const char* pLogName, const char* pPrefix, const char* pFormat,
           va_list args) __attribute__((format(printf, 4, 0)));
// The message level rule of MDBG.
bool LFDebugLevelPasses(uint32_t ulDebugWord, uint32_t ulLevel);
// The debug folder opened for *at calls, or -1 when it is missing or not
// trusted (owner other than the user or root, or group/other writable).
int LFOpenDebugFolder();
// fd when the folder open there is owned by the user or root and not
// writable by group or others; otherwise closes it (unless already -1) and
// answers -1.
int LFKeepTrustedFolder(int fd);
// Writes all of the text, stopping at the first failed write.
void LFWriteText(int fd, const char* pText, size_t nLength);
// Writes a dump described by ni into the debug folder.
void LFWriteDump(const void* pData, const NIDATA& ni, const char* pName);
