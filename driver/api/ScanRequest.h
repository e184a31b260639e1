// Steps of the scan request exports (KWSetParameter, KWSetGamma,
// KWSetHWProcess) that work on the driver's own copies of the records.
#pragma once

#include "device/ScanParameter.h"
#include "engine/ScannerItem.h"
#include "kwdriver.h"

#include <cstdint>

// Copy a version-200 record into the union; any other version logs
// "Not support version = %d" and returns false.
bool TransToUnionScanParameter(SCANPARAMETER_UNION *pUnion, const SCANPARAMETER_VER200 *pRecord);
bool TransToUnionHWImageProcParm(HWIMAGEPROCPARAMETER_UNION *pUnion,
                                 const HWIMAGEPROCPARAMETER_UNION *pRecord);

// Stores a gamma table of length bytes as channel filter (1 to 3; 0 with
// head 0: channels 1 to 3) of head 1 or 2 (0: both) in the item's store,
// marking the store changed; while a job runs it only compares. Returns 0,
// or -2005 for a bad head, filter or length.
KWLONG IntenalSetGamma(CScannerManagerScannerItem *pItem, const uint8_t *pTable, uint32_t length,
                       uint32_t bits, uint32_t filter, uint32_t head);
