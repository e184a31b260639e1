// The I/O thread's other roads: the duplex arrangements, page mode with its
// release and cancel, a cancel while a page is read, page ends listed
// inside one transfer, continuous scans and the read-control job.
#include "IoThreadTestDevice.h"
#include "TestLine.h"
#include "support/KwThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr uint32_t kPathTransfer = IoThreadTestJob::kTransfer;
constexpr uint32_t kPathPixels = 0x100;
#define kGamma "SEND81 SEND81 SEND81 "

// Polls until pred holds; fails the test after a generous deadline so a
// hang shows as a failure, not a stuck run.
template <typename Pred>
bool Eventually(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Cancel(CScannerManagerScannerItem &item)
{
    KwSectionLock lock(&item.CancelSection);
    item.blCancel = true;
}

TEST(IoThreadDuplexTest, Arrangement5RearPageReusesTheFrontSetUp)
{
    IoThreadTestJob job;
    job.t.model->duplexMode = 5;
    job.t.model->features.insert(kFeaturePageMode);
    job.Request(kScanMethodDuplex, kPathPixels, 32);
    job.SetCtrlMode(1); // page mode: the rear page does not wait either
    const auto front = TestBytes(24 * kPathPixels, 1), rear = TestBytes(24 * kPathPixels, 2);
    job.sheets = {{front}, {rear}};
    job.Run();
    const auto packets = job.FrontPackets();
    EXPECT_EQ(IoThreadTestJob::Shape(packets), "I4096 I2048 P EOP END(0) I4096 I2048 P EOP ENDJOB(0)");
    std::vector<uint8_t> both = front;
    both.insert(both.end(), rear.begin(), rear.end());
    EXPECT_EQ(IoThreadTestJob::ImageBytes(packets), both);
    // One reservation for the sheet, no release after its front.
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0 MEDIA");
    // The rear page counted down what the front delivered: two reads.
    size_t imageReads = 0;
    for (const auto &c : job.Commands())
        imageReads += c.opcode == KW_OP_READ && c.dataType == 0;
    EXPECT_EQ(imageReads, 4u);
}

TEST(IoThreadDuplexTest, Arrangement6SidesGoIntoTheirOwnPipes)
{
    IoThreadTestJob job;
    job.t.model->duplexMode = 6;
    job.t.item.blEOFDuplexRearPipe = true;
    job.Request(kScanMethodDuplex, kPathPixels, 16); // the front fills the estimate exactly
    const auto front = TestBytes(16 * kPathPixels, 1), rear = TestBytes(12 * kPathPixels, 2);
    job.sheets = {{front}, {rear}};
    job.Run();
    const auto frontPackets = job.FrontPackets();
    const auto rearPackets = IoThreadTestJob::Packets(job.rear.get());
    EXPECT_EQ(IoThreadTestJob::Shape(frontPackets), "I4096 P EOP ENDJOB(0)");
    EXPECT_EQ(IoThreadTestJob::Shape(rearPackets), "I3072 P EOP ENDJOB(0)");
    EXPECT_EQ(IoThreadTestJob::ImageBytes(frontPackets), front);
    EXPECT_EQ(IoThreadTestJob::ImageBytes(rearPackets), rear);
    EXPECT_EQ(job.front->GetSizes().pageCount, 1u);
    EXPECT_EQ(job.rear->GetSizes().pageCount, 1u);
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0 MEDIA");
}

TEST(IoThreadDuplexTest, RearReaderOfArrangements6And7SeesTheJobEnd)
{
    for (const DeviceDuplexMode mode : {6u, 7u}) {
        if (QTX_TEST_LINE == 2 && mode == 7)
            continue;  // the second line reads 7 as 0: no rear packets
        IoThreadTestJob job;
        job.t.model->duplexMode = mode;
        job.Request(kScanMethodDuplex, kPathPixels, 16);
        job.sendFailures = {0x81};
        job.Run();
        EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "S-2005 EOP ENDJOB(0)");
        EXPECT_EQ(IoThreadTestJob::Shape(IoThreadTestJob::Packets(job.rear.get())), "S-2005 EOP ENDJOB(0)");
    }
}

