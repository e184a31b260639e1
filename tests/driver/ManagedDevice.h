// A test device put into the running driver's manager as the enumeration
// would put a USB scanner: the item with the given transport and model,
// and its handle in the handle map.
#pragma once

#include "api/ScannerManager.h"

// The item (nullptr when the manager refuses it); *handle is 0 then.
inline CScannerManagerScannerItem *AddManagedDevice(IoObject *io, CScanner *model, DWORD *handle)
{
    *handle = 0;
    KwDrvDeviceInformation record = {};
    record.LinkType = KW_LINK_USB;
    CScannerManagerScannerItem *item = pManager->AddItem(io, model, record);
    if (!item)
        return nullptr;
    KwDrvDeviceHandleMapNode node = {};
    node.pItem = item;
    *handle = pManager->AddInDeviceHandleMap(node);
    return item;
}
