// The I/O thread against the scripted feeder: the packets of each page and
// cycle, the commands around them, and how multifeed, skew, blank pages,
// cancel and failed downloads end a page or the job.
#include "IoThreadTestDevice.h"
#include "TestLine.h"
#include "device/WindowDescriptor.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint32_t T = IoThreadTestJob::kTransfer;
constexpr uint32_t kPixels = 0x100; // bytes per line (grey, 8 bits)
#define kGamma "SEND81 SEND81 SEND81 " // one gamma block per channel

TEST(IoThreadTest, SimplexSheetsEndWithTheEmptyFeeder)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 40); // 2.5 transfers a page
    const auto a = TestBytes(40 * kPixels, 1), b = TestBytes(40 * kPixels, 2), c = TestBytes(40 * kPixels, 3);
    job.sheets = {{a}, {b}, {c}};
    job.sheets[0].width = 123;
    job.Run();

    const auto packets = job.FrontPackets();
    const std::string page = "I4096 I4096 I2048 P EOP";
    EXPECT_EQ(IoThreadTestJob::Shape(packets),
              page + " END(0) " + page + " END(0) " + page + " ENDJOB(0)");
    std::vector<uint8_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    EXPECT_EQ(IoThreadTestJob::ImageBytes(packets), all);
    // The last image packet of each page says so; the feeder status rides
    // on every packet.
    EXPECT_EQ(packets[1].header.blLastImagePacket, 0);
    EXPECT_EQ(packets[2].header.blLastImagePacket, 1);
    EXPECT_EQ(packets[0].header.bADFStatus, 1);
    PIPE_PAGE_INFO info;
    ASSERT_EQ(packets[3].payload.size(), sizeof info);
    std::memcpy(&info, packets[3].payload.data(), sizeof info);
    EXPECT_EQ(info.dwWidth, 123u);
    EXPECT_EQ(job.front->GetSizes().pageCount, 3u);

    // Gamma once, then per page: window from page 2, reserve, release and
    // the feeder check.
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0 MEDIA WINDOW RESERVE0 RELEASE0 MEDIA "
                                  "WINDOW RESERVE0 RELEASE0 MEDIA");
    EXPECT_TRUE(job.t.item.blGammaSent);
    EXPECT_TRUE(job.t.item.blIOThreadEnded);
}

// The feeder check after a page ends the job on an empty feeder only when
// it answered so; a check that failed ends the job too, but what it never
// said is kept for no later feeder check.
TEST(IoThreadTest, OnlyAnAnsweredFeederCheckEndsTheJobOnAnEmptyFeeder)
{
    const struct {
        const char *name;
        size_t sheets;
        bool checkFails;
    } cases[] = {{"no paper left", 1, false}, {"the check fails with paper left", 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IoThreadTestJob job;
        job.Request(kScanMethodFeederFront, kPixels, 16);
        for (size_t i = 0; i < c.sheets; ++i)
            job.sheets.push_back({TestBytes(16 * kPixels, static_cast<uint8_t>(i + 1))});
        job.answerFirst = [&](const ScriptedIo::Exchange &e, ScriptedIo::Reply *r) {
            if (!c.checkFails || e.Opcode() != KW_OP_MEDIA_CHECK)
                return false;
            r->transportFails = true;
            return true;
        };
        job.Run();
        EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 P EOP ENDJOB(0)");
        EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0 MEDIA");
        EXPECT_EQ(job.t.item.blJobEndedOnEmptyFeeder.load(), !c.checkFails);
    }
}

TEST(IoThreadTest, FlatbedEndsTheJobAfterOnePageWithoutFeederCheck)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFlatbed, kPixels, 16);
    job.sheets = {{TestBytes(16 * kPixels, 5)}};
    job.Run();
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 P EOP ENDJOB(0)");
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0");
}

TEST(IoThreadTest, PageEndsOnATransferBoundary)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFlatbed, kPixels, 48); // expects 3 transfers
    // The device ends after exactly two: the second read reports the end.
    job.sheets = {{TestBytes(2 * T, 5)}};
    job.Run();
    const auto packets = job.FrontPackets();
    EXPECT_EQ(IoThreadTestJob::Shape(packets), "I4096 I4096 P EOP ENDJOB(0)");
    EXPECT_EQ(packets[1].header.dwEffectiveSize, T);
    EXPECT_EQ(packets[1].header.blLastImagePacket, 1);
}

