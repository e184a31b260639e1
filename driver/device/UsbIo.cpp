// The USB transport: bus snapshot, opening and claiming, the exchange.
#include "device/UsbIo.h"

#include "device/DeviceTable.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/EntryExitLog.h"

#include <usb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// Set the first time InitializeLibUsb runs, so usb_init runs once for every transport and
// enumeration in the process.
bool CUsbIO::blLibusbInitialized = false;

namespace {

// Shared by GetDeviceList and InitializeDevice; each new failure replaces the one before. Being
// atomic lets TakeOpenFailure read and clear it in one exchange.
std::atomic<int32_t> g_lOpenFailure{0};

// Turns the errno kept from a failed usb_open, usb_set_configuration or usb_claim_interface into a
// status: EACCES or EPERM give connect-failed, EBUSY gives busy, and anything else gives system
// error, including 0 when the failing call set no errno.
int32_t StatusOfOpenErrno(int error)
{
    if (error == EACCES || error == EPERM)
        return -QUIB_SCANNER_CONNECT_FAILED;
    if (error == EBUSY)
        return -QUIB_SCANNER_BUSY;
    return -QUIB_SYSTEM_ERROR;
}

// A host-to-device vendor request; together with kRequestCommand it carries the command block in
// the control transfer of LibUsbControlOut.
constexpr int kRequestTypeVendorOut = 0x40;
// The largest piece one bulk-in read asks for.
constexpr uint32_t kReadPieceLimit = 16u << 20;
constexpr int kRequestCommand = 4;
// The snapshot array grows by this many entries whenever it fills: 0, 32, 64 and so on.
constexpr int32_t kSnapshotGrowth = 32;
// The announced INQUIRY length has 8 bits, so it is at most 255 and always fits in this buffer.
constexpr uint32_t kInquiryBufferSize = 265;
// Bit 7 of an endpoint address marks IN. The attribute values are the USB transfer types: 0
// control, 2 bulk, 3 interrupt.
constexpr uint8_t kEndpointDirectionIn = 0x80;
constexpr uint8_t kAttributeControl = 0;
constexpr uint8_t kAttributeBulk = 2;
constexpr uint8_t kAttributeInterrupt = 3;
// Used for both the port type and the port address, and it is the only answer LibUsbGetUSBSpeed
// gives.
const char kPortUsb[] = "USB";

// Copies the NUL-terminated text at offset (from the word at wordAt) of
// length bytes of data, cut to size - 1 characters.
void CopyInquiryText(const uint8_t *data, uint32_t length, uint32_t wordAt, char *out, size_t size)
{
    // Cleared first, so every early return leaves an empty text.
    out[0] = '\0';
    // The two-byte offset word must itself lie within the bytes that were read; if it does not,
    // the field stays empty.
    if (wordAt + 2 > length)
        return;
    const uint32_t offset = GetDeviceWORD(data + wordAt);
    size_t n = 0;
    // Stops at the first NUL, at the end of the data, or when size - 1 characters are copied: size
    // 8 keeps at most 7 and the terminator. An offset at or past length copies nothing.
    while (offset + n < length && n + 1 < size && data[offset + n] != '\0') {
        out[n] = static_cast<char>(data[offset + n]);
        ++n;
    }
    out[n] = '\0';
}

// The 3-byte status that ends every exchange, whole.
bool ReadStatus(LibUsbIoHandleStructure* pHandle, uint8_t* status,
                const IoObject* cancelSource = nullptr)
{
    uint32_t received = 0;
    // Fails when the read fails or brings fewer than kStatusSize bytes, for example when a short
    // packet ends it early.
    return CUsbIO::LibUsbReadFile(pHandle, status, kStatusSize, kCommandTimeoutMs, &received,
                                  cancelSource) &&
           received == kStatusSize;
}

void LogBlock(const char *prefix, const uint8_t *b)
{
    // Prints 12 bytes, so the block passed in must hold at least 12.
    DbgPrintf(2, "%s cmd=0x%02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X",
              prefix, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]);
}

} // namespace

void FillRecordFromInquiry(KwDrvDeviceInformation &record, const uint8_t *pInquiry, uint32_t length)
{
    CopyInquiryText(pInquiry, length, 8, record.szVendorName, sizeof record.szVendorName);
    CopyInquiryText(pInquiry, length, 10, record.szModelName, sizeof record.szModelName);
    CopyInquiryText(pInquiry, length, 14, record.szSerialNumber, sizeof record.szSerialNumber);
    // The device type is read only when the data reach byte 55; with shorter data it stays 0.
    record.wDeviceType = length >= 56 ? GetDeviceWORD(pInquiry + 54) : 0;
}

