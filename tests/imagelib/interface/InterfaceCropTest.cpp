// DeskewCropCont and GetDeskewCropContImage against the scripted engine:
// the arguments they pass, the outputs they write back, their refusals and
// the engine's reset and busy mark on every path.
#include "CropEngineFake.h"
#include "TestPage.h"

#include "interface/CropEngineSeam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using lftest::CropAnalysisCall;
using lftest::CropReadCall;
using lftest::CropReader;

// The strip is 40 by 30 pixels. The page buffer below holds 3 bytes per pixel, so the 24-bit
// colour cases fit: 40 × 30 × 3 = 3600 bytes, with 120-byte packed rows.
constexpr uint32_t kWidth = 40;
constexpr uint32_t kHeight = 30;

// A grey front-side strip at 300 dpi for the plain engine, deskew only.
class StripCrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counts the fixture set-ups in this process. TheCarrierSheetTypeIsReadOncePerProcess uses
        // it to tell whether it is the first test to run here.
        ++testsInProcess;
        // The first four hex digits become the product ID 0x1A2B and the next four the vendor ID
        // 0xC3D4, as ModelGivesProductThenVendorId checks.
        std::strcpy(ni.Model, "1A2Bc3d4");
        // Scan type 1 with page 1 is a simplex front side that starts a job. The duplex and
        // simplex tests show scan type 2 alternating sides and 3 giving the rear.
        ni.InImage.ScanType = 1;
        ni.InImage.CurPages = 1;
        // Going by the AutoCrop cases, bit 0x10 keeps the plain engine (carrierSheet false) and
        // bit 0x01 turns cropping on.
        ni.OutImage.AutoCrop = 0x11;
        // Rotate 1 asks for deskewing with an orientation angle of 0, per
        // RotateChoosesDeskewingAndTheOrientationAngle.
        ni.OutImage.Rotate = 1;
    }
    // DetectAngle is a global hook that the orientation tests set. Clearing it keeps a fake
    // detector from reaching later tests.
    void TearDown() override { DetectAngle = nullptr; }

    // Taking the record and line count as pointers lets the refusal tests pass null for either
    // one.
    LF_MSG Analyse(NIDATA* pNi, int32_t* pLines)
    {
        return DeskewCropCont(page.data(), &pOut, pNi, &angle, &status, pLines);
    }
    LF_MSG Analyse() { return Analyse(&ni, &lines); }
    // The one analysis call the engine saw.
    const CropAnalysisCall& Only() const
    {
        // A wrong call count is reported as a failure, but the last recorded call is still
        // returned for the checks that follow.
        EXPECT_EQ(engine.analyses.size(), 1u);
        return engine.analyses.back();
    }
    // The request buffer and line count go to the engine's reader; the result pointer is written
    // to pOut.
    LF_MSG Read(void* pRequest, int32_t requestLines)
    {
        return GetDeskewCropContImage(page.data(), &pOut, &ni, pRequest, &status, requestLines);
    }

    static inline int testsInProcess = 0;
    // The scripted engine records each analysis and read call and answers from defaultAnalysis and
    // readAnswers. Its resetCDCCount counts engine resets.
    lftest::CropEngineFake engine;
    // Per the first test, this gives 8 bits per pixel, a width of 40, a height of 30 and both
    // resolutions at 300.
    NIDATA ni = lftest::MakePageRecord(8, kWidth, kHeight, 300);
    std::vector<uint8_t> page = std::vector<uint8_t>(kWidth * kHeight * 3, 200);
    // These start values differ from anything a call writes, so each test can see whether angle,
    // lines and status were written.
    void* pOut = nullptr;
    float angle = -1.0f;
    int32_t lines = -1;
    LF_STATUS status = 1;
};

