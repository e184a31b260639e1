// APReadPageEnd.cpp - the application-read thread's page-end accounting:
// how much a request delivers, whether it ends the page or the file, and
// the page information taken from the totals. The second line keeps no
// totals for pages of unknown length and, for pages of fixed length, takes
// only their height and size from the totals.
#include "engine/APReadPage.h"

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
#include "support/DriverLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

Portion PageDeliverer::Measure(const READSCAN_PARAM& rp)
{
    return ZeroFilledPage() ? MeasureZeroFilled(rp) : MeasureFixedLength(rp);
}

Portion PageDeliverer::MeasureZeroFilled(const READSCAN_PARAM& rp)
{
    Portion p;
    p.size = rp.dwEffectiveSize;
    CScannerManagerScannerItem& item = *m_item;
    if (rp.blEOF) {
        item.dwEOFLinesDelivered += item.dwPageHeight;
        item.dwEOFPartLines = item.dwPageHeight;
        item.blEOFPagePart = true;
        p.lines = static_cast<int32_t>(item.dwPageHeight);
        p.pixels = static_cast<int32_t>(item.dwPageWidth);
        p.eof = true;
        p.done = true;
        return p;
    }
    if (rp.blEOP) {
        EndZeroFilledPage(p);
        ClearEndOfFileCarry();
        p.eop = true;
        p.done = true;
        return p;
    }
    if (PageGeometryFromScanner()) {
        p.lines = -1;
        p.pixels = -1;
        return p;
    }
    p.lines = static_cast<int32_t>(p.size / m_request.bytesPerLine);
    p.pixels = static_cast<int32_t>(m_request.pixelNum);
    CountZeroFilledData(p);
    return p;
}

void PageDeliverer::EndZeroFilledPage(Portion& p)
{
    CScannerManagerScannerItem& item = *m_item;
    if constexpr (kSecondLine) {
        p.pixels = static_cast<int32_t>(item.dwPageWidth);
        p.lines = static_cast<int32_t>(SecondLinePageEndHeight());
    } else if (PageGeometryFromScanner()) {
        p.pixels = static_cast<int32_t>(item.dwPageWidth);
        if (m_request.ctrlMode & kCtrlFixedLength) {
            uint32_t lines = m_request.lineNum;
            if (item.blEOFPagePart)
                lines -= item.dwEOFLinesDelivered;
            item.dwPageHeight = lines;
        }
        p.lines = static_cast<int32_t>(item.dwPageHeight);
    } else {
        AddToTotals(p.size);
        p.lines = static_cast<int32_t>(p.size / m_request.bytesPerLine);
        p.pixels = static_cast<int32_t>(m_request.pixelNum);
        SetPageInformationFromTotals();
    }
}

// The second line's lines at the end of a page of unknown length: the
// requested lines (less those an end of file delivered) for an encoded
// page whose lines the application fixed, else the page information's
// height. A request of unknown length (-1) has no lines to give: its
// height too comes from the page information, so the stream's SOF0 holds
// what the scanner sent rather than 0xFFFF.
uint32_t PageDeliverer::SecondLinePageEndHeight()
{
    CScannerManagerScannerItem& item = *m_item;
    if (m_request.Family() != 0 && (m_request.ctrlMode & kCtrlFixedLength) &&
        m_request.lineNum != kUnknownLineNum) {
        uint32_t lines = m_request.lineNum;
        if (item.blEOFPagePart)
            lines -= item.dwEOFLinesDelivered;
        item.dwPageHeight = lines;
    }
    return item.dwPageHeight;
}

void PageDeliverer::CountZeroFilledData(Portion& p)
{
    if constexpr (kSecondLine)
        return;  // only the read-out's end of page ends such a page
    AddToTotals(p.size);
    if (m_expected == 0) {
        SetPageInformationFromTotals();
        p.eop = true;
        p.done = true;
    }
}

Portion PageDeliverer::MeasureFixedLength(const READSCAN_PARAM& rp)
{
    Portion p;
    if (rp.blEOP)
        m_pageEnded = true;
    // Whole requests, padded where the page ended early; the part before
    // an end of file only as far as it goes.
    uint64_t size = rp.dwEffectiveSize;
    if (!rp.blEOF && (m_item->dwBlockSize != 0 || m_pageEnded))
        size = m_requestSize;
    size = std::min(size, m_expected);
    p.size = static_cast<uint32_t>(size);
    p.lines = static_cast<int32_t>(p.size / m_request.bytesPerLine);
    p.pixels = static_cast<int32_t>(m_request.pixelNum);
    AddToTotals(p.size);
    p.eof = rp.blEOF;
    if (m_expected == 0) {
        SetPageInformationFromTotals();
        ClearEndOfFileCarry();
        p.eop = true;
        p.done = true;
    } else if (rp.blEOF) {
        const uint32_t partLines = static_cast<uint32_t>(m_totalBytes / m_request.bytesPerLine);
        m_item->blEOFPagePart = true;
        m_item->dwEOFLinesDelivered += partLines;
        m_item->dwEOFPartLines = partLines;
        p.done = true;
    }
    return p;
}

void PageDeliverer::AddToTotals(uint32_t size)
{
    m_totalBytes += size;
    m_expected -= std::min<uint64_t>(size, m_expected);
}

void PageDeliverer::SetPageInformationFromTotals()
{
    CScannerManagerScannerItem& item = *m_item;
    item.dwPageHeight = static_cast<uint32_t>(m_totalBytes / m_request.bytesPerLine);
    item.dwPageImageSize = static_cast<uint32_t>(std::min<uint64_t>(m_totalBytes, UINT32_MAX));
    if constexpr (kSecondLine)
        return;  // width, bytes per line and mode bits stay the scanner's
    item.dwPageWidth = m_request.pixelNum;
    item.dwPageBytesPerLine = m_request.bytesPerLine;
    if (const uint32_t bits = DeliveredModeBits(m_request.Kind()))
        item.dwPageModeBits = bits;
}

void PageDeliverer::ClearEndOfFileCarry()
{
    if constexpr (kSecondLine) {
        if (m_item->blEOFPagePart)
            m_item->blSplitPageEnded = true;
    }
    m_item->blEOFPagePart = false;
    m_item->dwEOFLinesDelivered = 0;
    m_item->dwEOFPartLines = 0;
}
