// Multi-stream output: the streams MultiStream makes from a page (each
// compared with the conversion it stands for, run here on the same page),
// its refusals, the hand-out by GetMultipleImage, and the release of
// streams that were never fetched.
#include "interface/MultiStream.h"

#include "colour/Colour.h"
#include "frame/Multistream.h"
#include "threshold/Threshold.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 44;  // not a multiple of 8: BW rows drop 4 pixels
constexpr uint32_t kHeight = 30;
// Integer division gives 44 / 8 = 5 bytes per black-and-white row, so each row covers 40 pixels.
// HandOutByOutMode expects exactly that width as kBwBytes * 8.
constexpr uint32_t kBwBytes = kWidth / 8;
// Both values go into the record through StreamRecord and into every reference Gray2BW or Color2BW
// call, so the library and the reference binarise with the same settings.
constexpr uint8_t kThreshold = 128;
constexpr uint8_t kBackground = 255;

// A colour page whose three channels differ everywhere, so a stream read
// through the wrong channel or the wrong filter shows; a dark bar gives
// the dynamic threshold an edge to find.
lftest::TestPage ColourPage()
{
    lftest::TestPage page(24, kWidth, kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        // The row start uses the record's BytesPerLine rather than 3 * kWidth, so rows are found
        // however TestPage lays them out. The product is taken in 64 bits.
        uint8_t* row = page.data() + uint64_t{y} * page.ni.InImage.BytesPerLine;
        for (uint32_t x = 0; x < kWidth; ++x) {
            // The casts wrap each channel modulo 256. For example, x = 1, y = 0 gives 37, 73 and
            // 250, so no two channels agree there.
            row[3 * x] = static_cast<uint8_t>(x * 37 + y * 11);
            row[3 * x + 1] = static_cast<uint8_t>(x * 13 + y * 29 + 60);
            row[3 * x + 2] = static_cast<uint8_t>(255 - x * 5 - y * 3);
        }
    }
    // All three channels of the bar are below kThreshold, so it is dark whichever channel or gray
    // conversion reads it.
    page.FillColour(LFRect{6, 8, 30, 14}, 20, 30, 40);
    return page;
}

lftest::TestPage GrayPage()
{
    lftest::TestPage page(8, kWidth, kHeight);
    // Rows are addressed kWidth bytes apart. The reference Gray2BW calls for this page are also
    // given kWidth as the source row length.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            page.data()[y * kWidth + x] = static_cast<uint8_t>(x * 23 + y * 7);
    // A dark patch of value 10 on a ramp where x = 2, y = 1 gives 53, so the dynamic threshold has
    // edges to find.
    page.Fill(LFRect{4, 4, 20, 10}, 10);
    return page;
}

// The page's record with the output settings of a two-stream call.
NIDATA StreamRecord(const lftest::TestPage& page, uint16_t outMode)
{
    // The record is copied, so the page's own record is never changed by the settings written here
    // or by the tests.
    NIDATA ni = page.ni;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.BW.BWThreshold = kThreshold;
    ni.OutImage.BW.BackgroundColor = kBackground;
    return ni;
}

// A copy of one StreamNode, so comparisons still hold after the list is freed or changed.
struct Stream {
    uint8_t mode;
    uint32_t width, height, bytesPerLine;
    Bytes data;
};

std::vector<Stream> ListedStreams()
{
    std::vector<Stream> streams;
    // Walks from the head through next, so the vector keeps the list's order, which the tests
    // check as gray first, then black-and-white.
    for (const StreamNode* node = StreamLink; node != nullptr; node = node->next) {
        const auto* data = static_cast<const uint8_t*>(node->data);
        // A node with no data gives an empty Bytes instead of being read. This is how the empty
        // node and the node whose block failed show up.
        const uint64_t size = uint64_t{node->bytesPerLine} * node->height;
        streams.push_back({node->mode, node->width, node->height, node->bytesPerLine,
                           data != nullptr ? Bytes(data, data + size) : Bytes{}});
    }
    return streams;
}

