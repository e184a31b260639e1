// The scanner model family: feature maps, kept device data, transfer and
// line granularity, pixel boundaries and the rules that turn the
// application's scan request into the device's.
#include "ModelTestSupport.h"
#include "TestLine.h"
#include "device/ScannerModels.h"
#include "engine/ScannerItem.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ModelRow {
    const char *name;
    ModelFactory create;
    const uint32_t *list;
    uint32_t jpegBoundary;
    uint32_t ccdType;
    bool deMux;
    DeviceDuplexMode duplexMode;
    uint32_t transferSize;
};

const ModelRow kModels[] = {
    {"CTamric", &CTamric::Create, TamricLFeatures, 32, 0, true, 7, 0x40000},
    {"CVelmor", &CVelmor::Create, VelmorFeatures, 16, 3, true, 0, 0x40000},
    {"CFalk", &CFalk::Create, FalkFeatures, 16, 3, true, 0, 0x40000},
#if QTX_TEST_LINE == 1 // models the second line does not have
    {"COskarn", &COskarn::Create, OskarnFeatures, 32, 0, true, 7, 0x40000},
    {"CPridal", &CPridal::Create, PridalFeatures, 16, 3, true, 0, 0x40000},
#endif
};

TEST(ModelFamily, FeatureMapHoldsExactlyTheModelsList)
{
    for (const ModelRow &row : kModels) {
        std::unique_ptr<CScanner> model(row.create());
        bool listed[64] = {};
        for (const uint32_t *id = row.list; *id; ++id)
            listed[*id] = true;
        for (uint32_t id = 0; id < 70; ++id)
            EXPECT_EQ(model->GetFeature(id), id < 64 && listed[id]) << row.name << " feature " << id;
        EXPECT_TRUE(model->GetFeature(kFeatureListed9)) << row.name;
        EXPECT_EQ(model->GetFeature(kFeatureIrUv), std::string(row.name) == "COskarn") << row.name;
    }
}

TEST(ModelFamily, ConstantsOfEachModel)
{
    for (const ModelRow &row : kModels) {
        std::unique_ptr<CScanner> model(row.create());
        EXPECT_EQ(model->GetJPEGSizeBoundary(), row.jpegBoundary) << row.name;
        EXPECT_EQ(model->GetFlashRAMCCDType(), row.ccdType) << row.name;
        EXPECT_EQ(model->GetDuplexMode(), row.duplexMode) << row.name;
        EXPECT_EQ(model->GetQualityMode(), 1) << row.name;
        EXPECT_EQ(model->GetEndorserErrorCancelLevel(), 1u) << row.name;
        EXPECT_FALSE(model->IsR2EOPStyle()) << row.name;
        EXPECT_EQ(model->GetNvmDataPointer(), nullptr) << row.name;

        // The duplex arrangement the job start reads is kept and reported.
        model->SetDuplexMode(3);
        model->SetDeMuxDuplex(0x1234);
        EXPECT_EQ(model->GetDuplexMode(), 3u) << row.name;
        bool deMux = false;
        uint16_t value = 0;
        model->GetDeMuxDuplexInformation(&deMux, &value);
        EXPECT_EQ(deMux, row.deMux) << row.name;
        EXPECT_EQ(value, 0x1234) << row.name;

        // Raw grey at 8 bits moves a third of the transfer size.
        model->SetAPScanParameter(Request(2, 8, 300, kScanMethodFlatbed));
        model->InitializeNewScanParameter();
        EXPECT_EQ(model->GetTransferSize(), row.transferSize / 3) << row.name;
    }
    CScanner base;
    bool deMux = true;
    uint16_t value = 1;
    base.SetDeMuxDuplex(5);
    base.GetDeMuxDuplexInformation(&deMux, &value);
    EXPECT_FALSE(deMux);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(base.GetFeature(8)); // no list, no features
    EXPECT_EQ(base.GetJPEGSizeBoundary(), 16u);
}

