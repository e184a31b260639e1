// Sense key and ASC/ASCQ tables and the reading of the sense block.
#include "device/SenseData.h"

#include "kwdriver.h"
#include "support/ByteOrder.h"

namespace {

// Offsets in the sense block.
constexpr size_t kResponseCode = 4;
constexpr size_t kSenseKey = 5;
constexpr size_t kAsc = 7;
constexpr size_t kAscq = 8;
constexpr size_t kEndSize = 9;
constexpr size_t kWidth = 19;
constexpr size_t kHeight = 23;
constexpr size_t kImageSize = 27;
constexpr size_t kJpegDri = 31;
constexpr size_t kBytesPerLine = 33;
constexpr size_t kScanMode = 37;

struct AscAscqRow {
    uint16_t wAscAscq;
    int32_t lStatus;
};

const AscAscqRow kAscAscqTable[] = {
    {0x1502, -QUIB_FB_HOME_SENSOR_ERR},
    {0x1504, -QUIB_LOCK_ERROR},
    {0x1505, -QUIB_ULTRASONIC_ERROR},
    {0x1A00, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2000, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2600, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2601, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2602, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2C02, -QUIB_PARAMETER_CHECK_ERROR},
    {0x4401, -QUIB_FB_DRAM_ERR},
    {0x4402, -QUIB_ADF_DRAM_ERR},
    {0x4403, -QUIB_WRITE_NVM_ERROR},
    {0x6001, -QUIB_FB_LAMP_ERR},
    {0x6002, -QUIB_ADF_LAMP_ERR},
    {0x6003, -QUIB_ADF_REAR_LAMP_ERR},
    {0x6200, -QUIB_HOME_SENSOR_ERROR},
    {0x8001, -QUIB_PAPER_JAM},
    {0x8009, -QUIB_PAPER_JAM},
    {0x8002, -QUIB_ADF_COVER_OPEN},
    {0x8003, -QUIB_NO_PAPER_IN_ADF},
    {0x8004, -QUIB_END_OF_PAGE},
    {0x8005, -QUIB_MULTI_FEED},
    {0x8007, -QUIB_FB_COVER_OPEN},
    {0x8016, KW_STATUS_EOP_MULTI_FEED},
    {0x801C, -QUIB_SKEW_ERROR},
    {0x801D, -QUIB_ADF_NEXT_PAGE_MISS_FEED},
    {0x8021, KW_STATUS_BLANK_PAGE},
    {0x8022, KW_STATUS_END_OF_FILE},
    {0x8023, KW_STATUS_SENSE_8023},
    {0x9000, -QUIB_SCANNER_BUSY},
    {0xA001, -QUIB_SCANNER_BUSY},
};

} // namespace

int32_t SenseKeyStatus(uint8_t senseKey)
{
    switch (senseKey & 0x0F) {
    case 2:
        return -QUIB_SCANNER_WARM_UP;
    case 3:
    case 4:
    case 6:
    case 9:
        return -QUIB_HANDSHAKE_TIMEOUT;
    case 5:
        return -QUIB_PARAMETER_CHECK_ERROR;
    case 11:
        return -QUIB_READ_ABORT;
    default: // 0, 1, 7, 8, 10, 12 to 15
        return 0;
    }
}

int32_t AscAscqStatus(uint16_t ascAscq, int32_t keyStatus)
{
    if (ascAscq == 0x0000 || ascAscq == 0x0006)
        return keyStatus;
    for (const AscAscqRow &row : kAscAscqTable)
        if (row.wAscAscq == ascAscq)
            return row.lStatus;
    return -QUIB_UNKNOW_ERROR;
}

SenseResult InterpretSense(const uint8_t *block, size_t length, int32_t heldStatus)
{
    SenseResult result = {};
    result.lStatus = heldStatus;
    if (!block || length < kSenseBlockSize)
        return result;
    result.bResponseCode = block[kResponseCode];
    const uint8_t code = block[kResponseCode] & 0x7F;
    if (code == 0x70 || code == 0x7F) {
        result.blValid = true;
        result.wAscAscq = static_cast<uint16_t>((block[kAsc] << 8) | block[kAscq]);
        result.lStatus = AscAscqStatus(result.wAscAscq, SenseKeyStatus(block[kSenseKey]));
    }
    // A failure (also a held one behind a block that is not valid) carries
    // the block's end size and image information.
    if (result.lStatus != 0) {
        result.dwEndSize = GetDeviceDWORD(block + kEndSize);
        result.ImageInfo.dwWidth = GetDeviceDWORD(block + kWidth);
        result.ImageInfo.dwHeight = GetDeviceDWORD(block + kHeight);
        result.ImageInfo.dwImageSize = GetDeviceDWORD(block + kImageSize);
        result.ImageInfo.wJPEGDRI = GetDeviceWORD(block + kJpegDri);
        result.ImageInfo.dwBytesPerLine = GetDeviceDWORD(block + kBytesPerLine);
        result.ImageInfo.dwScanMode = GetDeviceDWORD(block + kScanMode);
    }
    return result;
}
