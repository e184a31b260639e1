// The exported AutoOrientation with a stand-in orientation detector: the
// turns by the angle found, the detector's failures, the call it receives,
// the refusals, a one-bit page, low memory, and the dumps with the clean-up
// of earlier ones.
#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TempDir.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

using lftest::TestPage;

// What the stand-in detector answers and what it was called with.
struct Detector {
    // result is what the hook returns. angle is copied out only when result is 0 and the angle
    // pointer is not null.
    int32_t result = 0;
    int32_t angle = 0;  // written for a result of 0
    int calls = 0;
    void* image = nullptr;
    bool anglePointerGiven = false;
    int32_t bits = 0, width = 0, height = 0, bytesPerLine = 0, xRes = 0;
    // True only when both result-size pointers are null.
    bool resultSizesNull = false;
    int32_t angleType = -1;
    uint32_t areaMode = 0;
    int32_t area[4] = {};
};
// This is a global because the hook is a plain function pointer with no user data. HooksInstalled
// resets it for each test.
Detector detector;

// Records every argument for PassesThePageAndTheAreaToTheDetector and returns the scripted result.
int32_t FakeDetectAngle(void* pSrc, int32_t* pAngle, int32_t lBitsPerPixel, int32_t lWidth,
                        int32_t lHeight, int32_t lBytesPerLine, int32_t lXRes,
                        int32_t* pResultWidth, int32_t* pResultHeight, int32_t lAOAngleType,
                        uint32_t ulAOMode, int32_t lAreaLeft, int32_t lAreaTop, int32_t lAreaRight,
                        int32_t lAreaBottom)
{
    Detector& d = detector;
    ++d.calls;
    d.image = pSrc;
    d.anglePointerGiven = pAngle != nullptr;
    d.bits = lBitsPerPixel;
    d.width = lWidth;
    d.height = lHeight;
    d.bytesPerLine = lBytesPerLine;
    d.xRes = lXRes;
    d.resultSizesNull = pResultWidth == nullptr && pResultHeight == nullptr;
    d.angleType = lAOAngleType;
    d.areaMode = ulAOMode;
    const int32_t area[4] = {lAreaLeft, lAreaTop, lAreaRight, lAreaBottom};
    // Copies left, top, right, bottom into the field in that order.
    std::memcpy(d.area, area, sizeof area);
    if (d.result == 0 && pAngle != nullptr)
        *pAngle = d.angle;
    return d.result;
}

// Returns 0. The Refusals cases show that a null RotateAngle on its own makes AutoOrientation
// return ERR_NOTSUPPORT.
int32_t FakeRotateAngle()
{
    return 0;
}

// Installs the stand-in hooks for one test and puts back what was there.
class HooksInstalled {
public:
    // Saves the current global hooks before replacing them, so the destructor restores what was
    // there even when a test sets DetectAngle or RotateAngle itself.
    HooksInstalled() : detect_(DetectAngle), rotate_(RotateAngle)
    {
        detector = Detector();
        DetectAngle = FakeDetectAngle;
        RotateAngle = FakeRotateAngle;
    }
    ~HooksInstalled()
    {
        DetectAngle = detect_;
        RotateAngle = rotate_;
    }
    // Copying is deleted so that only one object restores the saved hooks.
    HooksInstalled(const HooksInstalled&) = delete;
    HooksInstalled& operator=(const HooksInstalled&) = delete;

private:
    LF_DETECT_ANGLE_FUNC detect_;
    LF_ROTATE_ANGLE_FUNC rotate_;
};

// The log lines the tests look for. A missing kEnd means the call returned before writing its end
// line.
constexpr const char* kStart = "AutoOrientation() start.\n";
constexpr const char* kEnd = "AutoOrientation() end.\n";
constexpr const char* kLog = "DebugLog.Log";

