// sane_start, sane_read and sane_cancel against the driver double, which
// delivers JFIF pages from a thread of its own with the real driver's
// promises, and the image-library double (libjpeg decoding).
#include "BackendDebug.h"
#include "JobLifecycle.h"
#include "PageFixture.h"
#include "Status.h"
#include "StepWatchdog.h"
#include "ToneCurve.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace {

using Names = std::vector<std::string>;

TEST_F(PageTest, FeederJobOfThreePagesThenAnEmptyFeeder)
{
    Open("Gray", "ADF Front");
    mockdrv::SetJobEndsWithLastPage(true);
    mockdrv::PushSensorStatus(1);  // before the job
    mockdrv::PushSensorStatus(0);  // after the job ended with the last sheet
    std::vector<std::vector<uint8_t>> streams;
    for (unsigned page = 0; page < 3; ++page) {
        mockdrv::Delivery d = JpegDelivery(ScanPicture(page + 1));
        streams.push_back(d.data);
        mockdrv::PushPage({d});
    }
    for (unsigned page = 0; page < 3; ++page) {
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD) << page;
        EXPECT_EQ(ReadAll(), Decoded(streams[page])) << page;
    }
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_NO_DOCS);
    EXPECT_EQ(mockdrv::CallNames(),
              (Names{"KWInitializeDriver", "KWInitializeDevice", "KWGetDeviceAbility",
                     // page 1: the feeder is checked by sane_start, the job's
                     // commands follow on the job's start thread
                     "KWSensorStatus", "KWStartJob", "KWSetParameter", "KWSetGamma", "KWSetGamma", "KWSetGamma",
                     "KWStartScan", "KWRequestImageInfo",
                     // pages 2 and 3
                     "KWStopScan", "KWSensorStatus", "KWStartScan", "KWRequestImageInfo", "KWStopScan",
                     "KWSensorStatus", "KWStartScan", "KWRequestImageInfo",
                     // the empty feeder ends the job
                     "KWStopScan", "KWSensorStatus", "KWStopJob"}))
        << ::testing::PrintToString(mockdrv::Calls());
    for (const std::string &call : mockdrv::Calls()) {
        if (call.rfind("KWStopScan", 0) == 0) {
            EXPECT_NE(call.find("ctrl=0"), std::string::npos) << call;
        }
        if (call.rfind("KWStartScan", 0) == 0) {
            EXPECT_NE(call.find("block=0"), std::string::npos) << call;
        }
    }
    // The device gets identity tables.
    for (int filter = 1; filter <= 3; ++filter) {
        std::vector<uint8_t> table = mockdrv::LastGamma(filter);
        ASSERT_EQ(table.size(), 256u);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(table[i], i);
    }
    EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
    EXPECT_FALSE(s_->start_scan_job);
    EXPECT_EQ(mocklf::LiveBlocks(), 0);
}

TEST_F(PageTest, PagesOfEachModeWithTheirToneStep)
{
    uint8_t defaultCurve[256];
    BuildGammaTable(defaultCurve, 0, 0, 180, 16, 180);
    for (const char *mode : {"Gray", "Color", "LineArt"}) {
        SCOPED_TRACE(mode);
        Open(mode, "Flatbed");
        SANE_Parameters before = Parameters();
        qtxtest::RawImage picture = ScanPicture();
        mockdrv::Delivery d = JpegDelivery(picture);
        std::vector<uint8_t> decoded = Decoded(d.data);
        mockdrv::PushPage({d});
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        SANE_Parameters after = Parameters();
        std::vector<uint8_t> page = ReadAll();

        EXPECT_EQ(after.lines, before.lines);
        EXPECT_EQ(after.bytes_per_line, before.bytes_per_line);
        EXPECT_EQ(page.size(), static_cast<size_t>(after.lines) * after.bytes_per_line);
        std::vector<uint8_t> expected;
        if (std::strcmp(mode, "Gray") == 0) {
            expected = decoded;  // brightness and contrast 0: identity
        } else if (std::strcmp(mode, "Color") == 0) {
            for (uint8_t v : decoded)
                expected.push_back(defaultCurve[v]);
        } else {
            EXPECT_EQ(after.depth, 1);
            // The double's threshold marks white; the page marks black.
            size_t width = static_cast<size_t>(picture.width);
            for (int y = 0; y < after.lines; ++y)
                for (int byte = 0; byte < after.bytes_per_line; ++byte) {
                    uint8_t bits = 0;
                    for (int bit = 0; bit < 8; ++bit)
                        if (decoded[y * width + static_cast<size_t>(byte * 8 + bit)] < 128)
                            bits = static_cast<uint8_t>(bits | (0x80 >> bit));
                    expected.push_back(bits);
                }
        }
        EXPECT_EQ(page, expected);
        CloseAndForget();
    }
}