TEST(IoThreadDuplexTest, Arrangement6CancelOnTheRearSideEndsOnlyTheRearPage)
{
    IoThreadTestJob job;
    job.t.model->duplexMode = 6;
    job.Request(kScanMethodDuplex, kPathPixels, 16);
    job.sheets = {{TestBytes(16 * kPathPixels, 1)}, {TestBytes(64 * kPathPixels, 2)}};
    job.onImageRead = [&](uint32_t reads) {
        if (reads == 2) // the rear side's second read
            Cancel(job.t.item);
    };
    job.Run();
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 P EOP S-2010 ENDJOB(0)");
    EXPECT_EQ(IoThreadTestJob::Shape(IoThreadTestJob::Packets(job.rear.get())),
              "I4096 I4096 S-2010 EOP ENDJOB(0)");
}

TEST(IoThreadDuplexTest, Arrangement7WritesBothSidesAsPackets)
{
    if (QTX_TEST_LINE == 2)
        GTEST_SKIP() << "the second line reads arrangement 7 as 0";
    IoThreadTestJob job;
    job.t.model->duplexMode = 7;
    job.Request(kScanMethodDuplex, kPathPixels, 32);
    TestSheet sheet{TestBytes(24 * kPathPixels, 1)};
    sheet.rear = TestBytes(24 * kPathPixels, 2);
    job.sheets = {sheet};
    job.Run();
    const auto frontPackets = job.FrontPackets();
    const auto rearPackets = IoThreadTestJob::Packets(job.rear.get());
    EXPECT_EQ(IoThreadTestJob::Shape(frontPackets), "I4096 I2048 P EOP ENDJOB(0)");
    EXPECT_EQ(IoThreadTestJob::Shape(rearPackets), "I4096 I2048 P EOP ENDJOB(0)");
    EXPECT_EQ(IoThreadTestJob::ImageBytes(frontPackets), sheet.bytes);
    EXPECT_EQ(IoThreadTestJob::ImageBytes(rearPackets), sheet.rear);
}

TEST(IoThreadDuplexTest, BareRearBytesOutsideArrangements6And7)
{
    // 0 and 9 (and 7 on the second line) read both sides in step, the rear
    // pipe carrying bytes only.
    std::vector<DeviceDuplexMode> modes = {0, 9};
    if (QTX_TEST_LINE == 2)
        modes.push_back(7);
    for (const DeviceDuplexMode mode : modes) {
        SCOPED_TRACE(mode);
        IoThreadTestJob job;
        job.t.model->duplexMode = mode;
        job.Request(kScanMethodDuplex, kPathPixels, 32);
        TestSheet sheet{TestBytes(24 * kPathPixels, 1)};
        sheet.rear = TestBytes(24 * kPathPixels, 2);
        job.sheets = {sheet};
        job.Run();
        EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 I2048 P EOP ENDJOB(0)");
        std::vector<uint8_t> rear(24 * kPathPixels);
        job.rear->blNoWaitRead = 1;
        ASSERT_TRUE(job.rear->Read(static_cast<uint32_t>(rear.size()), rear.data()));
        EXPECT_EQ(rear, sheet.rear);
        EXPECT_EQ(job.rear->GetSizes().data, 0);
    }
}

TEST(IoThreadDuplexTest, RearPipeGrowsInsteadOfBlockingItsWriter)
{
    // Nobody reads the rear pipe while the front page is read: a side
    // longer than the pipe's maximum must still go in.
    if (QTX_TEST_LINE == 2)
        GTEST_SKIP() << "the second line reads arrangement 7 as 0";
    IoThreadTestJob job;
    job.t.model->duplexMode = 7;
    job.rear = std::make_unique<CExtPipe>(BatchScanSettingsRecord{}, 0, 0); // one 2 MiB block
    job.t.item.pRearIOPipe = job.rear.get();
    const uint32_t lines = 3 * 1024 * 1024 / kPathPixels;
    job.Request(kScanMethodDuplex, kPathPixels, lines);
    TestSheet sheet{TestBytes(lines * kPathPixels, 1)};
    sheet.rear = TestBytes(lines * kPathPixels, 2);
    job.sheets = {sheet};
    job.Run();
    EXPECT_EQ(IoThreadTestJob::ImageBytes(IoThreadTestJob::Packets(job.rear.get())), sheet.rear);
}

