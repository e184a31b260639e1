// Page start and end against hand-written packets in the read pipes.
#include "TestLine.h"
#include "WorkerTestJob.h"
#include "engine/PageStartEnd.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <gtest/gtest.h>

using namespace workertest;

namespace {

constexpr int32_t kMultiFeed = -QUIB_MULTI_FEED;

PIPE_PACKET_HEADER Release(uint8_t adf, bool jobEnd, int32_t status = 0, int32_t message = 0)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_END_JOB);
    h.bADFStatus = adf;
    h.blJobEnd = jobEnd ? 1 : 0;
    h.lStatusLong = status;
    h.lMessageStatusLong = message;
    return h;
}

// A page as the I/O thread leaves it in a read pipe: image, page
// information, end of page (counted in), release-unit packet.
void PutPage(CExtPipe *pipe, const Bytes &image, const PIPE_PACKET_HEADER &release, int32_t imageMessage = 0)
{
    PutImage(pipe, image, true, imageMessage);
    PutPageInfo(pipe, PageInfo(16, 4, 64, 16));
    Put(pipe, Header(PIPE_PACKET_EOP));
    pipe->IncreasePageCount();
    Put(pipe, release);
}

class PageJob : public WorkerTestJob {
public:
    explicit PageJob(uint32_t jobPages = 0)
    {
        SCANPARAMETER_UNION u = Request(0x10, 8, 16, 4, 1);
        u.Ver200.JobPages = jobPages;
        SetScan(u);
        item.pFrontReadPipe = NewPipe();
        item.pRearReadPipe = NewPipe();
        item.blJobStarted = true;
        item.blJobActive = true;
        item.bSensorADFStatus = 1;
    }
    // A page taken whole by the application: start, then the page end.
    bool Page()
    {
        EXPECT_TRUE(StartPage(&item));
        ++item.lPagesStarted;
        return EndPage(&item);
    }
    void Cancel()
    {
        KwSectionLock lock(&item.CancelSection);
        item.blCancel = true;
    }
};

TEST(PageEnd, SimplexPagesByTheirReleasePacket)
{
    struct Case {
        const char *what;
        PIPE_PACKET_HEADER release;
        uint32_t jobPages;
        bool result, active, started;
        int32_t status;
    } cases[] = {
        {"paper left", Release(1, false), 0, true, true, true, 0},
        {"feeder empty", Release(0, true), 0, true, false, false, 0},
        // The I/O thread ended the job (a multifeed reported as a message
        // feeds no further sheet) while the feeder still holds paper.
        {"job ended with paper left", Release(1, true), 0, true, false, false, 0},
        {"job page limit with paper left", Release(1, false), 1, true, false, true, 0},
        {"error status", Release(1, true, -2023), 0, false, false, false, -2023},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PageJob job(c.jobPages);
        PutPage(job.item.pFrontReadPipe, Pattern(64), c.release);
        EXPECT_EQ(job.Page(), c.result);
        EXPECT_EQ(job.item.blJobActive.load(), c.active);
        EXPECT_EQ(job.item.blJobStarted.load(), c.started);
        EXPECT_EQ(job.item.lStatus.load(), c.status);
        EXPECT_EQ(Held(job.item.pFrontReadPipe), 0);
        EXPECT_EQ(job.item.pFrontReadPipe->GetSizes().pageCount, 0u);
        EXPECT_EQ(job.item.dwAPEndPage, 1u);
    }
}

TEST(PageEnd, ThirdPageOfAThreePageJobEndsIt)
{
    PageJob job(3);
    for (int page = 1; page <= 3; ++page) {
        PutPage(job.item.pFrontReadPipe, Pattern(64, page), Release(1, false));
        EXPECT_TRUE(job.Page());
        EXPECT_EQ(job.item.blJobActive.load(), page < 3) << page;
    }
}

