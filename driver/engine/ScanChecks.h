// The checks that guard a scan before any image data moves: the scan
// request against the device's INQUIRY data and the model's features, and
// the lamp.
#pragma once

#include "engine/ScannerItem.h"

class CScanner;

// True when the application-side scan request of the item's model is one
// the device can do. A refusal logs "Check Scan Parameter error = %s" with
// the reason; nothing in the item changes.
bool CheckScanParameter(CScannerManagerScannerItem *pItem);

// The reason the model's application-side scan request fails the first
// check, as CheckScanParameter logs it; none when it passes.
const char *ScanParameterFault(const CScanner &model);

// True when the lamp is on. Otherwise false with the item's lStatus: the
// transport's status after a failed command, -2009 while the lamp is not
// ready, -2041 after finding it off (switched on when the device allows;
// the caller retries later). The caller holds the I/O bracket.
bool DoLightCheck(CScannerManagerScannerItem *pItem);