TEST(IoThreadPageModeTest, WaitsBeforeEachLaterPageUntilReleased)
{
    IoThreadTestJob job;
    job.t.model->features.insert(kFeaturePageMode);
    job.Request(kScanMethodFeederFront, kPathPixels, 16);
    job.SetCtrlMode(1);
    job.sheets = {{TestBytes(16 * kPathPixels, 1)}, {TestBytes(16 * kPathPixels, 2)}, {TestBytes(16 * kPathPixels, 3)}};
    CScannerManagerScannerItem &item = job.t.item;
    std::thread io([&] { job.Run(); });

    // The first page does not wait. The next page's window is set while
    // the thread waits; the reservation that feeds its sheet is not.
    ASSERT_TRUE(Eventually([&] { return item.blIOThreadWaiting.load(); }));
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 P EOP END(0)");
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0 MEDIA WINDOW");
    ReleaseIOThreadPageWait(&item);
    ASSERT_TRUE(Eventually([&] { return item.blIOThreadWaiting.load(); }));
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 P EOP END(0)");
    EXPECT_EQ(job.CommandShape(),
              kGamma "RESERVE0 RELEASE0 MEDIA WINDOW RESERVE0 RELEASE0 MEDIA WINDOW");

    // A cancel while waiting ends the job with one end-of-job packet; the
    // third sheet is never fed.
    Cancel(item);
    ReleaseIOThreadPageWait(&item);
    io.join();
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "ENDJOB(0)");
    EXPECT_TRUE(item.blIOThreadEnded);
    EXPECT_EQ(job.CommandShape(),
              kGamma "RESERVE0 RELEASE0 MEDIA WINDOW RESERVE0 RELEASE0 MEDIA WINDOW");
}

TEST(IoThreadPageModeTest, ReleasePostedBeforeTheWaitIsKept)
{
    IoThreadTestJob job;
    job.t.model->features.insert(kFeaturePageMode);
    job.Request(kScanMethodFeederFront, kPathPixels, 16);
    job.SetCtrlMode(1);
    job.sheets = {{TestBytes(16 * kPathPixels, 1)}, {TestBytes(16 * kPathPixels, 2)}};
    ReleaseIOThreadPageWait(&job.t.item); // the next page's start came early
    job.Run();
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 P EOP END(0) I4096 P EOP ENDJOB(0)");
}

TEST(IoThreadPageModeTest, CancelWhileThePageIsReadNeverWaitsForTheThread)
{
    // The canceller only sets the flag and posts the release; the reader
    // drains the pipe. Odd rounds cancel from another thread at any time,
    // even rounds in the middle of the first page. Either way the job ends
    // with its last packet and the thread ends.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        IoThreadTestJob job;
        job.t.model->features.insert(kFeaturePageMode);
        job.Request(kScanMethodFeederFront, kPathPixels, 32 * 16);
        job.SetCtrlMode(1);
        job.sheets = {{TestBytes(32 * kPathTransfer, 1)}, {TestBytes(32 * kPathTransfer, 2)}};
        CScannerManagerScannerItem &item = job.t.item;
        const bool midPage = round % 2 == 0;
        if (midPage)
            job.onImageRead = [&](uint32_t reads) {
                if (reads == 8) {
                    Cancel(item);
                    ReleaseIOThreadPageWait(&item);
                }
            };
        std::vector<TestPacket> packets;
        std::thread reader([&] { packets = IoThreadTestJob::Packets(job.front.get(), true); });
        std::thread io([&] { job.Run(); });
        if (!midPage) {
            Cancel(item);
            ReleaseIOThreadPageWait(&item);
        }
        io.join();
        reader.join();
        ASSERT_GE(packets.size(), 2u);
        const PIPE_PACKET_HEADER &last = packets.back().header;
        EXPECT_EQ(last.type, PIPE_PACKET_END_JOB);
        EXPECT_EQ(last.blJobEnd, 1);
        const std::string shape = IoThreadTestJob::Shape(packets);
        // The report is followed by an end of page unless the page had ended.
        const bool cancelReport = shape.find("S-2010 EOP ENDJOB(0)") != std::string::npos ||
                                  shape.find("P EOP S-2010 ENDJOB(0)") != std::string::npos;
        const std::string pageThenCancel = "EOP END(0) ENDJOB(0)";
        const bool cancelBeforeNextPage =
            shape.size() > pageThenCancel.size() &&
            shape.compare(shape.size() - pageThenCancel.size(), pageThenCancel.size(), pageThenCancel) == 0;
        EXPECT_TRUE(cancelReport || cancelBeforeNextPage) << shape;
        if (midPage) {
            EXPECT_TRUE(cancelReport) << shape;
        }
    }
}

