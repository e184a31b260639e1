// KWInitializeDevice, KWTerminateDevice, KWResetDevice and the opening of
// an item's device state.
//
// A device opens once: INQUIRY (tried twice on models that need it), the
// model's copy of it, the NVM record when the device announces one, and a
// fresh gamma store of identity ramps. A later KWInitializeDevice of the
// same device resets it instead. A failed opening never counts as opened.
#include "api/DeviceOpening.h"
#include "kwdriver.h"

#include "api/DeviceList.h"
#include "api/DeviceLookup.h"
#include "api/ExportFrame.h"
#include "device/CommandSet.h"
#include "device/InquiryLayout.h"
#include "device/InquiryRead.h"
#include "device/IoObject.h"
#include "device/ItemCommands.h"
#include "device/NvmAccess.h"
#include "device/Scanner.h"
#include "engine/ScanCancel.h"
#include "support/ByteOrder.h"
#include "support/KwThread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

constexpr uint16_t kGammaHeadSize8 = 1024;  // four channels of 256 one-byte entries
constexpr uint16_t kGammaHeadSize16 = 2048; // four channels of 512
// 2 × 1024 = 2048 bytes for 8-bit gamma, 2 × 2048 = 4096 for 16-bit.
constexpr uint32_t kGammaHeads = 2;
// Compared without its terminator, so the first six characters decide.
constexpr char kTcpipPrefix[] = "tcpip:";

// Records status as the item's reason and returns false, so callers can end with return Fail(...).
bool Fail(CScannerManagerScannerItem *pItem, int32_t status)
{
    pItem->lStatus = status;
    return false;
}

// Any bit of the first three bytes, or any of the upper six bits of the fourth; 0x03 in the fourth
// alone gives false.
bool AnnouncesImageProcessing(const uint8_t *inq)
{
    return inq[inquiry::kImageProcessing] != 0 || inq[inquiry::kImageProcessing + 1] != 0 ||
           inq[inquiry::kImageProcessing + 2] != 0 || (inq[inquiry::kImageProcessing + 3] & 0xFC) != 0;
}

void ClearJobWords(CScannerManagerScannerItem *pItem)
{
    pItem->JobByte0 = 0;
    pItem->JobByte1 = 0;
    pItem->JobWord0 = 0;
    std::memset(pItem->JobBlock, 0, sizeof pItem->JobBlock);
    pItem->JobWord1 = 0;
}

// Two heads of four channels, each an identity ramp of one-byte entries.
void NewGammaStore(CScannerManagerScannerItem *pItem, const uint8_t *inq)
{
    // Nulled before the allocation, so a bad_alloc leaves no dangling pointer.
    delete[] pItem->pGammaStore;
    pItem->pGammaStore = nullptr;
    // Only the high nibble decides: 0x10 to 0x1F give 16-bit heads, and 0x00 or 0x20 give 8-bit
    // ones.
    const bool sixteenBit = (inq[inquiry::kGammaDepth] >> 4) == 1;
    const uint16_t headSize = sixteenBit ? kGammaHeadSize16 : kGammaHeadSize8;
    const uint32_t storeSize = kGammaHeads * headSize;
    uint8_t *store = new uint8_t[storeSize];
    // The values wrap every 256 bytes, so index 300 holds 44.
    for (uint32_t i = 0; i < storeSize; ++i)
        store[i] = static_cast<uint8_t>(i);
    pItem->pGammaStore = store;
    pItem->wGammaHeadSize = headSize;
    pItem->blGammaChanged = false;
}

// Steps inside the I/O bracket.
bool OpenDeviceState(CScannerManagerScannerItem *pItem)
{
    IoObject &io = *pItem->pIoObject;
    CScanner &model = *pItem->pScanner;
    uint8_t inq[inquiry::kKeptSize];
    // ReadInquiry answers 0 on failure; only models with kFeatureInquiryRetry try a second time.
    uint32_t read = ReadInquiry(io, inq);
    if (read == 0 && model.GetFeature(kFeatureInquiryRetry))
        read = ReadInquiry(io, inq);
    if (read == 0) {
        StoreTransportFailure(pItem);
        return false;
    }
    if (!model.SetInquiryData(inq, read))
        return Fail(pItem, -QUIB_NOT_FOUND_SCANNER);
    // The model's kept copy replaces the raw bytes, so every later check reads what the model
    // accepted.
    model.GetInquiryData(inq);

    if (AnnouncesImageProcessing(inq)) {
        DbgPrintf(1, "Support ASIC do image processing.");
        pItem->blHWImageProcess = true;
    }
    if ((inq[inquiry::kNvmOperations] & inquiry::kNvmReadWhole) &&
        !ReadNVMDataInternal(pItem, nullptr, nullptr, 0))
        return false;

    // Tag buffers, job fields and the gamma store are reset only after INQUIRY and the NVM read
    // have succeeded.
    InternalTerminateScanner(pItem);
    ClearJobWords(pItem);
    NewGammaStore(pItem, inq);
    return true;
}

} // namespace

