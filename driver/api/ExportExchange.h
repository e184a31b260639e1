// Device exchanges inside an export body (see ExportFrame.h): the I/O
// bracket with checked exchanges, and the refusal of exchanges while a
// scan job owns the device.
#pragma once

#include "api/ExportFrame.h"
#include "device/IoObject.h"
#include "engine/ScannerItem.h"

// The I/O thread exchanges with the device for the whole job; a service
// exchange in between would interleave with its commands.
inline void RefuseWhileJobActive(const CScannerManagerScannerItem &item)
{
    if (item.blJobActive)
        FailExport(-QUIB_SCANNER_BUSY);
}

// The I/O bracket (ExportFrame.h) with the exchanges inside it: a failed
// one ends the export with the transport's status.
class ExportIoBracket : public IoBracket {
public:
    explicit ExportIoBracket(CScannerManagerScannerItem &item) : IoBracket(item), m_item(item) {}

    IoObject &io() { return *m_item.pIoObject; }

    void Check(bool ok)
    {
        if (!ok)
            FailFromTransport(m_item, *m_item.pIoObject);
    }

private:
    CScannerManagerScannerItem &m_item;
};
