// The model's stage lists (image, background) and its window descriptor: which stages each request gets, with which records, and that
// the lists build working line-pipeline chains.
#include "FakeModel.h"
#include "ModelTestSupport.h"
#include "device/IoObject.h"
#include "device/ScannerModels.h"
#include "device/WindowDescriptor.h"
#include "engine/ScannerItem.h"
#include "pipeline/ImageProcess.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each case runs a fresh FakeModel whose device rule rewrites the device parameters, then checks
// the stage ids in both image lists against the expected order. A YCC 4:2:2 device always gets its
// unpacking stage first, and any further conversion follows it, so YCC to grey needs two stages.
TEST(StageLists, ImageListFormatConversions)
{
    // The device member rewrites the parameters sent to the device, and a null one leaves the rule
    // without a rewrite. The stages member lists the expected stage ids in chain order, and an
    // empty list means no processing.
    struct Case {
        const char *name;
        SCANPARAMETER_UNION app;
        std::function<void(SCANPARAMETER_VER200 &)> device;
        Ids_ stages;
    };
    auto colourDevice = [](SCANPARAMETER_VER200 &d) { d.ScanMode = 4; d.BitsPerPixel = 24; };
    auto greyDevice = [](SCANPARAMETER_VER200 &d) { d.ScanMode = 2; d.BitsPerPixel = 8; };
    auto yccDevice = [](SCANPARAMETER_VER200 &d) { d.ScanMode = kScanModeYcc422; d.BitsPerPixel = 16; };
    // The R2 YCC target is a request in YCC 4:2:2 mode at 12 bits, carrying this compression
    // value. From a 24-bit colour device it yields the single kStageC24ToR2YCC stage.
    SCANPARAMETER_UNION r2ycc = Request(kScanModeYcc422, 12, 300, kScanMethodFlatbed);
    r2ycc.Ver200.Compression = 0x0102;
    const std::vector<Case> cases = {
        {"the same format", Request(4, 24, 300, 0), nullptr, {}},
        {"colour to grey", Request(2, 8, 300, 0), colourDevice, {kStageC24ToG8}},
        {"colour to 16-bit grey", Request(2, 16, 300, 0), colourDevice, {kStageC24ToG16}},
        {"colour to line art", Request(0, 1, 300, 0), colourDevice, {kStageC24ToG8, kStageG8ToLineart}},
        {"colour to R2 YCC", r2ycc, colourDevice, {kStageC24ToR2YCC}},
        {"colour stays colour at another mode", Request(kScanModeJpegColor5, 24, 300, 0), colourDevice, {}},
        {"YCC 4:2:2 to colour", Request(4, 24, 300, 0), yccDevice, {kStageTovinYCC422ToC24}},
        {"YCC 4:2:2 to grey", Request(2, 8, 300, 0), yccDevice, {kStageTovinYCC422ToC24, kStageC24ToG8}},
        {"grey to line art", Request(0, 1, 300, 0), greyDevice, {kStageG8ToLineart}},
        {"grey to error diffusion: no stage", Request(5, 1, 300, 0), greyDevice, {}},
        {"same mode, other depth: nothing", Request(2, 16, 300, 0), greyDevice, {}},
        {"other mode, same depth: nothing", Request(kScanModeJpegGray, 8, 300, 0), greyDevice, {}},
    };
    // A new Item and model for each case keep one case's lists and records from carrying into the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Item item;
        FakeModel model;
        // The rule has to exist before its members can be set, which is why emplace comes first.
        model.deviceRule.emplace();
        model.deviceRule->rewrite = c.device;
        model.SetAPScanParameter(c.app);
        // ASSERT stops the case here, so the list checks never read lists left behind by a failed
        // transform.
        ASSERT_TRUE(model.TransformScanParameter(&item.item));
        // The front and rear lists are checked against the same stages, because the conversion
        // does not depend on the side.
        EXPECT_EQ(Ids(model, CScanner::kImageListFront), c.stages);
        EXPECT_EQ(Ids(model, CScanner::kImageListRear), c.stages);
        // Beyond the ids, the front list must also initialise a working line-pipeline chain.
        ExpectChainBuilds(model, CScanner::kImageListFront);
    }
}

