// Device names of the handle map, the device list of KWGetDeviceList and
// the TCP/IP name list.
//
// The device-list store belongs to the manager that built it and lives
// until the next KWGetDeviceList or KWTerminateDriver. A store built by a
// temporary manager (no driver yet) is kept in a process-wide slot, freed
// by the next such call, by KWTerminateDriver or when the library unloads.
#include "api/DeviceList.h"

#include "api/ScannerManager.h"
#include "device/DeviceTable.h"
#include "support/DebugLog.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Buffer sizes of the strings each entry owns; NewCopy keeps one less, so a 300-character device
// name is cut to 255 characters plus its terminator.
constexpr size_t kDeviceNameSize = 256;
constexpr size_t kVendorNameSize = 64;
constexpr size_t kModelNameSize = 64;
constexpr size_t kSerialNumberSize = 128;
constexpr size_t kInterfaceSize = 10;
constexpr size_t kAddressSize = 16;

// Holds the store a driverless KWGetDeviceList built; its destructor frees it as static objects
// are destroyed, unless ReleaseOrphanDeviceList has freed it earlier.
struct OrphanDeviceList {
    DEVLISTSTORE *pStore = nullptr;
    ~OrphanDeviceList() { FreeDeviceListStore(pStore); }
} g_orphan;

struct IPAddressNode {
    char szName[kDeviceNameSize];
    IPAddressNode *pNext;
};
IPAddressNode *pIPAddressListHead = nullptr;

const char *InterfaceName(uint32_t linkType)
{
    switch (linkType) {
    case KW_LINK_USB:
        return "usb";
    case KW_LINK_SCSI:
    case KW_LINK_FIREWIRE:
        return "scsi";
    case KW_LINK_DUAL_USB:
        return "dualusb";
    case KW_LINK_TCPIP:
        return "tcpip";
    case KW_LINK_VIRTUAL:
        return "virtual";
    default:
        return "???";
    }
}

// The buffer is zeroed and the copy truncates, so the result is always terminated; the caller
// frees it with delete[].
char *NewCopy(size_t size, const char *text)
{
    char *buffer = new char[size]();
    std::snprintf(buffer, size, "%s", text);
    return buffer;
}

// Resets the entry to all zero, next included; on a value-initialized entry this deletes only null
// pointers.
void FreeEntryBuffers(DEVLIST &entry)
{
    delete[] entry.DeviceName;
    delete[] entry.VendorName;
    delete[] entry.ModelName;
    delete[] entry.SerialNumber;
    delete[] entry.Interface;
    delete[] entry.Address;
    entry = {};
}

// Address is always empty, and VID and PID come from the USB identity whatever the link; a throw
// partway leaves the entry partly filled for the caller's handler to free.
void FillEntry(DEVLIST &entry, KwDrvDeviceInformation &record)
{
    FillDeviceName(record, DeviceRecordBusy(record)); // a busy item is listed under its busy name
    entry.DeviceName = NewCopy(kDeviceNameSize, record.szDeviceName);
    entry.VendorName = NewCopy(kVendorNameSize, record.szVendorName);
    entry.ModelName = NewCopy(kModelNameSize, record.szModelName);
    entry.SerialNumber = NewCopy(kSerialNumberSize, record.szSerialNumber);
    entry.Interface = NewCopy(kInterfaceSize, InterfaceName(record.LinkType));
    entry.Address = NewCopy(kAddressSize, "");
    entry.VID = record.Id.usb.wVID;
    entry.PID = record.Id.usb.wPID;
}

void LogEntry(int number, const DEVLIST &entry)
{
    DbgPrintf(1, "******* Node %d", number);
    DbgPrintf(1, " DeviceName = %s", entry.DeviceName);
    DbgPrintf(1, " VendorName = %s", entry.VendorName);
    DbgPrintf(1, " ModelName = %s", entry.ModelName);
    DbgPrintf(1, " SerialNumber = %s", entry.SerialNumber);
    DbgPrintf(1, " Interface = %s", entry.Interface);
    DbgPrintf(1, " VID = 0x%04X", entry.VID);
    DbgPrintf(1, " PID = 0x%04X", entry.PID);
    DbgPrintf(1, " Address = %s", entry.Address);
}

} // namespace

// Frees each entry's strings by following next, then all entries with one delete[] on the first,
// so pFirst must be the start of one array as GetDeviceInformationArray builds it; a null store
// does nothing.
void FreeDeviceListStore(DEVLISTSTORE *pStore)
{
    if (!pStore)
        return;
    DEVLIST *first = pStore->pFirst;
    for (DEVLIST *entry = first; entry;) {
        DEVLIST *next = entry->next;
        FreeEntryBuffers(*entry);
        entry = next;
    }
    delete[] first;
    delete pStore;
}

// Nulling the slot keeps a later call or the slot's destructor from freeing the same store again.
void ReleaseOrphanDeviceList()
{
    FreeDeviceListStore(g_orphan.pStore);
    g_orphan.pStore = nullptr;
}