bool InternalInitializeScanner(CScannerManagerScannerItem *pItem)
{
    IoObject *io = pItem->pIoObject;
    if (!io || !pItem->pScanner)
        return Fail(pItem, -QUIB_NOT_FOUND_SCANNER);
    bool ok = false;
    try {
        if (!io->IoLockStart())
            StoreTransportFailure(pItem);
        else
            ok = OpenDeviceState(pItem);
    } catch (const std::bad_alloc &) {
        ok = Fail(pItem, -QUIB_ALLOCATE_MEMORY_FAILED);
    }
    // Runs whether IoLockStart succeeded, a step failed or memory ran out.
    io->IoLockEnd();
    return ok;
}

// The count is zeroed even when no array was held, so a second call frees nothing more.
bool InternalTerminateScanner(CScannerManagerScannerItem *pItem)
{
    if (pItem->ppNvmTagBuffers) {
        for (uint8_t i = 0; i < pItem->bNvmTagBufferCount; ++i)
            delete[] pItem->ppNvmTagBuffers[i];
        delete[] pItem->ppNvmTagBuffers;
        pItem->ppNvmTagBuffers = nullptr;
    }
    pItem->bNvmTagBufferCount = 0;
    return true;
}

KWLONG KWInitializeDevice(DWORD APID, const char *pszDeviceName, DWORD *phDevice)
{
    KWLONG result = 0;
    try {
        DbgPrintf(1, "=> KWInitializeDevice *******> Target ID = %s",
                  pszDeviceName ? pszDeviceName : "(null)");
        if (!pManager) {
            result = -QUIB_NOT_FOUND_SCANNER;
        } else {
            // Lookup, the opened flag and the opening happen under one hold of the list mutex.
            KwSectionLock lock(pManager->ListMutex());
            uint32_t handle = 0;
            if (!phDevice) {
                result = -QUIB_PARAMETER_CHECK_ERROR;
            } else {
                // The name is added to the TCP/IP list before the lookup, even when the lookup
                // then fails.
                if (pszDeviceName && strncasecmp(pszDeviceName, kTcpipPrefix, sizeof kTcpipPrefix - 1) == 0)
                    AddInIPAddressList(pszDeviceName);
                result = LookUpDeviceToOpen(pszDeviceName, &handle);
                // Handle 0 means nothing was found, and *phDevice keeps what the caller passed.
                if (handle != 0)
                    *phDevice = handle; // a device still busy reports its handle too
            }
            if (result == 0) {
                CScannerManagerScannerItem *item = pManager->GetTargetScannerItem(handle);
                DbgPrintf(1, " *******> Get Device Handle = %d", handle);
                // The opening is a call of its own, as an export's body is.
                CallCancelScope cancelScope(*item);
                // The reset's own result is dropped, so this path always answers 0.
                if (item->blDeviceOpened) {
                    KWResetDevice(APID, phDevice, 0);
                } else if (!InternalInitializeScanner(item)) {
                    // Terminating frees what the partial opening left; blDeviceOpened stays false,
                    // so the next call tries a full opening.
                    KWTerminateDevice(APID, phDevice);
                    result = StatusAfterFailure(*item);
                    if (result == 0)
                        result = -QUIB_UNKNOW_ERROR; // a failed opening never reports success
                } else {
                    item->blDeviceOpened = true;
                }
            }
        }
    } catch (const std::bad_alloc &) {
        result = -QUIB_ALLOCATE_MEMORY_FAILED;
    } catch (...) {
        result = -QUIB_SYSTEM_ERROR;
    }
    DbgPrintf(1, "<= KWInitializeDevice ret=%d", result);
    return result;
}

KWLONG KWTerminateDevice(DWORD, DWORD *phDevice)
{
    if (!pManager) {
        DbgPrintf(1, "=> KWTerminateDevice -------> HDevice = %d", phDevice ? static_cast<int>(*phDevice) : 0);
        LogExportExit("<= KWTerminateDevice", ExitLine::Ret, 0);
        return 0;
    }
    return RunDeviceExport("=> KWTerminateDevice", "<= KWTerminateDevice", ExitLine::Ret, phDevice,
                           [](CScannerManagerScannerItem &item) -> KWLONG {
                               InternalTerminateScanner(&item);
                               return 0;
                           });
}

KWLONG KWResetDevice(DWORD, DWORD *phDevice, KWLONG)
{
    // Order: any running job stops, the NVM tag buffers are freed, the device state is opened
    // again, then the device reset is sent.
    return RunDeviceExport(
        "=> KWResetDevice", "<= KWResetDevice", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            // A running job ends first; its failure is the reset's answer.
            if (KWStopJob(0, phDevice) != 0)
                FailExport();
            InternalTerminateScanner(&item);
            if (!InternalInitializeScanner(&item))
                FailExport();
            item.pIoObject->ResetScanner(); // its answer does not matter
            return 0;
        },
        EntryLine::NameOnly);
}
