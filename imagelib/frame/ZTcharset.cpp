// ZTcharset - BIG5 to wide-character conversion for the wide log and
// chart functions, through a replaceable converter so tests can make
// opening or converting fail.
#include "frame/ZTlogDebug.h"

#include <cstring>

namespace {

const ZTCharsetConverter kIconv = {iconv_open, iconv, iconv_close};
const ZTCharsetConverter* g_converter = &kIconv;

}  // namespace

void ZTSetCharsetConverter(const ZTCharsetConverter* pConverter)
{
    g_converter = pConverter != nullptr ? pConverter : &kIconv;
}

int ZTBig5ToWide(const char* pText, wchar_t* pWide, size_t nCapacity)
{
    const ZTCharsetConverter& c = *g_converter;
    const iconv_t cd = c.open("WCHAR_T", "BIG5");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return ZT_CONVERTER_OPEN_FAILED;
    char* pIn = const_cast<char*>(pText);
    size_t nInLeft = std::strlen(pText) + 1;
    char* pOut = reinterpret_cast<char*>(pWide);
    size_t nOutLeft = nCapacity * sizeof(wchar_t);
    const size_t nDone = c.convert(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
    c.close(cd);
    if (nDone == static_cast<size_t>(-1) || nInLeft != 0)
        return ZT_CONVERSION_FAILED;
    return ZT_OK;
}
