/*
 * HomeFolder finds the home from HOME or the password database, and SwitchImageLibraryLogOn builds
 * "<home>/LF_LOG/" from it and hands that path to the image library's debug call when that call
 * was found.
 */
#include "ImageLibraryLog.h"

#include "BackendDebug.h"
#include "BackendPaths.h"
#include "LumenforgeBinding.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Level 2 messages with the image dumps (bit 30).
const uint32_t kImageLibraryLogLevel = 0x40000002;
const size_t kLogPathSize = 256;

// HOME, or the password entry's home folder; empty when neither is known.
std::string HomeFolder()
{
    const char *home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // The size hint may be -1 when the system sets no limit; 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd *result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return result->pw_dir;
    return "";
}

}  // namespace

bool IsTrustedDebugFolder(const char *path)
{
    struct stat st;
    // lstat, not stat, so a symbolic link to a directory is refused rather than followed.
    if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void SwitchImageLibraryLogOn()
{
    if (!IsTrustedDebugFolder(ActiveBackendPaths().drvLogFolder.c_str()) && g_DebugLevel < 1)
        return;
    std::string home = HomeFolder();
    if (home.empty()) {
        DBG(1, "LF Log Path : no home folder\n");
        return;
    }
    char path[kLogPathSize];
    int length = std::snprintf(path, sizeof path, "%s/%s/", home.c_str(), "LF_LOG");
    // A negative result or one reaching the buffer size means the path did not fit; no log path is
    // set then rather than a cut one.
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
        DBG(1, "LF Log Path : home folder too long\n");
        return;
    }
    DBG(DBG_ENTRY, "LF Log Path : %s\n", path);
    DBG(DBG_DETAIL, "=>SetDebugMode()\n");
    // Without the library's debug call the status is ERR_ILLEGALDATA, which is only logged.
    LF_MSG status = pfnSetDebugMode != nullptr ? pfnSetDebugMode(kImageLibraryLogLevel, path) : ERR_ILLEGALDATA;
    DBG(DBG_DETAIL, "<=SetDebugMode(), status = %ld\n", static_cast<long>(status));
}
