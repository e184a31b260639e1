// The exported colour calls: GrayQuality's checks and roads (in place as
// the SANE backend calls it, the photo road's record), AutoColorDetection
// and the colour keep and drop calls with their checks and the settings
// AdvColorKeep leaves in the caller's record.
#include "frame/PublicDefaults.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Every output block starts filled with this byte, so any write by a call shows up as a changed
// byte, and comparing against a block of it proves nothing was written.
constexpr uint8_t kCallsSentinel = 0xEE;

// The product defaults as start-up leaves them (colour threshold 37).
void ResetCallDefaults()
{
    // Called before the detection tests so that a setting left by an earlier test in the same
    // process cannot change whether a page counts as colour.
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
}

// A colour page with a little of everything: a gradient, red and blue
// boxes and dark text.
lftest::TestPage MixedPage(uint32_t width = 48, uint32_t height = 32)
{
    // The fourth argument fills every byte (0 here). The loops below then overwrite each pixel
    // byte.
    lftest::TestPage page(24, width, height, 0, 200);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by InImage.BytesPerLine, so any row padding is skipped, and each
            // pixel takes three bytes.
            uint8_t* p = page.data() + y * page.ni.InImage.BytesPerLine + 3 * x;
            // For the default 48 by 32 page no channel wraps: the first runs 150 to 244 (150 + 47
            // x 2), the second 160 to 222 (160 + 31 x 2) and the third 170 to 209 (the sum modulo
            // 40).
            p[0] = static_cast<uint8_t>(150 + x * 2);
            p[1] = static_cast<uint8_t>(160 + y * 2);
            p[2] = static_cast<uint8_t>(170 + (x + y) % 40);
        }
    // The rectangles are left, top, right, bottom, with right and bottom excluded. This one paints
    // columns 4 to 13 of rows 4 to 11, as the one-bit check in DropPassesTheSettingsUnchanged and
    // the expected bytes of GreyPageIsConverted show.
    page.FillColour(LFRect{4, 4, 14, 12}, 220, 20, 20);
    page.FillColour(LFRect{20, 4, 30, 12}, 20, 20, 220);
    // A dark band in rows 20 to 23 and columns 6 to 39, with all three channels equal.
    page.FillColour(LFRect{6, 20, 40, 24}, 15, 15, 15);
    return page;
}

Bytes BytesOf(const lftest::TestPage& page)
{
    return Bytes(page.data(), page.data() + page.size());
}

using PageCall = LF_MSG (*)(void*, void**, NIDATA*, void*, LF_STATUS*);

// One bad call: the four page arguments passed as they are, and the message and status it must
// give.
struct Refusal {
    const char* name;
    void* source;
    void** ppDes;
    NIDATA* pNi;
    LF_MSG msg;
    LF_STATUS status;
};

// Each refusal with and without a status pointer; `out` (the block the
// cases point to) is not written.
void ExpectRefusals(PageCall call, const std::vector<Refusal>& cases, const Bytes& out)
{
    // A snapshot taken before any call, so every case can prove the block it points to stayed
    // untouched.
    const Bytes before = out;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a value no call sets, so a refusal that leaves the status unwritten fails the
        // next check.
        LF_STATUS status = 12345;
        EXPECT_EQ(call(c.source, c.ppDes, c.pNi, nullptr, &status), c.msg);
        EXPECT_EQ(status, c.status);
        // The same refusal must come back when the caller passes no status pointer.
        EXPECT_EQ(call(c.source, c.ppDes, c.pNi, nullptr, nullptr), c.msg);
        EXPECT_EQ(out, before);
    }
}

