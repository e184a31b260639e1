/*
 * Paints the dark margin along all four edges of an output image in the padded background colour,
 * but only when that colour is light. For each column and row, cdcErodeDarkBorder measures how
 * deep the dark border reaches from each edge, between a least and a most depth. Depths smooths
 * these four lists with a moving mean, and the image is then painted up to the smoothed depth. One
 * allocated block holds all eight lists, which take carves off in order.
 */
#include "crop/output/CdcErodeDarkBorder.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>

namespace {

constexpr double kMostInch = 0.08;    // deepest border painted
constexpr double kLeastInch = 0.04;   // always painted
constexpr double kSmoothInch = 0.02;  // half the smoothing window
constexpr int32_t kLeastDpi = 50;
constexpr int kLight = 128;

int LightnessOf(int r, int g, int b)
{
    // This is a weighted lightness in eighths. White gives 2040 >> 3 = 255, and pure red gives 510
    // >> 3 = 63, which counts as dark.
    return (2 * r + 5 * g + b) >> 3;
}

struct Image {
    uint8_t* data;
    int32_t bpp, width, height, step;

    uint8_t* At(int32_t x, int32_t y) const
    {
        return data + static_cast<int64_t>(y) * step + static_cast<int64_t>(x) * bpp;
    }
    bool IsLight(int32_t x, int32_t y) const
    {
        const uint8_t* p = At(x, y);
        return (bpp == 1 ? p[0] : LightnessOf(p[0], p[1], p[2])) >= kLight;
    }
};

// One edge's depths, r entries of the end values on either side, and
// their moving mean over 2r + 1 entries.
struct Depths {
    int32_t* raw;  // count + 2r entries; raw[r] is entry 0
    int32_t* smooth;
    int32_t count, r;

    int32_t& operator[](int32_t i) { return raw[r + i]; }
    void Smooth()
    {
        // Padding each end with its end value lets the window cover every entry. With r = 1 and
        // raw values a, b, c, smooth[0] = (a + a + b) / 3.
        std::fill(raw, raw + r, raw[r]);
        std::fill(raw + r + count, raw + 2 * r + count, raw[r + count - 1]);
        int64_t sum = 0;
        for (int32_t i = 0; i < 2 * r + 1; ++i)
            sum += raw[i];
        for (int32_t i = 0; i < count; ++i) {
            smooth[i] = static_cast<int32_t>(sum / (2 * r + 1));
            if (i + 1 < count)
                sum += raw[i + 2 * r + 1] - raw[i];
        }
    }
};

}  // namespace

int cdcErodeDarkBorder(CDCBackground* pBg, CDCInputInfo* pInput, uint8_t* pImage, int bitsPerPixel,
                       int width, int height, int bytesPerLine)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "In\n");
    const int32_t bpp = bitsPerPixel / 8;
    // The work runs in a lambda so that every return passes through the single Out log below.
    const int result = [&]() -> int {
        if (pBg == nullptr || pInput == nullptr || pImage == nullptr || (bpp != 1 && bpp != 3) ||
            static_cast<int64_t>(bytesPerLine) < static_cast<int64_t>(width) * bpp) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData, "Error!! Wrong arg.\n");
            return CDC_BAD_PARAMETER;
        }
        const int32_t xDpi = pInput->XResolution, yDpi = pInput->YResolution;
        const int32_t Dx = cdcRound(kMostInch * xDpi), Dy = cdcRound(kMostInch * yDpi);
        // A border may reach Dx or Dy pixels in, so opposite borders would overlap in a smaller
        // image. At 200 dpi, Dx is 16 and the width must be at least 32.
        if (width < 2 * Dx || height < 2 * Dy || xDpi < kLeastDpi || yDpi < kLeastDpi) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData, "Warning!! Too small document.\n");
            return CDC_WARNING;
        }
        const uint8_t colour[3] = {pBg->PaddedColorR, pBg->PaddedColorG, pBg->PaddedColorB};
        // A dark padded colour leaves the image untouched but still counts as success.
        if (LightnessOf(colour[0], colour[1], colour[2]) < kLight)
            return CDC_SUCCESS;

        const int32_t rx = cdcRound(kSmoothInch * xDpi), ry = cdcRound(kSmoothInch * yDpi);
        const uint64_t across = static_cast<uint64_t>(width) + 2 * rx;
        const uint64_t down = static_cast<uint64_t>(height) + 2 * ry;
        // The size gives four int32 per unit. The eight lists need 2(width + 2rx) + 2(height +
        // 2ry) + 2width + 2height, which is 4(width + height + rx + ry) entries.
        const uint64_t size = (2 * static_cast<uint64_t>(rx) + 2 * static_cast<uint64_t>(ry) +
                               static_cast<uint64_t>(width) + height) *
                              16;
        CdcScopedBlock<int32_t> block(size / sizeof(int32_t));
        if (!block) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData,
                    "Error!! - Memory allocated. AllocatedSize=%u\n", static_cast<unsigned>(size));
            return CDC_NO_MEMORY;
        }
        int32_t* at = block.get();
        const auto take = [&at](uint64_t n) {
            int32_t* p = at;
            at += n;
            return p;
        };
        Depths top{take(across), nullptr, width, rx}, bottom{take(across), nullptr, width, rx};
        Depths left{take(down), nullptr, height, ry}, right{take(down), nullptr, height, ry};
        top.smooth = take(width);
        bottom.smooth = take(width);
        left.smooth = take(height);
        right.smooth = take(height);

        const Image image{pImage, bpp, width, height, bytesPerLine};
        const int32_t sx = cdcRound(kLeastInch * xDpi), sy = cdcRound(kLeastInch * yDpi);
        for (int32_t x = 0; x < width; ++x) {
            top[x] = Dy;
            bottom[x] = Dy;
            // Scanning from Dy - 1 down to sy leaves the light row nearest the edge at sy or
            // deeper, or Dy if there is none. At 200 dpi (sy 8, Dy 16), with light rows at 10 and
            // 12, the depth is 10.
            for (int32_t i = Dy - 1; i >= sy; --i) {
                if (image.IsLight(x, i))
                    top[x] = i;
                if (image.IsLight(x, height - 1 - i))
                    bottom[x] = i;
            }
        }
        for (int32_t y = 0; y < height; ++y) {
            left[y] = Dx;
            right[y] = Dx;
            for (int32_t k = Dx - 1; k >= sx; --k) {
                if (image.IsLight(k, y))
                    left[y] = k;
                if (image.IsLight(width - 1 - k, y))
                    right[y] = k;
            }
        }
        for (Depths* d : {&top, &bottom, &left, &right})
            d->Smooth();

        const auto paint = [&](int32_t x, int32_t y) {
            std::copy(colour, colour + bpp, image.At(x, y));
        };
        // Each smoothed depth is at least sy, because a mean of values no smaller than sy is
        // itself no smaller. The first sy lines from each edge are therefore always painted.
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < Dy; ++k) {
                if (k < top.smooth[x])
                    paint(x, k);
                if (k < bottom.smooth[x])
                    paint(x, height - 1 - k);
            }
        for (int32_t y = 0; y < height; ++y)
            for (int32_t k = 0; k < Dx; ++k) {
                if (k < left.smooth[y])
                    paint(k, y);
                if (k < right.smooth[y])
                    paint(width - 1 - k, y);
            }
        return CDC_SUCCESS;
    }();
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "MSGOut: %d\n", result);
    return result;
}
