// Two threads share the crop engine, each holding it with cdcRun for an
// analysis and output pair of its own page and releasing it with cdcStop:
// every output must be the one the page gives alone.
#include "CropTestSupport.h"
#include "EngineCalls.h"
#include "crop/CdcFront.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr int kPairs = 6;

struct Output {
    LF_MSG analysis = -1, output = -1;
    LF_STATUS status = 1;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// One analysis and output pair of a whole page.
Output AnalyseAndOutput(qtxtest::RawImage& image)
{
    Output r;
    croptest::FrontAnalysis a(image);
    r.analysis = a.Call();
    r.width = a.width;
    r.height = a.height;
    croptest::FrontOutput o(image);
    uint8_t* block = nullptr;
    r.output = o.Call(&block);
    r.status = o.status;
    if (block != nullptr) {
        r.pixels.assign(block, block + static_cast<size_t>(r.width) * r.height * image.components);
        FreeMemory(block);
    }
    return r;
}

TEST(CropFrontThreads, BusyMarkSerialisesPairs)
{
    // Different sizes, depths and skews, so a mixed-up pair shows.
    qtxtest::ScannerPage pages[2] = {croptest::SmallPage(2.0, 2.5, 1.5),
                                     croptest::SmallPage(1.6, 2.2, -2.5, 3, 150.0, 9)};
    Output alone[2];
    for (int t = 0; t < 2; ++t) {
        alone[t] = AnalyseAndOutput(pages[t].image);
        ASSERT_EQ(alone[t].analysis, ERR_SUCCESS);
        ASSERT_EQ(alone[t].output, ERR_SUCCESS);
        ASSERT_FALSE(alone[t].pixels.empty());
    }
    ASSERT_NE(alone[0].width, alone[1].width);

    std::vector<Output> results[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPairs; ++i) {
                cdcRun();
                results[t].push_back(AnalyseAndOutput(pages[t].image));
                cdcStop();
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_FALSE(cdcIsRunning());
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(results[t].size(), static_cast<size_t>(kPairs));
        for (const Output& r : results[t]) {
            EXPECT_EQ(r.analysis, ERR_SUCCESS) << t;
            EXPECT_EQ(r.output, ERR_SUCCESS) << t;
            EXPECT_EQ(r.status, SS_SUCCESS) << t;
            EXPECT_EQ(r.width, alone[t].width) << t;
            EXPECT_EQ(r.height, alone[t].height) << t;
            EXPECT_TRUE(r.pixels == alone[t].pixels) << t;
        }
    }
}

}  // namespace
