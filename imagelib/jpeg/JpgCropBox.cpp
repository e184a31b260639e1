// The document box of the JPEG-domain crop (source unit JPGInfoSettings).
//
//   jpgBoxBand            half window and factor by resolution band
//   jpgFindDocumentBox    the activity pass over a page and the box search
//
// Histogram block: one zero-filled block of 32-bit entries, 16 zeros, the
// column histogram, 32 zeros, the row histogram, 32 zeros, the background
// row, 16 zeros; the zeros let the windowed sums read past either end.
#include "jpeg/JpgCropBox.h"

#include <algorithm>
#include <limits>

#include "jpeg/JpgCropActivity.h"

namespace {

// Finds a page's document box in two steps: it reads the page in strips and counts them into
// column and row activity histograms, then takes each histogram's extent. All histograms live in
// one zero-filled block, carved into column histogram, row histogram and background row with zero
// padding between them. Strips must go to jpgPositionHistogram in order from row 0, because the
// first strip fills the background row. Any failure frees the block and leaves *pBox unchanged.
constexpr int64_t kLeadingZeros = 16;
constexpr int64_t kGapZeros = 32;
// The padding entries in total, 16 + 32 + 32 + 16, so the three regions and their zeros exactly
// fill the block.
constexpr int64_t kExtraEntries = 96;

int32_t RoundedInches(double inches, int32_t resolution)
{
    // Rounds half up for non-negative inputs; 0.2 inch at 300 dpi gives 60.5, which truncates to
    // 60 rows.
    return static_cast<int32_t>(inches * resolution + 0.5);
}

}  // namespace

// For example, 300 dpi falls in the middle band: half window 3, so each windowed sum covers 7
// entries, and the threshold factor is 2.4 inches.
JpgBoxBand jpgBoxBand(int32_t yResolution)
{
    if (yResolution <= 150)
        return {1, 0.8};
    if (yResolution <= 400)
        return {3, 2.4};
    return {5, 4.0};
}

JpgFrontResult jpgFindDocumentBox(JpgCropRows& rows, JpgCropEntry entry, int32_t width,
                                  int32_t height, int32_t channels, int32_t xResolution,
                                  int32_t yResolution, double backgroundInches, JpgCropBox* pBox)
{
    const int64_t entries =
        static_cast<int64_t>(height) + 2 * static_cast<int64_t>(width) + kExtraEntries;
    // The allocator takes a 32-bit size, so a larger block is treated like a failed allocation and
    // reported as low memory.
    const uint64_t size = static_cast<uint64_t>(entries) * sizeof(int32_t);
    void* pBlock = size <= std::numeric_limits<uint32_t>::max()
                       ? AllocateMemory(nullptr, static_cast<uint32_t>(size), LF_ALLOC_ZEROFILL)
                       : nullptr;
    if (pBlock == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Memory allocated failed, size=%u\n",
                static_cast<unsigned>(std::min<uint64_t>(size, 0xFFFFFFFFu)));
        return JpgFrontResult{ERR_LOWMEMORY, SS_LOWMEMORY};
    }
    int32_t* columns = static_cast<int32_t*>(pBlock) + kLeadingZeros;
    int32_t* rowHistogram = columns + width + kGapZeros;
    int32_t* background = rowHistogram + height + kGapZeros;

    const JpgBoxBand band = jpgBoxBand(yResolution);
    const int32_t gap = band.halfWindow;
    const int32_t backgroundRows = RoundedInches(backgroundInches, yResolution);
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    // Stops at the first strip that fails, so later strips never reach the histograms.
    for (int64_t y = 0; y < height && r.msg == ERR_SUCCESS; y += kJpgCropStripRows) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(kJpgCropStripRows, height - y));
        const uint8_t* p = rows.Rows(y, n);
        if (p == nullptr) {
            r = jpgCropFailureResult(rows.Failure(), rows.DecoderMessage(), entry);
            break;
        }
        const int32_t msg = jpgPositionHistogram(
            p, 8, channels, width, height, rows.Stride(), static_cast<int32_t>(y),
            kJpgCropStripRows, gap, columns, rowHistogram, background, backgroundRows,
            kJpgCropBackgroundThreshold, kJpgCropEdgeThreshold);
        if (msg < 0) {
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Failed: Msg=%d\n", msg);
            r = JpgFrontResult{ERR_ILLEGALDATA, SS_PROCESSFAIL};
        }
    }
    // The whole page is the default, and it stays so along any axis whose extent search finds
    // nothing.
    JpgCropBox box{0, 0, width, height};
    if (r.msg == ERR_SUCCESS) {
        // The minimum span is one inch of the axis; at 300 dpi the threshold is RoundedInches(2.4,
        // 300) = 720 active pixels in a 7-entry window.
        int32_t msg =
            jpgGetPosition(columns, width, band.halfWindow, RoundedInches(band.factor, xResolution),
                           xResolution, &box.left, &box.right);
        if (msg >= 0)
            msg = jpgGetPosition(rowHistogram, height, band.halfWindow,
                                 RoundedInches(band.factor, yResolution), yResolution, &box.top,
                                 &box.bottom);
        if (msg < 0) {
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Failed: nMsg=%d\n", msg);
            r = JpgFrontResult{ERR_ILLEGALDATA, SS_PROCESSFAIL};
        }
    }
    // The box holds only indices into the histograms, so freeing the block first is harmless.
    FreeMemory(pBlock);
    if (r.msg == ERR_SUCCESS)
        *pBox = box;
    return r;
}
