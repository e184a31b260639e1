// DoLightCheck: the lamp must be on before a scan. A lamp found off is
// switched on when the device allows it; the caller retries later.
#include "engine/ScanChecks.h"

#include "device/DataTypes.h"
#include "device/InquiryLayout.h"
#include "device/IoObject.h"
#include "device/ItemCommands.h"
#include "device/Scanner.h"
#include "support/DriverLine.h"

namespace {

// The lamp block is five bytes both ways; the lamp state sits at its last byte, the one both the
// read and the switch-on use.
constexpr uint32_t kLampBlockSize = 5;
constexpr uint32_t kLampStateAt = 4;
constexpr uint8_t kLampOff = 0;
constexpr uint8_t kLampOn = 1;

} // namespace

bool DoLightCheck(CScannerManagerScannerItem *pItem)
{
    IoObject *io = pItem->pIoObject;
    uint8_t lamp[kLampBlockSize] = {};
    // A missing I/O object and a failed read are treated alike: the transport failure is stored
    // and the check fails.
    if (!io || !io->Read(lamp, sizeof lamp, kDataTypeLamp)) {
        StoreTransportFailure(pItem);
        return false;
    }
    const uint8_t state = lamp[kLampStateAt];
    if (state == kLampOn)
        return true;
    // Any state other than on or off counts as warming up, and no switch-on is tried.
    if (state != kLampOff) {
        pItem->lStatus = -QUIB_SCANNER_WARM_UP;
        return false;
    }
    const uint8_t switchable = pItem->pScanner->InquiryData()[inquiry::kCapabilities];
    if (switchable & inquiry::kLampSwitchable) {
        const uint8_t switchOn[kLampBlockSize] = {0, 0, 1, kLampBlockSize, kLampOn};
        const bool sent = io->Send(switchOn, sizeof switchOn, kDataTypeLamp);
        // With kLampCheckReportsWarmUp set, a failed send is not reported; the warm-up status
        // below still applies.
        if (!sent && !kLampCheckReportsWarmUp) {
            StoreTransportFailure(pItem);
            return false;
        }
    }
    // The check fails even after a switch-on was sent.
    pItem->lStatus = kLampCheckReportsWarmUp ? -QUIB_SCANNER_WARM_UP : KW_STATUS_LAMP_OFF;
    return false;
}