// A 16-bit YCC device serving a line-art request produces the three-stage chain unpack, grey and
// threshold. Each stage carries the request's 2400 pixels.
TEST(StageLists, ImageListRecords)
{
    Item item;
    FakeModel model;
    model.deviceRule.emplace();
    model.deviceRule->rewrite = [](SCANPARAMETER_VER200 &d) { d.ScanMode = kScanModeYcc422; d.BitsPerPixel = 16; };
    SCANPARAMETER_UNION app = Request(0, 1, 300, 0);
    app.Ver200.ColorFilter = 2;
    model.SetAPScanParameter(app);
    ASSERT_TRUE(model.TransformScanParameter(&item.item));

    const auto &ycc = RecordOf<CImageProcess_Parameter_R2YCCToC24>(model, 0, kStageTovinYCC422ToC24);
    EXPECT_EQ(ycc.Pixel, 2400u);
    // The YCC unpacking uses the BT.601 luma weights 0.299, 0.587 and 0.114.
    EXPECT_DOUBLE_EQ(ycc.fYCCRPart, 0.299);
    EXPECT_DOUBLE_EQ(ycc.fYCCGPart, 0.587);
    EXPECT_DOUBLE_EQ(ycc.fYCCBPart, 0.114);
    EXPECT_EQ(ycc.blApplyGamma, 0);
    const auto &grey = RecordOf<CImageProcess_Parameter_ColorToGray>(model, 0, kStageC24ToG8);
    EXPECT_EQ(grey.Pixel, 2400u);
    // The grey conversion uses a different set of weights from the YCC unpacking, and the
    // request's ColorFilter of 2 passes through to this stage unchanged.
    EXPECT_DOUBLE_EQ(grey.CofficientR, 0.212671);
    EXPECT_DOUBLE_EQ(grey.CofficientG, 0.71516);
    EXPECT_DOUBLE_EQ(grey.CofficientB, 0.072169);
    EXPECT_EQ(grey.ColorFilter, 2);
    const auto &lineart = RecordOf<CImageProcess_Parameter_G8ToLineart>(model, 0, kStageG8ToLineart);
    EXPECT_EQ(lineart.Pixel, 2400u);
    // Line art is made at the midpoint threshold, 128 of an 8-bit grey value.
    EXPECT_EQ(lineart.bThreshold, 128);
}

