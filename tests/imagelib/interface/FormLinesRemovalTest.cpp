// FormLinesRemoval: its codes and the record it writes back, a call
// without a status pointer, memory failures, its own log lines and its
// page dumps with the clean-up of earlier ones.
#include "frame/tiff.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using lftest::TestPage;

// (300 + 7) / 8 = 38 bytes per 1-bit row. The last 4 bits of each row are padding, which the log
// line "OutBytesPerLine = 38" also shows.
constexpr uint32_t kWidth = 300, kHeight = 500, kRowBytes = (kWidth + 7) / 8;

// A vertical and a horizontal rule (both candidates: 300 and 260 black
// pixels against thresholds 62 and 37), which the call removes.
TestPage RuledPage(uint8_t bits = 1)
{
    // The page is white (255) at 300 dpi. Only a 1-bit page gets the two black rules; the 8-bit
    // page stays plain.
    TestPage page(lftest::MakePageRecord(bits, kWidth, kHeight, 300), 255);
    if (bits == 1) {
        page.Fill({100, 100, 101, 400}, 0);
        page.Fill({20, 300, 280, 301}, 0);
    }
    // CurPages 1 marks the first page, which numbers the dumps 0001 and clears earlier ones.
    page.ni.InImage.CurPages = 1;
    return page;
}

// Every byte of a white page of the call's output: pixels and padding.
bool AllWhite(const void* out)
{
    // 38 × 500 = 19000 bytes, so padding bits must come out white too.
    const uint8_t* p = static_cast<const uint8_t*>(out);
    for (uint32_t i = 0; i < kRowBytes * kHeight; ++i)
        if (p[i] != 0xFF)
            return false;
    return true;
}

TEST(FormLinesRemoval, RemovesTheLinesAndWritesTheSizes)
{
    TestPage page = RuledPage();
    // Zeroing this first shows that the call itself writes the 38 checked below.
    page.ni.OutImage.BW.BytesPerLine = 0;
    void* out = nullptr;
    LF_STATUS status = 1;
    ASSERT_EQ(FormLinesRemoval(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(AllWhite(out));
    EXPECT_EQ(uint16_t{page.ni.OutImage.BW.BytesPerLine}, kRowBytes);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, kWidth);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, kHeight);
    FreeMemory(out);

    // Without a status pointer the call still runs.
    out = nullptr;
    ASSERT_EQ(FormLinesRemoval(page.data(), &out, &page.ni, nullptr, nullptr), ERR_SUCCESS);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(AllWhite(out));
    FreeMemory(out);
}

TEST(FormLinesRemoval, Refusals)
{
    TestPage page = RuledPage();
    TestPage grey = RuledPage(8);
    // A copy, so only this case sees the 1626 dpi resolution.
    NIDATA highResolution = page.ni;
    highResolution.InImage.XRes = 1626;
    struct Case {
        const char* what;
        void* src;
        bool destination;
        NIDATA* ni;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"no NIDATA", page.data(), true, nullptr, ERR_BADVALUE, SS_BADNIDATA},
        {"no source", nullptr, true, &page.ni, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"a grey page", grey.data(), true, &grey.ni, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"no destination", page.data(), false, &page.ni, ERR_ILLEGALDATA, SS_ILLEGALDATA},
        {"1626 dpi", page.data(), true, &highResolution, ERR_ILLEGALDATA, SS_ILLEGALDATA},
    };
    for (const Case& c : cases) {
        void* out = nullptr;
        LF_STATUS status = 1;
        // Each refusal is tried twice, the second time with no status pointer, and must return the
        // same code.
        EXPECT_EQ(FormLinesRemoval(c.src, c.destination ? &out : nullptr, c.ni, nullptr, &status),
                  c.msg)
            << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        // Without a status pointer nothing is written through it.
        EXPECT_EQ(FormLinesRemoval(c.src, c.destination ? &out : nullptr, c.ni, nullptr, nullptr),
                  c.msg)
            << c.what;
    }
}

class FormLinesRemovalMemory : public FailingAllocator {};

TEST_F(FormLinesRemovalMemory, EachAllocationFailingInTurn)
{
    TestPage page = RuledPage();
    // The page's own blocks; every failed call must return to this count, leaking nothing it
    // allocated.
    const size_t pageBlocks = LiveBlocks();
    // Allocation n fails, for n = 1, 2, … until a call succeeds. The first 6 must all fail, so the
    // call makes at least 6 allocations.
    for (int n = 1; n < 40; ++n) {
        FailAllocation(n);
        void* out = nullptr;
        LF_STATUS status = 1;
        const LF_MSG msg = FormLinesRemoval(page.data(), &out, &page.ni, nullptr, &status);
        // Failing is switched off before the checks, so that allocations made by gtest are not
        // hit.
        FailAllocation(0);
        if (msg == ERR_SUCCESS) {
            EXPECT_GT(n, 6);
            EXPECT_TRUE(AllWhite(out));
            FreeMemory(out);
            break;
        }
        EXPECT_EQ(msg, ERR_LOWMEMORY) << n;
        EXPECT_EQ(status, SS_LOWMEMORY) << n;
        EXPECT_EQ(out, nullptr) << n;
        EXPECT_EQ(LiveBlocks(), pageBlocks) << n;
    }
    EXPECT_EQ(LiveBlocks(), pageBlocks);
}

