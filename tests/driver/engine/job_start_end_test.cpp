// Whole jobs through the job start, the page start and end and the job
// end, with the real worker threads behind the scripted feeder; refusals
// and failed starts, each undone by the job end.
#include "StartedJob.h"
#include "TestLine.h"
#include "engine/JobStartEnd.h"
#include "engine/PageStartEnd.h"
#include "engine/ReadScan.h"
#include "engine/ScanCancel.h"
#include "pipeline/GeometryStages.h"
#include "pipeline/ImageProcessStageTable.h"
#include "pipeline/PipeMemoryInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPixels = 256;

bool EndsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void ExpectJobUndone(StartedJob &job)
{
    const CScannerManagerScannerItem &item = job.t.item;
    EXPECT_EQ(item.hIOThread, pthread_t{0});
    EXPECT_EQ(item.hImageProcessThread, pthread_t{0});
    EXPECT_EQ(item.hDeDuplexThread, pthread_t{0});
    EXPECT_EQ(item.pJobBuffer, nullptr);
    EXPECT_EQ(item.pAPBuffer, nullptr);
    for (CExtPipe *p : item.pJobPipes)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(item.pFrontReadPipe, nullptr);
    EXPECT_TRUE(EndsWith(job.CommandShape(), "RELEASE2")) << job.CommandShape();
}

void RunTwoSheetJob(StartedJob &job, const std::vector<uint8_t> &a, const std::vector<uint8_t> &b,
                    bool fileMode = false, uint32_t pixels = kPixels)
{
    CScannerManagerScannerItem &item = job.t.item;
    job.Request(kScanMethodFeederFront, pixels, 40);
    job.sheets = {{a}, {b}};
    ASSERT_TRUE(StartJob(&item)) << item.lStatus;
    EXPECT_TRUE(item.blJobStarted);
    EXPECT_TRUE(item.blJobActive);
    EXPECT_EQ(item.pFrontIOPipe->GetSizes().fileMode, fileMode);
    EXPECT_EQ(job.ReadPage(), a);
    EXPECT_TRUE(EndPage(&item));
    EXPECT_TRUE(item.blJobActive);  // paper is left
    EXPECT_EQ(job.ReadPage(), b);
    EXPECT_TRUE(EndPage(&item));
    EXPECT_FALSE(item.blJobActive);  // the feeder is empty
    EXPECT_TRUE(EndJob(&item));
    ExpectJobUndone(job);
    const std::string commands = job.CommandShape();
    EXPECT_EQ(commands.rfind("RESERVE2 MEDIA READA0 WINDOW", 0), 0u) << commands;
}

TEST(JobStartEnd, TwoSheetsEndOnTheEmptyFeeder)
{
    StartedJob job;
    RunTwoSheetJob(job, TestBytes(40 * kPixels, 3), TestBytes(40 * kPixels, 9));
}

// Lines of 300 bytes do not divide the 4096-byte transfer unit: the device
// is read in whole lines, so the page end's rounding to whole lines keeps
// every byte.
TEST(JobStartEnd, LinesThatDoNotDivideTheTransferArriveWhole)
{
    StartedJob job;
    RunTwoSheetJob(job, TestBytes(40 * 300, 6), TestBytes(40 * 300, 7), false, 300);
    EXPECT_EQ(job.t.item.dwReadBlockSize, 13u * 300);
}

TEST(JobStartEnd, PipesInFileModeDeliverTheSameBytes)
{
    char path[] = "/tmp/qtx-meminfo-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "MemFree: 1 kB\nBuffers: 0 kB\nCached: 0 kB\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    SetPipeMemInfoPath(path);
    {
        StartedJob job;
        RunTwoSheetJob(job, TestBytes(40 * kPixels, 4), TestBytes(40 * kPixels, 8), true);
    }
    SetPipeMemInfoPath(nullptr);
    unlink(path);
}

