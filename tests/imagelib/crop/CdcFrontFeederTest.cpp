// Sheet-feeder sequences through the engine's front, simplex and duplex:
// one strip per sheet, each analysed, its output fetched with the request
// lines of the next strip, and the next strip passed from that line on.
// One sheet, skewed 2.5 degrees, runs with its lowest corner past the end
// of its strip: the lines past the cut head the next strip. Every output
// is located on the flat documents by its picture alone, so the order, the
// completeness of the corner and the crop are scored against the drawing.
#include "FeederSequence.h"
#include "FrontGoals.h"
#include "FrontSession.h"
#include "OutputPlacement.h"
#include "PictureLayout.h"
#include "PicturesOnFailure.h"
#include "ScannerPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using croptest::kSearchInch;
using croptest::kSkewTolerance;
using croptest::kTrimInch;
using croptest::StripView;
using qtxtest::RawImage;
using qtxtest::ScannerPageSpec;

constexpr int kDpi = 150;

// The sheets of a sequence; sheet kOverrun runs past its strip's end.
constexpr double kAngles[] = {1.0, 2.5, -3.0, 0.0};
constexpr int kSheets = sizeof(kAngles) / sizeof(kAngles[0]);
constexpr int kOverrun = 1;

ScannerPageSpec Sheet(int n)
{
    ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = kDpi;
    spec.pageWidthInch = 10.0;
    spec.pageHeightInch = 13.2;
    spec.docWidthInch = 8.27;
    spec.docHeightInch = 11.69;
    spec.docCentreXInch = 5.0;
    spec.docCentreYInch = 6.4;
    spec.angleDeg = kAngles[n];
    spec.backgroundLevel = qtxtest::background_level::kDark;
    spec.sensorNoise = 3;
    spec.seed = 40 + static_cast<uint64_t>(n);
    if (n == kOverrun) {
        // The lowest corner ends 0.05 inch above the page's end, which is cut
        // between the two lowest corners.
        const double halfHeight = 0.5 * (spec.docWidthInch * std::sin(2.5 * M_PI / 180) +
                                         spec.docHeightInch * std::cos(2.5 * M_PI / 180));
        spec.pageHeightInch = spec.docCentreYInch + halfHeight + 0.05;
    }
    return spec;
}

struct Side {
    std::vector<RawImage> strips;  // what the feeder delivers, in order
    std::vector<RawImage> flats;   // each sheet's document as it lies flat
    int cornerLines = 0;           // of them, the lines its corner reaches into
};

RawImage Stack(const RawImage& top, const RawImage& bottom)
{
    RawImage out = top;
    out.height += bottom.height;
    out.pixels.insert(out.pixels.end(), bottom.pixels.begin(), bottom.pixels.end());
    return out;
}

// The front sides of the sheets, or their rear sides (each page mirrored).
Side Feed(bool rear)
{
    Side side;
    RawImage carried;
    for (int n = 0; n < kSheets; ++n) {
        qtxtest::DuplexPair pair = qtxtest::MakeDuplexPair(Sheet(n));
        const qtxtest::ScannerPage& page = rear ? pair.rear : pair.front;
        const ScannerPageSpec& spec = page.spec;
        RawImage flat = qtxtest::PaperDocument(spec.docWidthInch, spec.docHeightInch, kDpi, kDpi, 1,
                                               spec.content, spec.paperMarginInch, spec.seed);
        side.flats.push_back(rear ? qtxtest::MirrorLeftRight(flat) : flat);
        RawImage strip = page.image;
        RawImage next;
        if (n == kOverrun) {
            const qtxtest::CornerOverrun cut = qtxtest::CutBelowLowerCorner(page);
            strip = cut.strip;
            next = cut.next;
            side.cornerLines = cut.cornerLines;
        }
        side.strips.push_back(carried.height > 0 ? Stack(carried, strip) : strip);
        carried = next;
    }
    return side;
}

// What a feeder caller passes besides the strip.
struct SheetCall {
    int rear = 0;
    int firstDoc = 0;
    int cropReferFront = 0;
};

struct Outcome {
    int sheet;
    float angle;
    int32_t requestLines;
    RawImage output;
};

// Analyses strip k of a side from its carried lines on and fetches the
// output with the request lines of strip k + 1.
Outcome Pass(const Side& side, int k, int& carriedLines, const SheetCall& sheet)
{
    const RawImage& image = side.strips[k];
    const StripView strip{&image, carriedLines, image.height - carriedLines};
    croptest::FrontAnalysis a = croptest::StripAnalysis(strip, kDpi);
    a.nIsPageMode = 0;
    a.nIsRearSide = sheet.rear;
    a.nIsFirstDoc = sheet.firstDoc;
    a.nDoCropReferFront = sheet.cropReferFront;
    const LF_MSG msg = croptest::AnalyseHeld(a);
    Outcome o{k, a.angle, a.requestLines, {}};
    EXPECT_EQ(msg, ERR_SUCCESS) << "sheet " << k;
    EXPECT_EQ(a.status, SS_SUCCESS) << "sheet " << k;
    EXPECT_NEAR(a.angle, (sheet.rear ? -1 : 1) * kAngles[k], kSkewTolerance) << "sheet " << k;
    if (msg != ERR_SUCCESS)
        return o;
    const StripView next = k + 1 < static_cast<int>(side.strips.size())
                               ? StripView::Whole(side.strips[k + 1])
                               : StripView{};
    const croptest::FetchedOutput out =
        croptest::FetchOutput(strip, next, a.requestLines, kDpi, a.width, a.height);
    EXPECT_EQ(out.msg, ERR_SUCCESS) << "sheet " << k;
    EXPECT_EQ(out.status, SS_SUCCESS) << "sheet " << k;
    carriedLines = next.image == nullptr ? 0 : std::clamp(a.requestLines, 0, next.count);
    o.output = out.image;
    return o;
}

