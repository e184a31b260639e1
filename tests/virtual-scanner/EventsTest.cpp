// Scripted sheet events appear at the scripted place, and the scanner's
// checks of the host's job order show up as transcript errors.
#include "ScanHost.h"

namespace vscantest {
namespace {

class EventsTest : public VscanTest {
protected:
    // Opens the profile and starts a job with the given method and ultrasonic flag. The defaults
    // are method 1 with ultrasonic on.
    void Start(const std::string &profile, uint16_t method = 1, bool ultrasonic = true)
    {
        Open(profile);
        host_ = std::make_unique<ScanHost>(link());
        WindowSpec w;
        w.method = method;
        w.ultrasonic = ultrasonic;
        host_->StartJob(w, FlatTables(8));
    }
    ScanHost &host() { return *host_; }
    // The same 44-byte sense request as in CommandsTest; the code is bytes 7–8.
    uint16_t SenseCode()
    {
        std::array<uint8_t, 12> b = Block(0xE3);
        b[10] = 44;
        const Bytes s = link().Exchange(b, 44).data;
        return static_cast<uint16_t>(s[7] << 8 | s[8]);
    }
    std::unique_ptr<ScanHost> host_;
};

// The event's profile name, and the sense key and code its transfer must report.
struct TransferEvent {
    const char *name;
    uint8_t key;
    uint16_t code;
};

void PrintTo(const TransferEvent &e, std::ostream *os)
{
    *os << e.name;
}

class TransferEventTest : public EventsTest, public ::testing::WithParamInterface<TransferEvent> {};

TEST_P(TransferEventTest, AppearsAtTheScriptedTransferWithItsData)
{
    // "event = front 2 <name>" puts the event on the front's second transfer. That transfer gets
    // status 2 with the event's key and code but still carries a full 64 bytes.
    Start(std::string("[sheet 1]\nevent = front 2 ") + GetParam().name + "\n");
    ASSERT_EQ(host().Reserve(0), 0);
    const Transfer first = host().Read(64);
    const Transfer second = host().Read(64);
    const Transfer third = host().Read(64);
    EXPECT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 2);
    EXPECT_EQ(second.key(), GetParam().key);
    EXPECT_EQ(second.code(), GetParam().code);
    EXPECT_EQ(second.data.size(), 64u);
    EXPECT_EQ(third.status, 0);  // the event happens once; the page goes on
    // The page data runs on through the event's transfer.
    Start("");
    ASSERT_EQ(host().Reserve(0), 0);
    host().Read(64);
    EXPECT_EQ(host().Read(64).data, second.data);
}

INSTANTIATE_TEST_SUITE_P(Events, TransferEventTest,
                         ::testing::Values(TransferEvent{"multifeed", 3, 0x8005}, TransferEvent{"skew", 3, 0x801C},
                                           TransferEvent{"jam", 3, 0x8001}, TransferEvent{"cover-open", 2, 0x8002},
                                           TransferEvent{"cancel-button", 11, 0x0000},
                                           TransferEvent{"busy", 2, 0x9000}, TransferEvent{"warming-up", 2, 0x0000},
                                           TransferEvent{"sense 5 0x1234", 5, 0x1234}));

struct EndCase {
    const char *end;
    uint16_t code;
};

void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.end;
}