TEST_F(PageTest, EndOfFileRestartsThePageAndAppendsTheNextDelivery)
{
    Open("Gray", "ADF Front");
    qtxtest::RawImage whole = ScanPicture();
    qtxtest::RawImage top = whole, bottom = whole;
    int split = whole.height * 3 / 5;
    top.height = split;
    top.pixels.resize(static_cast<size_t>(split) * whole.width);
    bottom.height = whole.height - split;
    bottom.pixels.assign(whole.pixels.begin() + static_cast<long>(top.pixels.size()), whole.pixels.end());
    mockdrv::Delivery first = JpegDelivery(top, {-2038});
    mockdrv::Delivery second = JpegDelivery(bottom, {-2022});
    mockdrv::PushPage({first});
    mockdrv::PushPage({second});

    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    std::vector<uint8_t> expected = Decoded(first.data);
    std::vector<uint8_t> rest = Decoded(second.data);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(ReadAll(), expected);
    EXPECT_EQ(LastCalls(5), "KWStartScan KWRequestImageInfo KWStopScan=0 KWStartScan KWRequestImageInfo ");
}

TEST_F(PageTest, StatusOfTheDeliveryDecidesThePage)
{
    struct StatusCase {
        std::vector<KWLONG> list;
        bool withImage;
        SANE_Status expected;
    };
    const StatusCase cases[] = {
        {{-3101}, false, SANE_STATUS_JAMMED},         // multifeed as the last entry
        {{-3101, -2022}, true, SANE_STATUS_GOOD},     // a multifeed message at an end of page
        {{-2013}, false, SANE_STATUS_JAMMED},         // paper jam
        {{-2033}, false, SANE_STATUS_JAMMED},         // skew: the paper stops as in a jam
        {{-2015}, false, SANE_STATUS_JAMMED},         // no paper once the page started: the sheet was lost
        {{-2022, 0, -3101}, true, SANE_STATUS_GOOD},  // entries after the first zero are not looked at
        {{}, true, SANE_STATUS_IO_ERROR},             // no end: would go on writing
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.list));
        Open("Gray", "Flatbed");
        mockdrv::Delivery d = c.withImage ? JpegDelivery(ScanPicture(), c.list) : StatusDelivery(c.list);
        mockdrv::PushPage({d});
        // sane_start returns once the page has begun; the first read waits
        // for it and answers its status.
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        std::vector<uint8_t> page;
        EXPECT_EQ(ReadPage(&page), c.expected);
        if (c.expected == SANE_STATUS_GOOD) {
            EXPECT_EQ(page, Decoded(d.data));
        } else {
            EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
            EXPECT_EQ(LastCalls(2), "KWStopScan=0 KWStopJob ");
        }
        BackendClose(handle_);  // joins the delivery thread
        // The callback stops the driver's read loop with every delivery.
        ASSERT_EQ(mockdrv::CallbackResults().size(), 1u);
        EXPECT_NE(mockdrv::CallbackResults()[0], 0);
        mockdrv::Reset();
        mockdrv::SetAbility(TypicalAbility());
        usb_ = FakeUsbBus();
    }
}

// The page of a double feed is whole and handed out; the sheet fed with it
// was never imaged, so the job's next page is refused and the job ends.
TEST_F(PageTest, ADoubleFeedInThePageEndsTheJobAtTheNextStart)
{
    Open("Gray", "ADF Front");
    mockdrv::Delivery d = JpegDelivery(ScanPicture(), {-3101, -2022});
    mockdrv::PushPage({d});
    mockdrv::PushPage({JpegDelivery(ScanPicture(2))});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadAll(), Decoded(d.data));
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_JAMMED);
    EXPECT_EQ(LastCalls(2), "KWStopScan=0 KWStopJob ");
    const Names names = mockdrv::CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "KWStartScan"), 1);

    // A new job scans again.
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
}

TEST_F(PageTest, FailedStopOfThePreviousPageFailsTheNextStart)
{
    Open("Gray", "Flatbed");
    mockdrv::PushPage({JpegDelivery(ScanPicture())});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ReadAll();
    mockdrv::PushResult("KWStopScan", -2038);
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_IO_ERROR);
    EXPECT_FALSE(s_->start_scan_job);
    EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
}

