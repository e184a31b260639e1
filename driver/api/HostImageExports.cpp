// The host-image exports. KWStartSend, KWSendImageInfo, KWSendImageData and
// KWStopSend only collect the image's description (as the 36-byte block
// the scanner takes with SEND 0x9A) and its bytes in the item; the job
// start sends both (engine/HostImageSend.h). KWStartRead and KWStopRead run
// the job's pages as KWStartScan and KWStopScan do, in host-image mode.
#include "api/HostImageExports.h"

#include "api/ExportFrame.h"
#include "device/CommandSet.h"
#include "device/IoObject.h"
#include "device/WindowDescriptor.h"
#include "engine/HostImageSend.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// KWSendImageInfo writes this into byte 2 of item.SendImageBlock as the block's kind; the next
// constant goes into byte 3 as its length.
constexpr uint8_t kSendImageBlockKind = 100;
constexpr uint8_t kSendImageBlockLength = 36;
// Image modes 0 to 5 are accepted; any mode of 6 or more is refused with a parameter error before
// the item's block is touched.
constexpr DWORD kLastImageMode = 5;

} // namespace

// Here the union and the record are the same type, so the size check in CopyVersion200Record
// always holds and only the version test can refuse the copy.
bool TransToUnionSendImageInfo(SENDIMAGEINFORMATION_UNION *pUnion,
                               const SENDIMAGEINFORMATION_UNION *pRecord)
{
    return CopyVersion200Record(pUnion, pRecord);
}

// Resets the item's send buffer through FreeSendBuffer so the next KWSendImageData calls collect a
// new image; the description block is left as it is.
KWLONG KWStartSend(DWORD, DWORD *phDevice)
{
    return RunDeviceExport("=> KWStartSend", "<= KWStartSend", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        FreeSendBuffer(item);
        return 0;
    });
}

KWLONG KWSendImageInfo(DWORD, DWORD *phDevice, const SENDIMAGEINFORMATION_UNION *pImageInfo)
{
    return RunDeviceExport("=> KWSendImageInfoHWProcess", "<= KWSendImageInfoHWProcess",
                           ExitLine::Ret, phDevice, [&](CScannerManagerScannerItem &item) -> KWLONG {
        // A null description fails with a parameter error before anything is logged or read from
        // it.
        if (!pImageInfo)
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        DbgPrintf(1, "======= User Send Image Info version = %i =======", pImageInfo->Version);
        // Size is the caller's word: the dump stays inside the record.
        const WORD dumpSize = pImageInfo->Size;
        // The dump length is the smaller of Size and the record's size, so a Size of 0xFFFF still
        // dumps only sizeof the record.
        DbgDump(1, pImageInfo,
                dumpSize < sizeof *pImageInfo ? dumpSize : static_cast<uint32_t>(sizeof *pImageInfo));

        SENDIMAGEINFORMATION_UNION info;
        // Any version other than KW_RECORD_VERSION is refused here, and the item's previous block
        // stays as it was.
        if (!TransToUnionSendImageInfo(&info, pImageInfo))
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        DbgPrintf(1, "======= Union version = %i =======", info.Version);
        DbgPrintf(1, "AP.ImageInfo.Size         = %i", info.Size);
        DbgPrintf(1, "AP.ImageInfo.ImageMode    = %i", static_cast<int>(info.ImageMode));
        DbgPrintf(1, "AP.ImageInfo.ImageWidth   = %i", static_cast<int>(info.ImageWidth));
        DbgPrintf(1, "AP.ImageInfo.ImageHeight  = %i", static_cast<int>(info.ImageHeight));
        DbgPrintf(1, "AP.ImageInfo.BitsPerPixel = %i", info.BitsPerPixel);
        if (info.ImageMode > kLastImageMode) {
            DbgPrintf(1, " APParam.ImageMode %d is not support.", static_cast<int>(info.ImageMode));
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        }
        // The block's size field has 32 bits; a larger image cannot be described.
        const uint64_t bytesPerLine = uint64_t{info.BitsPerPixel} * info.ImageWidth / 8;
        // The product is taken in 64 bits so it cannot wrap before the check below. For example,
        // 24 bits per pixel and width 1000 give 3000 bytes per line, and height 2000 gives
        // 6000000. The division drops partial bytes: 1 bit per pixel at width 1001 gives 125 bytes
        // per line.
        const uint64_t imageSize = bytesPerLine * info.ImageHeight;
        if (imageSize > UINT32_MAX) {
            DbgPrintf(1, " APParam image size %llu too large.",
                      static_cast<unsigned long long>(imageSize));
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        }

        // The block is zeroed first, so bytes 0 and 1 and every byte after offset 19 stay 0; the
        // four fields are stored in device order.
        uint8_t *block = item.SendImageBlock;
        std::memset(block, 0, sizeof item.SendImageBlock);
        block[2] = kSendImageBlockKind;
        block[3] = kSendImageBlockLength;
        // The mode bits the scanner reports for a page of this kind.
        PutDeviceDWORD(block + 4, ImageKindBits(info.ImageMode, info.BitsPerPixel));
        PutDeviceDWORD(block + 8, info.ImageWidth);
        PutDeviceDWORD(block + 12, info.ImageHeight);
        PutDeviceDWORD(block + 16, static_cast<uint32_t>(imageSize));
        return 0;
    });
}