TEST(ModelFamily, EndOfPageStyleFollowsFeatures22And23)
{
    const uint32_t r2[] = {22, 0};
    const uint32_t byByte[] = {23, 0};
    EXPECT_TRUE(CScanner(r2).IsR2EOPStyle());
    EXPECT_FALSE(CScanner(byByte).IsR2EOPStyle()); // the style byte is 0 in every model
}

TEST(ModelData, InquiryIsKeptUpTo265BytesOfVersion2Only)
{
    CFalk model;
    std::vector<uint8_t> data(300, 0xAB);
    data[inquiry::kVersion] = 2;
    PutDeviceWORD(&data[inquiry::kLength], 300);
    ASSERT_TRUE(model.SetInquiryData(data.data(), 300));
    EXPECT_EQ(model.GetInquiryLength(), 265u);
    uint8_t kept[inquiry::kKeptSize];
    model.GetInquiryData(kept);
    EXPECT_EQ(kept[264], 0xAB);

    // A shorter statement keeps only what the device gave; the rest reads 0.
    PutDeviceWORD(&data[inquiry::kLength], 100);
    ASSERT_TRUE(model.SetInquiryData(data.data(), 300));
    model.GetInquiryData(kept);
    EXPECT_EQ(model.GetInquiryLength(), 100u);
    EXPECT_EQ(kept[99], 0xAB);
    EXPECT_EQ(kept[100], 0);

    // Fewer bytes read than stated: only the bytes read are kept.
    PutDeviceWORD(&data[inquiry::kLength], 265);
    ASSERT_TRUE(model.SetInquiryData(data.data(), 120));
    EXPECT_EQ(model.GetInquiryLength(), 120u);

    data[inquiry::kVersion] = 3;
    EXPECT_FALSE(model.SetInquiryData(data.data(), 300));
    EXPECT_EQ(model.GetInquiryLength(), 120u); // unchanged
}

TEST(ModelData, NvmRecordOfEitherVersion)
{
    CFalk model;
    NVMDATA_VER100 v1 = {};
    v1.Version = 100;
    v1.PadScanCount = 7;
    NVMDATA_VER200 v2 = {};
    v2.Version = 200;
    v2.PickupRollerCount = 9;
    EXPECT_FALSE(model.SetNvmData(&v1, 3));
    EXPECT_EQ(model.GetNvmDataPointer(), nullptr);
    ASSERT_TRUE(model.SetNvmData(&v1, 1));
    EXPECT_EQ(uint32_t{static_cast<NVMDATA_VER100 *>(model.GetNvmDataPointer())->PadScanCount}, 7u);
    ASSERT_TRUE(model.SetNvmData(&v2, 2));
    EXPECT_EQ(model.GetNvmVersion(), 2);
    EXPECT_EQ(uint32_t{static_cast<NVMDATA_VER200 *>(model.GetNvmDataPointer())->PickupRollerCount}, 9u);
}

TEST(ModelData, HardwareRecordsBySide)
{
    CFalk model;
    HWIMAGEPROCPARAMETER_UNION a = {}, b = {}, out = {};
    a.AutoColor = 1;
    b.AutoColor = 2;
    model.SetAPHWImageProcParm(a, CScanner::kBothSides);
    model.GetAPHWImageProcParm(&out, 0);
    EXPECT_EQ(out.AutoColor, 1);
    model.GetAPHWImageProcParm(&out, 1);
    EXPECT_EQ(out.AutoColor, 1);
    model.SetAPHWImageProcParm(b, CScanner::kRearSide);
    model.GetAPHWImageProcParm(&out, 0);
    EXPECT_EQ(out.AutoColor, 1);
    model.GetAPHWImageProcParm(&out, 1);
    EXPECT_EQ(out.AutoColor, 2);
}