// A grey feeder job whose first read is one transfer holding a series of
// the kind, with the page-end positions the device lists; its bytes.
std::vector<uint8_t> SeriesJob(IoThreadTestJob& job, int32_t kind, std::deque<uint32_t> ends)
{
    job.Request(kScanMethodFeederFront, kPathPixels, 48);
    ScriptedIo::Reply series;
    series.data = TestBytes(kPathTransfer, 9);
    series.forcedStatus = kind;
    job.imageReplies = {series};
    job.endOfPageList = std::move(ends);
    return series.data;
}

TEST(IoThreadSeriesTest, PageEndsListedInsideOneTransfer)
{
    IoThreadTestJob job;
    const std::vector<uint8_t> data = SeriesJob(job, -QUIB_INTERNAL_MULTI_EOP, {0x400, 0x800, 0});
    job.Run();
    const auto packets = job.FrontPackets();
    // The second line writes no page information before any page end of
    // the series, the one that closes it included.
    ASSERT_EQ(IoThreadTestJob::Shape(packets), ByLine("I0 P EOP I2048 P EOP I2048 P EOP ENDJOB(0)",
                                                      "I0 EOP I2048 EOP I2048 EOP ENDJOB(0)"));
    // Second page: the transfer from 0x800 on; last page: 0x800 bytes from the shift.
    const std::vector<uint8_t> rest(data.begin() + 0x800, data.end());
    EXPECT_EQ(packets[ByLine(3, 2)].payload, rest);
    EXPECT_EQ(packets[ByLine(6, 4)].payload, rest);
    EXPECT_EQ(job.front->GetSizes().pageCount, 3u);
}

// In a continuous scan the series' last page end is the continuous one:
// the first line writes page information before each of the three page
// ends, the second line before none.
TEST(IoThreadSeriesTest, ContinuousPageEndClosesTheSeries)
{
    IoThreadTestJob job;
    job.t.model->features.insert(kFeatureDropTailAfterContinuousEnd);
    SeriesJob(job, -QUIB_INTERNAL_MULTI_EOP, {0x400, 0x800, 0});
    job.SetCtrlMode(4);
    job.Run();
    const std::string shape = IoThreadTestJob::Shape(job.FrontPackets());
    std::istringstream tokens(shape);
    std::map<std::string, int> count;
    for (std::string token; tokens >> token;)
        ++count[token];
    EXPECT_EQ(count["EOP"], 3) << shape;
    EXPECT_EQ(count["P"], ByLine(3, 0)) << shape;
}

TEST(IoThreadSeriesTest, PositionOutsideTheTransferEndsTheSeries)
{
    IoThreadTestJob job;
    const std::vector<uint8_t> data =
        SeriesJob(job, -QUIB_INTERNAL_MULTI_EOPSOP, {0x800, 0x7FFFFFFF});
    job.Run();
    const auto packets = job.FrontPackets();
    // The bad value ends the page like a 0: with the previous position,
    // inside the transfer.
    ASSERT_EQ(IoThreadTestJob::Shape(packets),
              ByLine("I0 P EOP I2048 P EOP ENDJOB(0)", "I0 EOP I2048 EOP ENDJOB(0)"));
    EXPECT_EQ(packets[ByLine(3, 2)].payload,
              std::vector<uint8_t>(data.begin() + 0x800, data.end()));
}

TEST(IoThreadR2Test, NextPageStartsWithTheRestOfTheTransferThatEndedThePrevious)
{
    IoThreadTestJob job;
    job.t.item.blR2EOPStyle = true;
    job.Request(kScanMethodFeederFront, kPathPixels, 32);
    const auto a = TestBytes(24 * kPathPixels, 1), b = TestBytes(28 * kPathPixels, 2);
    job.sheets = {{a}, {b}};
    job.sheetsRunOn = true;
    job.Run();
    const auto packets = job.FrontPackets();
    // Page 2: the carried 2048 bytes, then reads counted down from the rest.
    EXPECT_EQ(IoThreadTestJob::Shape(packets), "I4096 I2048 P EOP END(0) I2048 I4096 I1024 P EOP ENDJOB(0)");
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(IoThreadTestJob::ImageBytes(packets), both);
}