uint32_t ReadInquiryForEnumeration(LibUsbIoHandleStructure *pHandle, uint8_t *pBuffer, uint32_t size)
{
    // A buffer smaller than the head cannot take even the first read.
    if (size < kInquiryHeadLength)
        return 0;
    // Bytes past what the device returns read as 0.
    std::memset(pBuffer, 0, size);
    uint8_t block[kCommandBlockSize];
    std::memcpy(block, IoObject::bInquiryCommand, sizeof block);
    // The first exchange asks only for the head, which carries the full length.
    block[10] = kInquiryHeadLength;
    if (!CUsbIO::DoSimpleIo(pHandle, block, pBuffer, kInquiryHeadLength, 0))
        return 0;
    // Byte 10 carries 8 bits of the length; the read asks for the same.
    uint32_t length = GetDeviceWORD(pBuffer + 3) & 0xFF;
    // Cut to the caller's buffer. With this file's 265-byte buffer an 8-bit length is never cut.
    if (length > size)
        length = size;
    // The second exchange reads the whole block again from byte 0, head included, over the first
    // read.
    block[10] = static_cast<uint8_t>(length);
    if (!CUsbIO::DoSimpleIo(pHandle, block, pBuffer, length, 0))
        return 0;
    // A length no larger than the head still reports the head's bytes. For example, an announced 0
    // makes the second exchange go straight to its status, and the head from the first read
    // remains.
    return length > kInquiryHeadLength ? length : kInquiryHeadLength;
}

CUsbIO::CUsbIO()
{
    // The port type reads "USB Unlink" until InitializeDevice sets it to the port text.
    std::snprintf(m_szPortType, sizeof m_szPortType, "USB Unlink");
    std::snprintf(m_szPortAddress, sizeof m_szPortAddress, "%s", kPortUsb);
}

CUsbIO::~CUsbIO()
{
    EntryExitLog log("=>CUsbIO::~CUsbIO", "<=CUsbIO::~CUsbIO", EntryExitLog::Result::kNone, 2);
    // Releases the interface and closes the device if they are still open. After a failed
    // InitializeDevice the handle is already null and nothing more is closed.
    CUsbIO::TerminateDevice();
}

IoObject *CUsbIO::Create(const KwDrvDeviceInformation *pRecord)
{
    // Catches exceptions, such as std::bad_alloc from new, so a caller only ever sees nullptr on
    // failure. Deleting a transport that failed to open runs TerminateDevice again, and it finds
    // no handle left to close.
    try {
        CUsbIO *io = new CUsbIO();
        if (!io->InitializeDevice(pRecord)) {
            delete io;
            return nullptr;
        }
        return io;
    } catch (...) {
        return nullptr;
    }
}

bool CUsbIO::InitializeLibUsb()
{
    if (!blLibusbInitialized) {
        usb_init();
        blLibusbInitialized = true;
    }
    return true;
}

// Both ids are ignored: the snapshot holds every device on every bus, and callers compare the ids
// themselves.
int32_t CUsbIO::LibUsbCreateListDeviceHandle(LibUsbIOListDeviceHandleStruct *pList, uint16_t,
                                             uint16_t)
{
    InitializeLibUsb();
    *pList = {};
    // The bus is scanned only while libusb holds no bus list yet; otherwise the list from the
    // earlier scan is walked.
    struct usb_bus *busses = usb_get_busses();
    if (!busses) {
        usb_find_busses();
        usb_find_devices();
        busses = usb_get_busses();
    }
    // Kept with the snapshot. The device pointers point into these libusb lists, and closing the
    // snapshot frees only its own array.
    pList->pBusses = busses;
    for (struct usb_bus *bus = busses; bus; bus = bus->next) {
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next) {
            // When the array is full, a new one with 32 more entries takes the pointers copied so
            // far; the 33rd device grows the capacity from 32 to 64. If that allocation fails, the
            // snapshot stops with the devices already taken, and the returned count says how many
            // there are.
            if (pList->nCount == pList->nCapacity) {
                const int32_t capacity = pList->nCapacity + kSnapshotGrowth;
                auto **grown = new (std::nothrow) struct usb_device *[capacity];
                if (!grown)
                    return pList->nCount;
                if (pList->ppDevices)
                    std::memcpy(grown, pList->ppDevices, sizeof(*grown) * pList->nCount);
                delete[] pList->ppDevices;
                pList->ppDevices = grown;
                pList->nCapacity = capacity;
            }
            pList->ppDevices[pList->nCount++] = dev;
        }
    }
    return pList->nCount;
}

