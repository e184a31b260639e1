// Cancels of whole jobs through the exports against the virtual scanner:
// a cancel while a page is being transferred (from the page callback and
// from the caller's thread), a cancel between the pages of a page-mode job,
// a cancel after a job that the next job must not see, and a whole job
// whose pipes are files.
#include "ScanJobFixture.h"

#include "BoundedCall.h"
#include "TempDir.h"
#include "engine/ScannerJobState.h"
#include "pipeline/ExtPipe.h"
#include "pipeline/PipeMemoryInfo.h"
#include "pipeline/PipePacket.h"
#include "support/KwThread.h"

#include <cstring>

namespace {

constexpr uint8_t kReserveUnit = 0xE6;
constexpr uint8_t kReleaseUnit = 0xE7;
constexpr uint16_t kImageData = 0x0000;

// The scanner holds image data back and its sheets carry noise, which
// JPEG cannot shrink much: a page of the mid-page cases takes most of a
// second, one transfer a small part of it, so the cancel always comes
// while the page is being transferred.
std::string PacedNoiseProfile(int sheets, const std::string &picture)
{
    std::string profile = "rate = 3000000\n[scanner]\nsheets = " + std::to_string(sheets) + "\n";
    for (int sheet = 1; sheet <= sheets; ++sheet)
        profile += "[sheet " + std::to_string(sheet) + "]\nfront = " + picture + "\n";
    return profile;
}

// An 8-bit grey PNM picture of noise.
void WriteNoisePicture(const std::string &path, uint32_t width, uint32_t height)
{
    std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    uint32_t state = 12345;
    for (uint64_t i = 0; i < uint64_t{width} * height; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 24));
    }
    qtxtest::WriteFile(path, bytes);
}

// A driver call that does not return in time ends the program rather than
// hang the suite.
template <class F>
auto Bounded(const char *what, F f) -> decltype(f())
{
    return BoundedCall(what, std::chrono::seconds(30), f);
}

class ScanCancel : public ScanJob {
protected:
    struct Wire {
        std::vector<int> releases;  // RELEASE UNIT parameters, in order
        int reserves = 0;           // RESERVE UNIT 0: a sheet fed
        uint64_t imageBytes = 0;    // image data read
        size_t imageReadsAfterRelease = 0;
    };

    // What went over the wire since transcript index from.
    static Wire WireSince(size_t from)
    {
        Wire w;
        const std::vector<vscan_exchange> all = Exchanges();
        for (size_t i = from; i < all.size(); ++i) {
            const vscan_exchange &e = all[i];
            if (e.command[0] == kReleaseUnit)
                w.releases.push_back(e.command[11]);
            if (e.command[0] == kReserveUnit && e.command[11] == 0)
                ++w.reserves;
            if (e.command[0] == kRead && GetDeviceWORD(e.command + 3) == kImageData) {
                w.imageBytes += e.data_in_read;
                if (!w.releases.empty())
                    ++w.imageReadsAfterRelease;
            }
        }
        return w;
    }

    void ExpectJobGone()
    {
        CScannerManagerScannerItem *item = Item(handle);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->blJobActive);
        EXPECT_EQ(item->hIOThread, pthread_t{0});
        EXPECT_EQ(item->hImageProcessThread, pthread_t{0});
        EXPECT_EQ(item->hAPReadThread, pthread_t{0});
        EXPECT_EQ(item->pFrontReadPipe, nullptr);
    }
};

