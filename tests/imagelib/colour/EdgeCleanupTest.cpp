// The exported EdgeCleanup: its refusals with their codes, a page cleaned
// into the caller's block and its two log lines.
#include "DebugFixture.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each case passes one bad argument and expects its message and status pair, with the caller's
// block left at its 0xEE fill.
TEST(EdgeCleanup, Refusals)
{
    lftest::TestPage page(8, 10, 4, 200);
    page.ni.OutImage.Edge = NIDATA_EDGE{1, 1, 1, 1};
    Bytes out(page.size(), 0xEE);
    void* block = out.data();
    void* empty = nullptr;
    // A copy differing from the valid record only in depth, so that refusal comes from the 16 bits
    // alone.
    NIDATA deep = page.ni;
    deep.InImage.BitsPerPixel = 16;
    const struct {
        const char* name;
        void* source;
        void** ppDes;
        NIDATA* pNi;
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {"no source", nullptr, &block, &page.ni, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"16 bits", page.data(), &block, &deep, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"no output pointer", page.data(), nullptr, &page.ni, ERR_LOWMEMORY, SS_BADNIDATA},
        {"no output block", page.data(), &empty, &page.ni, ERR_LOWMEMORY, SS_BADNIDATA},
        {"no record", page.data(), &block, nullptr, ERR_BADVALUE, SS_BADNIDATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 12345 shows the call really wrote the status.
        LF_STATUS status = 12345;
        EXPECT_EQ(EdgeCleanup(c.source, c.ppDes, c.pNi, nullptr, &status), c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, Bytes(page.size(), 0xEE));
        // Without a status pointer the message alone comes back.
        EXPECT_EQ(EdgeCleanup(c.source, c.ppDes, c.pNi, nullptr, nullptr), c.msg);
    }
}

// On three-line pages of 1, 8 and 24 bits, with only the second edge flag set, just the first line
// takes the background and the rest keeps 0x40.
TEST(EdgeCleanup, CleansIntoTheCallersBlock)
{
    for (const uint8_t bits : {1, 8, 24}) {
        SCOPED_TRACE(int{bits});
        lftest::TestPage page(bits, 16, 3, 0x40);
        page.ni.OutImage.Edge = NIDATA_EDGE{0, 1, 0, 0};
        // The background is set to 0x11 for black-and-white, grey and colour output alike, so one
        // expectation fits every depth.
        page.ni.OutImage.BW.BackgroundColor = 0x11;
        page.ni.OutImage.Gray.BackgroundColor = 0x11;
        page.ni.OutImage.Color = NIDATA_COLOR{};
        page.ni.OutImage.Color.BackgroundColorR = 0x11;
        page.ni.OutImage.Color.BackgroundColorG = 0x11;
        page.ni.OutImage.Color.BackgroundColorB = 0x11;
        Bytes out(page.size(), 0xEE);
        void* block = out.data();
        LF_STATUS status = 12345;
        EXPECT_EQ(EdgeCleanup(page.data(), &block, &page.ni, nullptr, &status), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        // With three lines of equal size, a third of the page is one line's bytes.
        const uint64_t row = page.size() / 3;
        Bytes expected(page.size(), 0x40);
        std::fill(expected.begin(), expected.begin() + row, 0x11);
        EXPECT_EQ(out, expected);
        // The unary plus turns the fields into plain values for the comparison.
        EXPECT_EQ(+page.ni.OutImage.ImageWidth, 16u);
        EXPECT_EQ(+page.ni.OutImage.ImageHeight, 3u);
    }
}

class EdgeCleanupLog : public DebugFolderTest {};

TEST_F(EdgeCleanupLog, EntryAndResultLines)
{
    // At the interface level the entry and result lines reach DebugLog.Log.
    nDebugLevel = LF_LV_INTERFACE;
    lftest::TestPage page(8, 10, 4, 200);
    LF_STATUS status = 0;
    // With no output pointer the call is refused, so the Out line carries a failure code rather
    // than success.
    EdgeCleanup(page.data(), nullptr, &page.ni, nullptr, &status);
    const std::string text = Text("DebugLog.Log");
    EXPECT_NE(text.find("[Interface:"), std::string::npos);
    EXPECT_NE(text.find("] EdgeCleanup In\n"), std::string::npos);
    EXPECT_NE(text.find("] EdgeCleanup Out=-4001\n"), std::string::npos);
}

}  // namespace
