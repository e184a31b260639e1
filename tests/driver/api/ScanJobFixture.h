// The fixture of the whole-job tests: the driver's exports called in the
// order the SANE backend calls them, against the virtual scanner, with a
// page callback that keeps every delivery.
#pragma once

#include "VscanDriver.h"

#include "JpegOracle.h"
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr uint32_t kJpegGrey = 0x06000002;
inline constexpr uint32_t kJpegColour = 0x05000004;
inline constexpr uint16_t kFeederFront = 1;
inline constexpr uint16_t kDuplex = 4;
inline constexpr uint32_t kRawGrey = 2;
inline constexpr uint32_t kRawColour = 4;
inline constexpr uint16_t kCtrlFixedLength = 2;
inline constexpr uint16_t kCtrlPageMode = 1;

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
    static inline Receiver *current = nullptr;

    std::mutex lock;
    std::vector<Delivery> deliveries;
    std::atomic<bool> done{false};
    std::atomic<int> ended{0};  // deliveries with a status list
    KWLONG forcedAnswer = -1;  // -1: answer the delivery's status
    // Runs on the read thread before each delivery is kept.
    std::function<void(DWORD apid, DWORD *handle)> onDelivery;

    static KWLONG Callback(DWORD apid, DWORD *handle, BYTE *ptr, DWORD size, KWLONG lines, KWLONG pixels,
                           STATUSLIST_VER200 *list)
    {
        Receiver *r = current;
        if (r->onDelivery)
            r->onDelivery(apid, handle);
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
        if (last != 0)
            r->ended.fetch_add(1, std::memory_order_acq_rel);
        r->done.store(true, std::memory_order_release);
        return r->forcedAnswer >= 0 ? r->forcedAnswer : last;
    }

    // Waits for the done flag (the backend polls every 10 ms).
    bool Wait() { return WaitUntil([this] { return done.load(std::memory_order_acquire); }); }

    // Waits for a delivery that carries a status (the page's end, an
    // error or a cancel), past any number of data deliveries.
    bool WaitEnded() { return WaitUntil([this] { return ended.load(std::memory_order_acquire) > 0; }); }

    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deliveries.size();
    }

    template <class Predicate>
    static bool WaitUntil(Predicate ready)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Forgets the deliveries of an earlier job.
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        deliveries.clear();
        ended = 0;
        done = false;
        onDelivery = nullptr;
    }

    int32_t LastStatus()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deliveries.empty() || deliveries.back().statuses.empty() ? 0 : deliveries.back().statuses.back();
    }
};

inline SCANPARAMETER_VER200 Request(uint32_t mode, uint16_t method, uint32_t pixels, uint32_t lines, uint16_t res = 150)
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
    const bool colour = (mode & 0xFF) == 4;
    p.BytesPerLine = colour ? 3 * pixels : pixels;
    p.BitsPerPixel = colour ? 24 : 8;
    p.ScanMode = mode;
    p.ScanMethod = method;
    p.Compression = (mode >> 24) != 0 ? 0x84 : 0;  // JPEG modes carry a family
    p.Highlight = 255;
    p.Threshold = 128;
    p.CtrlMode = kCtrlFixedLength;
    return p;
}

// A grey picture full of fine detail: its JPEG stream is many times the
// pattern's, so its page spans several READs.
inline std::string WriteTexture(const qtxtest::TempDir &dir, int width, int height)
{
    std::string pnm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            pnm.push_back(static_cast<char>(((x / 2 + y / 3) % 2 ? 60 : 190) + static_cast<int>(seed >> 27)));
        }
    const std::string path = dir.file("texture.pgm");
    qtxtest::WriteFile(path, pnm);
    return path;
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

    // Every page of the job until the feeder is empty; how many.
    int ScanToEmptyFeeder(std::vector<std::string> *calls = nullptr)
    {
        int pages = 0;
        do {
            EXPECT_EQ(WaitPage(), -2022);
            ++pages;
        } while (NextPage(calls));
        return pages;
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

inline qtxtest::RawImage Decode(const Delivery &d)
{
    const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(d.data);
    EXPECT_TRUE(r.ok) << r.error;
    return r.image;
}