class FormLinesRemovalDebug : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        // This turns on the page dumps and the log lines that the tests below read.
        nDebugLevel = LF_DEBUG_DUMPS | 1;
    }
    void Put(const std::string& name)
    {
        FILE* f = std::fopen(folder.file(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // "old" marks files the call has not rewritten; such a file does not open as a TIFF.
        std::fputs("old", f);
        std::fclose(f);
    }
    // A dump written by the call: a TIFF of the page's rows (a 1-bit TIFF
    // is whole bytes wide).
    bool NewDump(const std::string& name)
    {
        NIDATA ni{};
        void* image = nullptr;
        if (OpenTiff(folder.file(name).c_str(), &ni, &image) != 0)
            return false;
        FreeMemory(image);
        // A dump's width is 38 × 8 = 304, the whole bytes of a row, not the page's 300.
        return ni.InImage.Pixel == kRowBytes * 8 && ni.InImage.Line == kHeight &&
               ni.InImage.BitsPerPixel == 1;
    }
    LF_MSG Run(TestPage& page)
    {
        void* out = nullptr;
        LF_STATUS status = 1;
        const LF_MSG msg = FormLinesRemoval(page.data(), &out, &page.ni, nullptr, &status);
        FreeMemory(out);
        return msg;
    }
};

TEST_F(FormLinesRemovalDebug, FirstPageClearsEarlierDumps)
{
    // FLR_0003_IN and FLR_0002_OUT are left out, so for each kind the first page deletes numbers
    // from 0001 upward and stops at the first number with no file.
    for (const char* name : {"FLR_0001_IN.tif", "FLR_0002_IN.tif", "FLR_0004_IN.tif",
                             "FLR_0001_OUT.tif", "FLR_0003_OUT.tif"})
        Put(name);
    TestPage page = RuledPage();
    ASSERT_EQ(Run(page), ERR_SUCCESS);
    EXPECT_FALSE(Exists("FLR_0002_IN.tif"));
    EXPECT_EQ(Text("FLR_0004_IN.tif"), "old") << "past the first missing number";
    EXPECT_EQ(Text("FLR_0003_OUT.tif"), "old") << "past the first missing number";
    EXPECT_TRUE(NewDump("FLR_0001_IN.tif"));
    EXPECT_TRUE(NewDump("FLR_0001_OUT.tif"));

    // Later pages add their dumps and delete nothing.
    page.ni.InImage.CurPages = 12;
    ASSERT_EQ(Run(page), ERR_SUCCESS);
    EXPECT_TRUE(NewDump("FLR_0012_IN.tif"));
    EXPECT_TRUE(NewDump("FLR_0012_OUT.tif"));
    EXPECT_TRUE(NewDump("FLR_0001_IN.tif"));
    EXPECT_EQ(Text("FLR_0004_IN.tif"), "old");
}

TEST_F(FormLinesRemovalDebug, WorldWritableFolderLeftAlone)
{
    Put("FLR_0001_IN.tif");
    Put("FLR_0001_OUT.tif");
    // With the folder open to all, the call still succeeds but deletes no dump and writes no log.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    TestPage page = RuledPage();
    EXPECT_EQ(Run(page), ERR_SUCCESS);
    // The usual mode is restored before the checks that read the folder.
    ASSERT_EQ(chmod(folder.path().c_str(), 0700), 0);
    EXPECT_EQ(Text("FLR_0001_IN.tif"), "old");
    EXPECT_EQ(Text("FLR_0001_OUT.tif"), "old");
    EXPECT_FALSE(Exists("DebugLog.Log"));
}

TEST_F(FormLinesRemovalDebug, LinesOfItsOwn)
{
    TestPage page = RuledPage();
    ASSERT_EQ(Run(page), ERR_SUCCESS);
    TestPage grey = RuledPage(8);
    // The refused grey page must still log its SS_BITSUNSUPPORTED exit.
    ASSERT_EQ(Run(grey), ERR_BADVALUE);
    const std::string log = Text("DebugLog.Log");
    // Fragments that span into the next "[RFL] (" prefix also check that these lines come one
    // right after another.
    for (const char* text :
         {"): IN  ===> \n", "): InWidth = 300\n[RFL] (", "): InHeight = 500\n[RFL] (",
          "): Resolution = 300\n", "): OutWidth = 300\n[RFL] (", "): OutBytesPerLine = 38\n",
          "): Success: OUT  <=== \n", "): SS_BITSUNSUPPORTED: OUT  <=== \n"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
    // Only FormLinesRemoval's own "[RFL]" lines appear; the frame logs nothing of its own.
    EXPECT_EQ(log.find("[Interface:"), std::string::npos) << "not the frame's lines";
}

}  // namespace
