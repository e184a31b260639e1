// BplBlankPage - the legacy blank-page detector and its settings
// (contract in BplBlankPage.h).
//
// Three routes: the fax coding length against a reference once one is set;
// the share of the minority colour on small pages; otherwise the
// transition analysis, which can prove content, confirmed by the run
// statistics on a reduced grey page. Every working image is released on
// every exit.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "frame/CreateBuffer.h"
#include "frame/ImageConvert.h"
#include "frame/PackedPage.h"
#include "frame/Public.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

extern "C" {
// Set only through DoG4Processing. Non-zero sends every later call to the coding route before the
// page size is even looked at, so it outranks the small-page route.
uint32_t RefBlankSize = 0;
// Any value other than kNoBorder makes the coding and transition routes narrow the working area
// with crop2D or crop before measuring. BackgroundColor writes it.
int32_t background = 255;
// Passed unchanged as the last argument of gray and color on the transition route. ChangeThreshold
// writes it.
double DefThreshold = 0.01;
}

namespace {

constexpr const char* kMainUnit = "BPblankmain";
// The step1 of the crop finders: how many evenly spaced rows and columns are averaged to find the
// page's bounds.
constexpr uint32_t kCropSamples = 30;
constexpr uint32_t kCodingWidth = 1700;  // the coding route reduces wider pages
// A page counts as small when either its height is at most kSmallHigh or its width is at most
// kSmallWidth; both need not hold.
constexpr uint32_t kSmallHigh = 99;
constexpr uint32_t kSmallWidth = 199;
// The threshold of the 0/1 conversion on the small route only. The coding route converts with 0.
constexpr int32_t kSmallThreshold = 128;
constexpr int32_t kNoBorder = 255;
constexpr double kGammaLowUser = 2.2;
// A user value at or below this forces gamma to kGammaLowUser before the transition analysis.
constexpr double kLowUser = 0.005;
// Resolutions up to this are measured at full size by bplConfirm; higher ones are reduced first.
constexpr uint16_t kFullSizeStatistics = 200;

// Incremented once per blank_page call and never reset. It only numbers the dump files, so dumps
// of different pages do not overwrite one another.
int32_t nPage = 0;

// Holds the tick count taken on entry. Every route returns through Out, so each exit logs its
// reason and the elapsed time.
struct BplCall {
    int32_t start = 0;