// A 3 x 2 gray page with rows a b c / d e f.
TestPage GreyPage()
{
    // An 8-bit page, 3 wide and 2 high. The tests read six contiguous bytes, so each row is taken
    // as 3 bytes with no padding.
    TestPage page(lftest::MakePageRecord(8, 3, 2));
    const uint8_t rows[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    std::memcpy(page.data(), rows, sizeof rows);
    return page;
}

// Builds a string of exactly n bytes, so the comparisons go by content and do not stop at the
// first zero byte.
std::string Bytes(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

class AutoOrientationCall : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        // nDebugLevel 1 makes the interface write the start and end lines to DebugLog.Log.
        nDebugLevel = 1;
    }
    void TearDown() override
    {
        FreeMemory(out);
        DebugFolderTest::TearDown();
    }

    HooksInstalled hooks;
    void* out = nullptr;
    // Starts at 1 so a test can see whether the call wrote it. Refusals expects it still to be 1
    // when no status pointer is passed.
    LF_STATUS status = 1;
};

// With abc over def, 11520 gives rows cf / be / ad: the right column c f becomes the top row, a
// quarter turn counter-clockwise. 23040 reverses all six bytes.
TEST_F(AutoOrientationCall, TurnsThePageByTheAngleFound)
{
    struct Case {
        int32_t angle;
        LF_STATUS status;
        const char* rows;  // the output's rows, back to back
        uint32_t width, height;
    } cases[] = {
        {0, SS_ROTATE0, "abcdef", 3, 2},
        {11520, SS_ROTATE90, "cfbead", 2, 3},
        {23040, SS_ROTATE180, "fedcba", 3, 2},
        {34560, SS_ROTATE270, "daebfc", 2, 3},
    };
    for (const Case& c : cases) {
        TestPage page = GreyPage();
        detector.result = 0;
        detector.angle = c.angle;
        status = 1;
        EXPECT_EQ(AutoOrientation(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS)
            << c.angle;
        EXPECT_EQ(status, c.status) << c.angle;
        ASSERT_NE(out, nullptr) << c.angle;
        // Even at angle 0 the result is a new block, and the source stays unchanged.
        EXPECT_NE(out, static_cast<void*>(page.data())) << c.angle;
        EXPECT_EQ(Bytes(out, 6), c.rows) << c.angle;
        EXPECT_EQ(Bytes(page.data(), 6), "abcdef") << c.angle;
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, c.width) << c.angle;
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, c.height) << c.angle;
        FreeMemory(out);
        out = nullptr;
    }
    const std::string log = Text(kLog);
    // Each log line carries an [Interface:<digits>] prefix before the message.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\[Interface:[0-9]+\] AutoOrientation\(\) start\.\n)")));
    EXPECT_TRUE(
        std::regex_search(log, std::regex(R"(\[Interface:[0-9]+\] AutoOrientation\(\) end\.\n)")));
}

// The detector's code is returned as it is, and each code maps to its own status; ERR_LOWMEMORY
// from the detector gives SS_SUCCESS. The destination and OutImage stay untouched, yet the end
// line is still logged.
TEST_F(AutoOrientationCall, DetectorFailuresLeaveThePage)
{
    struct Case {
        int32_t result;
        LF_STATUS status;
    } cases[] = {{ERR_ILLEGALDATA, SS_ORIENTATIONNOTFOUND},
                 {ERR_BADVALUE, SS_BITSUNSUPPORTED},
                 {ERR_LOWMEMORY, SS_SUCCESS}};
    for (const Case& c : cases) {
        TestPage page = GreyPage();
        page.ni.OutImage.ImageWidth = 77;
        detector.result = c.result;
        detector.angle = 11520;
        status = 1;
        // The address of status is a non-null value the call would never produce, so any write to
        // *dst shows up.
        void* sentinel = &status;
        void* dst = sentinel;
        const std::string before = Text(kLog);
        EXPECT_EQ(AutoOrientation(page.data(), &dst, &page.ni, nullptr, &status), c.result);
        EXPECT_EQ(status, c.status) << c.result;
        EXPECT_EQ(dst, sentinel) << c.result;
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 77u) << c.result;
        // The search starts at before.size(), so only text this call appended is checked.
        EXPECT_NE(Text(kLog).find(kEnd, before.size()), std::string::npos) << c.result;
    }
}