TEST_F(StripCrop, PassesTheStripAndWritesTheEngineOutputsBack)
{
    // A stride of 44 is wider than the 40 packed bytes and reaches the engine unchanged. The EOP
    // gap is passed through as well.
    ni.InImage.BytesPerLine = 44;
    ni.InImage.EOPGap = 17;
    ni.OutImage.Gray.BackgroundColor = 0x5A;
    // The fields are message, status, angle, request lines, output width and output height, in the
    // order the asserts below read them back.
    engine.defaultAnalysis = {ERR_SUCCESS, SS_WARNING, 1.5f, 12, 33, 21};
    EXPECT_EQ(Analyse(), ERR_SUCCESS);
    EXPECT_EQ(status, SS_WARNING);
    EXPECT_EQ(angle, 1.5f);
    EXPECT_EQ(lines, 12);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 33u);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, 21u);

    const CropAnalysisCall& c = Only();
    EXPECT_FALSE(c.carrierSheet);
    EXPECT_EQ(c.pSrc, page.data());
    EXPECT_EQ(c.wPID, 0x1A2B);
    EXPECT_EQ(c.wVID, 0xC3D4);
    EXPECT_EQ(c.lSrcBitsPerPixel, 8);
    EXPECT_EQ(c.lSrcWidth, 40);
    EXPECT_EQ(c.lSrcHeight, 30);
    EXPECT_EQ(c.lSrcBytesPerLine, 44);
    EXPECT_EQ(c.lXResolution, 300);
    EXPECT_EQ(c.lYResolution, 300);
    EXPECT_EQ(c.lEOPGap, 17);
    // The resolution unit carries the same 300 as the resolutions.
    EXPECT_EQ(c.lResolutionUnit, 300);
    EXPECT_EQ(c.nDoCropping, 1);
    EXPECT_EQ(c.nDoDeskewing, 1);
    EXPECT_EQ(c.nDoDeskewReferFront, 0);
    EXPECT_EQ(c.nDoSetPaddedColor, 1);
    EXPECT_EQ(c.nDoFillBadPixels, 1);
    EXPECT_EQ(c.nDoErodeDarkBorder, 0);
    EXPECT_EQ(c.lOrientationAngle, 0);
    // In gray mode the single Gray background value fills all three channels.
    EXPECT_EQ(c.byFillR, 0x5A);
    EXPECT_EQ(c.byFillG, 0x5A);
    EXPECT_EQ(c.byFillB, 0x5A);
    EXPECT_TRUE(c.angleOut);
    // A successful call does not reset the engine, and the busy mark is cleared afterwards.
    EXPECT_EQ(engine.resetCDCCount, 0);
    EXPECT_FALSE(cdcIsRunning());
}

// For 24-bit colour, a stride of 0 means packed rows: 40 × 24 / 8 = 120 bytes. The fill then comes
// from the Color fields, and the Gray value 99 is ignored.
TEST_F(StripCrop, ColourTakesTheColourFillAndThePackedLineLengthForZero)
{
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.BytesPerLine = 0;  // packed rows: 120 bytes
    ni.OutImage.Color.BackgroundColorR = 10;
    ni.OutImage.Color.BackgroundColorG = 20;
    ni.OutImage.Color.BackgroundColorB = 30;
    ni.OutImage.Gray.BackgroundColor = 99;
    ASSERT_EQ(Analyse(), ERR_SUCCESS);
    const CropAnalysisCall& c = Only();
    EXPECT_EQ(c.lSrcBytesPerLine, 120);
    EXPECT_EQ(c.byFillR, 10);
    EXPECT_EQ(c.byFillG, 20);
    EXPECT_EQ(c.byFillB, 30);
}

// The check runs before the engine: a stride of 7 cannot hold the 120 bytes of a row. It gives
// ERR_BADVALUE and SS_ILLEGALDATA, and no analysis is recorded.
TEST_F(StripCrop, RowsWiderThanTheirStrideAreRefused)
{
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.BytesPerLine = 7;  // shorter than the 120 packed bytes
    EXPECT_EQ(Analyse(), ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_TRUE(engine.analyses.empty());
}

// The engine's message and status are passed on unchanged. The width of 77 is overwritten by the
// engine's 0, and the engine is reset exactly once.
TEST_F(StripCrop, AnEngineFailureIsPassedOnAndResetsTheEngine)
{
    ni.OutImage.ImageWidth = 77;
    engine.defaultAnalysis = {ERR_LOWMEMORY, SS_LOWMEMORY, 0.0f, 0, 0, 0};
    EXPECT_EQ(Analyse(), ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    // The engine call always writes the sizes.
    EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 0u);
    EXPECT_EQ(engine.resetCDCCount, 1);
    EXPECT_FALSE(cdcIsRunning());
}

// A null record or a null line count gives ERR_BADVALUE and SS_BADNIDATA with no engine call. The
// engine is still reset, and the output width stays at the 55 set before the call.
TEST_F(StripCrop, MissingCallRecordOrLineCountIsRefusedBeforeTheEngine)
{
    struct Case {
        bool withNidata;
        bool withLines;
    };
    for (const Case k : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        // The counters and sentinels are restored for each case, so each expectation sees only its
        // own call.
        engine.resetCDCCount = 0;
        ni.OutImage.ImageWidth = 55;
        status = 1;
        EXPECT_EQ(Analyse(k.withNidata ? &ni : nullptr, k.withLines ? &lines : nullptr),
                  ERR_BADVALUE);
        EXPECT_EQ(status, SS_BADNIDATA);
        EXPECT_TRUE(engine.analyses.empty());
        EXPECT_EQ(engine.resetCDCCount, 1);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 55u);
        EXPECT_FALSE(cdcIsRunning());
    }
}

