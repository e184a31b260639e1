// The command object: command blocks, the commands, sense handling and the
// I/O bracket. The two-sided image read is in IoObjectImageRead.cpp, the
// bracket's start in IoLockStart.cpp.
#include "device/IoObject.h"

#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/EntryExitLog.h"

#include <cstring>

// The constructor copies bytes 1-2 of this shared template into every command block, so objects
// built before the control id is written here carry whatever those bytes then hold; byte 10 asks
// for 96 bytes.
uint8_t IoObject::bInquiryCommand[12] = {KW_OP_INQUIRY, 0, 0, 0, 0, 0, 0, 0, 0, 0, 96, 0};

namespace {

// Ordered as CommandIndex: entry i becomes byte 0 of m_CommandBlocks[i], so both lists must change
// in step.
const uint8_t kOpcodes[IoObject::kCommandCount] = {
    KW_OP_REQUEST_SENSE, KW_OP_MEDIA_CHECK, KW_OP_INQUIRY, KW_OP_RESERVE_UNIT, KW_OP_RELEASE_UNIT,
    KW_OP_SET_WINDOW,    KW_OP_READ,        KW_OP_SEND,    KW_OP_RESET,
};

// A window longer than this carries the multifeed choice in its byte 62.
constexpr uint32_t kShortWindowSize = 62;
// Bit of window byte 62; when it is clear, a multifeed before the first image read is held back
// instead of failing the exchange.
constexpr uint8_t kWindowMultifeedEndsJob = 0x08;

} // namespace

IoObject::IoObject()
{
    EntryExitLog log("=>IoObject::IoObject()", "<=IoObject::IoObject()",
                     EntryExitLog::Result::kNone, 2);
    // The control id KWInitializeDriver wrote into the enumeration template.
    m_wCtrlID = GetDeviceWORD(bInquiryCommand + 1);
    // Each block gets its opcode in byte 0 and the control id in bytes 1-2; the other ten bytes
    // stay zero from the member initializer until a command fills them.
    for (int i = 0; i < kCommandCount; ++i) {
        m_CommandBlocks[i][0] = kOpcodes[i];
        PutDeviceWORD(m_CommandBlocks[i] + 1, m_wCtrlID);
    }
    SetTimeout(0, 0);
}

// The calls below are qualified; in a destructor the derived parts are already gone, so only these
// base versions, which only log, could run anyway.
IoObject::~IoObject()
{
    EntryExitLog log("=>IoObject::~IoObject()", "<=IoObject::~IoObject()",
                     EntryExitLog::Result::kNone, 2);
    // Subclasses release their device in their own destructor; here only
    // the base's part of the bracket and of the termination remain.
    IoObject::IoLockEnd();
    IoObject::TerminateDevice();
}

// Keeps a copy of the record for IoLockStart's reopening; null leaves the earlier record in place,
// and the base always answers true.
bool IoObject::InitializeDevice(const KwDrvDeviceInformation *pRecord)
{
    if (pRecord)
        m_DeviceRecord = *pRecord;
    return true;
}

bool IoObject::TerminateDevice()
{
    IoObject::IoLockEnd();
    return true;
}

// The base always answers true, so IoLockStart never reopens a device unless a subclass overrides
// this.
bool IoObject::CheckDevice()
{
    return true;
}

bool IoObject::RequestSense(uint8_t parameter)
{
    uint8_t *block = m_CommandBlocks[kRequestSense];
    block[10] = kSenseBlockSize;
    block[11] = parameter;
    // When this exchange fails ProcessSense is skipped, so the last status, end size and image
    // information keep their earlier values.
    if (!DoIo(block, m_SenseBlock, kSenseBlockSize, 0))
        return false;
    return ProcessSense();
}