// Under the shared lock a name matches either of a node's two names, and busy nodes still yield
// their handle. Without a name, a busy node followed by a free one gives the free one, and all
// busy gives the last. An empty map leaves *pHandle unchanged.
DeviceHandleLookup CScannerManager::FindDeviceHandle(const char *pszDeviceName, uint32_t *pHandle) const
{
    DeviceHandleLookup result = kHandleNotFound;
    {
        KwSharedLock lock(m_mapLock);
        auto matches = [pszDeviceName](const KwDrvDeviceHandleMapNode &node) {
            if (pszDeviceName)
                return SameDeviceName(node.szDeviceName, pszDeviceName) ||
                       SameDeviceName(node.szSecondName, pszDeviceName);
            return !node.blBusy || !node.pNext; // the first node not busy, else the last
        };
        const KwDrvDeviceHandleMapNode *found = m_pHandleMap;
        while (found && !matches(*found))
            found = found->pNext;
        if (found) {
            *pHandle = found->dwHandle;
            result = found->blBusy ? kHandleFoundBusy : kHandleFound;
        }
    }
    DbgPrintf(1, "FindDeviceHandle ret=%d", result);
    return result;
}

// Works on a copy of the item's record, so the item is unchanged and the shared lock is enough;
// pszName must hold sizeof szDeviceName bytes.
bool CScannerManager::FillDeviceName(const IoObject *pIoObject, const CScanner *pScanner,
                                     char *pszName) const
{
    KwSharedLock lock(m_mapLock);
    for (const CScannerManagerScannerItem *item = m_pFirstItem; item; item = item->pNext) {
        if (item->pIoObject == pIoObject && item->pScanner == pScanner) {
            KwDrvDeviceInformation record = item->DeviceInformation;
            ::FillDeviceName(record);
            std::memcpy(pszName, record.szDeviceName, sizeof record.szDeviceName);
            return true;
        }
    }
    return false;
}

void CScannerManager::GetDeviceInformationArray(DEVLISTSTORE **ppStore, uint32_t *pCount)
{
    // It writes the names into the items' records and replaces the store.
    KwExclusiveLock lock(m_mapLock);
    // Pointers a caller got from the previous call are invalid from here on; if the new store's
    // allocation throws, pDeviceList stays null and the exception reaches the caller.
    DestroyDeviceList();
    pDeviceList = new DEVLISTSTORE();
    *ppStore = pDeviceList;
    *pCount = 0;
    if (m_itemCount <= 0)
        return;

    DEVLIST *entries = nullptr;
    try {
        // Value-initialized so every pointer starts null, and the handler can free all m_itemCount
        // entries, filled or not.
        entries = new DEVLIST[m_itemCount]();
        int32_t index = 0;
        // Stops at whichever runs out first; the count reported is the number of entries filled.
        for (CScannerManagerScannerItem *item = m_pFirstItem; item && index < m_itemCount;
             item = item->pNext, ++index) {
            FillEntry(entries[index], item->DeviceInformation);
            if (index > 0)
                entries[index - 1].next = &entries[index];
            LogEntry(index + 1, entries[index]);
        }
        pDeviceList->pFirst = entries;
        pDeviceList->wReserved = 0;
        *pCount = static_cast<uint32_t>(index);
    } catch (const std::bad_alloc &) {
        // On a failed allocation the caller gets the empty store with a count of 0 rather than an
        // exception.
        if (entries) {
            for (int32_t i = 0; i < m_itemCount; ++i)
                FreeEntryBuffers(entries[i]);
            delete[] entries;
        }
        pDeviceList->pFirst = nullptr;
        *pCount = 0;
    }
}

void CScannerManager::DestroyDeviceList()
{
    FreeDeviceListStore(pDeviceList);
    pDeviceList = nullptr;
}

KWLONG KWGetDeviceList(DWORD, DEVLISTSTORE **ppStore, DWORD *pdwCount)
{
    KWLONG result = 0;
    try {
        DbgPrintf(1, "=> KWGetDeviceList ");
        if (!ppStore || !pdwCount) {
            result = -QUIB_PARAMETER_CHECK_ERROR;
        } else if (pManager) {
            pManager->GetDeviceInformationArray(ppStore, pdwCount);
        } else {
            // Without a driver a temporary manager enumerates the devices;
            // its store outlives it in the process-wide slot.
            ReleaseOrphanDeviceList();
            CScannerManager temporary;
            temporary.GetDeviceInformationArray(ppStore, pdwCount);
            // The slot takes the store, and the temporary no longer points to it.
            g_orphan.pStore = temporary.pDeviceList;
            temporary.pDeviceList = nullptr;
        }
    } catch (const std::bad_alloc &) {
        result = -QUIB_ALLOCATE_MEMORY_FAILED;
    } catch (...) {
        result = -QUIB_SYSTEM_ERROR;
    }
    DbgPrintf(1, "<= KWGetDeviceList ret=%d", result);
    return result;
}

// An existing name that begins with the new one, case ignored, counts as listed; a failed
// allocation adds nothing and reports nothing.
void AddInIPAddressList(const char *pszDeviceName)
{
    const size_t length = std::strlen(pszDeviceName);
    IPAddressNode **tail = &pIPAddressListHead;
    for (; *tail; tail = &(*tail)->pNext)
        if (strncasecmp((*tail)->szName, pszDeviceName, length) == 0)
            return;
    IPAddressNode *node = new (std::nothrow) IPAddressNode();
    if (!node)
        return;
    std::snprintf(node->szName, sizeof node->szName, "%s", pszDeviceName);
    *tail = node;
}

// The head ends null, so the list can be filled again.
void DeleteIPAddressList()
{
    while (IPAddressNode *node = pIPAddressListHead) {
        pIPAddressListHead = node->pNext;
        delete node;
    }
}
