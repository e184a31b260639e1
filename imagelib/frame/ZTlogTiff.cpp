// ZTlogTiff - TIFF dumps of the utility module through the replaceable
// hooks fnpSaveTiffA and fnpSaveTiffW. Dumps are named DebugPath +
// "0007_x.tif" (index 7) or DebugPath + "x.tif" (no index) and written
// into the trusted debug folder. The wide form has no name builder, so it
// writes nothing.
#include "frame/ZTlogDebug.h"

#include "frame/debug.h"
#include "frame/tiff.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kIndexDigitsFormatWidth = 4;

// The dump's name inside the folder; false when it does not fit.
bool DumpName(char* pBuffer, size_t nSize, int nIndex, const char* pName)
{
    const int n = nIndex == ZT_NO_INDEX ? std::snprintf(pBuffer, nSize, "%s", pName)
                                        : std::snprintf(pBuffer, nSize, "%0*d_%s",
                                                        kIndexDigitsFormatWidth, nIndex, pName);
    return n >= 0 && static_cast<size_t>(n) < nSize;
}

NIDATA DumpRecord(int nWidth, int nHeight, int nDpi, int nBits)
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.OutImage.OutMode = nBits == 8 ? LF_DUMP_GRAY : nBits == 24 ? LF_DUMP_COLOR : LF_DUMP_BW;
    ni.OutImage.ImageWidth = static_cast<uint32_t>(nWidth);
    ni.OutImage.ImageHeight = static_cast<uint32_t>(nHeight);
    ni.InImage.XRes = ni.InImage.YRes = static_cast<uint16_t>(nDpi);
    ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>((static_cast<int64_t>(nWidth) + 7) / 8);
    return ni;
}

}  // namespace

extern "C" {

ZTSaveTiffFuncA fnpSaveTiffA = ZTSaveTiffA;
ZTSaveTiffFuncW fnpSaveTiffW = ZTSaveTiffW;

// A non-empty folder without a final "/" gets one, so the file lands inside.
char* ZTNameLogTiffFullNameA(char* pBuffer, int nIndex, const char* pName)
{
    if (pBuffer == nullptr)
        return nullptr;
    pBuffer[0] = '\0';
    if (pName == nullptr)
        return pBuffer;
    char name[ZT_TEXT_SIZE];
    if (!DumpName(name, sizeof name, nIndex, pName))
        return pBuffer;
    const size_t nFolder = std::strlen(DebugPath);
    const char* pSeparator = nFolder > 0 && DebugPath[nFolder - 1] != '/' ? "/" : "";
    const int n = std::snprintf(pBuffer, ZT_TEXT_SIZE, "%s%s%s", DebugPath, pSeparator, name);
    if (n < 0 || n >= ZT_TEXT_SIZE)
        pBuffer[0] = '\0';
    return pBuffer;
}

wchar_t* ZTNameLogTiffFullNameW(wchar_t*, int, const wchar_t*)
{
    return nullptr;
}

int ZTSaveTiffA(const void* pData, int nWidth, int nHeight, int nDpi, int nBits, int nIndex,
                const char* pName)
{
    char fullName[ZT_TEXT_SIZE];
    char name[ZT_TEXT_SIZE];
    if (ZTNameLogTiffFullNameA(fullName, nIndex, pName)[0] == '\0' ||
        !DumpName(name, sizeof name, nIndex, pName))
        return ZT_OK;
    const int nFolder = LFOpenDebugFolder();
    if (nFolder < 0)
        return ZT_OK;
    LFWriteTiffAt(nFolder, name, pData, DumpRecord(nWidth, nHeight, nDpi, nBits));
    close(nFolder);
    return ZT_OK;
}

int ZTSaveTiffW(const void* pData, int nWidth, int nHeight, int nDpi, int nBits, int nIndex,
                const wchar_t* pName)
{
    NIDATA ni = DumpRecord(nWidth, nHeight, nDpi, nBits);
    wchar_t fullName[ZT_TEXT_SIZE];
    // No wide name builder: SaveTifW gets no name and writes nothing.
    const wchar_t* pFull = ZTNameLogTiffFullNameW(fullName, nIndex, pName);
    SaveTifW(const_cast<void*>(pData), &ni, reinterpret_cast<const char*>(pFull));
    return ZT_OK;
}

void ZTReplaceSaveTiffFunctionA(ZTSaveTiffFuncA pFunction)
{
    fnpSaveTiffA = pFunction != nullptr ? pFunction : ZTSaveTiffA;
}

void ZTReplaceSaveTiffFunctionW(ZTSaveTiffFuncW pFunction)
{
    fnpSaveTiffW = pFunction != nullptr ? pFunction : ZTSaveTiffW;
}

int ZTPrintToScreenW(void)
{
    return ZT_NOT_PROVIDED;
}

}  // extern "C"