    // The exit line "<=[...] blank_page out" with its reason, if any.
    uint8_t Out(uint8_t result, const char* reason) const
    {
        BPL_LOG(kBplExitLevel, kMainUnit, "<=[%s:%d] %s out%s\n", "blank_page", reason);
        int32_t stop = 0;
        MGetTickCount(&stop);
        BPL_LOG(LF_LV_TIME, kMainUnit, "[%s:%d] Time= %ld ms \n", static_cast<long>(stop - start));
        return result;
    }
};

// Writes "<name>_<nPage>.tif". snprintf cuts a longer name to the 64-byte buffer instead of
// overrunning it.
void bplDump(const void* data, int32_t width, int32_t height, int32_t type, uint16_t resolution,
             const char* name)
{
    char file[64];
    std::snprintf(file, sizeof file, "%s_%d.tif", name, nPage);
    MDBG_IMG(data, width, height, type, resolution, file);
}

void bplDumpRows(unsigned char** rows, int32_t width, int32_t height, uint16_t resolution,
                 const char* name)
{
    char file[64];
    std::snprintf(file, sizeof file, "%s_%d.tif", name, nPage);
    MDBG_IMG2(rows, width, height, LF_DUMP_GRAY, resolution, file);
}

// The 0/1 image of the page at step `step`; false when the converter fails.
bool bplZeroOne(const unsigned char* vec, uint32_t width, uint32_t high, uint8_t mode,
                int32_t threshold, uint32_t step, unsigned char*** map)
{
    const int32_t w = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
    const int32_t h = static_cast<int32_t>(std::min<uint32_t>(high, INT32_MAX));
    if (mode == 1)
        return MBWToBWGray(vec, nullptr, map, w, h, static_cast<uint16_t>(step),
                           static_cast<uint16_t>(step)) != 0;
    if (mode == 8)
        return MGrayToBWGray(vec, map, w, h, threshold, step, step) != 0;
    return MColorToBWGray(vec, map, w, h, threshold, step, step) != 0;
}

// Reduces wide pages by a whole factor before coding. For width 3500 that factor is 3500/1700+1 =
// 3, giving 1166 columns; at width 1700 it is 1. A page is blank when DoG4Coding prices it below
// RefBlankSize.
uint8_t bplCodingRoute(const BplCall& call, const unsigned char* vec, uint32_t width, uint32_t high,
                       uint16_t resolution, uint8_t mode)
{
    const uint32_t scale = width > kCodingWidth ? width / kCodingWidth + 1 : 1;
    const uint32_t scale_width = width / scale;
    const uint32_t scale_high = high / scale;
    BPL_LOG(kBplParameterLevel, kMainUnit, "[%s:%d] scale_width=%d,scale_high=%d.\n",
            static_cast<int32_t>(scale_width), static_cast<int32_t>(scale_high));
    if (mode != 1 && mode != 8 && mode != 24)
        return call.Out(3, "(Mode Err)");
    unsigned char** map = nullptr;
    if (!bplZeroOne(vec, width, high, mode, 0, scale, &map))
        return call.Out(2, "(OutofMemory)");
    // The 0/1 map is shown by passing uint8 rows, one byte per pixel.
    bplDumpRows(map, static_cast<int32_t>(scale_width), static_cast<int32_t>(scale_high),
                resolution, "BPBWGray");
    // This resets the working area to the reduced map, overriding the full-page bounds blank_page
    // set. Here iend and jend are the reduced height and width, which the coding measure reads as
    // exclusive.
    istr = 0;
    jstr = 0;
    iend = static_cast<int32_t>(scale_high);
    jend = static_cast<int32_t>(scale_width);
    // crop2D answers 2 only when its profile arrays cannot be allocated. The map is released
    // before that exit.
    if (background != kNoBorder &&
        crop2D(map, scale_width, scale_high, resolution, 8, kCropSamples) == 2) {
        MUCDelete2DimensionBuffer(&map);
        return call.Out(2, "(OutofMemory)");
    }
    const int32_t result = DoG4Coding(map, static_cast<int32_t>(scale_width),
                                      static_cast<int32_t>(scale_high), RefBlankSize);
    MUCDelete2DimensionBuffer(&map);
    if (result == 2)
        return call.Out(2, "(OutofMemory)");
    BPL_LOG(kBplDecisionLevel, kMainUnit, "[%s:%d] G4: IsBlank=%d.\n", result);
    return call.Out(static_cast<uint8_t>(result), "");
}

// Counts the ones of a 0/1 map and calls the page blank when the rarer value covers at most 2 x
// user percent of the pixels. At 150 x 100 with user 0.5, the limit is trunc(2 x 0.5 x 15000) /
// 100 = 150 pixels.
uint8_t bplSmallRoute(const BplCall& call, const unsigned char* vec, uint32_t width, uint32_t high,
                      uint16_t resolution, uint8_t mode, double user)
{
    const uint64_t pixels = static_cast<uint64_t>(width) * high;
    uint64_t rthreshold = pixels;
    // With user exactly 1.0 the limit is every pixel. The minority never exceeds half the pixels,
    // so such a page is always answered blank.
    if (user != 1.0) {
        const double limit = std::trunc(2 * user * static_cast<double>(width) * high);
        // The product is taken in double so that large pages cannot overflow. Non-positive limits
        // become 0, and huge ones are capped before the division by 100.
        rthreshold = limit <= 0        ? 0
                     : limit >= 1.8e19 ? UINT64_MAX / 100
                                       : static_cast<uint64_t>(limit) / 100;
    }
    BPL_LOG(kBplParameterLevel, kMainUnit, "[%s:%d] SmallSize: rthreshold=%d\n",
            static_cast<int32_t>(std::min<uint64_t>(rthreshold, INT32_MAX)));
    if (mode != 1 && mode != 8 && mode != 24)
        return call.Out(3, "(Mode Err)");
    uint64_t count = 0;
    // An empty page converts nothing. Count and minority stay 0, which is at or below any limit,
    // so it is answered blank.
    if (pixels != 0) {
        unsigned char** map = nullptr;
        if (!bplZeroOne(vec, width, high, mode, kSmallThreshold, 1, &map))
            return call.Out(2, "(OutofMemory)");
        bplDumpRows(map, static_cast<int32_t>(width), static_cast<int32_t>(high), resolution,
                    "BPBWGray2");
        for (uint32_t y = 0; y < high; ++y)
            for (uint32_t x = 0; x < width; ++x)
                count += map[y][x];
        MUCDelete2DimensionBuffer(&map);
    }
    BPL_LOG(kBplDecisionLevel, kMainUnit, "[%s:%d] count=%d\n",
            static_cast<int32_t>(std::min<uint64_t>(count, INT32_MAX)));
    // Pixels with value 0 in the map. The rarer of 0 and 1 decides, so a mostly dark page is
    // judged like a mostly light one.
    const uint64_t others = pixels - count;
    const uint64_t minority = others < count ? others : count;
    if (rthreshold >= minority)
        return call.Out(1, "(Blank Page)");
    return call.Out(0, "(Not blank Page)");
}

// The confirming statistics on the full or reduced grey page.
int32_t bplConfirm(const unsigned char* vec, const unsigned char* grey, uint32_t width,
                   uint32_t high, uint16_t resolution, uint8_t mode)
{
    const int32_t w = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
    const int32_t h = static_cast<int32_t>(std::min<uint32_t>(high, INT32_MAX));
    const int16_t measureMode = mode == 1 ? 8 : mode;
    unsigned char* owned = nullptr;
    const unsigned char* page = mode == 1 ? grey : vec;
    int32_t mw = w;
    int32_t mh = h;
    // At 200 dpi or less, grey pages are measured in place. Colour pages are converted to a
    // full-size grey copy, so mw and mh keep the page size.
    if (resolution <= kFullSizeStatistics) {
        if (mode == 24) {
            if (!MColorToGray(vec, &owned, w, h))
                return 2;
            bplDump(owned, w, h, LF_DUMP_GRAY, resolution, "BPColor2Gray");
            page = owned;
        }
    } else {
        // At 600 dpi the factor is 599/200+1 = 3, so a 5100-column page is measured at 1700
        // columns. The converters write the reduced size into mw and mh.
        const uint32_t time = bplStatisticsReduction(resolution);
        BPL_LOG(kBplParameterLevel, kMainUnit, "[%s:%d] time=%d,rew=%d,reh=%d\n",
                static_cast<int32_t>(time), w / static_cast<int32_t>(time),
                h / static_cast<int32_t>(time));
        int32_t ok = 0;
        const char* name = "BPScaleGray";
        if (mode == 24) {
            ok = MColorToGrayScale(vec, &owned, w, h, &mw, &mh, time);
            name = "BPColorScale2Gray";
        } else {
            // This scaler takes height before width, and writes mh before mw.
            ok = MUCScaleGrayArray(page, h, w, &owned, &mh, &mw, time);
            if (mode == 1)
                name = "BPBWScaleGray";
        }
        if (!ok)
            return 2;
        bplDump(owned, mw, mh, LF_DUMP_GRAY, resolution, name);
        page = owned;
    }
    const int32_t result = statistics(page, &mw, &mh, resolution, measureMode);
    // Releases the copy made on either branch. A page measured in place leaves owned null.
    FreeMemory(owned);
    BPL_LOG(kBplDecisionLevel, kMainUnit, "[%s:%d] statistics: ISblank=%d\n", result);
    return result;
}

// Content is decided by gray or color. A page they find blank must also be found blank by
// bplConfirm, so the answer is 1 only when both analyses agree.
uint8_t bplTransitionRoute(const BplCall& call, const unsigned char* vec, uint32_t bytesPerLine,
                           uint32_t width, uint32_t high, uint16_t resolution, uint8_t mode,
                           double user, double gamma, const BplSizes& sizes)
{
    unsigned char* grey = nullptr;
    const unsigned char* page = vec;
    int16_t analysisMode = mode;
    // Frees the one-bit page's grey copy on every return below, including the early error exits.
    struct Release {
        unsigned char** p;
        ~Release() { FreeMemory(*p); }
    } release{&grey};
    if (mode == 1) {
        if (!MBWToGray(vec, static_cast<int32_t>(std::min<uint32_t>(bytesPerLine, INT32_MAX)),
                       &grey, static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                       static_cast<int32_t>(std::min<uint32_t>(high, INT32_MAX))))
            return call.Out(2, "(OutofMemory)");
        bplDump(grey, static_cast<int32_t>(width), static_cast<int32_t>(high), LF_DUMP_GRAY,
                resolution, "BPBW2Gray");
        page = grey;
        // After the conversion the grey copy is analysed as mode 8. bplConfirm still receives the
        // original mode, so it knows to measure the grey copy.
        analysisMode = 8;
    }
    if (background != kNoBorder &&
        crop(page, width, high, resolution, analysisMode, kCropSamples) == 2)
        return call.Out(2, "(OutofMemory)");
    BPL_LOG(kBplParameterLevel, kMainUnit, "[%s:%d] area=%d\n", static_cast<int32_t>(sizes.area));
    if (user <= kLowUser)
        gamma = kGammaLowUser;
    int32_t result = 0;
    if (analysisMode == 8)
        result = gray(page, width, high, resolution, 8, user, gamma, sizes.no_check, sizes.h_ref,
                      sizes.w_ref, sizes.area, DefThreshold);
    else if (analysisMode == 24)
        result = color(page, width, high, resolution, 24, user, gamma, sizes.no_check, sizes.h_ref,
                       sizes.w_ref, sizes.area, DefThreshold);
    else
        return call.Out(1, "");
    BPL_LOG(kBplDecisionLevel, kMainUnit, "[%s:%d] ISblank=%d\n", result);
    if (result == 2)
        return call.Out(2, "(OutofMemory)");
    // A page with content found by the transition analysis is answered at once, without the slower
    // confirming statistics.
    if (result == 0)
        return call.Out(0, "");
    const int32_t measured = bplConfirm(vec, grey, width, high, resolution, mode);
    if (measured == 2)
        return call.Out(2, "(OutofMemory)");
    return call.Out(measured == 1 ? 1 : 0, "");
}

// Bytes the caller's page holds, 0 when the mode is unknown.
uint64_t bplPageBytes(uint32_t bytesPerLine, uint32_t width, uint32_t high, uint8_t mode)
{
    if (mode == 1)
        return static_cast<uint64_t>(bytesPerLine) * high;
    if (mode == 8)
        return static_cast<uint64_t>(width) * high;
    if (mode == 24)
        return static_cast<uint64_t>(width) * high * 3;
    return 0;
}

}  // namespace