TEST(ModelGranularity, LineBoundaryByDeviceMode)
{
    CFalk model;
    const std::vector<uint8_t> data = Inquiry({{112, 2}, {113, 3}, {114, 4}, {115, 5}, {116, 6},
                                               {117, 7}, {118, 9}, {119, 10}});
    ASSERT_TRUE(model.SetInquiryData(data.data()));
    const struct {
        uint32_t mode;
        uint8_t bits;
        uint32_t boundary;
    } cases[] = {
        {0, 1, 2},  {3, 1, 2},  {1, 1, 5},  {2, 8, 3},  {2, 4, 7},    {2, 16, 1},
        // Modes 6 and 7 count as grey in the first line only.
        // (The second line's CFalk scans mode 6 as RGB24.)
        {6, 8, ByLine(3u, 4u)}, {7, 4, ByLine(7u, 1u)},
        {4, 24, 4}, {5, 1, 6},  {kScanModeJpegColor3, 24, 10},
        {kScanModeJpegColor5, 24, 10},      {kScanModeJpegGray, 8, 9},  {kScanModeYcc420, 12, 1},
        {kScanModeIrColor, 24, 1},
    };
    for (const auto &c : cases) {
        model.SetAPScanParameter(Request(c.mode, c.bits, 300, kScanMethodFlatbed));
        model.InitializeNewScanParameter();
        EXPECT_EQ(model.GetLineBoundary(), c.boundary) << std::hex << c.mode << " " << int{c.bits};
    }
    // A boundary byte of 0 counts as 1.
    CFalk zero;
    const std::vector<uint8_t> none = Inquiry();
    ASSERT_TRUE(zero.SetInquiryData(none.data()));
    zero.SetAPScanParameter(Request(4, 24, 300, kScanMethodFlatbed));
    zero.InitializeNewScanParameter();
    EXPECT_EQ(zero.GetLineBoundary(), 1u);
}

TEST(ModelGranularity, TransferSize)
{
    const uint32_t byDepth[] = {31, 0};
    CVelmor scaled(byDepth);
    CFalk falk;
    const uint32_t size = CVelmor::kTransferSize;
    const struct {
        CScanner *model;
        uint32_t mode;
        uint8_t bits;
        uint16_t method;
        uint16_t ctrl;
        uint32_t expected;
    } cases[] = {
        {&falk, kScanModeJpegColor5, 24, kScanMethodDuplex, 4, size}, // JPEG: as it is
        {&scaled, 4, 24, kScanMethodFlatbed, 0, size},
        {&scaled, 2, 8, kScanMethodFlatbed, 0, size / 3},
        {&scaled, 2, 8, kScanMethodFeederFront, 4, size / 3}, // feature 31: never limited
        {&falk, 4, 24, kScanMethodFlatbed, 4, size},          // not a feeder
        {&falk, 4, 24, kScanMethodFeederFront, 5, size},      // page mode, not continuous
        // Continuous feeder scan: one inch of lines, 2400 x 3 x 300 bytes, is
        // more than the size; at 100 dpi, 800 x 3 x 100 = 240000 is less.
        {&falk, 4, 24, kScanMethodFeederFront, 4, size},
    };
    for (const auto &c : cases) {
        SCANPARAMETER_UNION request = Request(c.mode, c.bits, 300, c.method);
        request.Ver200.CtrlMode = c.ctrl;
        EXPECT_EQ(Rewrite(*c.model, request).ScanMode, c.mode);
        EXPECT_EQ(c.model->GetTransferSize(), c.expected) << std::hex << c.mode << " method "
                                                          << c.method << " ctrl " << c.ctrl;
    }
    SCANPARAMETER_UNION slow = Request(4, 24, 100, kScanMethodDuplex);
    slow.Ver200.CtrlMode = 4;
    Rewrite(falk, slow);
    // The second line never limits a read to an inch of lines.
    EXPECT_EQ(falk.GetTransferSize(), ByLine(800u * 3 * 100, size));
    // A model that simulates continuous scanning reads whole transfers.
    const uint32_t simulated[] = {11, 0};
    CVelmor velmor(simulated);
    Rewrite(velmor, slow);
    EXPECT_EQ(velmor.GetTransferSize(), size);
}

