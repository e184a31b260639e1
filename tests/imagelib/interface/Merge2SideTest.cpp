// The exported Merge2Side with the two-side merge replaced by a stand-in
// that records its arguments: how NIDATA becomes the merge's 53 arguments,
// the turns fixed or found by DetectAngle, the checks in their order, the
// log lines, dumps and resets, and the crop engine's busy mark.
#include "DebugFixture.h"
#include "MergeCapture.h"
#include "TestPage.h"

#include "crop/CdcFront.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using lftest::DetectAnswer;
using lftest::MergeArgs;
using lftest::MergeCaptureScope;

// Both sides use this small page. The front is filled with 0xF0 and the rear with 0x0F, so the two
// buffers differ.
constexpr uint32_t kWidth = 40, kHeight = 30;
constexpr uint32_t kCallLogs = 0x80000002;  // the interface's and the merge's lines

// The text is formatted with %p, as the log lines print pointers, so the expected lines can be
// matched exactly.
std::string Ptr(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The search resumes one character after each hit, so overlapping occurrences are counted as well.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Merge2SideCall : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        ni = Page();
    }
    // A 24-bit duplex page of the model 1A2Bc3d4: merge, deskew.
    static NIDATA Page()
    {
        NIDATA page = lftest::MakePageRecord(24, kWidth, kHeight, 200);
        std::memcpy(page.Model, "1A2Bc3d4", 8);
        page.InImage.ScanType = 2;
        page.InImage.CurPages = 1;
        page.OutImage.Merge2Side = 0x01;
        page.OutImage.Rotate = 1;
        return page;
    }
    // Some cases leave the crop engine in page mode 1, which only a merge reset clears, so page
    // mode goes back to 0 before the next test.
    void TearDown() override
    {
        cdcPageMode(0);
        DebugFolderTest::TearDown();
    }

    // One call with both sides; the stand-in's arguments, when it was called.
    LF_MSG Call(bool withRear = true)
    {
        // A status of 1 beforehand shows whether Merge2Side wrote one.
        status = 1;
        return Merge2Side(front.data(), &out, &ni, withRear ? rear.data() : nullptr, &status);
    }
    // Exactly one recorded merge call is expected, and the last one is returned.
    const MergeArgs& Args() const
    {
        EXPECT_EQ(MergeCaptureScope::calls.size(), 1u);
        return MergeCaptureScope::calls.back();
    }
    // Merge2Side and Rotate set, one call that must reach the merge.
    MergeArgs Merged(uint8_t merge, uint8_t rotate)
    {
        // The record is cleared first, so Args sees only the call made here.
        MergeCaptureScope::calls.clear();
        ni.OutImage.Merge2Side = merge;
        ni.OutImage.Rotate = rotate;
        EXPECT_EQ(Call(), ERR_SUCCESS);
        return Args();
    }
    std::string Log() const { return Text("DebugLog.Log"); }
    void ClearLog() const { std::remove(folder.file("DebugLog.Log").c_str()); }

    MergeCaptureScope capture{true};
    NIDATA ni{};
    std::vector<uint8_t> front = std::vector<uint8_t>(kWidth * kHeight * 3, 0xF0);
    std::vector<uint8_t> rear = std::vector<uint8_t>(kWidth * kHeight * 3, 0x0F);
    void* out = nullptr;
    LF_STATUS status = 1;
};

