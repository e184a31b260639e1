// Interface - the debug folder helpers, the INI and Debug.conf readers,
// StringToDword and the platform stubs.
#include "interface/Interface.h"

#include "frame/debug.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The fixed file that ReadConfFile reads keys from.
constexpr const char* kDriverConfPath = "/tmp/DrvLog/Debug.conf";
// LFReadConfStream returns this when a text value had to be cut to fit.
constexpr int32_t kConfValueTooLong = -1015;

// Closes the file when the scope ends on any return path; a null file is allowed.
struct FileCloser {
    FILE* file;
    ~FileCloser()
    {
        if (file != nullptr)
            std::fclose(file);
    }
};

// Removes one trailing newline. A line longer than the buffer has none and is kept as read, and
// fgets hands its rest over as the next line.
void CutLineEnd(char* pLine)
{
    const size_t n = std::strlen(pLine);
    if (n > 0 && pLine[n - 1] == '\n')
        pLine[n - 1] = '\0';
}

bool IsSectionHeader(const char* pLine)
{
    const size_t n = std::strlen(pLine);
    // "[]" passes, with n == 2 and an empty name.
    return n >= 2 && pLine[0] == '[' && pLine[n - 1] == ']';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The value of a key line: the text after its last "=", which must stand
// after the first character. NULL for other lines.
const char* KeyLineValue(const char* pLine)
{
    // The "=" must stand after the first character, so "=x" is no key line. The value follows the
    // last "=", so "a=b=c" gives "c".
    if (pLine[0] == '\0' || std::strchr(pLine + 1, '=') == nullptr)
        return nullptr;
    return std::strrchr(pLine, '=') + 1;
}

// Skips every non-digit first, so "-5" reads as 5 and "x12" as 12. It needs room for 4 bytes,
// clamps at INT32_MAX, writes 4 bytes and sets *plSize to 4.
bool TakeNumber(const char* pValue, void* pOut, int32_t* plSize)
{
    while (*pValue != '\0' && !std::isdigit(static_cast<unsigned char>(*pValue)))
        ++pValue;
    if (*pValue == '\0' || *plSize < 4)
        return false;
    long number = std::strtol(pValue, nullptr, 10);
    if (number > INT32_MAX)
        number = INT32_MAX;
    const int32_t value = static_cast<int32_t>(number);
    std::memcpy(pOut, &value, sizeof value);
    *plSize = 4;
    return true;
}

// An empty value answers false so the search goes on. At most room - 1 characters and a terminator
// are written, and *plSize becomes the length only when the text fit; for example, room 4 and
// "abcdef" write "abc" and leave *plSize at 4. With room 0 nothing is written, yet it answers
// true.
bool TakeText(const char* pValue, void* pOut, int32_t* plSize)
{
    const size_t length = std::strlen(pValue);
    if (length == 0)
        return false;
    const int32_t room = *plSize;
    if (room > 0) {
        const size_t fits = static_cast<size_t>(room - 1);
        const size_t copy = length < fits ? length : fits;
        std::memcpy(pOut, pValue, copy);
        static_cast<char*>(pOut)[copy] = '\0';
    }
    if (static_cast<int64_t>(length) < room)
        *plSize = static_cast<int32_t>(length);
    return true;
}

}  // namespace

// Without a section every line is searched. The first key line whose value TakeNumber or TakeText
// accepts ends the search; lines they refuse are passed over. An unknown cType fails at the first
// matching key line.
int32_t LFReadIniStream(FILE* pFile, const char* pSection, const char* pKey, void* pOut,
                        int32_t* plSize, char cType)
{
    if (pFile == nullptr || pKey == nullptr || pOut == nullptr || plSize == nullptr)
        return ERR_ILLEGALDATA;
    const bool anySection = pSection == nullptr || pSection[0] == '\0';
    const size_t sectionLength = anySection ? 0 : std::strlen(pSection);
    const size_t keyLength = std::strlen(pKey);
    bool inSection = anySection;
    char line[LF_INI_LINE_SIZE];
    while (std::fgets(line, sizeof line, pFile) != nullptr) {
        CutLineEnd(line);
        if (line[0] == '\0')
            continue;
        if (!anySection && IsSectionHeader(line)) {
            // This is a prefix test ignoring case, so "[Scan2]" also enters section "Scan", and
            // any other header leaves the section.
            inSection = strncasecmp(line + 1, pSection, sectionLength) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const char* pValue = KeyLineValue(line);
        // Also a prefix test: key "Res" matches "Resolution=300".
        if (pValue == nullptr || strncasecmp(line, pKey, keyLength) != 0)
            continue;
        if (cType == 'i') {
            if (TakeNumber(pValue, pOut, plSize))
                return ERR_SUCCESS;
        } else if (cType == 's') {
            if (TakeText(pValue, pOut, plSize))
                return ERR_SUCCESS;
        } else {
            return ERR_ILLEGALDATA;
        }
    }
    return ERR_ILLEGALDATA;
}

// The file is opened read-only with close-on-exec and accepted only when it is a regular file,
// owned by the effective user or root, and not writable by group or others. The fstat checks run
// on the opened descriptor, so they concern the file that is read.
FILE* LFOpenTrustedFile(const char* pPath)
{
    const int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    const uid_t user = geteuid();
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != user && st.st_uid != 0) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* pFile = fdopen(fd, "r");
    // Once fdopen succeeds the FILE owns the descriptor and fclose closes it; only on failure is
    // it closed here.
    if (pFile == nullptr)
        close(fd);
    return pFile;
}

