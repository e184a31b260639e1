// DeskewCrop and SwitchBackground through the crop engine's stand-in: the
// checks and their codes, the order of resets, one-shot modes, analysis
// and read, and the answers that skip the read (flatbed pages: the
// multi-document tests).
// DeskewCropCont and GetDeskewCropContImage run for real in between.
#include "CropEngineFake.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include "frame/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lftest::CropEngineFake;
using lftest::CropEngineStep;
using Event = lftest::CropEngineEvent;

using WholePageCall = LF_MSG (*)(void*, void**, NIDATA*, void*, LF_STATUS*);

struct WholePageFunction {
    const char* name;
    WholePageCall call;
    int switchBackground;  // the one-shot switch it sets
};

const WholePageFunction kDeskewCrop{"DeskewCrop", DeskewCrop, 0};
const WholePageFunction kSwitchBackground{"SwitchBackground", SwitchBackground, 1};
const WholePageFunction kBoth[] = {kDeskewCrop, kSwitchBackground};

constexpr uint32_t kInterfaceLines = 0x80000001;  // interface lines and level 1
constexpr uint32_t kLinesAndDumps = kInterfaceLines | LF_DEBUG_DUMPS;

// The first page of a simplex feeder job on the plain engine: 8-bit grey,
// crop (AutoCrop 0x11) and deskew (Rotate 1).
lftest::TestPage FeederPage()
{
    lftest::TestPage page(8, 40, 30, 255, 300);
    page.ni.InImage.ScanType = 1;
    page.ni.InImage.CurPages = 1;
    page.ni.OutImage.AutoCrop = 0x11;
    page.ni.OutImage.Rotate = 1;
    return page;
}

std::vector<CropEngineStep> ModesThen(int switchBackground, Event call)
{
    return {{Event::PageMode, 1}, {Event::SwitchBgMode, switchBackground}, {call, 0}};
}

std::vector<CropEngineStep> Concat(std::vector<CropEngineStep> a,
                                   const std::vector<CropEngineStep>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<CropEngineStep> kResets = {{Event::ResetCDC, 0}, {Event::ResetM2S, 0}};

class WholePageCrop : public DebugFolderTest {
protected:
    std::string Log() const { return Text("DebugLog.Log"); }
};

TEST_F(WholePageCrop, ResetsThenAnalysisAndReadEachAfterTheOneShotModes)
{
    nDebugLevel = kInterfaceLines;
    for (const WholePageFunction& f : kBoth) {
        CropEngineFake fake;
        fake.defaultAnalysis.width = 20;
        fake.defaultAnalysis.height = 10;
        static uint8_t output[200];
        fake.defaultRead.pImage = output;
        lftest::TestPage page = FeederPage();
        void* out = nullptr;
        float angle = 12.5f;
        LF_STATUS status = 77;

        EXPECT_EQ(f.call(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS) << f.name;
        EXPECT_EQ(status, SS_SUCCESS) << f.name;
        EXPECT_EQ(out, output) << f.name;
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 20u) << f.name;
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 10u) << f.name;
        EXPECT_EQ(angle, 12.5f) << f.name << ": the angle is the multi-document road's";

        const auto expected =
            Concat(Concat(kResets, ModesThen(f.switchBackground, Event::Analysis)),
                   ModesThen(f.switchBackground, Event::Read));
        EXPECT_EQ(fake.steps, expected) << f.name;
        // The read takes no request lines: the page mode carries none.
        ASSERT_EQ(fake.reads.size(), 1u);
        EXPECT_EQ(fake.reads[0].pSrc, page.data());
        EXPECT_EQ(fake.reads[0].pSrcReq, nullptr);
        EXPECT_EQ(fake.reads[0].lSrcHeightReq, 0);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("] DeskewCrop DeskewCrop In\n"), std::string::npos);
    EXPECT_NE(log.find("] DeskewCrop Out: msg=0, status=0\n"), std::string::npos);
    EXPECT_NE(log.find("] SwitchBackground In\n"), std::string::npos);
    EXPECT_NE(log.find("] SwitchBackground Out: Msg=0, Status=0\n"), std::string::npos);
}

// The analysis of a merged carrier sheet's front answers -1003: it has no
// image of its own. DeskewCrop stops there; SwitchBackground reads all the
// same, and the carrier reader answers 0 / -1003 with sizes 0.
TEST_F(WholePageCrop, MergedSheetFront)
{
    for (const WholePageFunction& f : kBoth) {
        CropEngineFake fake;
        fake.isCarrierSheet = 1;
        fake.defaultAnalysis.width = 20;
        fake.defaultAnalysis.height = 10;
        lftest::TestPage page = FeederPage();
        page.ni.InImage.ScanType = 2;
        page.ni.OutImage.AutoCrop = 0x01;  // the carrier-sheet engine
        page.ni.OutImage.Merge2Side = 0x01;
        page.ni.OutImage.ImageWidth = 99;
        void* out = nullptr;
        LF_STATUS status = 77;

        EXPECT_EQ(f.call(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS) << f.name;
        EXPECT_EQ(status, SS_BLANKPAGE) << f.name;
        EXPECT_EQ(out, nullptr) << f.name;
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 0u) << f.name;
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 0u) << f.name;
        auto expected = Concat(kResets, ModesThen(f.switchBackground, Event::Analysis));
        if (f.switchBackground != 0) {
            // GetDeskewCropContImage runs; the merged front reads nothing.
            expected.push_back({Event::PageMode, 1});
            expected.push_back({Event::SwitchBgMode, 1});
        }
        EXPECT_EQ(fake.steps, expected) << f.name;
        EXPECT_TRUE(fake.reads.empty()) << f.name;
    }
}

