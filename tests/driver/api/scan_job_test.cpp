// Whole scan jobs through the driver's exports against the virtual
// scanner, called in the order the SANE backend calls them: the read
// thread's deliveries, their status lists and JFIF streams, end-of-file
// continuation, cancels, duplex order and the feeder at the job's end.
#include "ScanJobFixture.h"

#include "support/KwThread.h"

namespace {

TEST_F(ScanJob, GreyJpegPageIsOneStream)
{
    handle = OpenFirst("[scanner]\nsheets = 1\n");
    ASSERT_NE(handle, 0u);
    StartJob(Request(kJpegGrey, kFeederFront, 600, 800));
    EXPECT_EQ(WaitPage(), -2022);
    ASSERT_EQ(receiver.deliveries.size(), 1u);
    const Delivery &d = receiver.deliveries[0];
    EXPECT_EQ(d.statuses, std::vector<int32_t>{-2022});
    EXPECT_EQ(d.lines, 800);
    EXPECT_EQ(d.pixels, 600);
    EXPECT_EQ(d.info.Width, 600u);
    EXPECT_EQ(d.info.Height, 800u);
    EXPECT_EQ(d.info.ScanMode, 2u);
    EXPECT_EQ(d.info.ImageSize, d.size);
    const qtxtest::RawImage got = Decode(d);
    ASSERT_EQ(got.width, 600);
    ASSERT_EQ(got.height, 800);
    EXPECT_GT(qtxtest::Psnr(got, Expected(1, 0, 600, 800, 1)), 30.0);
    EXPECT_FALSE(NextPage());
    EndJob();
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
}

TEST_F(ScanJob, MultifeedMessage)
{
    handle = OpenFirst("[scanner]\nsheets = 1\n[sheet 1]\nevent = front 1 multifeed\n");
    SCANPARAMETER_VER200 request = Request(kJpegGrey, kFeederFront, 600, 800);
    request.ExtParam0 = 0x08;  // the ultrasonic sensor on; a multifeed is a message
    StartJob(request);
    WaitPage();
    ASSERT_EQ(receiver.deliveries.size(), 1u);
    EXPECT_EQ(receiver.deliveries[0].statuses, (std::vector<int32_t>{-3101, -2022}));
    // The page is stopped before the job, as the backend does: a job ended
    // while its I/O thread still finishes the sheet is a cancel.
    EXPECT_FALSE(NextPage());
    EndJob();
}

TEST_F(ScanJob, ThreeSheetsInTheBackendsOrder)
{
    handle = OpenFirst("[scanner]\nsheets = 3\n");
    std::vector<std::string> calls;
    StartJob(Request(kJpegGrey, kFeederFront, 400, 500), &calls);
    const int pages = ScanToEmptyFeeder(&calls);
    EndJob(&calls);
    EXPECT_EQ(pages, 3);
    const std::vector<std::string> expected = {
        "KWStartJob", "KWSensorStatus", "KWSetParameter", "KWSetGamma", "KWSetGamma", "KWSetGamma",
        "KWStartScan", "KWStopScan", "KWSensorStatus", "KWStartScan", "KWStopScan", "KWSensorStatus",
        "KWStartScan", "KWStopScan", "KWSensorStatus", "KWStopJob"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(vscan_sheets_left(0), 0);
    for (int sheet = 1; sheet <= 3; ++sheet)
        EXPECT_GT(qtxtest::Psnr(Decode(receiver.deliveries[sheet - 1]), Expected(sheet, 0, 400, 500, 1)), 30.0);
}

// The window of a job: the job start's 96 bytes go to the scanner again
// before each later sheet is fed, unless INQUIRY byte 88 bit 3 says the
// scanner keeps one window for the whole job.
TEST_F(ScanJob, LaterSheetsGetTheJobStartsWindow)
{
    constexpr uint8_t kSetWindow = 0xE4;
    constexpr uint8_t kReserveUnit = 0xE6;
    for (const bool windowPerJob : {false, true}) {
        SCOPED_TRACE(windowPerJob ? "window per job" : "window per sheet");
        handle = OpenFirst(std::string("[scanner]\nsheets = 3\n") + (windowPerJob ? "inquiry[88] = 0x08\n" : ""));
        ASSERT_NE(handle, 0u);
        receiver.Clear();
        StartJob(Request(kJpegGrey, kFeederFront, 400, 500));
        EXPECT_EQ(ScanToEmptyFeeder(), 3);
        EndJob();
        EXPECT_EQ(vscan_error_count(), 0u);

        // The windows, and how many came before each sheet's feed.
        std::vector<std::vector<uint8_t>> windows;
        std::vector<size_t> windowsBeforeFeed;
        const std::vector<vscan_exchange> all = Exchanges();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].command[0] == kSetWindow)
                windows.push_back(DataOut(i));
            if (all[i].command[0] == kReserveUnit && all[i].command[11] == 0)
                windowsBeforeFeed.push_back(windows.size());
        }
        ASSERT_EQ(windowsBeforeFeed.size(), 3u);
        const std::vector<size_t> expected = windowPerJob ? std::vector<size_t>{1, 1, 1} : std::vector<size_t>{1, 2, 3};
        EXPECT_EQ(windowsBeforeFeed, expected);
        ASSERT_EQ(windows.size(), expected.back());
        EXPECT_EQ(windows[0].size(), 96u);
        for (size_t i = 1; i < windows.size(); ++i)
            EXPECT_EQ(windows[i], windows[0]) << "window " << i + 1;
        KWTerminateDriver(kAppId);
    }
}

