// The scanner manager: item list, handle map and item creation.
#include "api/ScannerManager.h"

#include "api/DeviceAbility.h"
#include "api/DeviceOpening.h"
#include "device/DeviceTable.h"
#include "device/IoObject.h"
#include "device/IoObjectTable.h"
#include "device/Scanner.h"
#include "device/UsbIo.h"
#include "engine/Background.h"
#include "kwdriver.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/KwThread.h"

#include <cstring>
#include <memory>
#include <new>

// The process-wide manager pointer, exported with C linkage; nothing in this file assigns it.
CScannerManager *pManager = nullptr;
// Starts at 0; GetCtrlID returns it as stored, and nothing in this file changes it.
uint16_t CScannerManager::CtrlID = 0;

CScannerManager::CScannerManager(const IoObjectTableRow *pTransports)
    : m_pTransports(pTransports ? pTransports : IoObjects)
{
    // A null table falls back to IoObjects. Running the refresh here means a new manager already
    // holds an item and a handle for each enumerated device that the table serves.
    RefreshItemList();
}

CScannerManager::~CScannerManager()
{
    // The device-list store is freed before the items. DeleteAllItem then frees every item with
    // its objects and every map node.
    DestroyDeviceList();
    DeleteAllItem();
}

CScannerManagerScannerItem *CScannerManager::GetTargetScannerItem(uint32_t handle, bool *pblBusy) const
{
    // Linear walk of the handle map under the shared lock. The busy flag is read from the item's
    // record in the same hold, so the item and the flag belong to the same moment. A node without
    // an item reports not busy. Any handle not in the map, 0 included, gives null.
    KwSharedLock lock(m_mapLock);
    for (const KwDrvDeviceHandleMapNode *node = m_pHandleMap; node; node = node->pNext) {
        if (node->dwHandle == handle) {
            if (pblBusy)
                *pblBusy = node->pItem && DeviceRecordBusy(node->pItem->DeviceInformation);
            return node->pItem;
        }
    }
    return nullptr;
}

void CScannerManager::InternalDeleteItem(CScannerManagerScannerItem *pItem)
{
    // Frees the item's buffers and resets each pointer to null, so a repeated call finds nothing
    // more to delete. The item, its transport and its model object stay allocated.
    DeleteDeviceAbilityDataBuffer(pItem->pDeviceAbility);
    pItem->pDeviceAbility = nullptr;
    DoClearBackground(pItem);
    delete[] pItem->pGammaStore;
    pItem->pGammaStore = nullptr;
    InternalTerminateScanner(pItem);
    delete[] pItem->pSendBuffer;
    pItem->pSendBuffer = nullptr;
}

void CScannerManager::DestroyItem(CScannerManagerScannerItem *pItem)
{
    InternalDeleteItem(pItem);
    // The transport's cancel check holds this item as its context, so the transport is deleted
    // before the item itself.
    delete pItem->pIoObject;
    delete pItem->pScanner;
    delete pItem;
}

CScannerManagerScannerItem *CScannerManager::AddItem(IoObject *pIoObject, CScanner *pScanner,
                                                     const KwDrvDeviceInformation &record)
{
    // nothrow: a failed allocation returns null and leaves both objects with the caller, who
    // deletes them, as AddEnumeratedDevice does.
    CScannerManagerScannerItem *item = new (std::nothrow) CScannerManagerScannerItem();
    if (!item)
        return nullptr;
    item->DeviceInformation = record;
    item->dwReserved = 0;
    item->pIoObject = pIoObject;
    item->pScanner = pScanner;
    // A transfer waiting on a silent device ends soon after a cancel.
    if (pIoObject)
        pIoObject->SetCancelCheck(
            [](void* context) {
                // The lambda captures nothing and gets the item as its context pointer. A busy
                // item has no transport and so gets no check.
                return static_cast<CScannerManagerScannerItem*>(context)->DeviceWaitsCancelled();
            },
            item);
    // Every field is set before the exclusive lock is taken and the item linked, so a lookup never
    // sees a half-filled item. Appending at m_pLastItem keeps enumeration order.
    KwExclusiveLock lock(m_mapLock);
    if (m_pLastItem)
        m_pLastItem->pNext = item;
    else
        m_pFirstItem = item;
    m_pLastItem = item;
    ++m_itemCount;
    return item;
}

void CScannerManager::UnlinkItem(CScannerManagerScannerItem *pItem)
{
    // Walks pointers to the links, so removing the first item needs no special case. An item not
    // in the list leaves the list and the count unchanged.
    CScannerManagerScannerItem **link = &m_pFirstItem;
    while (*link && *link != pItem)
        link = &(*link)->pNext;
    if (*link) {
        *link = pItem->pNext;
        --m_itemCount;
    }
    // The tail is found again by a full walk, since the removed item may have been the last.
    // Example: in A, B, C, removing C sets B's pNext to null, and the walk stops at B.
    m_pLastItem = m_pFirstItem;
    while (m_pLastItem && m_pLastItem->pNext)
        m_pLastItem = m_pLastItem->pNext;
}