TEST_F(PageTest, ReadLargerThanThePageGivesThePageThenEof)
{
    Open("Color", "Flatbed");
    mockdrv::PushPage({JpegDelivery(ScanPicture())});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    SANE_Parameters p = Parameters();
    size_t size = static_cast<size_t>(p.lines) * p.bytes_per_line;
    std::vector<SANE_Byte> buffer(size + 1000);
    SANE_Int n = -1;
    EXPECT_EQ(BackendRead(handle_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &n), SANE_STATUS_GOOD);
    EXPECT_EQ(static_cast<size_t>(n), size);
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(BackendRead(handle_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &n), SANE_STATUS_EOF);
        EXPECT_EQ(n, 0);
    }
    EXPECT_EQ(BackendRead(handle_, buffer.data(), -1, &n), SANE_STATUS_INVAL);
    EXPECT_EQ(BackendRead(handle_, buffer.data(), 10, nullptr), SANE_STATUS_INVAL);
}

TEST_F(PageTest, CancelStopsThePageAsACancelOnlyWhenOutputIsUnread)
{
    for (bool readAll : {false, true}) {
        SCOPED_TRACE(readAll ? "whole page read" : "partial read");
        Open("Gray", "Flatbed");
        mockdrv::PushPage({JpegDelivery(ScanPicture())});
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        SANE_Byte some[16];
        SANE_Int n;
        if (readAll)
            ReadAll();
        else
            ASSERT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_GOOD);
        // The cancel only raises the request; the next call ends the job.
        size_t calls = mockdrv::Calls().size();
        BackendCancel(handle_);
        EXPECT_EQ(mockdrv::Calls().size(), calls);
        EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_CANCELLED);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(LastCalls(2), readAll ? "KWStopScan=0 KWStopJob " : "KWStopScan=1 KWStopJob ");
        EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
        // Nothing to stop any more.
        calls = mockdrv::Calls().size();
        BackendCancel(handle_);
        EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_CANCELLED);
        EXPECT_EQ(mockdrv::Calls().size(), calls);
        CloseAndForget();
    }
}

TEST_F(PageTest, DuplexSidesAlternateAndTheRearSourceIsAlwaysRear)
{
    struct SideCase {
        const char *source;
        std::vector<int> fronts;
    };
    for (const SideCase &c : {SideCase{"ADF Duplex", {1, 0, 1, 0}}, SideCase{"ADF Rear", {0, 0, 0}}}) {
        SCOPED_TRACE(c.source);
        Open("Gray", c.source);
        std::vector<int> fronts;
        for (size_t page = 0; page < c.fronts.size(); ++page) {
            mockdrv::PushPage({JpegDelivery(ScanPicture(static_cast<unsigned>(page)))});
            ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
            fronts.push_back(s_->bFrontScan ? 1 : 0);
            ReadAll();
        }
        EXPECT_EQ(fronts, c.fronts);
        CloseAndForget();
    }
}

// A page not yet read to its end is not dropped by another sane_start:
// that start is refused, the page reads on from where it stood, and the
// next start after its end gives the next page. After a cancel the next
// start is taken: a new job.
TEST_F(PageTest, StartBeforeThePageIsReadOutIsRefusedUntilItsEndOrACancel)
{
    Open("Gray", "Flatbed");
    std::vector<mockdrv::Delivery> pages;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        pages.push_back(JpegDelivery(ScanPicture(seed)));
        mockdrv::PushPage({pages.back()});
    }
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_DEVICE_BUSY);  // not even begun to be read
    SANE_Byte some[100];
    SANE_Int n;
    ASSERT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_GOOD);
    ASSERT_EQ(n, 100);
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_DEVICE_BUSY);
    std::vector<uint8_t> page(some, some + n);
    const std::vector<uint8_t> rest = ReadAll();
    page.insert(page.end(), rest.begin(), rest.end());
    EXPECT_EQ(page, Decoded(pages[0].data));
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadAll(), Decoded(pages[1].data));
    EXPECT_EQ(LastCalls(3), "KWStopScan=0 KWStartScan KWRequestImageInfo ");

    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_GOOD);
    BackendCancel(handle_);
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadAll(), Decoded(pages[3].data));
    const Names names = mockdrv::CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "KWStartJob"), 2);
}

// A cancel request raised on another thread (sane_cancel, or sane_close)
// clears `scanning` first and marks the job end owed last. A sane_start
// that looks between the two, while the page's device start has not been
// joined, starts nothing over it: it answers CANCELLED, and the owed job
// end comes with the next call.
TEST_F(PageTest, AStartBetweenTheStepsOfACancelRequestStartsNothingOverThePage)
{
    Open("Gray", "Flatbed");
    mockdrv::PushPage({JpegDelivery(ScanPicture(1))});
    mockdrv::PushPage({JpegDelivery(ScanPicture(2))});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    // The page's device start has asked for the page, and is not joined yet.
    StepWatchdog dog(std::chrono::seconds(10));
    dog.Step("the device start of the first page");
    for (Names names; std::count(names.begin(), names.end(), "KWStartScan") == 0; names = mockdrv::CallNames())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dog.Step("");
    s_->scanning.store(SANE_FALSE);  // the request's first step, on its thread
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_CANCELLED);
    BackendCancel(handle_);  // the request's last steps
    SANE_Byte some[4];
    SANE_Int n = -1;
    EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_CANCELLED);  // the job ends
    const Names names = mockdrv::CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "KWStartScan"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "KWStopJob"), 1);

    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadAll(), Decoded(JpegDelivery(ScanPicture(2)).data));
}