// The device scans grey at 200 dpi and 1600 pixels for a 150 dpi request, so a scaler is followed
// by a width stage. Quality mode picks the scaler, and an unknown line count makes it scale lines
// by rate.
TEST(StageLists, ScalerAndWidth)
{
    struct Case {
        const char *name;
        uint8_t quality;
        // A value of 0 means the default of 2008 lines. 0xFFFFFFFF means the length is unknown.
        uint32_t deviceLineCount;
        uint32_t expectedScaler;
        bool byRate;
    };
    const Case cases[] = {
        {"quality 1: bilinear", 1, 0, kStageBiLinearScale, false},
        {"quality 0: nearest", 0, 0, kStageNearestScale, false},
        {"no length: by rate", 1, 0xFFFFFFFF, kStageBiLinearScale, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Item item;
        FakeModel model;
        model.deviceRule.emplace();
        model.SetQualityMode(c.quality != 0);
        model.deviceRule->geometryChanged = true;
        // With 8 added lines, 2008 device lines give a source length of 2000. At 150/200 that
        // becomes 1500 destination lines.
        model.deviceRule->deviceLineCount = c.deviceLineCount ? c.deviceLineCount : 2008;
        model.deviceRule->addedLines = 8;
        model.deviceRule->rewrite = [](SCANPARAMETER_VER200 &d) {
            d.XRes = d.YRes = 200;
            d.PixelNum = 1600;
        };
        SCANPARAMETER_UNION app = Request(2, 8, 150, 0);
        // 1200 grey pixels fill 1200 bytes, so the 4 extra bytes per line call for the ModifyWidth
        // stage.
        app.Ver200.BytesPerLine = 1204; // padded lines
        model.SetAPScanParameter(app);
        ASSERT_TRUE(model.TransformScanParameter(&item.item));
        EXPECT_EQ(Ids(model, 0), (Ids_{c.expectedScaler, kStageModifyWidth}));
        const auto &s = RecordOf<CImageProcess_Parameter_Scale>(model, 0, c.expectedScaler);
        EXPECT_EQ(s.dwSrcWidth, 1600u);
        // The destination width is 1600 × 150 / 200 = 1200 pixels.
        EXPECT_EQ(s.dwDestWidth, 1200u);
        EXPECT_EQ(ScaleBitsPerPixel(s), 8u);
        EXPECT_EQ(s.blYByRate, c.byRate ? 1 : 0);
        // Without a length, the scaler keeps the rate as the fraction 150/200 instead of the line
        // counts.
        if (c.byRate) {
            EXPECT_EQ(s.dwYRateFraction[0], 150u);
            EXPECT_EQ(s.dwYRateFraction[1], 200u);
        } else {
            EXPECT_EQ(s.dwSrcLength, 2000u);
            EXPECT_EQ(s.dwDestLength, 1500u);
        }
        const auto &w = RecordOf<CImageProcess_Parameter_ModifyWidth>(model, 0, kStageModifyWidth);
        // The width stage pads each line from the scaler's 1200 bytes to the application's 1204.
        EXPECT_EQ(w.dwSrcBytesPerLine, 1200u);
        EXPECT_EQ(w.dwDstBytesPerLine, 1204u);
        ExpectChainBuilds(model, 0);
    }
}

// The backend's colour JPEG request on the shipping model: nothing to do,
// unless the application pads its lines.
TEST(StageLists, FalkJpegColourNeedsNoStages)
{
    Item item;
    // Create hands back a new object, so the unique_ptr owns and deletes it.
    std::unique_ptr<CScanner> falk(CFalk::Create());
    ASSERT_TRUE(falk->SetInquiryData(Inquiry().data()));
    SCANPARAMETER_UNION app = Request(kScanModeJpegColor5, 24, 300, kScanMethodFeederFront);
    falk->SetAPScanParameter(app);
    ASSERT_TRUE(falk->TransformScanParameter(&item.item));
    EXPECT_TRUE(Ids(*falk, 0).empty());

    // Padding each line by 8 bytes is enough to add a lone ModifyWidth stage to an otherwise empty
    // list.
    app.Ver200.BytesPerLine += 8;
    falk->SetAPScanParameter(app);
    ASSERT_TRUE(falk->TransformScanParameter(&item.item));
    EXPECT_EQ(Ids(*falk, 0), Ids_{kStageModifyWidth});
}

TEST(StageLists, TamricHalftoneAt150Dpi)
{
    // 4 inches of halftone at 150 dpi (600 pixels): scanned as 8-bit grey
    // at 200 dpi (800 pixels), scaled bilinearly, then halftoned with the
    // built-in matrix DitherIndex - 1 (feature 30).
    Item item;
    CTamric tamric;
    // Both tests that use CTamric set INQUIRY bytes 71 and 73 to the same value. Here that value
    // is 8, and in the cut test it is 16.
    ASSERT_TRUE(tamric.SetInquiryData(Inquiry({{71, 8}, {73, 8}}).data()));
    SCANPARAMETER_UNION app = Request(1, 1, 150, kScanMethodFlatbed);
    app.Ver200.Width = 1200;
    app.Ver200.PixelNum = 600;
    app.Ver200.BytesPerLine = 600 / 8;
    app.Ver200.DitherIndex = 2;
    tamric.SetAPScanParameter(app);
    ASSERT_TRUE(tamric.TransformScanParameter(&item.item));
    // The rewritten device request is read back to confirm it is 8-bit grey at 200 dpi with 800
    // pixels.
    SCANPARAMETER_UNION device;
    tamric.GetNewScanParameter(&device);
    EXPECT_EQ(device.Ver200.ScanMode, 2u);
    EXPECT_EQ(device.Ver200.BitsPerPixel, 8);
    EXPECT_EQ(device.Ver200.XRes, 200);
    EXPECT_EQ(device.Ver200.PixelNum, 800u);
    EXPECT_TRUE(tamric.IsGeometryChanged());
    EXPECT_EQ(Ids(tamric, 0), (Ids_{kStageBiLinearScale, kStageG8ToHalftone}));
    const auto &s = RecordOf<CImageProcess_Parameter_Scale>(tamric, 0, kStageBiLinearScale);
    EXPECT_EQ(ScaleBitsPerPixel(s), 8u);
#if QTX_TEST_LINE == 2
    EXPECT_EQ(s.blBiLevel, 0);
    EXPECT_EQ(s.blColor, 0);
#endif
    // 800 device pixels scale to 600, and the length goes from 2000 to 1500 lines at the same
    // 150/200 ratio.
    EXPECT_EQ(s.dwSrcWidth, 800u);
    EXPECT_EQ(s.dwDestWidth, 600u);
    EXPECT_EQ(s.dwSrcLength, 2000u);
    EXPECT_EQ(s.dwDestLength, 1500u);
    const auto &h = RecordOf<CImageProcess_Parameter_G8ToHalftone>(tamric, 0, kStageG8ToHalftone);
    EXPECT_EQ(h.bTableIndex, 1);
    // The halftone uses a built-in matrix and no custom table, and it runs on the scaled width of
    // 600 pixels.
    EXPECT_EQ(h.blCustomHalftoneTable, 0);
    EXPECT_EQ(h.Pixel, 600u);

    // The chain turns a device page into the application's 1-bit page.
    uint32_t count = 0;
    // The list and its count come from the model and seed a real CImageProcess chain, which is
    // reset before any data goes in.
    const CImageProcess_InitializeParameter *list = nullptr;
    tamric.GetImageProcessVariable(0, &count, &list);
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(count, list));
    chain.Reset();
    // Each block is 100 lines of 800 grey pixels with value 200. Twenty blocks make 2000 device
    // lines, the scaler's source length.
    const std::vector<uint8_t> block(800 * 100, 200);
    uint32_t total = 0;
    for (int i = 0; i < 20; ++i) {
        const uint8_t *out = nullptr;
        uint32_t length = 0;
        // One call may return fewer lines than it took in, so output is summed across all calls
        // and not checked per block.
        ASSERT_TRUE(chain.Process(block.data(), static_cast<uint32_t>(block.size()), &out, &length));
        total += length;
    }
    // The expected total is 1500 lines of 600 one-bit pixels, 75 bytes each, or 112500 bytes.
    EXPECT_EQ(total, 1500u * 600 / 8);
}

