// The sense-key table, the ASC/ASCQ lookup and the reading of the sense
// block. The ASC/ASCQ rows are in AscAscqTable.cpp and AscAscqLineRows.cpp.
#include "device/SenseData.h"

#include "device/AscAscqTable.h"
#include "kwdriver.h"
#include "support/ByteOrder.h"

#include <initializer_list>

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
    for (const AscAscqRows &rows : {kSharedAscAscqRows, kLineAscAscqRows})
        for (size_t i = 0; i < rows.count; ++i)
            if (rows.pRows[i].wAscAscq == ascAscq)
                return rows.pRows[i].lStatus;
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
