// IoObject: the command object of one scanner.
//
// It owns the nine 12-byte command blocks of the device, fills in their
// fields for each command and hands each block with its data to the
// transport's DoIo (one exchange: command, optional data, status). It keeps
// the last sense block and what it says (status, end size, image
// information), and offers unit reservation, window setting, typed reads
// and sends, the two-sided image read and the I/O bracket. Every operation
// that exchanges returns the transport's result; a failure leaves -2023 or
// the sense-derived code in the last status.
//
// Endorser, MICR and imprinter operations are default operations with
// neutral answers that a device class may override.
#pragma once

#include "device/CommandSet.h"
#include "device/DeviceInformation.h"
#include "device/SenseData.h"
#include "kwdriver.h"
#include "support/KWObj.h"

#include <cstddef>
#include <cstdint>

struct ScannerDeviceState;

struct T_MICR_DATA {
    uint8_t bytes[12];
};
struct ImprinterParameter;

class IoObject : public KWObj {
public:
    // The INQUIRY block used during enumeration: opcode 0xE2, the control
    // id in bytes 1-2 (set by KWInitializeDriver), the allocation length in
    // byte 10.
    static uint8_t bInquiryCommand[12];

    enum CommandIndex {
        kRequestSense,
        kMediaCheck,
        kInquiry,
        kReserveUnit,
        kReleaseUnit,
        kSetWindow,
        kRead,
        kSend,
        kReset,
        kCommandCount
    };

    IoObject();
    virtual ~IoObject();
    IoObject(const IoObject &) = delete;
    IoObject &operator=(const IoObject &) = delete;

    virtual bool InitializeDevice(const KwDrvDeviceInformation *pRecord);
    virtual bool TerminateDevice();
    virtual bool CheckDevice();
    virtual bool RequestSense(uint8_t parameter);
    virtual bool ProcessSense();
    virtual bool MediaCheck(uint8_t *pBuffer, uint32_t length, uint8_t mode);
    virtual bool Inquiry(uint8_t *pBuffer, uint32_t length);
    virtual bool Inquiry(uint8_t *pBuffer, uint32_t length, uint8_t page);
    virtual bool ReserveUnit(uint8_t parameter);
    virtual bool ReleaseUnit(uint8_t parameter);
    virtual bool SetWindow(const uint8_t *pWindow, uint32_t size);
    virtual bool Read(uint8_t *pBuffer, uint32_t size, uint16_t dataType);
    // Reads the front and rear sides (either may be absent) of one image
    // block and merges their results; *pSizeOut gets the bytes read.
    virtual bool ReadImage(ScannerDeviceState *pItem, uint8_t *pFront, uint8_t *pRear,
                           uint32_t size, uint16_t dataType, uint32_t *pSizeOut);
    virtual bool Send(const uint8_t *pBuffer, uint32_t size, uint16_t dataType);
    virtual bool ResetScanner();
    virtual bool ProcessEndoserData();
    virtual bool EndorserInquiry(uint8_t *pBuffer, uint32_t length);
    virtual uint32_t GetEndorserStatus();
    virtual bool EndoserDoIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength, uint32_t outLength);
    virtual bool IsEndorserError();
    virtual bool IsMicrOK();
    virtual uint32_t GetMicrStatus();
    virtual bool IsMicrReady();
    virtual bool GetMicrData(T_MICR_DATA *pData);
    virtual void SetEnableMicr(bool enable);
    virtual uint32_t GetImprinterStatus();
    virtual bool SetImprinterParameter(ImprinterParameter *pParameter, void *pFirst, void *pSecond);
    virtual bool ImprinterDoIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength,
                               uint32_t outLength);
    virtual bool ImprinterSend(uint8_t kind, uint32_t length, uint8_t *pData);
    virtual bool ImprinterSend(uint8_t kind, uint16_t value, uint32_t length, uint8_t *pData);
    // One exchange: the 12-byte block, then inLength bytes read into pData
    // or (when inLength is 0) outLength bytes of pData written, then the
    // status. The transport gives it.
    virtual bool DoIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength, uint32_t outLength) = 0;
    virtual bool DoIoPass(uint8_t *pBuffer, uint32_t length, KWUSBIOTYPE ioType);
    virtual void FilterBeforeIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength,
                                uint32_t outLength);
    virtual void FilterAfterIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength,
                               uint32_t outLength, bool *pblHandled);
    virtual bool GetButtonStatus(uint8_t *pButtons8) = 0;
    virtual bool PrepareReadImage();
    virtual bool FinishReadImage();
    virtual bool IoLockStart();
    virtual bool IoLockEnd();

    // Scan-job semaphore hooks (device/ScanJobSemaphore.cpp), called by the
    // second line's job exports: places where a job could be guarded; they
    // have no effect. The wait answers false; GetSemaphoreName writes
    // "<name>_sem" within size bytes.
    bool WaitSemaphoreInScanJob();
    void ReleaseSemaphoreInScanJob();
    void GetSemaphoreName(const char *pName, char *pBuffer, size_t size);

    bool GetCtrlID(uint16_t *pCtrlId) const;
    void SetTimeout(uint32_t inTimeout, uint32_t outTimeout);

    // The job's cancel as the transport sees it: a transfer waiting on a
    // device that sends nothing gives up at its next slice once the check
    // answers true. Set once, before any job; none: never cancelled.
    using CancelCheck = bool (*)(void* context);
    void SetCancelCheck(CancelCheck check, void* context)
    {
        m_cancelCheck = check;
        m_cancelContext = context;
    }
    bool CancelRequested() const
    {
        return m_cancelCheck != nullptr && m_cancelCheck(m_cancelContext);
    }
    static void CheckAndFixString(char *pText, int length);

    const uint8_t *CommandBlock(CommandIndex index) const { return m_CommandBlocks[index]; }
    const uint8_t *SenseBlock() const { return m_SenseBlock; }
    uint32_t EndSize() const { return m_dwEndSize; }
    const SenseImageInformation &ImageInformation() const { return m_ImageInfo; }
    const char *PortType() const { return m_szPortType; }
    const char *PortAddress() const { return m_szPortAddress; }
    const KwDrvDeviceInformation &DeviceRecord() const { return m_DeviceRecord; }
    bool MultifeedKeepsData() const { return m_blMultifeedKeepsData; }
    bool FirstReadPending() const { return m_blFirstReadPending; }

protected:
    uint32_t m_dwInTimeout = 0;
    uint32_t m_dwOutTimeout = 0;
    KwDrvDeviceInformation m_DeviceRecord = {};
    bool m_blMultifeedKeepsData = false;
    bool m_blStoredMultifeed = false;
    bool m_blFirstReadPending = false;
    uint8_t m_SenseBlock[kSenseBlockSize] = {};
    uint32_t m_dwEndSize = 0;
    SenseImageInformation m_ImageInfo = {};
    char m_szPortType[16] = "Unknown";
    char m_szPortAddress[16] = "Unknown";
    uint16_t m_wCtrlID = 0;
    uint8_t m_CommandBlocks[kCommandCount][kCommandBlockSize] = {};
    CancelCheck m_cancelCheck = nullptr;
    void* m_cancelContext = nullptr;
};