// The worked cases: the merge bit, the rear turns, a fixed turn of the
// merged image, the extra crop and the identity from the model text.
TEST_F(Merge2SideCall, WorkedCases)
{
    nDebugLevel = kCallLogs;
    // With the merge bit clear, the call is refused with a BitsPerPixel message and no merge call.
    ni.OutImage.Merge2Side = 0;
    EXPECT_EQ(Call(), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BITSUNSUPPORTED);
    EXPECT_NE(Log().find("Merge2Side Error!!Bad value: pNi->InImage.BitsPerPixel=0x24\n"),
              std::string::npos);
    EXPECT_TRUE(MergeCaptureScope::calls.empty());

    const struct {
        uint8_t merge;
        int rearTurn;
    } rearTurns[] = {{0x07, 180}, {0x05, 270}, {0x03, 90}, {0x01, 0}};
    for (const auto& c : rearTurns)
        EXPECT_EQ(Merged(c.merge, 1).nRearRotateAngle, c.rearTurn) << int(c.merge);

    // Rotate 4 turns the merged image by 270 while the front stays unturned.
    const MergeArgs turned = Merged(0x01, 4);
    EXPECT_EQ(turned.nRotateAngle, 270);
    EXPECT_EQ(turned.nFrontRotateAngle, 0);
    EXPECT_EQ(turned.nGetRotateAngle, 1);
    EXPECT_EQ(turned.nDoDeskew, 1);

    ni.OutImage.AdjCrop.Top = -15;
    ni.OutImage.AdjCrop.Bottom = 15;
    ni.OutImage.AdjCrop.Left = 7;
    ni.OutImage.AdjCrop.Right = -3;
    ni.InImage.XRes = 300;
    // Top -15 becomes -23, which the message traces as -22.5 rounded away from zero. With XRes 0,
    // left and right fall to 0 while top stays at -23.
    const MergeArgs cropped = Merged(0x01, 1);
    EXPECT_EQ(cropped.extraCrop[0], -23) << "-22.5 away from zero";
    EXPECT_EQ(cropped.extraCrop[1], 23);
    EXPECT_EQ(cropped.extraCrop[2], 7);
    EXPECT_EQ(cropped.extraCrop[3], -3);
    ni.InImage.XRes = 0;
    const MergeArgs noXRes = Merged(0x01, 1);
    EXPECT_EQ(noXRes.extraCrop[2], 0);
    EXPECT_EQ(noXRes.extraCrop[3], 0);
    EXPECT_EQ(noXRes.extraCrop[0], -23);

    // Each pair of model characters reads as a hex byte, so "1A2B" gives 0x1A2B; below, "xz"
    // counts 00 and "G8" counts 08.
    EXPECT_EQ(cropped.wPID, 0x1A2B);
    EXPECT_EQ(cropped.wVID, 0xC3D4);
    std::memcpy(ni.Model, "12xz56G8", 8);
    const MergeArgs odd = Merged(0x01, 1);
    EXPECT_EQ(odd.wPID, 0x1200) << "other characters count 0";
    EXPECT_EQ(odd.wVID, 0x5608);
}

TEST_F(Merge2SideCall, CropAndLayoutFlags)
{
    const struct {
        uint8_t autoCrop;
        int crop, referFront, check, a5;
    } crops[] = {
        {0x00, 0, 1, 1, 1}, {0x01, 1, 1, 1, 1}, {0x41, 1, 0, 1, 1},
        {0x40, 0, 1, 1, 1}, {0x10, 0, 1, 0, 1}, {0x08, 0, 1, 1, 0},
    };
    for (const auto& c : crops) {
        SCOPED_TRACE(int(c.autoCrop));
        ni.OutImage.AutoCrop = c.autoCrop;
        const MergeArgs a = Merged(0x01, 1);
        EXPECT_EQ(a.nDoCrop, c.crop);
        EXPECT_EQ(a.nDoCropReferFront, c.referFront);
        EXPECT_EQ(a.nCheckCarrierSheet, c.check);
        EXPECT_EQ(a.nIsA5Sheet, c.a5);
    }

    const struct {
        uint8_t merge;
        int recognitionOff, invert, vertical, noFlip;
    } layouts[] = {
        {0x01, 0, 0, 0, 0}, {0x09, 1, 0, 0, 0}, {0x19, 1, 1, 0, 0}, {0x11, 0, 0, 0, 0},
        {0x81, 0, 0, 1, 0}, {0xC1, 0, 0, 1, 1}, {0xA1, 0, 0, 1, 1}, {0x41, 0, 0, 0, 0},
    };
    for (const auto& c : layouts) {
        SCOPED_TRACE(int(c.merge));
        const MergeArgs a = Merged(c.merge, 1);
        EXPECT_EQ(a.nDisableSideRecognize, c.recognitionOff);
        EXPECT_EQ(a.nDoSideInvert, c.invert);
        EXPECT_EQ(a.nDoVerticalMerge, c.vertical);
        EXPECT_EQ(a.nFrontVerticalNoFlip, c.noFlip);
    }
}