void LFHomeFolderOf(const char* pUserName, char* pBuffer)
{
    const char* pName = pUserName != nullptr ? pUserName : "";
    // The name is cut to LF_USER_NAME_MAX characters and the result to LF_USER_PATH_SIZE bytes; an
    // empty name gives "/home/".
    std::snprintf(pBuffer, LF_USER_PATH_SIZE, "/home/%.*s", static_cast<int>(LF_USER_NAME_MAX),
                  pName);
}

// Only lines with " r-xp " and a path count. The "low-high" hexadecimal range must hold the
// address, and the answer runs from the first to the last slash inclusive, so ".../lib/x/liblf.so"
// gives the folder with its trailing slash. It is empty when no line matches.
std::string LFLibraryFolderFromMaps(const std::string& maps, uintptr_t address)
{
    size_t start = 0;
    while (start < maps.size()) {
        size_t end = maps.find('\n', start);
        if (end == std::string::npos)
            end = maps.size();
        const std::string line = maps.substr(start, end - start);
        start = end + 1;
        if (line.find(" r-xp ") == std::string::npos || line.find('/') == std::string::npos)
            continue;
        char* pAfter = nullptr;
        const unsigned long long low = std::strtoull(line.c_str(), &pAfter, 16);
        if (pAfter == nullptr || *pAfter != '-')
            continue;
        const unsigned long long high = std::strtoull(pAfter + 1, nullptr, 16);
        if (address < low || address >= high)
            continue;
        const size_t firstSlash = line.find('/');
        const size_t lastSlash = line.rfind('/');
        return line.substr(firstSlash, lastSlash + 1 - firstSlash);
    }
    return std::string();
}

bool LFSetDebugPath(const char* pText)
{
    const size_t length = std::strlen(pText);
    // Text that cannot fit with its terminator is refused, and DebugPath keeps its old value.
    if (length >= sizeof DebugPath)
        return false;
    std::memcpy(DebugPath, pText, length + 1);
    return true;
}

// Lines read "key value", with spaces or tabs as blanks. The first line whose key matches ends the
// search, even when byType or ulSize lets nothing be written; the answer is 0 unless a text was
// cut.
int32_t LFReadConfStream(FILE* pFile, const char* pKey, void* pOut, uint8_t byType, uint32_t ulSize)
{
    char line[LF_CONF_LINE_SIZE];
    while (std::fgets(line, sizeof line, pFile) != nullptr) {
        if (char* pEnd = std::strrchr(line, '\n'))
            *pEnd = '\0';
        char* p = line;
        while (IsBlank(*p))
            ++p;
        char* pKeyStart = p;
        while (*p != '\0' && !IsBlank(*p))
            ++p;
        // The blank after the key is overwritten by the key's terminator, so the value starts one
        // character further on.
        const bool valueFollows = *p != '\0';
        *p = '\0';
        if (strcasecmp(pKeyStart, pKey) != 0)
            continue;
        char* pValue = valueFollows ? p + 1 : p;
        while (IsBlank(*pValue))
            ++pValue;
        char* pValueEnd = pValue;
        while (*pValueEnd != '\0' && !IsBlank(*pValueEnd))
            ++pValueEnd;
        *pValueEnd = '\0';

        const size_t length = std::strlen(pValue);
        if (byType == 0 && ulSize >= 4) {
            const int32_t value = static_cast<int32_t>(std::strtol(pValue, nullptr, 10));
            std::memcpy(pOut, &value, sizeof value);
        } else if (byType == 2 && ulSize >= 4) {
            const uint32_t value = StringToDword(pValue);
            std::memcpy(pOut, &value, sizeof value);
        } else if (byType == 1 && ulSize > 0) {
            const size_t copy = length < ulSize - 1 ? length : ulSize - 1;
            std::memcpy(pOut, pValue, copy);
            static_cast<char*>(pOut)[copy] = '\0';
            // For example, ulSize 4 and "abcd" leave "abc" and answer kConfValueTooLong.
            if (length + 1 > ulSize)
                return kConfValueTooLong;
        }
        break;
    }
    return 0;
}