TEST(GrayQuality, Refusals)
{
    lftest::TestPage page(24, 8, 4, 100, 200);
    Bytes out(8 * 4, kCallsSentinel);
    void* block = out.data();
    void* empty = nullptr;
    // Each bad record is a copy of the good one with one field changed, so only that field can
    // cause the refusal.
    NIDATA lineArt = page.ni;
    lineArt.InImage.ScanMode = 1;
    NIDATA deep = page.ni;
    deep.InImage.BitsPerPixel = 16;
    // Even with no record at all, the status is still written (SS_BADNIDATA). A null output
    // pointer and a null block inside it are refused alike.
    ExpectRefusals(
        GrayQuality,
        {
            {"no record", page.data(), &block, nullptr, ERR_BADVALUE, SS_BADNIDATA},
            {"no source", nullptr, &block, &page.ni, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
            {"no output pointer", page.data(), nullptr, &page.ni, ERR_ILLEGALINPUTBUFFER,
             SS_ILLEGALINPUTBUFFER},
            {"no output block", page.data(), &empty, &page.ni, ERR_ILLEGALINPUTBUFFER,
             SS_ILLEGALINPUTBUFFER},
            {"black and white", page.data(), &block, &lineArt, ERR_BADVALUE, SS_BADSCANMODE},
            {"16 bits", page.data(), &block, &deep, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        },
        out);
}

TEST(GrayQuality, PlainModeLeavesAnEightBitPageWhereItIs)
{
    lftest::TestPage page(8, 8, 4, 100, 200);
    // Gray.Mode 2 on an 8-bit page succeeds without touching the output block: the page stays in
    // the source.
    page.ni.OutImage.Gray.Mode = 2;
    Bytes out(8 * 4, kCallsSentinel);
    void* block = out.data();
    LF_STATUS status = 12345;
    EXPECT_EQ(GrayQuality(page.data(), &block, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_EQ(out, Bytes(8 * 4, kCallsSentinel));
}

TEST(GrayQuality, DocumentModeInPlaceEqualsASeparateBlock)
{
    // The SANE backend's call: its page block as source and output.
    const auto backendRecord = [](NIDATA& ni) {
        // The whole output part is zeroed first, so only the fields the backend sets are non-zero.
        std::memset(&ni.OutImage, 0, sizeof ni.OutImage);
        ni.OutImage.Gray.Mode = 0;
        ni.OutImage.Gray.BackgroundColor = 255;
        ni.OutImage.Gray.BackgroundLevel = 230;
        ni.OutImage.OutMode = 2;
    };
    lftest::TestPage separate = MixedPage();
    backendRecord(separate.ni);
    // A snapshot of the source, to prove that the call with a separate block leaves it as it was.
    const Bytes source = BytesOf(separate);
    Bytes out(48 * 32, kCallsSentinel);
    void* block = out.data();
    LF_STATUS status = 12345;
    ASSERT_EQ(GrayQuality(separate.data(), &block, &separate.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_EQ(BytesOf(separate), source);

    lftest::TestPage inPlace = MixedPage();
    backendRecord(inPlace.ni);
    void* same = inPlace.data();
    status = 12345;
    ASSERT_EQ(GrayQuality(inPlace.data(), &same, &inPlace.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    // Only the first 48 x 32 bytes of the 144-byte-row page are compared. The in-place result is
    // packed 8-bit rows at the start of the block, byte for byte the separate result.
    EXPECT_EQ(Bytes(inPlace.data(), inPlace.data() + 48 * 32), out);
    // Both roads must also leave identical records, compared as raw bytes.
    EXPECT_EQ(std::memcmp(&inPlace.ni, &separate.ni, sizeof(NIDATA)), 0);
    EXPECT_EQ(+inPlace.ni.OutImage.ImageWidth, 48u);
    EXPECT_EQ(+inPlace.ni.OutImage.ImageHeight, 32u);
}

TEST(GrayQuality, PhotoModeKeepsOnlyTheModeBitsOfScanMode)
{
    lftest::TestPage page = MixedPage();
    // Bit 0x80 is set on top of the colour mode 4. After the call only 4 remains, and apart from
    // the image size every other field is as it was.
    page.ni.InImage.ScanMode = 0x84;
    page.ni.OutImage.OutMode = 2;
    page.ni.OutImage.Gray.Mode = 1;
    const NIDATA before = page.ni;
    Bytes out(48 * 32, kCallsSentinel);
    void* block = out.data();
    LF_STATUS status = 12345;
    EXPECT_EQ(GrayQuality(page.data(), &block, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    NIDATA expected = before;
    expected.InImage.ScanMode = 4;
    expected.OutImage.ImageWidth = 48;
    expected.OutImage.ImageHeight = 32;
    EXPECT_EQ(std::memcmp(&expected, &page.ni, sizeof expected), 0);
    // Unlike the plain mode, the photo road writes the output block.
    EXPECT_NE(out, Bytes(48 * 32, kCallsSentinel));
}

TEST(GrayQuality, PhotoModeWithReferenceFilterDropsTheColour)
{
    // Gray.ColorFilter 4 enters the colour drop-out, exactly as AdvColorDrop
    // does it.
    const auto settings = [](NIDATA& ni) {
        ni.OutImage.OutMode = 2;
        ni.OutImage.Gray.Mode = 1;
        ni.OutImage.Gray.AdvDrop = 1;
        ni.OutImage.Gray.ColorFilter = 4;
        ni.OutImage.Gray.BDropValue = 220;
        ni.OutImage.Gray.DropTolerance = 15;
        ni.OutImage.Gray.BackgroundLevel = 240;
        ni.OutImage.Gray.BackgroundColor = 250;
    };
    lftest::TestPage viaQuality = MixedPage();
    settings(viaQuality.ni);
    Bytes quality(48 * 32, kCallsSentinel);
    void* block = quality.data();
    LF_STATUS status = 12345;
    EXPECT_EQ(GrayQuality(viaQuality.data(), &block, &viaQuality.ni, nullptr, &status),
              ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);

    lftest::TestPage viaDrop = MixedPage();
    settings(viaDrop.ni);
    Bytes drop(48 * 32, kCallsSentinel);
    block = drop.data();
    EXPECT_EQ(AdvColorDrop(viaDrop.data(), &block, &viaDrop.ni, nullptr, &status), ERR_SUCCESS);
    // Same bytes and same record: the GrayQuality road with filter 4 adds nothing of its own.
    EXPECT_EQ(quality, drop);
    EXPECT_EQ(std::memcmp(&viaQuality.ni, &viaDrop.ni, sizeof(NIDATA)), 0);
}

TEST(AutoColorDetection, Refusals)
{
    lftest::TestPage page = MixedPage();
    NIDATA grey = page.ni;
    grey.InImage.ScanMode = 2;
    NIDATA deep = page.ni;
    deep.InImage.BitsPerPixel = 32;
    Bytes out(page.size(), kCallsSentinel);
    void* block = out.data();
    // Here a missing record gives SS_ILLEGALDATA, not the SS_BADNIDATA that GrayQuality gives.
    ExpectRefusals(
        AutoColorDetection,
        {
            {"no source", nullptr, &block, &page.ni, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
            {"no record", page.data(), &block, nullptr, ERR_BADVALUE, SS_ILLEGALDATA},
            {"grey input", page.data(), &block, &grey, ERR_BADVALUE, SS_NOTCOLORINPUT},
            {"32 bits", page.data(), &block, &deep, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        },
        out);
}

TEST(AutoColorDetection, ColourPageIsCopiedWhenThereIsABlock)
{
    ResetCallDefaults();
    lftest::TestPage page = MixedPage();
    page.ni.OutImage.OutMode = 2;
    LF_STATUS status = 12345;
    // With no output pointer at all the call only judges the page: it succeeds and reports
    // SS_COLORPAGE in the status.
    EXPECT_EQ(AutoColorDetection(page.data(), nullptr, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_COLORPAGE);

    Bytes out(page.size(), kCallsSentinel);
    void* block = out.data();
    status = 12345;
    EXPECT_EQ(AutoColorDetection(page.data(), &block, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_COLORPAGE);
    // A colour page is copied unchanged into the caller's block, and the record gets the output
    // size.
    EXPECT_EQ(out, BytesOf(page));
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 48u);

    void* empty = nullptr;
    // A null block inside the pointer is also accepted, and the pointer stays null.
    EXPECT_EQ(AutoColorDetection(page.data(), &empty, &page.ni, nullptr, nullptr), ERR_SUCCESS);
    EXPECT_EQ(empty, nullptr);
}

TEST(AutoColorDetection, GreyPageIsConverted)
{
    ResetCallDefaults();
    // Every channel is equal (180, with a 20 box), so the page is grey even with ACThreshold 0,
    // and each output byte keeps the shared channel value.
    lftest::TestPage page(24, 40, 30, 180, 100);
    page.Fill(LFRect{5, 5, 35, 10}, 20);
    page.ni.OutImage.OutMode = 2;
    page.ni.OutImage.Gray.Mode = 2;
    page.ni.OutImage.ACThreshold = 0;
    Bytes out(40 * 30, kCallsSentinel);
    void* block = out.data();
    LF_STATUS status = 12345;
    EXPECT_EQ(AutoColorDetection(page.data(), &block, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_NOTCOLORPAGE);
    Bytes expected(40 * 30, 180);
    for (int y = 5; y < 10; ++y)
        std::memset(expected.data() + y * 40 + 5, 20, 30);
    EXPECT_EQ(out, expected);
}

// The fixture lets a test make an allocation fail through FailAllocation.
class AutoColorDetectionMemory : public FailingAllocator {};

TEST_F(AutoColorDetectionMemory, FailedDetectionIsIllegalData)
{
    lftest::TestPage page = MixedPage();
    Bytes out(page.size(), kCallsSentinel);
    void* block = out.data();
    FailAllocation(1);
    LF_STATUS status = 12345;
    // The failed allocation comes back as ERR_ILLEGALDATA, with SS_LOWMEMORY only in the status,
    // and the block stays untouched.
    EXPECT_EQ(AutoColorDetection(page.data(), &block, &page.ni, nullptr, &status), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(out, Bytes(page.size(), kCallsSentinel));
}

TEST(AdvColorCalls, Refusals)
{
    lftest::TestPage page = MixedPage(8, 4);
    page.ni.OutImage.OutMode = 2;
    NIDATA grey = page.ni;
    grey.InImage.ScanMode = 2;
    NIDATA eightBits = page.ni;
    eightBits.InImage.BitsPerPixel = 8;
    Bytes out(8 * 4, kCallsSentinel);
    void* block = out.data();
    void* empty = nullptr;
    for (const PageCall call : {AdvColorKeep, AdvColorDrop}) {
        SCOPED_TRACE(call == AdvColorKeep ? "keep" : "drop");
        ExpectRefusals(
            call,
            {
                {"no source", nullptr, &block, &page.ni, ERR_ILLEGALINPUTBUFFER,
                 SS_ILLEGALINPUTBUFFER},
                {"no record", page.data(), &block, nullptr, ERR_BADVALUE, SS_BADNIDATA},
                {"grey input", page.data(), &block, &grey, ERR_BADVALUE, SS_NOTCOLORINPUT},
                {"8 bits", page.data(), &block, &eightBits, ERR_BADVALUE, SS_BITSUNSUPPORTED},
                {"no output pointer", page.data(), nullptr, &page.ni, ERR_LOWMEMORY, ERR_LOWMEMORY},
                {"no output block", page.data(), &empty, &page.ni, ERR_LOWMEMORY, ERR_LOWMEMORY},
            },
            out);
    }
}

TEST(AdvColorCalls, KeepWritesTheChannelAsReferenceColour)
{
    const struct {
        uint16_t outMode;
        uint8_t filter;
        uint8_t r, g, b;
    } cases[] = {{1, 2, 0, 255, 0}, {2, 1, 255, 0, 0}, {2, 3, 0, 0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outMode) + ", filter " + std::to_string(c.filter));
        lftest::TestPage page = MixedPage();
        NIDATA_OUTIMAGE& out = page.ni.OutImage;
        out.OutMode = c.outMode;
        // 48 one-bit pixels fill 6 bytes per row.
        out.BW.BytesPerLine = 6;
        // Both parts get the filter, so whichever part OutMode selects has it.
        out.BW.ColorFilter = out.Gray.ColorFilter = c.filter;
        const NIDATA before = page.ni;
        Bytes block(48 * 32, kCallsSentinel);
        void* pBlock = block.data();
        LF_STATUS status = 12345;
        EXPECT_EQ(AdvColorKeep(page.data(), &pBlock, &page.ni, nullptr, &status), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);

        NIDATA expected = before;
        // Keep leaves its rewritten settings in the caller's record: an advanced drop with filter
        // 4, the channel's reference colour and tolerance 20.
        auto rewrite = [&c](auto& record) {
            record.AdvDrop = 1;
            record.ColorFilter = 4;
            record.RDropValue = c.r;
            record.GDropValue = c.g;
            record.BDropValue = c.b;
            record.DropTolerance = 20;
        };
        if (c.outMode == 1) {
            rewrite(expected.OutImage.BW);
            expected.OutImage.ImageWidth = 48;
        } else {
            rewrite(expected.OutImage.Gray);
            expected.OutImage.ImageWidth = 48;
        }
        expected.OutImage.ImageHeight = 32;
        EXPECT_EQ(std::memcmp(&expected, &page.ni, sizeof expected), 0);
    }
}

TEST(AdvColorCalls, DropPassesTheSettingsUnchanged)
{
    lftest::TestPage page = MixedPage();
    NIDATA_OUTIMAGE& out = page.ni.OutImage;
    out.OutMode = 1;
    out.BW.BytesPerLine = 6;
    out.BW.ColorFilter = 2;
    // The threshold the one-bit check below relies on.
    out.BW.BWThreshold = 128;
    const NIDATA before = page.ni;
    // The output holds 32 rows of 6 bytes of one-bit pixels.
    Bytes block(6 * 32, kCallsSentinel);
    void* pBlock = block.data();
    LF_STATUS status = 12345;
    EXPECT_EQ(AdvColorDrop(page.data(), &pBlock, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    NIDATA expected = before;
    expected.OutImage.ImageWidth = 48;
    expected.OutImage.ImageHeight = 32;
    EXPECT_EQ(std::memcmp(&expected, &page.ni, sizeof expected), 0);
    // The green channel at 128: the red box (columns 4 to 13, green 20) is
    // black, the paper around it (green 160 and more) white.
    for (uint32_t y = 4; y < 12; ++y) {
        // The first pixel is the top bit and a set bit is white. Byte 0 covers columns 0 to 7, so
        // columns 0 to 3 are white (0xF0) and columns 4 to 7 are black. Byte 1 covers columns 8 to
        // 15, so only columns 14 and 15 are set (0x03).
        EXPECT_EQ(block[y * 6], 0xF0) << y;
        EXPECT_EQ(block[y * 6 + 1], 0x03) << y;
    }
}

// The fixture gives a debug folder whose files Text and Exists read.
class ColourCallsLog : public DebugFolderTest {};

TEST_F(ColourCallsLog, KeepLogsItsStepsAndDumpsItsPages)
{
    // Turns on both the log and the page dumps. It is set back to 0 right after the call so later
    // tests write nothing.
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    lftest::TestPage page = MixedPage();
    page.ni.OutImage.OutMode = 2;
    page.ni.OutImage.Gray.ColorFilter = 1;
    page.ni.OutImage.Gray.BackgroundLevel = 230;
    Bytes out(48 * 32, kCallsSentinel);
    void* block = out.data();
    LF_STATUS status = 12345;
    EXPECT_EQ(AdvColorKeep(page.data(), &block, &page.ni, nullptr, &status), ERR_SUCCESS);
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    // Each line is matched as a substring starting at "]", so whatever comes before it on the line
    // does not matter. The logged settings show filter 1 turned into 4 with red 255, 0, 0 and
    // tolerance 20, as KeepWritesTheChannelAsReferenceColour expects.
    for (const char* line : {
             "] AdvColorKeep in: \n",
             "] DoAdvColorKeep In: ScanMode=4, BitsPerPixel=24, BytesPerLine=144, ImageWidth=48, "
             "ImageHeight=32\n",
             "] KeepOnGray In: : OutMode=2, ColorFilter=4, BackgoundLevel=230\n",
             "] KeepOnGray In: RDropValue=255, GDropValue=0, BDropValue=0, DropTolerance=20\n",
             "] KeepOnGray Out, return=0\n",
             "] DoAdvColorKeep Out, return=0, pStatus=0\n",
             "] AdvColorKeep out(Success) \n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The dumps record the page on entry and on exit.
    EXPECT_TRUE(Exists("AdvColorKeep_in.tif"));
    EXPECT_TRUE(Exists("AdvColorKeep_out.tif"));
}

}  // namespace
