// Single READ and SEND exchanges inside the I/O bracket.
#include "device/ItemCommands.h"

#include "device/IoObject.h"

// With no transport, or a transport status of 0, the item gets -QUIB_SYSTEM_ERROR, so a failed
// step never leaves lStatus at 0.
void StoreTransportFailure(ScannerDeviceState *pItem)
{
    const int32_t status = pItem->pIoObject ? pItem->pIoObject->GetLastStatus() : 0;
    pItem->lStatus = status != 0 ? status : -QUIB_SYSTEM_ERROR;
}

namespace {

// Runs one exchange between IoLockStart and IoLockEnd. IoLockEnd is called even when IoLockStart
// fails. A missing transport sets -QUIB_NOT_FOUND_SCANNER and skips the bracket entirely.
template <typename Exchange>
bool InBracket(ScannerDeviceState *pItem, Exchange &&exchange)
{
    IoObject *io = pItem->pIoObject;
    if (!io) {
        pItem->lStatus = -QUIB_NOT_FOUND_SCANNER;
        return false;
    }
    if (!io->IoLockStart()) {
        StoreTransportFailure(pItem);
        io->IoLockEnd();
        return false;
    }
    const bool ok = exchange(*io);
    if (!ok)
        StoreTransportFailure(pItem);
    io->IoLockEnd();
    return ok;
}

} // namespace

bool ReadIOCommand(ScannerDeviceState *pItem, uint8_t *pBuffer, uint32_t length,
                   uint16_t dataType)
{
    return InBracket(pItem, [&](IoObject &io) { return io.Read(pBuffer, length, dataType); });
}

bool SendIOCommand(ScannerDeviceState *pItem, const uint8_t *pData, uint32_t length,
                   uint16_t dataType)
{
    return InBracket(pItem, [&](IoObject &io) { return io.Send(pData, length, dataType); });
}
