/*
 * Draws carrier-sheet test images and records their geometry. SheetFill gives the grey of any
 * point in the sheet's own frame: cells or band, then the bar, then the body. DrawCarrierSheet
 * places that fill as a turned layer on a plain page. It can add a paper-document layer, whose
 * centre is mapped through the sheet's frame, before rendering. It keeps the sheet and document
 * corners and the two pattern ends in source pixels for tests to compare against. MakeCarrierPair
 * builds the rear by mirroring the front's image left to right and reflecting each recorded point
 * and angle.
 */
#include "CarrierSheet.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "FixtureScene.h"
#include "PictureLayout.h"

namespace qtxtest {
namespace {

using namespace carrier;

// Every cell starts as -1 (must be dark). The light list is applied before the either list, so a
// cell named in both ends as 0. Indices must lie in 0 to kCells-1.
CarrierTemplateRow Row(std::initializer_list<int> light, std::initializer_list<int> either)
{
    CarrierTemplateRow row;
    row.fill(-1);
    for (int k : light)
        row[static_cast<size_t>(k)] = 1;
    for (int k : either)
        row[static_cast<size_t>(k)] = 0;
    return row;
}

// Types 1, 2 and 5 print two rows of cells; every other type prints the single band.
bool Family125(int type)
{
    return type == 1 || type == 2 || type == 5;
}

// For the cell families the pattern is 68 × 0.125 = 8.5 inches.
double PatternLengthInch(int type)
{
    if (type == 3)
        return kBandInchType3;
    if (type == 4)
        return kBandInchType4;
    return kCells * kCellInch;
}

// The sheet's own picture, in its frame.
Colour SheetFill(const CarrierSheetSpec& spec, double u, double v)
{
    const double patternHeight =
        Family125(spec.type) ? kPatternHeightTypes125 : kPatternHeightTypes34;
    // Below the header comes a bar kBarInch thick, then body grey to the bottom. For type 1, v in
    // [0.835, 0.865) gives kBarLevel.
    if (v >= patternHeight)
        return Grey(v < patternHeight + kBarInch ? kBarLevel : kBodyLevel);
    // Centres the pattern across the sheet: a 9.0 inch sheet with an 8.5 inch pattern starts it at
    // u = 0.25.
    const double start = (spec.sheetWidthInch - PatternLengthInch(spec.type)) / 2.0;
    if (!Family125(spec.type)) {
        const bool band = v >= kBandTopInch && v < kBandBottomInch && u >= start &&
                          u < start + PatternLengthInch(spec.type);
        return Grey(band ? kBarLevel : kBodyLevel);
    }
    const double rows[2] = {spec.type == 5 ? kRowAInchType5 : kRowAInchTypes12,
                            spec.type == 5 ? kRowBInchType5 : kRowBInchTypes12};
    // Cell index from the pattern's left end. Points left or right of the 68 cells, and header
    // points between the rows, stay header-dark.
    const double cell = std::floor((u - start) / kCellInch);
    if (cell < 0 || cell >= kCells)
        return Grey(kHeaderDark);
    // When reversed, page cell 0 shows template cell 67, mirroring the pattern.
    const int k = spec.reversed ? kCells - 1 - static_cast<int>(cell) : static_cast<int>(cell);
    for (int r = 0; r < 2; ++r) {
        // A cell row spans from 0.02 above to 0.08 below its line, for example 0.325 to 0.425 inch
        // for row A of types 1/2. Only template value 1 is light; 0 and -1 both draw dark.
        if (v >= rows[r] - kCellAboveRowInch && v < rows[r] + kCellBelowRowInch &&
            CarrierTemplate(spec.type, r)[static_cast<size_t>(k)] == 1)
            return Grey(kCellLight);
    }
    return Grey(kHeaderDark);
}

// A point of the sheet's frame on the page, in inches.
Point SheetToPage(const CarrierSheetSpec& spec, double sheetHeight, double u, double v)
{
    // The unturned point is offset from the sheet's top-left and then turned about the sheet
    // rectangle's centre, the same centre its layer placement uses.
    const Point centre{spec.sheetLeftInch + spec.sheetWidthInch / 2,
                       spec.sheetTopInch + sheetHeight / 2};
    return TurnPoint(Point{spec.sheetLeftInch + u, spec.sheetTopInch + v}, centre, spec.angleDeg);
}

// x and y scale by their own dpi, so non-square resolutions stay consistent.
Point ToPixels(Point inches, const CarrierSheetSpec& spec)
{
    return {inches.x * spec.xDpi, inches.y * spec.yDpi};
}

}  // namespace

// Built once on first call. Any type other than 5 gets the types 1/2 rows, and any row other than
// 0 gets row B.
const CarrierTemplateRow& CarrierTemplate(int type, int row)
{
    static const CarrierTemplateRow t12a = Row({6, 29, 52, 63, 64, 65, 66, 67}, {61, 62});
    static const CarrierTemplateRow t12b = Row({61}, {60, 62, 63});
    static const CarrierTemplateRow t5a = Row({6, 28, 50}, {0, 2, 10, 15, 65, 67});
    static const CarrierTemplateRow t5b = Row({13, 14, 17, 18, 19}, {0, 6, 12, 16, 61, 67});
    if (type == 5)
        return row == 0 ? t5a : t5b;
    return row == 0 ? t12a : t12b;
}

std::string CarrierSheetSpec::Describe() const
{
    std::ostringstream s;
    // Used for exception messages and test traces, so it lists every spec field that shapes the
    // picture.
    s << "carrier sheet type " << type << (a5 ? " A5" : "") << (reversed ? " reversed" : "")
      << " turned " << angleDeg << " deg, " << sheetWidthInch << " in wide at (" << sheetLeftInch
      << ", " << sheetTopInch << ") on a " << pageWidthInch << "x" << pageHeightInch << " in page, "
      << xDpi << "x" << yDpi << " dpi, " << components << " comp, background " << backgroundLevel
      << ", document " << document << " " << docWidthInch << "x" << docHeightInch << " at ("
      << docLeftInch << ", " << docTopInch << ") turned " << docAngleDeg
      << (blankRearDocument ? ", blank rear document" : "") << ", seed " << seed;
    return s.str();
}

namespace {

// The sheet as the spec draws it; content: the document carries content.
CarrierSheet DrawCarrierSheet(const CarrierSheetSpec& spec, bool content)
{
    // Rejects types outside 1 to 5 and dpi below 1 before anything is drawn.
    if (spec.type < 1 || spec.type > 5 || spec.xDpi < 1.0 || spec.yDpi < 1.0)
        throw std::invalid_argument("unusable spec: " + spec.Describe());
    CarrierSheet out;
    out.spec = spec;
    out.angleDeg = spec.angleDeg;
    out.patternHeightInch = Family125(spec.type) ? kPatternHeightTypes125 : kPatternHeightTypes34;
    out.sheetLengthInch = spec.a5 ? kSheetLengthA5Inch : kSheetLengthInch;
    // For example, type 1 at full length gives 0.835 + 12.59 = 13.425 inches from top edge to
    // bottom edge.
    out.sheetHeightInch = out.patternHeightInch + out.sheetLengthInch;

    Scene scene = PlainScene(spec.pageWidthInch, spec.pageHeightInch, spec.xDpi, spec.yDpi,
                             spec.components, spec.backgroundLevel);

    SceneLayer sheet;
    // A placement is centre, width, height and angle; the centre uses the full sheet height,
    // header included.
    sheet.where = {spec.sheetLeftInch + spec.sheetWidthInch / 2,
                   spec.sheetTopInch + out.sheetHeightInch / 2, spec.sheetWidthInch,
                   out.sheetHeightInch, spec.angleDeg};
    // The spec is captured by value, so the fill stays valid after this function returns.
    sheet.fill = [spec](double u, double v) { return SheetFill(spec, u, v); };
    scene.layers.push_back(sheet);
    out.sheetCorners = PlacementCorners(sheet.where, spec.xDpi, spec.yDpi);

    const double start = (spec.sheetWidthInch - PatternLengthInch(spec.type)) / 2.0;
    // Both pattern ends lie on the header's top line (v = 0). Unturned, with sheetLeft 0.35 and
    // start 0.25 at 150 dpi, the left end is x = 90.
    out.patternLeft = ToPixels(SheetToPage(spec, out.sheetHeightInch, start, 0.0), spec);
    out.patternRight = ToPixels(
        SheetToPage(spec, out.sheetHeightInch, start + PatternLengthInch(spec.type), 0.0), spec);

    if (spec.document) {
        SceneLayer doc;
        // The document's centre is taken in the sheet's frame, so it moves with the sheet's skew,
        // and its angle adds to the sheet's.
        const Point centre =
            SheetToPage(spec, out.sheetHeightInch, spec.docLeftInch + spec.docWidthInch / 2,
                        spec.docTopInch + spec.docHeightInch / 2);
        out.documentAngleDeg = spec.angleDeg + spec.docAngleDeg;
        doc.where = {centre.x, centre.y, spec.docWidthInch, spec.docHeightInch,
                     out.documentAngleDeg};
        // With content false the same spec and seed give the document without content, which
        // MakeCarrierPair uses for the blank rear.
        doc.fill =
            RasterFill(PaperDocument(spec.docWidthInch, spec.docHeightInch, spec.xDpi, spec.yDpi,
                                     spec.components, content, kPaperMarginInch, spec.seed),
                       spec.xDpi, spec.yDpi);
        scene.layers.push_back(doc);
        out.documentCorners = PlacementCorners(doc.where, spec.xDpi, spec.yDpi);
    }
    out.image = RenderScene(scene).image;
    return out;
}

}  // namespace

CarrierSheet MakeCarrierSheet(const CarrierSheetSpec& spec)
{
    return DrawCarrierSheet(spec, true);
}

CarrierPair MakeCarrierPair(const CarrierSheetSpec& spec)
{
    // The rear starts as a copy of the front; only the image and mirrored geometry are replaced
    // below.
    CarrierPair pair;
    pair.front = MakeCarrierSheet(spec);
    CarrierSheet& rear = pair.rear;
    rear = pair.front;
    const int width = pair.front.image.width;
    // The blank rear is redrawn from the same spec, so outside the document it matches the
    // mirrored front pixel for pixel.
    rear.image = MirrorLeftRight(spec.blankRearDocument ? DrawCarrierSheet(spec, false).image
                                                        : pair.front.image);
    // Mirroring reverses the sense of turning, so both angles change sign.
    rear.angleDeg = -pair.front.angleDeg;
    rear.documentAngleDeg = -pair.front.documentAngleDeg;
    rear.sheetCorners = MirrorQuad(pair.front.sheetCorners, width);
    rear.documentCorners = MirrorQuad(pair.front.documentCorners, width);
    // Mirroring swaps the ends: the front's right end becomes the rear's left. With width 1440 and
    // a front right end at x = 1365, the rear's left end is at x = 75.
    rear.patternLeft = {width - pair.front.patternRight.x, pair.front.patternRight.y};
    rear.patternRight = {width - pair.front.patternLeft.x, pair.front.patternLeft.y};
    return pair;
}

}  // namespace qtxtest