TEST_F(PageTest, TinyAreaAndOversizedDeliveriesStayInsideThePageBuffer)
{
    // 3 × 2 pixels: the JFIF stream alone is larger than the whole buffer.
    Open("Color", "Flatbed", 100, 0.8, 0.6);
    SANE_Parameters p = Parameters();
    ASSERT_EQ(p.pixels_per_line, 3);
    ASSERT_EQ(p.lines, 2);
    mockdrv::Delivery tiny = JpegDelivery(ScanPicture());
    ASSERT_GT(tiny.data.size(), 18u);
    mockdrv::PushPage({tiny});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadAll().size(), 18u);

    // A page that decodes larger than the buffer fails instead.
    qtxtest::RawImage large = qtxtest::TestPattern(64, 64, 3);
    mockdrv::PushPage({JpegDelivery(large)});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    std::vector<uint8_t> page;
    EXPECT_EQ(ReadPage(&page), SANE_STATUS_IO_ERROR);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(mocklf::LiveBlocks(), 0);
}

TEST_F(PageTest, StreamTallerThanTheRoomKeepsTheAnnouncedLines)
{
    // The stream holds more lines than the page buffer; the driver
    // announces the page's own height, and that part is kept.
    Open("Gray", "Flatbed");
    qtxtest::RawImage tall = ScanPicture();
    const size_t pageBytes = tall.pixels.size();
    tall.height *= 2;
    tall.pixels.resize(pageBytes * 2);
    for (size_t i = pageBytes; i < tall.pixels.size(); ++i)
        tall.pixels[i] = static_cast<uint8_t>(i * 7);
    mockdrv::Delivery d = JpegDelivery(tall);
    d.info.Height = static_cast<DWORD>(tall.height / 2);
    std::vector<uint8_t> decoded = Decoded(d.data);
    mockdrv::PushPage({d});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadAll(), std::vector<uint8_t>(decoded.begin(), decoded.begin() + static_cast<ptrdiff_t>(pageBytes)));
    EXPECT_EQ(mocklf::LiveBlocks(), 0);
}

TEST_F(PageTest, ShorterPageIsFilledWithWhiteNotThePreviousPage)
{
    Open("Gray", "ADF Front");
    qtxtest::RawImage dark = ScanPicture();
    std::fill(dark.pixels.begin(), dark.pixels.end(), 0);
    qtxtest::RawImage shortPage = dark;
    shortPage.height = dark.height / 2;
    shortPage.pixels.resize(static_cast<size_t>(shortPage.height) * shortPage.width);
    mockdrv::PushPage({JpegDelivery(dark)});
    mockdrv::PushPage({JpegDelivery(shortPage)});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ReadAll();
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    std::vector<uint8_t> page = ReadAll();
    size_t half = shortPage.pixels.size();
    ASSERT_EQ(page.size(), dark.pixels.size());
    EXPECT_LT(page[half - 1], 16);
    for (size_t i = half; i < page.size(); ++i)
        ASSERT_EQ(page[i], 0xFF) << i;
}

TEST_F(PageTest, PageThatNeverArrivesIsGivenUpAfterTheReadThreadEnded)
{
    Open("Gray", "Flatbed");
    g_PageWaitLimit = std::chrono::milliseconds(50);
    mockdrv::PushPage({});  // the driver delivers nothing
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    std::vector<uint8_t> page;
    EXPECT_EQ(ReadPage(&page), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(LastCalls(3), "KWStopScan=1 KWStopScan=0 KWStopJob ");
    EXPECT_FALSE(mockdrv::DeliveryThreadAlive());
    EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);

    // The next job starts afresh.
    g_PageWaitLimit = std::chrono::seconds(30);
    mockdrv::PushPage({JpegDelivery(ScanPicture())});
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadPage(&page), SANE_STATUS_GOOD);
    EXPECT_EQ(mockdrv::CallNames().back(), "KWRequestImageInfo");
}

