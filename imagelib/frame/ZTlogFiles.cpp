// ZTlogFiles - appending lines to the utility module's log files. A log
// named a.txt is the file "\a.txt" of the trusted debug folder; the path
// DebugPath + "\" + name must fit 255 bytes. Lines are cut at 255
// characters, the Line forms keeping their final "\n".
#include "frame/ZTlogDebug.h"

#include "frame/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// This character is put before every log name. To openat it is part of the file's name inside the
// folder, not a separator.
constexpr char kLogPrefix = '\\';
// 255 is the most characters a finished line keeps, and the most bytes DebugPath plus the prefixed
// name may take.
constexpr size_t kLineLimit = ZT_TEXT_SIZE - 1;

// Owns one descriptor appending to a file in the debug folder. fd_ stays -1 when any step of Open
// fails, and the destructor closes it only when it is open.
class LogFile {
public:
    explicit LogFile(const char* pName) { Open(pName); }
    ~LogFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // Copying is deleted so that two objects never close the same descriptor.
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    void Write(const std::string& text) const { LFWriteText(fd_, text.data(), text.size()); }

private:
    void Open(const char* pName)
    {
        if (pName == nullptr)
            return;
        const std::string name = std::string(1, kLogPrefix) + pName;
        // Example: a 250-byte DebugPath and the name "a.txt" give 250 + 6 = 256 > 255, so nothing
        // is opened and the callers return ZT_FILE_OPEN_FAILED.
        if (std::strlen(DebugPath) + name.size() > kLineLimit)
            return;
        const int nFolder = LFOpenDebugFolder();
        if (nFolder < 0)
            return;
        // Creates the file with mode 0600 when absent and appends otherwise. O_NOFOLLOW makes the
        // open fail on a symbolic link. The file descriptor stays valid after the folder's
        // descriptor is closed below.
        fd_ = openat(nFolder, name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                     0600);
        close(nFolder);
    }

    int fd_ = -1;
};

// The line: tag prefix, message, cut to the limit with the newline kept.
template <typename Text>
Text FinishLine(Text line, bool newline)
{
    // With a newline, one character is kept free for it: a 300-character line becomes 254
    // characters plus "\n", 255 in all. Without one, the line is cut to 255. For std::wstring the
    // count is in wide characters, so the UTF-8 written later can be longer than 255 bytes.
    const size_t nLimit = newline ? kLineLimit - 1 : kLineLimit;
    if (line.size() > nLimit)
        line.resize(nLimit);
    if (newline)
        line.push_back('\n');
    return line;
}

__attribute__((format(printf, 5, 0))) int AppendNarrow(const char* pName, const char* pTag,
                                                       int nWithTag, bool newline,
                                                       const char* pFormat, va_list args)
{
    const LogFile file(pName);
    if (!file.IsOpen())
        return ZT_FILE_OPEN_FAILED;
    std::string line;
    // A NULL tag is written as "(null)"; the tag "abc" gives the prefix "[abc_y] ".
    if (nWithTag != 0)
        line = std::string("[") + (pTag != nullptr ? pTag : "(null)") + "_y] ";
    char message[ZT_TEXT_SIZE] = "";
    // vsnprintf cuts the message at 255 characters. A formatting error leaves the message empty,
    // and a NULL format writes only the prefix.
    if (pFormat != nullptr && std::vsnprintf(message, sizeof message, pFormat, args) < 0)
        message[0] = '\0';
    line += message;
    file.Write(FinishLine(line, newline));
    return ZT_OK;
}

// UTF-8 of wide characters (code points); invalid ones are dropped.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (const wchar_t wc : text) {
        const uint32_t c = static_cast<uint32_t>(wc);
        // Each code point becomes 1 to 4 bytes by range; for example U+00E9 gives 0xC3 0xA9.
        // Surrogates and values from 0x110000 up, including negative wchar_t values after the
        // cast, are skipped.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

int AppendWide(const char* pName, const char* pTag, int nWithTag, bool newline,
               const wchar_t* pFormat, va_list args)
{
    // The folder must convert, though the file is then opened by its
    // narrow name.
    wchar_t folder[ZT_WIDE_NAME_SIZE];
    // A failed converter open or conversion returns its code before any file is opened. The
    // converted folder is not used afterwards.
    const int nConverted = ZTBig5ToWide(DebugPath, folder, ZT_WIDE_NAME_SIZE);
    if (nConverted != ZT_OK)
        return nConverted;
    const LogFile file(pName);
    if (!file.IsOpen())
        return ZT_FILE_OPEN_FAILED;
    wchar_t prefix[ZT_TEXT_SIZE];
    if (nWithTag != 0)
        ZTprintfW(prefix, ZT_TEXT_SIZE, L"[%s_y] ", pTag != nullptr ? pTag : "(null)");
    else
        ZTprintfW(prefix, ZT_TEXT_SIZE, L"");
    std::wstring line(prefix);
    wchar_t message[ZT_TEXT_SIZE] = L"";
    if (pFormat != nullptr && std::vswprintf(message, ZT_TEXT_SIZE, pFormat, args) < 0)
        message[ZT_TEXT_SIZE - 1] = L'\0';
    line += message;
    file.Write(Utf8(FinishLine(line, newline)));
    return ZT_OK;
}

}  // namespace

extern "C" {

// The four exported forms differ only in the newline flag and narrow or wide formatting. Each one
// brackets a single helper call with va_start and va_end.
int ZTAppendAsciiToLogFileA(const char* pName, const char* pTag, int nWithTag, const char* pFormat,
                            ...)
{
    va_list args;
    va_start(args, pFormat);
    const int nResult = AppendNarrow(pName, pTag, nWithTag, false, pFormat, args);
    va_end(args);
    return nResult;
}

int ZTAppendAsciiLineToLogFileA(const char* pName, const char* pTag, int nWithTag,
                                const char* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    const int nResult = AppendNarrow(pName, pTag, nWithTag, true, pFormat, args);
    va_end(args);
    return nResult;
}

int ZTAppendAsciiToLogFileW(const char* pName, const char* pTag, int nWithTag,
                            const wchar_t* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    const int nResult = AppendWide(pName, pTag, nWithTag, false, pFormat, args);
    va_end(args);
    return nResult;
}

int ZTAppendAsciiLineToLogFileW(const char* pName, const char* pTag, int nWithTag,
                                const wchar_t* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    const int nResult = AppendWide(pName, pTag, nWithTag, true, pFormat, args);
    va_end(args);
    return nResult;
}

}  // extern "C"