// A raw page end is cut to whole lines up to ScanMode 5 on the first line
// and up to 4 on the second.
TEST(IoThreadTest, RawPageEndIsCutToWholeLinesByScanMode)
{
    struct Case {
        uint32_t scanMode;
        const char *shape;
        uint32_t effective;
    } cases[] = {
        {2, "I1000 P EOP ENDJOB(0)", 1000},
        {5, ByLine("I1000 P EOP ENDJOB(0)", "I1001 P EOP ENDJOB(0)"), ByLine(1000u, 1001u)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scanMode);
        IoThreadTestJob job;
        job.Request(kScanMethodFlatbed, 100, 100);
        SCANPARAMETER_UNION u;
        job.t.model->GetNewScanParameter(&u);
        u.Ver200.ScanMode = c.scanMode;
        job.t.model->SetParameters(u);
        job.sheets = {{TestBytes(1001, 5)}};
        job.Run();
        const auto packets = job.FrontPackets();
        ASSERT_EQ(IoThreadTestJob::Shape(packets), c.shape);
        EXPECT_EQ(packets[0].header.dwEffectiveSize, c.effective);
    }
}

// From page 2 on the window goes again, unless INQUIRY byte 88 bit 3 keeps
// it for the job. The request's threshold changes during page 1: the second
// line sends the window it kept at the job's start, the first a fresh one.
TEST(IoThreadTest, LaterPagesSendTheWindowAgain)
{
    for (const bool windowPerJob : {false, true}) {
        SCOPED_TRACE(windowPerJob);
        IoThreadTestJob job;
        job.Request(kScanMethodFeederFront, kPixels, 16);
        uint8_t inquiry[inquiry::kKeptSize] = {};
        inquiry[inquiry::kVersion] = inquiry::kSupportedVersion;
        PutDeviceWORD(inquiry + inquiry::kLength, inquiry::kKeptSize);
        inquiry[88] = windowPerJob ? 0x08 : 0x00;
        ASSERT_TRUE(job.t.model->SetInquiryData(inquiry));
        KW_WindowDataSet_VER2 atStart = {};
        job.t.model->GetWindowDescriptor(&job.t.item, &atStart);
        const uint8_t *startBytes = reinterpret_cast<const uint8_t *>(&atStart);
        job.onImageRead = [&](uint32_t reads) {
            if (reads != 0)
                return;
            SCANPARAMETER_UNION u;
            job.t.model->GetNewScanParameter(&u);
            u.Ver200.Threshold = static_cast<uint8_t>(u.Ver200.Threshold + 40);
            job.t.model->SetParameters(u);
        };
        std::vector<std::vector<uint8_t>> windows;
        job.answerFirst = [&](const ScriptedIo::Exchange &e, ScriptedIo::Reply *) {
            if (e.Opcode() == KW_OP_SET_WINDOW && e.dataOut)
                windows.emplace_back(e.dataOut, e.dataOut + e.outLength);
            return false;
        };
        job.sheets = {{TestBytes(16 * kPixels, 1)}, {TestBytes(16 * kPixels, 2)}, {TestBytes(16 * kPixels, 3)}};
        job.Run();
        ASSERT_EQ(windows.size(), windowPerJob ? 0u : 2u);
        for (const std::vector<uint8_t> &w : windows) {
            ASSERT_EQ(w.size(), sizeof atStart);
            const bool kept = std::equal(w.begin(), w.end(), startBytes);
            EXPECT_EQ(kept, QTX_TEST_LINE == 2);
        }
    }
}

// The page of the double-fed sheet is read whole and carries the message;
// the job ends with that sheet, so the sheet behind it is never fed.
TEST(IoThreadTest, MultifeedAsMessageRidesOnTheDataAndTheJobEndsWithTheSheet)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 32, 0x00);
    TestSheet sheet{TestBytes(32 * kPixels, 1)};
    sheet.failAt = 1;
    sheet.failAscAscq = 0x8005;
    sheet.failKeepsData = true;
    job.sheets = {sheet, {TestBytes(32 * kPixels, 2)}};
    job.Run();
    const auto packets = job.FrontPackets();
    EXPECT_EQ(IoThreadTestJob::Shape(packets), "I4096 I4096 P EOP ENDJOB(0)");
    EXPECT_EQ(packets[0].header.lMessageStatusLong, -QUIB_MULTI_FEED);
    EXPECT_EQ(packets[1].header.lMessageStatusLong, 0);
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0 MEDIA");
}