TEST(ModelGranularity, PixelBoundariesOfBothSides)
{
    CScannerManagerScannerItem item;
    CFalk falk;
    const std::vector<uint8_t> data = Inquiry({{70, 32}, {71, 4}, {72, 8}, {73, 16}, {74, 24}, {75, 0}});
    ASSERT_TRUE(falk.SetInquiryData(data.data()));
    item.pScanner = &falk;
    const struct {
        uint32_t mode;
        uint8_t bits;
        uint32_t fw;
    } fwCases[] = {{0, 1, 32}, {3, 1, 32}, {1, 1, 16}, {4, 24, 8}, {5, 1, 24},
                   {2, 8, 4},  {6, 8, 4},  {2, 4, 1}, {kScanModeJpegGray, 8, 16}};
    for (const auto &c : fwCases) {
        EXPECT_EQ(CScanner::GetPixelBoundaryFWSide(&item, Request(c.mode, c.bits, 300, 0)), c.fw);
        // Without feature 28 the application side is the device side.
        EXPECT_EQ(CScanner::GetPixelBoundaryAPSide(&item, Request(c.mode, c.bits, 300, 0)), c.fw);
    }

    const uint32_t appBounds[] = {28, 0};
    CVelmor app(appBounds);
    ASSERT_TRUE(app.SetInquiryData(data.data()));
    item.pScanner = &app;
    const struct {
        uint32_t mode;
        uint8_t bits;
        uint32_t ap;
    } apCases[] = {{0, 1, 8}, {1, 1, 8}, {3, 1, 8}, {5, 1, 8}, {2, 4, 2},
                   {7, 4, 2}, {2, 8, 1}, {4, 24, 1}, {kScanModeJpegColor5, 24, 1}};
    for (const auto &c : apCases)
        EXPECT_EQ(CScanner::GetPixelBoundaryAPSide(&item, Request(c.mode, c.bits, 300, 0)), c.ap);

    // No model: the device bytes read as 0, which counts as 1.
    item.pScanner = nullptr;
    EXPECT_EQ(CScanner::GetPixelBoundaryAPSide(&item, Request(4, 24, 300, 0)), 1u);
}

TEST(RequestRewrite, BaseRuleRoundsLinesAndKeepsAMissingLength)
{
    CFalk falk;
    const std::vector<uint8_t> data = Inquiry({{114, 8}});
    ASSERT_TRUE(falk.SetInquiryData(data.data()));

    SCANPARAMETER_UNION request = Request(4, 24, 300, kScanMethodFlatbed);
    request.Ver200.LineNum = 1001;
    SCANPARAMETER_VER200 device = Rewrite(falk, request);
    EXPECT_EQ(device.LineNum, 1008u);
    EXPECT_EQ(falk.AddedLines(), 7u);
    EXPECT_EQ(device.Length, 3000u);
    // Flatbed: corrected by the second line's CFalk only.
    EXPECT_EQ(device.byBackgroundLines, ByLine(0, 1));
    EXPECT_FALSE(falk.IsGeometryChanged());

    request.Ver200.LineNum = 0xFFFFFFFF;
    request.Ver200.Length = 0xFFFFFFFF;
    device = Rewrite(falk, request);
    EXPECT_EQ(device.LineNum, 0xFFFFFFFFu);
    EXPECT_EQ(device.Length, 0xFFFFFFFFu);
    // An unknown line count is not rounded (it would wrap to 0), neither
    // to the boundary of 8 nor to an even count for YCC.
    EXPECT_EQ(falk.DeviceLineCount(), 0xFFFFFFFFu);
    EXPECT_EQ(falk.AddedLines(), 0u);
    request.Ver200.Length = 3000; // a length alone does not make the count known
    device = Rewrite(falk, request);
    EXPECT_EQ(device.LineNum, 0xFFFFFFFFu);
    EXPECT_EQ(falk.AddedLines(), 0u);
    request.Ver200.ScanMode = kScanModeYcc420;
    request.Ver200.BitsPerPixel = 12;
    device = Rewrite(falk, request);
    EXPECT_EQ(device.LineNum, 0xFFFFFFFFu);
    EXPECT_EQ(falk.AddedLines(), 0u);
    request.Ver200.ScanMode = 4;
    request.Ver200.BitsPerPixel = 24;
    request.Ver200.Length = 0xFFFFFFFF;

    // 0xFFFF is a length for the first line's base rule; the second line's
    // CFalk keeps it as given.
    request.Ver200.LineNum = 0xFFFF;
    request.Ver200.Length = 0xFFFF;
    device = Rewrite(falk, request);
    EXPECT_EQ(device.LineNum, ByLine(0x10000u, 0xFFFFu));
}