void CScannerManager::DeleteItem(CScannerManagerScannerItem *pItem)
{
    // A null item is ignored. Only the item list changes, and map nodes are not touched. The one
    // call in this file comes after the map refused the item's node.
    if (!pItem)
        return;
    {
        KwExclusiveLock lock(m_mapLock);
        UnlinkItem(pItem);
    }
    // The item is freed outside the lock, so its transport is never torn down while the map lock
    // is held.
    DestroyItem(pItem);
}

void CScannerManager::DeleteAllItem()
{
    CScannerManagerScannerItem *item = nullptr;
    KwDrvDeviceHandleMapNode *node = nullptr;
    {
        // Both chains are detached and every slot flag is cleared in one exclusive hold; the
        // chains are then freed without the lock. Nodes do not own their items: each item is freed
        // once, through the item chain.
        KwExclusiveLock lock(m_mapLock);
        item = m_pFirstItem;
        node = m_pHandleMap;
        m_pFirstItem = m_pLastItem = nullptr;
        m_itemCount = 0;
        m_pHandleMap = nullptr;
        std::memset(m_slotFlags, 0, sizeof m_slotFlags);
    }
    while (item) {
        CScannerManagerScannerItem *next = item->pNext;
        DestroyItem(item);
        item = next;
    }
    while (node) {
        KwDrvDeviceHandleMapNode *next = node->pNext;
        delete node;
        node = next;
    }
}

uint32_t CScannerManager::AddInDeviceHandleMap(KwDrvDeviceHandleMapNode node)
{
    // The copy is made before the lock is taken, so no allocation happens under the map lock.
    KwDrvDeviceHandleMapNode *copy = new (std::nothrow) KwDrvDeviceHandleMapNode();
    if (!copy)
        return 0;
    std::memcpy(copy->szDeviceName, node.szDeviceName, sizeof copy->szDeviceName);
    std::memcpy(copy->szSecondName, node.szSecondName, sizeof copy->szSecondName);
    // The last byte is forced to NUL, so a name that fills all 256 bytes is cut to 255 characters.
    copy->szDeviceName[sizeof copy->szDeviceName - 1] = '\0';
    copy->szSecondName[sizeof copy->szSecondName - 1] = '\0';
    copy->blBusy = node.blBusy;
    copy->pItem = node.pItem;
    copy->pNext = nullptr;

    KwExclusiveLock lock(m_mapLock);
    // Takes the smallest free handle from 1. With handles 1 and 2 in use and 3 free, the loop
    // stops at 3. Handle 0 is never given out, so 0 can signal failure.
    uint32_t handle = 1;
    while (handle < kHandleSlots && m_slotFlags[handle])
        ++handle;
    // With 1 to 127 all set, the loop ends at 128, which equals kHandleSlots.
    if (handle >= kHandleSlots) {
        delete copy;
        return 0; // every handle taken: the device is refused
    }
    copy->dwHandle = handle;
    // The node is appended at the tail, so the map keeps insertion order, which FindDeviceHandle's
    // first-match rule depends on.
    KwDrvDeviceHandleMapNode **tail = &m_pHandleMap;
    while (*tail)
        tail = &(*tail)->pNext;
    *tail = copy;
    m_slotFlags[handle] = 1;
    return handle;
}

void CScannerManager::RemoveFromDeviceHandleMap(uint32_t handle)
{
    KwDrvDeviceHandleMapNode *removed = nullptr;
    {
        KwExclusiveLock lock(m_mapLock);
        // The first node with the handle is unlinked. An unknown handle returns with nothing
        // changed.
        for (KwDrvDeviceHandleMapNode **link = &m_pHandleMap; *link; link = &(*link)->pNext) {
            if ((*link)->dwHandle == handle) {
                removed = *link;
                *link = removed->pNext;
                break;
            }
        }
        if (!removed)
            return;
        // Node and item leave their lists in the same exclusive hold, so no lookup can find one
        // without the other.
        if (removed->pItem)
            UnlinkItem(removed->pItem);
        // The bound keeps a handle of 128 or more from indexing past the flags.
        if (handle < kHandleSlots)
            m_slotFlags[handle] = 0;
    }
    // No lookup reaches the item any more.
    if (removed->pItem)
        DestroyItem(removed->pItem);
    delete removed;
}