// A cancel while the page is being transferred: the I/O thread stops after
// its transfer, ejects the sheet with RELEASE UNIT 1 and ends the job; the
// -2010 report ends the page's deliveries, and the page's and the job's
// stops then find the job over. Each case runs many jobs in a row on one
// device.
TEST_F(ScanCancel, CancelMidPage)
{
    enum class From { Callback, CallerThread };
    struct Case {
        const char *what;
        uint32_t mode;
        uint32_t pixels, lines;
        From from;
    } cases[] = {
        {"raw grey, cancelled from the callback", kRawGrey, 800, 3000, From::Callback},
        {"raw grey, cancelled from the caller's thread", kRawGrey, 800, 3000, From::CallerThread},
        {"grey JPEG, cancelled from the caller's thread", kJpegGrey, 1200, 3000, From::CallerThread},
    };
    constexpr int kRounds = 10;
    constexpr int kSheets = kRounds * 3;
    qtxtest::TempDir dir;
    const std::string picture = dir.file("noise.pgm");
    WriteNoisePicture(picture, 1200, 3000);
    handle = OpenFirst(PacedNoiseProfile(kSheets, picture));
    ASSERT_NE(handle, 0u);
    int sheetsLeft = kSheets;
    for (const Case &c : cases) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round + 1);
            receiver.Clear();
            const size_t mark = vscan_exchange_count();
            SCANPARAMETER_VER200 request = Request(c.mode, kFeederFront, c.pixels, c.lines);
            const uint64_t pageBytes = uint64_t{c.pixels} * c.lines;
            std::atomic<int> cancels{0};
            if (c.from == From::Callback) {
                receiver.onDelivery = [&cancels](DWORD apid, DWORD *h) {
                    if (cancels++ == 0) {
                        EXPECT_EQ(KWStopScan(apid, h, 1), 0);
                    }
                };
            }
            StartJob(request);
            if (c.from == From::CallerThread) {
                // Raw pages: the first block is out; JPEG pages come whole,
                // so the first image transfer on the wire is the mark.
                if (c.mode == kRawGrey)
                    ASSERT_TRUE(Receiver::WaitUntil([&] { return receiver.Count() > 0; }));
                else
                    ASSERT_TRUE(Receiver::WaitUntil([&] { return WireSince(mark).imageBytes > 0; }));
                EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
            }
            ASSERT_TRUE(receiver.WaitEnded());

            {
                std::lock_guard<std::mutex> guard(receiver.lock);
                const Delivery &last = receiver.deliveries.back();
                EXPECT_EQ(last.statuses, std::vector<int32_t>{-2010});
                // A JPEG page is one stream, so its report comes alone; a
                // raw report comes with the read buffer.
                if (c.mode != kRawGrey) {
                    EXPECT_FALSE(last.hasData);
                    EXPECT_EQ(last.size, 0u);
                }
                for (size_t i = 0; i + 1 < receiver.deliveries.size(); ++i) {
                    EXPECT_TRUE(receiver.deliveries[i].statuses.empty()) << "delivery " << i;
                    EXPECT_TRUE(receiver.deliveries[i].hasData) << "delivery " << i;
                }
            }
            // The report went to the callback; the page's end then finds
            // the cycle closed and the job over.
            EXPECT_EQ(Bounded("KWStopScan(0)", [&] { return KWStopScan(kAppId, &handle, 0); }), 0);
            EXPECT_EQ(Bounded("KWStopJob", [&] { return KWStopJob(kAppId, &handle); }), 0);
            ExpectJobGone();

            const Wire wire = WireSince(mark);
            EXPECT_EQ(wire.releases, (std::vector<int>{1, 2})) << "the sheet's release, then the job's";
            EXPECT_EQ(wire.reserves, 1);
            EXPECT_EQ(wire.imageReadsAfterRelease, 0u);
            EXPECT_GT(wire.imageBytes, 0u);
            EXPECT_LT(wire.imageBytes, pageBytes) << "the page was cut short";
            EXPECT_EQ(vscan_sheets_left(0), --sheetsLeft) << "the cancelled sheet is ejected";
            EXPECT_EQ(vscan_error_count(), 0u);
            if (HasFatalFailure() || HasNonfatalFailure())
                return;  // one report, not one per round
        }
    }
}

// A cancel while the page's READ waits on a silent scanner: the wait for
// data that has not begun gives up before the late data comes, the sheet
// is ejected and the job ends; the next job scans the next sheet.
TEST_F(ScanCancel, ACancelCutsTheWaitOfASilentPageRead)
{
    handle = OpenFirst("[scanner]\nsheets = 2\n[fault]\ncommand = READ\ntype = 0\nnth = 1\ndelay-ms = 800\n");
    ASSERT_NE(handle, 0u);
    const SCANPARAMETER_VER200 request = Request(kJpegGrey, kFeederFront, 400, 500);
    receiver.Clear();
    const size_t mark = vscan_exchange_count();
    StartJob(request);
    // Once the page's READ is under way: sent, no byte of it read.
    ASSERT_TRUE(Receiver::WaitUntil([&] {
        const std::vector<vscan_exchange> all = Exchanges();
        return all.size() > mark && all.back().command[0] == kRead &&
               GetDeviceWORD(all.back().command + 3) == kImageData && all.back().data_in_read == 0;
    }));
    EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
    ASSERT_TRUE(receiver.WaitEnded());
    EXPECT_NE(receiver.LastStatus(), -2022) << "the page did not come";
    EXPECT_NE(Bounded("KWStopScan(0)", [&] { return KWStopScan(kAppId, &handle, 0); }), 0);
    EXPECT_EQ(Bounded("KWStopJob", [&] { return KWStopJob(kAppId, &handle); }), 0);
    ExpectJobGone();
    const Wire wire = WireSince(mark);
    EXPECT_EQ(wire.imageBytes, 0u) << "the READ gave up before its data came";
    EXPECT_EQ(wire.releases, (std::vector<int>{1, 2})) << "the sheet's release, then the job's";
    EXPECT_EQ(vscan_sheets_left(0), 1) << "the cancelled sheet is ejected";

    receiver.Clear();
    StartJob(request);
    EXPECT_EQ(WaitPage(), -2022);
    // The page is stopped before the job, as the backend does: a job ended
    // while its I/O thread still finishes the sheet is a cancel.
    EXPECT_FALSE(NextPage()) << "the feeder is empty";
    EndJob();
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
}

