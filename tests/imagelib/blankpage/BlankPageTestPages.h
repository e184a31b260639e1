// Pages for the blank-page tests, as the caller of the blank-page test
// hands them over, and the first stage run on them.
#pragma once

#include "blankpage/entry/BpCall.h"

#include "JpegOracle.h"
#include "PictureDegraders.h"
#include "ScannerPage.h"

#include <cstdint>
#include <vector>

namespace bptest {

struct SourcePage {
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerLine = 0;  // read for 1-bit pages only
    uint8_t bits = 8;
    int32_t xRes = 300;
};

// Grey or colour pixels as they are.
SourcePage FromRaw(const qtxtest::RawImage& image, int32_t xRes);
// A 1-bit page, a set bit white.
SourcePage FromBitmap(const qtxtest::Bitmap& bitmap, int32_t xRes);
// The grey page of a colour page's luma, (19595 R + 38470 G + 7471 B) >> 16.
SourcePage LumaOf(const SourcePage& colour);

// Entry and first stage with InImage.XRes = the page's resolution.
// The entry's result when it refuses, else the stage's.
int32_t RunFirstStage(const SourcePage& page, uint8_t backgroundColor, BpCall* call,
                      double thr = 50.0);
// RunFirstStage and, when it succeeds, the verdict: 1 blank, 0 not blank,
// or the failure. call->verdict keeps what the verdict found.
int32_t RunVerdict(const SourcePage& page, uint8_t backgroundColor, BpCall* call,
                   double thr = 50.0);

// A call as the first stage would hand it over, made by hand: zero-filled
// tables, G (w x h, a block of the library's allocator), EdgeMargin 6, the
// thresholds of thr 50 (LevelTH 25, TransitionTH 15, no area or density
// condition) and the grouping distance max(W_dif8, H_dif8) = distance.
void HandMadeCall(const std::vector<uint8_t>& G, int32_t w, int32_t h, int32_t distance,
                  BpCall* call);

// The working page a reduction by scale gives a grey page: every scale-th
// pixel of every scale-th line, counted back from the page's last pixel.
std::vector<uint8_t> EndAlignedSamples(const SourcePage& grey, int32_t scale);
// The source pixel a working column or row samples (end-aligned).
inline int32_t EndAlignedSource(int32_t index, int32_t count, int32_t size, int32_t scale)
{
    return (size - 1) - (count - 1 - index) * scale;
}

// The description of a scanner-like page: flat paper at paperLevel on backing at
// backingLevel, both with noise sigma, the backing showing in the bands.
qtxtest::ScannerPageSpec PaperOnBackingSpec(double widthInch, double heightInch, double dpi,
                                            int components, int paperLevel, int backingLevel,
                                            double sigma, const qtxtest::BackingBands& bands,
                                            uint64_t seed = 7);
// That page drawn.
qtxtest::ScannerPage PaperOnBacking(double widthInch, double heightInch, double dpi, int components,
                                    int paperLevel, int backingLevel, double sigma,
                                    const qtxtest::BackingBands& bands, uint64_t seed = 7);

// A paragraph: lines of pseudo-text at the point size, its top-left corner
// at (left, top) page pixels, at the ink level.
qtxtest::TextBlockSpec Paragraph(int lines, int charactersPerLine, double pointSize, double dpi,
                                 int left, int top, int inkLevel, uint64_t seed);

}  // namespace bptest
