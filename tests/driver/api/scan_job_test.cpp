// Whole scan jobs through the driver's exports against the virtual
// scanner, called in the order the SANE backend calls them: the read
// thread's deliveries, their status lists and JFIF streams, end-of-file
// continuation, cancels, duplex order and the feeder at the job's end.
#include "VscanDriver.h"

#include "JpegOracle.h"
#include "support/KwThread.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr uint32_t kJpegGrey = 0x06000002;
constexpr uint32_t kJpegColour = 0x05000004;
constexpr uint16_t kFeederFront = 1;
constexpr uint16_t kDuplex = 4;
constexpr uint16_t kCtrlFixedLength = 2;

struct Delivery {
    std::vector<uint8_t> data;
    bool hasData = false;
    uint32_t size = 0;
    int32_t lines = 0, pixels = 0;
    std::vector<int32_t> statuses;
    IMAGEINFORMATION_VER200 info = {};
};

// What the backend's page callback does, without the decoding: it keeps
// the delivery, asks for the image information and raises the done flag
// last; its answer is the delivery's status (or a chosen answer).
class Receiver {
public:
    static Receiver *current;

    std::mutex lock;
    std::vector<Delivery> deliveries;
    std::atomic<bool> done{false};
    KWLONG forcedAnswer = -1;  // -1: answer the delivery's status

    static KWLONG Callback(DWORD apid, DWORD *handle, BYTE *ptr, DWORD size, KWLONG lines, KWLONG pixels,
                           STATUSLIST_VER200 *list)
    {
        Receiver *r = current;
        Delivery d;
        d.hasData = ptr != nullptr;
        d.size = size;
        if (ptr)
            d.data.assign(ptr, ptr + size);
        d.lines = lines;
        d.pixels = pixels;
        int32_t last = 0;
        for (int i = 0; i < 6; ++i) {
            const int32_t code = list->Status[i];
            if (code == 0)
                break;
            d.statuses.push_back(code);
            last = code;
        }
        IMAGEINFORMATION_VER200 *info = nullptr;
        if (KWRequestImageInfo(apid, handle, &info) == 0 && info)
            std::memcpy(&d.info, info, sizeof d.info);
        {
            std::lock_guard<std::mutex> guard(r->lock);
            r->deliveries.push_back(std::move(d));
        }
        r->done.store(true, std::memory_order_release);
        return r->forcedAnswer >= 0 ? r->forcedAnswer : last;
    }

    // Waits for the done flag (the backend polls every 10 ms).
    bool Wait()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done.load(std::memory_order_acquire)) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int32_t LastStatus()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deliveries.empty() || deliveries.back().statuses.empty() ? 0 : deliveries.back().statuses.back();
    }
};
Receiver *Receiver::current = nullptr;

SCANPARAMETER_VER200 Request(uint32_t mode, uint16_t method, uint32_t pixels, uint32_t lines, uint16_t res = 150)
{
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.XRes = p.YRes = res;
    p.PixelNum = pixels;
    p.LineNum = lines;
    p.Width = pixels * 300 / res;
    p.Length = lines * 300 / res;
    p.Left = (2550 - p.Width) / 2;
    const bool colour = mode == kJpegColour;
    p.BytesPerLine = colour ? 3 * pixels : pixels;
    p.BitsPerPixel = colour ? 24 : 8;
    p.ScanMode = mode;
    p.ScanMethod = method;
    p.Compression = 0x84;
    p.Highlight = 255;
    p.Threshold = 128;
    p.CtrlMode = kCtrlFixedLength;
    return p;
}

class ScanJob : public VscanDriver {
protected:
    void SetUp() override { Receiver::current = &receiver; }
    void TearDown() override
    {
        Receiver::current = nullptr;
        VscanDriver::TearDown();
    }

