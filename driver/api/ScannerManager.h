// CScannerManager: the process-wide owner of the scanner items and of the
// map from device handles (1 to 127) to items.
//
// One manager lives in pManager from the first successful
// KWInitializeDriver until KWTerminateDriver. Its list mutex is taken only
// by KWInitializeDevice, so two openings never overlap. The item list and
// the handle map are guarded by one shared/exclusive lock: lookups hold it
// shared, changes exclusive, and nobody holds it across device I/O, a
// join, a callback or another export. The second line's KWInitializeDevice
// removes and adds nodes while other exports run; it deletes only busy
// items and items whose device is gone, which no other export uses, and
// deletes them after their node is unlinked, outside the lock.
#pragma once

#include "engine/ScannerItem.h"
#include "kwdriver.h"
#include "support/KwSharedMutex.h"
#include "support/KwThread.h"

#include <cstdint>
#include <pthread.h>

class IoObject;
class CScanner;
class CDeviceDescription;
struct IoObjectTableRow;

struct KwDrvDeviceHandleMapNode {
    char szDeviceName[256];
    char szSecondName[256]; // a further name the lookup accepts
    uint8_t blBusy;         // a busy device: listed, never opened
    uint32_t dwHandle;
    CScannerManagerScannerItem *pItem;
    KwDrvDeviceHandleMapNode *pNext;
};

// What FindDeviceHandle found.
enum DeviceHandleLookup : int {
    kHandleNotFound = 0,
    kHandleFound = 1,
    kHandleFoundBusy = 2, // only the second line has busy nodes
};

class CScannerManager {
public:
    static constexpr uint32_t kHandleSlots = 128; // handles 1 to 127; slot 0 unused

    static uint16_t CtrlID; // control id of every command block

    // Creates the list mutex and enumerates the devices of the transport
    // table (IoObjects unless another is given).
    explicit CScannerManager(const IoObjectTableRow *pTransports = nullptr);
    ~CScannerManager();
    CScannerManager(const CScannerManager &) = delete;
    CScannerManager &operator=(const CScannerManager &) = delete;

    static uint16_t GetCtrlID() { return CtrlID; }

    // The item of the handle, or none; with pblBusy, also whether the item
    // is busy, read in the same step.
    CScannerManagerScannerItem *GetTargetScannerItem(uint32_t handle, bool *pblBusy = nullptr) const;
    // The list mutex: a device opening holds it for its whole run.
    KwMutex &ListMutex() { return m_listMutex; }

    // Creates an item for the objects and record and appends it; none on an
    // allocation failure (the objects then stay the caller's).
    CScannerManagerScannerItem *AddItem(IoObject *pIoObject, CScanner *pScanner,
                                        const KwDrvDeviceInformation &record);
    void DeleteItem(CScannerManagerScannerItem *pItem);
    void DeleteAllItem();

    // Appends a copy of the node with the smallest free handle; returns the
    // handle, or 0 when every handle is taken or on an allocation failure.
    uint32_t AddInDeviceHandleMap(KwDrvDeviceHandleMapNode node);
    void RemoveFromDeviceHandleMap(uint32_t handle);
    void DeleteDeviceHandleMap();

    // Stops the job of every item that started pages and terminates its device.
    void TerminateAllJobAndDevice();
    // Rebuilds all items and the handle map from the transports' enumeration.
    int RefreshItemList();

    // The handle of the first node whose device name or second name is the
    // name (case ignored); without a name, of the first node that is not
    // busy, else of the last node. Writes the handle when it finds one.
    DeviceHandleLookup FindDeviceHandle(const char *pszDeviceName, uint32_t *pHandle) const;
    // Writes the device name of the item that holds exactly these objects
    // into a 256-byte buffer; false when no item does.
    bool FillDeviceName(const IoObject *pIoObject, const CScanner *pScanner, char *pszName) const;
    // Second line only. The busy name of a copy of the record into a
    // 256-byte buffer: its link form, ":" and the text of the block after
    // szSerialNumber.
    static void FillBusyDeviceName(KwDrvDeviceInformation record, char *pszName);
    // Second line only. Enumerates the transports again and adds the item
    // and node of the one device asked for (the first that the table
    // serves when no name is given); existing items and nodes stay.
    void UpdateTargetItem(const char *pszDeviceName);

    // Builds the device-list store (replacing the old one) and returns it
    // with the number of entries; count 0 when it cannot be built.
    void GetDeviceInformationArray(DEVLISTSTORE **ppStore, uint32_t *pCount);
    // Frees the store and every buffer of its entries.
    void DestroyDeviceList();

    int32_t ItemCount() const { return m_itemCount; }
    // Why the last refresh left a matching scanner without an item (the
    // transport's open failure), 0 when it did not.
    int32_t OpenFailure() const { return m_lOpenFailure; }
    CScannerManagerScannerItem *FirstItem() const { return m_pFirstItem; }
    const KwDrvDeviceHandleMapNode *FirstMapNode() const { return m_pHandleMap; }

    static void InternalDeleteItem(CScannerManagerScannerItem *pItem);

private:
    // Adds the item and node of a record that the entry serves; false when
    // nothing was added.
    bool AddEnumeratedDevice(const IoObjectTableRow &row, const CDeviceDescription &entry,
                             KwDrvDeviceInformation &record);
    // Unlinks the item from the list; the map lock is held exclusive.
    void UnlinkItem(CScannerManagerScannerItem *pItem);
    // Frees an unlinked item with its transport and model objects.
    static void DestroyItem(CScannerManagerScannerItem *pItem);

    const IoObjectTableRow *m_pTransports;
    KwMutex m_listMutex;
    mutable KwSharedMutex m_mapLock; // the item list, the handle map and the slot flags
    int32_t m_itemCount = 0;
    int32_t m_lOpenFailure = 0;
    CScannerManagerScannerItem *m_pFirstItem = nullptr;
    CScannerManagerScannerItem *m_pLastItem = nullptr;
    KwDrvDeviceHandleMapNode *m_pHandleMap = nullptr;
    uint8_t m_slotFlags[kHandleSlots] = {};

public:
    DEVLISTSTORE *pDeviceList = nullptr; // the store KWGetDeviceList hands out
};

extern "C" KW_API CScannerManager *pManager;

// The item's lStatus when it holds one (*pblMessage false), else its
// lMessage (*pblMessage true). Always true.
bool GetLastStatusCode(CScannerManagerScannerItem *pItem, bool *pblMessage, int32_t *plStatus);
