// Whole jobs through the exports against the virtual scanner with a slow
// application and pipes that hold about one page: the scanner runs ahead
// until the I/O pipe is full, the I/O thread waits for the application,
// and every page still arrives whole and in order.
#include "ScanJobFixture.h"

#include "pipeline/ExtPipe.h"

#include <algorithm>

namespace {

constexpr uint32_t kPixels = 2000;
constexpr uint32_t kLines = 3000;
constexpr uint64_t kPageBytes = uint64_t{kPixels} * kLines;
constexpr KWLONG kBlock = 128 * kPixels;  // deliveries of 128 lines
constexpr int kSheets = 3;

// What the read thread saw of the job's I/O pipe at its deliveries.
struct PipeView {
    int64_t maximum = 0;
    int64_t mostData = 0;
    bool fileMode = false;
    uint32_t maximumPages = 0;
};

class SlowConsumer : public ScanJob {
protected:
    // Runs a raw grey job of kSheets sheets with a page cache setting; the
    // callback sleeps a little at every delivery. Returns each page's bytes.
    std::vector<std::vector<uint8_t>> Run(uint8_t cacheMode, uint32_t cacheSize)
    {
        std::vector<std::vector<uint8_t>> pages;
        handle = OpenFirst("rate = 0\n[scanner]\nsheets = " + std::to_string(kSheets) + "\n");
        EXPECT_NE(handle, 0u);
        SCANPARAMETER_VER200 request = Request(kRawGrey, kFeederFront, kPixels, kLines, 300);
        request.CacheMode = cacheMode;
        request.CacheSize = cacheSize;
        EXPECT_EQ(KWStartJob(kAppId, &handle), 0);
        EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), 0);

        CScannerManagerScannerItem *item = Item(handle);
        receiver.onDelivery = [this, item](DWORD, DWORD *) {
            if (CExtPipe *pipe = item->pFrontIOPipe) {
                const CExtPipe::Sizes s = pipe->GetSizes();
                std::lock_guard<std::mutex> guard(m_viewLock);
                m_view.maximum = std::max(m_view.maximum, s.total);
                m_view.mostData = std::max(m_view.mostData, s.data);
                m_view.fileMode = s.fileMode;
                m_view.maximumPages = s.maximumPageCount;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        };
        for (;;) {
            const size_t first = receiver.Count();
            receiver.ended = 0;
            EXPECT_EQ(KWStartScan(kAppId, &handle, Receiver::Callback, kBlock), 0);
            if (!receiver.WaitEnded()) {
                ADD_FAILURE() << "page " << pages.size() + 1 << " never ended";
                break;
            }
            std::vector<uint8_t> page;
            {
                std::lock_guard<std::mutex> guard(receiver.lock);
                for (size_t i = first; i < receiver.deliveries.size(); ++i)
                    page.insert(page.end(), receiver.deliveries[i].data.begin(), receiver.deliveries[i].data.end());
                EXPECT_EQ(receiver.deliveries.back().statuses, std::vector<int32_t>{-2022});
            }
            pages.push_back(std::move(page));
            EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
            KWLONG sensor = 0;
            BYTE paper = 0;
            EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &paper, 0), 0);
            if (paper == 0 || pages.size() > size_t{kSheets})
                break;
        }
        EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
        return pages;
    }

    void ResetView()
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        m_view = {};
    }

    PipeView View()
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        return m_view;
    }

private:
    std::mutex m_viewLock;
    PipeView m_view;
};

TEST_F(SlowConsumer, SmallPipesDeliverEveryPageWhole)
{
    struct Case {
        const char *what;
        uint8_t cacheMode;
        uint32_t cacheSize;
        bool fileMode;
        uint32_t maximumPages;
    } cases[] = {
        {"memory budget of about one page", 0, 8 << 20, false, 0},
        {"memory budget below a page: a file of one page", 0, 1 << 20, true, 0},
        {"page cache of one page", 1, 1, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::vector<uint8_t>> pages = Run(c.cacheMode, c.cacheSize);
        ASSERT_EQ(pages.size(), size_t{kSheets});
        for (int sheet = 1; sheet <= kSheets; ++sheet)
            EXPECT_TRUE(pages[sheet - 1] == Expected(sheet, 0, kPixels, kLines, 1).pixels) << "sheet " << sheet;
        const PipeView view = View();
        EXPECT_EQ(view.fileMode, c.fileMode);
        EXPECT_EQ(view.maximumPages, c.maximumPages);
        if (c.maximumPages == 0) {
            // The pipe never holds the job: the I/O thread had to wait.
            EXPECT_LT(view.maximum, int64_t(2 * kPageBytes));
        }
        EXPECT_LE(view.mostData, view.maximum);
        EXPECT_EQ(vscan_sheets_left(0), 0);
        EXPECT_EQ(vscan_error_count(), 0u);
        KWTerminateDriver(kAppId);
        vscan_reset();
        receiver.Clear();
        ResetView();
    }
}

}  // namespace