// Rotate values without detection: which turn takes the angle.
TEST_F(Merge2SideCall, FixedTurns)
{
    const struct {
        uint8_t merge, rotate;
        int front, merged, get, deskew;
    } cases[] = {
        {0x01, 1, 0, 0, 0, 1},   {0x01, 3, 0, 90, 1, 1},  {0x21, 3, 90, 0, 1, 1},
        {0x01, 5, 0, 180, 1, 1}, {0x21, 5, 180, 0, 1, 1}, {0x21, 4, 270, 0, 1, 1},
        {0x01, 0, 0, 0, 0, 0},   {0x01, 6, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.merge) << " rotate " << int(c.rotate));
        const MergeArgs a = Merged(c.merge, c.rotate);
        EXPECT_EQ(a.nFrontRotateAngle, c.front);
        EXPECT_EQ(a.nRotateAngle, c.merged);
        EXPECT_EQ(a.nGetRotateAngle, c.get);
        EXPECT_EQ(a.nDoDeskew, c.deskew);
        EXPECT_EQ(a.nRearRotateAngle, 0);
    }
    EXPECT_TRUE(MergeCaptureScope::detections.empty());
}

// Rotate 2: the hook on the front (and with bit 5 on the rear), whole
// degrees, the turn back upright.
TEST_F(Merge2SideCall, DetectedTurns)
{
    auto& answers = MergeCaptureScope::answers;
    auto& detections = MergeCaptureScope::detections;
    // Answers are keyed by the image pointer and count 1/128 degree: 11520 is 90 degrees, which is
    // passed as -90 to turn it back.
    answers[front.data()] = {0, 11520};
    answers[rear.data()] = {0, 23040};

    const MergeArgs merged = Merged(0x01, 2);
    EXPECT_EQ(merged.nRotateAngle, -90);
    EXPECT_EQ(merged.nFrontRotateAngle, 0);
    EXPECT_EQ(merged.nGetRotateAngle, 1);
    EXPECT_EQ(merged.nDoDeskew, 1);
    ASSERT_EQ(detections.size(), 1u) << "without bit 5 only the front";
    const lftest::DetectCall& d = detections[0];
    EXPECT_EQ(d.image, front.data());
    EXPECT_EQ(d.bits, 24);
    EXPECT_EQ(d.width, int32_t{kWidth});
    EXPECT_EQ(d.height, int32_t{kHeight});
    EXPECT_EQ(d.bytesPerLine, int32_t{kWidth * 3});
    EXPECT_EQ(d.xRes, 200);
    EXPECT_TRUE(d.resultSizesNull);
    EXPECT_EQ(d.angleType, 1);
    EXPECT_EQ(d.areaMode, 0u);
    EXPECT_EQ(std::vector<int32_t>(d.area, d.area + 4), std::vector<int32_t>(4, 0));

    detections.clear();
    // With 0x27 both sides are detected; the rear's 180 degrees replaces the 180 chosen by bits
    // 0x02 and 0x04, and the merged image is not turned.
    const MergeArgs sides = Merged(0x27, 2);
    EXPECT_EQ(sides.nFrontRotateAngle, -90);
    EXPECT_EQ(sides.nRearRotateAngle, -180) << "the found rear turn replaces bits 1 and 2";
    EXPECT_EQ(sides.nRotateAngle, 0);
    EXPECT_EQ(sides.nGetRotateAngle, 1);
    ASSERT_EQ(detections.size(), 2u);
    EXPECT_EQ(detections[1].image, rear.data());

    // 51300 is 400.78 degrees; the whole 400 less a full turn leaves 40, passed as -40.
    answers[front.data()] = {0, 400 * 128 + 100};  // 400.8 degrees: 40 whole after a turn
    EXPECT_EQ(Merged(0x01, 2).nRotateAngle, -40);

    const struct {
        const char* what;
        uint8_t merge;
        DetectAnswer frontAnswer, rearAnswer;
        int front, rearTurn, merged, get;
    } misses[] = {
        {"front not found", 0x01, {ERR_ILLEGALDATA, 0}, {0, 0}, 0, 0, 0, 0},
        {"negative angle", 0x01, {0, -128}, {0, 0}, 0, 0, 0, 0},
        {"neither side found", 0x23, {ERR_BADVALUE, 0}, {ERR_ILLEGALDATA, 0}, 0, 90, 0, 0},
        {"only the rear found", 0x21, {ERR_ILLEGALDATA, 0}, {0, 34560}, 0, -270, 0, 1},
        {"only the front found", 0x21, {0, 23040}, {ERR_LOWMEMORY, 0}, -180, 0, 0, 1},
    };
    for (const auto& c : misses) {
        SCOPED_TRACE(c.what);
        answers[front.data()] = c.frontAnswer;
        answers[rear.data()] = c.rearAnswer;
        const MergeArgs a = Merged(c.merge, 2);
        EXPECT_EQ(a.nFrontRotateAngle, c.front);
        EXPECT_EQ(a.nRearRotateAngle, c.rearTurn);
        EXPECT_EQ(a.nRotateAngle, c.merged);
        EXPECT_EQ(a.nGetRotateAngle, c.get);
        EXPECT_EQ(a.nDoDeskew, 1);
    }

    // A missing rear is never handed to the hook; the merge refuses it.
    detections.clear();
    MergeCaptureScope::calls.clear();
    // With no rear, only the front is detected, and the merge is still called with a null pSrcB.
    ni.OutImage.Merge2Side = 0x21;
    EXPECT_EQ(Call(false), ERR_SUCCESS);
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].image, front.data());
    EXPECT_EQ(Args().pSrcB, nullptr);

    // An unbound DetectAngle makes Rotate 2 act as Rotate 1: deskew only.
    DetectAngle = nullptr;
    detections.clear();
    const MergeArgs unbound = Merged(0x21, 2);
    EXPECT_EQ(unbound.nFrontRotateAngle, 0);
    EXPECT_EQ(unbound.nRotateAngle, 0);
    EXPECT_EQ(unbound.nGetRotateAngle, 0);
    EXPECT_EQ(unbound.nDoDeskew, 1) << "as Rotate 1";
}

