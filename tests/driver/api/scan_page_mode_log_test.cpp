// What a page-mode job and the second line's refusals log, in the real
// driver log (run inside the namespace runner; skipped elsewhere).
#include "DriverLogJob.h"
#include "TestLine.h"

namespace {

// The second line releases each page silently and names its pages "pge".
TEST_F(DriverLog, APageModeJobOfThreeSheets)
{
    handle = OpenFirst("[scanner]\nsheets = 3\n");
    SCANPARAMETER_VER200 request = Request(kJpegGrey, kFeederFront, 400, 500);
    request.CtrlMode |= kCtrlPageMode;
    StartJob(request);
    EXPECT_EQ(ScanToEmptyFeeder(), 3);
    EndJob();
    KWTerminateDriver(kAppId);

    const std::string log = Log();
    const bool second = QTX_TEST_LINE == 2;
    EXPECT_EQ(Has(log, " Start scan pge 2"), second) << log;
    EXPECT_EQ(Has(log, " Start scan pge 3"), second);
    EXPECT_EQ(Has(log, " Start scan page 3"), !second);
    EXPECT_EQ(Has(log, " Page mode set event to let IOThread continue scan."), !second);
    EXPECT_NE(log.find("IOTHREAD: waiting for StartScan\r\n"), std::string::npos);
}

// UV+IR: the first line rewrites it, the second leaves it to the check,
// which refuses it. IR/UV mode bits are unknown to the second line.
TEST_F(DriverLog, RequestsWithIrUvModes)
{
    handle = OpenFirst("[scanner]\nserial = SN0001\n");
    SCANPARAMETER_VER200 request = Request(kRawGrey, kFeederFront, 400, 500);
    request.ScanMode = 0x08000007;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), ByLine(0, -2005));
    Item(handle)->dwPageModeBits = 0x400;
    IMAGEINFORMATION_VER200* info = nullptr;
    ASSERT_EQ(KWRequestImageInfo(kAppId, &handle, &info), 0);
    KWTerminateDriver(kAppId);

    const std::string log = Log();
    const bool second = QTX_TEST_LINE == 2;
    EXPECT_EQ(Has(log, " Set UV+IR as IR+UV !!"), !second) << log;
    EXPECT_EQ(Has(log, "Check Scan Parameter error = Unknown scan mode"), second);
    EXPECT_EQ(Has(log, " FW return unknow mode =00000400"), second);
}

}  // namespace