// Refusals of the job start: each leaves lStatus, starts no thread, and the
// job end still releases the unit and the I/O lock. A cancel that reaches
// the driver while the feeder check waits, whose answer still comes, ends
// the start as well.
TEST(JobStartEnd, RefusedStartsAreUndoneByTheJobEnd)
{
    struct Case {
        const char *what;
        uint16_t method;
        uint16_t ctrlMode;
        uint8_t arrangement;
        uint16_t demuxBlock;
        bool paper;
        int32_t status;
        bool cancelAtFeederCheck = false;
    } cases[] = {
        {"no paper", kScanMethodFeederFront, 0, 0, 0, false, -QUIB_NO_PAPER_IN_ADF},
        {"interleaved without block size", kScanMethodDuplex, 0, 1, 0, true, -QUIB_PARAMETER_CHECK_ERROR},
        {"continuous duplex", kScanMethodDuplex, 4, 7, 0, true, -QUIB_PARAMETER_CHECK_ERROR},
        {"continuous with single-side arrangement", kScanMethodDuplex, 4, 4, 0, true,
         -QUIB_PARAMETER_CHECK_ERROR},
        {"cancelled at the feeder check", kScanMethodFeederFront, 0, 0, 0, true, -QUIB_READ_ABORT,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StartedJob job;
        job.Request(c.method, kPixels, 40);
        job.SetCtrlMode(c.ctrlMode);
        job.duplexReply = c.arrangement;
        job.t.model->duplexMode = c.arrangement;
        job.t.model->demuxBlock = c.demuxBlock;
        if (c.paper)
            job.sheets = {{TestBytes(40 * kPixels, 1)}};
        CScannerManagerScannerItem &item = job.t.item;
        if (c.cancelAtFeederCheck) {
            job.answerFirst = [&item, lampAndDuplex = job.answerFirst](const ScriptedIo::Exchange &e,
                                                                       ScriptedIo::Reply *r) {
                if (e.Opcode() == KW_OP_MEDIA_CHECK)
                    DoCancel(&item);
                return lampAndDuplex(e, r);
            };
        }
        EXPECT_FALSE(StartJob(&item));
        EXPECT_EQ(item.lStatus, c.status);
        EXPECT_FALSE(item.blJobStarted);
        EXPECT_FALSE(item.blJobActive);
        EXPECT_TRUE(EndJob(&item));
        ExpectJobUndone(job);
    }
}

// The duplex flags come from each job's own report: after an arrangement-6
// job, a report the line has no row for (7 on the second line, above 7 on
// both) scans as arrangement 0.
TEST(JobStartEnd, ArrangementFlagsComeFromEachJobsReport)
{
    struct Case {
        uint8_t arrangement;
        bool demux, eofRearPipe, twoSided;
        uint32_t duplexMode;
    } cases[] = {
        {0, false, false, false, 0},
        {7, false, false, ByLine(true, false), ByLine(7u, 0u)},
        {9, false, false, false, ByLine(9u, 0u)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.arrangement));
        StartedJob job;
        CScannerManagerScannerItem &item = job.t.item;
        const auto start = [&](uint8_t arrangement) {
            job.Request(kScanMethodDuplex, kPixels, 40);
            job.duplexReply = arrangement;
            job.t.model->duplexMode = arrangement;
            // Added, not replaced: the first job may have fed its sheet.
            job.sheets.push_back({TestBytes(40 * kPixels, arrangement)});
            return StartJob(&item);
        };
        ASSERT_TRUE(start(6)) << item.lStatus;
        EXPECT_TRUE(item.blEOFDuplexRearPipe);
        EXPECT_TRUE(EndJob(&item));
        item.blJobStarted = false;  // as the job's last page end leaves it
        ASSERT_TRUE(start(c.arrangement)) << item.lStatus;
        EXPECT_TRUE(item.blRearPage);
        EXPECT_EQ(item.blDeMuxDuplex, c.demux);
        EXPECT_EQ(item.blEOFDuplexRearPipe, c.eofRearPipe);
        EXPECT_EQ(item.bTwoSideRead, c.twoSided);
        EXPECT_EQ(item.dwDuplexMode, c.duplexMode);
        EXPECT_TRUE(EndJob(&item));
        ExpectJobUndone(job);
    }
}

