// KWReadRawData, KWReadFlashRAMData and KWReadUltraSonicRawData: the
// scanner's raw sensor data and its ultrasonic sensor's raw data, read in
// one exchange for a calibration or diagnostic tool.
//
// The caller owns the buffer. None of them runs while a job owns the
// device (-2001).
#include "api/ExportExchange.h"
#include "device/CommandSet.h"
#include "device/DataTypes.h"
#include "kwdriver.h"

#include <cstring>
#include <new>

namespace {


void CheckBuffer(const BYTE *pBuffer, DWORD dwSize)
{
    if (!pBuffer && dwSize != 0)
        FailExport(-QUIB_PARAMETER_CHECK_ERROR);
}

} // namespace

KWLONG KWReadRawData(DWORD, DWORD *phDevice, BYTE *pBuffer, DWORD dwSize)
{
    return RunDeviceExport("=> ReadRawData", "<= ReadRawData", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        CheckBuffer(pBuffer, dwSize);
        RefuseWhileJobActive(item);
        try {
            ExportIoBracket bracket(item);
            uint32_t sizeRead = 0;
            // Front side only; this data type carries no control-id echo.
            bracket.Check(bracket.io().ReadImage(&item, pBuffer, nullptr, dwSize, kDataTypeRawData,
                                                 &sizeRead));
        } catch (const std::bad_alloc &) {
            item.lStatus = -QUIB_ALLOCATE_MEMORY_FAILED;
            FailExport(-QUIB_ALLOCATE_MEMORY_FAILED);
        }
        return 0;
    });
}

KWLONG KWReadFlashRAMData(DWORD APID, DWORD *phDevice, BYTE *pBuffer, DWORD dwSize)
{
    return RunDeviceExport("=> ReadFlashRAMData", "<= ReadFlashRAMData", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        CheckBuffer(pBuffer, dwSize);
        RefuseWhileJobActive(item);
        if (dwSize != 0)
            std::memset(pBuffer, 0, dwSize);
        // The read stores its failure in the item; its result is ours.
        return KWReadRawData(APID, phDevice, pBuffer, dwSize);
    });
}

KWLONG KWReadUltraSonicRawData(DWORD, DWORD *phDevice, BYTE *pBuffer, DWORD dwSize)
{
    return RunDeviceExport("=> KWReadUltraSonicRawData", "<= KWReadUltraSonicRawData",
                           ExitLine::Ret, phDevice, [&](CScannerManagerScannerItem &item) -> KWLONG {
        CheckBuffer(pBuffer, dwSize);
        RefuseWhileJobActive(item);
        if (dwSize != 0)
            std::memset(pBuffer, 0, dwSize);
        ExportIoBracket bracket(item);
        bracket.Check(bracket.io().Read(pBuffer, dwSize, kDataTypeUltrasonicRawData));
        return 0;
    });
}
