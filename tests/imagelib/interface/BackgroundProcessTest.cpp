// BackgroundProcess: the settings OutImage.BackgroundSmooth and
// OutImage.Mask choose, the fill colour, the frame's checks, the busy
// mark and its reset at start-up and shut-down.
#include "background/Background.h"
#include "background/BgpBusyMark.h"
#include "interface/BackgroundSettings.h"

#include "BackgroundPages.h"
#include "StartUpFolder.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// (mode, remove-all, pad, hatch removal disabled, performance mode,
// foreground, background) of each BackgroundSmooth / Mask pair.
TEST(BackgroundProcessSettings, FromSmoothAndSensitivity)
{
    struct Case {
        uint8_t smooth, mask;
        LFBackgroundSettings expected;
    };
    const Case cases[] = {
        {0x21, 3, {0, 0, 0, 0, 0, 12, 16}}, {0xC2, 0, {1, 1, 1, 0, 2, 14, 0}},
        {0x00, 1, {1, 1, 1, 0, 2, 10, 2}},  {0xC0, 9, {1, 1, 0, 0, 2, 14, 20}},  // 34, limited
        {0x40, 2, {1, 0, 0, 0, 2, 14, 6}},                                       // 4 x 2 + 1 - 3
        {0x20, 5, {0, 0, 0, 1, 0, 12, 20}},  // bit 0 clear; 24, limited
        {0x10, 1, {1, 1, 1, 0, 0, 12, 1}},   // low sensitivity, base 10 + 2
    };
    for (const Case& c : cases) {
        const LFBackgroundSettings s = LFBackgroundSettingsOf(c.smooth, c.mask);
        const LFBackgroundSettings& e = c.expected;
        SCOPED_TRACE(testing::Message()
                     << std::hex << int{c.smooth} << " / " << std::dec << int{c.mask});
        EXPECT_EQ(s.mode, e.mode);
        EXPECT_EQ(s.removeAll, e.removeAll);
        EXPECT_EQ(s.padWithBackground, e.padWithBackground);
        EXPECT_EQ(s.disableHatchRemoval, e.disableHatchRemoval);
        EXPECT_EQ(s.performanceMode, e.performanceMode);
        EXPECT_EQ(int{s.foregroundSensitivity}, int{e.foregroundSensitivity});
        EXPECT_EQ(int{s.backgroundSensitivity}, int{e.backgroundSensitivity});
    }
}

// A light grey or cream page of strokes at 300 dpi, with the settings of
// BackgroundSmooth 0x40 and Mask 2 (removal of the dominant colours into
// the fill colour).
bgptest::StrokedPage Page(uint8_t bits)
{
    bgptest::StrokedPage p = bgptest::MakeStrokedPage(
        bits, 330, 310, 300, bits == 24 ? bgptest::Rgb{245, 235, 205} : bgptest::Rgb{235, 0, 0});
    p.page.ni.OutImage.BackgroundSmooth = 0x40;
    p.page.ni.OutImage.Mask.BackgroundSensitivity = 2;
    p.page.ni.OutImage.Gray.BackgroundColor = 200;
    p.page.ni.OutImage.Color.BackgroundColorR = 250;
    p.page.ni.OutImage.Color.BackgroundColorG = 240;
    p.page.ni.OutImage.Color.BackgroundColorB = 230;
    return p;
}

// The page through bgpBackgroundProcess with the settings the record's
// fields give, threshold 80 and region size 100: what BackgroundProcess
// must produce.
lftest::LibraryBlock Direct(const lftest::TestPage& page, const bgptest::Rgb& fill)
{
    const NIDATA_OUTIMAGE& out = page.ni.OutImage;
    const LFBackgroundSettings s =
        LFBackgroundSettingsOf(out.BackgroundSmooth, out.Mask.BackgroundSensitivity);
    bgptest::Settings settings;
    settings.mode = s.mode, settings.removeAll = s.removeAll, settings.pad = s.padWithBackground;
    settings.disableHatch = s.disableHatchRemoval, settings.performance = s.performanceMode;
    settings.foreground = s.foregroundSensitivity, settings.background = s.backgroundSensitivity;
    settings.fill = fill;
    void* result = nullptr;
    const bgptest::Outcome o = bgptest::Process(page.data(), page.ni, &result, settings);
    EXPECT_EQ(o.status, 0);
    return lftest::LibraryBlock(static_cast<uint8_t*>(result));
}