TEST_F(ScanJob, EndOfFileMidPage)
{
    handle = OpenFirst("[scanner]\nsheets = 1\n[sheet 1]\nfront.eof = 300\n");
    StartJob(Request(kJpegGrey, kFeederFront, 400, 800));
    EXPECT_EQ(WaitPage(), -2022);
    ASSERT_EQ(receiver.deliveries.size(), 2u);
    EXPECT_EQ(receiver.deliveries[0].statuses, std::vector<int32_t>{-2038});
    EXPECT_EQ(receiver.deliveries[0].lines, 300);
    EXPECT_EQ(receiver.deliveries[1].statuses, std::vector<int32_t>{-2022});
    EXPECT_EQ(receiver.deliveries[1].lines, 500);
    EXPECT_FALSE(NextPage());
    EndJob();
}

TEST_F(ScanJob, CallbackCancelStopsTheScan)
{
    handle = OpenFirst("[scanner]\nsheets = 2\n");
    receiver.forcedAnswer = 2;
    StartJob(Request(kJpegGrey, kFeederFront, 400, 500));
    ASSERT_TRUE(receiver.Wait());
    // The read thread raises the flag under the cancel section once the
    // callback has returned, so a little after the done flag.
    EXPECT_TRUE(Receiver::WaitUntil([this] {
        KwSectionLock section(&Item(handle)->CancelSection);
        return Item(handle)->blCancel || !Item(handle)->blJobActive;
    }));
    const KWLONG stop = KWStopScan(kAppId, &handle, 0);
    EXPECT_TRUE(stop == 0 || stop == -2010) << stop;
    EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
    EXPECT_FALSE(Item(handle)->blJobActive);
}

// Every way the scanner can send a duplex sheet gives the pages front,
// rear, front, rear with the right pictures: 4 the rear after a release
// of its own, 6 the rear right after the front's end, 1 both sides in
// alternating blocks of one stream. Sheet 1's front is long (several
// READs) and its rear short; sheet 2 has the pattern on both sides.
class DuplexJob : public ScanJob, public ::testing::WithParamInterface<int> {};

TEST_P(DuplexJob, FrontRearFrontRear)
{
    const int arrangement = GetParam();
    const qtxtest::TempDir dir;
    const std::string profile = "[scanner]\nsheets = 2\nduplex-arrangement = " + std::to_string(arrangement) +
                                "\n[sheet 1]\nfront = " + WriteTexture(dir, 600, 800) + "\nrear = flat:200\n";
    handle = OpenFirst(profile);
    StartJob(Request(kJpegGrey, kDuplex, 600, 800));
    EXPECT_EQ(Item(handle)->dwDuplexMode, static_cast<DWORD>(arrangement));
    const int pages = ScanToEmptyFeeder();
    EndJob();
    ASSERT_EQ(pages, 4);
    ASSERT_EQ(receiver.deliveries.size(), 4u);
    const int sides[4][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (int i = 0; i < 4; ++i) {
        const Delivery &d = receiver.deliveries[i];
        EXPECT_EQ(d.statuses, std::vector<int32_t>{-2022}) << "page " << i + 1;
        EXPECT_EQ(d.lines, 800);
        EXPECT_EQ(d.pixels, 600);
        EXPECT_GT(qtxtest::Psnr(Decode(d), Expected(sides[i][0], sides[i][1], 600, 800, 1)), 30.0)
            << "page " << i + 1;
    }
    // The front of sheet 1 took several READs.
    EXPECT_GT(receiver.deliveries[0].size, 0x40000u);

    // What went over the wire is the arrangement's: a release between the
    // sides only in 4; in 1 the sides come together, every READ a whole
    // number of block pairs (16 lines of 600 bytes a side).
    int releases = 0, bothSides = 0;
    for (const vscan_exchange &e : Exchanges()) {
        if (e.command[0] == 0xE7 && e.command[11] == 0)
            ++releases;
        if (std::strstr(e.note, "both sides' page ends"))
            ++bothSides;
        if (arrangement == 1 && e.command[0] == kRead && GetDeviceWORD(e.command + 3) == 0) {
            EXPECT_EQ(GetDeviceDWORD(e.command + 7) % (2 * 16 * 600), 0u);
        }
    }
    EXPECT_EQ(releases, arrangement == 4 ? 4 : 2);
    EXPECT_EQ(bothSides, arrangement == 1 ? 2 : 0);
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, DuplexJob, ::testing::Values(4, 6, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Arrangement" + std::to_string(info.param);
                         });

}  // namespace

// A reset or the driver's end while a page is out stops the job first:
// the worker threads end and the device stays usable.
TEST_F(ScanJob, ResetStopsARunningJob)
{
    handle = OpenFirst("[scanner]\nsheets = 3\n");
    StartJob(Request(kJpegGrey, kFeederFront, 400, 500));
    EXPECT_EQ(WaitPage(), -2022);
    // The job ends as cancelled (or had read its last sheet already), and
    // that is the reset's answer; the next reset finds no job and resets
    // the device.
    const KWLONG reset = KWResetDevice(kAppId, &handle, 0);
    EXPECT_TRUE(reset == -2010 || reset == 0) << reset;
    EXPECT_FALSE(Item(handle)->blJobActive);
    EXPECT_EQ(KWResetDevice(kAppId, &handle, 0), 0);
    KWLONG sensor = 0;
    BYTE paper = 0;
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &paper, 0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
}

TEST_F(ScanJob, DriverEndStopsARunningJob)
{
    handle = OpenFirst("[scanner]\nsheets = 3\n");
    StartJob(Request(kJpegGrey, kFeederFront, 400, 500));
    EXPECT_EQ(WaitPage(), -2022);
    EXPECT_EQ(KWTerminateDriver(kAppId), 0);
    EXPECT_EQ(KWStopJob(kAppId, &handle), -2019);
}
