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
#include "support/KwThread.h"

#include <cstring>
#include <new>

CScannerManager *pManager = nullptr;
uint16_t CScannerManager::CtrlID = 0;

CScannerManager::CScannerManager()
{
    RefreshItemList();
}

CScannerManager::~CScannerManager()
{
    DestroyDeviceList();
    DeleteAllItem();
}

CScannerManagerScannerItem *CScannerManager::GetTargetScannerItem(uint32_t handle) const
{
    for (const KwDrvDeviceHandleMapNode *node = m_pHandleMap; node; node = node->pNext)
        if (node->dwHandle == handle)
            return node->pItem;
    return nullptr;
}

void CScannerManager::InternalDeleteItem(CScannerManagerScannerItem *pItem)
{
    DeleteDeviceAbilityDataBuffer(pItem->pDeviceAbility);
    pItem->pDeviceAbility = nullptr;
    DoClearBackground(pItem);
    delete[] pItem->pGammaStore;
    pItem->pGammaStore = nullptr;
    InternalTerminateScanner(pItem);
    delete[] pItem->pSendBuffer;
    pItem->pSendBuffer = nullptr;
}

CScannerManagerScannerItem *CScannerManager::AddItem(IoObject *pIoObject, CScanner *pScanner,
                                                     const KwDrvDeviceInformation &record)
{
    CScannerManagerScannerItem *item = new (std::nothrow) CScannerManagerScannerItem();
    if (!item)
        return nullptr;
    item->DeviceInformation = record;
    item->dwReserved = 0;
    item->pIoObject = pIoObject;
    item->pScanner = pScanner;
    if (m_pLastItem)
        m_pLastItem->pNext = item;
    else
        m_pFirstItem = item;
    m_pLastItem = item;
    ++m_itemCount;
    return item;
}

void CScannerManager::DeleteItem(CScannerManagerScannerItem *pItem)
{
    if (!pItem)
        return;
    CScannerManagerScannerItem **link = &m_pFirstItem;
    while (*link && *link != pItem)
        link = &(*link)->pNext;
    if (*link) {
        *link = pItem->pNext;
        --m_itemCount;
    }
    m_pLastItem = m_pFirstItem;
    while (m_pLastItem && m_pLastItem->pNext)
        m_pLastItem = m_pLastItem->pNext;

    InternalDeleteItem(pItem);
    delete pItem->pIoObject;
    delete pItem->pScanner;
    delete pItem;
}

void CScannerManager::DeleteAllItem()
{
    CScannerManagerScannerItem *item = m_pFirstItem;
    while (item) {
        CScannerManagerScannerItem *next = item->pNext;
        InternalDeleteItem(item);
        delete item->pIoObject;
        delete item->pScanner;
        delete item;
        item = next;
    }
    m_pFirstItem = m_pLastItem = nullptr;
    m_itemCount = 0;
    if (m_pHandleMap)
        DeleteDeviceHandleMap();
}

uint32_t CScannerManager::AddInDeviceHandleMap(KwDrvDeviceHandleMapNode node)
{
    uint32_t handle = 1;
    while (handle < kHandleSlots && m_slotFlags[handle])
        ++handle;
    if (handle >= kHandleSlots)
        return 0; // every handle taken: the device is refused

    KwDrvDeviceHandleMapNode *copy = new (std::nothrow) KwDrvDeviceHandleMapNode();
    if (!copy)
        return 0;
    std::memcpy(copy->szDeviceName, node.szDeviceName, sizeof copy->szDeviceName);
    std::memcpy(copy->szSecondName, node.szSecondName, sizeof copy->szSecondName);
    copy->szDeviceName[sizeof copy->szDeviceName - 1] = '\0';
    copy->szSecondName[sizeof copy->szSecondName - 1] = '\0';
    copy->pItem = node.pItem;
    copy->dwHandle = handle;
    copy->pNext = nullptr;

    KwDrvDeviceHandleMapNode **tail = &m_pHandleMap;
    while (*tail)
        tail = &(*tail)->pNext;
    *tail = copy;
    m_slotFlags[handle] = 1;
    return handle;
}

void CScannerManager::RemoveFromDeviceHandleMap(uint32_t handle)
{
    for (KwDrvDeviceHandleMapNode **link = &m_pHandleMap; *link; link = &(*link)->pNext) {
        KwDrvDeviceHandleMapNode *node = *link;
        if (node->dwHandle != handle)
            continue;
        *link = node->pNext;
        DeleteItem(node->pItem);
        if (handle < kHandleSlots)
            m_slotFlags[handle] = 0;
        delete node;
        return;
    }
}

void CScannerManager::DeleteDeviceHandleMap()
{
    KwDrvDeviceHandleMapNode *node = m_pHandleMap;
    while (node) {
        KwDrvDeviceHandleMapNode *next = node->pNext;
        delete node;
        node = next;
    }
    m_pHandleMap = nullptr;
    std::memset(m_slotFlags, 0, sizeof m_slotFlags);
}

void CScannerManager::TerminateAllJobAndDevice()
{
    // An item that started pages still runs a job: stop it, then close the
    // device, so no worker thread outlives the driver.
    for (KwDrvDeviceHandleMapNode *node = m_pHandleMap; node; node = node->pNext) {
        if (node->pItem && node->pItem->lPagesStarted != 0) {
            DWORD handle = node->dwHandle;
            KWStopJob(0, &handle);
            KWTerminateDevice(0, &handle);
        }
    }
}

int CScannerManager::RefreshItemList()
{
    DeleteAllItem();
    CUsbIO::TakeOpenFailure();
    for (const IoObjectTableRow *row = IoObjects; row->GetDeviceList; ++row) {
        KwDrvDeviceInformation *records = nullptr;
        int32_t count = 0;
        row->GetDeviceList(&records, &count);
        for (int32_t i = 0; i < count; ++i) {
            KwDrvDeviceInformation &record = records[i];
            CScanner *model = CreateMatchingModel(record);
            if (!model)
                continue; // no entry of the device table serves it
            IoObject *io = row->Create(&record);
            if (!io) {
                delete model;
                continue;
            }
            CScannerManagerScannerItem *item = AddItem(io, model, record);
            if (!item) {
                delete io;
                delete model;
                continue;
            }
            KwDrvDeviceHandleMapNode node = {};
            FillDeviceName(io, model, node.szDeviceName);
            node.pItem = item;
            if (AddInDeviceHandleMap(node) == 0)
                DeleteItem(item); // no handle left: the device is refused
        }
        delete[] records;
    }
    m_lOpenFailure = CUsbIO::TakeOpenFailure();
    return 0;
}

bool GetLastStatusCode(CScannerManagerScannerItem *pItem, bool *pblMessage, int32_t *plStatus)
{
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
