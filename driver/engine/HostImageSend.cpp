/*
 * Sends the job's collected host image: the prepared block, then the image bytes, which are freed
 * only after both SENDs succeed.
 */
#include "engine/HostImageSend.h"

#include "device/DataTypes.h"
#include "device/IoObject.h"
#include "engine/ScannerItem.h"

#include <algorithm>
#include <cstdint>

void FreeSendBuffer(CScannerManagerScannerItem& item)
{
    delete[] item.pSendBuffer;
    item.pSendBuffer = nullptr;
    item.dwSendBufferLength = 0;
}

bool SendPendingHostImage(CScannerManagerScannerItem& item)
{
    // The block's byte 3 gives its length, capped at the block's size; a zero length sends nothing
    // and reports success.
    const uint32_t blockLength =
        std::min<uint32_t>(item.SendImageBlock[3], sizeof item.SendImageBlock);
    if (!item.pIoObject || !item.pSendBuffer || item.dwSendBufferLength == 0 || blockLength == 0)
        return true;
    if (!item.pIoObject->Send(item.SendImageBlock, blockLength, kDataTypeRawData) ||
        !item.pIoObject->Send(item.pSendBuffer, item.dwSendBufferLength, kDataTypeImage))
        return false;
    FreeSendBuffer(item);
    return true;
}