TEST(ModelGranularity, AContinuousReadIsLimitedToAnInchInTheFirstLineOnly)
{
    // Grey at 100 dpi: a third of the transfer size is 87381 bytes, an inch
    // of 800-pixel lines 80000.
    CFalk falk;
    SCANPARAMETER_UNION request = Request(2, 8, 100, kScanMethodFeederFront);
    request.Ver200.CtrlMode = 4;
    Rewrite(falk, request);
    EXPECT_EQ(falk.GetTransferSize(), ByLine(80000u, 87381u));
    request.Ver200.CtrlMode = 0;
    Rewrite(falk, request);
    EXPECT_EQ(falk.GetTransferSize(), 87381u);
    Rewrite(falk, Request(kScanModeJpegGray, 8, 100, kScanMethodFeederFront));
    EXPECT_EQ(falk.GetTransferSize(), CVelmor::kTransferSize);
}

TEST(RequestRewrite, BackgroundLinesOfAFeederScan)
{
    const struct {
        uint32_t mode;
        uint8_t given;
        uint16_t method;
        uint8_t expected;
    } cases[] = {
        {4, 0, kScanMethodFeederFront, 1},          {0, 0, kScanMethodDuplex, 1},
        {kScanModeYcc422, 0, kScanMethodDuplex, 2}, {kScanModeJpegColor5, 0, kScanMethodDuplex, 0},
        // The second line leaves 0 for a mode family of 8 or more, and
        // corrects every method, the flatbed too.
        {kScanModeIrColor, 0, kScanMethodFeederRear, ByLine<uint8_t>(1, 0)},
        {4, 150, kScanMethodDuplex, 100},
        {4, 37, kScanMethodDuplex, 37},             {4, 0, kScanMethodFlatbed, ByLine<uint8_t>(0, 1)},
        {kScanModeYcc420, 3, kScanMethodDuplex, 4}, // YCC: made even
    };
    for (const auto &c : cases) {
        CFalk falk;
        SCANPARAMETER_UNION request = Request(c.mode, 24, 300, c.method);
        request.Ver200.byBackgroundLines = c.given;
        EXPECT_EQ(Rewrite(falk, request).byBackgroundLines, c.expected)
            << std::hex << c.mode << std::dec << " given " << int{c.given} << " method " << c.method;
    }
    // CTamric corrects a flatbed scan too.
    CTamric tamric;
    EXPECT_EQ(Rewrite(tamric, Request(4, 24, 300, kScanMethodFlatbed)).byBackgroundLines, 1);
}

