// TextLines - numbers are read with strtoll, so a sign, blanks or trailing
// text are faults rather than silently dropped.
#include "TextLines.h"

#include <cerrno>
#include <cstdlib>

namespace aot {

namespace {

// The value of a lower-case hex digit, or -1 for anything else (upper-case 'A' to 'F' included),
// so HexBytes rejects it.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

void FailLine(const std::string& what)
{
    throw LineFault(what);
}

int64_t WholeNumber(const std::string& token, int64_t low, int64_t high, const char* what)
{
    // Cleared first because strtoll sets ERANGE on overflow but leaves errno unchanged on success.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(token.c_str(), &end, 10);
    // An empty token leaves end pointing at its terminator, so emptiness is tested on its own;
    // trailing text leaves end short of it.
    if (token.empty() || *end != '\0' || errno != 0)
        FailLine(std::string(what) + ": not a whole number: " + token);
    if (v < low || v > high)
        FailLine(std::string(what) + " " + token + " outside " + std::to_string(low) + ".." +
                 std::to_string(high));
    return v;
}

std::string HexBytes(const std::string& hex, const char* what)
{
    // 30 digits is the 15-byte cap; an odd count would leave half a byte.
    if (hex.size() % 2 != 0 || hex.empty() || hex.size() > 30)
        FailLine(std::string(what) + ": 1 to 15 bytes in lower-case hex: " + hex);
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            FailLine(std::string(what) + ": not lower-case hex: " + hex);
        if (hi == 0 && lo == 0)
            FailLine(std::string(what) + ": a zero byte: " + hex);
        // For example, "7f" gives 7 * 16 + 15 = 127.
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

bool ReadLines(std::istream& in, const std::string& source, std::string& error,
               const std::function<void(const std::string&)>& line,
               const std::function<void()>& end)
{
    int32_t lineNo = 0;
    try {
        for (std::string text; std::getline(in, text);) {
            ++lineNo;
            line(text);
        }
        lineNo = 0;
        end();
    } catch (const LineFault& e) {
        // A fault in line() names the line being read, counted from 1.
        error = source + ":" + std::to_string(lineNo) + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace aot
