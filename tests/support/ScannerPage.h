// Scanner pages: a document turned by an angle about its centre on the
// scanner's background, with the ground truth a crop-and-deskew result is
// scored against.
//
// The document is paper (236 to 244 with noise), optionally carrying
// DocumentPattern content inside a blank paper margin, so every document
// edge is paper against background. The background is a level (one per
// background class by default) or a line-pairs pattern of columns
// alternating 60 and 200, unchanged from line to line. Options add a shadow
// band on the background side of the leading and side edges, sensor noise,
// dust specks on the background and one stuck sensor column of constant 128.
// Sizes and positions are inches; corners are source pixels (see
// FixtureGeometry.h for the coordinate and angle conventions).
//
// Scanner-like pages for page analysis: flat paper at a chosen level (a
// scanner delivers about 215 to 240) with strokes at an ink level (15 to
// 40), near-normal noise over the whole page, specks of a given size and
// level on the paper, text and pen strokes (their ink masks the ground
// truth), a binding shadow, and a flat band of one level across the bottom;
// PlaceDocumentInside shows the backing on chosen sides. The noise keeps
// levels within 1..254: exact 0 and 255 are what page analysis paints, not
// what a scanner delivers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FixtureGeometry.h"
#include "InkMask.h"
#include "JpegOracle.h"
#include "PenStrokes.h"
#include "TextBlock.h"

namespace qtxtest {

// One background level per background class of the crop engine (black up
// to 24, dark 25 to 64, grey 65 to 96, light from 97).
namespace background_level {
constexpr int kBlack = 10;
constexpr int kDark = 45;
constexpr int kGrey = 80;
constexpr int kLight = 200;
constexpr int kLightFrom = 97;  // the light class starts here
// Line-pairs background: even columns dark, odd columns light.
constexpr int kLinePairsDark = 60;
constexpr int kLinePairsLight = 200;
}  // namespace background_level

// Paper of every generated document: 236 to 244.
constexpr int kPaperLow = 236;
constexpr int kPaperHigh = 244;
// Least blank paper around a document's content, and least bare background
// above the document, in inches.
constexpr double kPaperMarginInch = 0.25;
constexpr double kTopClearanceInch = 0.3;

struct ScannerPageSpec {
    double xDpi = 150.0, yDpi = 150.0;
    double pageWidthInch = 9.0, pageHeightInch = 12.0;
    int components = 1;  // 1 grey, 3 RGB

    int backgroundLevel = background_level::kLight;
    bool linePairs = false;  // overrides backgroundLevel

    double docWidthInch = 8.5, docHeightInch = 11.0;
    double docCentreXInch = 4.5, docCentreYInch = 6.0;
    double angleDeg = 0.0;
    bool content = true;                        // DocumentPattern inside the margin
    double paperMarginInch = kPaperMarginInch;  // at least kPaperMarginInch

    double shadowInch = 0.0;  // band width on the leading and side edges
    int shadowLevel = 0;      // its grey level (darker than the background)
    bool shadowAllRound = false;  // the band along the trailing edge too
    int sensorNoise = 0;      // every pixel and channel +- this much
    int dustSpecks = 0;       // 2 x 2 specks on bare background
    int stuckColumn = -1;     // column of constant 128, or -1

    // Scanner-like paper: a paperLevel of 0..255 draws the paper flat at
    // that level and the content strokes at inkLevel, instead of paper at
    // kPaperLow..kPaperHigh and the pattern's own levels and pictures.
    int paperLevel = -1;
    int inkLevel = 30;
    // Colour pages with a paperLevel: added to the paper's red, green and
    // blue (a tint), each kept within 0..255.
    int paperTint[3] = {0, 0, 0};
    // Near-normal noise of this standard deviation on every pixel and
    // channel after drawing (0: none), limited to 1..254.
    double noiseSigma = 0.0;
    // Specks on the paper, each speckSize x speckSize pixels at speckLevel,
    // whole on the document and their centres at least speckSpacingInch
    // apart (throws when they cannot all be placed); drawn before the noise.
    int paperSpecks = 0;
    int speckSize = 2;
    int speckLevel = 30;
    double speckSpacingInch = 0.0;
    // Text blocks and pen-stroke groups, in page pixels, drawn over the
    // paper after the specks and before the noise.
    std::vector<TextBlockSpec> text;
    std::vector<StrokeGroupSpec> strokes;
    // A binding shadow: a vertical band bindingShadowWidthInch wide centred
    // bindingShadowCentreInch from the page's left edge, over the whole
    // height, darkening the document (paper and ink alike) smoothly to
    // bindingShadowLevel / paperLevel (kPaperHigh without a paperLevel) at
    // its middle, a raised cosine across; drawn after the text, before the
    // noise. Width 0: none.
    double bindingShadowCentreInch = 0.0;
    double bindingShadowWidthInch = 0.0;
    int bindingShadowLevel = 180;
    // The last bottomBandRows rows of the page at bottomBandLevel exactly,
    // over everything else (no noise).
    int bottomBandRows = 0;
    int bottomBandLevel = 128;

    // A page whose document starts less than kTopClearanceInch below the
    // top (plus the shadow) is refused unless this is false.
    bool requireTopClearance = true;
    bool wantCoverage = false;
    uint64_t seed = 1;

    std::string Describe() const;
};

struct ScannerPage {
    ScannerPageSpec spec;
    RawImage image;
    double angleDeg = 0.0;  // ground truth, the convention of FixtureGeometry.h
    Quad corners;           // TL, TR, BR, BL of the document, source pixels
    // When asked: per pixel the document's covered fraction in 1/16.
    std::vector<uint8_t> coverage;
    // The specks on the paper, source pixels, in the order drawn.
    std::vector<Box> specks;
    // The first row of the bottom band (the page's height without one).
    int bandTop = 0;
    // The ink masks of spec.text and then spec.strokes, in their order.
    std::vector<InkMask> ink;
};

// Backing that shows on each side of a page, inches (0: the paper reaches
// that edge).
struct BackingBands {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// Places an unturned document over the page but for the bands, and lifts
// the top clearance rule (the backing above is what the bands say).
void PlaceDocumentInside(ScannerPageSpec& spec, const BackingBands& bands);

// Throws std::invalid_argument for a spec it cannot honour.
ScannerPage MakeScannerPage(const ScannerPageSpec& spec);

// A document as it lies flat, widthInch x heightInch at the resolutions:
// paper with noise and, when content is set, DocumentPattern content inside
// a blank margin of marginInch.
RawImage PaperDocument(double widthInch, double heightInch, double xDpi, double yDpi,
                       int components, bool content, double marginInch, uint64_t seed);

// The document of a spec as it lies flat: PaperDocument, or with a
// paperLevel the flat paper with the pattern's strokes at the ink level.
RawImage FlatDocument(const ScannerPageSpec& spec);

}  // namespace qtxtest