LibUsbIoHandleStructure *
CUsbIO::LibUsbCreateHandleFromListDeviceHandle(const LibUsbIOListDeviceHandleStruct *pList, int32_t index)
{
    // No list or an index out of range gives nullptr, just as a failed allocation does.
    if (!pList || index < 0 || index >= pList->nCount)
        return nullptr;
    // Value-initialized, so every endpoint, size, flag and piece size starts at 0 and there is no
    // device handle. The caller owns it and frees it with LibUsbCloseHandle.
    LibUsbIoHandleStructure *handle = new (std::nothrow) LibUsbIoHandleStructure();
    if (handle)
        handle->pDevice = pList->ppDevices[index];
    return handle;
}

void CUsbIO::LibUsbCloseListUsbDeviceHandle(LibUsbIOListDeviceHandleStruct *pList)
{
    // Frees only the pointer array, since the devices belong to libusb. Zeroing lets the list be
    // closed again without harm.
    delete[] pList->ppDevices;
    *pList = {};
}

bool CUsbIO::LibUsbGetUSBID(const LibUsbIoHandleStructure *pHandle, uint16_t *pVendorId,
                            uint16_t *pProductId)
{
    *pVendorId = 0;
    *pProductId = 0;
    // Without a device both ids stay 0; the call reports success in every case.
    if (pHandle && pHandle->pDevice) {
        *pVendorId = pHandle->pDevice->descriptor.idVendor;
        *pProductId = pHandle->pDevice->descriptor.idProduct;
    }
    return true;
}

// The speed is never queried; every handle reports the plain port text.
const char *CUsbIO::LibUsbGetUSBSpeed(const LibUsbIoHandleStructure *)
{
    return kPortUsb;
}

bool CUsbIO::LibUsbInitializeKwSCSIInterface(LibUsbIoHandleStructure *pHandle)
{
    struct usb_device *dev = pHandle->pDevice;
    // Only the first configuration and the first alternate setting of its first interface are
    // used. A device without them fails before any endpoint is examined.
    if (!dev || !dev->config || dev->config[0].bNumInterfaces == 0 || !dev->config[0].interface ||
        dev->config[0].interface[0].num_altsetting == 0 || !dev->config[0].interface[0].altsetting) {
        DbgPrintf(1, "Not all pipe found");
        return false;
    }
    const struct usb_config_descriptor &config = dev->config[0];
    const struct usb_interface_descriptor &setting = config.interface[0].altsetting[0];
    pHandle->nConfiguration = config.bConfigurationValue;
    pHandle->nInterface = setting.bInterfaceNumber;
    // When two endpoints share a kind and direction, the later one replaces the earlier.
    for (int i = 0; i < setting.bNumEndpoints && setting.endpoint; ++i) {
        const struct usb_endpoint_descriptor &ep = setting.endpoint[i];
        const bool in = (ep.bEndpointAddress & kEndpointDirectionIn) != 0;
        const char *type = "Unknown";
        // The attribute byte is compared as a whole.
        if (ep.bmAttributes == kAttributeBulk) {
            type = "Bulk";
            (in ? pHandle->nBulkInEndpoint : pHandle->nBulkOutEndpoint) = ep.bEndpointAddress;
            if (in)
                pHandle->nBulkInPacketSize = ep.wMaxPacketSize;
        } else if (ep.bmAttributes == kAttributeInterrupt) {
            type = "Interrupt";
            if (in)
                pHandle->nInterruptInEndpoint = ep.bEndpointAddress;
        } else if (ep.bmAttributes == kAttributeControl) {
            type = "Control";
            pHandle->nControlEndpoint = ep.bEndpointAddress;
        }
        DbgPrintf(2, "LibUsbInitializeKwSCSIInterface - End point %d Direction: %s Type: %s ",
                  ep.bEndpointAddress, in ? "In" : "Out", type);
    }
    DbgPrintf(2, "LibUsbInitializeKwSCSIInterface - configuration %d interface %d control 0x%02X "
                 "bulk-in 0x%02X bulk-out 0x%02X interrupt-in 0x%02X",
              pHandle->nConfiguration, pHandle->nInterface, pHandle->nControlEndpoint,
              pHandle->nBulkInEndpoint, pHandle->nBulkOutEndpoint, pHandle->nInterruptInEndpoint);
    // The data and status phases need both bulk pipes. A 0 here means the loop found none, because
    // the structure started zeroed.
    if (pHandle->nBulkInEndpoint == 0 || pHandle->nBulkOutEndpoint == 0) {
        DbgPrintf(1, "Not all pipe found");
        return false;
    }
    // Interrupt-in is optional and only logged.
    if (pHandle->nInterruptInEndpoint == 0)
        DbgPrintf(1, "Warning: Interrupt End Point is missing...");

    // The device is opened only after the endpoint check, so a device that lacks pipes is never
    // opened. On each failure from here on, errno is kept for StatusOfOpenErrno, and the open
    // handle stays in the structure for LibUsbCloseHandle to close.
    pHandle->pHandle = usb_open(dev);
    if (!pHandle->pHandle) {
        pHandle->nOpenErrno = errno;
        DbgPrintf(1, "CUsbIO::LibUsbInitializeKwSCSIInterface: Can not open usb device %04X:%04X",
                  dev->descriptor.idVendor, dev->descriptor.idProduct);
        return false;
    }
    if (usb_set_configuration(pHandle->pHandle, pHandle->nConfiguration) < 0) {
        pHandle->nOpenErrno = errno;
        DbgPrintf(1, "CUsbIO::LibUsbInitializeKwSCSIInterface: usb_set_configuration failure for "
                     "configuration value %d, errno = %d",
                  pHandle->nConfiguration, errno);
        return false;
    }
    if (usb_claim_interface(pHandle->pHandle, pHandle->nInterface) < 0) {
        pHandle->nOpenErrno = errno;
        DbgPrintf(1, "CUsbIO::LibUsbInitializeKwSCSIInterface: usb_claim_interface failure for "
                     "interface %d, errno = %d",
                  pHandle->nInterface, errno);
        return false;
    }
    // Marks the interface as claimed so that LibUsbCloseHandle releases it before closing.
    pHandle->blClaimed = true;
    return true;
}

