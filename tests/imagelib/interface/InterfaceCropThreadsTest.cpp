// A strip crop call made while another thread holds the crop engine
// (cdcRun) waits until that thread releases it (cdcStop), then runs; the
// scripted engine notes whether it was reached while the engine was held.
#include "CropEngineFake.h"
#include "TestPage.h"

#include "interface/CropEngineSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_released{false};
std::atomic<int> g_reachedWhileHeld{0};
std::atomic<int> g_reached{0};

void NoteEngineReached()
{
    ++g_reached;
    if (!g_released.load())
        ++g_reachedWhileHeld;
}

LF_MSG NotingAnalysis(uint16_t, uint16_t, uint8_t*, int, int, int, int, int, int, int, int, int,
                      int, int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                      int, int, int, int, int, int, int, int, uint8_t, uint8_t, uint8_t, float*,
                      int32_t* lSrcRequestLines, int32_t* lDstWidth, int32_t* lDstHeight,
                      int32_t* pStatus)
{
    NoteEngineReached();
    *lSrcRequestLines = 0;
    *lDstWidth = 4;
    *lDstHeight = 3;
    *pStatus = SS_SUCCESS;
    return ERR_SUCCESS;
}

LF_MSG NotingRead(uint8_t*, uint8_t*, uint8_t**, int, int, int, int, int, int, int,
                  int32_t* pStatus)
{
    NoteEngineReached();
    *pStatus = SS_SUCCESS;
    return ERR_SUCCESS;
}

// Waits up to ten seconds for flag; a call that never ends is a hang the
// test cannot recover from.
void AwaitOrAbort(const std::atomic<bool>& flag, const char* what)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > end) {
            std::fprintf(stderr, "%s: no progress within 10 s\n", what);
            std::abort();
        }
        std::this_thread::yield();
    }
}

TEST(StripCropThreads, ACallWaitsWhileAnotherThreadHoldsTheEngine)
{
    lftest::CropEngineFake engine;
    g_lfCropEngine.cropDeskewCont = NotingAnalysis;
    g_lfCropEngine.readImage = NotingRead;

    NIDATA ni = lftest::MakePageRecord(8, 4, 3, 300);
    ni.InImage.ScanType = 1;
    ni.InImage.CurPages = 1;
    ni.OutImage.AutoCrop = 0x11;
    ni.OutImage.Rotate = 1;
    std::vector<uint8_t> page(12, 200);

    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "GetDeskewCropContImage" : "DeskewCropCont");
        g_released = false;
        g_reached = 0;
        g_reachedWhileHeld = 0;
        std::atomic<bool> entering{false};
        std::atomic<bool> done{false};
        LF_MSG msg = 1;
        LF_STATUS status = 1;

        cdcRun();
        std::thread caller([&] {
            entering = true;
            void* pOut = nullptr;
            int32_t lines = 0;
            msg = read ? GetDeskewCropContImage(page.data(), &pOut, &ni, nullptr, &status, 0)
                       : DeskewCropCont(page.data(), nullptr, &ni, nullptr, &status, &lines);
            done = true;
        });
        AwaitOrAbort(entering, "caller start");
        // Time for the caller to reach the busy mark; it must not pass it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(done.load());
        g_released = true;
        cdcStop();
        AwaitOrAbort(done, "caller after release");
        caller.join();

        EXPECT_EQ(msg, ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        EXPECT_EQ(g_reached.load(), 1);
        EXPECT_EQ(g_reachedWhileHeld.load(), 0);
        EXPECT_FALSE(cdcIsRunning());
    }
}

}  // namespace
