// FLRLogDebug - a bar chart of a profile, written as a grey image dump.
#include "background/formlines/FLRFormLines.h"

#include "frame/ZTresources.h"
#include "frame/debug.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Draws the values as a bar chart in a white width x height grey buffer and hands it to the image
// dump. Type 1 blackens column x from row height - v down to the bottom, and type 2 blackens the
// first v bytes of row y. v is clamped to 0..height or 0..width, so pValues must hold width or
// height entries. The buffer is tracked under this function's address and released on return. A
// size above INT_MAX is reported as no memory.
int32_t FLRGetHistoGraphIntAD(const int32_t* pValues, int32_t width, int32_t height, int32_t dpi,
                              int32_t type, const char* pName)
{
    if (type != 1 && type != 2)
        return FLR_BAD_ARGUMENT;
    if (pValues == nullptr || width < 1 || height < 1)
        return FLR_BAD_ARGUMENT;
    const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (size > INT_MAX)
        return FLR_NO_MEMORY;
    const void* key = reinterpret_cast<const void*>(&FLRGetHistoGraphIntAD);
    uint8_t* pImage = reinterpret_cast<uint8_t*>(ZTAllocateMemoryWithFunctionInfo(
        nullptr, static_cast<int>(size), 0, key, __LINE__, __FILE__));
    if (pImage == nullptr)
        return FLR_NO_MEMORY;
    std::memset(pImage, 255, size);
    if (type == 1) {  // bars from the bottom
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = height - std::clamp(pValues[x], 0, height); y < height; ++y)
                pImage[static_cast<uint64_t>(y) * width + x] = 0;
    } else {  // bars from the left
        for (int32_t y = 0; y < height; ++y)
            std::memset(pImage + static_cast<uint64_t>(y) * width, 0,
                        static_cast<size_t>(std::clamp(pValues[y], 0, width)));
    }
    MDBG_IMG(pImage, width, height, LF_DUMP_GRAY, dpi, pName);
    return ZTReleaseResourcesWhenExitFunction(FLR_OK, key);
}