TEST(JobStartEnd, SecondStartOfAStartedJobOnlyMarksItActive)
{
    StartedJob job;
    CScannerManagerScannerItem &item = job.t.item;
    job.Request(kScanMethodFeederFront, kPixels, 40);
    job.sheets = {{TestBytes(40 * kPixels, 2)}};
    ASSERT_TRUE(StartJob(&item));
    const size_t exchanges = job.t.io->ExchangeCount();
    item.blJobActive = false;
    EXPECT_TRUE(StartJob(&item));
    EXPECT_TRUE(item.blJobActive);
    EXPECT_EQ(job.ReadPage(), job.sheets[0].bytes);
    EXPECT_TRUE(EndPage(&item));
    EXPECT_TRUE(EndJob(&item));
    EXPECT_GE(job.t.io->ExchangeCount(), exchanges);
    ExpectJobUndone(job);
}

// A page-mode job ended after its first page: the I/O thread waits for a
// page start that never comes; the job end releases it and joins it.
TEST(JobStartEnd, EndWhileThePageModeThreadWaitsReturns)
{
    StartedJob job;
    CScannerManagerScannerItem &item = job.t.item;
    job.t.model->features.insert(kFeaturePageMode);
    job.Request(kScanMethodFeederFront, kPixels, 40);
    job.SetCtrlMode(1);
    job.sheets = {{TestBytes(40 * kPixels, 2)}, {TestBytes(40 * kPixels, 3)}};
    ASSERT_TRUE(StartJob(&item));
    EXPECT_EQ(job.ReadPage(), job.sheets[0].bytes);
    EXPECT_TRUE(EndPage(&item));
    EXPECT_TRUE(item.blJobActive);
    EndJob(&item);
    ExpectJobUndone(job);
}

// A job with a stage chain: its first page passes the image-process
// thread; the job ends with a sheet left, so the job end cancels the I/O
// thread and joins every thread.
TEST(JobStartEnd, ChainJobEndedWithPaperLeftJoinsEveryThread)
{
    StartedJob job;
    CScannerManagerScannerItem &item = job.t.item;
    static CImageProcess_Parameter_ModifyWidth sameWidth = {kPixels, kPixels, 0};
    job.t.model->imageList = {{kStageModifyWidth, &sameWidth}};
    job.Request(kScanMethodFeederFront, kPixels, 40);
    job.sheets = {{TestBytes(40 * kPixels, 2)}, {TestBytes(40 * kPixels, 3)}, {TestBytes(40 * kPixels, 4)}};
    ASSERT_TRUE(StartJob(&item)) << item.lStatus;
    EXPECT_NE(item.hImageProcessThread, pthread_t{0});
    EXPECT_NE(item.pFrontIOPipe, item.pFrontReadPipe);
    EXPECT_EQ(job.ReadPage(), job.sheets[0].bytes);
    EXPECT_TRUE(EndPage(&item));
    EXPECT_TRUE(EndJob(&item));
    ExpectJobUndone(job);
}

// The job end while the I/O thread is inside an image transfer that the
// device answers only after the job end has begun: the job end cancels,
// then waits for that transfer and the thread before it frees the job
// buffer the transfer writes into (under ASan a write after the free
// would show).
TEST(JobStartEnd, EndDuringATransferReturnsAfterIt)
{
    StartedJob job;
    CScannerManagerScannerItem &item = job.t.item;
    job.Request(kScanMethodFeederFront, kPixels, 40);
    job.sheets = {{TestBytes(40 * kPixels, 5)}};
    std::mutex gate;
    std::condition_variable changed;
    bool held = false, released = false;
    job.onImageRead = [&](uint32_t reads) {
        if (reads != 0)
            return;
        std::unique_lock<std::mutex> lock(gate);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    ASSERT_TRUE(StartJob(&item)) << item.lStatus;
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; }));
    }

    std::future<bool> ending = std::async(std::launch::async, [&] { return EndJob(&item); });
    // The job end has begun once it has told the I/O thread to stop.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!item.IsCancelled() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(item.IsCancelled());
    EXPECT_EQ(ending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the job end returned while the transfer was under way";
    {
        std::lock_guard<std::mutex> lock(gate);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(ending.get());
    ExpectJobUndone(job);
}

}  // namespace
