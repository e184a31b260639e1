// Whole jobs against the virtual scanner whose proof is in the real driver
// log: a duplex arrangement the line has no row for, the end-of-file flow
// of the page ends, and the de-duplex thread after a cancel (run inside
// the namespace runner; skipped elsewhere).
#include "DriverLogJob.h"
#include "TestLine.h"

namespace {

constexpr bool kSecond = QTX_TEST_LINE == 2;
// Log lines are matched without the indent of the worker threads' lines.
constexpr bool kWithoutIndent = true;

bool StartsWith(const std::string& s, const std::string& head)
{
    return s.compare(0, head.size(), head) == 0;
}

size_t CountFrom(const std::vector<std::string>& messages, size_t from, const std::string& head)
{
    size_t n = 0;
    for (size_t i = from; i < messages.size(); ++i)
        n += StartsWith(messages[i], head) ? 1 : 0;
    return n;
}

// A device whose READ 0xB2 reports 7 or 9 after an arrangement-6 job on
// the same device: the second line scans it as arrangement 0 and says so,
// the first line gives 7 a row of its own (two-sided reads) and takes 9
// as 0. No flag of the arrangement-6 job survives, and the sheet's sides
// come out front, then rear.
class UnlistedArrangement : public DriverLog, public ::testing::WithParamInterface<int> {};

TEST_P(UnlistedArrangement, ScansAsArrangementZeroAfterAnArrangementSixJob)
{
    const int arrangement = GetParam();
    handle = OpenFirst("[scanner]\nsheets = 1\nduplex-arrangement = 6\n");
    ASSERT_NE(handle, 0u);
    const SCANPARAMETER_VER200 request = Request(kJpegGrey, kDuplex, 400, 500);
    StartJob(request);
    CScannerManagerScannerItem* item = Item(handle);
    EXPECT_TRUE(item->blEOFDuplexRearPipe);
    EXPECT_EQ(ScanToEmptyFeeder(), 2);
    EndJob();

    // The same device (bus and address) now reports the other arrangement.
    // Its rear is plain grey, so a swap of the sides would show.
    const std::string profile =
        "[scanner]\nsheets = 1\nduplex-arrangement = " + std::to_string(arrangement) +
        "\n[sheet 1]\nrear = flat:200\n";
    ASSERT_EQ(vscan_load_profile_text(WithBuildProduct(profile).c_str()), 0) << vscan_last_error();
    receiver.Clear();
    StartJob(request);
    EXPECT_TRUE(item->blRearPage);
    EXPECT_FALSE(item->blDeMuxDuplex);
    EXPECT_FALSE(item->blEOFDuplexRearPipe);
    EXPECT_EQ(item->bTwoSideRead, !kSecond && arrangement == 7);
    EXPECT_EQ(item->dwDuplexMode, ByLine(static_cast<DWORD>(arrangement), 0u));
    EXPECT_EQ(ScanToEmptyFeeder(), 2);
    EndJob();

    ASSERT_EQ(receiver.deliveries.size(), 2u);
    for (int side = 0; side < 2; ++side) {
        const Delivery& d = receiver.deliveries[side];
        EXPECT_EQ(d.statuses, std::vector<int32_t>{-2022}) << "side " << side;
        EXPECT_GT(qtxtest::Psnr(Decode(d), Expected(1, side, 400, 500, 1)), 30.0)
            << "side " << side;
    }
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
    KWTerminateDriver(kAppId);

    const std::string line = "Duplex mode " + std::to_string(arrangement) + " is scanned as mode 0";
    EXPECT_EQ(Has(Log(), line.c_str()), kSecond) << Log();
}

INSTANTIATE_TEST_SUITE_P(Reports, UnlistedArrangement, ::testing::Values(7, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Arrangement" + std::to_string(info.param);
                         });

// A simplex job whose first page an end of file cuts: that page ends, at
// its last part, in the end-of-file flow and clears the split mark. The
// second line leaves the flow with it, so the next page ends as an
// ordinary page (dwAPEndPage from the pages started); the first line
// stays in it for the rest of the job (blEOFSeen).
TEST_F(DriverLog, OnlyThePageAnEndOfFileCutEndsInTheEndOfFileFlow)
{
    handle = OpenFirst("[scanner]\nsheets = 2\n[sheet 1]\nfront.eof = 300\n");
    ASSERT_NE(handle, 0u);
    StartJob(Request(kJpegGrey, kFeederFront, 400, 800));
    EXPECT_EQ(WaitPage(), -2022);
    ASSERT_EQ(receiver.deliveries.size(), 2u);
    EXPECT_EQ(receiver.deliveries[0].statuses, std::vector<int32_t>{-2038});
    CScannerManagerScannerItem* item = Item(handle);
    EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
    EXPECT_FALSE(item->blSplitPageEnded);
    EXPECT_EQ(item->dwEOFPageCount, 1u);
    EXPECT_EQ(item->dwAPEndPage, 1u);
    const size_t firstPageEnded = drvlogtest::Messages(Log(), kWithoutIndent).size();

    KWLONG sensor = 0;
    BYTE paper = 0;
    ASSERT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &paper, 0), 0);
    ASSERT_NE(paper, 0);
    StartPage();
    EXPECT_EQ(WaitPage(), -2022);
    EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
    // Page 1 took two starts (its end of file restarted it), so the second
    // line's count of pages started is 3; the first line's end-of-file
    // count is 2.
    EXPECT_EQ(item->dwAPEndPage, ByLine(2u, 3u));
    EXPECT_FALSE(item->blSplitPageEnded);
    EndJob();
    KWTerminateDriver(kAppId);

    const std::string log = Log();
    EXPECT_TRUE(Has(log, "  In EOF flow ending page (1)")) << log;
    const std::vector<std::string> messages = drvlogtest::Messages(log, kWithoutIndent);
    EXPECT_EQ(CountFrom(messages, 0, "In EOF flow ending page (1)"), 1u);
    EXPECT_EQ(CountFrom(messages, firstPageEnded, "In EOF flow ending page"), kSecond ? 0u : 1u);
    EXPECT_EQ(CountFrom(messages, firstPageEnded, "In EOF flow ending page (2)"),
              kSecond ? 0u : 1u);
}