    // The first page of a job, as the backend starts it.
    void StartJob(const SCANPARAMETER_VER200 &request, std::vector<std::string> *calls = nullptr)
    {
        ASSERT_EQ(KWStartJob(kAppId, &handle), 0);
        Call(calls, "KWStartJob");
        KWLONG sensor = 0;
        BYTE paper = 0;
        ASSERT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &paper, 0), 0);
        Call(calls, "KWSensorStatus");
        ASSERT_NE(paper, 0);
        ASSERT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
        Call(calls, "KWSetParameter");
        BYTE identity[256];
        for (int i = 0; i < 256; ++i)
            identity[i] = static_cast<BYTE>(i);
        for (DWORD filter = 1; filter <= 3; ++filter) {
            ASSERT_EQ(KWSetGamma(kAppId, &handle, identity, 256, 8, filter, 0), 0);
            Call(calls, "KWSetGamma");
        }
        StartPage(calls);
    }

    void StartPage(std::vector<std::string> *calls = nullptr)
    {
        receiver.done = false;
        ASSERT_EQ(KWStartScan(kAppId, &handle, Receiver::Callback, 0), 0);
        Call(calls, "KWStartScan");
    }

    // Waits for the page; after an end of file restarts the page and waits
    // for the rest, as the backend does.
    int32_t WaitPage()
    {
        for (;;) {
            if (!receiver.Wait()) {
                ADD_FAILURE() << "no delivery";
                return 0;
            }
            const int32_t status = receiver.LastStatus();
            if (status != KW_STATUS_END_OF_FILE)
                return status;
            EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
            receiver.done = false;
            EXPECT_EQ(KWStartScan(kAppId, &handle, Receiver::Callback, 0), 0);
        }
    }

    // The next page of a job: stop the last one, check the feeder, start.
    // False when the feeder is empty.
    bool NextPage(std::vector<std::string> *calls = nullptr)
    {
        EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
        Call(calls, "KWStopScan");
        KWLONG sensor = 0;
        BYTE paper = 0;
        EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &paper, 0), 0);
        Call(calls, "KWSensorStatus");
        if (paper == 0)
            return false;
        StartPage(calls);
        return true;
    }

    void EndJob(std::vector<std::string> *calls = nullptr)
    {
        EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
        Call(calls, "KWStopJob");
    }

    static void Call(std::vector<std::string> *calls, const char *name)
    {
        if (calls)
            calls->push_back(name);
    }

    qtxtest::RawImage Expected(int sheet, int side, int width, int height, int channels)
    {
        qtxtest::RawImage image;
        image.width = width;
        image.height = height;
        image.components = channels;
        image.pixels.resize(size_t(width) * height * channels);
        EXPECT_EQ(vscan_render_page(0, sheet, side, width, height, channels, image.pixels.data()), 0)
            << vscan_last_error();
        return image;
    }

    Receiver receiver;
    DWORD handle = 0;
};

qtxtest::RawImage Decode(const Delivery &d)
{
    const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(d.data);
    EXPECT_TRUE(r.ok) << r.error;
    return r.image;
}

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
    EndJob();
}

TEST_F(ScanJob, ThreeSheetsInTheBackendsOrder)
{
    handle = OpenFirst("[scanner]\nsheets = 3\n");
    std::vector<std::string> calls;
    StartJob(Request(kJpegGrey, kFeederFront, 400, 500), &calls);
    int pages = 0;
    do {
        EXPECT_EQ(WaitPage(), -2022);
        ++pages;
    } while (NextPage(&calls));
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
    EndJob();
}

TEST_F(ScanJob, CallbackCancelStopsTheScan)
{
    handle = OpenFirst("[scanner]\nsheets = 2\n");
    receiver.forcedAnswer = 2;
    StartJob(Request(kJpegGrey, kFeederFront, 400, 500));
    ASSERT_TRUE(receiver.Wait());
    bool cancelled = false;
    {
        // The read thread raises the flag under the cancel section.
        KwSectionLock section(&Item(handle)->CancelSection);
        cancelled = Item(handle)->blCancel || !Item(handle)->blJobActive;
    }
    EXPECT_TRUE(cancelled);
    const KWLONG stop = KWStopScan(kAppId, &handle, 0);
    EXPECT_TRUE(stop == 0 || stop == -2010) << stop;
    EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
    EXPECT_FALSE(Item(handle)->blJobActive);
}

TEST_F(ScanJob, DuplexArrangement4FrontRearFrontRear)
{
    handle = OpenFirst("[scanner]\nsheets = 2\nduplex-arrangement = 4\n");
    StartJob(Request(kJpegGrey, kDuplex, 400, 500));
    int pages = 0;
    do {
        EXPECT_EQ(WaitPage(), -2022);
        ++pages;
    } while (NextPage());
    EndJob();
    ASSERT_EQ(pages, 4);
    const int sides[4][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(qtxtest::Psnr(Decode(receiver.deliveries[i]), Expected(sides[i][0], sides[i][1], 400, 500, 1)),
                  30.0)
            << "page " << i + 1;
}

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
