// Page mode through the exports against the virtual scanner: after every
// page the I/O thread waits for the next KWStartScan before it feeds the
// next sheet. A release that comes early (a cancel before the thread
// waits) is kept, one that belongs to no page (the continuation of a page
// cut by an end of file, a cancel outside a job) is never posted or is
// dropped by the next KWStartJob. A duplex job stopped after any number
// of pages has fed no sheet beyond them.
#include "ScanJobFixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kPageModeReserveUnit = 0xE6;

class PageMode : public ScanJob {
protected:
    static SCANPARAMETER_VER200 PageModeRequest(uint32_t pixels = 400, uint32_t lines = 500)
    {
        SCANPARAMETER_VER200 request = Request(kJpegGrey, kFeederFront, pixels, lines);
        request.CtrlMode |= kCtrlPageMode;
        return request;
    }

    // RESERVE UNIT 0 exchanges (a sheet fed) so far.
    static int SheetsFed()
    {
        int fed = 0;
        for (const vscan_exchange& e : Exchanges())
            if (e.command[0] == kPageModeReserveUnit && e.command[11] == 0)
                ++fed;
        return fed;
    }

    // The I/O thread of the running job waits for the next page's start.
    bool IOThreadWaits()
    {
        CScannerManagerScannerItem* item = Item(handle);
        return Receiver::WaitUntil([&] { return item->blIOThreadWaiting.load(); });
    }
};

TEST_F(PageMode, ThreeSheetsOneReleaseEach)
{
    handle = OpenFirst("[scanner]\nsheets = 3\n");
    StartJob(PageModeRequest());
    for (int sheet = 1; sheet <= 3; ++sheet) {
        EXPECT_EQ(WaitPage(), -2022) << sheet;
        if (sheet < 3) {
            EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
            ASSERT_TRUE(IOThreadWaits()) << sheet;
            EXPECT_EQ(SheetsFed(), sheet) << "the next sheet waits for its KWStartScan";
            StartPage();
        }
    }
    EXPECT_FALSE(NextPage());
    EndJob();
    EXPECT_EQ(receiver.Count(), 3u);
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
}

// A preview: one page, then its stop and the job's stop at once, sheets
// left. The job's cancel may come before the I/O thread waits; it must
// still end the job, and no second sheet is fed.
TEST_F(PageMode, PreviewStopsNeverHangNorFeedASecondSheet)
{
    constexpr int kRounds = 200;
    handle =
        OpenFirst("[scanner]\npage-cache = yes\nsheets = " + std::to_string(kRounds + 1) + "\n");
    const SCANPARAMETER_VER200 request = PageModeRequest(64, 64);
    for (int round = 1; round <= kRounds; ++round) {
        receiver.Clear();
        StartJob(request);
        ASSERT_EQ(WaitPage(), -2022) << round;
        EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
        EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
        ASSERT_FALSE(Item(handle)->blJobActive) << round;
        ASSERT_EQ(vscan_sheets_left(0), kRounds + 1 - round) << "one sheet per preview";
    }
    EXPECT_EQ(vscan_error_count(), 0u);
}

// The KWStartScan that goes on with a page cut by an end of file posts no
// release: the next sheet still waits for the next page's start.
TEST_F(PageMode, TheRestOfACutPageReleasesNothing)
{
    handle = OpenFirst("[scanner]\nsheets = 2\n[sheet 1]\nfront.eof = 300\n");
    StartJob(PageModeRequest(400, 800));
    EXPECT_EQ(WaitPage(), -2022);  // the end of file, then the rest
    ASSERT_EQ(receiver.Count(), 2u);
    EXPECT_EQ(receiver.deliveries[0].statuses, std::vector<int32_t>{-2038});
    EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
    ASSERT_TRUE(IOThreadWaits());
    EXPECT_EQ(SheetsFed(), 1);
    EXPECT_EQ(vscan_sheets_left(0), 1);
    StartPage();
    EXPECT_EQ(WaitPage(), -2022);
    EXPECT_EQ(SheetsFed(), 2);
    EXPECT_FALSE(NextPage());
    EndJob();
}

