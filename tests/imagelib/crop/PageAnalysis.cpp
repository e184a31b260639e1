/*
 * Runs the engine's front-side analysis one step at a time on side 0 of a given record set.
 * LearnBackground resets the side and learns the background colour from the page's top lines.
 * PreprocessPage loads the scan settings and preprocesses the page, and MeasureSkew votes a skew
 * angle from the document position and background flags left in the set. The calls are meant to
 * run in that order on the same set.
 */
#include "PageAnalysis.h"
#include "crop/border/CdcSkewAngle.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"
#include "crop/strip/CdcBackgroundStore.h"
#include "crop/strip/CdcBackgroundStrip.h"
#include "crop/strip/CdcLinePairs.h"
#include "crop/strip/CdcNextLines.h"
#include "crop/strip/CdcPreprocessing.h"

#include <algorithm>
#include <vector>

namespace croptest {

namespace {

constexpr int kSide = 0;
constexpr double kBackgroundInch = 0.3;
constexpr double kMiddleBandInch = 0.04;
constexpr int kBackgroundThreshold = 20;

int Round(double x)
{
    // Rounds half up for non-negative values: at 150 dpi, 0.3 inch gives 45 lines and 0.04 inch
    // gives 6.
    return static_cast<int>(x + 0.5);
}

}  // namespace

int LearnBackground(CDCRecordSet& set, const PageView& page, int useLum, int useChr)
{
    set.in.IsRearSide = kSide;
    cdcResetInfo(kSide, &set.bg, &set.in, &set.info, &set.doc, &set.out);
    const int step = page.Step();
    // The background band is the top 0.3 inch, capped at the page height.
    const int top = std::min(page.height, Round(kBackgroundInch * page.dpi));
    int32_t isLinePair = 0;
    int result = cdcIsLinePairsBGImage(page.pixels, 8, page.components, page.width, top, step,
                                       page.dpi, page.dpi, &isLinePair);
    // A result below 1 is returned unchanged.
    if (result < 1)
        return result;

    const uint8_t* lines = page.pixels;
    int32_t count = top;
    int bandWidth = page.width;
    bool fullWidth = true;
    std::vector<uint8_t> work;
    // When no line pair was detected, background lines are gathered into work, and count receives
    // how many lines were gathered.
    if (isLinePair == 0) {
        work.resize(static_cast<size_t>(step) * top);
        lines = work.data();
        result =
            cdcGetBackground(page.pixels, work.data(), page.width, page.height, 8 * page.components,
                             step, page.dpi, page.dpi, top, step, kBackgroundThreshold, &count);
        const int inch = Round(page.dpi);
        // If the full width gives no background and the page is wider than an inch, a centred
        // one-inch band is tried over the top 0.04 inch. At 150 dpi with width 750, the band
        // starts at column 300 and is 150 columns wide.
        if (result == CDC_NO_BACKGROUND && page.width > inch) {
            fullWidth = false;
            bandWidth = inch;
            const int first = (page.width - inch) / 2;
            result = cdcGetBackground(page.pixels + static_cast<size_t>(first) * page.components,
                                      work.data(), inch, page.height, 8 * page.components, step,
                                      page.dpi, page.dpi,
                                      std::min(page.height, Round(kMiddleBandInch * page.dpi)),
                                      step, kBackgroundThreshold, &count);
        }
        if (result == CDC_NO_BACKGROUND)
            return result;
    }
    if (result < 1)
        return result;
    const int32_t pad[3] = {255, 255, 255};
    // The fullWidth flag tells the call whether the lines came from the whole width or the middle
    // band, and bandWidth matches. The padding colour is white.
    return cdcFindBackgroundColor(&set.bg, &set.in, kSide, useLum, useChr, fullWidth ? 1 : 0,
                                  isLinePair, lines, 8, page.components, bandWidth, count, step,
                                  page.dpi, page.dpi, 0, pad);
}

int PreprocessPage(CDCRecordSet& set, const PageView& page)
{
    const int step = page.Step();
    int result = cdcSetScanInfo(kSide, 1, 1, 0, 0, 0, set.bg.DoUseBackgroundLum,
                                set.bg.DoUseBackgroundChr, 0, 0, 0, 0, 0, 0, &set.bg, &set.in,
                                &set.info, step, page.dpi, page.dpi, 0.04, 0, 0, 0, 0, 0, 0, 0, 0);
    if (result != CDC_SUCCESS)
        return result;
    // The page itself is set as the top image of the next lines.
    cdcSetTopExImageNext(&set.in, page.pixels, page.width, page.height, step);
    return cdcPreprocessing(&set.bg, &set.in, &set.info, page.pixels, 8 * page.components,
                            page.width, page.height, step, 0.0);
}

int MeasureSkew(const CDCRecordSet& set, double* angle)
{
    const CDCInfo& info = set.info;
    const double R = info.SampleResolution;
    // A document taller than 7 inches at the sample resolution counts as tall.
    const bool tall = (info.nDocPos_Bottom - info.nDocPos_Top) / R > 7.0;
    // At R = 50, a tall document needs 1.2 × 0.9 × 50 = 54 votes and a short one 36.
    const auto leastVotes = static_cast<int32_t>(1.2 * (tall ? 0.9 : 0.6) * R);
    // The mask depends on whether background detection marked this side for horizontal detection.
    const uint8_t mask = set.bg.DoDetectHorizontal[kSide] != 0 ? 0xF0 : 0xC0;
    // The first argument after info is 0.05 inch in samples: at R = 50 that rounds 2.5 to 3.
    return cdcGetSkewedAngle(mask, info, Round(0.05 * R), angle, 0.1f, 2, 3, leastVotes);
}

}  // namespace croptest
