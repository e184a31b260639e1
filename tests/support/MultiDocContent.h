// The documents of multi-document pages, drawn upright (content the right
// way up) on square pixels: paper of one level, text strokes or a photo's
// smooth picture with dark blobs, an orientation mark and a window, with a
// mask of everything dark on the paper.
//
// Text is printed at kTextInkLow to kTextInkHigh: darker than any paper
// but never below 45, so no stretch of it passes for backing beside a
// document edge; the photo's blobs (15 to 35), the mark and a window are
// that dark. Every dark thing stays kDocInkMarginMm inside the document's
// border, so
// the document's outline is paper against the backing all round. Lengths
// are millimetres in the document's frame (x to the right, y downwards
// from its top-left corner).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FixtureScene.h"

namespace qtxtest {

enum class DocKind {
    Card,     // 85.6 x 54 mm, coloured (brightest channel at least 100), text
    Receipt,  // 58 or 80 mm wide, 100 to 250 mm long, text lines
    Photo,    // 6 x 4 inch, a smooth picture of level 60 or more, dark blobs
    Sheet     // A6 (105 x 148 mm) unless sized otherwise, text
};

// "card", "receipt", "photo", "sheet".
std::string KindName(DocKind kind);

constexpr double kCardLongMm = 85.6, kCardShortMm = 54.0;
constexpr double kPhotoLongMm = 152.4, kPhotoShortMm = 101.6;
constexpr double kSheetWidthMm = 105.0, kSheetHeightMm = 148.0;
constexpr double kReceiptNarrowMm = 58.0, kReceiptWideMm = 80.0;
constexpr double kReceiptShortestMm = 100.0, kReceiptLongestMm = 250.0;
constexpr int kCardLeastLevel = 100;  // a card's brightest channel
constexpr int kPhotoLeastLevel = 60;  // every pixel of a photo's picture
constexpr double kDocInkMarginMm = 5.0;
constexpr int kTextInkLow = 55, kTextInkHigh = 80;
// The orientation mark: a dark square this far from the content's top-left
// corner (both ways), this large, at this level.
constexpr double kMarkInsetMm = kDocInkMarginMm, kMarkSideMm = 10.0;
constexpr int kMarkLevel = 10;

struct UprightRecipe {
    DocKind kind = DocKind::Card;
    double widthMm = 0.0, heightMm = 0.0;  // upright
    int paperLevel = 0;                    // brightest channel of the paper; a photo's middle level
    bool content = true;
    bool mark = false;
    bool window = false;  // a hole showing the backing, centred
    int windowLevel = 0;  // the backing's level
    uint64_t seed = 1;
};

struct UprightDocument {
    int width = 0, height = 0;  // pixels
    double dpi = 0.0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows packed
    std::vector<uint8_t> ink;  // 1 where dark: strokes, blobs, the mark, the window

    // The pixel at (x, y) millimetres, the nearest one inside.
    Colour At(double xMm, double yMm) const;
};

UprightDocument DrawUprightDocument(const UprightRecipe& recipe, double dpi);

}  // namespace qtxtest