// The driver answers lamp-off (-2041, it switches the lamp on) or
// warming-up (-2009) until the lamp is ready: the job's start repeats the
// request until another answer comes, and gives up with DEVICE_BUSY (the
// stock front-ends know no WARMING_UP), from the page's first read, and a
// level-1 line.
TEST_F(PageTest, RequestsAreRepeatedWhileTheLampWarmsUp)
{
    const struct {
        const char *name;
        const char *call;
        std::vector<KWLONG> answers;  // then 0
        std::chrono::milliseconds limit;
        SANE_Status status;
        size_t calls;
    } cases[] = {
        {"lamp off, switched on", "KWStartJob", {-2041}, std::chrono::seconds(60), SANE_STATUS_GOOD, 2},
        {"warming up twice", "KWSetParameter", {-2009, -2009}, std::chrono::seconds(60), SANE_STATUS_GOOD, 3},
        {"no time left to wait", "KWStartJob", {-2041, -2009}, std::chrono::milliseconds(0),
         SANE_STATUS_DEVICE_BUSY, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Open("Gray", "Flatbed");
        g_LampWaitLimit = c.limit;
        for (KWLONG answer : c.answers)
            mockdrv::PushResult(c.call, answer);
        mockdrv::PushPage({JpegDelivery(ScanPicture())});
        const int level = g_DebugLevel;
        g_DebugLevel = 1;
        ::testing::internal::CaptureStderr();
        // sane_start does not wait for the lamp: the page's first read does.
        EXPECT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        std::vector<uint8_t> page;
        EXPECT_EQ(ReadPage(&page), c.status);
        const std::string log = ::testing::internal::GetCapturedStderr();
        const std::string line = "[mardosk_qtxseries] the lamp is not ready after " +
                                 std::to_string(c.limit.count()) + " ms\n";
        EXPECT_EQ(log.find(line) != std::string::npos, c.status == SANE_STATUS_DEVICE_BUSY) << log;
        const Names names = mockdrv::CallNames();
        EXPECT_EQ(static_cast<size_t>(std::count(names.begin(), names.end(), c.call)), c.calls);
        g_LampWaitLimit = std::chrono::seconds(60);
        // The page is delivered on the driver's thread after sane_start has
        // returned, and that thread logs: the level goes back once the
        // handle is closed and the thread has ended.
        CloseAndForget();
        g_DebugLevel = level;
    }
}

// The job's start runs beside the front-end: sane_start returns while the
// lamp warms up, a network daemon's non-blocking read finds nothing and
// its descriptor stays quiet; a cancel then ends the wait and nothing is
// scanned. A start that gives up wakes the descriptor, and the read gets
// its status.
TEST_F(PageTest, TheLampWaitRunsAfterSaneStartHasReturned)
{
    Open("Gray", "Flatbed");
    for (int i = 0; i < 1000; ++i)
        mockdrv::PushResult("KWStartJob", -2041);
    mockdrv::PushPage({JpegDelivery(ScanPicture())});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendSetIoMode(handle_, SANE_TRUE), SANE_STATUS_GOOD);
    SANE_Int fd = -1;
    ASSERT_EQ(BackendGetSelectFd(handle_, &fd), SANE_STATUS_GOOD);
    ExpectNothingYetThenCancel(fd);
    Names names = mockdrv::CallNames();
    EXPECT_GE(std::count(names.begin(), names.end(), "KWStartJob"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "KWStartScan"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "KWStopJob"), 0);  // no job was started
    CloseAndForget();

    Open("Gray", "Flatbed");
    g_LampWaitLimit = std::chrono::milliseconds(0);
    mockdrv::PushResult("KWSetParameter", -2009);
    mockdrv::PushPage({JpegDelivery(ScanPicture())});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendSetIoMode(handle_, SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendGetSelectFd(handle_, &fd), SANE_STATUS_GOOD);
    struct pollfd ready = {fd, POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 20000), 1);
    SANE_Byte some[64];
    SANE_Int n = -1;
    EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(n, 0);
    g_LampWaitLimit = std::chrono::seconds(60);
    EXPECT_EQ(LastCalls(2), "KWSetParameter KWStopJob ");
    names = mockdrv::CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "KWStartScan"), 0);
}

std::atomic<SANE_Handle> g_cancelHandle{nullptr};

void CancelOnSignal(int)
{
    BackendCancel(g_cancelHandle.load());
}

// The handler of a front-end that cancels on Ctrl-C.
struct CancelHandlerScope {
    explicit CancelHandlerScope(SANE_Handle handle)
    {
        g_cancelHandle = handle;
        struct sigaction action = {};
        action.sa_handler = CancelOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous);
    }
    ~CancelHandlerScope() { sigaction(SIGUSR1, &previous, nullptr); }
    struct sigaction previous = {};
};