TEST(StageLists, CutStageForAddedPixels)
{
    // Width 2410 at 300 dpi: 2410 pixels, rounded down to the halftone
    // boundary 16 (2400); the request's 2390 leaves 10 pixels to cut on the
    // right, and the halftone is made from the cut grey lines.
    Item item;
    CTamric tamric;
    ASSERT_TRUE(tamric.SetInquiryData(Inquiry({{71, 16}, {73, 16}}).data()));
    SCANPARAMETER_UNION app = Request(1, 1, 300, kScanMethodFlatbed);
    app.Ver200.Width = 2410;
    app.Ver200.PixelNum = 2390;
    app.Ver200.BytesPerLine = 2390 / 8;
    app.Ver200.DitherIndex = 1;
    tamric.SetAPScanParameter(app);
    ASSERT_TRUE(tamric.TransformScanParameter(&item.item));
    // Request and device share 300 dpi, so no scaler appears: the grey line is cut, then
    // halftoned.
    EXPECT_EQ(Ids(tamric, 0), (Ids_{kStageCutImage, kStageG8ToHalftone}));
    const auto &cut = RecordOf<CImageProcess_Parameter_CutImage>(tamric, 0, kStageCutImage);
    EXPECT_EQ(cut.blColor, 0);
    EXPECT_EQ(cut.blDelayCutTop, 0);
    // The cut takes in the 2400 device pixels and removes 2400 − 2390 = 10 on the right. The
    // halftone then gets 2390.
    EXPECT_EQ(cut.Pixel, 2400u);
    EXPECT_EQ(cut.dwCutLeft, 0u);
    EXPECT_EQ(cut.dwCutRight, 10u);
    EXPECT_EQ(cut.dwCutTop, 0u);
    EXPECT_EQ((RecordOf<CImageProcess_Parameter_G8ToHalftone>(tamric, 0, kStageG8ToHalftone).Pixel), 2390u);
    ExpectChainBuilds(tamric, 0);

    // A 1-bit device line is cut in bytes of 8 pixels; colour (mode 4) in
    // triples. The scaler then starts from the cut width.
    struct Case {
        const char *name;
        uint32_t mode;
        uint8_t bits;
        CImageProcess_Parameter_CutImage cut;
    };
    const Case cases[] = {
        {"line art", 0, 1, {0, 0, 300, 2, 4, 3}},
        {"colour", 4, 24, {1, 0, 2400, 16, 32, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The Job supplies 16 pixels to cut on the left, 32 added pixels to remove on the right,
        // and 3 lines at the top.
        FakeModel model;
        model.deviceRule.emplace();
        model.Job.dwCutLeft = 16;
        model.Job.dwAddedPixels = 32;
        model.Job.dwCutTop = 3;
        // Setting geometryChanged puts a scaler after the cut, and the scaler's width shows what
        // the cut leaves.
        model.deviceRule->geometryChanged = true;
        model.SetAPScanParameter(Request(c.mode, c.bits, 300, kScanMethodFlatbed));
        ASSERT_TRUE(model.TransformScanParameter(&item.item));
        const auto &got = RecordOf<CImageProcess_Parameter_CutImage>(model, 0, kStageCutImage);
        EXPECT_EQ(got.blColor, c.cut.blColor);
        EXPECT_EQ(got.Pixel, c.cut.Pixel);
        EXPECT_EQ(got.dwCutLeft, c.cut.dwCutLeft);
        EXPECT_EQ(got.dwCutRight, c.cut.dwCutRight);
        EXPECT_EQ(got.dwCutTop, c.cut.dwCutTop);
        // At 300 dpi the device line is 2400 pixels, and 2400 − 16 − 32 = 2352 is left for the
        // scaler.
        EXPECT_EQ((RecordOf<CImageProcess_Parameter_Scale>(model, 0, kStageBiLinearScale).dwSrcWidth), 2352u);
    }
}

TEST(StageLists, HalftonePatternsOfTheDevice)
{
    // Without feature 30 the INQUIRY list at the offset in bytes 66-67 gives
    // the patterns: a count of 5, then the pattern numbers.
    std::vector<uint8_t> data = Inquiry({{71, 8}, {73, 8}});
    // The list sits at offset 200. It starts with a count of 5 and is followed by the patterns 7,
    // 3, 20, 9 and 12.
    PutDeviceWORD(&data[inquiry::kHalftoneListAt], 200);
    const uint8_t patterns[] = {5, 7, 3, 20, 9, 12};
    std::memcpy(&data[200], patterns, sizeof patterns);
    struct Case {
        uint8_t ditherIndex;
        bool stage;
        uint8_t tableIndex;
    };
    // DitherIndex picks a pattern starting from 1. Index 2 is pattern 3 and index 5 is pattern 12,
    // while index 6 goes past the count of 5, so no halftone stage appears.
    const Case cases[] = {{2, true, 3}, {3, true, 0} /* 20 is no built-in matrix */, {5, true, 12},
                          {6, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ditherIndex));
        Item item;
        // Feature 30 is not in this list, so the patterns come from the INQUIRY list rather than
        // from DitherIndex − 1.
        const uint32_t greyOnly[] = {43, 0};
        CTamric tamric(greyOnly);
        ASSERT_TRUE(tamric.SetInquiryData(data.data()));
        SCANPARAMETER_UNION app = Request(1, 1, 300, kScanMethodFlatbed);
        app.Ver200.DitherIndex = c.ditherIndex;
        tamric.SetAPScanParameter(app);
        ASSERT_TRUE(tamric.TransformScanParameter(&item.item));
        // The grey scan keeps the pixel count, so the pipeline scales it.
        const Ids_ expected = c.stage ? Ids_{kStageBiLinearScale, kStageG8ToHalftone} : Ids_{kStageBiLinearScale};
        EXPECT_EQ(Ids(tamric, 0), expected);
        if (c.stage) {
            EXPECT_EQ((RecordOf<CImageProcess_Parameter_G8ToHalftone>(tamric, 0, kStageG8ToHalftone).bTableIndex),
                      c.tableIndex);
        }
    }

    // A list offset past the device's data holds no patterns.
    PutDeviceWORD(&data[inquiry::kHalftoneListAt], 400);
    Item item;
    const uint32_t greyOnly[] = {43, 0};
    CTamric tamric(greyOnly);
    ASSERT_TRUE(tamric.SetInquiryData(data.data()));
    SCANPARAMETER_UNION app = Request(1, 1, 300, kScanMethodFlatbed);
    app.Ver200.DitherIndex = 1;
    tamric.SetAPScanParameter(app);
    ASSERT_TRUE(tamric.TransformScanParameter(&item.item));
    EXPECT_EQ(Ids(tamric, 0), Ids_{kStageBiLinearScale});
}

// These cases check the background lists, meaning the stages applied to the device's background
// lines, on both sides. A feeder-wide raster adds a nearest scaler down to the request's 2400
// pixels.
TEST(StageLists, BackgroundLists)
{
    struct Case {
        const char *name;
        const uint32_t *features;
        SCANPARAMETER_UNION app;
        std::function<void(SCANPARAMETER_VER200 &)> device;
        Ids_ stages;
        uint32_t scaledFrom; // 0: no scaler
    };
    // Feature 19 sets the background raster to the device's own pixel count, so no scaler is
    // needed.
    const uint32_t withRasterWidth[] = {19, 0};
    auto colourDevice = [](SCANPARAMETER_VER200 &d) { d.ScanMode = 4; d.BitsPerPixel = 24; };
    // The device returns 4 background lines. The scaler keeps all 4 lines and only narrows them.
    auto lines = [](SCANPARAMETER_VER200 &d) { d.byBackgroundLines = 4; };
    auto colourLines = [](SCANPARAMETER_VER200 &d) { d.ScanMode = 4; d.BitsPerPixel = 24; d.byBackgroundLines = 4; };
    SCANPARAMETER_UNION jpegColour = Request(kScanModeJpegColor5, 24, 300, kScanMethodFeederFront);
    SCANPARAMETER_UNION jpegGrey = Request(kScanModeJpegGray, 8, 300, kScanMethodFeederFront);
    const std::vector<Case> cases = {
        // Feeder 8.5 inch at 300 dpi: 2550 pixels, rounded down to 16: 2544.
        {"colour JPEG over the feeder's width", nullptr, jpegColour, lines,
         {kStageNearestScale, kStageBackgroundColorUnpack}, 2544},
        {"grey JPEG over the feeder's width", nullptr, jpegGrey, lines, {kStageNearestScale}, 2544},
        // With feature 19 the raster is the device's pixel count.
        {"colour JPEG at the page's width", withRasterWidth, jpegColour, lines, {kStageBackgroundColorUnpack}, 0},
        // Both colour: the kinds are equal, so no conversion (and 48 bits are
        // not kept as planes).
        {"colour at 48 bits", withRasterWidth, Request(4, 48, 300, 1), colourLines, {}, 0},
        {"colour to line art", withRasterWidth, Request(0, 1, 300, 1), colourLines,
         {kStageC24ToG8, kStageG8ToLineart}, 0},
        {"colour to grey 16", withRasterWidth, Request(2, 16, 300, 1), colourDevice, {kStageC24ToG16}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Item item;
        FakeModel model(c.features);
        model.deviceRule.emplace();
        std::vector<uint8_t> data = Inquiry();
        // A feeder maximum width of 2550 pixels is written into the INQUIRY data before the model
        // reads it.
        PutDevice24(&data[inquiry::kFeederMaxWidth], 2550);
        ASSERT_TRUE(model.SetInquiryData(data.data()));
        model.deviceRule->rewrite = c.device;
        model.SetAPScanParameter(c.app);
        ASSERT_TRUE(model.TransformScanParameter(&item.item));
        EXPECT_EQ(Ids(model, CScanner::kBackgroundListFront), c.stages);
        EXPECT_EQ(Ids(model, CScanner::kBackgroundListRear), c.stages);
        if (c.scaledFrom) {
            // The scaler record is read from list 2, and it is expected to narrow 2544 pixels to
            // 2400 with the line count fixed at 4 rather than set by rate.
            const auto &s = RecordOf<CImageProcess_Parameter_Scale>(model, 2, kStageNearestScale);
            EXPECT_EQ(s.dwSrcWidth, c.scaledFrom);
            EXPECT_EQ(s.dwDestWidth, 2400u);
            EXPECT_EQ(s.dwSrcLength, 4u);
            EXPECT_EQ(s.dwDestLength, 4u);
            EXPECT_EQ(s.blYByRate, 0);
        }
        ExpectChainBuilds(model, CScanner::kBackgroundListFront);
    }
}

// A command object that only carries its control id.
class IdOnlyIo : public IoObject {
public:
    // Every I/O and button query fails. The test only reads the object's id, through the window
    // descriptor.
    bool DoIo(uint8_t *, uint8_t *, uint32_t, uint32_t) override { return false; }
    bool GetButtonStatus(uint8_t *) override { return false; }
};

// The window of the shipping model for the backend's grey feeder request:
// the device parameters after rewriting (lines rounded to the JPEG grey
// boundary) and the control id of the device's command blocks.
TEST(StageLists, FalkWindowCarriesTheRewrittenRequest)
{
    // These static bytes are shared by every IoObject, so the test puts them back to 0 at its end.
    IoObject::bInquiryCommand[1] = 0x12;
    IoObject::bInquiryCommand[2] = 0x34;
    std::unique_ptr<CScanner> falk(CFalk::Create());
    // The JPEG grey line boundary of 16 makes the device round its line count up.
    ASSERT_TRUE(falk->SetInquiryData(Inquiry({{inquiry::kLineBoundaryJpegGray, 16}}).data()));
    SCANPARAMETER_UNION app = Request(kScanModeJpegGray, 8, 300, kScanMethodFeederFront);
    app.Ver200.LineNum = 3508;
    app.Ver200.Compression = 0x84;
    app.Ver200.CtrlMode = 2;
    falk->SetAPScanParameter(app);
    Item item;
    ASSERT_TRUE(falk->TransformScanParameter(&item.item));
    KW_WindowDataSet_VER2 w;
    falk->GetWindowDescriptor(&item.item, &w);
    // The window is read as raw bytes, and its multi-byte fields are decoded with the device byte
    // order.
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(&w);
    EXPECT_EQ(GetDeviceWORD(raw + 0), 0x1234);
    // 3508 lines round up to the next multiple of 16: 220 × 16 = 3520.
    EXPECT_EQ(GetDeviceDWORD(raw + 31), 3520u); // 3508 rounded up to 16
    EXPECT_EQ(GetDeviceDWORD(raw + 39), 0x10u);
    EXPECT_EQ(raw[45], 4);
    EXPECT_EQ(raw[46], 4);
    // Byte 47 carries the request's Compression value of 0x84.
    EXPECT_EQ(raw[47], 0x84);

    // With a command object the window carries that object's id.
    IdOnlyIo io;
    IoObject::bInquiryCommand[1] = 0x56;
    IoObject::bInquiryCommand[2] = 0x78;
    item.item.pIoObject = &io;
    falk->GetWindowDescriptor(&item.item, &w);
    EXPECT_EQ(GetDeviceWORD(raw + 0), 0x1234);
    // The Item is cleared of the stack object before io goes out of scope.
    item.item.pIoObject = nullptr;
    IoObject::bInquiryCommand[1] = 0;
    IoObject::bInquiryCommand[2] = 0;
}

} // namespace
