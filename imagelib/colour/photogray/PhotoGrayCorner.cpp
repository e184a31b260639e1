// PhotoGrayCorner - white and black corner regions of the work image.
//
//   CutCorner(image, record, h, w)        corners that are white (255)
//   CutCornerBlack(image, record, h, w)   corners that are black (0)
//
// A corner whose corner pixel has the target value gets a region: its
// height is the run of target pixels along the image's outer column from
// that corner, its width the run along the outer row. Both return the sum
// of the flags of the corners found (1 top-left, 2 top-right, 4
// bottom-left, 8 bottom-right); `CutCornerBlack` accepts a corner other
// than the top-left only when more than a third of its region is black.
// They only measure; nothing reads the record further.
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

namespace photogray {

namespace {

constexpr uint8_t kWhite = 255;
constexpr uint8_t kBlack = 0;
enum { kCorners = 4 };
constexpr int32_t kFlags[kCorners] = {1, 2, 4, 8};

struct CornerScan {
    const uint8_t* image;
    uint32_t h;
    uint32_t w;
    uint8_t target;
    uint8_t at(uint32_t y, uint32_t x) const { return image[static_cast<uint64_t>(y) * w + x]; }
};

// Height and width of corner k's region (0 top-left ... 3 bottom-right);
// both 0 when the corner pixel is not the target.
void Region(const CornerScan& s, int k, uint32_t* height, uint32_t* width)
{
    const bool right = k == 1 || k == 3;
    const bool bottom = k >= 2;
    const uint32_t x0 = right ? s.w - 1 : 0;
    const uint32_t y0 = bottom ? s.h - 1 : 0;
    *height = 0;
    *width = 0;
    while (*height < s.h && s.at(bottom ? y0 - *height : y0 + *height, x0) == s.target)
        ++*height;
    while (*width < s.w && s.at(y0, right ? x0 - *width : x0 + *width) == s.target)
        ++*width;
}

uint64_t BlackPixels(const CornerScan& s, int k, uint32_t height, uint32_t width)
{
    const bool right = k == 1 || k == 3;
    const bool bottom = k >= 2;
    uint64_t black = 0;
    for (uint32_t i = 0; i < height; ++i) {
        const uint32_t y = bottom ? s.h - 1 - i : i;
        for (uint32_t j = 0; j < width; ++j)
            black += s.at(y, right ? s.w - 1 - j : j) == kBlack ? 1 : 0;
    }
    return black;
}

int32_t Measure(const CornerScan& s, uint32_t record[kCornerRecordSize], const char* unit,
                bool testShare)
{
    int32_t sum = 0;
    for (int k = 0; k < kCorners; ++k) {
        MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] Corner %c:\n", unit, __LINE__, 'A' + k);
        uint32_t height = 0;
        uint32_t width = 0;
        Region(s, k, &height, &width);
        bool flagged = height > 0;
        if (flagged && testShare && k != 0)
            flagged = BlackPixels(s, k, height, width) > static_cast<uint64_t>(height) * width / 3;
        record[2 * k] = flagged ? height : 0;
        record[2 * k + 1] = flagged ? width : 0;
        sum += flagged ? kFlags[k] : 0;
    }
    MDBG(kLvDetail, "", kLogPrefix,
         "Corner[0][%d]= %ld\tCorner[1][%d]= %ld\tCorner[2][%d]= %ld\tCorner[3][%d]= %ld\n", 0,
         static_cast<long>(record[0]), 0, static_cast<long>(record[2]), 0,
         static_cast<long>(record[4]), 0, static_cast<long>(record[6]));
    MDBG(kLvDetail, "", kLogPrefix,
         "Corner[0][%d]= %ld\tCorner[1][%d]= %ld\tCorner[2][%d]= %ld\tCorner[3][%d]= %ld\n", 1,
         static_cast<long>(record[1]), 1, static_cast<long>(record[3]), 1,
         static_cast<long>(record[5]), 1, static_cast<long>(record[7]));
    return sum;
}

}  // namespace

int32_t CutCorner(const uint8_t* image, uint32_t record[kCornerRecordSize], uint32_t h, uint32_t w)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitCutCorner, __LINE__, __func__);
    const int32_t sum = Measure({image, h, w, kWhite}, record, kUnitCutCorner, false);
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out(return sum= %d)\n", kUnitCutCorner, __LINE__,
         __func__, static_cast<int>(sum));
    return sum;
}

int32_t CutCornerBlack(const uint8_t* image, uint32_t record[kCornerRecordSize], uint32_t h,
                       uint32_t w)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in \n", kUnitCutCornerBlack, __LINE__, __func__);
    const int32_t sum = Measure({image, h, w, kBlack}, record, kUnitCutCornerBlack, true);
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out(return sum= %d) \n", kUnitCutCornerBlack,
         __LINE__, __func__, static_cast<int>(sum));
    return sum;
}

}  // namespace photogray