// The gray stream as the conversion for Gray.Mode makes it.
Bytes ExpectedGray(const lftest::TestPage& page, NIDATA ni)
{
    // The gray stream is packed, with kWidth bytes per row.
    Bytes gray(uint64_t{kWidth} * kHeight);
    // ni is a copy taken by value, so whatever these conversions write into the record does not
    // reach the caller's record.
    switch (ni.OutImage.Gray.Mode) {
    case 0:  // percent 0 stands for the module's 100
        GrayDocument(page.data(), gray.data(), &ni, 100, 100, 100, 100);
        break;
    case 1:
        Color2Gray(gray.data(), page.data(), &ni);
        // PhotoGray works in place on the converted buffer, after Color2Gray has filled it.
        PhotoGray(gray.data(), gray.data(), kWidth, kHeight);
        break;
    // Any other mode, for example 2 or the unlisted 7 in GrayStreamFollowsGrayMode, gets the plain
    // Color2Gray result.
    default:
        Color2Gray(gray.data(), page.data(), &ni);
        break;
    }
    return gray;
}

Bytes DynamicThreshold(const uint8_t* source, NIDATA ni)
{
    Bytes bw(uint64_t{kBwBytes} * kHeight);
    LF_STATUS status = 0;
    // Only the return value is checked. The height is passed as a signed count, and the local
    // status is not inspected.
    EXPECT_EQ(DoScanEye(bw.data(), source, &ni, static_cast<int32_t>(kHeight), &status), 0);
    return bw;
}

// Copies size bytes from a handed-out block; the size must not exceed what the library wrote
// there.
Bytes HandedOut(const void* out, size_t size)
{
    const auto* data = static_cast<const uint8_t*>(out);
    return Bytes(data, data + size);
}

class MultiStreamTest : public FailingAllocator {
protected:
    void TearDown() override
    {
        // The comment says the allocator hooks free whatever is left; freeing the list first keeps
        // each test's streams from outliving it.
        LFFreeStreamList();  // before the hooks go, which free what is left
        // OutNumber is global and several tests preset or check it, so it is cleared here.
        OutNumber = 0;
        FailingAllocator::TearDown();
    }
    LF_MSG Make(const lftest::TestPage& page, NIDATA& ni, LF_STATUS& status)
    {
        // A value no call returns, so a test can tell that MultiStream wrote the status.
        status = 12345;
        return MultiStream(page.data(), nullptr, &ni, nullptr, &status);
    }
};

TEST_F(MultiStreamTest, ColourPageGivesGrayThenBlackAndWhiteFromTheGrayStream)
{
    const lftest::TestPage page = ColourPage();
    NIDATA ni = StreamRecord(page, 3);
    ni.OutImage.Gray.Mode = 2;
    LF_STATUS status;
    // The returned status and OutNumber both count the streams made: two for OutMode 3.
    ASSERT_EQ(Make(page, ni, status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(OutNumber, 2);

    const Bytes gray = ExpectedGray(page, ni);
    Bytes bw(kBwBytes * kHeight);
    // The reference black-and-white stream is binarised from the expected gray stream, not from
    // the page, because that is what MultiStream's second stream must equal.
    Gray2BW(bw.data(), gray.data(), kHeight, kWidth, kBwBytes, kThreshold, kBackground);
    const std::vector<Stream> streams = ListedStreams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].mode, 2);
    EXPECT_EQ(streams[0].width, kWidth);
    // The gray stream carries no padding: its row length equals its width.
    EXPECT_EQ(streams[0].bytesPerLine, kWidth);
    EXPECT_EQ(streams[0].height, kHeight);
    EXPECT_EQ(streams[0].data, gray);
    EXPECT_EQ(streams[1].mode, 1);
    EXPECT_EQ(streams[1].height, kHeight);
    EXPECT_EQ(streams[1].data, bw);
    // The list is doubly linked; the second node's prev must lead back to the head.
    EXPECT_EQ(StreamLink->next->prev, StreamLink);
}

TEST_F(MultiStreamTest, OtherBlackAndWhiteFilterReadsThePageChannel)
{
    const lftest::TestPage page = ColourPage();
    NIDATA ni = StreamRecord(page, 3);
    // With filter 2, the black-and-white stream comes from the 24-bit page itself, read 3 * kWidth
    // bytes per row through Color2BW with the same filter.
    ni.OutImage.BW.ColorFilter = 2;
    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);

    Bytes bw(kBwBytes * kHeight);
    Color2BW(bw.data(), page.data(), kHeight, static_cast<int32_t>(kWidth * 3), kBwBytes,
             kThreshold, kBackground, 2);
    const std::vector<Stream> streams = ListedStreams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[1].data, bw);
}