// sane_start returns once the page has begun; the cancel lands in the
// first sane_read's wait, which ends the page and the job.
TEST_F(PageTest, CancelFromASignalHandlerEndsTheWait)
{
    Open("Gray", "Flatbed");
    mockdrv::PushPage({});  // the page is still on its way
    CancelHandlerScope handler(handle_);
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    pthread_t waiting = pthread_self();
    std::thread interrupter([waiting] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(waiting, SIGUSR1);
    });
    std::vector<uint8_t> page;
    SANE_Status status = ReadPage(&page);
    interrupter.join();

    EXPECT_EQ(status, SANE_STATUS_CANCELLED);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(LastCalls(3), "KWStopScan=1 KWStopScan=0 KWStopJob ");
    EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
    EXPECT_FALSE(s_->start_scan_job);
    mockdrv::PushPage({JpegDelivery(ScanPicture())});
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
}

// A sane_cancel while the job ends (from the signal handler that
// interrupted the job's end, or from another thread) returns at once
// without touching the job, which ends once.
std::atomic<bool> g_secondCancelReturned{false};

void CancelFromSignalInsideStopJob()
{
    pthread_kill(pthread_self(), SIGUSR1);  // the handler runs before this returns
    g_secondCancelReturned = true;
}

void CancelFromThreadInsideStopJob()
{
    SANE_Handle handle = g_cancelHandle.load();
    std::packaged_task<void()> cancel([handle] { BackendCancel(handle); });
    std::future<void> done = cancel.get_future();
    std::thread other(std::move(cancel));
    g_secondCancelReturned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    other.join();
}

TEST_F(PageTest, ACancelWhileTheJobEndsOnlyRaisesTheRequest)
{
    const struct {
        const char *name;
        void (*whileStoppingTheJob)();
    } cases[] = {
        {"from a signal handler", CancelFromSignalInsideStopJob},
        {"from another thread", CancelFromThreadInsideStopJob},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Open("Gray", "ADF Front");
        mockdrv::PushPage({JpegDelivery(ScanPicture())});
        CancelHandlerScope handler(handle_);
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        ReadAll();
        g_secondCancelReturned = false;
        BackendCancel(handle_);
        mockdrv::SetStopJobHook(c.whileStoppingTheJob);
        SANE_Byte some[4];
        SANE_Int n = -1;
        EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_CANCELLED);  // the job ends here
        mockdrv::SetStopJobHook(nullptr);

        EXPECT_TRUE(g_secondCancelReturned);
        const Names names = mockdrv::CallNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "KWStopJob"), 1);
        EXPECT_EQ(LastCalls(2), "KWStopScan=0 KWStopJob ");
        EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
        EXPECT_FALSE(s_->start_scan_job);
        EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_CANCELLED);
        // The next scan starts afresh.
        mockdrv::PushPage({JpegDelivery(ScanPicture(2))});
        EXPECT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        EXPECT_EQ(ReadAll().size(), ScanPicture(2).pixels.size());
        CloseAndForget();
    }
}

// A driver call of the job's end that waits on the device (here KWStopJob,
// its release late), a signal handler cancelling meanwhile: the handler
// only raises the request, which the job's end has raised already, and the
// page call hands it to the driver as its cancel (KWStopScan with control
// 1), which ends the wait.
std::atomic<bool> g_driverCancelSeen{false};

void WaitInStopJobUntilTheDriverCancel()
{
    pthread_kill(pthread_self(), SIGUSR1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        for (const std::string &call : mockdrv::Calls()) {
            if (call.find("KWStopScan(") == 0 && call.find("ctrl=1)") != std::string::npos) {
                g_driverCancelSeen = true;
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(PageTest, ASignalCancelReachesTheDriverWhileACallWaits)
{
    Open("Gray", "ADF Front");
    mockdrv::PushPage({JpegDelivery(ScanPicture())});
    CancelHandlerScope handler(handle_);
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ReadAll();
    g_driverCancelSeen = false;
    BackendCancel(handle_);
    mockdrv::SetStopJobHook(WaitInStopJobUntilTheDriverCancel);
    SANE_Byte some[4];
    SANE_Int n = -1;
    EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_CANCELLED);  // the job ends here
    mockdrv::SetStopJobHook(nullptr);

    EXPECT_TRUE(g_driverCancelSeen);
    EXPECT_EQ(LastCalls(2), "KWStopJob KWStopScan=1 ");
    EXPECT_FALSE(s_->start_scan_job);
    mockdrv::PushPage({JpegDelivery(ScanPicture(2))});
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadAll().size(), ScanPicture(2).pixels.size());
}

// A cancel from another thread while sane_read waits for the page: the
// cancel returns at once, the read ends the page and the job.
TEST_F(PageTest, CancelFromAnotherThreadEndsTheReadThatWaits)
{
    Open("Gray", "ADF Front");
    mockdrv::PushPage({});  // the page is still on its way
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    SANE_Handle handle = handle_;
    std::thread canceller([handle] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        BackendCancel(handle);
    });
    std::vector<uint8_t> page;
    EXPECT_EQ(ReadPage(&page), SANE_STATUS_CANCELLED);
    canceller.join();
    EXPECT_EQ(LastCalls(3), "KWStopScan=1 KWStopScan=0 KWStopJob ");
    EXPECT_FALSE(s_->start_scan_job);
    EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
}

// The threads the backend starts take no signal sent to the process, so
// that a front-end's Ctrl-C lands on the front-end's own thread. Here the
// job's start waits for the lamp (the device-start thread, and the thread
// watching its driver call, run) and the front-end reads without blocking
// (the page-ready pacer's thread runs): every thread but the test's own
// blocks the signals a user sends.
std::vector<pid_t> ThreadsButThisOne()
{
    std::vector<pid_t> threads;
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return threads;
    while (dirent *entry = readdir(tasks)) {
        pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid > 0 && tid != gettid())
            threads.push_back(tid);
    }
    closedir(tasks);
    return threads;
}

