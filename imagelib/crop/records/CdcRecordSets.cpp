// The engine object: the normal set (cdcBg, cdcIn, cdcInfo, cdcDoc,
// cdcOut), the carrier-sheet set (m2sBg ... m2sOut) and nDoCSMode. The
// records belong to whoever holds the engine's busy mark; the selector is
// atomic so a look at it from another thread is still defined.
#include "crop/records/CdcRecordSets.h"

#include <atomic>

namespace {

struct CDCEngine {
    CDCRecordSet normal;
    CDCRecordSet carrier;
    std::atomic<int32_t> nDoCSMode{0};
};

CDCEngine g_cdcEngine;

}  // namespace

void cdcSetCarrierSheetMode(int flag)
{
    g_cdcEngine.nDoCSMode.store(flag != 0 ? 1 : 0);
}

int cdcGetCarrierSheetMode()
{
    return g_cdcEngine.nDoCSMode.load();
}

CDCRecordSet* cdcGetRecordSet()
{
    return cdcGetCarrierSheetMode() != 0 ? &g_cdcEngine.carrier : &g_cdcEngine.normal;
}

CDCBackground* cdcGetCDCBackground()
{
    return &cdcGetRecordSet()->bg;
}

CDCInputInfo* cdcGetCDCInputInfo()
{
    return &cdcGetRecordSet()->in;
}

CDCInfo* cdcGetCDCInfo()
{
    return &cdcGetRecordSet()->info;
}

CDCDocInfo* cdcGetCDCDocInfo()
{
    return &cdcGetRecordSet()->doc;
}

CDCOutputInfo* cdcGetCDCOutputInfo()
{
    return &cdcGetRecordSet()->out;
}
