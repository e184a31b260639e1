// Single READ and SEND exchanges of a scanner item, each inside the I/O
// bracket of the item's transport. On failure the transport's status is
// copied into the item's lStatus (-2023 when the transport left none) and
// false returned.
#pragma once

#include "device/ScannerDeviceState.h"

#include <cstdint>

bool ReadIOCommand(ScannerDeviceState *pItem, uint8_t *pBuffer, uint32_t length,
                   uint16_t dataType);
bool SendIOCommand(ScannerDeviceState *pItem, const uint8_t *pData, uint32_t length,
                   uint16_t dataType);

// Copies the transport's status into the item after a failed step; a
// failure without a status of its own counts as a system error (-2023).
void StoreTransportFailure(ScannerDeviceState *pItem);
