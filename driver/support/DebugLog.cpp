// Configuration, start and end of the debug log; DbgPrintf, DbgDump and the
// raw-dump files.
#include "support/DebugLog.h"

#include "support/DbgPrint.h"
#include "support/DriverLine.h"
#include "support/KwThread.h"
#include "support/TrustedPath.h"
#include "support/Utility.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <sys/utsname.h>
#include <unistd.h>

uint32_t gdwDebugLevel = 0;
char szSavePath[256] = "";
char szLogFile[256] = "";
bool blDebugInitialized = false;
CDbgPrint *pDbg = nullptr;

namespace {

const char kConfigFolder[] = "/tmp/DrvLog";
const char kConfigFile[] = "/tmp/DrvLog/Debug.conf";
const char kDefaultSavePath[] = "/tmp/DrvLog/";
const char kLogFileName[] = "KWDrv.txt";
constexpr int kConfigLineSize = 1024;

// Set when the SavePath folder passed the trust check: dumps go there.
bool g_savePathTrusted = false;

// Reads DebugLevel, SavePath and BufferedLog from a trusted Debug.conf.
void ReadConfiguration(uint32_t *buffered)
{
    if (!IsTrustedDirectory(kConfigFolder))
        return;
    FILE *file = OpenTrustedConfig(kConfigFile);
    if (!file)
        return;
    char line[kConfigLineSize + 1];
    while (std::fgets(line, sizeof line, file)) {
        char key[256], value[256];
        if (std::sscanf(line, "%255s %255s", key, value) != 2)
            continue;
        if (std::strcmp(key, "DebugLevel") == 0)
            gdwDebugLevel = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        else if (std::strcmp(key, "SavePath") == 0)
            std::snprintf(szSavePath, sizeof szSavePath, "%s", value);
        else if (std::strcmp(key, "BufferedLog") == 0)
            *buffered = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    }
    std::fclose(file);
}

// The SavePath folder is trusted (checked without its final "/", so a
// symlink is seen as one).
bool IsTrustedSavePath()
{
    char folder[sizeof szSavePath];
    std::snprintf(folder, sizeof folder, "%s", szSavePath);
    size_t n = std::strlen(folder);
    while (n > 1 && folder[n - 1] == '/')
        folder[--n] = '\0';
    return n > 0 && IsTrustedDirectory(folder);
}

} // namespace

void InitializeDbg(void *)
{
    if (blDebugInitialized)
        return;

    // A new start reads the configuration afresh: no file means level 0.
    gdwDebugLevel = 0;
    uint32_t buffered = 1;
    std::snprintf(szSavePath, sizeof szSavePath, "%s", kDefaultSavePath);
    ReadConfiguration(&buffered);

    size_t n = std::strlen(szSavePath);
    if (n == 0 || szSavePath[n - 1] != '/') {
        if (n + 1 < sizeof szSavePath) {
            szSavePath[n] = '/';
            szSavePath[n + 1] = '\0';
        } else {
            gdwDebugLevel = 0; // no room for the separator: no usable folder
        }
    }
    const int m = std::snprintf(szLogFile, sizeof szLogFile, "%s%s", szSavePath, kLogFileName);
    if (m < 0 || static_cast<size_t>(m) >= sizeof szLogFile) {
        szLogFile[0] = '\0';
        gdwDebugLevel = 0;
    }
    DetectCPUSpeed();

    // An untrusted or missing folder gets nothing: no log, no dumps.
    g_savePathTrusted = gdwDebugLevel != 0 && IsTrustedSavePath();
    if (!g_savePathTrusted)
        gdwDebugLevel = 0;

    try {
        pDbg = new CDbgPrint(szLogFile,
                             buffered != 0 ? (CDbgPrint::kFlagTime | CDbgPrint::kFlagIds |
                                              CDbgPrint::kFlagBuffered)
                                           : (CDbgPrint::kFlagTime | CDbgPrint::kFlagIds),
                             gdwDebugLevel);
    } catch (const std::bad_alloc &) {
        pDbg = nullptr;
    }
    DumpSystemEnvironmentToLog();
    blDebugInitialized = true;
}

void TerminateDbg(void)
{
    delete pDbg;
    pDbg = nullptr;
    blDebugInitialized = false;
}

int DbgPrintf(uint32_t level, const char *format, ...)
{
    if (gdwDebugLevel < level)
        return 0;
    va_list args;
    va_start(args, format);
    int n = 0;
    if (pDbg) {
        n = pDbg->ThreadvPrintf(GetCurrentKwThreadId(), level, format, args);
    } else if (szLogFile[0] != '\0' && g_savePathTrusted) {
        // No logger (its creation failed, or the log was ended): append
        // the line directly.
        const int fd = OpenDebugFile(szLogFile, false);
        if (fd >= 0) {
            n = vdprintf(fd, format, args);
            WriteAll(fd, "\n", 1);
            close(fd);
        }
    }
    va_end(args);
    return n < 0 ? 0 : n;
}

void DbgDump(uint32_t level, const void *data, uint32_t length)
{
    if (gdwDebugLevel < level || length == 0 || data == nullptr)
        return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    for (uint32_t offset = 0; offset < length; offset += 16) {
        char line[8 + 16 * 3 + 1];
        int n = std::snprintf(line, sizeof line, "%04x : ", offset);
        for (uint32_t i = offset; i < length && i < offset + 16; ++i)
            n += std::snprintf(line + n, sizeof line - n, "%02x ", bytes[i]);
        DbgPrintf(level, "%s", line);
    }
}

void DumpSystemEnvironmentToLog(void)
{
    // With the second line's texts the log starts with the first export's
    // own line.
    if (kSecondLineLogTexts || gdwDebugLevel < 1)
        return;
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    DbgPrintf(1, "============Debug Start============");
    DbgPrintf(1, "Date: %d/%d/%d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    DbgPrintf(1, "Process ID: %x", static_cast<unsigned>(GetCurrentKwProcessId()));
    struct utsname system = {};
    if (uname(&system) != 0) {
        system.sysname[0] = '\0';
        system.release[0] = '\0';
    }
    DbgPrintf(1, "%s: Version %s", system.sysname, system.release);
}

bool DbgNewThread(unsigned long threadId)
{
    return pDbg && pDbg->NewThreadColumn(threadId);
}

bool DbgDelThread(unsigned long threadId)
{
    return pDbg && pDbg->DeleteThreadColumn(threadId);
}

namespace {

// A dump name is a plain file name inside the SavePath folder.
bool IsPlainFileName(const char *name)
{
    return name && name[0] != '\0' && name[0] != '.' && std::strchr(name, '/') == nullptr;
}

} // namespace

bool AppendDebugRawFile(const char *name, const void *data, uint32_t length)
{
    if (!g_savePathTrusted || !IsPlainFileName(name))
        return false;
    return CDbgPrint::DebugSaveFileBin(name, data, length, CDbgPrint::kSaveRelative | CDbgPrint::kSaveAppend);
}

bool DeleteDebugRawFile(const char *name)
{
    if (!g_savePathTrusted || !IsPlainFileName(name))
        return false;
    return CDbgPrint::DebugSaveFileBin(name, nullptr, 0, CDbgPrint::kSaveRelative | CDbgPrint::kSaveAnew);
}