void CScannerManager::DeleteDeviceHandleMap()
{
    // Frees only the nodes. The items stay in the item list and keep their objects.
    KwDrvDeviceHandleMapNode *node = nullptr;
    {
        KwExclusiveLock lock(m_mapLock);
        node = m_pHandleMap;
        m_pHandleMap = nullptr;
        std::memset(m_slotFlags, 0, sizeof m_slotFlags);
    }
    while (node) {
        KwDrvDeviceHandleMapNode *next = node->pNext;
        delete node;
        node = next;
    }
}

void CScannerManager::TerminateAllJobAndDevice()
{
    // An item that started pages still runs a job: stop it, then close the
    // device, so no worker thread outlives the driver. The exports look
    // the handles up themselves, so none is called under the map lock.
    DWORD handles[kHandleSlots];
    // Handles are copied out under the shared lock. The count never exceeds kHandleSlots, the
    // array's size.
    size_t count = 0;
    {
        KwSharedLock lock(m_mapLock);
        for (const KwDrvDeviceHandleMapNode *node = m_pHandleMap; node && count < kHandleSlots;
             node = node->pNext)
            if (node->pItem && node->pItem->lPagesStarted != 0)
                handles[count++] = node->dwHandle;
    }
    for (size_t i = 0; i < count; ++i) {
        // Each handle is copied into a DWORD because the exports take a pointer to it. The job is
        // stopped before its device is terminated.
        DWORD handle = handles[i];
        KWStopJob(0, &handle);
        KWTerminateDevice(0, &handle);
    }
}

bool CScannerManager::AddEnumeratedDevice(const IoObjectTableRow &row, const CDeviceDescription &entry,
                                          KwDrvDeviceInformation &record)
{
    // Zero-initialized, so both names start empty, blBusy is 0 and pItem is null until set.
    KwDrvDeviceHandleMapNode node = {};
    IoObject *io = nullptr;
    CScanner *model = nullptr;
    bool busy = false;
    if constexpr (kListsBusyDevices) {
        // Every node also answers to the busy form of its name; a busy
        // device is listed under it and gets neither object.
        FillBusyDeviceName(record, node.szSecondName);
        busy = DeviceRecordBusy(record) != 0;
        if (busy) {
            node.blBusy = 1;
            std::memcpy(node.szDeviceName, node.szSecondName, sizeof node.szDeviceName);
        }
    }
    if (!busy) {
        // An entry without a factory, or a factory that returns null, adds nothing.
        model = entry.Factory() ? entry.Factory()() : nullptr;
        if (!model)
            return false;
        // If the transport object cannot be made, the model just created is deleted, so nothing is
        // left behind.
        io = row.Create(&record);
        if (!io) {
            delete model;
            return false;
        }
    }
    // A busy device gets an item with a null transport and a null model. On failure, deleting both
    // works in either case, since deleting null does nothing.
    CScannerManagerScannerItem *item = AddItem(io, model, record);
    if (!item) {
        delete io;
        delete model;
        return false;
    }
    // The name is filled only after AddItem, because FillDeviceName looks for the linked item that
    // holds exactly these two objects. A busy node keeps the name copied from its second name.
    if (!busy)
        FillDeviceName(io, model, node.szDeviceName);
    node.pItem = item;
    if (AddInDeviceHandleMap(node) == 0) {
        DeleteItem(item); // no handle left: the device is refused
        return false;
    }
    return true;
}

int CScannerManager::RefreshItemList()
{
    // Old items, nodes and slot flags all go first, so handles are given out again from 1.
    DeleteAllItem();
    // This first result is discarded; the value taken after the loops is the one kept for this
    // refresh.
    CUsbIO::TakeOpenFailure();
    // The transport table ends at the first row without a GetDeviceList.
    for (const IoObjectTableRow *row = m_pTransports; row->GetDeviceList; ++row) {
        int32_t count = 0;
        // The records are freed at the end of each row's pass. A count of 0 skips the row.
        const std::unique_ptr<KwDrvDeviceInformation[]> records = EnumerateTransport(*row, &count);
        // A device whose item or handle could not be made is left out, and the refresh still
        // returns 0.
        for (int32_t i = 0; i < count; ++i) {
            const CDeviceDescription *entry = FindDeviceDescription(records[i]);
            if (entry) // else no entry of the device table serves it
                AddEnumeratedDevice(*row, *entry, records[i]);
        }
    }
    m_lOpenFailure = CUsbIO::TakeOpenFailure();
    return 0;
}

bool GetLastStatusCode(CScannerManagerScannerItem *pItem, bool *pblMessage, int32_t *plStatus)
{
    // A nonzero lStatus wins over the message. pblMessage may be null but plStatus may not. The
    // two fields are read by separate atomic loads.
    const int32_t status = pItem->lStatus.load();
    if (status != 0) {
        *plStatus = status;
        if (pblMessage)
            *pblMessage = false;
    } else {
        *plStatus = pItem->lMessage.load();
        if (pblMessage)
            *pblMessage = true;
    }
    return true;
}