// An analysis answer of -1003 from the engine itself: DeskewCrop passes
// it on without a read, SwitchBackground reads whatever the status.
TEST_F(WholePageCrop, BlankAnswerSkipsOnlyDeskewCropsRead)
{
    for (const WholePageFunction& f : kBoth) {
        CropEngineFake fake;
        fake.defaultAnalysis.status = SS_BLANKPAGE;
        lftest::TestPage page = FeederPage();
        void* out = nullptr;
        LF_STATUS status = 77;
        EXPECT_EQ(f.call(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS) << f.name;
        EXPECT_EQ(fake.reads.size(), f.switchBackground != 0 ? 1u : 0u) << f.name;
        EXPECT_EQ(status, f.switchBackground != 0 ? SS_SUCCESS : SS_BLANKPAGE) << f.name;
    }
}

// A refused analysis ends the call with the refusal, without a read; the
// next page goes through.
TEST_F(WholePageCrop, NegativeAnalysisSkipsTheRead)
{
    for (const WholePageFunction& f : kBoth) {
        CropEngineFake fake;
        fake.analysisAnswers.push_back({ERR_BADVALUE, SS_ILLEGALDATA});
        lftest::TestPage page = FeederPage();
        void* out = nullptr;
        LF_STATUS status = 77;
        EXPECT_EQ(f.call(page.data(), &out, &page.ni, nullptr, &status), ERR_BADVALUE) << f.name;
        EXPECT_EQ(status, SS_ILLEGALDATA) << f.name;
        EXPECT_TRUE(fake.reads.empty()) << f.name;

        page.ni.InImage.CurPages = 2;
        EXPECT_EQ(f.call(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS) << f.name;
        EXPECT_EQ(status, SS_SUCCESS) << f.name;
        EXPECT_EQ(fake.reads.size(), 1u) << f.name;
    }
}

TEST_F(WholePageCrop, RefusedPagesReachNoEngine)
{
    nDebugLevel = kLinesAndDumps;
    const struct {
        const char* what;
        bool source, record;
        uint8_t mode, bits;
        LF_MSG msg;
        LF_STATUS status;
        bool dumped;
    } cases[] = {
        {"no record", true, false, 2, 8, ERR_BADVALUE, SS_BADNIDATA, false},
        {"no source", false, true, 2, 8, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER, false},
        {"black and white", true, true, 0x81, 8, ERR_BADVALUE, SS_BADSCANMODE, true},
        {"16 bits", true, true, 2, 16, ERR_BADVALUE, SS_BITSUNSUPPORTED, true},
    };
    for (const WholePageFunction& f : kBoth) {
        const std::string dumpName = std::string(f.name) + "_in.tif";
        for (const auto& c : cases) {
            for (const bool withStatus : {true, false}) {
                const std::string what = std::string(f.name) + ", " + c.what;
                CropEngineFake fake;
                lftest::TestPage page = FeederPage();
                page.ni.InImage.ScanMode = c.mode;
                page.ni.InImage.BitsPerPixel = c.bits;
                void* out = nullptr;
                LF_STATUS status = 77;
                const LF_MSG msg =
                    f.call(c.source ? page.data() : nullptr, &out, c.record ? &page.ni : nullptr,
                           nullptr, withStatus ? &status : nullptr);
                EXPECT_EQ(msg, c.msg) << what;
                EXPECT_EQ(status, withStatus ? c.status : 77) << what;
                EXPECT_TRUE(fake.steps.empty()) << what;
                EXPECT_EQ(out, nullptr) << what;
                EXPECT_EQ(Exists(dumpName), c.dumped) << what;
                std::remove(folder.file(dumpName).c_str());
            }
        }
    }
    // Only DeskewCrop names the refused depth.
    const std::string log = Log();
    EXPECT_NE(log.find("] DeskewCrop DeskewCrop out(BITSUNSUPPORTED)\n"), std::string::npos);
    EXPECT_EQ(log.find("SwitchBackground DeskewCrop out"), std::string::npos);
    EXPECT_EQ(log.find("SwitchBackground Out:"), std::string::npos);
    EXPECT_EQ(log.find("DeskewCrop Out:"), std::string::npos);
}

}  // namespace
