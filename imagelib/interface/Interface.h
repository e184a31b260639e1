// Interface - start-up, shut-down and the debug settings.
//
//   InitializeLib, TerminateLib, SetDebugMode, IdentifyProductSetting (lumenforge.h)
//   DebugVarInitilize, SetFixedFolder     set the debug word and folder
//   GetLinuxUserPath, GetCurrentPath      "/home/<user>" and the library's own folder
//   ReadIniFile, ReadConfFile             "Lumenforge.ini" style and Debug.conf readers
//   StringToDword                         strict decimal or 0x-hex text to 32 bits
//   IsMMX, GetTWAINDebugMode, LFExceptionFilter, LFAddExceptionString   platform stubs
//
// The INI file in the current folder and /tmp/DrvLog/Debug.conf steer
// logging and page dumps, so start-up honours them only when they are
// owned by the user (or root) and not writable by group or others.
#pragma once

#include "lumenforge.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

enum {
    LF_INI_LINE_SIZE = 260,  // INI lines: 259 characters and the zero
    LF_CONF_LINE_SIZE = 1024,
    LF_USER_PATH_SIZE = 25,  // "/home/" and at most 18 characters of the name
    LF_USER_NAME_MAX = 18
};

extern "C" {

LF_API int32_t DebugVarInitilize(int32_t lLevel, const char* pFolder);
LF_API int32_t SetFixedFolder(const char* pFolder);
LF_API int32_t GetLinuxUserPath(char* pBuffer);
LF_API int32_t GetCurrentPath(uint32_t ulSize, char* pBuffer);
// Type 'i' stores a 32-bit number (plSize must be at least 4), type 's'
// the value text, cut to the caller's *plSize bytes. 0, or ERR_ILLEGALDATA.
LF_API int32_t ReadIniFile(const char* pPath, const char* pSection, const char* pKey, void* pOut,
                           int32_t* plSize, char cType);
// Type 0 a decimal number, 1 the text, 2 StringToDword of the text;
// 0, or -1015 when a text does not fit.
LF_API int32_t ReadConfFile(const char* pKey, void* pOut, uint8_t byType, uint32_t ulSize);
LF_API uint32_t StringToDword(const char* pText);

LF_API int32_t IsMMX(void);
LF_API int32_t GetTWAINDebugMode(void);
LF_API int32_t LFExceptionFilter(void* pInfo);
LF_API void LFAddExceptionString(const char* pText);

}  // extern "C"

// InitializeLib calls not yet matched by TerminateLib.
extern int32_t nLFInitializeCount;

// The modules' resets, in their order; g_lfResetModules is the seam that
// tests replace to record them.
void LFResetModules();
extern void (*g_lfResetModules)();

// The INI reader on an open file.
int32_t LFReadIniStream(FILE* pFile, const char* pSection, const char* pKey, void* pOut,
                        int32_t* plSize, char cType);
// The Debug.conf reader on an open file; pOut holds ulSize zero bytes.
int32_t LFReadConfStream(FILE* pFile, const char* pKey, void* pOut, uint8_t byType,
                         uint32_t ulSize);
// Opens a configuration file for reading when it is a regular file owned
// by the user (or root) and not writable by group or others; else NULL.
FILE* LFOpenTrustedFile(const char* pPath);
// "/home/" and the user name cut to 18 characters.
void LFHomeFolderOf(const char* pUserName, char* pBuffer);
// The folder, with its final "/", of the first executable mapping in a
// /proc/<pid>/maps text that holds the address; "" when none does.
std::string LFLibraryFolderFromMaps(const std::string& maps, uintptr_t address);
// Copies text into DebugPath when it fits; false (DebugPath kept) otherwise.
bool LFSetDebugPath(const char* pText);