extern "C" {

int32_t DebugVarInitilize(int32_t lLevel, const char* pFolder)
{
    nDebugLevel = static_cast<uint32_t>(lLevel);
    return SetFixedFolder(pFolder);
}

int32_t SetFixedFolder(const char* pFolder)
{
    // A folder too long for DebugPath is ignored. When DebugPath names nothing that exists, the
    // working directory replaces it; the answer is always 0.
    if (pFolder != nullptr)
        LFSetDebugPath(pFolder);
    if (access(DebugPath, F_OK) != 0) {
        char current[LF_DEBUG_PATH_SIZE];
        if (getcwd(current, sizeof current) != nullptr)
            LFSetDebugPath(current);
    }
    return 0;
}

int32_t GetLinuxUserPath(char* pBuffer)
{
    if (pBuffer == nullptr)
        return 0;
    struct passwd entry;
    struct passwd* pEntry = nullptr;
    // The buffer holds the strings getpwuid_r fills the entry with.
    char scratch[16384];
    // A user without an entry gets the empty name, as an empty "whoami" did.
    if (getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &pEntry) != 0)
        pEntry = nullptr;
    LFHomeFolderOf(pEntry != nullptr ? pEntry->pw_name : "", pBuffer);
    return 0;
}

// Copies at most ulSize - 1 characters into a zeroed buffer and answers the count copied. Any
// failure, including an exception from std::string, answers 0.
int32_t GetCurrentPath(uint32_t ulSize, char* pBuffer)
{
    if (pBuffer == nullptr || ulSize == 0)
        return 0;
    try {
        FILE* pFile = std::fopen("/proc/self/maps", "r");
        if (pFile == nullptr)
            return 0;
        FileCloser closer{pFile};
        std::string maps;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, pFile)) > 0)
            maps.append(chunk, n);
        const std::string folder =
            LFLibraryFolderFromMaps(maps, reinterpret_cast<uintptr_t>(&GetCurrentPath));
        if (folder.empty())
            return 0;
        std::memset(pBuffer, 0, ulSize);
        const size_t copy = folder.size() < ulSize - 1 ? folder.size() : ulSize - 1;
        std::memcpy(pBuffer, folder.data(), copy);
        return static_cast<int32_t>(copy);
    } catch (...) {
        return 0;
    }
}

int32_t ReadIniFile(const char* pPath, const char* pSection, const char* pKey, void* pOut,
                    int32_t* plSize, char cType)
{
    if (pPath == nullptr || pKey == nullptr || pOut == nullptr || plSize == nullptr)
        return ERR_ILLEGALDATA;
    FileCloser file{std::fopen(pPath, "r")};
    if (file.file == nullptr)
        return ERR_ILLEGALDATA;
    return LFReadIniStream(file.file, pSection, pKey, pOut, plSize, cType);
}

int32_t ReadConfFile(const char* pKey, void* pOut, uint8_t byType, uint32_t ulSize)
{
    if (pOut == nullptr || pKey == nullptr)
        return 0;
    // pOut is zeroed before the file is opened, so a missing file or key leaves zeros and still
    // answers 0.
    std::memset(pOut, 0, ulSize);
    FileCloser file{LFOpenTrustedFile(kDriverConfPath)};
    if (file.file == nullptr)
        return 0;
    return LFReadConfStream(file.file, pKey, pOut, byType, ulSize);
}

// Accepts "0x" with one to eight hexadecimal digits, or one to ten decimal digits up to
// 4294967295; anything else gives 0. For example, "0x1F" gives 31, while "0x" alone and "12a" give
// 0.
uint32_t StringToDword(const char* pText)
{
    if (pText == nullptr)
        return 0;
    const size_t length = std::strlen(pText);
    if (length > 1 && pText[0] == '0' && (pText[1] == 'x' || pText[1] == 'X')) {
        if (length < 3 || length > 10)
            return 0;
        uint32_t value = 0;
        for (size_t i = 2; i < length; ++i) {
            const char c = pText[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return 0;
            const uint32_t digit = std::isdigit(static_cast<unsigned char>(c))
                                       ? static_cast<uint32_t>(c - '0')
                                       : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
            value = value << 4 | digit;
        }
        return value;
    }
    if (length < 1 || length > 10)
        return 0;
    for (size_t i = 0; i < length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(pText[i])))
            return 0;
    // Ten-digit strings compare in numeric order by strcmp, so "4294967296" is refused as past the
    // 32-bit range.
    if (length == 10 && std::strcmp(pText, "4294967295") > 0)
        return 0;
    return static_cast<uint32_t>(std::strtoull(pText, nullptr, 10));
}

// The remaining functions give fixed answers or do nothing.
int32_t IsMMX(void)
{
    return 0;
}

int32_t GetTWAINDebugMode(void)
{
    return 1;
}

int32_t LFExceptionFilter(void*)
{
    return 0;
}

void LFAddExceptionString(const char*) {}

}  // extern "C"