void CUsbIO::LibUsbCloseHandle(LibUsbIoHandleStructure *pHandle)
{
    if (!pHandle)
        return;
    // Releases the interface only if it was claimed and closes the device only if it was opened,
    // then frees the structure; the pointer must not be used afterwards.
    if (pHandle->pHandle) {
        if (pHandle->blClaimed)
            usb_release_interface(pHandle->pHandle, pHandle->nInterface);
        usb_close(pHandle->pHandle);
    }
    delete pHandle;
}

bool CUsbIO::LibUsbControlOut(LibUsbIoHandleStructure *pHandle, uint8_t *pBlock, uint32_t length)
{
    // Sends the block as vendor request 4 with value and index 0 and the command timeout. It
    // succeeds only when libusb reports every byte sent.
    const int n = usb_control_msg(pHandle->pHandle, kRequestTypeVendorOut, kRequestCommand, 0, 0,
                                  reinterpret_cast<char *>(pBlock), static_cast<int>(length),
                                  kCommandTimeoutMs);
    return n == static_cast<int>(length);
}

bool CUsbIO::LibUsbReadFile(LibUsbIoHandleStructure* pHandle, uint8_t* pData, uint32_t length,
                            int timeoutMs, uint32_t* pReceived, const IoObject* cancelSource)
{
    using Clock = std::chrono::steady_clock;
    // A packet size of 0, meaning none was found in the descriptor, becomes 1, so the packet
    // rounding and the modulus below never divide by zero.
    const uint32_t packet = pHandle->nBulkInPacketSize > 0 ? pHandle->nBulkInPacketSize : 1;
    // The budget counts from the last byte received, not from the start, so a slow but steady
    // transfer never runs out. A timeoutMs of 0 or less takes kDataTimeoutMs.
    const auto total = std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : kDataTimeoutMs);
    const auto longSlice = std::chrono::milliseconds(kReadSliceMs);
    const auto shortSlice = std::chrono::milliseconds(kShortReadSliceMs);
    // A reference into the handle: the piece size learned here carries over to the next read of
    // the same device.
    uint32_t& piece = pHandle->nReadPieceBytes;
    uint32_t done = 0;
    *pReceived = 0;
    auto lastByte = Clock::now();
    // Until bytes flow (at the start, and after a read that got none) the
    // device is asked for one packet at a time in short slices: a packet
    // comes whole or not at all, and a cancel is seen within a short slice.
    bool flowing = false;
    while (done < length) {
        const auto silent = Clock::now() - lastByte;
        if (silent >= total)
            return false;
        const auto slice = flowing ? longSlice : shortSlice;
        // Each slice is cut to what remains of the silence budget. With 300 ms left and a longer
        // slice, the read waits 300 ms.
        const auto wait = std::min<Clock::duration>(slice, total - silent);
        // Rounded up to whole milliseconds, and at least 1, for the int timeout of usb_bulk_read.
        const int waitMs = std::max(
            1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        // The piece never falls below one packet, so a stored 0 starts out as one packet.
        piece = std::max(piece, packet);
        // While silent, one packet is asked for; while flowing, the learned piece. Neither ever
        // exceeds the bytes still missing.
        const uint32_t asked = std::min(length - done, flowing ? piece : packet);
        const auto start = Clock::now();
        const int n =
            usb_bulk_read(pHandle->pHandle, pHandle->nBulkInEndpoint,
                          reinterpret_cast<char*>(pData + done), static_cast<int>(asked), waitMs);
        const auto took = Clock::now() - start;
        if (n == -ETIMEDOUT) {
            // A timeout answered well before the slice ran out is the
            // transport giving the transfer up by itself: final.
            if (took < wait / 2)
                return false;
            // A timeout while bytes were flowing halves the piece, rounded down to whole packets
            // and at least one packet. With 512-byte packets, 4096 becomes 2048, and 768 gives 384
            // / 512 * 512 = 0, raised to 512.
            if (flowing)
                piece = std::max(packet, piece / 2 / packet * packet);
            // Goes back to one-packet reads in short slices until bytes arrive again.
            flowing = false;
            // The cancel is checked only after a slice that brought nothing, so a transfer that
            // keeps delivering is never cut off partway.
            if (cancelSource != nullptr && cancelSource->CancelRequested()) {
                DbgPrintf(1, "LibUsbReadFile: cancelled after %u of %u bytes", done, length);
                return false;
            }
            // The silence budget, not this slice, decides when to give up.
            continue;
        }
        if (n <= 0)  // an error, or nothing: never wait on forever
            return false;
        // Any byte resets the silence budget.
        lastByte = Clock::now();
        // A count above what was asked is capped, so done never passes length.
        const uint32_t got = static_cast<uint32_t>(n) < asked ? static_cast<uint32_t>(n) : asked;
        if (flowing) {
            // The piece doubles only when a full piece came back within a quarter of the slice and
            // the doubled size stays within kReadPieceLimit; a 4096-byte piece that arrives that
            // fast becomes 8192. A piece that took over half the slice halves, with the same
            // rounding as after a timeout. In between it stays as it is.
            if (asked == piece && got == asked && took < slice / 4 && piece <= kReadPieceLimit / 2)
                piece *= 2;
            else if (took > slice / 2)
                piece = std::max(packet, piece / 2 / packet * packet);
        }
        flowing = true;
        // The test below counts got against whole packets. With 512-byte packets and 2048 asked,
        // receiving 1024 keeps reading, while receiving 700 ends the data phase with done short of
        // length.
        done += got;
        *pReceived = done;
        // The device ended the data phase: what follows is the status.
        if (got < asked && got % packet != 0)
            break;
    }
    // Also true when a short packet stopped the read early; callers compare *pReceived with what
    // they needed.
    return true;
}

