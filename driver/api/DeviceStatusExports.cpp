// Status exports of a scan: KWRequestImageInfo (the page being
// delivered), KWSensorStatus, KWDeviceStatus and KWReleasePaper, and the
// lamp-status read.
//
// While a job runs, the device belongs to the I/O thread: the feeder
// sensor answers from the last media check and the device status refuses
// with -2001. The first feeder check after a page's stop that ended the
// job on an empty feeder answers from that stop's check too.
// KWRequestImageInfo sends nothing, so the page callback may call it on
// the read thread.
#include "api/ExportExchange.h"
#include "api/ExportFrame.h"
#include "api/ScanControl.h"
#include "device/DataTypes.h"
#include "device/ScanParameter.h"
#include "engine/ScannerItem.h"
#include "support/DriverLine.h"
#include "support/EntryExitLog.h"

#include <cstring>

namespace {

constexpr uint32_t kMediaCheckSize = 5;
constexpr uint32_t kMediaCheckStatusByte = 4;

constexpr KWLONG kSensorFeeder = 0;
constexpr KWLONG kSensorSense = 1;

// Image kinds of IMAGEINFORMATION_VER200's ScanMode by the page's mode bits.
uint32_t ScanModeOfModeBits(uint32_t bits)
{
    switch (bits) {
    case 0x001:
        return kKindLineArt;
    case 0x002:
        return kKindHalftone;
    case 0x004:
        return kKindDiffusion;
    case 0x008:
    case 0x010:
    case 0x020:
        return kKindGray;
    case 0x040:
    case 0x080:
    case 0x100:
    case 0x200:
        return kKindColor;
    // IR and UV pages; without IR/UV planes their bits are unknown.
    case 0x400:
        if constexpr (kHasIrUvPlanes)
            return kKindIR;
        break;
    case 0x800:
        if constexpr (kHasIrUvPlanes)
            return kKindUV;
        break;
    default:
        break;
    }
    DbgPrintf(1, " FW return unknow mode =%08X", bits);
    return 0;
}

} // namespace

KWLONG KWRequestImageInfo(DWORD, DWORD *phDevice, IMAGEINFORMATION_VER200 **ppImageInfo)
{
    return RunDeviceExport("=> KWRequestImageInfo", "<= KWRequestImageInfo", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        if (!ppImageInfo)
            return -QUIB_PARAMETER_CHECK_ERROR;
        IMAGEINFORMATION_VER200 &info = item.ImageInformation;
        std::memset(&info, 0, sizeof info);
        info.Version = KW_RECORD_VERSION;
        info.Size = sizeof info;
        info.Width = item.dwPageWidth;
        info.Height = item.dwPageHeight;
        info.ImageSize = item.dwPageImageSize;
        info.BytesPerLine = item.dwPageBytesPerLine;
        info.ScanMode = ScanModeOfModeBits(item.dwPageModeBits);
        info.JPEGDRI = item.wPageJPEGDRI;
        DbgPrintf(1, "======= version = %i =======", static_cast<int>(info.Version));
        DbgPrintf(1, "ImageInformation.Size        = %i", static_cast<int>(info.Size));
        DbgPrintf(1, "ImageInformation.Width       = %i", static_cast<int>(info.Width));
        DbgPrintf(1, "ImageInformation.Height      = %i", static_cast<int>(info.Height));
        DbgPrintf(1, "ImageInformation.ImageSize   = %i", static_cast<int>(info.ImageSize));
        DbgPrintf(1, "ImageInformation.BytesPerLine= %i", static_cast<int>(info.BytesPerLine));
        DbgPrintf(1, "ImageInformation.ScanMode    = %i", static_cast<int>(info.ScanMode));
        DbgPrintf(1, "ImageInformation.JPEGDRI     = %i", static_cast<int>(info.JPEGDRI));
        *ppImageInfo = &info;
        return 0;
    });
}

KWLONG KWSensorStatus(DWORD, DWORD *phDevice, KWLONG *plSensorId, BYTE *pbStatus, int)
{
    return RunDeviceExport("=> KWSensorStatus", "<= KWSensorStatus", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        if (!plSensorId)
            return -QUIB_PARAMETER_CHECK_ERROR;
        const KWLONG sensor = *plSensorId;
        DbgPrintf(1, " Sensor=%ld", static_cast<long>(sensor));
        if (sensor == kSensorFeeder) {
            if (!pbStatus)
                return -QUIB_PARAMETER_CHECK_ERROR;
            if (item.blJobActive) {
                *pbStatus = item.bSensorADFStatus;
                DbgPrintf(1, " Job is working, return last status= %x", item.bSensorADFStatus);
                return 0;
            }
            // The page's stop has just ended the job on this very answer: a
            // second check would only wait for the device to say it again.
            if (item.blJobEndedOnEmptyFeeder.exchange(false) && (item.bSensorADFStatus & 1) == 0) {
                *pbStatus = item.bSensorADFStatus;
                DbgPrintf(1, " Job ended on an empty feeder, return its last status= %x",
                          item.bSensorADFStatus);
                return 0;
            }
            item.bSensorADFStatus = 0;
            uint8_t reply[kMediaCheckSize] = {};
            ExportIoBracket bracket(item);
            bracket.Check(bracket.io().MediaCheck(reply, sizeof reply, 0));
            item.bSensorADFStatus = reply[kMediaCheckStatusByte];
            *pbStatus = item.bSensorADFStatus;
            DbgPrintf(1, " ADF media check return status= %x", item.bSensorADFStatus);
            return 0;
        }
        if (sensor == kSensorSense) {
            ExportIoBracket bracket(item);
            bracket.Check(bracket.io().RequestSense(0));
            return 0;
        }
        DbgPrintf(1, " Sensor ID (%ld) is not support.", static_cast<long>(sensor));
        return -QUIB_PARAMETER_CHECK_ERROR;
    });
}

KWLONG KWDeviceStatus(DWORD, DWORD *phDevice)
{
    return RunDeviceExport("=> KWDeviceStatus", "<= KWDeviceStatus", ExitLine::Ret, phDevice,
                           [](CScannerManagerScannerItem &item) -> KWLONG {
        if (item.blJobActive)
            return -QUIB_SCANNER_BUSY;
        ExportIoBracket bracket(item);
        bracket.Check(bracket.io().RequestSense(1));
        return 0;
    });
}

KWLONG KWReleasePaper(DWORD, DWORD *phDevice, KWLONG, KWLONG, KWLONG)
{
    return RunDeviceExport("=> KWReleasePaper", "<= KWReleasePaper", ExitLine::Ret, phDevice,
                           [](CScannerManagerScannerItem &) -> KWLONG { return 0; });
}

bool Internal_GetLightStatus(IoObject *pIo, uint8_t *pBuffer, int32_t *plStatus)
{
    EntryExitLog log("=> Internal_GetLightStatus", "<= Internal_GetLightStatus",
                     EntryExitLog::Result::kRet);
    bool ok = pIo->IoLockStart();
    if (ok)
        ok = pIo->Read(pBuffer, 1, kDataTypeLamp);
    pIo->IoLockEnd();
    if (!ok && plStatus)
        *plStatus = pIo->GetLastStatus();
    return log.Return(ok);
}
