// The page start clears the old dump files of the read thread in the real
// /tmp/DrvLog (the namespace runner's fresh folder; outside one every test
// skips).
#include "WorkerTestJob.h"
#include "engine/PageStartEnd.h"
#include "support/DebugLog.h"

#include "DrvLogTest.h"

#include <gtest/gtest.h>

namespace {

using namespace drvlogtest;
using namespace workertest;

TEST(PageStartDumps, OldFilesOfThePageGo)
{
    // The test deletes real files, so it runs only inside the runner's private /tmp/DrvLog.
    if (!InPrivateDrvLog())
        GTEST_SKIP() << "needs the private /tmp/DrvLog of run-with-drvlog.sh";
    struct Case {
        const char *what;
        int level;
        bool duplexContinuous;
        bool frontGone, rearGone;
    } cases[] = {
        {"front only", 3, false, true, false},
        {"front and rear of a continuous duplex job", 3, true, true, true},
        {"below level 3 nothing", 2, true, false, false},
    };
    // Dump names of the second page; the 001 file belongs to the page before and must survive
    // every case.
    const std::string front = kDrvLog + "/SN0001-APRawFront002.raw";
    const std::string rear = kDrvLog + "/SN0001-APRawRear002.raw";
    const std::string other = kDrvLog + "/SN0001-APRawFront001.raw";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, then writes the Debug.conf that sets the case's
        // level before logging is initialized.
        ASSERT_TRUE(ResetDrvLog());
        ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel " + std::to_string(c.level) + "\nBufferedLog 0\n"));
        for (const std::string &old : {front, rear, other})
            ASSERT_TRUE(Spit(old, "old page"));
        InitializeDbg();
        {
            WorkerTestJob job;
            job.SetScan(Request(0x10, 8, 16, 4, 1));
            // One page already started, so the page about to start is number 002.
            job.item.lPagesStarted = 1;
            // The rear file goes only when the job is continuous duplex and the level is at least
            // 3.
            job.item.blDuplexContinuous = c.duplexContinuous;
            EXPECT_TRUE(StartPage(&job.item));
        }
        TerminateDbg();
        EXPECT_EQ(Exists(front), !c.frontGone);
        EXPECT_EQ(Exists(rear), !c.rearGone);
        EXPECT_TRUE(Exists(other));  // another page's file stays
    }
}

}  // namespace
