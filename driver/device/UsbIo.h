// CUsbIO: the USB transport over the libusb 0.1 API.
//
// One exchange has up to three phases: the 12-byte command block in a
// vendor control transfer (request type 0x40, request 4), an optional data
// phase on a bulk pipe, and a 3-byte status (control id, status byte) on
// bulk-in. Status 2 (check condition) is explained by the sense block that
// REQUEST SENSE reads. The transport also lists the scanners on the bus,
// opens and claims one, and identifies it by its INQUIRY data. Every
// transfer has a finite timeout; a timeout fails the exchange with -2023.
#pragma once

#include "device/IoObject.h"

#include <cstdint>

struct usb_bus;
struct usb_device;
struct usb_dev_handle;

// One device taken from the bus, open or not.
struct LibUsbIoHandleStructure {
    struct usb_device *pDevice;
    usb_dev_handle *pHandle; // none until opened
    bool blClaimed;
    int nInterface;
    int nControlEndpoint;
    int nBulkInEndpoint;
    int nBulkOutEndpoint;
    int nInterruptInEndpoint;
    int nConfiguration;
    int nBulkInPacketSize; // a shorter bulk-in read ends the data phase
    int nOpenErrno;        // errno of the libusb call that failed the opening
    // The most one bulk-in read asks for: what the device delivered well
    // within a slice lately (0: not measured yet, one packet).
    uint32_t nReadPieceBytes;
};

// A snapshot of the bus: the devices of every bus, in order.
struct LibUsbIOListDeviceHandleStruct {
    int32_t nCount;
    int32_t nCapacity;
    struct usb_bus *pBusses;
    struct usb_device **ppDevices;
};

class CUsbIO : public IoObject {
public:
    static bool blLibusbInitialized;

    // A new transport, opened for the record; none when opening fails.
    static IoObject *Create(const KwDrvDeviceInformation *pRecord);
    // The device records of the bus (new[]; the caller delete[]s them).
    static void GetDeviceList(KwDrvDeviceInformation **pRecords, int32_t *pCount);

    CUsbIO();
    ~CUsbIO() override;

    bool InitializeDevice(const KwDrvDeviceInformation *pRecord) override;
    bool TerminateDevice() override;
    bool CheckDevice() override;
    bool DoIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength, uint32_t outLength) override;
    bool GetButtonStatus(uint8_t *pButtons8) override;

    // The exchange of the enumeration, before any CUsbIO exists: the
    // control id is checked in all data, status 0 and 2 both succeed.
    static bool DoSimpleIo(LibUsbIoHandleStructure *pHandle, uint8_t *pBlock, uint8_t *pData,
                           uint32_t inLength, uint32_t outLength);

    static bool InitializeLibUsb();
    static int32_t LibUsbCreateListDeviceHandle(LibUsbIOListDeviceHandleStruct *pList,
                                                uint16_t vendorId, uint16_t productId);
    static LibUsbIoHandleStructure *
    LibUsbCreateHandleFromListDeviceHandle(const LibUsbIOListDeviceHandleStruct *pList, int32_t index);
    static void LibUsbCloseListUsbDeviceHandle(LibUsbIOListDeviceHandleStruct *pList);
    static bool LibUsbInitializeKwSCSIInterface(LibUsbIoHandleStructure *pHandle);
    static void LibUsbCloseHandle(LibUsbIoHandleStructure *pHandle);
    static bool LibUsbGetUSBID(const LibUsbIoHandleStructure *pHandle, uint16_t *pVendorId,
                               uint16_t *pProductId);
    static const char *LibUsbGetUSBSpeed(const LibUsbIoHandleStructure *pHandle);
    static bool LibUsbControlOut(LibUsbIoHandleStructure *pHandle, uint8_t *pBlock, uint32_t length);
    // Reads until length bytes have arrived or a short packet (a read that
    // returns less than it asked and not whole packets) ends the transfer;
    // *pReceived says how many came. False on an error, a read that returns
    // nothing, timeoutMs without any byte, or a slice without any byte
    // after cancelSource (when given) was cancelled.
    //
    // libusb 0.1 answers a read that times out with an error and no
    // count, so bytes that read had already received would be lost. While
    // the device sends nothing (before its first byte, and after a read
    // that got none, as when it pauses between sheets) each read asks for
    // one packet, which comes whole or not at all, and waits at most
    // kShortReadSliceMs, so a cancel is seen within that. While bytes flow
    // each read waits at most kReadSliceMs and asks for a piece the device
    // has lately delivered within a quarter of a slice (growing from one
    // packet while it keeps up), so that a timed-out read is one that got
    // nothing.
    static bool LibUsbReadFile(LibUsbIoHandleStructure* pHandle, uint8_t* pData, uint32_t length,
                               int timeoutMs, uint32_t* pReceived,
                               const IoObject* cancelSource = nullptr);
    static bool LibUsbWriteFile(LibUsbIoHandleStructure *pHandle, const uint8_t *pData,
                                uint32_t length, int timeoutMs);
    // The status of the last scanner that matched the device table but
    // could not be opened or did not answer its INQUIRY, since the last
    // call; 0 when there was none. Kept so that opening it later says why
    // it failed: -2004 (permission), -2001 (held by another program) or
    // -2023 (no answer or any other failure).
    static int32_t TakeOpenFailure();
    static bool GetDeviceString(LibUsbIoHandleStructure *pHandle, char *pManufacturer64,
                                char *pProduct64, char *pSerial64);

private:
    LibUsbIoHandleStructure *m_pHandle = nullptr;
};

// The texts of INQUIRY data into a device record: vendor, model and serial
// number from the offsets at bytes 8-9, 10-11 and 14-15, and the word at
// bytes 54-55. Only the length bytes that were read are looked at; texts
// are cut to their fields.
void FillRecordFromInquiry(KwDrvDeviceInformation &record, const uint8_t *pInquiry, uint32_t length);
// Reads a device's INQUIRY data through the enumeration exchange: 5 bytes,
// then the announced length (8 bits). Returns the bytes read, 0 on failure.
uint32_t ReadInquiryForEnumeration(LibUsbIoHandleStructure *pHandle, uint8_t *pBuffer, uint32_t size);