TEST_F(Merge2SideCall, ScanTypeRefusedAfterTheDetection)
{
    nDebugLevel = kCallLogs;
    MergeCaptureScope::answers[front.data()] = {0, 11520};
    // Scan type 1 is refused with ERR_NOTSUPPORT only after the front's detection has run, and
    // without a log message.
    ni.InImage.ScanType = 1;
    ni.OutImage.Rotate = 2;
    EXPECT_EQ(Call(), ERR_NOTSUPPORT);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(MergeCaptureScope::detections.size(), 1u);
    EXPECT_TRUE(MergeCaptureScope::calls.empty());
    EXPECT_EQ(Log().find("Error!!"), std::string::npos) << "no message";
}

// Arguments that do not come from flags: fixed values, the page geometry,
// the line step, the fill colour and the job settings of this system's
// defaults table (no product match).
TEST_F(Merge2SideCall, GeometryFillAndFixedArguments)
{
    ni.OutImage.Color.BackgroundColorR = 11;
    ni.OutImage.Color.BackgroundColorG = 22;
    ni.OutImage.Color.BackgroundColorB = 33;
    ni.OutImage.Gray.BackgroundColor = 44;
    ni.OutImage.BW.BackgroundColor = 55;
    ni.InImage.YRes = 150;
    const MergeArgs a = Merged(0x01, 1);
    EXPECT_EQ(a.pSrcA, front.data());
    EXPECT_EQ(a.pSrcB, rear.data());
    EXPECT_NE(a.pDst, nullptr);
    // These arguments do not follow the flags set here; the fill is the colour background, and the
    // job settings are 0 without a product match.
    EXPECT_EQ(a.nDoDeskewReferFront, 0);
    EXPECT_EQ(a.nDoSetPaddedColor, 1);
    EXPECT_EQ(a.nIsPageMode, 1);
    EXPECT_EQ(a.nKeepShadow, 0);
    EXPECT_EQ(a.lResolutionUnit, 300);
    EXPECT_EQ(a.lBitsPerPixel, 24);
    EXPECT_EQ(a.lWidth, int{kWidth});
    EXPECT_EQ(a.lHeight, int{kHeight});
    EXPECT_EQ(a.lXResolution, 200);
    EXPECT_EQ(a.lYResolution, 150);
    EXPECT_EQ(std::vector<int>(a.fill, a.fill + 3), (std::vector<int>{11, 22, 33}));
    EXPECT_EQ(a.nDoSwitchBackground, 0);
    EXPECT_EQ(a.nDoUseBgLum, 0);
    EXPECT_EQ(a.nDoFillBadPixels, 1);
    EXPECT_EQ(a.nDoErodeDarkBorder, 0);
    EXPECT_EQ(std::vector<int>(a.shadowF, a.shadowF + 4), std::vector<int>(4, 0));
    EXPECT_EQ(std::vector<int>(a.shadowR, a.shadowR + 4), std::vector<int>(4, 0));
    EXPECT_TRUE(a.outputsGiven);
    EXPECT_TRUE(a.engineHeld);

    const struct {
        uint8_t bits;
        uint32_t width, given;
        int expected;
    } lines[] = {
        {24, kWidth, 0, kWidth * 3},
        {24, kWidth, 200, 200},
        {8, 41, 44, 44},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(testing::Message() << int(c.bits) << " bits, given " << c.given);
        ni.InImage.BitsPerPixel = c.bits;
        ni.InImage.ScanMode = c.bits == 8 ? 2 : 4;
        ni.InImage.Pixel = c.width;
        ni.InImage.BytesPerLine = c.given;
        const MergeArgs g = Merged(0x01, 1);
        EXPECT_EQ(g.lBytesPerLine, c.expected);
        const std::vector<int> fill =
            c.bits == 8 ? std::vector<int>{44, 44, 44} : std::vector<int>{11, 22, 33};
        EXPECT_EQ(std::vector<int>(g.fill, g.fill + 3), fill);
    }
    // Rows that do not fit their stride never reach the merge.
    for (const uint32_t given : {40u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "8 bits, given " << given);
        MergeCaptureScope::calls.clear();
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.ScanMode = 2;
        ni.InImage.Pixel = 41;
        ni.InImage.BytesPerLine = given;
        ni.OutImage.Merge2Side = 0x01;
        ni.OutImage.Rotate = 1;
        EXPECT_EQ(Call(), ERR_BADVALUE);
        EXPECT_EQ(status, SS_ILLEGALDATA);
        EXPECT_TRUE(MergeCaptureScope::calls.empty());
    }
}