bool IoObject::ProcessSense()
{
    EntryExitLog log("=>IoObject::ProcessSense() ", "<=IoObject::ProcessSense()",
                     EntryExitLog::Result::kRetCapital, 2);
    // The status, end size and image information are stored even for an invalid response code; the
    // result is true only when the derived status is 0.
    const SenseResult sense = InterpretSense(m_SenseBlock, sizeof m_SenseBlock, GetLastStatus());
    if (!sense.blValid)
        DbgPrintf(1, "IoObject::ProcessSense() invalid sense response code 0x%02X, status %d kept",
                  sense.bResponseCode, sense.lStatus);
    SetLastStatus(sense.lStatus);
    m_dwEndSize = sense.dwEndSize;
    m_ImageInfo = sense.ImageInfo;
    const bool ok = sense.lStatus == 0;
    DbgPrintf(1, "FW Sense data -- ASC & ASCQ=%x sense errorcode=%d, LLD long-error=%i",
              sense.wAscAscq, sense.bResponseCode, sense.lStatus);
    return log.Return(ok);
}

bool IoObject::MediaCheck(uint8_t *pBuffer, uint32_t length, uint8_t mode)
{
    uint8_t *block = m_CommandBlocks[kMediaCheck];
    block[9] = mode;
    // Only the low 8 bits reach the block: a length of 300 puts 44 in byte 10 while the data phase
    // still moves 300 bytes.
    block[10] = static_cast<uint8_t>(length);
    // Mode 2 writes length bytes from the buffer; every other mode reads them.
    if (mode == 2)
        return DoIo(block, pBuffer, 0, length);
    return DoIo(block, pBuffer, length, 0);
}

bool IoObject::Inquiry(uint8_t *pBuffer, uint32_t length)
{
    return Inquiry(pBuffer, length, 0);
}

bool IoObject::Inquiry(uint8_t *pBuffer, uint32_t length, uint8_t page)
{
    EntryExitLog log("=>IoObject::Inquiry()", "<=IoObject::Inquiry()",
                     EntryExitLog::Result::kRetCapital, 2);
    bool ok = false;
    // A null buffer or a length outside head length to 256 fails with the parameter-check status
    // and no exchange.
    if (!pBuffer || length < kInquiryHeadLength || length > 256) {
        SetLastStatus(-QUIB_PARAMETER_CHECK_ERROR);
    } else {
        uint8_t *block = m_CommandBlocks[kInquiry];
        block[4] = page;
        block[10] = kInquiryHeadLength;
        uint32_t dataLength = 0;
        // First exchange reads only the head, whose bytes 3-4 state the full length.
        ok = DoIo(block, pBuffer, kInquiryHeadLength, 0);
        if (ok) {
            // Byte 10 holds 8 bits: the length asked for is at most 255.
            dataLength = GetDeviceWORD(pBuffer + 3);
            // The stated length is held within the caller's length and kInquiryMaxLength, and
            // never below the head: if the data states 300 and the caller passes 256, the second
            // read asks for the smaller of 256 and kInquiryMaxLength.
            if (dataLength > length)
                dataLength = length;
            if (dataLength > kInquiryMaxLength)
                dataLength = kInquiryMaxLength;
            if (dataLength < kInquiryHeadLength)
                dataLength = kInquiryHeadLength;
            block[10] = static_cast<uint8_t>(dataLength);
            // The second read starts again at the buffer's start, overwriting the head.
            ok = DoIo(block, pBuffer, dataLength, 0);
        }
        if (ok) {
            DbgPrintf(1, "Dump Inquiry  --  Version = %d", pBuffer[2]);
            DbgDump(1, pBuffer, dataLength);
        }
    }
    return log.Return(ok);
}

bool IoObject::ReserveUnit(uint8_t parameter)
{
    uint8_t *block = m_CommandBlocks[kReserveUnit];
    block[11] = parameter;
    return DoIo(block, nullptr, 0, 0);
}

bool IoObject::ReleaseUnit(uint8_t parameter)
{
    uint8_t *block = m_CommandBlocks[kReleaseUnit];
    block[11] = parameter;
    const bool ok = DoIo(block, nullptr, 0, 0);
    // Set even when the exchange fails, which arms FilterAfterIo again for the next job.
    m_blFirstReadPending = true;
    return ok;
}