uint64_t BlockedSignals(pid_t tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

TEST_F(PageTest, TheBackendsThreadsBlockTheSignalsSentToTheProcess)
{
    Open("Gray", "Flatbed");
    for (int i = 0; i < 1000; ++i)
        mockdrv::PushResult("KWStartJob", -2041);
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendSetIoMode(handle_, SANE_TRUE), SANE_STATUS_GOOD);
    std::vector<pid_t> threads = ThreadsButThisOne();
    for (int i = 0; i < 500 && threads.size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        threads = ThreadsButThisOne();
    }
    ASSERT_GE(threads.size(), 3u);
    for (pid_t tid : threads) {
        const uint64_t blocked = BlockedSignals(tid);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2})
            EXPECT_NE(blocked & (uint64_t{1} << (sig - 1)), 0u) << "thread " << tid << " takes " << strsignal(sig);
    }
    BackendCancel(handle_);
}

TEST_F(PageTest, ResolutionBelowTheMinimumIsScannedAtTheMinimumAndReduced)
{
    Open("Gray", "Flatbed", 75, 50.8, 25.4);
    SANE_Parameters wanted = Parameters();
    EXPECT_EQ(wanted.pixels_per_line, 150);
    EXPECT_EQ(wanted.lines, 75);
    qtxtest::RawImage picture = ScanPicture();
    EXPECT_EQ(picture.width, 200);
    mockdrv::PushPage({JpegDelivery(picture)});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    // The reduced geometry is announced once the page has begun.
    SANE_Parameters announced = Parameters();
    EXPECT_EQ(announced.pixels_per_line, 150);
    EXPECT_EQ(announced.bytes_per_line, 150);
    EXPECT_EQ(announced.lines, 75);
    EXPECT_EQ(ReadAll().size(), 150u * 75u);
    SANE_Parameters got = Parameters();
    EXPECT_EQ(got.pixels_per_line, 150);
    EXPECT_EQ(got.lines, 75);
    EXPECT_EQ(mockdrv::LastScanParameter().XRes, 100);
}

TEST_F(PageTest, EmptyAreaIsRefusedBeforeTheJobStarts)
{
    Open("Gray", "Flatbed");
    SetWord(OPT_TL_X, SANE_FIX(20));
    SetWord(OPT_BR_X, SANE_FIX(10));
    size_t calls = mockdrv::Calls().size();
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_INVAL);
    EXPECT_EQ(mockdrv::Calls().size(), calls);
}