// The second line counts every page it ends; the first only in the
// end-of-file flow.
TEST(PageEnd, PagesWithoutAnEndOfFileCountByLine)
{
    PageJob job(5);
    for (int page = 1; page <= 3; ++page) {
        PutPage(job.item.pFrontReadPipe, Pattern(64, page), Release(1, false));
        EXPECT_TRUE(job.Page());
    }
    EXPECT_EQ(job.item.dwEOFPageCount, ByLine(0u, 3u));
    EXPECT_EQ(job.item.dwAPEndPage, 3u);
}

// A page an end of file cut takes the end-of-file flow: dwAPEndPage from the
// end-of-file count (here ahead of the pages started). The second line
// leaves the flow after that page; the first keeps every later page in it.
TEST(PageEnd, PageCutByAnEndOfFileEndsInTheEndOfFileFlow)
{
    PageJob job(5);
    job.item.dwEOFPageCount = 10;
    if constexpr (QTX_TEST_LINE == 2)
        job.item.blSplitPageEnded = true;
    else
        job.item.blEOFSeen = true;
    PutPage(job.item.pFrontReadPipe, Pattern(64, 1), Release(1, false));
    EXPECT_TRUE(job.Page());
    EXPECT_EQ(job.item.dwAPEndPage, 11u);
    EXPECT_FALSE(job.item.blSplitPageEnded);

    PutPage(job.item.pFrontReadPipe, Pattern(64, 2), Release(1, false));
    EXPECT_TRUE(job.Page());
    EXPECT_EQ(job.item.dwEOFPageCount, 12u);
    EXPECT_EQ(job.item.dwAPEndPage, ByLine(12u, 2u));
}

TEST(PageEnd, CancelWaitsForTheJobsLastPacket)
{
    PageJob job;
    CExtPipe *front = job.item.pFrontReadPipe;
    PutPage(front, Pattern(64), Release(1, false));
    PutPage(front, Pattern(64, 9), Release(1, false, -2010));
    PutJobEnd(front);
    ASSERT_TRUE(StartPage(&job.item));
    ++job.item.lPagesStarted;
    job.Cancel();
    EXPECT_TRUE(EndPage(&job.item));  // the job's last packet carries no error
    EXPECT_EQ(Held(front), 0);
    EXPECT_FALSE(job.item.blJobActive);
    EXPECT_FALSE(job.item.blJobStarted);
}

TEST(PageEnd, ContinuousPagesReadNoPacket)
{
    PageJob job;
    job.item.blContinuousScan = true;
    PutPage(job.item.pFrontReadPipe, Pattern(64), Release(1, false));
    EXPECT_TRUE(job.Page());
    EXPECT_TRUE(job.item.blJobActive);
    EXPECT_GT(Held(job.item.pFrontReadPipe), 0);
    job.item.bSensorADFStatus = 0;
    EXPECT_TRUE(job.Page());
    EXPECT_FALSE(job.item.blJobActive);
}

// A page-by-page duplex sheet: the front page's end hands over to the rear
// page, whose start and end take the rear path.
TEST(PageEnd, DuplexSheetFrontThenRearPage)
{
    PageJob job;
    job.item.blRearPage = true;
    job.item.blEOFDuplexRearPipe = false;
    CExtPipe *front = job.item.pFrontReadPipe;
    PutPage(front, Pattern(64), Release(1, false));
    EXPECT_TRUE(job.Page());
    EXPECT_TRUE(job.item.blRearPageOfSheet);
    EXPECT_EQ(job.item.bRearADFStatus, 1);
    EXPECT_EQ(job.item.dwFrontPageBytes, 64u);

    ASSERT_TRUE(StartPage(&job.item));
    EXPECT_EQ(job.item.dwReaderState, kReaderRearPage);
    ++job.item.lPagesStarted;
    EXPECT_TRUE(EndPage(&job.item));
    EXPECT_FALSE(job.item.blRearPageOfSheet);
    EXPECT_TRUE(job.item.blJobActive);
}

