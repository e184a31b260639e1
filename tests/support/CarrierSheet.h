// Carrier sheets: a sleeve whose header the crop engine recognises, with a
// document inside it, turned by a small skew on the scanner's background.
//
// The header starts at the sheet's top edge. Its bar (a dark line across
// the sheet, an edge far longer than 2 inches) lies kPatternHeight below
// that edge. Types 1/2 and 5 print two rows of 68 cells of 1/8 inch on a
// dark header background, light where the header template holds 1; cells
// that may be either are drawn dark. Types 3/4 print one dark band below
// the top instead. The sheet length runs from the bar to the sheet's
// bottom edge, a quarter inch below the line where the engine expects the
// sheet's bottom. All lengths are inches in the sheet's own frame (u to the
// right, v downwards from its top-left corner).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "FixtureGeometry.h"
#include "JpegOracle.h"
#include "ScannerPage.h"

namespace qtxtest {

namespace carrier {
constexpr int kCells = 68;
constexpr double kCellInch = 0.125;
// Header height (top edge to bar) by family.
constexpr double kPatternHeightTypes125 = 0.835;
constexpr double kPatternHeightTypes34 = 0.475;
// Distances of the two cell rows below the header top.
constexpr double kRowAInchTypes12 = 0.345, kRowBInchTypes12 = 0.69;
constexpr double kRowAInchType5 = 0.236, kRowBInchType5 = 0.472;
// A printed cell reaches from this far above its row to this far below.
constexpr double kCellAboveRowInch = 0.02, kCellBelowRowInch = 0.08;
// Types 3/4: the band's lengths and its top and bottom below the header top.
constexpr double kBandInchType3 = 8.593, kBandInchType4 = 8.396;
constexpr double kBandTopInch = 0.06, kBandBottomInch = 0.415;
constexpr double kBarInch = 0.03;  // bar thickness
// Sheet lengths below the header.
constexpr double kSheetLengthInch = 12.59, kSheetLengthA5Inch = 6.2;
// Grey levels: the header background stays dark enough for the engine's
// reference box (mean + 28 below 197), cells light, bar and band below 34.
constexpr int kHeaderDark = 60, kCellLight = 235, kBarLevel = 15, kBodyLevel = 215;
}  // namespace carrier

// One header template row: -1 must be dark, 1 must be light, 0 either.
using CarrierTemplateRow = std::array<int, carrier::kCells>;
// The rows A and B of types 1/2 (type 1 or 2) or of type 5.
const CarrierTemplateRow& CarrierTemplate(int type, int row /* 0 A, 1 B */);

struct CarrierSheetSpec {
    int type = 1;           // 1 to 5
    bool a5 = false;        // the short sheet
    bool reversed = false;  // pattern mirrored (the sheet turned over)
    double angleDeg = 0.0;  // skew of the sheet about its centre
    double xDpi = 150.0, yDpi = 150.0;
    int components = 1;
    double pageWidthInch = 9.6, pageHeightInch = 14.0;  // a shorter page cuts the sheet
    double sheetWidthInch = 9.0;
    double sheetLeftInch = 0.3, sheetTopInch = 0.4;  // before the skew
    int backgroundLevel = background_level::kDark;

    bool document = true;                        // an inner document on the sheet
    double docLeftInch = 0.5, docTopInch = 1.5;  // in the sheet's frame
    double docWidthInch = 8.0, docHeightInch = 10.0;
    double docAngleDeg = 0.0;  // its own skew on top of the sheet's
    // MakeCarrierPair: the rear's document is bare paper, so that the two
    // sides' documents tell apart in a merged image.
    bool blankRearDocument = false;
    uint64_t seed = 1;

    std::string Describe() const;
};

struct CarrierSheet {
    CarrierSheetSpec spec;
    RawImage image;
    double angleDeg = 0.0;  // of the sheet
    Quad sheetCorners;      // source pixels
    Quad documentCorners;   // source pixels (when spec.document)
    double documentAngleDeg = 0.0;
    double patternHeightInch = 0.0;  // header top to bar
    double sheetLengthInch = 0.0;    // 12.59 or 6.2
    double sheetHeightInch = 0.0;    // top edge to bottom edge
    // Ends of the cell pattern or band on the header's top line, source
    // pixels.
    Point patternLeft, patternRight;
};

// Throws std::invalid_argument for a type outside 1 to 5.
CarrierSheet MakeCarrierSheet(const CarrierSheetSpec& spec);

// Front and rear of a duplex pair; the rear is the front mirrored left to
// right (angles negated, corners mirrored), its document without content
// when spec.blankRearDocument.
struct CarrierPair {
    CarrierSheet front;
    CarrierSheet rear;
};
CarrierPair MakeCarrierPair(const CarrierSheetSpec& spec);

}  // namespace qtxtest
