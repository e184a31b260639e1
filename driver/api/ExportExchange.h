// Device exchanges inside an export body (see ExportFrame.h): the I/O
// bracket of the item's transport, closed on every path once opened, and
// the refusal of exchanges while a scan job owns the device.
#pragma once

#include "api/ExportFrame.h"
#include "device/IoObject.h"
#include "device/ScannerItem.h"

// The I/O thread exchanges with the device for the whole job; a service
// exchange in between would interleave with its commands.
inline void RefuseWhileJobActive(const CScannerManagerScannerItem &item)
{
    if (item.blJobActive)
        FailExport(-QUIB_SCANNER_BUSY);
}

class ExportIoBracket {
public:
    // Opens the bracket; an item without a transport answers -2019, a
    // failed opening fails the export with the transport's status.
    explicit ExportIoBracket(CScannerManagerScannerItem &item) : m_item(item)
    {
        if (!item.pIoObject)
            FailExport(-QUIB_NOT_FOUND_SCANNER);
        m_io = item.pIoObject;
        if (!m_io->IoLockStart()) {
            m_io->IoLockEnd();
            FailFromTransport(item, *m_io);
        }
    }
    ~ExportIoBracket() { m_io->IoLockEnd(); }
    ExportIoBracket(const ExportIoBracket &) = delete;
    ExportIoBracket &operator=(const ExportIoBracket &) = delete;

    IoObject &io() { return *m_io; }

    // A failed exchange ends the export with the transport's status.
    void Check(bool ok)
    {
        if (!ok)
            FailFromTransport(m_item, *m_io);
    }

private:
    CScannerManagerScannerItem &m_item;
    IoObject *m_io = nullptr;
};
