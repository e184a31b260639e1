// KWInitializeDriver and KWTerminateDriver: start and end of the library.
#include "api/DeviceList.h"
#include "api/ScannerManager.h"
#include "device/IoObject.h"
#include "kwdriver.h"
#include "support/DebugLog.h"

#include <new>

namespace {

// The control id of the USB commands: the application id's low half, or
// its high half when the low half is 0.
uint16_t ControlIdFromApplicationId(DWORD applicationId)
{
    const uint16_t low = static_cast<uint16_t>(applicationId & 0xFFFF);
    return low != 0 ? low : static_cast<uint16_t>(applicationId >> 16);
}

} // namespace

KWLONG KWInitializeDriver(DWORD APID)
{
    KWLONG result = 0;
    try {
        InitializeDbg();
        DbgPrintf(1, "=> KWInitializeDriver ");
        const uint16_t ctrlId = ControlIdFromApplicationId(APID);
        CScannerManager::CtrlID = ctrlId;
        IoObject::bInquiryCommand[1] = static_cast<uint8_t>(ctrlId >> 8);
        IoObject::bInquiryCommand[2] = static_cast<uint8_t>(ctrlId);
        if (pManager)
            pManager->RefreshItemList(); // deletes every item first
        else
            pManager = new CScannerManager();
    } catch (const std::bad_alloc &) {
        result = -QUIB_ALLOCATE_MEMORY_FAILED;
    } catch (...) {
        result = -QUIB_SYSTEM_ERROR;
    }
    DbgPrintf(1, "<= KWInitializeDriver ret=%d", result);
    return result;
}

KWLONG KWTerminateDriver(DWORD)
{
    try {
        DbgPrintf(1, "=> KWTerminateDriver");
        ReleaseOrphanDeviceList();
        if (pManager) {
            DeleteIPAddressList();
            pManager->DestroyDeviceList();
            pManager->TerminateAllJobAndDevice();
            delete pManager;
            pManager = nullptr;
        }
        DbgPrintf(1, "<= KWTerminateDriver ret=%d", 0);
        TerminateDbg();
    } catch (...) {
    }
    return 0;
}