// At 300 dpi: no_check = 1 x 30 = 30, h_ref = 64, w_ref = 128, area = 8192. Below 200 dpi,
// no_check is 0 and becomes 10, with fixed references 20 x 40 giving area 800.
BplSizes bplDerivedSizes(uint16_t resolution)
{
    BplSizes s{};
    s.no_check = (resolution / 200) * 30;
    if (s.no_check == 0)
        s.no_check = 10;
    s.h_ref = resolution < 200 ? 20 : static_cast<uint32_t>(resolution) * 64 / 300;
    s.w_ref = resolution < 200 ? 40 : static_cast<uint32_t>(resolution) * 128 / 300;
    s.area = s.h_ref * s.w_ref;
    return s;
}

uint32_t bplStatisticsReduction(uint16_t resolution)
{
    // Factors are 2 for 201..400 dpi, 3 up to 600 and 6 at 1200. Above 1200 dpi the page is not
    // reduced at all.
    if (resolution > 1200 || resolution <= 200)
        return 1;
    return (resolution - 1) / 200 + 1;
}

bool bplSmallPage(uint32_t width, uint32_t high)
{
    return high <= kSmallHigh || width <= kSmallWidth;
}

// The order is: check the page, pack one-bit rows, dump and log, set the full-page working area,
// then pick a route. A set reference selects the coding route, then a small page selects the small
// route, else the transition route runs.
uint8_t blank_page(const unsigned char* vec, uint32_t bytesPerLine, uint32_t width, uint32_t high,
                   uint16_t resolution, uint8_t mode, double user, double gamma)
{
    BplCall call;
    MGetTickCount(&call.start);
    ++nPage;
    BPL_LOG(kBplExitLevel, kMainUnit, "=>[%s:%d] %s in\n", "blank_page");
    // A null page of zero width or height is let through. The small route then answers it blank.
    if (vec == nullptr && width != 0 && high != 0)
        return call.Out(3, "(No page)");
    // One-bit rows must fit their stride (0: packed rows); every route but
    // one reads them packed, so padded rows are packed once for all.
    LFPackedPage packed;
    // packed owns the copy until blank_page returns, which is after every route has finished with
    // vec. Afterwards bplPageBytes and the transition route see the packed row size as
    // bytesPerLine.
    if (mode == 1) {
        const LFConstImageView page{vec, width, high, 0, 1};
        if (!LFStrideFits(page.RowBytes(), static_cast<int32_t>(bytesPerLine)))
            return call.Out(3, "(BytesPerLine Err)");
        LFConstImageView view = page;
        view.stride = LFRowStride(page.RowBytes(), bytesPerLine);
        if (!packed.Pack(view))
            return call.Out(2, "(OutofMemory)");
        vec = packed.Data();
        bytesPerLine = static_cast<uint32_t>(page.RowBytes());
    }
    const uint64_t bytes = bplPageBytes(bytesPerLine, width, high, mode);
    if (bytes != 0) {
        const int32_t dumpType = mode == 1 ? LF_DUMP_BW : mode == 8 ? LF_DUMP_GRAY : LF_DUMP_COLOR;
        // One-bit pages are dumped at whole bytes per row, so up to seven padding bits per row
        // appear.
        const uint64_t dumpWidth = mode == 1 ? uint64_t{bytesPerLine} * 8 : width;
        if (dumpWidth <= INT32_MAX && high <= INT32_MAX)
            bplDump(vec, static_cast<int32_t>(dumpWidth), static_cast<int32_t>(high), dumpType,
                    resolution, "BPInput");
    }
    MDBG(kBplParameterLevel, "", nullptr, "Page: %d\n", nPage);
    BPL_LOG(kBplParameterLevel, kMainUnit,
            "[%s:%d] vec[128]=%d\n%22swidth=%ld\n%22shigh=%ld\n%18s    resolution=%d\n%22smode=%d\n"
            "%22suser=%f\n%22sgamma=%f\n",
            bytes > 128 ? vec[128] : 0, "", static_cast<long>(width), "", static_cast<long>(high),
            "", resolution, "", mode, "", user, "", gamma);
    const BplSizes sizes = bplDerivedSizes(resolution);
    // These are inclusive bounds of the whole page, which the crop finders narrow. A zero width
    // gives jend = -1.
    istr = 0;
    jstr = 0;
    iend = static_cast<int32_t>(high) - 1;
    jend = static_cast<int32_t>(width) - 1;
    if (RefBlankSize != 0)
        return bplCodingRoute(call, vec, width, high, resolution, mode);
    BPL_LOG(kBplDecisionLevel, kMainUnit, "[%s:%d] Do transitionCount\n");
    if (bplSmallPage(width, high))
        return bplSmallRoute(call, vec, width, high, resolution, mode, user);
    return bplTransitionRoute(call, vec, bytesPerLine, width, high, resolution, mode, user, gamma,
                              sizes);
}

