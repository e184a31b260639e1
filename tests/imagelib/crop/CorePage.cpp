/*
 * Runs the crop core on a page prepared in its own record set. The constructor learns the
 * background and preprocesses the page; Run then passes that set's side-0 background values to
 * cdcCropDeskew; the destructor resets both sides. The free functions turn a border or a true
 * document into a box in the deskewed frame and return it as a quad in the source.
 */
#include "CorePage.h"

#include "PageAnalysis.h"
#include "crop/border/CdcCropDeskew.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace croptest {

// A negative `lines` takes the image's full height; otherwise only the first `lines` lines are
// analysed.
CorePage::CorePage(const qtxtest::RawImage& image, double dpi, int lines)
    : width_(image.width), lines_(lines < 0 ? image.height : lines)
{
    const PageView view{image.pixels.data(), width_, lines_, image.components,
                        static_cast<int>(dpi)};
    // The background result is stored for the tests to check, while preprocessing must return
    // CDC_SUCCESS.
    backgroundResult = LearnBackground(set_, view);
    EXPECT_EQ(PreprocessPage(set_, view), CDC_SUCCESS);
}

CorePage::~CorePage()
{
    // The rear side (1) is reset before the front (0), and IsRearSide is set before each reset
    // call.
    for (int side : {1, 0}) {
        set_.in.IsRearSide = side;
        cdcResetInfo(side, &set_.bg, &set_.in, &set_.info, &set_.doc, &set_.out);
    }
}

std::vector<uint8_t> CorePage::EdgeMapCopy() const
{
    return std::vector<uint8_t>(info.pEdgeBlock, info.pEdgeBlock + info.nEdgeBlockSize);
}

uint8_t& CorePage::Edge(int x, int y)
{
    // Row y starts y * nEdgeWidthStep bytes past pEdgeOrigin, so the step, not the width, sets the
    // row spacing.
    return info.pEdgeOrigin[static_cast<size_t>(y) * info.nEdgeWidthStep + x];
}

int CorePage::Run(int* requestLines, const CoreFlags& f)
{
    const CDCBackground& bg = set_.bg;
    // When IsLinePair is nonzero, -1 is passed in place of BackgroundLumDiff.
    return cdcCropDeskew(
        bg.nIsBgReady[0], bg.backgroundVal[0], f.carrier, f.detectTop, f.detectBottom, f.newPage,
        f.side, f.pageMode, bg.DoDetectHorizontal[0], &info, requestLines, width_, lines_, f.gap,
        bg.IsLinePair[0] != 0 ? -1 : bg.BackgroundLumDiff[0], bg.DoUseBackgroundLum);
}

qtxtest::Quad DeskewedBorder(const CDCInfo& info, double angle)
{
    // The angle is turned into radians and negated, then each border point is rotated with y' = y
    // cos - x sin and x' = x cos + y sin, truncated toward zero; at angle 0 the border comes back
    // unchanged.
    const double phi = -angle * 0.01745329;
    const double c = std::cos(phi), s = std::sin(phi);
    const auto yT = static_cast<int>(info.nBorderPos_T_Y * c - info.nBorderPos_T_X * s);
    const auto yB = static_cast<int>(info.nBorderPos_B_Y * c - info.nBorderPos_B_X * s);
    const auto xL = static_cast<int>(info.nBorderPos_L_X * c + info.nBorderPos_L_Y * s);
    const auto xR = static_cast<int>(info.nBorderPos_R_X * c + info.nBorderPos_R_Y * s);
    return qtxtest::BoxInTurnedFrame(qtxtest::Box{double(xL), double(yT), double(xR), double(yB)},
                                     angle);
}

qtxtest::Quad InsetDocument(const qtxtest::ScannerPage& page, double insetX, double insetY)
{
    return InsetTurnedDocument(page.corners, page.angleDeg, 1.0,
                               qtxtest::Box{insetX, insetY, insetX, insetY});
}

qtxtest::Quad InsetTurnedDocument(const qtxtest::Quad& corners, double angleDeg, double scale,
                                  const qtxtest::Box& inset)
{
    // The document is a box in the frame turned by -angle.
    qtxtest::Box box{1e18, 1e18, -1e18, -1e18};
    for (const qtxtest::Point& p : corners) {
        const qtxtest::Point q = qtxtest::TurnPoint(qtxtest::Point{p.x * scale, p.y * scale},
                                                    qtxtest::Point{0, 0}, -angleDeg);
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    return qtxtest::BoxInTurnedFrame(
        qtxtest::InsetBox(box, inset.left, inset.top, inset.right, inset.bottom), angleDeg);
}

}  // namespace croptest
