// The first line's model that the second line does not have, COskarn:
// resolutions 300/600, the IR/UV modes and their stage list. (CPridal's
// rows are in model_test.cpp's table for the first line.)
#include "ModelTestSupport.h"
#include "device/ScannerModels.h"
#include "engine/ScannerItem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(RequestRewrite, OskarnCorrectsAFlatbedScansBackgroundLines)
{
    COskarn oskarn;
    EXPECT_EQ(Rewrite(oskarn, Request(4, 24, 300, kScanMethodFlatbed)).byBackgroundLines, 1);
}

TEST(RequestRewrite, OskarnModesAndResolutions)
{
    COskarn oskarn;
    const std::vector<uint8_t> data = Inquiry({{72, 8}, {71, 8}});
    ASSERT_TRUE(oskarn.SetInquiryData(data.data()));
    const struct {
        uint32_t mode;
        uint8_t bits;
        uint32_t deviceMode;
        uint8_t deviceBits;
    } modes[] = {
        {6, 8, kScanModeIrColor, 24},          {kScanModeIrGray, 8, kScanModeIrColor, 24},
        {kScanModeUvIr, 24, kScanModeBothColor, 24}, {kScanModeIrUv, 24, kScanModeBothColor, 24},
        {kScanModeBothGray, 8, kScanModeBothColor, 24}, {1, 1, 2, 8}, {5, 1, 2, 8}, {4, 24, 4, 24},
    };
    for (const auto &m : modes) {
        SCANPARAMETER_VER200 device = Rewrite(oskarn, Request(m.mode, m.bits, 300, kScanMethodDuplex));
        EXPECT_EQ(device.ScanMode, m.deviceMode) << std::hex << m.mode;
        EXPECT_EQ(device.BitsPerPixel, m.deviceBits) << std::hex << m.mode;
    }
    // IR grey: the bytes per line follow the new depth.
    SCANPARAMETER_VER200 device = Rewrite(oskarn, Request(kScanModeIrGray, 8, 300, kScanMethodDuplex));
    EXPECT_EQ(device.PixelNum, 2400u);
    EXPECT_EQ(device.BytesPerLine, 7200u);

    const struct {
        uint16_t given;
        uint16_t scanned;
    } resolutions[] = {{100, 300}, {299, 300}, {300, 300}, {400, 600}, {600, 600}, {1200, 600}};
    for (const auto &r : resolutions) {
        device = Rewrite(oskarn, Request(4, 24, r.given, kScanMethodDuplex));
        EXPECT_EQ(device.XRes, r.scanned) << r.given;
        EXPECT_EQ(device.YRes, r.scanned) << r.given;
        EXPECT_EQ(oskarn.IsGeometryChanged(), r.given != r.scanned) << r.given;
    }
}

TEST(StageLists, OskarnListsAndTheIrUvPlane)
{
    Item item;
    COskarn oskarn;
    ASSERT_TRUE(oskarn.SetInquiryData(Inquiry({{71, 8}, {72, 8}, {74, 8}}).data()));

    // 200 dpi IR grey: scanned as IR colour at 300 dpi; the image is scaled
    // and made grey, the IR/UV plane is scaled as 8-bit grey.
    oskarn.SetAPScanParameter(Request(kScanModeIrGray, 8, 200, kScanMethodDuplex));
    ASSERT_TRUE(oskarn.TransformScanParameter(&item.item));
    EXPECT_EQ(Ids(oskarn, 0), (Ids_{kStageBiLinearScale, kStageC24ToG8}));
    EXPECT_EQ(ScaleBitsPerPixel(RecordOf<CImageProcess_Parameter_Scale>(oskarn, 0, kStageBiLinearScale)), 24u);
    uint32_t count = 0;
    const CImageProcess_InitializeParameter *list = nullptr;
    oskarn.GetIRUVImageProcessVariable(&count, &list);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(list[0].dwStageId, static_cast<uint32_t>(kStageBiLinearScale));
    EXPECT_EQ(ScaleBitsPerPixel(*static_cast<const CImageProcess_Parameter_Scale *>(list[0].pParameter)), 8u);

    // Error diffusion is made from grey; a continuous scan scales by rate.
    SCANPARAMETER_UNION diffusion = Request(5, 1, 200, kScanMethodDuplex);
    diffusion.Ver200.CtrlMode = 0x4;
    oskarn.SetAPScanParameter(diffusion);
    ASSERT_TRUE(oskarn.TransformScanParameter(&item.item));
    EXPECT_EQ(Ids(oskarn, 0), (Ids_{kStageBiLinearScale, kStageG8ToErrorDiffusion}));
    EXPECT_EQ(RecordOf<CImageProcess_Parameter_Scale>(oskarn, 0, kStageBiLinearScale).blYByRate, 1);

    // Without a resolution change (and with pixels added, which COskarn
    // never cuts) there is no scaler and no IR/UV list.
    SCANPARAMETER_UNION both = Request(kScanModeBothGray, 8, 300, kScanMethodDuplex);
    both.Ver200.PixelNum = 2392;
    both.Ver200.BytesPerLine = 2392;
    oskarn.SetAPScanParameter(both);
    ASSERT_TRUE(oskarn.TransformScanParameter(&item.item));
    EXPECT_EQ(Ids(oskarn, 0), Ids_{kStageC24ToG8});
    oskarn.GetIRUVImageProcessVariable(&count, &list);
    EXPECT_EQ(count, 0u);

    // Background: the IR colour raster becomes grey (mode 6 counts as grey).
    oskarn.SetAPScanParameter(Request(6, 8, 300, kScanMethodDuplex));
    ASSERT_TRUE(oskarn.TransformScanParameter(&item.item));
    EXPECT_EQ(Ids(oskarn, 2), Ids_{kStageC24ToG8});
}

} // namespace