// With the other inputs valid, each case isolates one refusal. A null source, scan mode 1, 16
// bits, and scan types 0 and 4 each give their own code, and each resets the engine once.
TEST_F(StripCrop, RefusedSourcesReachNoEngine)
{
    struct Case {
        const char* what;
        bool source;
        uint8_t scanType, scanMode, bits;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"no source", false, 1, 2, 8, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"black and white", true, 1, 1, 8, ERR_BADVALUE, SS_BADSCANMODE},
        {"16 bits", true, 1, 2, 16, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"flatbed", true, 0, 2, 8, ERR_NOTSUPPORT, SS_ILLEGALDATA},
        {"scan type 4", true, 4, 2, 8, ERR_NOTSUPPORT, SS_ILLEGALDATA},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine.resetCDCCount = 0;
        ni.InImage.ScanType = k.scanType;
        ni.InImage.ScanMode = k.scanMode;
        ni.InImage.BitsPerPixel = k.bits;
        lines = -1;
        const LF_MSG msg =
            DeskewCropCont(k.source ? page.data() : nullptr, &pOut, &ni, &angle, &status, &lines);
        EXPECT_EQ(msg, k.msg);
        EXPECT_EQ(status, k.status);
        EXPECT_TRUE(engine.analyses.empty());
        EXPECT_EQ(engine.resetCDCCount, 1);
        EXPECT_EQ(lines, -1);  // written only after an engine call
        EXPECT_FALSE(cdcIsRunning());
    }
}

// The second call on page 2 adds no read. Only the first test run in a process records the single
// (1, 0) pair.
TEST_F(StripCrop, TheCarrierSheetTypeIsReadOncePerProcess)
{
    ASSERT_EQ(Analyse(), ERR_SUCCESS);
    ni.InImage.CurPages = 2;
    ASSERT_EQ(Analyse(), ERR_SUCCESS);
    // Each test runs in a process of its own under ctest; run together,
    // an earlier test has already read it.
    ASSERT_EQ(engine.carrierSheetTypes.size(), testsInProcess == 1 ? 1u : 0u);
    for (const auto& [set, type] : engine.carrierSheetTypes) {
        EXPECT_EQ(set, 1);
        EXPECT_EQ(type, 0u);  // GetRegister has no registry here
    }
}

// Duplex pages go front, rear, front, rear. nIsFirstDoc is 1 only for pages 1 and 2, the first
// sheet. Setting page 1 again starts a new job at the front.
TEST_F(StripCrop, DuplexPagesAlternateFrontAndRear)
{
    ni.InImage.ScanType = 2;
    for (uint16_t page = 1; page <= 4; ++page) {
        ni.InImage.CurPages = page;
        ASSERT_EQ(Analyse(), ERR_SUCCESS);
    }
    ASSERT_EQ(engine.analyses.size(), 4u);
    const int rear[] = {0, 1, 0, 1};
    const int first[] = {1, 1, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(engine.analyses[i].nIsRearSide, rear[i]);
        EXPECT_EQ(engine.analyses[i].nIsFirstDoc, first[i]);
    }
    // A new job starts again at the front.
    ni.InImage.CurPages = 1;
    ASSERT_EQ(Analyse(), ERR_SUCCESS);
    EXPECT_EQ(engine.analyses.back().nIsRearSide, 0);
    EXPECT_EQ(engine.analyses.back().nIsFirstDoc, 1);
}

// Scan type 1 always gives the front and scan type 3 the rear. nIsFirstDoc is 1 only on page 1 of
// each.
TEST_F(StripCrop, SimplexSidesFollowTheScanType)
{
    for (uint8_t scanType : {1, 3}) {
        ni.InImage.ScanType = scanType;
        ni.InImage.CurPages = 1;
        ASSERT_EQ(Analyse(), ERR_SUCCESS);
        ni.InImage.CurPages = 2;
        ASSERT_EQ(Analyse(), ERR_SUCCESS);
    }
    ASSERT_EQ(engine.analyses.size(), 4u);
    const int rear[] = {0, 0, 1, 1};
    const int first[] = {1, 0, 1, 0};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine.analyses[i].nIsRearSide, rear[i]);
        EXPECT_EQ(engine.analyses[i].nIsFirstDoc, first[i]);
    }
}

