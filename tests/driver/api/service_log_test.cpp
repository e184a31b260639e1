// Log lines of the service exports in the real log (run inside the
// namespace runner; skipped elsewhere).
#include "DrvLogTest.h"
#include "ScriptedIo.h"
#include "api/ScannerManager.h"
#include "kwdriver.h"

#include <gtest/gtest.h>

using namespace drvlogtest;

// Drives several service exports through a scripted I/O, then checks that the log file holds each
// expected entry, exit and detail line in order.
TEST(ServiceExportLog, EntryExitAndDetailLines)
{
    if (!InPrivateDrvLog())
        GTEST_SKIP() << "needs the private /tmp/DrvLog of tests/harness/ns-run";
    // Clears earlier output so that the ordered search below matches lines from this run.
    ASSERT_TRUE(ResetDrvLog());
    ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel 2\nBufferedLog 1\n"));

    constexpr DWORD kAppId = 0x00010000;
    ASSERT_EQ(KWInitializeDriver(kAppId), 0);
    // The raw pointer is kept after AddItem so that replies can be queued on it.
    auto *io = new ScriptedIo;
    KwDrvDeviceHandleMapNode node = {};
    node.pItem = pManager->AddItem(io, nullptr, KwDrvDeviceInformation{});
    ASSERT_NE(node.pItem, nullptr);
    DWORD handle = pManager->AddInDeviceHandleMap(node);
    // The first handle map entry gets handle 1, which is why the log lines below expect HDevice =
    // 1.
    ASSERT_EQ(handle, 1u);

    BYTE buffer[4];
    // One queued reply answers the flash read, which the log shows going through ReadRawData.
    io->QueueData({1, 2, 3, 4});
    EXPECT_EQ(KWReadFlashRAMData(kAppId, &handle, buffer, 4), 0);
    // Shading calibration is given two replies, both empty here.
    io->QueueData({});
    io->QueueData({});
    EXPECT_EQ(KWShadingCalibration(kAppId, &handle, 0), 0);

    // Only the first command byte is set, so the dump below expects the other eleven bytes as
    // zero.
    BYTE command[12] = {0xA8};
    BYTE data[2] = {0x5A, 0xA5};
    KWSCSICOMMAND_BLOCK block = {};
    block.pCommand = command;
    block.CommandSize = sizeof command;
    block.CommandIoType = 1;
    block.pData = data;
    block.DataSize = sizeof data;
    block.DataIoType = 2;
    EXPECT_EQ(KWSCSICommand(kAppId, &handle, block), 0);

    SENDIMAGEINFORMATION_UNION info = {};
    info.Version = 200;
    // A size of 65535 is larger than the record, yet the dump checked at the end stops at 36
    // bytes.
    info.Size = 0xFFFF; // the dump still ends with the record
    info.ImageMode = 7;
    info.BitsPerPixel = 24;
    // Version 200 gets as far as the union dump, then image mode 7 is rejected as not supported,
    // with ret=-2005 in the log.
    EXPECT_EQ(KWSendImageInfo(kAppId, &handle, &info), -QUIB_PARAMETER_CHECK_ERROR);
    info.Version = 100;
    // Version 100 is rejected with only a "Not support version" line.
    EXPECT_EQ(KWSendImageInfo(kAppId, &handle, &info), -QUIB_PARAMETER_CHECK_ERROR);
    EXPECT_EQ(KWSendImageData(kAppId, &handle, data, 2), 0);
    // No job: KWStopRead's page stop does nothing; an unknown handle.
    EXPECT_EQ(KWStopRead(kAppId, &handle), 0);
    // Handle 7 is not in the map, so KWStartRead returns not found, logged as -2019.
    DWORD unknown = 7;
    EXPECT_EQ(KWStartRead(kAppId, &unknown, nullptr, 0), -QUIB_NOT_FOUND_SCANNER);
    EXPECT_EQ(KWTerminateDriver(kAppId), 0);

    const std::string log = Slurp(kDrvLog + "/KWDrv.txt");
    size_t at = 0;
    // In this order.
    for (const char *line :
         {" : => ReadFlashRAMData -------> HDevice = 1\r\n", " : => ReadRawData -------> HDevice = 1\r\n",
          " : <= ReadRawData ret=0\r\n", " : <= ReadFlashRAMData ret=0\r\n",
          " : => ShadingCalibration -------> HDevice = 1\r\n",
          " : => SendControlRawData -------> HDevice = 1\r\n", " : <= SendControlRawData ret=0\r\n",
          " : <= ShadingCalibration ret=0\r\n", " : => KWSCSICommand -------> HDevice = 1\r\n",
          " : KWSCSICommand: Cmd, size=12 IOtype=1\r\n", " : 0000 : a8 00 00 00 00 00 00 00 00 00 00 00 \r\n",
          " : KWSCSICommand: Data, size=2 IOtype=2\r\n", " : 0000 : 5a a5 \r\n",
          " : <= KWSCSICommand ret=0\r\n", " : => KWSendImageInfoHWProcess -------> HDevice = 1\r\n",
          " : ======= User Send Image Info version = 200 =======\r\n",
          " : ======= Union version = 200 =======\r\n", " : AP.ImageInfo.Size         = 65535\r\n",
          " : AP.ImageInfo.ImageMode    = 7\r\n", " : AP.ImageInfo.BitsPerPixel = 24\r\n",
          " :  APParam.ImageMode 7 is not support.\r\n", " : <= KWSendImageInfoHWProcess ret=-2005\r\n",
          " : Not support version = 100\r\n", " : => KWSendImageData -------> HDevice = 1\r\n",
          " :   size = 2\r\n", " : <= KWSendImageData ret=0\r\n",
          " : => KWStopRead -------> HDevice = 1\r\n", " : => KWStopScan -------> HDevice = 1\r\n",
          " : <= KWStopScan ret=0\r\n", " : <= KWStopRead ret=0\r\n",
          " : => KWStartRead -------> HDevice = 7\r\n", " : <= KWStartRead ret=-2019\r\n"}) {
        // Searching from the last match enforces the order; a miss leaves at unchanged, so the
        // later lines are still checked.
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin:\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    // The first dump of the image information covers the 36-byte record only.
    const size_t dump = log.find("======= User Send Image Info");
    const size_t union_ = log.find("======= Union version");
    ASSERT_NE(dump, std::string::npos);
    // Keeps only the text between the first dump header and the union header.
    const std::string dumped = log.substr(dump, union_ - dump);
    // 36 bytes at 16 per row give rows at offsets 0000, 0010 and 0020, so 0020 appears and 0030
    // must not.
    EXPECT_NE(dumped.find(" : 0020 : "), std::string::npos) << dumped;
    EXPECT_EQ(dumped.find(" : 0030 : "), std::string::npos) << dumped;
}