// The front page's release packet ends the job with paper left: the rear
// page of the sheet still follows, no further sheet does.
TEST(PageEnd, JobEndedOnTheFrontPageTakesOnlyTheSheetsRearPage)
{
    PageJob job;
    job.item.blRearPage = true;
    job.item.blEOFDuplexRearPipe = false;
    PutPage(job.item.pFrontReadPipe, Pattern(64), Release(1, true));
    EXPECT_TRUE(job.Page());
    EXPECT_TRUE(job.item.blRearPageOfSheet);
    EXPECT_TRUE(job.item.blJobActive);
    EXPECT_FALSE(job.item.blJobStarted);

    EXPECT_TRUE(job.Page());
    EXPECT_FALSE(job.item.blRearPageOfSheet);
    EXPECT_FALSE(job.item.blJobActive);
}

// Arrangement 6: the rear side is a page of its own in the rear pipe; its
// end of page is counted off the rear pipe.
TEST(PageEnd, EndOfFileRearPageCountsOffTheRearPipe)
{
    PageJob job;
    job.item.blRearPage = true;
    job.item.blEOFDuplexRearPipe = true;
    CExtPipe *front = job.item.pFrontReadPipe;
    CExtPipe *rear = job.item.pRearReadPipe;
    PutPage(front, Pattern(64), Release(1, false));
    PutPage(rear, Pattern(64, 5), Release(0, true));
    EXPECT_TRUE(job.Page());
    ASSERT_TRUE(job.item.blRearPageOfSheet);
    EXPECT_EQ(job.item.dwAPEndPage, 1u);  // the end-of-file flow counts ended pages
    EXPECT_TRUE(job.Page());
    EXPECT_EQ(job.item.dwAPEndPage, 2u);
    EXPECT_EQ(front->GetSizes().pageCount, 0u);
    EXPECT_EQ(rear->GetSizes().pageCount, 0u);
    EXPECT_EQ(Held(rear), 0);
    // The rear pipe's last packet ended the job's threads: the job ends with
    // this page, since a further page would wait for packets no thread
    // writes.
    EXPECT_FALSE(job.item.blJobStarted);
    EXPECT_FALSE(job.item.blJobActive);
}

TEST(PageEnd, CancelOnTheRearPageOfAnEndOfFileJobDrainsTheFrontFirst)
{
    PageJob job;
    job.item.blRearPage = true;
    job.item.blEOFDuplexRearPipe = true;
    CExtPipe *front = job.item.pFrontReadPipe;
    CExtPipe *rear = job.item.pRearReadPipe;
    PutPage(front, Pattern(64), Release(1, false));
    EXPECT_TRUE(job.Page());
    // The next sheet's front is in the front pipe; the rear pipe ends the job.
    PutPage(front, Pattern(64, 3), Release(1, false));
    PutPage(rear, Pattern(64, 5), Release(1, true, -2010));
    ASSERT_TRUE(StartPage(&job.item));
    ++job.item.lPagesStarted;
    job.Cancel();
    EXPECT_FALSE(EndPage(&job.item));
    EXPECT_EQ(Held(front), 0);
    EXPECT_EQ(Held(rear), 0);
    EXPECT_FALSE(job.item.blJobActive);
}