TEST_F(MultiStreamTest, GrayStreamFollowsGrayMode)
{
    // Modes 0, 1 and 2 take each branch of ExpectedGray, and 7 takes the default one.
    for (uint8_t mode : {0, 1, 2, 7}) {
        SCOPED_TRACE(mode);
        const lftest::TestPage page = ColourPage();
        NIDATA ni = StreamRecord(page, 2);
        ni.OutImage.Gray.Mode = mode;
        ni.OutImage.Gray.ColorFilter = 2;
        // The expectation is computed before MultiStream runs, from the record as the test set it.
        const Bytes expected = ExpectedGray(page, ni);
        LF_STATUS status;
        ASSERT_EQ(Make(page, ni, status), 0);
        EXPECT_EQ(status, 1);
        const std::vector<Stream> streams = ListedStreams();
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].mode, 2);
        EXPECT_EQ(streams[0].data, expected);
    }
}

TEST_F(MultiStreamTest, DynamicThresholdReadsTheGrayStreamAsAnEightBitPage)
{
    const lftest::TestPage page = ColourPage();
    NIDATA ni = StreamRecord(page, 3);
    ni.OutImage.Gray.Mode = 2;
    ni.OutImage.BW.Mode = 1;
    // A second record describes the packed gray stream as an 8-bit page of kWidth-byte rows, so
    // the reference dynamic threshold reads the same bytes the library's second stream is made
    // from.
    NIDATA grayRecord = ni;
    grayRecord.InImage.BitsPerPixel = 8;
    grayRecord.InImage.BytesPerLine = kWidth;  // the packed gray stream
    const Bytes expected = DynamicThreshold(ExpectedGray(page, ni).data(), grayRecord);

    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);
    EXPECT_EQ(status, 2);
    // MultiStream must leave the caller's record as a 24-bit page with its own row length,
    // whatever it changes while making the streams.
    EXPECT_EQ(+ni.InImage.BitsPerPixel, 24);
    EXPECT_EQ(ni.InImage.BytesPerLine, page.ni.InImage.BytesPerLine);
    const std::vector<Stream> streams = ListedStreams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[1].data, expected);
}

TEST_F(MultiStreamTest, DynamicThresholdWithOtherFilterReadsThePage)
{
    const lftest::TestPage page = ColourPage();
    NIDATA ni = StreamRecord(page, 3);
    ni.OutImage.Gray.Mode = 2;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.ColorFilter = 1;
    // With filter 1, the reference threshold runs on the 24-bit page and the unchanged record.
    const Bytes expected = DynamicThreshold(page.data(), ni);

    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);
    const std::vector<Stream> streams = ListedStreams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[1].data, expected);
}

TEST_F(MultiStreamTest, ColourPageWithoutOutModeLeavesOneEmptyNode)
{
    const lftest::TestPage page = ColourPage();
    NIDATA ni = StreamRecord(page, 0);
    // Preset to 9 so the check after the call shows MultiStream reset the count to 0.
    OutNumber = 9;
    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(OutNumber, 0);
    ASSERT_NE(StreamLink, nullptr);
    EXPECT_EQ(StreamLink->next, nullptr);
    EXPECT_EQ(StreamLink->mode, 0);
    EXPECT_EQ(StreamLink->data, nullptr);
    // The empty node is no stream to hand out: nothing is, and the count
    // stays 0.
    void* out = nullptr;
    ni.OutImage.OutMode = 0;
    // Fetching with OutMode 0 finds no stream, answers ERR_BADVALUE with SS_NOMOREIMAGE, and
    // leaves the empty node listed.
    EXPECT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_NOMOREIMAGE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(OutNumber, 0);
    EXPECT_NE(StreamLink, nullptr);
}

TEST_F(MultiStreamTest, GrayPageGivesOneBlackAndWhiteStreamWhateverOutMode)
{
    for (uint8_t bwMode : {0, 1}) {
        SCOPED_TRACE(bwMode);
        const lftest::TestPage page = GrayPage();
        NIDATA ni = StreamRecord(page, 2);
        ni.OutImage.BW.Mode = bwMode;
        // The reference for mode 0 is a fixed threshold on the page's kWidth-byte rows; for mode 1
        // it is the dynamic threshold of the page.
        Bytes expected(kBwBytes * kHeight);
        if (bwMode == 0)
            Gray2BW(expected.data(), page.data(), kHeight, kWidth, kBwBytes, kThreshold,
                    kBackground);
        else
            expected = DynamicThreshold(page.data(), ni);
        LF_STATUS status;
        ASSERT_EQ(Make(page, ni, status), 0);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(OutNumber, 1);
        const std::vector<Stream> streams = ListedStreams();
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].mode, 1);
        EXPECT_EQ(streams[0].data, expected);
    }
}

