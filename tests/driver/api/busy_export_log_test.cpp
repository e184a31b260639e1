// The handle check of every per-device export, in the real driver log (run
// inside the namespace runner; skipped elsewhere): on an unknown handle each
// export answers -2019, on the handle of a busy device (second line) -2001;
// either way it logs its entry line and then at once its exit line, and
// sends nothing to the scanner.
#include "BusyTransportTable.h"
#include "DrvLogTest.h"
#include "TestLine.h"
#include "VscanBus.h"

#include "api/ScannerManager.h"
#include "kwdriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace drvlogtest;

namespace {

// The id that KWInitializeDriver, KWTerminateDriver and every export call pass.
constexpr DWORD kAppId = 0x00001234;

// A page callback for KWStartScan and KWStartRead that keeps nothing and answers 0; with a
// rejected handle no delivery is expected.
KWLONG NoDelivery(DWORD, DWORD*, BYTE*, DWORD, KWLONG, KWLONG, STATUSLIST_VER200*)
{
    return 0;
}

// One row per export: how to call it on a handle, and the text its entry and exit lines must carry
// in the log.
struct ExportCase {
    const char* name;   // the export
    const char* entry;  // entry line up to " -------> HDevice = %d"
    const char* exit;   // exit line up to " ret=%d" or " out = %i"
    // False where the entry line ends right after entry, without the handle (KWResetDevice and
    // KWInitializeNVM).
    bool entryWithHandle;
    // True where the exit line reports " out = " instead of " ret=" (KWStartJob and KWStopJob).
    bool exitOut;
    // Calls the export with the given handle pointer and returns its answer.
    std::function<KWLONG(DWORD*)> call;
};

// The arguments are static, so the lambdas can reach them without captures and they outlive this
// call; they only have to be valid to pass, since each call is expected to stop at the handle
// check.
std::vector<ExportCase> PerDeviceExports()
{
    static BYTE buffer[64];
    static SCANPARAMETER_VER200 parameter = {};
    // Version and Size are set on each call; the other fields stay zero.
    parameter.Version = 200;
    parameter.Size = sizeof parameter;
    static HWIMAGEPROCPARAMETER_UNION hw = {};
    static SENDIMAGEINFORMATION_UNION sendInfo = {};
    static RAWDATACONTROL_VER200 control = {};
    static CONTROLREQUEST_VER200 request = {};
    static CONTROLRESULT_VER200 result = {};
    static FLASHRAMINFO_VER200 flash = {};
    static void* any = nullptr;
    static DEVICEABILITY_VER200* ability = nullptr;
    static PUSHBUTTON_VER200* button = nullptr;
    static IMAGEINFORMATION_VER200* info = nullptr;
    static KWLONG sensor = 0;
    // The log check walks these rows in this order, each search starting where the last one ended,
    // so the order here must match the order of the calls.
    return {
        {"KWDeviceStatus", "=> KWDeviceStatus", "<= KWDeviceStatus", true, false,
         [](DWORD* h) { return KWDeviceStatus(kAppId, h); }},
        {"KWTerminateDevice", "=> KWTerminateDevice", "<= KWTerminateDevice", true, false,
         [](DWORD* h) { return KWTerminateDevice(kAppId, h); }},
        {"KWResetDevice", "=> KWResetDevice", "<= KWResetDevice", false, false,
         [](DWORD* h) { return KWResetDevice(kAppId, h, 0); }},
        {"KWGetDeviceAbility", "=> KWGetDeviceAbility", "<= KWGetDeviceAbility", true, false,
         [](DWORD* h) { return KWGetDeviceAbility(kAppId, h, &ability); }},
        {"KWReadPushButton", "=> KWReadPushButton", "<= KWReadPushButton", true, false,
         [](DWORD* h) { return KWReadPushButton(kAppId, h, &button); }},
        {"KWReadFlashRAMData", "=> ReadFlashRAMData", "<= ReadFlashRAMData", true, false,
         [](DWORD* h) { return KWReadFlashRAMData(kAppId, h, buffer, sizeof buffer); }},
        {"KWReadFlashRAMInfo", "=> ReadFlashRAMInfo", "<= ReadFlashRAMInfo", true, false,
         [](DWORD* h) { return KWReadFlashRAMInfo(kAppId, h, &flash); }},
        {"KWSendRawDataControl", "=> KWSendRawDataControl", "<= KWSendRawDataControl", true, false,
         [](DWORD* h) { return KWSendRawDataControl(kAppId, h, &control); }},
        {"KWShadingCalibration", "=> ShadingCalibration", "<= ShadingCalibration", true, false,
         [](DWORD* h) { return KWShadingCalibration(kAppId, h, 1); }},
        {"KWSCSICommand", "=> KWSCSICommand", "<= KWSCSICommand", true, false,
         [](DWORD* h) { return KWSCSICommand(kAppId, h, KWSCSICOMMAND_BLOCK{}); }},
        {"KWGeneralOperation", "=> KWGeneralOperation", "<= KWGeneralOperation", true, false,
         [](DWORD* h) { return KWGeneralOperation(kAppId, h, KW_GENERAL_READ, 1, 7, 1, buffer); }},
        {"KWReadRawData", "=> ReadRawData", "<= ReadRawData", true, false,
         [](DWORD* h) { return KWReadRawData(kAppId, h, buffer, sizeof buffer); }},
        {"KWSendControlRawData", "=> SendControlRawData", "<= SendControlRawData", true, false,
         [](DWORD* h) { return KWSendControlRawData(kAppId, h, &request, &result); }},
        {"KWWriteNVMData", "=> KWWriteNVMData", "<= KWWriteNVMData", true, false,
         [](DWORD* h) { return KWWriteNVMData(kAppId, h, 1, 0, buffer, 1); }},
        {"KWReadNVMData", "=> KWReadNVMData", "<= KWReadNVMData", true, false,
         [](DWORD* h) { return KWReadNVMData(kAppId, h, &any, 0, nullptr); }},
        {"KWInitializeNVM", "=> InitializeNVM", "<= InitializeNVM", false, false,
         [](DWORD* h) { return KWInitializeNVM(kAppId, h, nullptr); }},
        {"KWTestNVM", "=> TestNVM", "<= TestNVM", true, false,
         [](DWORD* h) { return KWTestNVM(kAppId, h); }},
        {"KWReleasePaper", "=> KWReleasePaper", "<= KWReleasePaper", true, false,
         [](DWORD* h) { return KWReleasePaper(kAppId, h, 0, 0, 0); }},
        {"KWSensorStatus", "=> KWSensorStatus", "<= KWSensorStatus", true, false,
         [](DWORD* h) { return KWSensorStatus(kAppId, h, &sensor, buffer, 0); }},
        {"KWRequestImageInfo", "=> KWRequestImageInfo", "<= KWRequestImageInfo", true, false,
         [](DWORD* h) { return KWRequestImageInfo(kAppId, h, &info); }},
        {"KWStartJob", "=>KWStartJob", "<=KWStartJob", true, true,
         [](DWORD* h) { return KWStartJob(kAppId, h); }},
        {"KWStopScan", "=> KWStopScan", "<= KWStopScan", true, false,
         [](DWORD* h) { return KWStopScan(kAppId, h, 0); }},
        {"KWStopJob", "=>KWStopJob", "<=KWStopJob", true, true,
         [](DWORD* h) { return KWStopJob(kAppId, h); }},
        {"KWStartScan", "=> KWStartScan", "<= KWStartScan", true, false,
         [](DWORD* h) { return KWStartScan(kAppId, h, NoDelivery, 0); }},
        {"KWSetGamma", "=> KWSetGamma", "<= KWSetGamma", true, false,
         [](DWORD* h) { return KWSetGamma(kAppId, h, buffer, sizeof buffer, 8, 1, 0); }},
        {"KWSetHWProcess", "=> KWSetHWProcess", "<= KWSetHWProcess", true, false,
         [](DWORD* h) { return KWSetHWProcess(kAppId, h, &hw, 0); }},
        {"KWSetParameter", "=> KWSetParameter", "<= KWSetParameter", true, false,
         [](DWORD* h) { return KWSetParameter(kAppId, h, &parameter); }},
        {"KWStopRead", "=> KWStopRead", "<= KWStopRead", true, false,
         [](DWORD* h) { return KWStopRead(kAppId, h); }},
        {"KWStopSend", "=> KWStopSend", "<= KWStopSend", true, false,
         [](DWORD* h) { return KWStopSend(kAppId, h); }},
        {"KWStartRead", "=> KWStartRead", "<= KWStartRead", true, false,
         [](DWORD* h) { return KWStartRead(kAppId, h, NoDelivery, 0); }},
        {"KWSendImageData", "=> KWSendImageData", "<= KWSendImageData", true, false,
         [](DWORD* h) { return KWSendImageData(kAppId, h, buffer, sizeof buffer); }},
        {"KWStartSend", "=> KWStartSend", "<= KWStartSend", true, false,
         [](DWORD* h) { return KWStartSend(kAppId, h); }},
        {"KWSendImageInfo", "=> KWSendImageInfoHWProcess", "<= KWSendImageInfoHWProcess", true,
         false, [](DWORD* h) { return KWSendImageInfo(kAppId, h, &sendInfo); }},
        {"KWReadUltraSonicRawData", "=> KWReadUltraSonicRawData", "<= KWReadUltraSonicRawData",
         true, false,
         [](DWORD* h) { return KWReadUltraSonicRawData(kAppId, h, buffer, sizeof buffer); }},
    };
}

// For example, KWDeviceStatus on handle 9 gives " : => KWDeviceStatus -------> HDevice = 9\r\n";
// the leading " : " matches the separator the log puts before each message, as DriverLog::Has also
// expects.
std::string EntryLine(const ExportCase& c, DWORD handle)
{
    return " : " + std::string(c.entry) +
           (c.entryWithHandle ? " -------> HDevice = " + std::to_string(handle) : "") + "\r\n";
}

// For example, KWStartJob answering -2019 gives " : <=KWStartJob out = -2019\r\n", and KWStopScan
// gives " : <= KWStopScan ret=-2019\r\n".
std::string ExitLine(const ExportCase& c, KWLONG result)
{
    return " : " + std::string(c.exit) + (c.exitOut ? " out = " : " ret=") +
           std::to_string(result) + "\r\n";
}

// From position from on: the entry line, and the line right after it is
// the exit line. Returns where the search goes on, npos when it failed.
size_t ExpectEntryThenExit(const std::string& log, size_t from, const std::string& entry,
                           const std::string& exit)
{
    // Searching from from, not from the start, makes each export's lines count only if they follow
    // those of the export before.
    const size_t at = log.find(entry, from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line" << entry;
        return std::string::npos;
    }
    // The entry text ends with its "\r\n", so next is the start of the line that follows it.
    const size_t next = at + entry.size();
    const size_t end = log.find("\r\n", next);
    // The following line with its "\r\n", or the rest of the log when no line end follows.
    const std::string line =
        log.substr(next, end == std::string::npos ? std::string::npos : end + 2 - next);
    // Only the line's tail is compared, because the log puts text of its own before the " : "; a
    // line shorter than the exit text is compared whole and so fails.
    EXPECT_EQ(line.size() >= exit.size() ? line.substr(line.size() - exit.size()) : line, exit)
        << "after" << entry;
    // The next search starts after this exit line; npos here, when the log ended without a line
    // end, stops the caller's loop.
    return end;
}

TEST(BusyExports, EveryPerDeviceExportChecksItsHandleFirst)
{
    if (!InPrivateDrvLog())
        GTEST_SKIP() << "needs the private /tmp/DrvLog of tests/harness/ns-run";
    // The log is emptied and Debug.conf written before KWInitializeDriver, so the lines read later
    // come from this run under these settings.
    ASSERT_TRUE(ResetDrvLog());
    ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel 1\nBufferedLog 0\n"));

    const std::vector<ExportCase> exports = PerDeviceExports();
    // A row added or dropped changes this count.
    ASSERT_EQ(exports.size(), 34u);
    // A bus with a single scanner, which takes handle 1.
    UseVscanProfile("[scanner]\nserial = SNB1\n");
    ASSERT_EQ(KWInitializeDriver(kAppId), 0);
#if QTX_DRIVER_LINE == 2
    // The manager is rebuilt on the marking table so that SNB1's record, and with it handle 1, is
    // busy.
    BusyMarks() = {{"SNB1", "BUSY1"}};
    delete pManager;
    pManager = new CScannerManager(kBusyTransports);
    ASSERT_NE(pManager->GetTargetScannerItem(1), nullptr);
#endif
    // Emptied so the later exchange count sees only what the export calls sent.
    vscan_transcript_clear();

    // With one scanner on the bus, handle 9 is in no map node; handle 1 is the busy device.
    constexpr DWORD kBusy = 1;
    constexpr DWORD kUnknown = 9;
    for (const ExportCase& c : exports) {
        DWORD unknown = kUnknown;
        EXPECT_EQ(c.call(&unknown), -2019) << c.name;
        // The busy case runs only for the second test line; the busy marks exist only in driver
        // builds of the second line.
        if (QTX_TEST_LINE == 2) {
            DWORD busy = kBusy;
            EXPECT_EQ(c.call(&busy), -2001) << c.name;
        }
    }
    // No export, on either handle, sent anything to the scanner.
    EXPECT_EQ(vscan_exchange_count(), 0u);
    EXPECT_EQ(KWTerminateDriver(kAppId), 0);
#if QTX_DRIVER_LINE == 2
    // The marks are static, so they are cleared for any later manager built on the marking table.
    BusyMarks().clear();
#endif

    const std::string log = Slurp(kDrvLog + "/KWDrv.txt");
    // at carries over from row to row, so for each export the unknown-handle pair must come before
    // the busy-handle pair, and both after the previous export's.
    size_t at = 0;
    for (const ExportCase& c : exports) {
        SCOPED_TRACE(c.name);
        at = ExpectEntryThenExit(log, at, EntryLine(c, kUnknown), ExitLine(c, -2019));
        if (at == std::string::npos)
            break;
        if (QTX_TEST_LINE == 2) {
            at = ExpectEntryThenExit(log, at, EntryLine(c, kBusy), ExitLine(c, -2001));
            if (at == std::string::npos)
                break;
        }
    }
    // This test has no fixture, so it resets the virtual scanner itself, as VscanDriver::TearDown
    // does.
    vscan_reset();
}

}  // namespace
