/*
 * Turns test images into the SourcePage records the blank-page tests hand to the detector, and
 * runs the detector's stages on a caller-owned BpCall. FromRaw, FromBitmap and LumaOf build pages.
 * RunFirstStage calls the entry and then bpPrepareWorkingPage, and RunVerdict adds
 * bpJudgeWorkingPage only when everything before it returned 0. HandMadeCall skips those stages by
 * filling a call directly, and EndAlignedSamples rebuilds the working page a reduction gives, so
 * tests can compare against it. The rest only fill page and text descriptions for the qtxtest page
 * generator.
 */
#include "BlankPageTestPages.h"

#include "blankpage/entry/BpEntry.h"
#include "blankpage/firststage/BpFirstStage.h"
#include "blankpage/verdict/BpVerdict.h"

#include "TestPage.h"

#include <algorithm>

namespace bptest {

// Rows are taken as tightly packed: bytesPerLine is width times components, so a 600-pixel colour
// row is 1800 bytes. Any component count other than 3 is treated as 8-bit grey.
SourcePage FromRaw(const qtxtest::RawImage& image, int32_t xRes)
{
    SourcePage page;
    page.bytes = image.pixels;
    page.width = image.width;
    page.height = image.height;
    page.bits = image.components == 3 ? 24 : 8;
    page.bytesPerLine = image.width * image.components;
    page.xRes = xRes;
    return page;
}

// The bitmap's own bytesPerLine is kept, since a 1-bit row of width pixels may take more than
// width / 8 bytes.
SourcePage FromBitmap(const qtxtest::Bitmap& bitmap, int32_t xRes)
{
    SourcePage page;
    page.bytes = bitmap.bits;
    page.width = bitmap.width;
    page.height = bitmap.height;
    page.bits = 1;
    page.bytesPerLine = bitmap.bytesPerLine;
    page.xRes = xRes;
    return page;
}

SourcePage LumaOf(const SourcePage& colour)
{
    // Starting from a copy keeps width, height and xRes. The colour page must hold width x height
    // x 3 packed bytes, because its bytesPerLine is never read, and resize cuts the copied bytes
    // down to one per pixel.
    SourcePage grey = colour;
    grey.bits = 8;
    grey.bytesPerLine = colour.width;
    const size_t n = static_cast<size_t>(colour.width) * colour.height;
    grey.bytes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = colour.bytes.data() + 3 * i;
        // The weights add up to 65536, so equal R, G and B keep their value: 255 in each channel
        // gives 255 x 65536 >> 16 = 255. The largest sum still fits in 32 bits.
        grey.bytes[i] = static_cast<uint8_t>((19595u * p[0] + 38470u * p[1] + 7471u * p[2]) >> 16);
    }
    return grey;
}

int32_t RunFirstStage(const SourcePage& page, uint8_t backgroundColor, BpCall* call, double thr)
{
    NIDATA ni = lftest::MakePageRecord(page.bits, static_cast<uint32_t>(page.width),
                                       static_cast<uint32_t>(page.height),
                                       static_cast<uint16_t>(page.xRes));
    ni.InImage.BackgroundColor = backgroundColor;
    const int32_t entry = bpBlankPageEntry(page.bytes.data(), page.bytesPerLine, page.width,
                                           page.height, page.xRes, page.bits, thr, 1.0, &ni, call);
    // When the entry refuses the page, its result goes back unchanged and the first stage is not
    // run.
    if (entry != 0)
        return entry;
    return bpPrepareWorkingPage(call);
}

int32_t RunVerdict(const SourcePage& page, uint8_t backgroundColor, BpCall* call, double thr)
{
    const int32_t stage = RunFirstStage(page, backgroundColor, call, thr);
    return stage != 0 ? stage : bpJudgeWorkingPage(call);
}

void HandMadeCall(const std::vector<uint8_t>& G, int32_t w, int32_t h, int32_t distance,
                  BpCall* call)
{
    // Releasing first frees whatever an earlier run left in the call before its pointers are
    // overwritten. G must hold w x h bytes, because the block is sized from G.size() while w and h
    // are set separately.
    bpReleaseCall(call);
    const uint32_t table = kBpInfoRecords * sizeof(BpInfoRecord);
    call->BPInfoData = static_cast<BpInfoRecord*>(AllocateMemory(nullptr, table, 0x40));
    call->BPInfoClass = static_cast<BpInfoRecord*>(AllocateMemory(nullptr, table, 0x40));
    call->G = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(G.size()), 0));
    std::copy(G.begin(), G.end(), call->G);
    call->w = w;
    call->h = h;
    call->EdgeMargin = 6;
    call->source.thr = 50.0;
    // The thresholds are built for thr 50 and this w x h, matching source.thr set just above.
    call->thresholds = bpThresholdTable(50.0, w, h);
    // H_dif8 is half of distance, so distance stays the larger of the two: a distance of 9 gives
    // W_dif8 9 and H_dif8 4.
    call->derived.W_dif8 = distance;
    call->derived.H_dif8 = distance / 2;
}

std::vector<uint8_t> EndAlignedSamples(const SourcePage& grey, int32_t scale)
{
    // Sizes truncate and sampling counts back from the last pixel. A width of 10 at scale 3 gives
    // 3 columns, which read source columns 3, 6 and 9, so columns 0 to 2 are never sampled. The
    // page must be 8-bit with rows width bytes long, because width is used as the stride.
    const int32_t w = grey.width / scale;
    const int32_t h = grey.height / scale;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int32_t r = 0; r < h; ++r) {
        const int32_t sy = EndAlignedSource(r, h, grey.height, scale);
        for (int32_t c = 0; c < w; ++c) {
            const int32_t sx = EndAlignedSource(c, w, grey.width, scale);
            out[static_cast<size_t>(r) * w + c] =
                grey.bytes[static_cast<size_t>(sy) * grey.width + sx];
        }
    }
    return out;
}

qtxtest::ScannerPage PaperOnBacking(double widthInch, double heightInch, double dpi, int components,
                                    int paperLevel, int backingLevel, double sigma,
                                    const qtxtest::BackingBands& bands, uint64_t seed)
{
    return qtxtest::MakeScannerPage(PaperOnBackingSpec(
        widthInch, heightInch, dpi, components, paperLevel, backingLevel, sigma, bands, seed));
}

qtxtest::ScannerPageSpec PaperOnBackingSpec(double widthInch, double heightInch, double dpi,
                                            int components, int paperLevel, int backingLevel,
                                            double sigma, const qtxtest::BackingBands& bands,
                                            uint64_t seed)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.pageWidthInch = widthInch;
    spec.pageHeightInch = heightInch;
    spec.components = components;
    spec.backgroundLevel = backingLevel;
    // No content is drawn, only paper and backing; the bands are then handed to
    // PlaceDocumentInside with the spec.
    spec.content = false;
    spec.paperLevel = paperLevel;
    spec.noiseSigma = sigma;
    spec.seed = seed;
    qtxtest::PlaceDocumentInside(spec, bands);
    return spec;
}

qtxtest::TextBlockSpec Paragraph(int lines, int charactersPerLine, double pointSize, double dpi,
                                 int left, int top, int inkLevel, uint64_t seed)
{
    qtxtest::TextBlockSpec text;
    // Only size, resolution, position, ink and lines are set; the text family keeps the
    // TextBlockSpec default.
    text.pointSize = pointSize;
    text.dpi = dpi;
    text.left = left;
    text.top = top;
    text.inkLevel = inkLevel;
    text.lines = qtxtest::PseudoTextLines(lines, charactersPerLine, seed);
    return text;
}

}  // namespace bptest