KWLONG KWSendImageData(DWORD, DWORD *phDevice, const BYTE *pData, DWORD dwSize)
{
    return RunDeviceExport("=> KWSendImageData", "<= KWSendImageData", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        DbgPrintf(1, "  size = %d", static_cast<int>(dwSize));
        // A zero size succeeds without looking at pData, so a null pointer is accepted here.
        if (dwSize == 0)
            return 0;
        if (!pData)
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        const uint32_t oldLength = item.dwSendBufferLength;
        // This keeps the sum inside 32 bits. For example, a buffer of 0xFFFFFF00 bytes cannot grow
        // by 0x200, and it stays unchanged.
        if (dwSize > UINT32_MAX - oldLength) {
            DbgPrintf(1, "  send buffer of %u bytes cannot grow by %u", oldLength,
                      static_cast<unsigned>(dwSize));
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        }
        const uint32_t newLength = oldLength + dwSize;
        // Each append allocates the whole new length and copies every earlier byte. If the
        // allocation fails, the item still holds its old buffer and length.
        uint8_t *buffer = new (std::nothrow) uint8_t[newLength];
        if (!buffer)
            FailExport(-QUIB_ALLOCATE_MEMORY_FAILED);
        if (oldLength != 0)
            std::memcpy(buffer, item.pSendBuffer, oldLength);
        std::memcpy(buffer + oldLength, pData, dwSize);
        // The old buffer is freed only after the new one is filled, so the item's pointer and
        // length always change together.
        delete[] item.pSendBuffer;
        item.pSendBuffer = buffer;
        item.dwSendBufferLength = newLength;
        return 0;
    });
}

KWLONG KWStopSend(DWORD, DWORD *phDevice)
{
    // Only the frame runs: the handle lookup, the busy check and the log lines. The collected
    // bytes stay in the item for the job start.
    return RunDeviceExport("=> KWStopSend", "<= KWStopSend", ExitLine::Ret, phDevice,
                           [](CScannerManagerScannerItem &) -> KWLONG { return 0; });
}

KWLONG KWStartRead(DWORD APID, DWORD *phDevice, ImageBackFunc pfnCallback, KWLONG lBlockSize)
{
    return RunDeviceExport("=> KWStartRead", "<= KWStartRead", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        // The job start that KWStartScan runs sends the pending image first.
        item.bHostImageMode = 1;
        // The nested KWStartScan runs its own export frame and log lines, and its result becomes
        // this call's result; the flag set above is left as it is whatever that result is.
        return KWStartScan(APID, phDevice, pfnCallback, lBlockSize);
    });
}

KWLONG KWStopRead(DWORD APID, DWORD *phDevice)
{
    return RunDeviceExport("=> KWStopRead", "<= KWStopRead", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        // The stop runs while host-image mode is still set; the flag is cleared afterwards even
        // when the stop fails, because the result is held until then.
        const KWLONG result = KWStopScan(APID, phDevice, 0);
        item.bHostImageMode = 0;
        return result;
    });
}