TEST_F(MultiStreamTest, ZeroBlackAndWhiteRowLengthDropsTheLastPixels)
{
    // An 8-bit page 1001 pixels wide, so its packed black-and-white row would need 126 bytes.
    lftest::TestPage page(8, 1001, 4, 200);
    NIDATA ni = StreamRecord(page, 1);
    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);
    // From a zero row length, MultiStream sets 1001 / 8 = 125 bytes, and the stream width becomes
    // 125 * 8 = 1000, so the last pixel is dropped.
    EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, 125);  // + reads the packed field by value
    ASSERT_NE(StreamLink, nullptr);
    EXPECT_EQ(StreamLink->bytesPerLine, 125u);
    EXPECT_EQ(StreamLink->width, 1000u);
    EXPECT_EQ(StreamLink->height, 4u);
}

TEST_F(MultiStreamTest, Refusals)
{
    struct Case {
        const char* name;
        uint8_t scanMode, bits;
        bool source, record;
        LF_MSG msg;
        LF_STATUS status;
    };
    // Every case must leave no list behind.
    const Case cases[] = {
        {"black-and-white page", 1, 1, true, true, ERR_BADVALUE, SS_NOMOREIMAGE},
        {"no mode", 0, 8, true, true, ERR_BADVALUE, SS_NOMOREIMAGE},
        {"16-bit page", 2, 16, true, true, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"no source", 4, 24, false, true, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"no record", 4, 24, true, false, ERR_BADVALUE, SS_BADNIDATA},
    };
    const lftest::TestPage page = ColourPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = StreamRecord(page, 3);
        ni.InImage.ScanMode = c.scanMode;
        ni.InImage.BitsPerPixel = c.bits;
        LF_STATUS status = 0;
        EXPECT_EQ(MultiStream(c.source ? page.data() : nullptr, nullptr, c.record ? &ni : nullptr,
                              nullptr, &status),
                  c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(StreamLink, nullptr);
    }
    // Without a status pointer nothing is written to the caller.
    EXPECT_EQ(MultiStream(nullptr, nullptr, nullptr, nullptr, nullptr), ERR_BADVALUE);
}

TEST_F(MultiStreamTest, HandOutByOutMode)
{
    const lftest::TestPage page = ColourPage();
    NIDATA ni = StreamRecord(page, 3);
    ni.OutImage.Gray.Mode = 2;
    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);
    const std::vector<Stream> made = ListedStreams();
    ASSERT_EQ(made.size(), 2u);

    void* out = nullptr;
    // OutMode 1 asks for the black-and-white stream. The reported width is 5 * 8 = 40 pixels, not
    // the page's 44.
    ni.OutImage.OutMode = 1;
    ASSERT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(+ni.OutImage.ImageWidth, kBwBytes * 8);
    EXPECT_EQ(+ni.OutImage.ImageHeight, kHeight);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(HandedOut(out, made[1].data.size()), made[1].data);

    // That stream is gone after one fetch, so a second request for it finds nothing.
    EXPECT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_NOMOREIMAGE);
    ASSERT_NE(StreamLink, nullptr);  // the gray stream stays

    ni.OutImage.OutMode = 0;
    // The gray stream is 44 * 30 = 1320 bytes against 150 for the one already handed out, so the
    // caller's block must be grown. OutMode 0 takes the remaining stream and is rewritten to 2 to
    // say which one it was.
    ASSERT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), 0);  // grows the block
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+ni.OutImage.OutMode, 2);
    EXPECT_EQ(+ni.OutImage.ImageWidth, kWidth);
    EXPECT_EQ(HandedOut(out, made[0].data.size()), made[0].data);
    // Fetching the last stream empties the list and clears the count.
    EXPECT_EQ(StreamLink, nullptr);
    EXPECT_EQ(OutNumber, 0);
    // A handed-out block is the caller's to free.
    FreeMemory(out);
}