TEST(RequestRewrite, TamricResolutionsAndGrey)
{
    CTamric tamric;
    const std::vector<uint8_t> data = Inquiry({{71, 8}, {73, 16}});
    ASSERT_TRUE(tamric.SetInquiryData(data.data()));

    // 150 dpi grey: scanned at 200, pixels from the width, lines from the length.
    SCANPARAMETER_VER200 device = Rewrite(tamric, Request(2, 8, 150, kScanMethodFlatbed));
    EXPECT_EQ(device.XRes, 200);
    EXPECT_EQ(device.YRes, 200);
    EXPECT_EQ(device.PixelNum, 1600u);
    EXPECT_EQ(device.LineNum, 2000u);
    EXPECT_TRUE(tamric.IsGeometryChanged());

    const struct {
        uint16_t given;
        uint16_t scanned;
    } resolutions[] = {{75, 200}, {200, 200}, {250, 300}, {300, 300}, {400, 600}, {1200, 600}};
    for (const auto &r : resolutions)
        EXPECT_EQ(Rewrite(tamric, Request(4, 24, r.given, kScanMethodFlatbed)).XRes, r.scanned)
            << r.given;

    // Halftone with feature 30 becomes 8-bit grey; the pixels are rounded to
    // the application's halftone boundary (16); a count that grows is cut
    // again on the right, so the geometry stays.
    SCANPARAMETER_UNION halftone = Request(1, 1, 300, kScanMethodFlatbed);
    halftone.Ver200.Width = 2410; // 2410 pixels, rounded down to 2400
    halftone.Ver200.PixelNum = 2390;
    halftone.Ver200.DitherIndex = 3;
    device = Rewrite(tamric, halftone);
    EXPECT_EQ(device.ScanMode, 2u);
    EXPECT_EQ(device.BitsPerPixel, 8);
    EXPECT_EQ(device.DitherIndex, 0);
    EXPECT_EQ(device.PixelNum, 2400u);
    EXPECT_EQ(tamric.Job.dwAddedPixels, 10u);
    EXPECT_FALSE(tamric.IsGeometryChanged());

    // A count that does not grow is scaled by the pipeline instead.
    halftone.Ver200.PixelNum = 2400;
    Rewrite(tamric, halftone);
    EXPECT_EQ(tamric.Job.dwAddedPixels, 0u);
    EXPECT_TRUE(tamric.IsGeometryChanged());

    // Rear-only with feature 14 becomes duplex.
    const uint32_t rear[] = {14, 0};
    CTamric rearModel(rear);
    EXPECT_EQ(Rewrite(rearModel, Request(4, 24, 300, kScanMethodFeederRear)).ScanMethod,
              kScanMethodDuplex);
    EXPECT_EQ(Rewrite(tamric, Request(4, 24, 300, kScanMethodFeederRear)).ScanMethod,
              kScanMethodFeederRear);

    // Only 0xFFFF in both marks a missing length for CTamric.
    SCANPARAMETER_UNION unknown = Request(4, 24, 300, kScanMethodFlatbed);
    unknown.Ver200.LineNum = 0xFFFF;
    unknown.Ver200.Length = 0xFFFF;
    device = Rewrite(tamric, unknown);
    EXPECT_EQ(device.LineNum, 0xFFFFu);
    unknown.Ver200.LineNum = 0xFFFFFFFF;
    unknown.Ver200.Length = 0xFFFFFFFF;
    device = Rewrite(tamric, unknown);
    EXPECT_EQ(device.LineNum, tamric.DeviceLineCount());
}

TEST(RequestRewrite, TamricYccAndContinuous)
{
    const uint32_t ycc300[] = {3, 8, 0};
    CTamric model(ycc300);
    model.SetQualityMode(false);
    SCANPARAMETER_UNION request = Request(4, 24, 300, kScanMethodDuplex);
    request.Ver200.LineNum = 1001;
    request.Ver200.byBackgroundLines = 3;
    SCANPARAMETER_VER200 device = Rewrite(model, request);
    EXPECT_EQ(device.ScanMode, kScanModeYcc420);
    EXPECT_EQ(device.BitsPerPixel, 12);
    EXPECT_EQ(device.LineNum, 1002u);
    EXPECT_EQ(device.byBackgroundLines, 4);
    // Quality mode 1 keeps RGB.
    model.SetQualityMode(true);
    EXPECT_EQ(Rewrite(model, request).ScanMode, 4u);
    // Mode 6 without YCC at this resolution becomes RGB24.
    EXPECT_EQ(Rewrite(model, Request(6, 16, 600, kScanMethodDuplex)).ScanMode, 4u);

    // A simulated continuous scan reads the longest page the feeder takes.
    const uint32_t simulated[] = {20, 0};
    CTamric continuous(simulated);
    std::vector<uint8_t> data = Inquiry();
    PutDevice24(&data[inquiry::kFeederMaxLength], 4200);
    ASSERT_TRUE(continuous.SetInquiryData(data.data()));
    request = Request(4, 24, 300, kScanMethodDuplex);
    request.Ver200.Top = 50;
    device = Rewrite(continuous, request);
    EXPECT_EQ(device.Top, 0u);
    EXPECT_EQ(device.Length, 4200u);
    EXPECT_EQ(device.LineNum, 4200u);
}