// A job's first pages (1 and 2) read the settings of a matching product;
// later pages reuse them. Items 26 to 33 are front T, L, R, B, rear T, L,
// R, B; the merge takes top, bottom, left, right.
TEST_F(Merge2SideCall, JobSettingsOfAMatchingProduct)
{
    lftest::UseMatchingDefaults();
    ni.InImage.CurPages = 2;
    const MergeArgs first = Merged(0x01, 1);
    EXPECT_EQ(first.nDoSwitchBackground, 1);
    EXPECT_EQ(first.nDoUseBgLum, 1);
    // Items 26 to 29 hold 11, 12, 13, 14 as T, L, R, B, and the merge takes them as T, B, L, R:
    // 11, 14, 12, 13.
    EXPECT_EQ(std::vector<int>(first.shadowF, first.shadowF + 4),
              (std::vector<int>{11, 14, 12, 13}));
    EXPECT_EQ(std::vector<int>(first.shadowR, first.shadowR + 4),
              (std::vector<int>{15, 18, 16, 17}));
    EXPECT_EQ(first.nDoFillBadPixels, 1);
    EXPECT_EQ(first.nDoErodeDarkBorder, 0);

    // Page 3 is not a job's start, so the settings read on page 2 are kept despite the new model.
    std::memcpy(ni.Model, "00000000", 8);  // no longer matching, but not re-read
    ni.InImage.CurPages = 3;
    const MergeArgs later = Merged(0x01, 1);
    EXPECT_EQ(later.nIsFirstScan, 0);
    EXPECT_EQ(later.nDoSwitchBackground, 1);
    EXPECT_EQ(std::vector<int>(later.shadowR, later.shadowR + 4),
              (std::vector<int>{15, 18, 16, 17}));

    // Page 1 starts a new job and reads the settings again; with no match, all ten are 0.
    ni.InImage.CurPages = 1;  // the next job: no match, all ten 0
    const MergeArgs next = Merged(0x01, 1);
    EXPECT_EQ(next.nIsFirstScan, 1);
    EXPECT_EQ(next.nDoSwitchBackground, 0);
    EXPECT_EQ(std::vector<int>(next.shadowF, next.shadowF + 4), std::vector<int>(4, 0));
}