// Page mode: after each page the I/O thread waits for the next
// KWStartScan. A cancel there (KWStopScan(1) then KWStopJob, or KWStopJob
// alone) ends the job at once: the waiting thread writes one end-of-job
// packet, no further sheet is fed, the unit is released and the next job
// on the device scans as usual.
TEST_F(ScanCancel, CancelBetweenPagesInPageMode)
{
    struct Case {
        const char *what;
        bool stopScanFirst;
    } cases[] = {
        {"KWStopScan(1), then KWStopJob", true},
        {"KWStopJob alone", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        handle = OpenFirst("[scanner]\nsheets = 3\n");
        ASSERT_NE(handle, 0u);
        receiver.Clear();
        SCANPARAMETER_VER200 request = Request(kJpegGrey, kFeederFront, 400, 500);
        request.CtrlMode |= kCtrlPageMode;
        StartJob(request);
        EXPECT_EQ(WaitPage(), -2022);
        EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
        CScannerManagerScannerItem *item = Item(handle);
        ASSERT_TRUE(item->blJobActive) << "paper is left, the job goes on";
        ASSERT_TRUE(Receiver::WaitUntil([&] { return item->blIOThreadWaiting.load(); }))
            << "the I/O thread waits for the next page";
        const size_t mark = vscan_exchange_count();

        if (c.stopScanFirst) {
            EXPECT_EQ(Bounded("KWStopScan(1)", [&] { return KWStopScan(kAppId, &handle, 1); }), 0);
            // The released thread ends the job with one end-of-job packet,
            // which reaches the read pipe and nothing after it.
            ASSERT_TRUE(Receiver::WaitUntil([&] { return item->blIOThreadEnded.load(); }));
            CExtPipe *pipe = item->pFrontReadPipe;
            ASSERT_NE(pipe, nullptr);
            ASSERT_TRUE(Receiver::WaitUntil(
                [&] { return pipe->GetSizes().data >= static_cast<int64_t>(sizeof(PIPE_PACKET_HEADER)); }));
            uint8_t bytes[sizeof(PIPE_PACKET_HEADER)];
            ASSERT_TRUE(pipe->Read(sizeof bytes, bytes));
            PIPE_PACKET_HEADER header;
            std::memcpy(&header, bytes, sizeof header);
            const int32_t type = header.type;
            const uint8_t jobEnd = header.blJobEnd;
            EXPECT_EQ(type, PIPE_PACKET_END_JOB);
            EXPECT_NE(jobEnd, 0);
            EXPECT_EQ(pipe->GetSizes().data, 0);
            // Back in place for the job's end, which reads it.
            ASSERT_TRUE(pipe->Write(sizeof bytes, bytes));
        }
        EXPECT_EQ(Bounded("KWStopJob", [&] { return KWStopJob(kAppId, &handle); }), 0);
        ExpectJobGone();
        const Wire wire = WireSince(mark);
        EXPECT_EQ(wire.reserves, 0) << "no further sheet is fed";
        EXPECT_EQ(wire.imageBytes, 0u);
        EXPECT_EQ(wire.releases, std::vector<int>{2});
        EXPECT_EQ(vscan_sheets_left(0), 2);
        EXPECT_EQ(receiver.Count(), 1u) << "no delivery after the cancel";

        // The device is ready for the next job, which stops after its
        // first page the same way.
        receiver.Clear();
        StartJob(request);
        EXPECT_EQ(WaitPage(), -2022);
        EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
        EndJob();
        EXPECT_EQ(vscan_sheets_left(0), 1);
        EXPECT_EQ(vscan_error_count(), 0u);
        KWTerminateDriver(kAppId);
    }
}

// A cancel after a page-mode job has ended belongs to no job: the next
// job, also one started by KWStartScan alone, scans its sheets as if it had
// not come. Neither its page-mode release (the next job's second sheet
// would be fed before its page start) nor its cut of the device's late
// answers (the next job's start would give up on a late feeder check) is
// left for the next job.
TEST_F(ScanCancel, ACancelAfterTheJobIsNoneOfTheNextJobs)
{
    struct Case {
        const char *what;
        bool lateFeederCheck;  // every MEDIA CHECK answers 300 ms late
        bool stopJobAfterCancel;
        bool nextByStartJob;   // the next job begins with KWStartJob
    } cases[] = {
        {"next job by KWStartScan alone", false, false, false},
        {"late feeder checks, next job by KWStartScan alone", true, false, false},
        {"late feeder checks, cancel and job stop, next job as the backend starts it", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string profile = "[scanner]\nsheets = 3\n";
        if (c.lateFeederCheck)
            profile += "[fault]\ncommand = MEDIA-CHECK\nnth = 0\ndelay-ms = 300\n";
        handle = OpenFirst(profile);
        ASSERT_NE(handle, 0u);
        CScannerManagerScannerItem *item = Item(handle);
        SCANPARAMETER_VER200 request = Request(kJpegGrey, kFeederFront, 400, 500);
        request.CtrlMode |= kCtrlPageMode;  // the first job feeds no sheet past its page

        // A job of one page, ended by its stops; then the cancel.
        receiver.Clear();
        StartJob(request);
        EXPECT_EQ(WaitPage(), -2022);
        EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
        EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
        ASSERT_FALSE(item->blJobActive);
        EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
        if (c.stopJobAfterCancel) {
            EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
        }

        // The next job takes the two sheets left, each fed for its page.
        receiver.Clear();
        const size_t mark = vscan_exchange_count();
        if (c.nextByStartJob)
            StartJob(request);
        else
            StartPage();
        ASSERT_TRUE(item->blJobActive) << "the next job starts";
        EXPECT_EQ(WaitPage(), -2022);
        EXPECT_FALSE(item->IsCancelled());
        EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
        ASSERT_TRUE(Receiver::WaitUntil(
            [&] { return item->blIOThreadWaiting.load() || WireSince(mark).reserves > 1; }));
        EXPECT_EQ(WireSince(mark).reserves, 1) << "the second sheet waits for its page start";
        StartPage();
        EXPECT_EQ(WaitPage(), -2022);
        EXPECT_FALSE(NextPage()) << "the feeder is empty";
        EndJob();
        ExpectJobGone();
        EXPECT_EQ(receiver.Count(), 2u);
        EXPECT_EQ(WireSince(mark).reserves, 2);
        EXPECT_EQ(vscan_sheets_left(0), 0);
        EXPECT_EQ(vscan_error_count(), 0u);
        KWTerminateDriver(kAppId);
    }
}

// A cancel outside a job is meant for the call it interrupts (the backend
// hands one to a driver call that waits on a late device): that call gives
// up, also when another call starts while it runs, and every later call
// waits for its own late answer as any call does. Every feeder check,
// sense request and INQUIRY answers 800 ms late. The device's opening is a
// call too: cut after a close and a new start of the driver (the device
// not yet opened), it fails, and the opening after it succeeds.
TEST_F(ScanCancel, ACancelOutsideAJobEndsWithTheCallItCut)
{
    constexpr uint8_t kRequestSense = 0xE3;
    constexpr uint8_t kMediaCheck = 0xE8;
    constexpr uint8_t kInquiry = 0xE2;
    const auto feederCheck = [](DWORD *device) {
        KWLONG sensor = 0;
        BYTE paper = 0;
        const KWLONG result = KWSensorStatus(kAppId, device, &sensor, &paper, 0);
        return result != 0 ? result : paper != 0 ? 0 : -1;
    };
    const auto deviceStatus = [](DWORD *device) { return KWDeviceStatus(kAppId, device); };
    // The cancel's thread reads the handle meanwhile: the opening writes
    // it elsewhere.
    const auto opening = [](DWORD *device) {
        DWORD opened = 0;
        const KWLONG result = KWInitializeDevice(kAppId, nullptr, &opened);
        return result != 0 ? result : opened == *device ? 0 : -1;
    };
    struct Case {
        const char *what;
        bool restartDriver;  // closed, the driver started again, the device not opened
        KWLONG (*cut)(DWORD *);
        uint8_t cutCommand;
        std::vector<KWLONG (*)(DWORD *)> next;
    } cases[] = {
        {"feeder check cut, then the feeder check and the device status",
         false, feederCheck, kMediaCheck, {feederCheck, deviceStatus}},
        {"device status cut, then the device status and the feeder check",
         false, deviceStatus, kRequestSense, {deviceStatus, feederCheck}},
        {"opening after a close cut, then the opening and the feeder check",
         true, opening, kInquiry, {opening, feederCheck}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        handle = OpenFirst("[scanner]\nsheets = 3\n");
        ASSERT_NE(handle, 0u);
        if (c.restartDriver) {
            KWTerminateDriver(kAppId);
            ASSERT_EQ(KWInitializeDriver(kAppId), 0);
            ASSERT_NE(Item(handle), nullptr);
            ASSERT_FALSE(Item(handle)->blDeviceOpened);
        }
        ASSERT_EQ(vscan_inject_fault("command = MEDIA-CHECK; nth = 0; delay-ms = 800"), 0);
        ASSERT_EQ(vscan_inject_fault("command = REQUEST-SENSE; nth = 0; delay-ms = 800"), 0);
        ASSERT_EQ(vscan_inject_fault("command = INQUIRY; nth = 0; delay-ms = 800"), 0);

        const size_t mark = vscan_exchange_count();
        DWORD *device = &handle;
        std::thread cancel([mark, device, &c] {
            // Once the command is under way: sent, its answer not yet read.
            Receiver::WaitUntil([&] {
                const std::vector<vscan_exchange> all = Exchanges();
                return all.size() > mark && all.back().command[0] == c.cutCommand &&
                       all.back().data_in_read == 0;
            });
            EXPECT_EQ(KWStopScan(kAppId, device, 1), 0);
            // A call that starts while the cut call runs (it sends nothing).
            EXPECT_EQ(KWReleasePaper(kAppId, device, 0, 0, 0), 0);
        });
        EXPECT_NE(Bounded("the cancelled call", [&] { return c.cut(device); }), 0)
            << "the cancel cut it";
        cancel.join();

        for (size_t i = 0; i < c.next.size(); ++i)
            EXPECT_EQ(Bounded("a later call", [&] { return c.next[i](device); }), 0)
                << "later call " << i;
        EXPECT_EQ(vscan_error_count(), 0u);
        KWTerminateDriver(kAppId);
    }
}

// Pipes held in files (the free memory the pipes size themselves by is
// next to nothing) deliver the same bytes as pipes in memory: a duplex
// colour JPEG job of two sheets.
TEST_F(ScanCancel, FilePipesDeliverTheSameBytes)
{
    const std::string profile = "[scanner]\nsheets = 2\nduplex-arrangement = 4\n";
    const SCANPARAMETER_VER200 request = Request(kJpegColour, kDuplex, 400, 500);

    auto run = [&](bool files) {
        handle = OpenFirst(profile);
        receiver.Clear();
        StartJob(request);
        const CExtPipe *pipe = Item(handle)->pFrontIOPipe;
        EXPECT_NE(pipe, nullptr);
        if (pipe) {
            EXPECT_EQ(pipe->GetSizes().fileMode, files);
        }
        EXPECT_EQ(ScanToEmptyFeeder(), 4);
        EndJob();
        EXPECT_EQ(vscan_error_count(), 0u);
        KWTerminateDriver(kAppId);
        std::vector<std::vector<uint8_t>> streams;
        for (const Delivery &d : receiver.deliveries)
            streams.push_back(d.data);
        return streams;
    };

    const std::vector<std::vector<uint8_t>> inMemory = run(false);
    qtxtest::TempDir dir;
    qtxtest::WriteFile(dir.file("meminfo"), std::string("MemFree: 1 kB\nBuffers: 0 kB\nCached: 0 kB\n"));
    const std::string meminfo = dir.file("meminfo");
    SetPipeMemInfoPath(meminfo.c_str());
    const std::vector<std::vector<uint8_t>> inFiles = run(true);
    SetPipeMemInfoPath(nullptr);

    ASSERT_EQ(inFiles.size(), inMemory.size());
    for (size_t i = 0; i < inFiles.size(); ++i) {
        EXPECT_FALSE(inFiles[i].empty()) << "page " << i + 1;
        EXPECT_TRUE(inFiles[i] == inMemory[i]) << "page " << i + 1;
    }
    const int sides[4][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (size_t i = 0; i < inFiles.size() && i < 4; ++i)
        EXPECT_GT(qtxtest::Psnr(qtxtest::DecodeJpeg(inFiles[i]).image,
                                Expected(sides[i][0], sides[i][1], 400, 500, 3)),
                  30.0)
            << "page " << i + 1;
}

}  // namespace
