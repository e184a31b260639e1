// ZTprintf - formatting into text that can itself serve as a format
// string: the formatted text (at most 255 characters) is copied with every
// '%' doubled, as far as the destination holds it.
#include "frame/ZTlogDebug.h"

#include <cstdarg>
#include <cstdio>

namespace {

// A '%' that does not fit with its double ends the copy.
template <typename Char>
Char* EscapePercent(Char* pDest, int nSize, const Char* pText)
{
    const int nRoom = nSize - 1;  // places before the terminator
    int n = 0;
    for (; *pText != 0; ++pText) {
        const int nTake = *pText == '%' ? 2 : 1;
        if (n + nTake > nRoom)
            break;
        for (int i = 0; i < nTake; ++i)
            pDest[n++] = *pText;
    }
    pDest[n] = 0;
    return pDest;
}

}  // namespace

extern "C" {

char* ZTprintf(char* pDest, int nSize, const char* pFormat, ...)
{
    if (nSize <= 0 || pDest == nullptr)
        return nullptr;
    char text[ZT_TEXT_SIZE] = "";
    if (pFormat != nullptr) {
        va_list args;
        va_start(args, pFormat);
        if (std::vsnprintf(text, sizeof text, pFormat, args) < 0)
            text[0] = '\0';
        va_end(args);
    }
    return EscapePercent(pDest, nSize, text);
}

wchar_t* ZTprintfW(wchar_t* pDest, int nSize, const wchar_t* pFormat, ...)
{
    if (nSize <= 0 || pDest == nullptr)
        return nullptr;
    wchar_t text[ZT_TEXT_SIZE] = L"";
    if (pFormat != nullptr) {
        va_list args;
        va_start(args, pFormat);
        // A text longer than the buffer fails as a whole: keep what was
        // written, terminated.
        if (std::vswprintf(text, ZT_TEXT_SIZE, pFormat, args) < 0)
            text[ZT_TEXT_SIZE - 1] = L'\0';
        va_end(args);
    }
    return EscapePercent(pDest, nSize, text);
}

}  // extern "C"
