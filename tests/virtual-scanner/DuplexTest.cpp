// Duplex sheets in each arrangement the scanner reports: sides one after
// the other (4, 5, 6), in lockstep (0, 7) or interleaved in blocks (1, 2,
// 3). Both sides must come out as decodable pages of the right picture.
#include "ScanHost.h"

namespace vscantest {
namespace {

// A small 160 × 120 grey page keeps each sheet to a few transfers.
constexpr uint32_t kDuplexPixels = 160;
constexpr uint32_t kDuplexLines = 120;
constexpr uint16_t kDemuxLines = 2;
// One demux block is 2 lines × 160 pixels, 320 bytes.
constexpr uint32_t kBlock = kDemuxLines * kDuplexPixels;  // grey: one byte a pixel

class DuplexTest : public VscanTest {
protected:
    // Opens a two-sheet scanner with the given arrangement and demux lines, then starts a method-4
    // job with 8-bit flat tables. The 7-byte 0xB2 read must echo the arrangement in byte 4 and the
    // demux lines in bytes 5–6. more is appended last, so it can add further sections.
    void Start(int arrangement, const std::string &more = "")
    {
        Open("[scanner]\nsheets = 2\nduplex-arrangement = " + std::to_string(arrangement) +
             "\ndemux = " + std::to_string(kDemuxLines) + "\n" + more);
        host_ = std::make_unique<ScanHost>(link());
        window_.method = 4;
        host_->StartJob(window_, FlatTables(8));
        const Transfer b2 = host_->Read(7, 0xB2);
        EXPECT_EQ(b2.data[4], arrangement);
        EXPECT_EQ(b2.data[5] << 8 | b2.data[6], kDemuxLines);
    }
    ScanHost &host() { return *host_; }

    // Decodes a side's entropy data and compares it with the picture.
    void ExpectSide(const Bytes &entropy, int sheet, int side)
    {
        // Wraps the side's entropy data in a complete JFIF with the job's tables, so only the
        // scanned data decides the result.
        const Bytes jfif = WrapEntropy(entropy, FlatTables(8), kDuplexPixels, kDuplexLines, false);
        const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(jfif);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.warnings, 0);
        EXPECT_GT(qtxtest::Psnr(r.image, Expected(sheet, side, kDuplexPixels, kDuplexLines, false)), 25.0)
            << "sheet " << sheet << " side " << side;
        // The sides differ (their labels), so a swap would show.
        EXPECT_LT(qtxtest::Psnr(r.image, Expected(sheet, 1 - side, kDuplexPixels, kDuplexLines, false)), 60.0);
    }

