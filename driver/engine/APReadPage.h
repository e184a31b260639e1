// APReadPage.h - the application-read thread's page delivery, shared by
// APReadThread.cpp (the run and the calls), APReadJfif.cpp (JFIF delivery)
// and APReadPageEnd.cpp (page-end accounting); inside the engine only.
#pragma once

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ReadScan.h"
#include "engine/ScanCancel.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/JfifWriter.h"
#include "pipeline/StatusList.h"
#include "support/DebugLog.h"

#include <cstdint>

constexpr int32_t kUnknownError = -QUIB_UNKNOW_ERROR;
constexpr KWLONG kCallbackCancel = 2;
constexpr uint32_t kErrorDeliverySize = 0xFFFFFFFF;
constexpr int32_t kJfifMaxHeight = 65535;
constexpr uint32_t kUnknownLineNum = 0xFFFFFFFF;  // LineNum of a scan to the sheet's end

// INQUIRY byte 96, bits 0-1 = 01: the scanner's JPEG data is passed on as
// it comes, without wrapping.
constexpr uint8_t kJpegPassOnMask = 0x03;
constexpr uint8_t kJpegPassOn = 0x01;

// CtrlMode bit 1: the page's lines are those the application asked for.
constexpr uint16_t kCtrlFixedLength = 0x2;

uint32_t ModeBitsOf(uint32_t kind, uint32_t bits);
uint32_t DeliveredModeBits(uint32_t kind);

// The application's request as this page is delivered: an IR or UV page
// of an infrared scan is an 8-bit page of its own kind.
struct PageRequest {
    uint32_t scanMode;
    uint32_t bitsPerPixel;
    uint32_t bytesPerLine;
    uint32_t pixelNum;
    uint32_t lineNum;
    uint16_t xRes;
    uint16_t yRes;
    uint16_t ctrlMode;

    uint32_t Family() const { return ScanModeFamily(scanMode); }
    uint32_t Kind() const { return ScanModeKind(scanMode); }
    bool IsEncoded() const { return IsEncodedFamily(Family()); }
    bool IsCompressed() const { return IsCompressedFamily(Family()); }
};

PageRequest TakePageRequest(const CScannerManagerScannerItem* pItem);

// One request's share of the page.
struct Portion {
    uint32_t size = 0;
    int32_t lines = 0;
    int32_t pixels = 0;
    bool eop = false;
    bool eof = false;
    bool done = false;  // nothing more of the page is expected
};

class PageDeliverer {
public:
    explicit PageDeliverer(CScannerManagerScannerItem* pItem)
        : m_item(pItem), m_request(TakePageRequest(pItem))
    {}

    void Run();

private:
    bool WrapsJpeg() const
    {
        const uint8_t byte96 = m_item->pScanner->InquiryData()[inquiry::kExtraCapabilities];
        return m_request.IsCompressed() && (byte96 & kJpegPassOnMask) != kJpegPassOn;
    }
    bool ZeroFilledPage() const { return m_item->blZeroFillAtPageEnd; }
    bool PageGeometryFromScanner() const
    {
        return m_request.IsEncoded() || m_item->blHWImageProcess;
    }

    bool Prepare();
    Portion Measure(const READSCAN_PARAM& rp);
    Portion MeasureZeroFilled(const READSCAN_PARAM& rp);
    Portion MeasureFixedLength(const READSCAN_PARAM& rp);
    void AddToTotals(uint32_t size);
    // The page-end rule's part of the read-out (engine/PageEndRule.cpp,
    // one per build line): the lines, pixels and page information at a
    // zero-filled page's end; the totals of its data before that end, and
    // the end they reach; the page information the totals give; at a
    // page's end, the page whole again.
    void EndZeroFilledPage(Portion& p);
    void CountZeroFilledData(Portion& p);
    void SetPageInformationFromTotals();
    void ClearEndOfFileCarry();

    // Each returns whether the thread goes on.
    bool Deliver(const Portion& portion, int32_t status);
    bool DeliverJpeg(const Portion& portion, int32_t status);
    bool DeliverData(const uint8_t* data, uint32_t size, const Portion& portion, int32_t status);
    bool DeliverError(int32_t status);
    bool WriterFailed(int result);
    bool Call(const uint8_t* data, uint32_t size, int32_t lines, int32_t pixels);

    void AppendDump(const uint8_t* data, uint32_t size);
    void StartNextContinuousDump(const char* extension);

    CScannerManagerScannerItem* m_item;
    PageRequest m_request;
    uint64_t m_expected = 0;     // bytes of the page still expected
    uint32_t m_requestSize = 0;  // bytes of one request
    uint64_t m_totalBytes = 0;   // uncompressed bytes delivered by this thread
    bool m_pageEnded = false;    // the read-out met the page's end: later requests are padding
    int32_t m_keptMessage = 0;   // a JPEG page's message, reported with its delivery
    int32_t m_message = 0;       // this request's message
    bool m_stop = false;
};
