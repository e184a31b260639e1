#include "crop/strip/CdcScanArea.h"

#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <cstring>

namespace {

// Every pixel but the first equals the reference colour.
bool IsFillLine(const uint8_t* line, int width, int bytesPerPixel, const uint8_t* reference)
{
    // Starting at 1 skips the reference pixel itself on the last line, and skips the first pixel
    // of every other line too. With Width 1 the loop is empty, so every line counts as fill.
    for (int x = 1; x < width; ++x)
        if (std::memcmp(line + static_cast<size_t>(x) * bytesPerPixel, reference, bytesPerPixel) !=
            0)
            return false;
    return true;
}

}  // namespace

int cdcDetectScanArea(const uint8_t* pSrc, int BitsPerPixel, int Width, int Lines, int WidthStep,
                      int32_t* pScanHeight)
{
    // The size check runs before the depth check, so a too-small image at an unsupported depth
    // gets CDC_WARNING.
    if (Width < 1 || pSrc == nullptr || WidthStep <= 0 || Lines < 1) {
        CDC_LOG(kCdcLogError, kCdcUnitSettings, "Too small document.\n");
        if (pScanHeight != nullptr)
            *pScanHeight = Lines;
        return CDC_WARNING;
    }
    if (BitsPerPixel != 8 && BitsPerPixel != 24) {
        CDC_LOG(kCdcLogError, kCdcUnitSettings, "Error!! Not support.\n");
        if (pScanHeight != nullptr)
            *pScanHeight = Lines;
        return CDC_NOT_SUPPORTED;
    }
    if (pScanHeight == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitSettings, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }

    const int bytesPerPixel = BitsPerPixel / 8;
    const auto lineAt = [&](int y) { return pSrc + static_cast<size_t>(y) * WidthStep; };
    const uint8_t* reference = lineAt(Lines - 1);

    int32_t height = Lines;
    if (IsFillLine(reference, Width, bytesPerPixel, reference)) {
        // The first fill line among lines 1 .. Lines - 1; the last one is fill.
        int low = 1;
        int high = Lines - 1;
        while (low < high) {
            const int middle = (low + high - 1) / 2;
            if (IsFillLine(lineAt(middle), Width, bytesPerPixel, reference))
                high = middle;
            else
                low = middle + 1;
        }
        height = high;
    }
    *pScanHeight = height;
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "Out: ScanHeight=%d\n", height);
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "MSGOut: %d\n", CDC_SUCCESS);
    return CDC_SUCCESS;
}
