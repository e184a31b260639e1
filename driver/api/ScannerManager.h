// CScannerManager: the process-wide owner of the scanner items and of the
// map from device handles (1 to 127) to items.
//
// One manager lives in pManager from the first successful
// KWInitializeDriver until KWTerminateDriver. Its list mutex is taken only
// by KWInitializeDevice; the item list and the handle map change only in
// KWInitializeDriver (re-enumeration) and KWTerminateDriver, which the
// caller must not run while another export runs.
#pragma once

#include "engine/ScannerItem.h"
#include "kwdriver.h"
#include "support/KwThread.h"

#include <cstdint>
#include <pthread.h>

class IoObject;
class CScanner;

struct KwDrvDeviceHandleMapNode {
    char szDeviceName[256];
    char szSecondName[256];
    uint32_t dwHandle;
    CScannerManagerScannerItem *pItem;
    KwDrvDeviceHandleMapNode *pNext;
};

class CScannerManager {
public:
    static constexpr uint32_t kHandleSlots = 128; // handles 1 to 127; slot 0 unused

    static uint16_t CtrlID; // control id of every command block

    // Creates the list mutex and enumerates the devices.
    CScannerManager();
    ~CScannerManager();
    CScannerManager(const CScannerManager &) = delete;
    CScannerManager &operator=(const CScannerManager &) = delete;

    static uint16_t GetCtrlID() { return CtrlID; }

    CScannerManagerScannerItem *GetTargetScannerItem(uint32_t handle) const;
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

    // The handle of the device name (case ignored; the first device when
    // none is given); false when no device has it.
    bool FindDeviceHandle(const char *pszDeviceName, uint32_t *pHandle) const;
    // Writes the device name of the item that holds exactly these objects
    // into a 256-byte buffer; false when no item does.
    bool FillDeviceName(const IoObject *pIoObject, const CScanner *pScanner, char *pszName) const;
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
    KwMutex m_listMutex;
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