// A sheet fed while the lamp warms up (sense key 2, 0x0006) is fed again
// until the lamp is ready, and the job goes on with it.
TEST(IoThreadTest, FeedIsRepeatedWhileTheLampWarmsUp)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 32, 0x00);
    int reserves = 0;
    job.answerFirst = [&](const ScriptedIo::Exchange& e, ScriptedIo::Reply* reply) {
        if (e.Opcode() != KW_OP_RESERVE_UNIT || ++reserves < 2 || reserves > 3)
            return false;
        reply->status = KW_STATUS_CHECK_CONDITION;
        reply->sense = ScriptedIo::Sense(2, 0x0006);
        return true;
    };
    job.sheets = {{TestBytes(32 * kPixels, 1)}, {TestBytes(32 * kPixels, 2)}};
    job.Run();
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()),
              "I4096 I4096 P EOP END(0) I4096 I4096 P EOP ENDJOB(0)");
    EXPECT_EQ(reserves, 4);
}

TEST(IoThreadTest, MultifeedAsErrorEndsTheJob)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 32, 0x10);
    TestSheet sheet{TestBytes(32 * kPixels, 1)};
    sheet.failAt = T + 1;
    sheet.failAscAscq = 0x8005;
    job.sheets = {sheet, {TestBytes(32 * kPixels, 2)}};
    job.Run();
    const auto packets = job.FrontPackets();
    EXPECT_EQ(IoThreadTestJob::Shape(packets), "I4096 S-3101 EOP ENDJOB(-3101)");
    EXPECT_EQ(job.CommandShape(), kGamma "RESERVE0 RELEASE0");
}

TEST(IoThreadTest, SkewAsErrorEndsTheJobAndAsMessageGoesOn)
{
    for (const uint32_t ext : {0x000u, 0x040u}) {
        SCOPED_TRACE(ext);
        IoThreadTestJob job;
        job.Request(kScanMethodFeederFront, kPixels, 32, ext);
        TestSheet sheet{TestBytes(32 * kPixels, 1)};
        sheet.failAt = 1;
        sheet.failAscAscq = 0x801C;
        sheet.failKeepsData = true;
        job.sheets = {sheet};
        job.Run();
        const auto packets = job.FrontPackets();
        if (ext == 0) {
            EXPECT_EQ(IoThreadTestJob::Shape(packets), "S-2033 EOP ENDJOB(-2033)");
        } else {
            EXPECT_EQ(IoThreadTestJob::Shape(packets), "I4096 I4096 P EOP ENDJOB(0)");
            EXPECT_EQ(packets[0].header.lMessageStatusLong, -QUIB_SKEW_ERROR);
        }
    }
}

TEST(IoThreadTest, BlankPageEndsThePageWithItsMessage)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 32);
    TestSheet blank{TestBytes(16 * kPixels, 1)};
    blank.endAscAscq = 0x8021;
    job.sheets = {blank};
    job.Run();
    const auto packets = job.FrontPackets();
    // The read that reports a blank page moves no data.
    ASSERT_EQ(IoThreadTestJob::Shape(packets), "I0 P EOP ENDJOB(0)");
    EXPECT_EQ(packets[2].header.lMessageStatusLong, KW_STATUS_BLANK_PAGE);
}

TEST(IoThreadTest, CancelEndsTheCycleWithTheCancelReport)
{
    for (const bool releaseOne : {false, true}) {
        IoThreadTestJob job;
        if (releaseOne)
            job.t.model->features.insert(kFeatureReleaseAfterCancel);
        job.Request(kScanMethodFeederFront, kPixels, 32);
        job.sheets = {{TestBytes(32 * kPixels, 1)}, {TestBytes(32 * kPixels, 2)}};
        // The cancel comes with the sheet's first transfer: a cancel before
        // the feed would leave the sheet in the feeder.
        job.onImageRead = [&job](uint32_t reads) {
            if (reads == 0)
                job.t.item.SetCancel();
        };
        job.Run();
        const auto packets = job.FrontPackets();
        ASSERT_EQ(IoThreadTestJob::Shape(packets), "I4096 S-2010 EOP ENDJOB(0)");
        EXPECT_EQ(packets[1].header.blJobEnd, 1);
        EXPECT_EQ(job.CommandShape(), releaseOne ? kGamma "RESERVE0 RELEASE1" : kGamma "RESERVE0 RELEASE0");
    }
}