// A network daemon reads without blocking and selects on the descriptor
// sane_get_select_fd gives it, so that it answers its client while the page
// is on its way: a non-blocking read gives 0 bytes until the page has been
// delivered, and the descriptor becomes readable when it has. It stays
// readable for the rest of the page, so only a front-end that asked for
// non-blocking reads gets it: one that selects on it while it cannot take
// data would find work without end.
TEST_F(PageTest, NonBlockingReadsWaitOnTheSelectDescriptor)
{
    Open("Gray", "Flatbed");
    SANE_Int fd = -1;
    EXPECT_EQ(BackendSetIoMode(handle_, SANE_TRUE), SANE_STATUS_INVAL);
    EXPECT_EQ(BackendGetSelectFd(handle_, &fd), SANE_STATUS_INVAL);

    mockdrv::PushPage({});  // not delivered
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(BackendGetSelectFd(handle_, &fd), SANE_STATUS_UNSUPPORTED);
    ASSERT_EQ(BackendSetIoMode(handle_, SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendGetSelectFd(handle_, &fd), SANE_STATUS_GOOD);
    ASSERT_GE(fd, 0);
    SANE_Byte some[64];
    SANE_Int n = -1;
    EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_GOOD);
    EXPECT_EQ(n, 0);
    // Also once the page has started on the device.
    const auto started = [] {
        const Names names = mockdrv::CallNames();
        return std::find(names.begin(), names.end(), "KWStartScan") != names.end();
    };
    for (int i = 0; i < 2000 && !started(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(started());
    ExpectNothingYetThenCancel(fd);

    // A page that comes: readable, then the whole page without a wait.
    mockdrv::Delivery d = JpegDelivery(ScanPicture());
    mockdrv::PushPage({d});
    ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendSetIoMode(handle_, SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(BackendGetSelectFd(handle_, &fd), SANE_STATUS_GOOD);
    struct pollfd ready = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 20000), 1);
    EXPECT_EQ(ReadAll(), Decoded(d.data));
    // Blocking mode is always there, and takes the descriptor back.
    EXPECT_EQ(BackendSetIoMode(handle_, SANE_FALSE), SANE_STATUS_GOOD);
    EXPECT_EQ(BackendGetSelectFd(handle_, &fd), SANE_STATUS_UNSUPPORTED);
}

// The older driver interface reads each page in pieces instead of a
// callback.
TEST_F(PageTest, LegacyJobReadsPagesInPiecesUntilTheFeederIsEmpty)
{
    SCANNERABILITYEX ability = {};
    ability.FlatbedMaxWidth = 2550;
    ability.FlatbedMaxLength = 3508;
    ability.ADFMaxWidth = 2550;
    ability.ADFMaxLength = 4200;
    ability.OpticalRes = 600;
    ability.ScanMethod = 0x80 | 0x04 | 0x40;
    ability.GrayPixelBound = 1;
    ability.ColorPixelBound = 1;
    ability.LineartPixelBound = 8;
    mocklegacy::SetAbilityEx(ability);
    usb_.Add("001", "005", kVendor, kLegacyProduct);
    ListDevices();
    s_ = OpenOrFail();
    ASSERT_NE(s_, nullptr);
    SetString(OPT_MODE, "Color");
    SetString(OPT_SOURCE, "ADF Front");
    SetWord(OPT_RESOLUTION, 300);
    SetArea(2000 * 25.4 / 300 + 0.01, 1800 * 25.4 / 300 + 0.01);
    SANE_Parameters p = Parameters();
    ASSERT_EQ(p.pixels_per_line, 2000);
    ASSERT_EQ(p.lines, 1800);
    std::vector<uint8_t> data(2000u * 1800u * 3u);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 6000);
    mocklegacy::SetPageData(data);
    mocklegacy::PushADFStatus(1);
    mocklegacy::PushADFStatus(1);
    mocklegacy::PushADFStatus(0);

    uint8_t curve[256];
    BuildGammaTable(curve, 0, 0, 180, 16, 180);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD) << page;
        // Pieces are read on demand: blocking reads only.
        EXPECT_EQ(BackendSetIoMode(handle_, SANE_TRUE), SANE_STATUS_UNSUPPORTED);
        std::vector<uint8_t> got = ReadAll(1 << 20);
        ASSERT_EQ(got.size(), data.size());
        for (size_t i = 0; i < data.size(); i += 997)
            ASSERT_EQ(got[i], curve[data[i]]) << i;
    }
    EXPECT_EQ(BackendStart(handle_), SANE_STATUS_NO_DOCS);
    std::vector<std::string> calls = mocklegacy::Calls();
    auto start = std::find(calls.begin(), calls.end(), "StartScanJob()");
    std::vector<std::string> job(start, calls.end());
    EXPECT_EQ(job, (Names{"StartScanJob()", "GetADFStatus()", "SetScanParameter()",
                          "SetGammaTable(channel=1,entries=256)", "SetGammaTable(channel=2,entries=256)",
                          "SetGammaTable(channel=3,entries=256)", "StartScan()", "ReadScan(bytes=10485760)",
                          "ReadScan(bytes=314240)", "StopScan()", "GetADFStatus()", "StartScan()",
                          "ReadScan(bytes=10485760)", "ReadScan(bytes=314240)", "StopScan()", "GetADFStatus()",
                          "EndScanJob()"}))
        << ::testing::PrintToString(calls);
    for (int channel = 1; channel <= 3; ++channel) {
        std::vector<uint8_t> table = mocklegacy::LastGamma(channel);
        ASSERT_EQ(table.size(), 256u);
        EXPECT_EQ(table[200], 200);
    }
}

}  // namespace
