// ZTlogDebug - the utility module's log files, TIFF hooks, bar charts and
// escaping formatters.
//
//   ZTAppendAsciiToLogFileA/W, ZTAppendAsciiLineToLogFileA/W
//                                     append a line to "\" + name in DebugPath
//   ZTNameLogTiffFullNameA/W          dump names: DebugPath + "0007_x.tif"
//   ZTSaveTiffA/W, fnpSaveTiffA/W, ZTReplaceSaveTiffFunctionA/W
//                                     TIFF dumps through replaceable hooks
//   ZTHistogramOfIntDataWD/AD         a sequence drawn as a 1001 x 1001 chart
//   ZTprintf, ZTprintfW               formatted text with every '%' doubled
//   ZTPrintToScreenW                  not provided
//
// Files are written only into a trusted debug folder (LFOpenDebugFolder:
// owned by the user or root, not writable by others), created 0600 and
// never through a symbolic link. A folder given without a final "/" names
// the same folder. The wide forms first convert DebugPath (or the chart's
// name) from BIG5 with iconv; the wide log lines are written as UTF-8 into
// the same files as the narrow ones.
#pragma once

#include "frame/ZTresources.h"

#include <iconv.h>

#include <cstddef>
#include <cwchar>

enum {
    ZT_TEXT_SIZE = 256,       // working buffers: paths, lines, formatted text
    ZT_WIDE_NAME_SIZE = 260,  // converted folder or chart name, terminator included
    ZT_CHART_SIZE = 1001,     // the chart is ZT_CHART_SIZE pixels square
    ZT_CHART_GRID_STEP = 100,
    ZT_CHART_DPI = 100,
    ZT_CHART_INDEX = 1,
    ZT_NO_INDEX = -1  // ZTNameLogTiffFullNameA: no "%04d_" part
};

typedef int (*ZTSaveTiffFuncA)(const void* pData, int nWidth, int nHeight, int nDpi, int nBits,
                               int nIndex, const char* pName);
typedef int (*ZTSaveTiffFuncW)(const void* pData, int nWidth, int nHeight, int nDpi, int nBits,
                               int nIndex, const wchar_t* pName);

extern "C" {

LF_API extern ZTSaveTiffFuncA fnpSaveTiffA;
LF_API extern ZTSaveTiffFuncW fnpSaveTiffW;

// 0 or ZT_FILE_OPEN_FAILED (also for a path past 255 bytes); the line,
// tag prefix "[tag_y] " included, is cut at 255 characters.
LF_API int ZTAppendAsciiToLogFileA(const char* pName, const char* pTag, int nWithTag,
                                   const char* pFormat, ...) __attribute__((format(printf, 4, 5)));
LF_API int ZTAppendAsciiLineToLogFileA(const char* pName, const char* pTag, int nWithTag,
                                       const char* pFormat, ...)
    __attribute__((format(printf, 4, 5)));
// Also ZT_CONVERTER_OPEN_FAILED or ZT_CONVERSION_FAILED for DebugPath.
LF_API int ZTAppendAsciiToLogFileW(const char* pName, const char* pTag, int nWithTag,
                                   const wchar_t* pFormat, ...);
LF_API int ZTAppendAsciiLineToLogFileW(const char* pName, const char* pTag, int nWithTag,
                                       const wchar_t* pFormat, ...);

// buffer holds ZT_TEXT_SIZE bytes; an empty text when the name does not fit.
char* ZTNameLogTiffFullNameA(char* pBuffer, int nIndex, const char* pName);
wchar_t* ZTNameLogTiffFullNameW(wchar_t* pBuffer, int nIndex, const wchar_t* pName);
// bits 8 gray, 24 colour, else 1-bit rows of (width + 7) / 8 bytes. Always 0.
int ZTSaveTiffA(const void* pData, int nWidth, int nHeight, int nDpi, int nBits, int nIndex,
                const char* pName);
int ZTSaveTiffW(const void* pData, int nWidth, int nHeight, int nDpi, int nBits, int nIndex,
                const wchar_t* pName);
// NULL reinstalls ZTSaveTiffA / ZTSaveTiffW.
void ZTReplaceSaveTiffFunctionA(ZTSaveTiffFuncA pFunction);
void ZTReplaceSaveTiffFunctionW(ZTSaveTiffFuncW pFunction);
int ZTPrintToScreenW(void);

// Column x shows values[(500 + x (to - from - 1)) / 1000], height
// (v - min) x 1000 / (max - min) rounded; automatic range 1 takes min 0
// and the largest value. Saved through fnpSaveTiffW.
LF_API int ZTHistogramOfIntDataWD(const int* pValues, int nCount, int nFrom, int nTo, int,
                                  int nAutomatic, int nMinimum, int nMaximum, int,
                                  const wchar_t* pName);
LF_API int ZTHistogramOfIntDataAD(const int* pValues, int nCount, int nFrom, int nTo, int,
                                  int nAutomatic, int nMinimum, int nMaximum, int,
                                  const char* pName);

// Writes at most size characters, terminator included; NULL for size <= 0.
char* ZTprintf(char* pDest, int nSize, const char* pFormat, ...)
    __attribute__((format(printf, 3, 4)));
wchar_t* ZTprintfW(wchar_t* pDest, int nSize, const wchar_t* pFormat, ...);

}  // extern "C"

// The character converter behind the wide forms; tests replace it.
struct ZTCharsetConverter {
    iconv_t (*open)(const char* pTo, const char* pFrom);
    size_t (*convert)(iconv_t cd, char** ppIn, size_t* pInLeft, char** ppOut, size_t* pOutLeft);
    int (*close)(iconv_t cd);
};
// NULL restores iconv.
void ZTSetCharsetConverter(const ZTCharsetConverter* pConverter);
// BIG5 text (terminator included) into capacity wide characters: ZT_OK,
// ZT_CONVERTER_OPEN_FAILED or ZT_CONVERSION_FAILED; the converter is closed
// in every case.
int ZTBig5ToWide(const char* pText, wchar_t* pWide, size_t nCapacity);