TEST(IoThreadContinuousTest, PagesFollowInOneCycleUntilTheFeederIsEmpty)
{
    IoThreadTestJob job;
    job.t.model->features.insert(kFeatureDropTailAfterContinuousEnd); // the transfer's tail is dropped
    job.Request(kScanMethodFeederFront, kPathPixels, 16);
    job.SetCtrlMode(4);
    const auto a = TestBytes(24 * kPathPixels, 1), b = TestBytes(24 * kPathPixels, 2);
    job.sheets = {{a}, {b}};
    job.Run();
    const auto packets = job.FrontPackets();
    EXPECT_EQ(IoThreadTestJob::Shape(packets), "I4096 I2048 P EOP I4096 I2048 P EOP ENDJOB(0)");
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(IoThreadTestJob::ImageBytes(packets), both);
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 MEDIA MEDIA RELEASE0");
}

TEST(IoThreadReadControlTest, WithoutCallbackFeedsAndWithdrawsThePaper)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPathPixels, 16);
    job.t.item.bHostImageMode = 1;
    job.t.item.bReadControl = 1;
    job.sheets = {{TestBytes(16 * kPathPixels, 1)}};
    job.Run();
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE3 RELEASE3 READ43");
    // The deliberate end reports the transport's status: 0.
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I0 EOP ENDJOB(0)");
}

// The page the application has ended (dwAPEndPage, set by the page end
// under the cancel section) ends the cycle that reads it; a job that
// counts sheets compares the sheet, the rear side of EOF-separated sides
// is never cut, and the value is used once.
struct ApEndPageCase {
    const char *name;
    DeviceDuplexMode arrangement; // 0: simplex
    uint32_t atRead;              // set before this image read (0-based)
    uint32_t apEndPage;
    const char *frontShape;
};

TEST(IoThreadApEndPageTest, EndsTheCycleOfThePageTheApplicationEnded)
{
    const ApEndPageCase cases[] = {
        // Page 1 ended by the application after its second read: the cycle
        // ends there with its end of page, and the sheet is ejected.
        {"simplex, this page", 0, 1, 1, "I4096 I4096 EOP END(0) I4096 I4096 I4096 I4096 P EOP ENDJOB(0)"},
        // An earlier page's number changes nothing.
        {"simplex, earlier page", 0, 5, 1,
         "I4096 I4096 I4096 I4096 P EOP END(0) I4096 I4096 I4096 I4096 P EOP ENDJOB(0)"},
        // Arrangement 7 counts sheets (a front and a rear read a transfer):
        // page 3 is sheet 2's front, ended after its second transfer.
        {"sheets, page 3", 7, 10, 3, "I4096 I4096 I4096 I4096 P EOP END(0) I4096 I4096 EOP ENDJOB(0)"},
        // Page 2 is sheet 1's rear: sheet 2 goes on.
        {"sheets, page 2", 7, 10, 2,
         "I4096 I4096 I4096 I4096 P EOP END(0) I4096 I4096 I4096 I4096 P EOP ENDJOB(0)"},
        // Arrangement 6, page 1 set while sheet 1's rear is read: the rear
        // is read to its end.
        {"EOF-separated rear", 6, 5, 1,
         "I4096 I4096 I4096 I4096 P EOP END(0) I4096 I4096 I4096 I4096 P EOP ENDJOB(0)"},
    };
    for (const ApEndPageCase &c : cases) {
        SCOPED_TRACE(c.name);
        IoThreadTestJob job;
        job.ejectOnRelease = true;
        const bool duplex = c.arrangement != 0;
        job.t.model->duplexMode = c.arrangement;
        job.t.item.blEOFDuplexRearPipe = c.arrangement == 6;
        job.t.item.bTwoSideRead = c.arrangement == 7;
        job.Request(duplex ? kScanMethodDuplex : kScanMethodFeederFront, kPathPixels, 64);
        const auto sheet = [&](uint8_t seed) {
            TestSheet s{TestBytes(64 * kPathPixels, seed)};
            if (c.arrangement == 7)
                s.rear = TestBytes(64 * kPathPixels, static_cast<uint8_t>(seed + 100));
            return s;
        };
        if (c.arrangement == 6)
            job.sheets = {sheet(1), sheet(2), sheet(3), sheet(4)};
        else
            job.sheets = {sheet(1), sheet(2)};
        job.onImageRead = [&](uint32_t reads) {
            if (reads == c.atRead) {
                KwSectionLock lock(&job.t.item.CancelSection);
                job.t.item.dwAPEndPage = c.apEndPage;
            }
        };
        job.Run();
        EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), c.frontShape);
        EXPECT_EQ(job.t.item.dwAPEndPage, 0u); // used once
    }
}

} // namespace
