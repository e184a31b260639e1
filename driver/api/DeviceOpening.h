// Opening and releasing the device state of a scanner item: INQUIRY, the
// model's copy of it, the NVM record, the gamma store.
#pragma once

#include "engine/ScannerItem.h"

// Opens the item's device state; false with the reason in lStatus: the
// transport's status, -2019 for INQUIRY data of another version, -2999 for
// an NVM record the device describes wrongly, -2006 without memory.
bool InternalInitializeScanner(CScannerManagerScannerItem *pItem);
// Frees the item's NVM tag buffers. Always true.
bool InternalTerminateScanner(CScannerManagerScannerItem *pItem);
