// The export frame's entry and exit lines in the real log (run inside the
// namespace runner; skipped elsewhere).
#include "DrvLogTest.h"
#include "TestLine.h"
#include "api/ExportFrame.h"
#include "kwdriver.h"

#include <gtest/gtest.h>

using namespace drvlogtest;

TEST(ExportLog, UnknownHandleAnswersWithEntryAndExitLines)
{
    if (!InPrivateDrvLog())
        GTEST_SKIP() << "needs the private /tmp/DrvLog of tests/harness/ns-run";
    ASSERT_TRUE(ResetDrvLog());
    // Debug.conf is written before KWInitializeDriver because the expected lines include that
    // call's own entry and exit lines, so logging must already be on when the driver starts.
    ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel 1\nBufferedLog 1\n"));

    ASSERT_EQ(KWInitializeDriver(0x00010000), 0);
    DWORD unknown = 9;
    // The handle 9 names no item, so both exports must answer -2019 even though this body returns
    // 0.
    auto body = [](CScannerManagerScannerItem &) -> KWLONG { return 0; };
    EXPECT_EQ(RunDeviceExport("=> KWStartScan", "<= KWStartScan", ExitLine::Ret, &unknown, body),
              -2019);
    // ExitLine::Out gives the "out = " exit form and ExitLine::Ret the "ret=" form, as the
    // expected lines below show.
    EXPECT_EQ(RunDeviceExport("=>KWStartJob", "<=KWStartJob", ExitLine::Out, &unknown, body), -2019);
    EXPECT_EQ(KWTerminateDriver(0x00010000), 0);

    // The log is read only after KWTerminateDriver, by which time the buffered lines are expected
    // in the file.
    const std::string log = Slurp(kDrvLog + "/KWDrv.txt");
    for (const char *line :
         {" : => KWInitializeDriver \r\n", " : <= KWInitializeDriver ret=0\r\n",
          " : => KWStartScan -------> HDevice = 9\r\n", " : <= KWStartScan ret=-2019\r\n",
          " : =>KWStartJob -------> HDevice = 9\r\n", " : <=KWStartJob out = -2019\r\n",
          " : => KWTerminateDriver\r\n", " : <= KWTerminateDriver ret=0\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
    EXPECT_LT(log.find("=> KWStartScan"), log.find("<= KWStartScan"));
    // The second line's log starts with the first export's entry line.
    const size_t banner = log.find(" : ============Debug Start============\r\n");
    if (QTX_TEST_LINE == 2) {
        EXPECT_EQ(banner, std::string::npos);
        const std::string first = log.substr(0, log.find("\r\n"));
        const std::string entry = " : => KWInitializeDriver ";
        // The size check keeps substr from throwing on a short first line; only the line's tail is
        // compared, so whatever comes before " : " is not checked.
        ASSERT_GE(first.size(), entry.size()) << log;
        EXPECT_EQ(first.substr(first.size() - entry.size()), entry) << log;
    } else {
        EXPECT_LT(banner, log.find(" : => KWInitializeDriver \r\n"));
    }
}