TEST_F(MultiStreamTest, UnfetchedStreamsGoWithTheNextCallOrTerminateLib)
{
    const lftest::TestPage page = ColourPage();
    // Counted after the page is drawn, so only the blocks MultiStream allocates are compared.
    const size_t pageOnly = LiveBlocks();
    NIDATA ni = StreamRecord(page, 3);
    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);
    EXPECT_EQ(LiveBlocks(), pageOnly + 2);
    OutNumber = 7;  // the release does not touch it; the new call sets it
    ni.OutImage.OutMode = 1;
    // A new call first releases the two unfetched stream blocks, then makes its single stream.
    ASSERT_EQ(Make(page, ni, status), 0);
    EXPECT_EQ(LiveBlocks(), pageOnly + 1);  // LeakSanitizer sees the nodes
    EXPECT_EQ(OutNumber, 1);
    // TerminateLib releases the stream left by the second call.
    TerminateLib();
    EXPECT_EQ(LiveBlocks(), pageOnly);
    EXPECT_EQ(StreamLink, nullptr);
}

TEST_F(MultiStreamTest, StreamBlockFailureLeavesOutNumber)
{
    // Gray.Mode 2 and BW.Mode 0 allocate nothing but the two stream blocks.
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        const lftest::TestPage page = ColourPage();
        NIDATA ni = StreamRecord(page, 3);
        ni.OutImage.Gray.Mode = 2;
        OutNumber = 5;
        // Failing allocation 1 hits the gray block and allocation 2 hits the black-and-white
        // block. When the second one fails, the finished gray stream stays first in the list.
        FailAllocation(failing);
        LF_STATUS status;
        EXPECT_EQ(Make(page, ni, status), ERR_LOWMEMORY);
        FailAllocation(0);
        EXPECT_EQ(status, SS_LOWMEMORY);
        // A failed call leaves the count as it was.
        EXPECT_EQ(OutNumber, 5);
        // What was made stays listed; the node whose block failed is no
        // stream, so it is not handed out as one.
        const std::vector<Stream> streams = ListedStreams();
        ASSERT_EQ(streams.size(), failing == 1 ? 1u : 2u);
        EXPECT_EQ(streams.back().mode, 0);
        EXPECT_TRUE(streams.back().data.empty());
        if (failing == 2) {
            EXPECT_EQ(streams.front().mode, 2);
        }
        ni.OutImage.OutMode = 1;
        void* out = nullptr;
        // The black-and-white stream was never made, so asking for it yields no block.
        EXPECT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), ERR_BADVALUE);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(MultiStreamTest, HandOutFailureKeepsTheStreamAndTheCallersBlock)
{
    const lftest::TestPage page = ColourPage();
    NIDATA ni = StreamRecord(page, 2);
    ni.OutImage.Gray.Mode = 2;
    LF_STATUS status;
    ASSERT_EQ(Make(page, ni, status), 0);
    const Bytes gray = ListedStreams().at(0).data;

    // A 1-byte block forces GetMultipleImage to grow it for the 1320-byte gray stream; that growth
    // is the allocation made to fail.
    void* out = AllocateMemory(nullptr, 1, 0);
    void* const held = out;
    FailAllocation(1);
    EXPECT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), ERR_LOWMEMORY);
    FailAllocation(0);
    EXPECT_EQ(status, SS_LOWMEMORY);
    // After the failure, the caller still holds its own block, the stream stays listed, and the
    // count is unchanged, so the same fetch can be repeated.
    EXPECT_EQ(out, held);
    EXPECT_EQ(OutNumber, 1);
    ASSERT_NE(StreamLink, nullptr);

    ASSERT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(HandedOut(out, gray.size()), gray);
    FreeMemory(out);
}

class HandOutWithoutList : public DebugFolderTest {};

TEST_F(HandOutWithoutList, AnswersNoMoreImage)
{
    ASSERT_EQ(StreamLink, nullptr);
    // Level 1 makes the call write its entry and failure lines to DebugLog.Log, which the checks
    // below read.
    nDebugLevel = 1;
    NIDATA ni = lftest::MakePageRecord(24, 8, 8);
    void* held = AllocateMemory(nullptr, 16, 0);
    void* out = held;
    LF_STATUS status = 0;
    // With no list, out is set to null but the caller's block is not freed, so the test keeps its
    // own pointer to free.
    EXPECT_EQ(GetMultipleImage(nullptr, &out, &ni, nullptr, &status), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_NOMOREIMAGE);
    EXPECT_EQ(out, nullptr);
    FreeMemory(held);  // still the caller's
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("] GetMultipleImage GetMultipleImage in \n"), std::string::npos) << log;
    EXPECT_NE(log.find("] GetMultipleImage Fail\n"), std::string::npos) << log;

    // A null record is refused with SS_BADNIDATA before the missing list is considered.
    EXPECT_EQ(GetMultipleImage(nullptr, &out, nullptr, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
}

}  // namespace
