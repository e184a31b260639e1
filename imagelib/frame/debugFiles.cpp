// debug - star-pattern matching of file names and the removal of old
// files by pattern.
#include "frame/debug.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int32_t kLongestPathPattern = 1000;

struct DirCloser {
    DIR* dir;
    ~DirCloser()
    {
        if (dir != nullptr)
            closedir(dir);
    }
};

// Splits at the first "."; false when there is none.
bool SplitAtDot(const char* pName, std::string* pBase, std::string* pExtension)
{
    const char* pDot = std::strchr(pName, '.');
    if (pDot == nullptr)
        return false;
    pBase->assign(pName, pDot);
    pExtension->assign(pDot + 1);
    return true;
}

// Age in the library's calendar: 30-day months, 360-day years.
int AgeInDays(const struct tm& now, const struct tm& file)
{
    return now.tm_mday + 360 * (now.tm_year - file.tm_year) + 30 * (now.tm_mon - file.tm_mon) -
           file.tm_mday;
}

}  // namespace

extern "C" {

// The pieces before the last star are found in order, each searched from
// the summed length of the non-empty pieces before it and never before the
// previous piece's place; the piece after the last star must end the text
// (at or after that offset); an empty last piece matches anything.
int32_t IsMatch(const char* pPattern, const char* pText)
{
    if (pPattern == nullptr || pText == nullptr)
        return 0;
    const std::string pattern(pPattern);
    const std::string text(pText);
    if (pattern.size() == 1)
        return pattern == "*" || text == pattern ? 1 : 0;
    const size_t lastStar = pattern.rfind('*');
    if (lastStar == std::string::npos)
        return text == pattern ? 1 : 0;

    size_t offset = 0;
    size_t previous = 0;
    size_t start = 0;
    while (start <= lastStar) {
        const size_t star = pattern.find('*', start);
        const std::string piece = pattern.substr(start, star - start);
        start = star + 1;
        if (piece.empty())
            continue;
        const size_t found = text.find(piece, offset);
        if (found == std::string::npos || found < previous)
            return 0;
        previous = found;
        offset += piece.size();
    }
    const std::string last = pattern.substr(lastStar + 1);
    if (last.empty())
        return 1;
    if (text.size() < last.size() || text.size() - last.size() < offset)
        return 0;
    return text.compare(text.size() - last.size(), last.size(), last) == 0 ? 1 : 0;
}

int32_t FindFile(const char* pPattern, const char* pFileName)
{
    if (pPattern == nullptr || pFileName == nullptr)
        return 0;
    std::string patternBase, patternExtension, nameBase, nameExtension;
    if (!SplitAtDot(pPattern, &patternBase, &patternExtension) ||
        !SplitAtDot(pFileName, &nameBase, &nameExtension))
        return 0;
    return IsMatch(patternBase.c_str(), nameBase.c_str()) &&
                   IsMatch(patternExtension.c_str(), nameExtension.c_str())
               ? 1
               : 0;
}

// Removes the regular files of the pattern's folder whose names match and
// whose status change lies at least lDays back. Symbolic links and other
// kinds of entry are left alone.
int32_t EraseFileEx(const char* pPathPattern, int32_t lLength, int32_t lDays)
{
    if (lLength > kLongestPathPattern) {
        std::fputs("Length of filename is too long.\n", stderr);
        return -1;
    }
    if (pPathPattern == nullptr)
        return -1;
    const char* pSlash = std::strrchr(pPathPattern, '/');
    if (pSlash == nullptr)
        return -1;
    const std::string folder(pPathPattern, pSlash + 1);
    const char* pFilePattern = pSlash + 1;

    DirCloser dir{opendir(folder.c_str())};
    if (dir.dir == nullptr)
        return -1;
    const int folderFd = dirfd(dir.dir);
    const time_t nowTime = time(nullptr);
    struct tm now;
    if (gmtime_r(&nowTime, &now) == nullptr)
        return 0;
    while (struct dirent* pEntry = readdir(dir.dir)) {
        if (!FindFile(pFilePattern, pEntry->d_name))
            continue;
        struct stat st;
        struct tm changed;
        if (fstatat(folderFd, pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || gmtime_r(&st.st_ctime, &changed) == nullptr)
            continue;
        if (AgeInDays(now, changed) >= lDays)
            unlinkat(folderFd, pEntry->d_name, 0);
    }
    return 0;
}

}  // extern "C"