// Passing 0 turns the coding route off again for later calls.
void DoG4Processing(uint32_t G4Size)
{
    RefBlankSize = G4Size;
    BPL_LOG(kBplParameterLevel, kMainUnit, "[%s:%d] G4Size=%d\n", static_cast<int32_t>(G4Size));
}

void BackgroundColor(int32_t background_value)
{
    background = background_value;
    BPL_LOG(kBplParameterLevel, "BPbgColor", "[%s:%d] background_value=%d\n", background_value);
}

void ChangeThreshold(double value)
{
    BPL_LOG(kBplParameterLevel, "BPChangeThreshold", "[%s:%d] value=%f\n", value);
    DefThreshold = value;
    BPL_LOG(kBplExitLevel, "BPChangeThreshold", "<=[%s:%d] %s out(DefThreshold=%f)\n", __func__,
            DefThreshold);
}

int32_t compare(const int32_t* a, const int32_t* b)
{
    return *a < *b ? 1 : 0;
}

// The difference is taken in 64 bits. So *b = 2000000000 and *a = -2000000000 gives INT32_MAX
// rather than wrapping to a negative value.
int32_t compareVale(const int32_t* a, const int32_t* b)
{
    const int64_t d = static_cast<int64_t>(*b) - *a;
    return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

int32_t bw(void)
{
    return 1;
}