// A multifeed on the front page of a duplex sheet, by how it is reported
// and the model's style: what the front page's stop and the rear page's
// stop report.
TEST(PageEnd, DuplexMultifeedForwarding)
{
    struct Case {
        const char *what;
        bool asMessage;
        int32_t style;
        bool frontResult, frontStopMessage, rearFollows;
        bool rearResult, rearStopMessage;
        int32_t rearStatus, rearMessage;
    } cases[] = {
        {"status, style 0", false, 0, false, false, false, false, false, 0, 0},
        {"status, style 1", false, 1, true, false, true, false, false, kMultiFeed, 0},
        {"status, style 2", false, 2, false, false, false, false, false, 0, 0},
        {"message, style 0", true, 0, true, true, true, true, false, 0, 0},
        {"message, style 1", true, 1, true, false, true, true, true, 0, kMultiFeed},
        {"message, style 2", true, 2, true, true, true, true, true, 0, kMultiFeed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PageJob job;
        job.model->multiFeedStyle = c.style;
        job.item.blRearPage = true;
        PIPE_PACKET_HEADER release = c.asMessage ? Release(1, false, 0, kMultiFeed)
                                                 : Release(1, true, kMultiFeed);
        PutPage(job.item.pFrontReadPipe, Pattern(64), release);
        EXPECT_EQ(job.Page(), c.frontResult);
        EXPECT_EQ(job.item.blStopWithMessage, c.frontStopMessage);
        EXPECT_EQ(job.item.blRearPageOfSheet, c.rearFollows);
        if (!c.rearFollows) {
            EXPECT_FALSE(job.item.blJobActive);
            continue;
        }
        // The application reports the front page, then takes the rear page.
        job.item.blStopWithMessage = false;
        job.item.lStatus = 0;
        job.item.lMessage = 0;
        EXPECT_EQ(job.Page(), c.rearResult);
        EXPECT_EQ(job.item.lStatus.load(), c.rearStatus);
        EXPECT_EQ(job.item.lMessage.load(), c.rearMessage);
        EXPECT_EQ(job.item.blStopWithMessage, c.rearStopMessage);
    }
}

// The read thread's dump names come from the page start, above debug level
// 2 only; no log folder is set up here, so no file is touched.
TEST(PageStart, NamesTheApplicationDumpsOfThePageAboutToStart)
{
    struct Case {
        const char *what;
        uint32_t level;
        const char *serial;
        uint32_t scanMode;
        int32_t pagesStarted;
        bool continuous, rearPage;
        const char *front, *rear;
    } cases[] = {
        {"raw, first page", 3, "SN0001", 0x10, 0, false, false, "SN0001-APRawFront001.raw",
         "SN0001-APRawRear001.raw"},
        {"JPEG colour", 3, "SN0001", 0x03000004, 4, false, false, "SN0001-APRawFront005.jpg",
         "SN0001-APRawRear005.jpg"},
        {"JPEG grey", 4, "SN0001", 0x06000002, 1, false, false, "SN0001-APRawFront002.jpg",
         "SN0001-APRawRear002.jpg"},
        {"YCC is raw", 3, "SN0001", 0x02000004, 0, false, false, "SN0001-APRawFront001.raw",
         "SN0001-APRawRear001.raw"},
        {"JBIG is raw", 3, "SN0001", 0x07000001, 0, false, false, "SN0001-APRawFront001.raw",
         "SN0001-APRawRear001.raw"},
        {"rear page of a sheet", 3, "SN0001", 0x10, 1, false, true, "SN0001-APRawFront002.raw",
         "SN0001-APRawRear002.raw"},
        {"continuous job", 3, "SN0001", 0x10, 0, true, false, "SN0001-APRawFront001.raw",
         "SN0001-APRawRear001.raw"},
        {"device serial made safe", 3, "../x y/z", 0x10, 0, false, false, "_._x_y_z-APRawFront001.raw",
         "_._x_y_z-APRawRear001.raw"},
        {"no dumps at level 2", 2, "SN0001", 0x10, 0, false, false, "", ""},
    };
    const uint32_t level = gdwDebugLevel;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PageJob job;
        job.SetScan(Request(c.scanMode, 8, 16, 4, 1));
        std::strcpy(job.item.DeviceInformation.szSerialNumber, c.serial);
        job.item.lPagesStarted = c.pagesStarted;
        job.item.blContinuousScan = c.continuous;
        job.item.blRearPageOfSheet = c.rearPage;
        gdwDebugLevel = c.level;
        EXPECT_TRUE(StartPage(&job.item));
        gdwDebugLevel = level;
        EXPECT_STREQ(job.item.szAPRawFrontName, c.front);
        EXPECT_STREQ(job.item.szAPRawRearName, c.rear);
    }
}

}  // namespace
