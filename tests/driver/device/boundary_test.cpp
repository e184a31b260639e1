// The pixel and line boundaries the INQUIRY data gives each scan mode: the
// request rules' pixel boundary (modes 6 and 7 as grey or not), the device
// side's pixel boundary and the model's line boundary, over every mode
// family and grey depth. Each boundary byte holds a value of its own, so
// an answer shows which byte was read.
#include "FakeModel.h"
#include "ModelTestSupport.h"
#include "TestLine.h"
#include "device/ModeBoundaries.h"
#include "engine/ScannerItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Pixel boundaries 70 to 75, line boundaries 112 to 119.
const std::vector<uint8_t> kBoundaries = Inquiry({{70, 20},
                                                  {71, 21},
                                                  {72, 22},
                                                  {73, 23},
                                                  {74, 24},
                                                  {75, 25},
                                                  {112, 40},
                                                  {113, 41},
                                                  {114, 42},
                                                  {115, 43},
                                                  {116, 44},
                                                  {117, 45},
                                                  {118, 46},
                                                  {119, 47}});

constexpr uint8_t kAnyDepth = 0;
const uint8_t kDepths[] = {1, 4, 8, 12, 16, 24};

struct BoundaryCase {
    uint32_t mode;
    uint8_t bits;          // kAnyDepth: the same answers at every depth
    uint32_t request;      // pixel boundary, modes 6 and 7 not grey
    uint32_t requestGray;  // pixel boundary, modes 6 and 7 as grey
    uint32_t deviceSide;   // GetPixelBoundaryFWSide
    uint32_t line;         // GetLineBoundary
};

// Worked from the byte table above: line art 70/112, grey 71/113, colour
// 72/114, halftone 73/115, diffusion 74/116, 4-bit grey 75/117, JPEG grey
// 118, JPEG colour 119. The line boundary knows grey only at 4 and 8 bits;
// the first line counts modes 6 and 7 as grey there, the second does not.
// The device side gives every mode above 7 a boundary of 16.
const BoundaryCase kCases[] = {
    {0, kAnyDepth, 20, 20, 20, 40},
    {3, kAnyDepth, 20, 20, 20, 40},
    {1, kAnyDepth, 23, 23, 23, 43},
    {4, kAnyDepth, 22, 22, 22, 42},
    {5, kAnyDepth, 24, 24, 24, 44},
    {2, 1, 21, 21, 21, 1},
    {2, 4, 25, 25, 25, 45},
    {2, 8, 21, 21, 21, 41},
    {2, 12, 21, 21, 21, 1},
    {2, 16, 21, 21, 21, 1},
    {6, 1, 1, 21, 21, 1},
    {6, 4, 1, 25, 25, ByLine(45u, 1u)},
    {6, 8, 1, 21, 21, ByLine(41u, 1u)},
    {6, 16, 1, 21, 21, 1},
    {7, 4, 1, 25, 25, ByLine(45u, 1u)},
    {7, 8, 1, 21, 21, ByLine(41u, 1u)},
    {7, 24, 1, 21, 21, 1},
    {8, kAnyDepth, 1, 1, 16, 1},
    {kScanModeYcc422, kAnyDepth, 1, 1, 16, 1},
    {kScanModeYcc420, kAnyDepth, 1, 1, 16, 1},
    {kScanModeJpegColor3, kAnyDepth, 1, 1, 16, 47},
    {kScanModeJpegColor4, kAnyDepth, 1, 1, 16, 47},
    {kScanModeJpegColor5, kAnyDepth, 1, 1, 16, 47},
    {kScanModeJpegGray, kAnyDepth, 1, 1, 16, 46},
    {kScanModeIrGray, kAnyDepth, 1, 1, 16, 1},
    {kScanModeIrColor, kAnyDepth, 1, 1, 16, 1},
    {kScanModeBothColor, kAnyDepth, 1, 1, 16, 1},
    {0xFFFFFFFF, kAnyDepth, 1, 1, 16, 1},
};

// The device parameters are the request as given, so the line boundary is
// that of the mode under test.
struct BoundaryModel {
    FakeModel model;
    CScannerManagerScannerItem item;

    explicit BoundaryModel(const std::vector<uint8_t>& inquiry)
    {
        EXPECT_TRUE(model.SetInquiryData(inquiry.data()));
        model.deviceRule = FakeModel::DeviceRule{};
        item.pScanner = &model;
    }

    void Check(uint32_t mode, uint8_t bits, const BoundaryCase& e)
    {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "mode 0x" << mode << std::dec << ", " << int{bits} << " bits");
        const uint8_t* inquiry = model.InquiryData();
        EXPECT_EQ(PixelBoundaryOfMode(inquiry, mode, bits, false), e.request);
        EXPECT_EQ(PixelBoundaryOfMode(inquiry, mode, bits, true), e.requestGray);
        const SCANPARAMETER_UNION request = Request(mode, bits, 300, kScanMethodFlatbed);
        EXPECT_EQ(CScanner::GetPixelBoundaryFWSide(&item, request), e.deviceSide);
        model.SetAPScanParameter(request);
        model.InitializeNewScanParameter();
        EXPECT_EQ(model.GetLineBoundary(), e.line);
    }
};

TEST(ModeBoundaries, EachModeAndDepthReadsItsByte)
{
    BoundaryModel m(kBoundaries);
    for (const BoundaryCase& c : kCases) {
        if (c.bits != kAnyDepth) {
            m.Check(c.mode, c.bits, c);
            continue;
        }
        for (uint8_t bits : kDepths)
            m.Check(c.mode, bits, c);
    }
}

// A boundary byte of 0 counts as 1, on every axis.
TEST(ModeBoundaries, ZeroBytesCountAsOne)
{
    BoundaryModel m(Inquiry());
    for (const BoundaryCase& c : kCases) {
        const BoundaryCase one = {c.mode, c.bits, 1, 1, c.deviceSide == 16 ? 16u : 1u, 1};
        for (uint8_t bits : kDepths)
            if (c.bits == kAnyDepth || c.bits == bits)
                m.Check(c.mode, bits, one);
    }
}

}  // namespace