bool CUsbIO::LibUsbWriteFile(LibUsbIoHandleStructure *pHandle, const uint8_t *pData,
                             uint32_t length, int timeoutMs)
{
    uint32_t done = 0;
    // A bulk write may send fewer bytes than asked, so the loop resends the rest. The timeout
    // applies to each write on its own, and a write that fails or sends nothing ends the transfer.
    while (done < length) {
        const int n = usb_bulk_write(pHandle->pHandle, pHandle->nBulkOutEndpoint,
                                     reinterpret_cast<char *>(const_cast<uint8_t *>(pData + done)),
                                     static_cast<int>(length - done), timeoutMs);
        if (n <= 0)
            return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

int32_t CUsbIO::TakeOpenFailure()
{
    // Reads and clears in one step, so each failure is reported only once.
    return g_lOpenFailure.exchange(0);
}

bool CUsbIO::GetDeviceString(LibUsbIoHandleStructure *pHandle, char *pManufacturer64,
                             char *pProduct64, char *pSerial64)
{
    if (!pHandle || !pHandle->pHandle || !pHandle->pDevice)
        return false;
    const struct usb_device_descriptor &d = pHandle->pDevice->descriptor;
    const struct {
        char *out;
        uint8_t index;
    } strings[] = {{pManufacturer64, d.iManufacturer}, {pProduct64, d.iProduct}, {pSerial64, d.iSerialNumber}};
    // Each non-null buffer is cleared and filled with at most 64 bytes. The first string libusb
    // cannot read fails the call and leaves the buffers after it as they were.
    for (const auto &s : strings) {
        if (!s.out)
            continue;
        s.out[0] = '\0';
        if (usb_get_string_simple(pHandle->pHandle, s.index, s.out, 64) < 0)
            return false;
    }
    return true;
}

bool CUsbIO::DoSimpleIo(LibUsbIoHandleStructure *pHandle, uint8_t *pBlock, uint8_t *pData,
                        uint32_t inLength, uint32_t outLength)
{
    LogBlock("=>CUsbIO::DoSimpleIo", pBlock);
    bool ok = false;
    // The control id comes from bytes 1-2 of the fixed INQUIRY template, because no CUsbIO exists
    // yet. Both the first data word and the status must echo it.
    const uint16_t ctrlId = GetDeviceWORD(IoObject::bInquiryCommand + 1);
    uint8_t status[kStatusSize];
    // The do/while(false) lets each failed step break out to the single log line and return below.
    do {
        if (!pHandle || !pHandle->pHandle)
            break;
        if (!LibUsbControlOut(pHandle, pBlock, kCommandBlockSize))
            break;
        uint32_t received = 0;
        if (inLength > 0) {
            if (!LibUsbReadFile(pHandle, pData, inLength, kDataTimeoutMs, &received))
                break;
            // The data must begin with the control id, and fewer than 2 bytes cannot hold it.
            if (received < 2 || GetDeviceWORD(pData) != ctrlId)
                break;
        } else if (outLength > 0) {
            if (!LibUsbWriteFile(pHandle, pData, outLength, kDataTimeoutMs))
                break;
        }
        // The status is read even when the data came short, so the device's status is taken off
        // the pipe before the short data fails the exchange.
        if (!ReadStatus(pHandle, status))
            break;
        if (received < inLength)
            break;
        if (GetDeviceWORD(status) != ctrlId)
            break;
        ok = status[2] == KW_STATUS_GOOD || status[2] == KW_STATUS_CHECK_CONDITION;
    } while (false);
    DbgPrintf(2, "<=CUsbIO::DoSimpleIo ret=%d", ok ? 1 : 0);
    return ok;
}

bool CUsbIO::DoIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength, uint32_t outLength)
{
    LogBlock("=>CUsbIO::DoIo", pBlock);
    uint16_t ctrlId = 0;
    // The control id of this transport. Every status, and the data of some types, must echo it.
    GetCtrlID(&ctrlId);
    bool ok = false;
    bool senseSeen = false;
    uint8_t status[kStatusSize];
    uint32_t received = 0;
    do {
        if (!m_pHandle || !m_pHandle->pHandle) {
            DbgPrintf(1, "NULL handle.");
            break;
        }
        DbgPrintf(2, "IO Send command 12 bytes");
        if (!LibUsbControlOut(m_pHandle, pBlock, kCommandBlockSize)) {
            DbgPrintf(1, "DoIo: Write command error");
            break;
        }
        if (inLength > 0) {
            DbgPrintf(2, "IO total need to receive data %d bytes", inLength);
            // Passing this as the cancel source lets a pending cancel end a silent read.
            if (!LibUsbReadFile(m_pHandle, pData, inLength, kDataTimeoutMs, &received, this)) {
                DbgPrintf(1, "DoIo : Read data error");
                break;
            }
            if (received < inLength) {
                // Read the status that ends the exchange, then fail it: a
                // command's data never lacks bytes.
                DbgPrintf(1, "DoIo : data phase ended after %u of %u bytes", received, inLength);
                ReadStatus(m_pHandle, status, this);
                break;
            }
            // The type word is bytes 3-4 of the command block. Only types for which
            // DataTypeEchoesControlId holds must begin their data with the control id.
            if (DataTypeEchoesControlId(GetDeviceWORD(pBlock + 3)) &&
                (inLength < 2 || GetDeviceWORD(pData) != ctrlId)) {
                DbgPrintf(1, "Control ID not match.");
                break;
            }
        } else if (outLength > 0) {
            DbgPrintf(2, "IO send data %d bytes", outLength);
            if (!LibUsbWriteFile(m_pHandle, pData, outLength, kDataTimeoutMs)) {
                DbgPrintf(1, " DoIO: Write data error");
                break;
            }
        }
        DbgPrintf(2, "IO receieve status 3 bytes");
        if (!ReadStatus(m_pHandle, status, this)) {
            DbgPrintf(1, "DoIO: Read status from error");
            break;
        }
        if (GetDeviceWORD(status) != ctrlId) {
            DbgPrintf(1, "Control ID not match.");
            break;
        }
        if (status[2] == KW_STATUS_GOOD) {
            ok = true;
        } else if (status[2] == KW_STATUS_CHECK_CONDITION) {
            // senseSeen keeps the status reached through the sense from being replaced with a
            // system error below, even when RequestSense fails.
            senseSeen = true;
            // A REQUEST SENSE that itself ends in a check condition succeeds.
            ok = pBlock[0] == KW_OP_REQUEST_SENSE || RequestSense(0);
        } else {
            DbgPrintf(1, "Status return %d, undefined value", status[2]);
        }
    } while (false);
    // Every other failure, whether transport, short data, control id mismatch or an undefined
    // status byte, reports a system error.
    if (!ok && !senseSeen)
        SetLastStatus(-QUIB_SYSTEM_ERROR);
    DbgPrintf(2, "<=CUsbIO::DoIo ret=%d", ok ? 1 : 0);
    return ok;
}

bool CUsbIO::GetButtonStatus(uint8_t *pButtons8)
{
    // No button state is read over this transport: all 8 bytes are 0 and the call succeeds.
    std::memset(pButtons8, 0, 8);
    return true;
}

bool CUsbIO::CheckDevice()
{
    // No transfer tells whether the device is still there: a device that
    // went away shows up as failing exchanges.
    return true;
}

bool CUsbIO::TerminateDevice()
{
    // LibUsbCloseHandle ignores null, so terminating a second time closes nothing more.
    LibUsbCloseHandle(m_pHandle);
    m_pHandle = nullptr;
    return IoObject::TerminateDevice();
}

bool CUsbIO::InitializeDevice(const KwDrvDeviceInformation *pRecord)
{
    if (!pRecord)
        return false;
    std::snprintf(m_szPortType, sizeof m_szPortType, "%s", kPortUsb);
    // The record is stored before the search, so it stays with the object even when no device is
    // found.
    m_DeviceRecord = *pRecord;
    DbgPrintf(1, "CUsbIO::InitializeDevice: find USB device %04X:%04X serial number %s",
              pRecord->Id.usb.wVID, pRecord->Id.usb.wPID, pRecord->szSerialNumber);

    LibUsbIOListDeviceHandleStruct list;
    // The ids passed do not filter the snapshot; the loop compares them for each device.
    const int32_t count = LibUsbCreateListDeviceHandle(&list, pRecord->Id.usb.wVID, pRecord->Id.usb.wPID);
    LibUsbIoHandleStructure *taken = nullptr;
    for (int32_t i = 0; i < count && !taken; ++i) {
        LibUsbIoHandleStructure *handle = LibUsbCreateHandleFromListDeviceHandle(&list, i);
        // A failed allocation ends the search, and the remaining devices are not tried.
        if (!handle)
            break;
        uint16_t vid, pid;
        LibUsbGetUSBID(handle, &vid, &pid);
        DbgPrintf(2, "CUsbIO::InitializeDevice  check device %d USB ID %04X:%04X", i, vid, pid);
        if (vid != pRecord->Id.usb.wVID || pid != pRecord->Id.usb.wPID) {
            LibUsbCloseHandle(handle);
            continue;
        }
        // A failure to open is remembered for TakeOpenFailure, and the search moves on to the next
        // device with the same ids.
        if (!LibUsbInitializeKwSCSIInterface(handle)) {
            g_lOpenFailure = StatusOfOpenErrno(handle->nOpenErrno);
            LibUsbCloseHandle(handle);
            continue;
        }
        // Without a serial number, the first matching device that opens is taken. With one, each
        // matching device is opened and its INQUIRY serial compared, which tells two scanners of
        // one model apart.
        if (pRecord->szSerialNumber[0] == '\0') {
            taken = handle;
            break;
        }
        uint8_t inquiry[kInquiryBufferSize];
        const uint32_t length = ReadInquiryForEnumeration(handle, inquiry, sizeof inquiry);
        KwDrvDeviceInformation found = {};
        FillRecordFromInquiry(found, inquiry, length);
        if (length > 0 && std::strcmp(found.szSerialNumber, pRecord->szSerialNumber) == 0)
            taken = handle;
        else
            LibUsbCloseHandle(handle);
    }
    LibUsbCloseListUsbDeviceHandle(&list);

    // m_pHandle is still null here, so TerminateDevice closes no device and runs only IoObject's
    // part.
    if (!taken) {
        SetLastStatus(-QUIB_NOT_FOUND_SCANNER);
        TerminateDevice();
        return false;
    }
    m_pHandle = taken;
    DbgPrintf(2, "  Initialize device use handle %lx", reinterpret_cast<uintptr_t>(taken));
    // The port type becomes the speed text, which is always the port text here.
    std::snprintf(m_szPortType, sizeof m_szPortType, "%s", LibUsbGetUSBSpeed(taken));
    return IoObject::InitializeDevice(pRecord);
}

void CUsbIO::GetDeviceList(KwDrvDeviceInformation **pRecords, int32_t *pCount)
{
    *pRecords = nullptr;
    *pCount = 0;
    LibUsbIOListDeviceHandleStruct list;
    // Every device on the bus is included, not only scanners, and records is sized for all of
    // them.
    const int32_t count = LibUsbCreateListDeviceHandle(&list, 0, 0);
    DbgPrintf(2, " list device handle %lx, count=%d", reinterpret_cast<uintptr_t>(list.ppDevices), count);
    if (count == 0) {
        LibUsbCloseListUsbDeviceHandle(&list);
        return;
    }
    KwDrvDeviceInformation *records = new (std::nothrow) KwDrvDeviceInformation[count]();
    if (!records) {
        LibUsbCloseListUsbDeviceHandle(&list);
        return;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        LibUsbIoHandleStructure *handle = LibUsbCreateHandleFromListDeviceHandle(&list, i);
        if (!handle) { // out of memory ends the enumeration
            delete[] records;
            LibUsbCloseListUsbDeviceHandle(&list);
            return;
        }
        // A slot is reused after a device is dropped, so the records stay packed and kept counts
        // only filled slots.
        KwDrvDeviceInformation &record = records[kept];
        record = {};
        LibUsbGetUSBID(handle, &record.Id.usb.wVID, &record.Id.usb.wPID);
        record.LinkType = KW_LINK_USB;
        DbgPrintf(2, " device %d USB ID=%04X:%04X", i, record.Id.usb.wVID, record.Id.usb.wPID);
        bool keep = true;
        // Only devices in the default device array are opened. A matched device that fails to open
        // is still listed with its ids, and the reason is kept for TakeOpenFailure.
        if (!MatchDefaultDeviceArray(&record)) {
            // not ours: listed with its ids only
        } else if (!LibUsbInitializeKwSCSIInterface(handle)) {
            g_lOpenFailure = StatusOfOpenErrno(handle->nOpenErrno);
        } else {
            uint8_t inquiry[kInquiryBufferSize];
            const uint32_t length = ReadInquiryForEnumeration(handle, inquiry, sizeof inquiry);
            // A scanner that opens but gives no INQUIRY answer is left out of the list.
            if (length == 0) {
                DbgPrintf(1, "Have error!! Don't add it to list");
                g_lOpenFailure = -QUIB_SYSTEM_ERROR;
                keep = false;
            } else {
                FillRecordFromInquiry(record, inquiry, length);
            }
        }
        // Every handle is closed again, so enumeration leaves no device open or claimed.
        LibUsbCloseHandle(handle);
        if (keep)
            ++kept;
    }
    LibUsbCloseListUsbDeviceHandle(&list);
    // With no kept record the array is freed and the caller gets nullptr and 0. Otherwise the
    // caller owns an array that may hold more entries than the count.
    if (kept == 0) {
        delete[] records;
        return;
    }
    *pRecords = records;
    *pCount = kept;
}