TEST(IoThreadTest, JobPageLimitEndsTheJob)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 16);
    SCANPARAMETER_UNION u;
    job.t.model->GetNewScanParameter(&u);
    u.Ver200.JobPages = 2;
    job.t.model->SetParameters(u);
    job.sheets = {{TestBytes(16 * kPixels, 1)}, {TestBytes(16 * kPixels, 2)}, {TestBytes(16 * kPixels, 3)}};
    job.Run();
    EXPECT_EQ(IoThreadTestJob::Shape(job.FrontPackets()), "I4096 P EOP END(0) I4096 P EOP ENDJOB(0)");
}

TEST(IoThreadTest, FailedDownloadWritesExactlyTheThreeLastPackets)
{
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 16);
    job.sheets = {{TestBytes(16 * kPixels, 1)}};
    job.sendFailures = {0x81};
    job.Run();
    const auto packets = job.FrontPackets();
    ASSERT_EQ(IoThreadTestJob::Shape(packets), "S-2005 EOP ENDJOB(0)");
    EXPECT_EQ(packets[2].header.blJobEnd, 1);
    EXPECT_EQ(job.CommandShape(), "SEND81 RELEASE0");
    EXPECT_TRUE(job.t.item.blIOThreadEnded);
}

TEST(IoThreadTest, FailureOfTheEngineItselfIsNeverReportedAsSuccess)
{
    // No gamma store: the download fails before any exchange; the report
    // carries the engine's code, not the transport's 0.
    IoThreadTestJob job;
    job.Request(kScanMethodFeederFront, kPixels, 16);
    delete[] job.t.item.pGammaStore;
    job.t.item.pGammaStore = nullptr;
    job.Run();
    const auto packets = job.FrontPackets();
    ASSERT_EQ(IoThreadTestJob::Shape(packets), "S-2005 EOP ENDJOB(0)");
}

TEST(IoThreadTest, DuplexArrangementProperties)
{
    struct Row {
        DeviceDuplexMode mode;
        const char *expected; // sides, separate, eof, sheets, double, keeps, whole, alternating, drop, rear packets
    };
    const Row rows[] = {
        {1, "0 0 0 1 1 0 0 0 0 0"}, {2, "0 0 0 1 1 0 1 0 1 0"}, {3, "0 0 0 1 1 0 1 0 1 0"},
        {4, "0 0 0 0 0 0 0 1 0 0"}, {5, "0 0 0 0 0 1 0 1 0 0"}, {6, "0 0 1 1 0 0 0 0 0 1"},
        // The second line has no row for 7 and reads it as 0.
        {7, ByLine("2 1 0 1 0 0 0 0 0 1", "2 1 0 1 0 0 0 0 0 0")}, {0, "2 1 0 1 0 0 0 0 0 0"},
        {9, "2 1 0 1 0 0 0 0 0 0"},
    };
    for (const Row &r : rows) {
        const DuplexArrangement a = DuplexArrangementFor(kScanMethodDuplex, r.mode, false);
        char text[64];
        std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d %d", a.readSides, a.separateSidePipes,
                      a.eofSeparatedSides, a.countsSheets, a.doubleLength, a.frontKeepsUnit,
                      a.wholeTransferAtPageEnd, a.alternatingSidePages, a.dropTailAfterContinuousEnd,
                      a.rearPackets);
        EXPECT_STREQ(text, r.expected) << "mode " << r.mode;
    }
    EXPECT_EQ(DuplexArrangementFor(kScanMethodFeederRear, 0, false).readSides, DuplexArrangement::kRearBuffer);
    EXPECT_TRUE(DuplexArrangementFor(kScanMethodFeederFront, 0, true).dropTailAfterContinuousEnd);
}

} // namespace