// A cancel outside a job posts a release that no page asked for; the next
// job's start drops it, so that job's second sheet waits for its page.
TEST_F(PageMode, ACancelOutsideAJobReleasesNoPageOfTheNextJob)
{
    handle = OpenFirst("[scanner]\nsheets = 2\n");
    const SCANPARAMETER_VER200 request = PageModeRequest();
    ASSERT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
    EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
    StartJob(request);
    EXPECT_EQ(WaitPage(), -2022);
    EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
    ASSERT_TRUE(IOThreadWaits());
    EXPECT_EQ(SheetsFed(), 1) << "the second sheet waits for its KWStartScan";
    StartPage();
    EXPECT_EQ(WaitPage(), -2022);
    EXPECT_EQ(SheetsFed(), 2);
    EXPECT_FALSE(NextPage());
    EndJob();
    EXPECT_EQ(vscan_error_count(), 0u);
}

// A duplex job that the application stops after some pages has fed the
// sheets of those pages and no more, in every arrangement the scanner can
// report: a sheet's rear page comes from the sheet its front came from, so
// its start must not let the I/O thread feed the next one. The job stops
// as the backend stops a batch whose last page was read whole: the page's
// stop, then the job's. Four sheets in the feeder, so a sheet too many
// could always be fed.
struct EarlyStopCase {
    int arrangement;
    int pages;
};

void PrintTo(const EarlyStopCase& c, std::ostream* os)
{
    *os << "arrangement " << c.arrangement << ", " << c.pages << " pages";
}

class DuplexEarlyStop : public PageMode, public ::testing::WithParamInterface<EarlyStopCase> {
protected:
    static constexpr int kFeederSheets = 4;
    static constexpr uint32_t kSidePixels = 96;

    static int SheetsTaken() { return kFeederSheets - vscan_sheets_left(0); }

    // The I/O thread has come to rest: it waits for a page start that no
    // one gives, or it has ended the job.
    bool IOThreadRests()
    {
        CScannerManagerScannerItem* item = Item(handle);
        return Receiver::WaitUntil(
            [&] { return item->blIOThreadWaiting.load() || item->blIOThreadEnded.load(); });
    }
};

TEST_P(DuplexEarlyStop, FeedsOnlyTheSheetsOfItsPages)
{
    const EarlyStopCase c = GetParam();
    handle = OpenFirst("[scanner]\npage-cache = yes\nsheets = " + std::to_string(kFeederSheets) +
                       "\nduplex-arrangement = " + std::to_string(c.arrangement) + "\n");
    SCANPARAMETER_VER200 request = Request(kJpegGrey, kDuplex, kSidePixels, kSidePixels, 100);
    request.CtrlMode |= kCtrlPageMode;
    StartJob(request);
    for (int page = 1; page <= c.pages; ++page) {
        ASSERT_EQ(WaitPage(), -2022) << "page " << page;
        if (page < c.pages) {
            ASSERT_TRUE(NextPage()) << "page " << page;
        }
    }
    EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
    ASSERT_TRUE(IOThreadRests());
    const int sheets = (c.pages + 1) / 2;
    EXPECT_EQ(SheetsTaken(), sheets) << "sheets fed once the last page is stopped";
    EndJob();
    EXPECT_EQ(SheetsTaken(), sheets) << "sheets fed by the job's end";

    // Every page the application took is its sheet's side, in order: at
    // this size a page matches its own side near 57 dB, another side (a
    // label apart) at 37 dB or less.
    ASSERT_EQ(receiver.deliveries.size(), static_cast<size_t>(c.pages));
    for (int i = 0; i < c.pages; ++i) {
        const Delivery& d = receiver.deliveries[i];
        EXPECT_EQ(d.statuses, std::vector<int32_t>{-2022}) << "page " << i + 1;
        EXPECT_GT(qtxtest::Psnr(Decode(d), Expected(i / 2 + 1, i % 2, kSidePixels, kSidePixels, 1)),
                  45.0)
            << "page " << i + 1;
    }
    EXPECT_EQ(vscan_error_count(), 0u);
}

std::vector<EarlyStopCase> EarlyStopCases()
{
    std::vector<EarlyStopCase> cases;
    for (int arrangement = 0; arrangement <= 7; ++arrangement)
        for (int pages = 1; pages <= 5; ++pages)
            cases.push_back({arrangement, pages});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Arrangements, DuplexEarlyStop, ::testing::ValuesIn(EarlyStopCases()),
                         [](const ::testing::TestParamInfo<EarlyStopCase>& info) {
                             return "Arrangement" + std::to_string(info.param.arrangement) +
                                    "Pages" + std::to_string(info.param.pages);
                         });

}  // namespace
