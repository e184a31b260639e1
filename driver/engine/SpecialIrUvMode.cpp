/*
 * Tells whether the item's model has feature 62 and the application asked for one of three IR/UV
 * ScanModes.
 */
#include "engine/SpecialIrUvMode.h"

#include "device/DeviceFeatures.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/ScannerItem.h"

bool IsSpecialIRUVMode(const CScannerManagerScannerItem* pItem)
{
    // pScanner is dereferenced without a check. When the feature is absent, the scan request is
    // never read.
    if (!pItem->pScanner->GetFeature(kFeatureIrUv))
        return false;
    SCANPARAMETER_UNION ap = {};
    pItem->pScanner->GetAPScanParameter(&ap);
    const uint32_t mode = ap.Ver200.ScanMode;
    return mode == kScanModeUvIr || mode == kKindIR || mode == kScanModeIrUv;
}
