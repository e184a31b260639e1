// Multi-document pages: several documents (cards, receipts, photos,
// sheets), each with its own centre and small angle, on a black backing
// (8 to 30, with noise) or a light one (200 and above), with the ground
// truth a multi-document crop is scored against.
//
// Positions and sizes in a spec are millimetres on the page; the truth is
// in page pixels (FixtureGeometry.h: pixel (x, y) covers [x, x + 1) x
// [y, y + 1)). Angles here are those of the multi-document crop: positive
// when a document's top edge descends from left to right, the opposite
// sign of the kit's angles in FixtureGeometry.h. A grey page shows each
// document at its brightest channel, the level the crop's grey conversion
// sees.
//
// The generator refuses a spec it cannot honour (std::invalid_argument),
// and, unless told otherwise, a layout that breaks the spacing rules: two
// documents' angles at least kLeastAngleApartDeg apart, and no document
// reaching into another's axis-aligned bounding box widened by
// kLeastGapMm.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FixtureGeometry.h"
#include "FixtureScene.h"
#include "JpegOracle.h"
#include "MultiDocContent.h"

namespace qtxtest {

constexpr double kLargestAngleDeg = 10.0;
constexpr double kLeastAngleApartDeg = 2.0;
constexpr double kLeastGapMm = 2.0;
// Backing levels: black 8 to 30, light from 200.
constexpr int kBlackBackingLow = 8, kBlackBackingHigh = 30, kLightBackingLow = 200;
// A lid shadow along a page edge: 30 to 40.
constexpr int kLidShadowLow = 30, kLidShadowHigh = 40;

struct DocSpec {
    DocKind kind = DocKind::Card;
    double centreXMm = 0.0, centreYMm = 0.0;
    double angleDeg = 0.0;  // multi-document convention, within +-kLargestAngleDeg
    // As the document lies, before its angle; 0: the kind's size (cards and
    // photos landscape, receipts 80 x 150, sheets A6 portrait). Cards and
    // photos may be turned (sides swapped); receipts are 58 or 80 mm wide
    // and 100 to 250 mm long.
    double widthMm = 0.0, heightMm = 0.0;
    int paperLevel = 0;  // 0: the kind's level
    bool content = true;
    // The content turned clockwise in the document by 0, 90, 180 or 270
    // degrees: the mark then lies at the top-left, top-right, bottom-right
    // or bottom-left.
    int contentTurn = 0;
    bool mark = false;    // the orientation mark at the content's top-left
    bool window = false;  // a window through which the backing shows
    // Cut into two aligned pieces: the document's top cutFirstMm and bottom
    // cutSecondMm, lying cutGapMm apart along its height (the middle is
    // gone). The truth is the box of both pieces and the gap.
    bool cut = false;
    double cutFirstMm = 5.0, cutGapMm = 12.0, cutSecondMm = 36.0;
};

enum class PageEdge { None, Top, Bottom, Left, Right };

struct MultiDocPageSpec {
    double widthMm = 210.0, heightMm = 297.0;  // A4
    double xDpi = 300.0, yDpi = 300.0;
    int components = 1;  // 1 grey, 3 RGB
    int backingLevel = 15;
    int noise = 4;  // every byte +- this much, backing and documents alike
    // A dark stripe along one page edge, under the documents.
    PageEdge lidShadow = PageEdge::None;
    double lidShadowMm = 5.0;
    int lidShadowLevel = 35;
    bool checkSpacing = true;
    uint64_t seed = 1;
    std::vector<DocSpec> docs;

    std::string Describe() const;
};

struct DocTruth {
    DocKind kind = DocKind::Card;
    Quad corners;           // TL, TR, BR, BL as the document lies
    double angleDeg = 0.0;  // multi-document convention
    // The document straightened, in page pixels (x and y resolution).
    double uprightWidth = 0.0, uprightHeight = 0.0;
    Box bounds;  // of the corners
    int contentTurn = 0;
    // The brightest channel of its paper before noise (a photo: the middle
    // of its picture); tells the documents of a layout apart.
    int paperLevel = 0;
    bool offPage = false;      // a corner lies off the page
    std::vector<Quad> pieces;  // a cut document's two pieces

    // What the masks need: the document drawn upright and where it lies.
    std::shared_ptr<const UprightDocument> upright;
    std::vector<Placement> placements;  // inches, the kit's angles; one a piece
    DocSpec spec;
};

struct MultiDocPage {
    MultiDocPageSpec spec;
    RawImage image;
    std::vector<DocTruth> docs;
    // Per page pixel: i + 1 for document i at the pixel's centre, else 0.
    std::vector<uint8_t> labels;
};

// The spec's breaches of the spacing rules, "" when there are none.
std::string SpacingProblem(const MultiDocPageSpec& spec);

MultiDocPage MakeMultiDocPage(const MultiDocPageSpec& spec);

// ---- The 100-dpi search grid -----------------------------------------------
// Cell (u, v) covers page pixels [u r, (u + 1) r) x [v r, (v + 1) r), r
// being resolution / 100 above 100 dpi and 1 otherwise in each direction.
struct SearchGrid {
    int width = 0, height = 0;
    double xRatio = 1.0, yRatio = 1.0;  // page pixels a cell
    std::vector<uint8_t> cells;

    uint8_t At(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
};

// i + 1 where the cell's centre lies on document i (its pieces, a window
// included), else 0.
SearchGrid DocumentGrid(const MultiDocPage& page);
// 1 where any dark thing on a document (text strokes, blobs, the mark, a
// window) touches the cell, else 0.
SearchGrid InkGrid(const MultiDocPage& page);

// ---- Frames ----------------------------------------------------------------
// A straightened frame box (str_x, str_y, end_x, end_y) at a document angle
// thetaRad of the multi-document convention, mapped to the page by
// x = x' cos(theta) - y' sin(theta), y = x' sin(theta) + y' cos(theta).
Quad FrameOnPage(const Box& frame, double thetaRad);
// The document's own frame box at its true angle (x' = x cos + y sin,
// y' = -x sin + y cos over its corners).
Box TruthFrame(const DocTruth& doc);
// How well a result frame covers the document: intersection over union.
double FrameIoU(const Box& frame, double thetaRad, const DocTruth& doc);

// ---- Named layouts (A4, spaced by the rules) -----------------------------
// Two cards, a receipt and a 6 x 4 photo; variant 1 is the mirror image.
MultiDocPageSpec MixedLayout(double dpi = 300.0, int components = 1, int backingLevel = 15,
                             int variant = 0, uint64_t seed = 1);
// The mixed layout with its first card cut into two pieces, 5 and 36 mm
// high, 12 mm apart.
MultiDocPageSpec CutCardLayout(double dpi = 300.0, int components = 1, int backingLevel = 15,
                               uint64_t seed = 1);
// The mixed layout with its second card running off the right edge.
MultiDocPageSpec OffPageLayout(double dpi = 300.0, int components = 1, int backingLevel = 15,
                               uint64_t seed = 1);
// Two cards and two receipts, text only: nothing dark and wide enough to
// pass for backing, for a light backing.
MultiDocPageSpec CardsAndReceiptsLayout(double dpi = 300.0, int components = 1,
                                        int backingLevel = 220, uint64_t seed = 1);
// Two cards, a sheet and a receipt with orientation marks, their contents
// turned by 0, 90, 180 and 270 degrees in that order.
MultiDocPageSpec OrientationLayout(double dpi = 300.0, int components = 1, int backingLevel = 15,
                                   uint64_t seed = 1);

}  // namespace qtxtest