bool IoObject::SetWindow(const uint8_t *pWindow, uint32_t size)
{
    // A longer window may ask that a multifeed be reported, not end the job.
    m_blMultifeedKeepsData =
        pWindow && size > kShortWindowSize && (pWindow[kShortWindowSize] & kWindowMultifeedEndsJob) == 0;
    uint8_t *block = m_CommandBlocks[kSetWindow];
    // Bytes 8-10 carry the window size as 24 bits.
    PutDevice24(block + 8, size);
    // The data phase only writes from the buffer.
    const bool ok = DoIo(block, const_cast<uint8_t *>(pWindow), 0, size);
    m_blFirstReadPending = true;
    return ok;
}

bool IoObject::Read(uint8_t *pBuffer, uint32_t size, uint16_t dataType)
{
    uint8_t *block = m_CommandBlocks[kRead];
    PutDeviceWORD(block + 3, dataType);
    PutDeviceDWORD(block + 7, size);
    // Non-image reads leave the multifeed state untouched.
    if (dataType != kDataTypeImage)
        return DoIo(block, pBuffer, size, 0);

    // Cleared before the exchange, so a multifeed during the first image read itself is not held
    // back by FilterAfterIo and fails this read directly.
    m_blFirstReadPending = false;
    const bool ok = DoIo(block, pBuffer, size, 0);
    // A held multifeed turns one successful image read into a failure with the multifeed status;
    // the data is still in the buffer, and the stored flag is cleared so later reads pass.
    if (ok && m_blMultifeedKeepsData && m_blStoredMultifeed) {
        // A multifeed seen before the first image read is reported by it.
        m_blStoredMultifeed = false;
        SetLastStatus(-QUIB_MULTI_FEED);
        return false;
    }
    return ok;
}

bool IoObject::Send(const uint8_t *pBuffer, uint32_t size, uint16_t dataType)
{
    uint8_t *block = m_CommandBlocks[kSend];
    PutDeviceWORD(block + 3, dataType);
    PutDeviceDWORD(block + 7, size);
    // The data phase only writes from the buffer.
    return DoIo(block, const_cast<uint8_t *>(pBuffer), 0, size);
}

bool IoObject::ResetScanner()
{
    return DoIo(m_CommandBlocks[kReset], nullptr, 0, 0);
}

bool IoObject::ProcessEndoserData()
{
    EntryExitLog log("=>IoObject::ProcessEndoserData()", "<=IoObject::ProcessEndoserData()",
                     EntryExitLog::Result::kNone, 2);
    return true;
}

// Zeroes length bytes of the buffer so callers see an empty answer.
bool IoObject::EndorserInquiry(uint8_t *pBuffer, uint32_t length)
{
    if (pBuffer)
        std::memset(pBuffer, 0, length);
    return true;
}

uint32_t IoObject::GetEndorserStatus()
{
    return 0;
}

// Like the other default endorser, MICR and imprinter operations, answers without any exchange;
// only inLength bytes of pData are zeroed.
bool IoObject::EndoserDoIo(uint8_t *, uint8_t *pData, uint32_t inLength, uint32_t)
{
    if (pData)
        std::memset(pData, 0, inLength);
    return true;
}

bool IoObject::IsEndorserError()
{
    return false;
}

bool IoObject::IsMicrOK()
{
    return false;
}

uint32_t IoObject::GetMicrStatus()
{
    return 0;
}

bool IoObject::IsMicrReady()
{
    return false;
}

bool IoObject::GetMicrData(T_MICR_DATA *pData)
{
    if (pData)
        std::memset(pData, 0, sizeof *pData);
    return true;
}

void IoObject::SetEnableMicr(bool)
{
}

uint32_t IoObject::GetImprinterStatus()
{
    return 0;
}

bool IoObject::SetImprinterParameter(ImprinterParameter *, void *, void *)
{
    return true;
}