// Once a call has ended, pages 1 and 2 start a job and later pages do not.
TEST_F(Merge2SideCall, FirstScanAfterAnEarlierCall)
{
    // A first call on page 7 uses up the process's first scan, so the cases below show only the
    // page rule.
    ni.InImage.CurPages = 7;
    Call();
    const struct {
        uint16_t page;
        int first;
    } cases[] = {{2, 1}, {3, 0}, {1, 1}, {12345, 0}};
    for (const auto& c : cases) {
        ni.InImage.CurPages = c.page;
        EXPECT_EQ(Merged(0x01, 1).nIsFirstScan, c.first) << c.page;
    }
}

TEST_F(Merge2SideCall, ResultsAndLogLines)
{
    nDebugLevel = kCallLogs;
    std::vector<uint8_t> merged(80 * 30 * 3, 0x33);
    // The merge answers with an 80 by 30 image of 240 bytes a line (80 times 3) held in merged.
    MergeCaptureScope::script = {ERR_SUCCESS, SS_WARNING, 80, 30, 240, merged.data()};
    // Page mode 1 stays set only if no reset follows the successful merge.
    cdcPageMode(1);  // cleared only by a reset of the merge
    EXPECT_EQ(Call(), ERR_SUCCESS);
    EXPECT_EQ(status, SS_WARNING);
    EXPECT_EQ(out, merged.data());
    EXPECT_EQ(+ni.OutImage.ImageWidth, 80u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 30u);
    EXPECT_EQ(cdcGetPageMode(), 1) << "no reset after success";
    // The crop engine's busy mark is released again after the call.
    EXPECT_FALSE(cdcIsRunning());
    const std::string log = Log();
    EXPECT_NE(log.find("Merge2Side In\n"), std::string::npos);
    EXPECT_NE(log.find("Merge2Side In: pSrc=" + Ptr(front.data()) + ", pDes=" + Ptr(&out) +
                       ", pNi=" + Ptr(&ni) + ", pSrc2=" + Ptr(rear.data()) + "\n"),
              std::string::npos);
    EXPECT_NE(log.find("Merge2Side Out: OutImage.ImageWidth=80, OutImage.ImageHeight=30\n"),
              std::string::npos);
    EXPECT_NE(log.find("Merge2Side Out: *pDes="), std::string::npos);
    EXPECT_NE(log.find("Merge2Side Out: Msg=0, Status=-1024\n"), std::string::npos);
    EXPECT_EQ(log.find("Reset."), std::string::npos);

    // pStatus may be missing; the merge still gets a status of its own.
    MergeCaptureScope::calls.clear();
    // Without pStatus, the merge still receives its output pointers.
    EXPECT_EQ(Merge2Side(front.data(), &out, &ni, rear.data(), nullptr), ERR_SUCCESS);
    EXPECT_TRUE(Args().outputsGiven);
}

