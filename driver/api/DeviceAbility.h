// The device ability record (DEVICEABILITY_VER200) that KWGetDeviceAbility
// hands out, built from the INQUIRY data the model keeps (the second line
// reads INQUIRY from the device again instead). The item owns the record
// and its five texts.
#pragma once

#include "engine/ScannerItem.h"
#include "kwdriver.h"

// Builds a new record from inquiry (the model's 265-byte copy, of which
// keptLength bytes came from the device) and stores it in the item; the
// previous record is freed once the new one stands. Throws std::bad_alloc
// (nothing is changed then).
void Inquiry2ToScannerDeviceAbility200(CScannerManagerScannerItem *pItem, const uint8_t *pInquiry,
                                       uint32_t keptLength);

// Frees a record and, for version 200, its texts; none is ignored.
void DeleteDeviceAbilityDataBuffer(DEVICEABILITY_VER200 *pRecord);
