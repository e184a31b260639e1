#include "CorePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace croptest {

namespace {

constexpr int kR = 100;
constexpr double kBackgroundInch = 0.3;  // bare lines the analysis learns from

}  // namespace

CorePage::CorePage(const qtxtest::RawImage& image, double dpi, int lines)
    : width_(image.width), lines_(lines < 0 ? image.height : lines)
{
    const int bits = 8 * image.components;
    const int step = image.width * image.components;
    const auto scale = static_cast<float>(dpi / kR);
    const int bgLines = std::min(lines_, static_cast<int>(kBackgroundInch * dpi + 0.5));
    const uint8_t* src = image.pixels.data();

    EXPECT_EQ(cdcIsLinePairsBGImage(src, 8, image.components, width_, bgLines, step,
                                    static_cast<int>(dpi), static_cast<int>(dpi), &isLinePair),
              CDC_SUCCESS);
    CDCInputInfo in{};
    const int32_t pad[3] = {0, 0, 0};
    backgroundResult = cdcFindBackgroundColor(&store_, &in, 0, 1, 0, 0, isLinePair, src, 8,
                                              image.components, width_, bgLines, step,
                                              static_cast<int>(dpi), static_cast<int>(dpi), 0, pad);
    background.DoDetectHorizontal = store_.DoDetectHorizontal[0];
    background.backgroundVal = store_.backgroundVal[0];
    background.backgroundValL = store_.backgroundValL[0];
    background.backgroundValR = store_.backgroundValR[0];
    background.BackgroundLumDiff = store_.BackgroundLumDiff[0];
    background.BackgroundLumVDiff = store_.BackgroundLumVDiff[0];
    background.BackgroundChrDiff = store_.BackgroundChrDiff[0];
    isLinePair = store_.IsLinePair[0];

    int W = 0, H = 0;
    EXPECT_EQ(cdcGetResizeInfo(width_, lines_, 0, &W, &H, nullptr, scale, scale), CDC_SUCCESS);
    sample_.assign(static_cast<size_t>(W) * H, 0);
    sampleBg_.assign(static_cast<size_t>(W), 0);
    sampleComBg_.assign(static_cast<size_t>(W), 0);
    if (isLinePair != 0) {
        EXPECT_EQ(cdcResizeFromTwoInputs(0, nullptr, src, nullptr, sample_.data(), nullptr, 1,
                                         store_.pBgLine[0], sampleBg_.data(), store_.pBgLineCopy[0],
                                         sampleComBg_.data(), bits, width_, 0, lines_, step, W, H,
                                         W, kR, scale, scale),
                  CDC_SUCCESS);
    } else {
        EXPECT_EQ(cdcResize(src, nullptr, sample_.data(), bits, width_, lines_, step, W, H, W, kR,
                            scale, scale),
                  CDC_SUCCESS);
    }

    const int edgeStep = W + 2 * kCdcEdgeMargin;
    edgeBlock_.assign(static_cast<size_t>(edgeStep) * (H + 2 * kCdcEdgeMargin), 0);
    info.fScaleX = info.fScaleY = scale;
    info.DoCrop = info.DoDeskew = 1;
    info.pSmpImage = sample_.data();
    info.nSmpWidthStep = W;
    info.pEdgeBlock = edgeBlock_.data();
    info.nEdgeOriginOffset = kCdcEdgeMargin * edgeStep + kCdcEdgeMargin;
    info.pEdgeOrigin = info.pEdgeBlock + info.nEdgeOriginOffset;
    info.nEdgeWidthStep = edgeStep;
    info.nEdgeBlockSize = static_cast<int32_t>(edgeBlock_.size());
    info.SampleWidth = W;
    info.SampleHeight = H;
    info.SampleResolution = kR;
    info.pnSmpLineBg = sampleBg_.data();
    info.pnSmpLineComBg = sampleComBg_.data();
    const CdcBackgroundValues& b = background;
    EXPECT_EQ(cdcGetDocEdges(1, b.DoDetectHorizontal, 0, 0, sample_.data(), W, H, W,
                             info.pEdgeOrigin, W, H, edgeStep, 1, b.backgroundVal,
                             b.BackgroundLumDiff, b.BackgroundLumVDiff, b.backgroundValL,
                             b.backgroundValR, isLinePair, sampleBg_.data(), sampleComBg_.data()),
              CDC_SUCCESS);
    const int init = cdcFindInitPositions(&info);
    EXPECT_TRUE(init == CDC_SUCCESS || init == CDC_NO_EDGE) << init;
    // The fields the engine does not own here stay the test's.
    info.pnSmpLineBg = info.pnSmpLineComBg = nullptr;
}

CorePage::~CorePage()
{
    cdcReleaseBlock(store_.pBgLine[0]);
}

uint8_t& CorePage::Edge(int x, int y)
{
    return info.pEdgeOrigin[static_cast<size_t>(y) * info.nEdgeWidthStep + x];
}

int CorePage::Run(int* requestLines, const CoreFlags& f)
{
    return cdcCropDeskew(1, background.backgroundVal, f.carrier, f.detectTop, f.detectBottom,
                         f.newPage, f.side, f.pageMode, background.DoDetectHorizontal, &info,
                         requestLines, width_, lines_, f.gap);
}

qtxtest::Quad DeskewedBorder(const CDCInfo& info, double angle)
{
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
    // The document is a box in the frame turned by -angle.
    qtxtest::Box box{1e18, 1e18, -1e18, -1e18};
    for (const qtxtest::Point& p : page.corners) {
        const qtxtest::Point q = qtxtest::TurnPoint(p, qtxtest::Point{0, 0}, -page.angleDeg);
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    return qtxtest::BoxInTurnedFrame(qtxtest::InsetBox(box, insetX, insetY, insetX, insetY),
                                     page.angleDeg);
}

}  // namespace croptest