class PageEndTest : public EventsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PageEndTest, TheLastTransferReportsTheEndKind)
{
    Start(std::string("[sheet 1]\nfront.end = ") + GetParam().end + "\n");
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> page = host().ReadPage(512);
    EXPECT_EQ(page.back().code(), GetParam().code);
    // The last transfer also reports a nonzero end size.
    EXPECT_GT(page.back().endSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ends, PageEndTest,
                         ::testing::Values(EndCase{"page", 0x8004}, EndCase{"multifeed", 0x8016},
                                           EndCase{"blank", 0x8021}));

TEST_F(EventsTest, AnEventOnTheLastTransferMovesThePageEndToTheNextRead)
{
    Start("");
    ASSERT_EQ(host().Reserve(0), 0);
    // The first run counts the transfers of a plain page, and the second scripts a multifeed on
    // that last one. That transfer reports 0x8005, and the ordinary 0x8004 end moves to the
    // following read with end size 0.
    const size_t transfers = host().ReadPage(256).size();
    Start("[sheet 1]\nevent = front " + std::to_string(transfers) + " multifeed\n");
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> page = host().ReadPage(256);
    ASSERT_EQ(page.size(), transfers);
    EXPECT_EQ(page.back().code(), 0x8005);
    const Transfer end = host().Read(256);
    EXPECT_EQ(end.code(), 0x8004);
    EXPECT_EQ(end.endSize(), 0u);
}

TEST_F(EventsTest, WithoutUltrasonicDetectionNoMultifeedIsSeen)
{
    // With ultrasonic off, all three multifeed scripts are ignored. The first transfer is good,
    // the page ends plainly and the release succeeds.
    Start("[sheet 1]\nevent = front 1 multifeed\nfront.end = multifeed\nevent = release multifeed\n", 1, false);
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> page = host().ReadPage(256);
    ASSERT_GT(page.size(), 1u);
    EXPECT_EQ(page.front().status, 0);
    EXPECT_EQ(page.back().code(), 0x8004);
    EXPECT_EQ(host().Release(0), 0);
}

TEST_F(EventsTest, MultifeedOrSkewAtTheRelease)
{
    for (const char *event : {"multifeed", "skew"}) {
        Start(std::string("[sheet 1]\nevent = release ") + event + "\n");
        ASSERT_EQ(host().Reserve(0), 0);
        host().ReadPage(4096);
        // A scripted release event makes Release(0) answer status 2 with the event's sense code; a
        // following Release(2) answers good.
        EXPECT_EQ(host().Release(0), 2) << event;
        EXPECT_EQ(SenseCode(), std::string(event) == "multifeed" ? 0x8005 : 0x801C);
        EXPECT_EQ(host().Release(2), 0);
    }
}

TEST_F(EventsTest, AnEventAtTheReserveLeavesTheSheetInTheFeeder)
{
    Start("[sheet 1]\nevent = reserve busy\n");
    // A failed reserve leaves the sheet counted in the feeder. The retry then feeds it.
    EXPECT_EQ(host().Reserve(0), 2);
    EXPECT_EQ(SenseCode(), 0x9000);
    EXPECT_EQ(vscan_sheets_left(0), 1);
    EXPECT_EQ(host().Reserve(0), 0);
    EXPECT_EQ(vscan_sheets_left(0), 0);
}

TEST_F(EventsTest, AStalledTransferTimesOut)
{
    Start("[sheet 1]\nevent = front 1 stall\n");
    ASSERT_EQ(host().Reserve(0), 0);
    // The third argument is a 100 ms timeout, so the stalled transfer reports timedOut. The
    // transcript must not record an infinite wait.
    const Transfer t = host().Read(512, 0x00, 100);
    EXPECT_TRUE(t.timedOut);
    EXPECT_FALSE(vscan_has_error("infinite wait"));
}

TEST_F(EventsTest, AReleaseInTheMiddleOfASheetEjectsIt)
{
    Start("[scanner]\nsheets = 2\n");
    ASSERT_EQ(host().Reserve(0), 0);
    host().Read(64);
    // Releasing after a single read ejects the sheet. The transcript note records that it left
    // before its last page.
    EXPECT_EQ(host().Release(1), 0);
    EXPECT_NE(std::string(Exchanges().back().note).find("ejected before its last page"), std::string::npos);
    // The next reservation feeds the second sheet, whose page is whole.
    ASSERT_EQ(host().Reserve(0), 0);
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(host().ReadPage(4096).back().code(), 0x8004);
}

TEST_F(EventsTest, ImageReadsOutsideTheirPlaceAreRecorded)
{
    Open();
    // No job is started here. The transcript is cleared between stages, so each check sees only
    // that stage's error.
    ScanHost h(link());
    h.Read(64);
    EXPECT_EQ(vscan_has_error("image READ outside a job"), 1);

    vscan_transcript_clear();
    // Reserve(2) and SetWindow with no Reserve(0) put the read outside the unit-0 reservation.
    EXPECT_EQ(h.Reserve(2), 0);
    EXPECT_EQ(h.SetWindow(WindowSpec{}), 0);
    h.Read(64);
    EXPECT_EQ(vscan_has_error("image READ outside RESERVE UNIT 0 ... RELEASE UNIT"), 1);
    EXPECT_EQ(h.Release(2), 0);

    // A new job needs its own window before its first image READ.
    vscan_transcript_clear();
    // After a new Reserve(2), a Reserve(0) with no SetWindow since then makes the read come before
    // the job's window.
    EXPECT_EQ(h.Reserve(2), 0);
    EXPECT_EQ(h.Reserve(0), 0);
    h.Read(64);
    EXPECT_EQ(vscan_has_error("image READ before SET WINDOW in this job"), 1);
}

TEST_F(EventsTest, TheRearOfArrangement4AfterTheFrontsReleaseIsInPlace)
{
    // Method 4 on the default arrangement 4: the rear read after the front's release must raise no
    // transcript error.
    Start("", 4);
    ASSERT_EQ(host().Reserve(0), 0);
    host().ReadPage(4096);
    EXPECT_EQ(host().Release(0), 0);
    host().ReadPage(4096);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(EventsTest, OtherArrangementsMayNotReleaseBetweenTheSides)
{
    // With arrangement 5, the release after the front ejects the sheet, so the next read is
    // outside any reservation.
    Start("[scanner]\nduplex-arrangement = 5\n", 4);
    ASSERT_EQ(host().Reserve(0), 0);
    host().ReadPage(4096);
    EXPECT_EQ(host().Release(0), 0);  // ejects the sheet
    host().Read(64);
    EXPECT_EQ(vscan_has_error("image READ outside RESERVE UNIT 0"), 1);
}

}  // namespace
}  // namespace vscantest