// The output is sheet k's document: located on it with the crop goal, a
// paper ring, and closer to it than to any other sheet of the side.
void CheckOutput(const Side& side, const Outcome& o, const char* name,
                 const croptest::OutputBounds& bounds)
{
    SCOPED_TRACE(std::string(name) + " sheet " + std::to_string(o.sheet));
    lftest::PicturesOnFailure pictures;
    pictures.Add("strip", side.strips[o.sheet]);
    pictures.Add("document", side.flats[o.sheet]);
    pictures.Add("output", o.output);
    ASSERT_GT(o.output.width, 0);
    const int rings = croptest::NonPaperRings(o.output);
    EXPECT_LE(rings, bounds.nonPaperRings) << "background or padding inside";
    const double trim = kTrimInch * kDpi;
    const int expected = static_cast<int>(std::lround(trim));
    const int radius = static_cast<int>(std::lround(kSearchInch * kDpi));
    std::vector<croptest::OutputOffset> at;
    for (const RawImage& flat : side.flats)
        at.push_back(croptest::LocateOutput(o.output, flat, expected, expected, radius));
    const croptest::OutputOffset& own = at[o.sheet];
    const RawImage& flat = side.flats[o.sheet];
    const double iou = croptest::TrimmedDocumentIou(own, o.output.width, o.output.height,
                                                    Sheet(o.sheet).docWidthInch * kDpi,
                                                    Sheet(o.sheet).docHeightInch * kDpi, trim);
    std::printf("%s sheet %d (%+.1f deg): angle %+.2f, request lines %d, output %dx%d of %dx%d "
                "at (%d, %d), mean difference %.1f, IoU %.4f, rings not paper %d\n",
                name, o.sheet, kAngles[o.sheet], o.angle, o.requestLines, o.output.width,
                o.output.height, flat.width, flat.height, own.dx, own.dy, own.meanDifference, iou,
                rings);
    EXPECT_GE(iou, bounds.iou);
    for (size_t j = 0; j < at.size(); ++j) {
        if (static_cast<int>(j) != o.sheet) {
            EXPECT_LT(own.meanDifference, at[j].meanDifference) << "closer to sheet " << j;
        }
    }
}

void CheckOverrun(const Side& side, const Outcome& o)
{
    EXPECT_GE(o.requestLines, side.cornerLines)
        << "the corner reaches " << side.cornerLines << " lines into the next strip";
}

TEST(CdcFrontFeeder, SimplexSheetsComeOutOnceInOrder)
{
    const Side side = Feed(false);
    ASSERT_GT(side.cornerLines, 0);
    cdcResetCDC();
    int carried = 0;
    for (int k = 0; k < kSheets; ++k) {
        const Outcome o = Pass(side, k, carried, SheetCall{0, k == 0, 0});
        if (k == kOverrun) {
            CheckOverrun(side, o);
        } else {
            EXPECT_EQ(o.requestLines, 0) << "sheet " << k << " ends inside its strip";
        }
        CheckOutput(side, o, "simplex", croptest::kMeasured);
    }
    cdcResetCDC();
}

// Front and rear alternate, each side carrying its own request lines; the
// rear's crop refers to the front, as the interface asks for duplex.
void RunDuplex(const croptest::OutputBounds& rearBounds)
{
    const Side sides[2] = {Feed(false), Feed(true)};
    cdcResetCDC();
    int carried[2] = {0, 0};
    for (int k = 0; k < kSheets; ++k)
        for (int s = 0; s < 2; ++s) {
            const Outcome o = Pass(sides[s], k, carried[s], SheetCall{s, k == 0, 1});
            if (k == kOverrun) {
                CheckOverrun(sides[s], o);
            }
            EXPECT_GE(o.requestLines, 0) << (s ? "rear" : "front") << " sheet " << k;
            if (s == 0) {
                CheckOutput(sides[s], o, "duplex front", croptest::kMeasured);
            } else {
                CheckOutput(sides[s], o, "duplex rear", rearBounds);
            }
        }
    cdcResetCDC();
}

TEST(CdcFrontFeeder, DuplexSidesKeepTheirOwnLines)
{
    RunDuplex(croptest::kMeasuredRearReferringToFront);
}

}  // namespace