// Area values up to 65535 reach the detector unchanged, with angle type 0 and both result-size
// pointers null.
TEST_F(AutoOrientationCall, PassesThePageAndTheAreaToTheDetector)
{
    TestPage page(lftest::MakePageRecord(24, 5, 4, 300, 16));
    NIDATA_AO& ao = page.ni.OutImage.AO;
    ao.AOMode = 0xC3;
    ao.AreaLeft = 10;
    ao.AreaTop = 20;
    ao.AreaRight = 40000;
    ao.AreaBottom = 65535;
    detector.result = ERR_ILLEGALDATA;
    AutoOrientation(page.data(), &out, &page.ni, nullptr, &status);
    ASSERT_EQ(detector.calls, 1);
    EXPECT_EQ(detector.image, page.data());
    EXPECT_TRUE(detector.anglePointerGiven);
    EXPECT_EQ(detector.bits, 24);
    EXPECT_EQ(detector.width, 5);
    EXPECT_EQ(detector.height, 4);
    EXPECT_EQ(detector.bytesPerLine, 16);
    EXPECT_EQ(detector.xRes, 300);
    EXPECT_TRUE(detector.resultSizesNull);
    EXPECT_EQ(detector.angleType, 0);
    EXPECT_EQ(detector.areaMode, 0xC3u);
    EXPECT_EQ(detector.area[0], 10);
    EXPECT_EQ(detector.area[1], 20);
    EXPECT_EQ(detector.area[2], 40000);
    EXPECT_EQ(detector.area[3], 65535);
}

// The detector is never called in any refusal, and only the 16-bit case reaches the end line. The
// "no hooks, no record" case returns ERR_NOTSUPPORT, so the hook check comes before the record
// check.
TEST_F(AutoOrientationCall, Refusals)
{
    struct Case {
        const char* what;
        bool src, detect, rotate, record, destination;
        uint8_t bits;
        LF_MSG msg;
        LF_STATUS status;
        bool detectorCalled, endLine;
    } cases[] = {
        {"no source", false, true, true, true, true, 8, ERR_ILLEGALINPUTBUFFER,
         SS_ILLEGALINPUTBUFFER, false, false},
        {"no detector", true, false, true, true, true, 8, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED,
         false, false},
        {"no rotation hook", true, true, false, true, true, 8, ERR_NOTSUPPORT,
         SS_FUNCTIONUNSPPORTED, false, false},
        {"no hooks, no record", true, false, true, false, true, 8, ERR_NOTSUPPORT,
         SS_FUNCTIONUNSPPORTED, false, false},
        {"no record", true, true, true, false, true, 8, ERR_BADVALUE, SS_BADNIDATA, false, false},
        {"no destination", true, true, true, true, false, 8, ERR_ILLEGALINPUTBUFFER,
         SS_ILLEGALINPUTBUFFER, false, false},
        {"16 bits", true, true, true, true, true, 16, ERR_BADVALUE, SS_BITSUNSUPPORTED, false,
         true},
    };
    for (const Case& c : cases) {
        // Each refusal is run with and without a status pointer. The return code is the same both
        // times, and without the pointer status stays 1.
        for (const bool withStatus : {true, false}) {
            TestPage page = GreyPage();
            page.ni.InImage.BitsPerPixel = c.bits;
            page.ni.OutImage.ImageWidth = 77;
            detector = Detector();
            detector.angle = 11520;
            // These globals are set directly; the fixture's HooksInstalled puts the saved ones
            // back when the test ends.
            DetectAngle = c.detect ? FakeDetectAngle : nullptr;
            RotateAngle = c.rotate ? FakeRotateAngle : nullptr;
            status = 1;
            void* sentinel = &status;
            void* dst = sentinel;
            const std::string before = Text(kLog);
            EXPECT_EQ(AutoOrientation(c.src ? page.data() : nullptr, c.destination ? &dst : nullptr,
                                      c.record ? &page.ni : nullptr, nullptr,
                                      withStatus ? &status : nullptr),
                      c.msg)
                << c.what;
            EXPECT_EQ(status, withStatus ? c.status : 1) << c.what;
            EXPECT_EQ(detector.calls, c.detectorCalled ? 1 : 0) << c.what;
            EXPECT_EQ(dst, sentinel) << c.what;
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 77u) << c.what;
            // Only the log written by this call is inspected.
            const std::string log = Text(kLog).substr(before.size());
            EXPECT_NE(log.find(kStart), std::string::npos) << c.what;
            EXPECT_EQ(log.find(kEnd) != std::string::npos, c.endLine) << c.what;
        }
    }
}