// An arrangement-1 job cancelled while its page is being transferred: the
// de-duplex thread passes every image packet it gets after the cancel on
// (none is dropped or replaced by a status), up to its end-of-job packet,
// and the job ends.
TEST_F(DriverLog, DeDuplexThreadPassesImagesOnAfterACancel)
{
    const qtxtest::TempDir dir;
    const std::string texture = WriteTexture(dir, 1200, 2000);
    handle = OpenFirst(
        "rate = 2000000\n[scanner]\nsheets = 1\nduplex-arrangement = 1\n[sheet 1]\nfront = " +
        texture + "\nrear = " + texture + "\n");
    ASSERT_NE(handle, 0u);
    const size_t mark = vscan_exchange_count();
    StartJob(Request(kJpegGrey, kDuplex, 1200, 2000));
    CScannerManagerScannerItem* item = Item(handle);
    ASSERT_NE(item->hDeDuplexThread, pthread_t{0});
    // JPEG pages come whole: two image transfers on the wire mark the
    // middle of the page. A transfer takes about an eighth of a second, so
    // the cancel finds one under way, and its data comes before the
    // transport's first short wait for it ends: its packet follows the
    // cancel.
    ASSERT_TRUE(Receiver::WaitUntil([&] {
        size_t reads = 0;
        const std::vector<vscan_exchange> all = Exchanges();
        for (size_t i = mark; i < all.size(); ++i)
            reads += all[i].command[0] == kRead && GetDeviceWORD(all[i].command + 3) == 0 ? 1 : 0;
        return reads >= 2;
    }));
    EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
    ASSERT_TRUE(receiver.WaitEnded());
    EXPECT_EQ(receiver.LastStatus(), -2010);
    EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
    EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
    EXPECT_FALSE(item->blJobActive);
    EXPECT_EQ(item->hDeDuplexThread, pthread_t{0});
    KWTerminateDriver(kAppId);

    const std::vector<std::string> messages = drvlogtest::Messages(Log(), kWithoutIndent);
    size_t cancel = messages.size();
    for (size_t i = 0; i < messages.size() && cancel == messages.size(); ++i)
        if (StartsWith(messages[i], "=> DoCancel"))
            cancel = i;
    ASSERT_LT(cancel, messages.size()) << "no cancel in the log";
    std::vector<std::string> demux;
    for (size_t i = cancel; i < messages.size(); ++i)
        if (StartsWith(messages[i], "DeMuxThread: "))
            demux.push_back(messages[i]);
    EXPECT_GE(CountFrom(demux, 0, "DeMuxThread: Get Image Packet size="), 1u)
        << "the thread went on";
    EXPECT_EQ(CountFrom(demux, 0, "DeMuxThread: stop image data"), 0u);
    ASSERT_FALSE(demux.empty());
    EXPECT_EQ(demux.back(), "DeMuxThread: Forward Packet (Type=3)");
    // Every transfer of the job reached the thread as one image packet.
    EXPECT_EQ(CountFrom(messages, 0, "DeMuxThread: Get Image Packet size="),
              CountFrom(messages, 0, "IOThread: Read image "));
}

}  // namespace