// The paper is removed into the fill colour: Gray.BackgroundColor on a
// grey page, Color.BackgroundColorR, G, B on a colour page; the bytes are
// bgpBackgroundProcess's with the derived settings; a call without
// pStatus processes the page all the same.
TEST(BackgroundProcess, RemovesThePaperIntoTheFillColour)
{
    for (const uint8_t bits : {uint8_t{8}, uint8_t{24}})
        for (const bool withStatus : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << int{bits} << " bits" << (withStatus ? "" : ", no status pointer"));
            bgptest::StrokedPage p = Page(bits);
            const bgptest::Rgb fill =
                bits == 8 ? bgptest::Rgb{200, 200, 200} : bgptest::Rgb{250, 240, 230};
            const lftest::LibraryBlock expected = Direct(p.page, fill);
            void* out = nullptr;
            LF_STATUS status = 1;
            ASSERT_EQ(BackgroundProcess(p.page.data(), &out, &p.page.ni, nullptr,
                                        withStatus ? &status : nullptr),
                      0);
            const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
            EXPECT_EQ(status, withStatus ? 0 : 1);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::memcmp(out, expected.get(), p.page.size()), 0);
            EXPECT_EQ(std::memcmp(owned.get(), fill.data(), bits / 8), 0) << "paper at (0, 0)";
            EXPECT_EQ(uint32_t{p.page.ni.OutImage.ImageWidth}, 330u);
            EXPECT_EQ(uint32_t{p.page.ni.OutImage.ImageHeight}, 310u);
        }
}

// The frame's checks with this call's codes; the module's own refusals
// come through with the size written. The busy mark is clear after
// every return.
TEST(BackgroundProcess, CodesAndTheBusyMark)
{
    struct Case {
        const char* what;
        uint8_t scanMode, bits;
        uint16_t resolution;
        bool noRecord, noSource, noDestination;
        LF_MSG msg;
        LF_STATUS status;
        uint32_t width;  // ImageWidth afterwards
    };
    const Case cases[] = {
        {"processed", 2, 8, 300, false, false, false, 0, 0, 330},
        {"black and white", 1, 8, 300, false, false, false, -4003, -1006, 0},
        {"no mode", 0, 8, 300, false, false, false, -4003, -1006, 0},
        {"16 bits", 2, 16, 300, false, false, false, -4003, -1008, 0},
        {"no record", 2, 8, 300, true, false, false, -4003, -1013, 0},
        {"no source", 2, 8, 300, false, true, false, -4007, -1018, 0},
        {"no destination", 2, 8, 300, false, false, true, -4007, -1018, 0},
        {"40 dpi", 2, 8, 40, false, false, false, -4002, -1014, 330},
        {"smaller than an inch", 2, 8, 400, false, false, false, 0, -1024, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bgptest::StrokedPage p = Page(8);
        p.page.ni.InImage.ScanMode = c.scanMode;
        p.page.ni.InImage.BitsPerPixel = c.bits;
        p.page.ni.InImage.XRes = p.page.ni.InImage.YRes = c.resolution;
        void* out = nullptr;
        LF_STATUS status = 1;
        bgpRun();
        EXPECT_EQ(BackgroundProcess(c.noSource ? nullptr : p.page.data(),
                                    c.noDestination ? nullptr : &out,
                                    c.noRecord ? nullptr : &p.page.ni, nullptr, &status),
                  c.msg);
        const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(nBGPIsRunning.load(), 0);
        EXPECT_EQ(out != nullptr, c.msg == 0);
        EXPECT_EQ(uint32_t{p.page.ni.OutImage.ImageWidth}, c.width);
    }
}

class BackgroundProcessLog : public DebugFolderTest {};

TEST_F(BackgroundProcessLog, ScanModeLine)
{
    nDebugLevel = 2;
    bgptest::StrokedPage p = Page(8);
    p.page.ni.InImage.ScanMode = 1;
    void* out = nullptr;
    LF_STATUS status = 0;
    EXPECT_EQ(BackgroundProcess(p.page.data(), &out, &p.page.ni, nullptr, &status), -4003);
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("BackgroundProcess Error!!Bad value: pNi->InImage.ScanMode=0x1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("BackgroundProcess Out: *pDes=(nil)"), std::string::npos) << log;
}

class BackgroundBusyMarkLifecycle : public StartUpFolderTest {};

// The first InitializeLib and a TerminateLib that brings the count back
// to 0 clear the mark (the library's reset list); calls in between do not.
TEST_F(BackgroundBusyMarkLifecycle, ClearedByTheModuleResets)
{
    ASSERT_EQ(nLFInitializeCount, 0);
    bgpRun();
    InitializeLib(nullptr);
    EXPECT_EQ(nBGPIsRunning.load(), 0) << "first InitializeLib";
    bgpRun();
    InitializeLib(nullptr);
    EXPECT_EQ(nBGPIsRunning.load(), 1) << "second InitializeLib";
    TerminateLib();
    EXPECT_EQ(nBGPIsRunning.load(), 1) << "count back at 1";
    TerminateLib();
    EXPECT_EQ(nBGPIsRunning.load(), 0) << "count back at 0";
}

}  // namespace