TEST_F(AutoOrientationCall, OneBitPageDropsTheRowsPastWholeBytes)
{
    // 16 x 10, 2 bytes a row; one pixel set at row 2, column 3.
    TestPage page(lftest::MakePageRecord(1, 16, 10));
    std::memset(page.data(), 0, page.size());
    // With 2 bytes per line, row 2 starts at byte 4, and 0x10 is column 3 counting from the high
    // bit.
    page.data()[2 * 2] = 0x10;
    detector.angle = 11520;
    EXPECT_EQ(AutoOrientation(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_ROTATE90);
    // The 10 source rows become 10 columns, but only 8 fill whole bytes, so the width is 8 with 1
    // byte per line and the last two rows are dropped.
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 8u);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 16u);
    EXPECT_EQ(uint16_t{page.ni.OutImage.BW.BytesPerLine}, 1);
    // A quarter turn counter-clockwise: (row 2, column 3) goes to row
    // 15 - 3 = 12, column 2.
    ASSERT_NE(out, nullptr);
    const auto* rows = static_cast<const uint8_t*>(out);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(rows[y], y == 12 ? 0x20 : 0) << y;
}

class AutoOrientationMemory : public FailingAllocator {
protected:
    // Resets the debug globals the test set, before the base TearDown runs.
    void TearDown() override
    {
        nDebugLevel = 0;
        DebugPath[0] = '\0';
        FailingAllocator::TearDown();
    }
    HooksInstalled hooks;
    qtxtest::TempDir folder;
};

TEST_F(AutoOrientationMemory, FailedTurnReturnsAtOnce)
{
    std::snprintf(DebugPath, sizeof DebugPath, "%s", folder.path().c_str());
    // LF_DEBUG_DUMPS adds TIFF dumps to the log output in the temporary folder.
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    TestPage page = GreyPage();
    page.ni.InImage.CurPages = 3;
    page.ni.OutImage.ImageWidth = 77;

    // The requests made before the turn: those of a call that stops there.
    detector.result = ERR_ILLEGALDATA;
    // A call stopped by a failing detector makes exactly the requests made before the turn. The
    // second call then fails the first request after them.
    const int before = Allocations();
    void* out = nullptr;
    LF_STATUS status = 1;
    AutoOrientation(page.data(), &out, &page.ni, nullptr, &status);
    const int untilTurn = Allocations() - before;
    // The blocks still live after the first call; the failed call must add none.
    const size_t pageBlocks = LiveBlocks();
    // Removing the log means its later text comes only from the failing call.
    unlink(folder.file(kLog).c_str());

    detector.result = 0;
    detector.angle = 11520;
    FailAllocation(untilTurn + 1);
    EXPECT_EQ(AutoOrientation(page.data(), &out, &page.ni, nullptr, &status), ERR_LOWMEMORY);
    // Failure injection is switched off before the checks below allocate.
    FailAllocation(0);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 77u);
    EXPECT_EQ(LiveBlocks(), pageBlocks);
    const auto bytes = qtxtest::ReadFile(folder.file(kLog));
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find(kStart), std::string::npos);
    EXPECT_EQ(log.find(kEnd), std::string::npos);
    // Page 3's input dump is written before the turn, and no _Out dump follows the failure.
    EXPECT_EQ(access(folder.file("AutoOri0003.tif").c_str(), F_OK), 0);
    EXPECT_NE(access(folder.file("AutoOri0003_Out.tif").c_str(), F_OK), 0);
}