#if QTX_TEST_LINE == 2
TEST(SecondLineRewrite, RulesOfCVelmorCTamricAndTheBase)
{
    const uint32_t halftoneAsGrey[] = {30, 0};
    struct Expected {
        uint32_t mode;
        uint8_t bits;
        uint16_t xRes;
        uint32_t pixels;
        uint32_t lines;
        uint32_t length;
        uint8_t backgroundLines;
        bool geometry;
        uint32_t addedLines;
        uint32_t addedPixels;
    };
    struct Case {
        const char *name;
        std::function<std::unique_ptr<CScanner>()> model;
        std::vector<std::pair<uint32_t, uint8_t>> inquiry;
        SCANPARAMETER_UNION request;
        Expected expected;
    };
    auto falk = [] { return std::unique_ptr<CScanner>(new CFalk); };
    auto tamric = [] { return std::unique_ptr<CScanner>(new CTamric); };
    auto velmor = [] { return std::unique_ptr<CScanner>(new CVelmor); };
    auto greyVelmor = [&] { return std::unique_ptr<CScanner>(new CVelmor(halftoneAsGrey)); };
    auto greyBase = [&] { return std::unique_ptr<CScanner>(new CScanner(halftoneAsGrey)); };
    auto base = [] { return std::unique_ptr<CScanner>(new CScanner); };

    auto jpeg = [](uint16_t method, uint8_t backgroundLines) {
        SCANPARAMETER_UNION r = Request(kScanModeJpegColor5, 24, 300, method);
        r.Ver200.byBackgroundLines = backgroundLines;
        return r;
    };
    // 1003 pixels at 300 dpi, halftone boundary 8.
    SCANPARAMETER_UNION narrow = Request(1, 1, 300, kScanMethodFlatbed);
    narrow.Ver200.Width = 1003;
    narrow.Ver200.PixelNum = 1003;
    auto sized = [](uint16_t resolution, uint32_t lines, uint32_t length) {
        SCANPARAMETER_UNION r = Request(2, 8, resolution, kScanMethodFlatbed);
        r.Ver200.LineNum = lines;
        r.Ver200.Length = length;
        return r;
    };
    SCANPARAMETER_UNION odd = Request(4, 24, 300, kScanMethodFlatbed);
    odd.Ver200.LineNum = 1001;
    SCANPARAMETER_UNION unknownJpeg = jpeg(kScanMethodFeederFront, 0);
    unknownJpeg.Ver200.LineNum = unknownJpeg.Ver200.Length = 0xFFFFFFFF;
    const uint32_t unknown = 0xFFFFFFFF;
    const uint32_t j5 = kScanModeJpegColor5;

    const std::vector<Case> cases = {
        // Feature 8 for every method: JPEG keeps 0 background lines, more
        // than 100 become 100.
        {"CFalk JPEG, feeder, 0 lines", falk, {}, jpeg(kScanMethodFeederFront, 0),
         {j5, 24, 300, 2400, 3000, 3000, 0, false, 0, 0}},
        {"CFalk JPEG, flatbed, 0 lines", falk, {}, jpeg(kScanMethodFlatbed, 0),
         {j5, 24, 300, 2400, 3000, 3000, 0, false, 0, 0}},
        {"CFalk JPEG, feeder, 150 lines", falk, {}, jpeg(kScanMethodFeederFront, 150),
         {j5, 24, 300, 2400, 3000, 3000, 100, false, 0, 0}},
        {"CFalk JPEG, flatbed, 150 lines", falk, {}, jpeg(kScanMethodFlatbed, 150),
         {j5, 24, 300, 2400, 3000, 3000, 100, false, 0, 0}},
        // Halftone as grey: CVelmor rounds 1003 down to 1000 (scaled back),
        // the base rule up to 1008 (5 pixels cut again at the right).
        {"CVelmor halftone as grey", greyVelmor, {{73, 8}}, narrow,
         {2, 8, 300, 1000, 3000, 3000, 0, true, 0, 0}},
        {"base halftone as grey", greyBase, {{73, 8}}, narrow,
         {2, 8, 300, 1008, 3000, 3000, 0, false, 0, 5}},
        // Both 0xFFFF: left as given by all three rules.
        {"CFalk 0xFFFF", falk, {{113, 8}}, sized(300, 0xFFFF, 0xFFFF),
         {2, 8, 300, 2400, 0xFFFF, 0xFFFF, 1, false, 1, 0}},
        {"CTamric 0xFFFF", tamric, {{113, 8}}, sized(300, 0xFFFF, 0xFFFF),
         {2, 8, 300, 2400, 0xFFFF, 0xFFFF, 1, false, 1, 0}},
        {"base 0xFFFF", base, {{113, 8}}, sized(300, 0xFFFF, 0xFFFF),
         {2, 8, 300, 2400, 0xFFFF, 0xFFFF, 0, false, 1, 0}},
        // CTamric scans 250 dpi at 300 and keeps the geometry flag; CVelmor
        // scans as asked.
        {"CTamric 250 dpi", tamric, {}, Request(2, 8, 250, kScanMethodFlatbed),
         {2, 8, 300, 2400, 3000, 3000, 1, true, 0, 0}},
        {"CVelmor 250 dpi", velmor, {}, Request(2, 8, 250, kScanMethodFlatbed),
         {2, 8, 250, 2000, 2500, 3000, 1, false, 0, 0}},
        {"lines to the boundary", falk, {{114, 8}}, odd,
         {4, 24, 300, 2400, 1008, 3000, 1, false, 7, 0}},
        // Unknown length: the count stays unknown, also through a
        // resolution change.
        {"CFalk unknown length", falk, {{119, 8}}, unknownJpeg,
         {j5, 24, 300, 2400, unknown, unknown, 0, false, 0, 0}},
        {"CTamric unknown length at 150 dpi", tamric, {}, sized(150, unknown, unknown),
         {2, 8, 200, 1600, unknown, unknown, 1, true, 0, 0}},
        // Below 75 dpi the base rule scans at 75, halftone as grey, pixels
        // rounded up to the boundary of 8.
        {"base 50 dpi halftone", base, {{73, 8}}, Request(1, 1, 50, kScanMethodFlatbed),
         {2, 8, 75, 600, 750, 3000, 0, true, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CScanner> model = c.model();
        ASSERT_TRUE(model->SetInquiryData(Inquiry(c.inquiry).data()));
        const SCANPARAMETER_VER200 device = Rewrite(*model, c.request);
        const Expected &e = c.expected;
        EXPECT_EQ(device.ScanMode, e.mode);
        EXPECT_EQ(device.BitsPerPixel, e.bits);
        EXPECT_EQ(device.XRes, e.xRes);
        EXPECT_EQ(device.YRes, e.xRes);
        EXPECT_EQ(device.PixelNum, e.pixels);
        EXPECT_EQ(device.LineNum, e.lines);
        EXPECT_EQ(device.Length, e.length);
        EXPECT_EQ(device.byBackgroundLines, e.backgroundLines);
        EXPECT_EQ(model->IsGeometryChanged(), e.geometry);
        EXPECT_EQ(model->AddedLines(), e.addedLines);
        EXPECT_EQ(model->Job.dwAddedPixels, e.addedPixels);
    }
}

TEST(SecondLineRewrite, Mode6HasNoLineBoundary)
{
    // With YCC at every resolution (feature 5) mode 6 stays mode 6.
    const uint32_t ycc[] = {5, 0};
    CVelmor model(ycc);
    ASSERT_TRUE(model.SetInquiryData(Inquiry({{113, 3}, {117, 7}}).data()));
    EXPECT_EQ(Rewrite(model, Request(6, 8, 300, kScanMethodFlatbed)).ScanMode, 6u);
    EXPECT_EQ(model.GetLineBoundary(), 1u);
}
#endif

} // namespace