// Failures: each one's codes, message, what reached the merge, the reset
// after it and the busy mark left free.
TEST_F(Merge2SideCall, FailuresResetTheMerge)
{
    struct Case {
        const char* what;
        void (*prepare)(NIDATA&);
        bool noNidata, noSource, noDestination;
        LF_MSG msg;
        LF_STATUS status;
        const char* message;  // nullptr: none
        bool merged;
    };
    const Case cases[] = {
        {"module failure", nullptr, false, false, false, ERR_LOWMEMORY, SS_LOWMEMORY, nullptr,
         true},
        {"no NIDATA", nullptr, true, false, false, ERR_BADVALUE, SS_BADNIDATA,
         "Error!!Bad value: pNi=", false},
        {"no source", nullptr, false, true, false, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER,
         "Error!!Illegal input buffer: pSrc=", false},
        {"no destination", nullptr, false, false, true, ERR_ILLEGALINPUTBUFFER,
         SS_ILLEGALINPUTBUFFER, "Error!!Illegal input buffer: pSrc=", false},
        {"black and white", [](NIDATA& n) { n.InImage.ScanMode = 0x81; }, false, false, false,
         ERR_BADVALUE, SS_BADSCANMODE, "Error!!Bad value: pNi->InImage.ScanMode=0x129\n", false},
        {"16 bits", [](NIDATA& n) { n.InImage.BitsPerPixel = 16; }, false, false, false,
         ERR_BADVALUE, SS_BITSUNSUPPORTED, "Error!!Bad value: pNi->InImage.BitsPerPixel=0x16\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ni = Page();
        ClearLog();
        nDebugLevel = kCallLogs;
        if (c.prepare != nullptr)
            c.prepare(ni);
        MergeCaptureScope::calls.clear();
        // Every case scripts a low-memory failure. Only the module-failure case reaches the merge
        // and returns it; the others fail on their own checks first.
        MergeCaptureScope::script = {ERR_LOWMEMORY, SS_LOWMEMORY, 0, 0, 0, nullptr};
        cdcPageMode(1);
        status = 1;
        const LF_MSG msg =
            Merge2Side(c.noSource ? nullptr : front.data(), c.noDestination ? nullptr : &out,
                       c.noNidata ? nullptr : &ni, rear.data(), &status);
        EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(MergeCaptureScope::calls.size(), c.merged ? 1u : 0u);
        const std::string log = Log();
        if (c.message != nullptr) {
            EXPECT_NE(log.find(std::string("Merge2Side ") + c.message), std::string::npos) << log;
        }
        EXPECT_EQ(Count(log, "Merge2Side Reset.\n"), 1u);
        EXPECT_EQ(cdcGetPageMode(), 0) << "the merge was reset";
        // Only a missing NIDATA skips the line with the output size, as only the closing part runs
        // then.
        EXPECT_EQ(log.find("Out: OutImage.ImageWidth") == std::string::npos, c.noNidata)
            << "after a missing NIDATA only the tail runs";
        EXPECT_NE(log.find("Merge2Side Out: Msg=" + std::to_string(c.msg)), std::string::npos);
        EXPECT_EQ(out, nullptr);

        // The busy mark is free: a caller that takes it does not wait.
        auto taken = std::async(std::launch::async, [] {
            cdcRun();
            cdcStop();
        });
        EXPECT_EQ(taken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        taken.wait();
    }
}

TEST_F(Merge2SideCall, DumpsBothSidesAndTheMergedImage)
{
    // The dump names keep the page's last four digits: 12345 gives 2345, and 6 below gives 0006.
    nDebugLevel = 0x40000001;
    ni.InImage.CurPages = 12345;
    std::vector<uint8_t> merged(80 * 30 * 3, 0x33);
    MergeCaptureScope::script = {ERR_SUCCESS, SS_SUCCESS, 80, 30, 240, merged.data()};
    EXPECT_EQ(Call(), ERR_SUCCESS);
    EXPECT_TRUE(Exists("LFMerge2Side_2345_pSrc1.tif"));
    EXPECT_TRUE(Exists("LFMerge2Side_2345_pSrc2.tif"));
    EXPECT_TRUE(Exists("LFMerge2Side_2345_pDes.tif"));

    ni.InImage.CurPages = 6;
    MergeCaptureScope::script.msg = ERR_UNKNOWN;
    // Without a rear and with a failed merge, only the front is dumped.
    EXPECT_EQ(Call(false), ERR_UNKNOWN);
    EXPECT_TRUE(Exists("LFMerge2Side_0006_pSrc1.tif"));
    EXPECT_FALSE(Exists("LFMerge2Side_0006_pSrc2.tif")) << "no rear given";
    EXPECT_FALSE(Exists("LFMerge2Side_0006_pDes.tif")) << "a failed result";
}

}  // namespace