class AutoOrientationDumps : public AutoOrientationCall {
protected:
    void SetUp() override
    {
        AutoOrientationCall::SetUp();
        // Dumps are added on top of the fixture's log level.
        nDebugLevel = LF_DEBUG_DUMPS | 1;
    }
    void Put(const std::string& name, const std::string& text = "old")
    {
        qtxtest::WriteFile(folder.file(name), text);
    }
    // One call on a grey page of the given number, turned a quarter.
    void Call(uint16_t pageNumber)
    {
        TestPage page = GreyPage();
        page.ni.InImage.CurPages = pageNumber;
        detector.angle = 11520;
        // The previous result is freed so that repeated Calls do not leak.
        FreeMemory(out);
        out = nullptr;
        EXPECT_EQ(AutoOrientation(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS);
    }
};

// Existing files are 0001, 0002 and 0004. Page 1 clears each series upwards until the first
// missing number, 0003, so 0004 stays. It then writes its own 0001 dumps.
TEST_F(AutoOrientationDumps, FirstPageClearsEachSeriesUpToItsFirstGap)
{
    for (const char* suffix : {"", "_Out"})
        for (const char* n : {"0001", "0002", "0004"})
            Put(std::string("AutoOri") + n + suffix + ".tif");
    Call(1);
    for (const char* suffix : {"", "_Out"}) {
        const std::string s = suffix;
        EXPECT_FALSE(Exists("AutoOri0002" + s + ".tif")) << s;
        EXPECT_EQ(Text("AutoOri0004" + s + ".tif"), "old") << s;
        // Page 1's own dump, written after the clean-up.
        EXPECT_TRUE(Exists("AutoOri0001" + s + ".tif")) << s;
        EXPECT_NE(Text("AutoOri0001" + s + ".tif"), "old") << s;
    }
}

// A page other than 1 removes no old dumps and writes only its own.
TEST_F(AutoOrientationDumps, LaterPagesDeleteNothing)
{
    Put("AutoOri0001.tif");
    Put("AutoOri0001_Out.tif");
    Call(7);
    EXPECT_EQ(Text("AutoOri0001.tif"), "old");
    EXPECT_EQ(Text("AutoOri0001_Out.tif"), "old");
    EXPECT_TRUE(Exists("AutoOri0007.tif"));
    EXPECT_TRUE(Exists("AutoOri0007_Out.tif"));
}

// A symbolic link at 0001 stops the clearing. The link stays a link, its target keeps "keep", and
// 0002 keeps its old content.
TEST_F(AutoOrientationDumps, LinkEndsTheClearingAndItsTargetStays)
{
    qtxtest::TempDir elsewhere;
    const std::string target = elsewhere.file("target.tif");
    qtxtest::WriteFile(target, std::string("keep"));
    ASSERT_EQ(symlink(target.c_str(), folder.file("AutoOri0001.tif").c_str()), 0);
    Put("AutoOri0002.tif");
    Call(1);
    const auto bytes = qtxtest::ReadFile(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
    EXPECT_EQ(Text("AutoOri0002.tif"), "old");
    struct stat st;
    ASSERT_EQ(lstat(folder.file("AutoOri0001.tif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(AutoOrientationDumps, UntrustedFolderIsLeftAlone)
{
    Put("AutoOri0001.tif");
    // With the folder group-accessible (0770), the old dump is kept and no _Out dump is written.
    // The mode is set back to 0700 before the checks.
    ASSERT_EQ(chmod(folder.path().c_str(), 0770), 0);
    Call(1);
    ASSERT_EQ(chmod(folder.path().c_str(), 0700), 0);
    EXPECT_EQ(Text("AutoOri0001.tif"), "old");
    EXPECT_FALSE(Exists("AutoOri0001_Out.tif"));
}

}  // namespace