bool IoObject::ImprinterDoIo(uint8_t *, uint8_t *pData, uint32_t inLength, uint32_t)
{
    if (pData)
        std::memset(pData, 0, inLength);
    return true;
}

bool IoObject::ImprinterSend(uint8_t kind, uint32_t length, uint8_t *pData)
{
    // Same as the four-argument form with value 0.
    return ImprinterSend(kind, 0, length, pData);
}

bool IoObject::ImprinterSend(uint8_t kind, uint16_t value, uint32_t length, uint8_t *pData)
{
    // Work on a copy: the shared SEND block keeps only the fields that
    // every SEND rewrites.
    uint8_t block[kCommandBlockSize];
    std::memcpy(block, m_CommandBlocks[kSend], sizeof block);
    // Byte 2 kind, bytes 4-5 value and bytes 6-8 a 24-bit length overlap the SEND layout's type
    // and size fields, which is why only the copy is changed.
    block[2] = kind;
    PutDeviceWORD(block + 4, value);
    PutDevice24(block + 6, length);
    // Routed through ImprinterDoIo, not DoIo, so the base answers true without an exchange.
    return ImprinterDoIo(block, pData, 0, length);
}

bool IoObject::DoIoPass(uint8_t *, uint32_t, KWUSBIOTYPE)
{
    return true;
}

void IoObject::FilterBeforeIo(uint8_t *, uint8_t *, uint32_t, uint32_t)
{
}

void IoObject::FilterAfterIo(uint8_t *, uint8_t *, uint32_t, uint32_t, bool *pblHandled)
{
    // Only between SetWindow or ReleaseUnit and the first image read, with a window that keeps
    // data, and when no earlier filter handled the result, a multifeed status is turned into
    // success and remembered for Read to report.
    if (m_blFirstReadPending && m_blMultifeedKeepsData && pblHandled && !*pblHandled &&
        GetLastStatus() == -QUIB_MULTI_FEED) {
        m_blStoredMultifeed = true;
        SetLastStatus(0);
        *pblHandled = true;
        DbgPrintf(1, " IoObject::FilterAfterIo() ==> Multifeed before 1st read image, store "
                     "multifeed event and reset error");
    }
}

bool IoObject::PrepareReadImage()
{
    EntryExitLog log("=>IoObject::PrepareReadImage()", "<=IoObject::PrepareReadImage()",
                     EntryExitLog::Result::kNone, 2);
    return true;
}

bool IoObject::FinishReadImage()
{
    EntryExitLog log("=>IoObject::FinishReadImage()", "<=IoObject::FinishReadImage()",
                     EntryExitLog::Result::kNone, 2);
    return true;
}

bool IoObject::IoLockEnd()
{
    EntryExitLog log("=>IoObject::IoLockEnd()", "<=IoObject::IoLockEnd()",
                     EntryExitLog::Result::kNone, 2);
    return true;
}

// The caller must pass a non-null pointer; nothing is checked.
bool IoObject::GetCtrlID(uint16_t *pCtrlId) const
{
    *pCtrlId = m_wCtrlID;
    return true;
}

void IoObject::SetTimeout(uint32_t inTimeout, uint32_t outTimeout)
{
    EntryExitLog log("=>IoObject::SetTimeout()", "<=IoObject::SetTimeout()",
                     EntryExitLog::Result::kNone, 2);
    m_dwInTimeout = inTimeout;
    m_dwOutTimeout = outTimeout;
    DbgPrintf(2, "  Timeout--> In=%d Out=%d", inTimeout, outTimeout);
}

void IoObject::CheckAndFixString(char *pText, int length)
{
    if (!pText || length <= 0)
        return;
    // A text with no terminator within length is blanked entirely, so eight bytes with no zero
    // become eight zeros; a text with a terminator is left as it is, bytes after it included.
    if (std::memchr(pText, '\0', static_cast<size_t>(length)) == nullptr)
        std::memset(pText, 0, static_cast<size_t>(length));
}