// DetectAngle's script for the orientation cases.
struct DetectScript {
    // The detector's scripted return value and the angle it writes back.
    int32_t result = 0;
    int32_t angle = 0;
    int calls = 0;
    void* pSrc = nullptr;
    // These start values (angle type −1, mode 99) differ from what the crop call passes, so a
    // missed call shows.
    int32_t bits = 0, width = 0, height = 0, bytesPerLine = 0, xRes = 0, angleType = -1;
    uint32_t mode = 99;
    // This is true only when both result pointers are null and the whole area is zero, meaning the
    // whole source is checked.
    bool resultSizesNull = false;
    // Records whether the caller zeroed *pAngle before the call.
    bool angleStartsAtZero = false;
} g_detect;

int32_t FakeDetectAngle(void* pSrc, int32_t* pAngle, int32_t lBitsPerPixel, int32_t lWidth,
                        int32_t lHeight, int32_t lBytesPerLine, int32_t lXRes,
                        int32_t* pResultWidth, int32_t* pResultHeight, int32_t lAOAngleType,
                        uint32_t ulAOMode, int32_t lAreaLeft, int32_t lAreaTop, int32_t lAreaRight,
                        int32_t lAreaBottom)
{
    ++g_detect.calls;
    g_detect.pSrc = pSrc;
    g_detect.bits = lBitsPerPixel;
    g_detect.width = lWidth;
    g_detect.height = lHeight;
    g_detect.bytesPerLine = lBytesPerLine;
    g_detect.xRes = lXRes;
    g_detect.angleType = lAOAngleType;
    g_detect.mode = ulAOMode;
    g_detect.resultSizesNull = pResultWidth == nullptr && pResultHeight == nullptr &&
                               lAreaLeft == 0 && lAreaTop == 0 && lAreaRight == 0 &&
                               lAreaBottom == 0;
    g_detect.angleStartsAtZero = *pAngle == 0;
    *pAngle = g_detect.angle;
    return g_detect.result;
}

