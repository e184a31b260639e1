// What the scan request exports log, in the real driver log (run inside
// the namespace runner; skipped elsewhere): during a job they only compare.
#include "DrvLogTest.h"
#include "VscanDriver.h"

using namespace drvlogtest;

namespace {

using ScanRequestLog = VscanDriver;

// A job is faked by setting blJobActive by hand, so no sheet is fed while the exports take their
// in-job paths.
TEST_F(ScanRequestLog, ARunningJobOnlyComparesAndLogs)
{
    if (!InPrivateDrvLog())
        GTEST_SKIP() << "needs the private /tmp/DrvLog of tests/harness/ns-run";
    // The log is reset and its config written before any export runs, so KWDrv.txt holds only this
    // test's lines.
    ASSERT_TRUE(ResetDrvLog());
    ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel 2\nBufferedLog 0\n"));

    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\n");
    SCANPARAMETER_VER200 request = {};
    request.Version = 200;
    request.Size = sizeof request;
    request.XRes = request.YRes = 300;
    request.PixelNum = 2400;
    request.LineNum = 3300;
    request.ScanMode = 2;
    request.BitsPerPixel = 8;
    request.ScanMethod = 1;
    ASSERT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
    uint8_t table[256] = {};
    // With the flag up, an equal request is bypassed and a changed one only draws a warning; both
    // still return 0.
    Item(handle)->blJobActive = true;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
    request.XRes = 200;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
    // A gamma table sent during the job likewise only warns.
    EXPECT_EQ(KWSetGamma(kAppId, &handle, table, 256, 8, 1, 1), 0);
    request.Version = 100;
    // Out of a job again, requests are checked: version 100 and then 1200 dpi each give -2005.
    Item(handle)->blJobActive = false;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), -2005);
    request.Version = 200;
    request.XRes = 1200;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), -2005);
    KWTerminateDriver(kAppId);

    const std::string log = Slurp(kDrvLog + "/KWDrv.txt");
    // Each line is matched with its " : " prefix and CRLF ending, anywhere in the log.
    for (const char *line : {
             " : => KWSetParameter -------> HDevice = 1\r\n",
             " : ======= User set parameter version = 200 =======\r\n",
             " : AP.ScanParameter.ScanMode     = 0x00000002\r\n",
             " : AP transfer same scan parameter, we bypass it\r\n",
             " : WARNING: AP transfer different scan parameter, we afread it will make error in the next steps.\r\n",
             " : WARNING: GammaTable set different value in job\r\n",
             " : Not support version = 100\r\n",
             " : Check Scan Parameter error = Resolution exceed device's Maxmum resolution\r\n",
             " : <= KWSetParameter ret=-2005\r\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
}

} // namespace