    std::unique_ptr<ScanHost> host_;
    WindowSpec window_;
};

TEST_F(DuplexTest, Arrangement4AlternatesSidePagesWithAReleaseBetween)
{
    Start(4);
    for (int sheet = 1; sheet <= 2; ++sheet) {
        // In arrangement 4, the front ends at its own release, and the sheet count drops then. The
        // rear follows with no new RESERVE, and its own release ends the sheet.
        ASSERT_EQ(host().Reserve(0), 0);
        const std::vector<Transfer> front = host().ReadPage(1024);
        ASSERT_EQ(front.back().code(), 0x8004);
        EXPECT_EQ(host().Release(0), 0);
        EXPECT_EQ(vscan_sheets_left(0), 2 - sheet);
        const std::vector<Transfer> rear = host().ReadPage(1024);  // no new RESERVE
        ASSERT_EQ(rear.back().code(), 0x8004);
        EXPECT_EQ(host().Release(0), 0);
        ExpectSide(PageBytes(front), sheet, 0);
        ExpectSide(PageBytes(rear), sheet, 1);
    }
    // With both sheets used, bit 0 of the media check is clear.
    EXPECT_EQ(host().MediaCheck() & 1, 0);
    // gtest streams the message only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(DuplexTest, Arrangement5ReadsTheRearWithoutARelease)
{
    Start(5);
    ASSERT_EQ(host().Reserve(0), 0);
    // In arrangement 5, the rear page follows the front within the same reservation.
    const std::vector<Transfer> front = host().ReadPage(1024);
    const std::vector<Transfer> rear = host().ReadPage(1024);
    EXPECT_EQ(host().Release(0), 0);
    ExpectSide(PageBytes(front), 1, 0);
    ExpectSide(PageBytes(rear), 1, 1);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Extra profile text and the code expected at the end of the front page.
struct SeparatorCase {
    const char *profile;
    uint16_t frontEnd;
};

void PrintTo(const SeparatorCase &c, std::ostream *os)
{
    *os << std::hex << c.frontEnd;
}

class Arrangement6Test : public DuplexTest, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(Arrangement6Test, TheFrontEndsThenTheRearFollowsInTheSameCycle)
{
    // With front.end = end-of-file, the front ends with 0x8022 instead of 0x8004. The rear still
    // follows in the same reservation.
    Start(6, GetParam().profile);
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> front = host().ReadPage(1024);
    EXPECT_EQ(front.back().code(), GetParam().frontEnd);
    const std::vector<Transfer> rear = host().ReadPage(1024);
    EXPECT_EQ(rear.back().code(), 0x8004);
    EXPECT_EQ(host().Release(0), 0);
    ExpectSide(PageBytes(front), 1, 0);
    ExpectSide(PageBytes(rear), 1, 1);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

INSTANTIATE_TEST_SUITE_P(Separators, Arrangement6Test,
                         ::testing::Values(SeparatorCase{"", 0x8004},
                                           SeparatorCase{"[sheet 1]\nfront.end = end-of-file\n", 0x8022}));

class LockstepTest : public DuplexTest, public ::testing::WithParamInterface<int> {};

TEST_P(LockstepTest, FrontAndRearReadsEndTogetherWithEqualSizes)
{
    Start(GetParam());
    ASSERT_EQ(host().Reserve(0), 0);
    std::vector<Transfer> front, rear;
    // Reads alternate front then rear, 512 bytes each, stopping after the first pair where either
    // side has nonzero status. The cap of 100 pairs makes an endless stream fail instead of
    // hanging.
    for (int i = 0; i < 100; ++i) {
        front.push_back(host().Read(512));
        rear.push_back(host().Read(512));
        if (front.back().status != 0 || rear.back().status != 0)
            break;
    }
    ASSERT_EQ(front.back().code(), 0x8004);
    ASSERT_EQ(rear.back().code(), 0x8004);
    // Both sides end in the same pair with equal end sizes.
    EXPECT_EQ(front.back().endSize(), rear.back().endSize());
    EXPECT_EQ(host().Release(0), 0);
    ExpectSide(PageBytes(front), 1, 0);
    ExpectSide(PageBytes(rear), 1, 1);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

INSTANTIATE_TEST_SUITE_P(Arrangements, LockstepTest, ::testing::Values(0, 7));

// The arrangement and the withGap flag passed to SplitInterleaved.
struct InterleavedCase {
    int arrangement;
    bool withGap;
};

void PrintTo(const InterleavedCase &c, std::ostream *os)
{
    *os << "arrangement " << c.arrangement;
}

class InterleavedTest : public DuplexTest, public ::testing::WithParamInterface<InterleavedCase> {};

TEST_P(InterleavedTest, BlocksAlternateAndBothSidesEndTogether)
{
    Start(GetParam().arrangement);
    ASSERT_EQ(host().Reserve(0), 0);
    // Reads four blocks a transfer. Concatenate joins the page's data and reports the count of
    // effective bytes.
    const std::vector<Transfer> page = host().ReadPage(4 * kBlock);
    ASSERT_EQ(page.back().code(), 0x8004);
    uint64_t effective = 0;
    const Bytes stream = Concatenate(page, effective);
    // Both sides have the same size, so the effective count is even. Arrangement 1 also sends only
    // whole front-and-rear block pairs.
    EXPECT_EQ(effective % 2, 0u);
    if (GetParam().arrangement == 1) {
        EXPECT_EQ(effective % (2 * kBlock), 0u);  // whole blocks only
    }
    Bytes front, rear;
    SplitInterleaved(stream, effective, kBlock, GetParam().withGap, front, rear);
    ExpectSide(front, 1, 0);
    ExpectSide(rear, 1, 1);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, InterleavedTest,
                         ::testing::Values(InterleavedCase{1, false}, InterleavedCase{2, false},
                                           InterleavedCase{3, true}));

TEST_F(DuplexTest, Arrangement2StartsTheNextSheetInTheTransferThatEndedThePage)
{
    Start(2);
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> first = host().ReadPage(4 * kBlock);
    ASSERT_EQ(first.back().code(), 0x8004);
    uint64_t effective = 0;
    const Bytes stream = Concatenate(first, effective);
    Bytes front, rear;
    SplitInterleaved(stream, effective, kBlock, false, front, rear);
    ExpectSide(front, 1, 0);
    ExpectSide(rear, 1, 1);
    EXPECT_EQ(host().Release(0), 0);
    EXPECT_EQ(host().MediaCheck() & 1, 1);

    // The bytes after the end size are the next sheet's first bytes.
    const size_t endsAt = first.back().endSize();
    // In arrangement 2, the last transfer's bytes past endSize are sheet 2's first bytes. They go
    // in front of the second page's data.
    Bytes next(first.back().data.begin() + static_cast<std::ptrdiff_t>(endsAt), first.back().data.end());
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> second = host().ReadPage(4 * kBlock);
    ASSERT_EQ(second.back().code(), 0x8004);
    uint64_t more = 0;
    const Bytes rest = Concatenate(second, more);
    next.insert(next.end(), rest.begin(), rest.end());
    // Sheet 2's effective count is the leftover of sheet 1's last transfer plus the second page's
    // effective bytes.
    SplitInterleaved(next, (first.back().data.size() - endsAt) + more, kBlock, false, front, rear);
    ExpectSide(front, 2, 0);
    ExpectSide(rear, 2, 1);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

}  // namespace
}  // namespace vscantest