// Rotate selects the mode. 0 means no deskew; 1 means deskew only; 2 asks the hook, whose angle is
// in 128ths of a degree and comes back negated, so 11520 / 128 = 90 gives −90 and 450 × 128 wraps
// to −90. A failed or negative detection, or no hook, gives 0. Rotates 3, 4 and 5 are fixed
// angles, and 6 turns deskewing off.
TEST_F(StripCrop, RotateChoosesDeskewingAndTheOrientationAngle)
{
    struct Case {
        const char* what;
        uint8_t rotate;
        bool hook;
        int32_t detectResult, detectAngle;
        int angle, deskew;
    };
    const Case cases[] = {
        {"no deskew", 0, false, 0, 0, 0, 0},
        {"deskew", 1, false, 0, 0, 0, 1},
        {"detect 90", 2, true, 0, 11520, -90, 1},
        {"detect 450", 2, true, 0, 450 * 128, -90, 1},
        {"detect failed", 2, true, -4001, 11520, 0, 1},
        {"detect negative", 2, true, 0, -11520, 0, 1},
        {"no detector", 2, false, 0, 0, 0, 1},
        {"90", 3, false, 0, 0, 90, 1},
        {"270", 4, false, 0, 0, 270, 1},
        {"180", 5, false, 0, 0, 180, 1},
        {"unknown", 6, false, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine.analyses.clear();
        // Assigning a fresh script also zeroes calls, so each case counts only its own detector
        // call.
        g_detect = DetectScript{k.detectResult, k.detectAngle};
        DetectAngle = k.hook ? FakeDetectAngle : nullptr;
        ni.OutImage.Rotate = k.rotate;
        ASSERT_EQ(Analyse(), ERR_SUCCESS);
        EXPECT_EQ(Only().lOrientationAngle, k.angle);
        EXPECT_EQ(Only().nDoDeskewing, k.deskew);
        EXPECT_EQ(g_detect.calls, k.hook ? 1 : 0);
    }
}

// 23040 / 128 = 180, which comes back as −180. The detector gets the raw source with its stride of
// 48 and x resolution of 200, angle type 1 and mode 0.
TEST_F(StripCrop, TheOrientationCheckSeesTheWholeSourceInWholeDegrees)
{
    ni.InImage.BytesPerLine = 48;
    ni.InImage.XRes = 200;
    ni.OutImage.Rotate = 2;
    g_detect = DetectScript{0, 23040};
    DetectAngle = FakeDetectAngle;
    ASSERT_EQ(Analyse(), ERR_SUCCESS);
    EXPECT_EQ(Only().lOrientationAngle, -180);
    EXPECT_EQ(g_detect.pSrc, page.data());
    EXPECT_EQ(g_detect.bits, 8);
    EXPECT_EQ(g_detect.width, 40);
    EXPECT_EQ(g_detect.height, 30);
    EXPECT_EQ(g_detect.bytesPerLine, 48);
    EXPECT_EQ(g_detect.xRes, 200);
    EXPECT_EQ(g_detect.angleType, 1);
    EXPECT_EQ(g_detect.mode, 0u);
    EXPECT_TRUE(g_detect.resultSizesNull);
    EXPECT_TRUE(g_detect.angleStartsAtZero);
}

// Each AdjCrop value is scaled by 300 over the resolution, with top and bottom using YRes and left
// and right using XRes. Halves round away from zero: 3 × 300 / 400 = 2.25 gives 2, 10 × 300 / 600
// = 5, and 1 × 300 / 200 = 1.5 gives 2. A resolution of 0 gives 0.
TEST_F(StripCrop, ExtraCropsAreInThreeHundredthsOfAnInch)
{
    struct Case {
        int16_t top, bottom, left, right;
        uint16_t xRes, yRes;
        int eTop, eBottom, eLeft, eRight;
    };
    const Case cases[] = {
        {3, -3, 10, -10, 600, 400, 2, -2, 5, -5},
        {3, -3, 10, 10, 0, 400, 2, -2, 0, 0},
        {1, -1, 1, -1, 200, 200, 2, -2, 2, -2},  // 1.5 rounds away from zero
        {5, 0, 0, 0, 300, 300, 5, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.top);
        engine.analyses.clear();
        ni.OutImage.AdjCrop.Top = k.top;
        ni.OutImage.AdjCrop.Bottom = k.bottom;
        ni.OutImage.AdjCrop.Left = k.left;
        ni.OutImage.AdjCrop.Right = k.right;
        ni.InImage.XRes = k.xRes;
        ni.InImage.YRes = k.yRes;
        ASSERT_EQ(Analyse(), ERR_SUCCESS);
        const CropAnalysisCall& c = Only();
        EXPECT_EQ(c.lExtraCrop_Top, k.eTop);
        EXPECT_EQ(c.lExtraCrop_Bottom, k.eBottom);
        EXPECT_EQ(c.lExtraCrop_Left, k.eLeft);
        EXPECT_EQ(c.lExtraCrop_Right, k.eRight);
    }
}

// Text past eight characters is ignored, missing digits count as 0 ("12" gives 0x1200), and each
// non-hex character counts as 0 ("1G2-xyz9" gives 0x1020 and 0x0009).
TEST_F(StripCrop, ModelGivesProductThenVendorId)
{
    struct Case {
        const char* model;
        int pid, vid;
    };
    const Case cases[] = {
        {"1A2Bc3d4", 0x1A2B, 0xC3D4}, {"1A2Bc3d4 trailing", 0x1A2B, 0xC3D4}, {"12", 0x1200, 0},
        {"1A2B", 0x1A2B, 0},          {"1G2-xyz9", 0x1020, 0x0009},          {"", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.model);
        engine.analyses.clear();
        // Filling with 'F' first means any read past the terminator would add hex digits and
        // change the IDs.
        std::memset(ni.Model, 'F', sizeof ni.Model);  // bytes past the text must not count
        std::strcpy(ni.Model, k.model);
        ASSERT_EQ(Analyse(), ERR_SUCCESS);
        EXPECT_EQ(Only().wPID, k.pid);
        EXPECT_EQ(Only().wVID, k.vid);
    }
}

TEST_F(StripCrop, WithoutAMatchingProductTheEngineUsesItsOwnSettings)
{
    // The product table's ID slot stays empty, so no Model matches.
    for (const char* model : {"1A2Bc3d4", "00000000"}) {
        std::strcpy(ni.Model, model);
        ASSERT_EQ(Analyse(), ERR_SUCCESS);
        const CropAnalysisCall& c = engine.analyses.back();
        EXPECT_EQ(c.nDoInternalSettings, 1);
        // The sum and the OR are 0 only if every one of these flags and shadow margins is 0.
        EXPECT_EQ(c.nDoKeepShadow + c.nDoSwitchBackground + c.nIsPageMode + c.nDoUseBackgroundLum +
                      c.nDoUseBackgroundChr,
                  0);
        EXPECT_EQ(c.lShadow_Top | c.lShadow_Bottom | c.lShadow_Left | c.lShadow_Right, 0);
    }
}

TEST_F(StripCrop, ReadPassesTheStripAndTheRequestedLines)
{
    ni.InImage.BytesPerLine = 44;
    uint8_t request[kWidth * 4] = {};
    uint8_t delivered[16] = {};
    // Each queued answer gives message, status and the pointer that the reader writes to the
    // destination.
    engine.readAnswers.push_back({ERR_SUCCESS, SS_SUCCESS, delivered});
    EXPECT_EQ(Read(request, 4), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_EQ(pOut, delivered);
    ASSERT_EQ(engine.reads.size(), 1u);
    const CropReadCall& r = engine.reads[0];
    EXPECT_EQ(r.reader, CropReader::Plain);
    EXPECT_EQ(r.pSrc, page.data());
    EXPECT_EQ(r.pSrcReq, request);
    // The destination passed in is null, so the pointer written back comes only from the reader's
    // answer.
    EXPECT_EQ(r.pDstIn, nullptr);
    EXPECT_EQ(r.lSrcBitsPerPixel, 8);
    EXPECT_EQ(r.lSrcWidth, 40);
    EXPECT_EQ(r.lSrcHeight, 30);
    EXPECT_EQ(r.lSrcHeightReq, 4);
    EXPECT_EQ(r.lSrcBytesPerLine, 44);
    EXPECT_EQ(r.lXResolution, 300);
    EXPECT_EQ(r.lYResolution, 300);
    EXPECT_EQ(engine.resetCDCCount, 0);
    EXPECT_FALSE(cdcIsRunning());

    // A negative count asks for no lines.
    EXPECT_EQ(Read(nullptr, -5), ERR_SUCCESS);
    EXPECT_EQ(engine.reads.back().lSrcHeightReq, 0);
}

// The read path refuses in the same way as the analysis path, plus a check for a null destination.
// Each refusal resets the engine once and reaches no reader.
TEST_F(StripCrop, ReadRefusalsAndReaderFailuresResetTheEngine)
{
    struct Case {
        const char* what;
        bool nidata, source, destination;
        uint8_t scanType, scanMode, bits;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"no call record", false, true, true, 1, 2, 8, ERR_BADVALUE, SS_BADNIDATA},
        {"no source", true, false, true, 1, 2, 8, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"no destination", true, true, false, 1, 2, 8, ERR_ILLEGALINPUTBUFFER,
         SS_ILLEGALINPUTBUFFER},
        {"black and white", true, true, true, 1, 1, 8, ERR_BADVALUE, SS_BADSCANMODE},
        {"1 bit", true, true, true, 1, 2, 1, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"flatbed", true, true, true, 0, 2, 8, ERR_NOTSUPPORT, SS_ILLEGALDATA},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine.resetCDCCount = 0;
        ni.InImage.ScanType = k.scanType;
        ni.InImage.ScanMode = k.scanMode;
        ni.InImage.BitsPerPixel = k.bits;
        const LF_MSG msg = GetDeskewCropContImage(k.source ? page.data() : nullptr,
                                                  k.destination ? &pOut : nullptr,
                                                  k.nidata ? &ni : nullptr, nullptr, &status, 0);
        EXPECT_EQ(msg, k.msg);
        EXPECT_EQ(status, k.status);
        EXPECT_TRUE(engine.reads.empty());
        EXPECT_EQ(engine.resetCDCCount, 1);
        EXPECT_FALSE(cdcIsRunning());
    }

    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    engine.resetCDCCount = 0;
    // A failing reader passes on its message and status, leaves pOut null and resets the engine.
    engine.readAnswers.push_back({ERR_ILLEGALDATA, SS_PROCESSFAIL, nullptr});
    EXPECT_EQ(Read(nullptr, 0), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_PROCESSFAIL);
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(engine.resetCDCCount, 1);
}

// Bit 0x10 of AutoCrop picks the plain engine. On the carrier engine bit 0x08 clears the A5 flag,
// and on plain duplex bit 0x40 clears referFront. Merge2Side bit 0x01 merges; 0x80 sets vertical
// merge even without it; 0x08 disables side recognition, and 0x10 inverts only with 0x08. 0x20
// hands the orientation angle to the current side, and 0x40 sets no-flip only with 0x80. 0xFF
// counts as no merge.
TEST_F(StripCrop, AutoCropAndMerge2SideChooseTheEngineAndItsFlags)
{
    struct Expect {
        bool carrier;
        int duplex, rear, crop, referFront, a5;
        int merge, vertical, noRecognition, invert, frontTurn, rearTurn, noFlip;
    };
    struct Case {
        const char* what;
        uint8_t scanType;
        uint16_t curPages;
        uint8_t autoCrop, merge2Side;
        Expect e;
    };
    // Rotate 3: lOrientationAngle 90, which bit 0x20 hands to the side.
    const Case cases[] = {
        {"plain, crop", 1, 1, 0x11, 0, {false, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"carrier twin", 1, 1, 0x01, 0, {true, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"carrier, A5 bit set", 1, 1, 0x09, 0, {true, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"carrier, no crop", 1, 1, 0x00, 0, {true, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"duplex 0x51", 2, 1, 0x51, 0, {false, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"duplex 0x11", 2, 1, 0x11, 0, {false, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"duplex, no crop", 2, 1, 0x50, 0, {false, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rear only", 3, 1, 0x11, 0, {false, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"plain duplex, no merge", 2, 1, 0x11, 0xFF, {false, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"carrier simplex, no merge", 1, 1, 0x01, 0xFF, {true, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"merge", 2, 1, 0x01, 0x01, {true, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"vertical merge", 2, 1, 0x01, 0x81, {true, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"recognition off", 2, 1, 0x01, 0x09, {true, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0}},
        {"invert", 2, 1, 0x01, 0x19, {true, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0}},
        {"invert needs 0x09", 2, 1, 0x01, 0x11, {true, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"front turn", 2, 1, 0x01, 0x21, {true, 1, 0, 1, 1, 1, 1, 0, 0, 0, 90, 0, 0}},
        {"rear turn", 2, 2, 0x01, 0x21, {true, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 90, 0}},
        {"vertical, no flip", 2, 1, 0x01, 0xA1, {true, 1, 0, 1, 1, 1, 1, 1, 0, 0, 90, 0, 1}},
        {"vertical, no flip by 0x40", 2, 1, 0x01, 0xC1, {true, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1}},
        {"no flip needs vertical", 2, 1, 0x01, 0x41, {true, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"side bits without merge", 2, 1, 0x01, 0x98, {true, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0}},
    };
    // Rotate 3 fixes lOrientationAngle at 90, so a side turned by bit 0x20 shows 90.
    ni.OutImage.Rotate = 3;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ni.InImage.ScanType = k.scanType;
        ni.OutImage.AutoCrop = k.autoCrop;
        ni.OutImage.Merge2Side = k.merge2Side;
        for (uint16_t page = 1; page <= k.curPages; ++page) {
            ni.InImage.CurPages = page;
            ASSERT_EQ(Analyse(), ERR_SUCCESS);
        }
        // The last call belongs to the last page, so "rear turn" checks page 2's rear-side flags.
        const CropAnalysisCall& c = engine.analyses.back();
        const Expect& e = k.e;
        EXPECT_EQ(c.carrierSheet, e.carrier);
        EXPECT_EQ(c.nIsDuplex, e.duplex);
        EXPECT_EQ(c.nIsRearSide, e.rear);
        EXPECT_EQ(c.nDoCropping, e.crop);
        EXPECT_EQ(c.nDoCropReferFront, e.referFront);
        EXPECT_EQ(c.nIsA5Sheet, e.a5);
        EXPECT_EQ(c.nIsMergeMode, e.merge);
        EXPECT_EQ(c.nIsVerticalMerge, e.vertical);
        EXPECT_EQ(c.nDisableSideRecognize, e.noRecognition);
        EXPECT_EQ(c.nDoSideInvert, e.invert);
        EXPECT_EQ(c.nFrontRotateAngle, e.frontTurn);
        EXPECT_EQ(c.nRearRotateAngle, e.rearTurn);
        EXPECT_EQ(c.nFrontVerticalNoFlip, e.noFlip);
        EXPECT_EQ(c.lOrientationAngle, 90);
        EXPECT_EQ(c.lEOPGap, 0);
    }
}

// Only on the carrier engine with merge on and a sheet found does an odd page (1 or 3) come back
// as SS_BLANKPAGE with zero sizes. The angle is still written, and the engine is not reset.
TEST_F(StripCrop, TheFrontOfAMergedCarrierSheetYieldsNoImage)
{
    struct Case {
        const char* what;
        uint8_t autoCrop, merge2Side;
        int isSheet;
        uint16_t curPages;
        bool blank;
    };
    const Case cases[] = {
        {"merged front", 0x01, 0x01, 1, 1, true},       {"merged rear", 0x01, 0x01, 1, 2, false},
        {"next sheet's front", 0x01, 0x01, 1, 3, true}, {"no sheet found", 0x01, 0x01, 0, 1, false},
        {"merge off", 0x01, 0x00, 1, 1, false},         {"plain engine", 0x11, 0x01, 1, 1, false},
    };
    ni.InImage.ScanType = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ni.OutImage.AutoCrop = k.autoCrop;
        ni.OutImage.Merge2Side = k.merge2Side;
        engine.isCarrierSheet = k.isSheet;
        engine.defaultAnalysis = {ERR_SUCCESS, SS_SUCCESS, 0.5f, 0, 50, 60};
        for (uint16_t page = 1; page <= k.curPages; ++page) {
            ni.InImage.CurPages = page;
            ASSERT_EQ(Analyse(), ERR_SUCCESS);
        }
        EXPECT_EQ(status, k.blank ? SS_BLANKPAGE : SS_SUCCESS);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, k.blank ? 0u : 50u);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, k.blank ? 0u : 60u);
        EXPECT_EQ(angle, 0.5f);
        EXPECT_EQ(engine.resetCDCCount, 0);
    }
}

// The reader depends on the setup. The plain engine uses Plain. Carrier simplex, merge off, or no
// sheet found use CarrierSide. A merged rear uses Merged. A merged front reads nothing, reports
// SS_BLANKPAGE and zeroes the output sizes.
TEST_F(StripCrop, ReadChoosesTheReaderBySideAndSheet)
{
    enum Want { None, Plain, Side, Merged };
    struct Case {
        const char* what;
        uint8_t scanType;
        uint16_t curPages;
        uint8_t autoCrop, merge2Side;
        int isSheet;
        Want want;
    };
    const Case cases[] = {
        {"plain front", 1, 1, 0x11, 0x01, 1, Plain},
        {"carrier front", 1, 1, 0x01, 0x01, 1, Side},
        {"carrier rear", 3, 2, 0x01, 0x01, 1, Side},
        {"plain duplex", 2, 2, 0x11, 0x01, 1, Plain},
        {"duplex, merge off", 2, 1, 0x01, 0x00, 1, Side},
        {"duplex, no sheet", 2, 2, 0x01, 0x01, 0, Side},
        {"merged front", 2, 1, 0x01, 0x01, 1, None},
        {"merged rear", 2, 2, 0x01, 0x01, 1, Merged},
        {"next merged front", 2, 3, 0x01, 0x01, 1, None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine.reads.clear();
        // The page number is set directly, with no earlier analysis calls, so the reader is chosen
        // from this call's record alone.
        engine.isCarrierSheet = k.isSheet;
        ni.InImage.ScanType = k.scanType;
        ni.InImage.CurPages = k.curPages;
        ni.OutImage.AutoCrop = k.autoCrop;
        ni.OutImage.Merge2Side = k.merge2Side;
        ni.OutImage.ImageWidth = 70;
        ni.OutImage.ImageHeight = 80;
        EXPECT_EQ(Read(nullptr, 3), ERR_SUCCESS);
        if (k.want == None) {
            EXPECT_TRUE(engine.reads.empty());
            EXPECT_EQ(status, SS_BLANKPAGE);
            EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 0u);
            EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, 0u);
            continue;
        }
        ASSERT_EQ(engine.reads.size(), 1u);
        const CropReader reader = k.want == Plain  ? CropReader::Plain
                                  : k.want == Side ? CropReader::CarrierSide
                                                   : CropReader::Merged;
        EXPECT_EQ(engine.reads[0].reader, reader);
        EXPECT_EQ(engine.reads[0].lSrcBitsPerPixel, 8);
        EXPECT_EQ(status, SS_SUCCESS);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 70u);
    }
    EXPECT_EQ(engine.resetCDCCount, 0);
}

}  // namespace
