// PageEndRule.cpp - the page-end rule (engine/PageEndRule.h).
#include "engine/PageEndRule.h"

#include "device/ScanParameter.h"
#include "engine/APReadPage.h"
#include "engine/ScannerItem.h"
#include "support/DriverLine.h"

#include <algorithm>
#include <cstdint>

const uint32_t kLastWholeLineModeAtPageEnd = kSecondLine ? 4 : 5;

// The I/O thread met an end of file.
void NoteEndOfFile(CScannerManagerScannerItem* pItem, uint16_t scanMethod)
{
    if (!kSecondLine && scanMethod != kScanMethodDuplex)
        pItem->blEOFSeen = true;
}

// The first line stays in the end-of-file flow for the rest of the job;
// the second only for the page that an end of file had cut.
bool InEndOfFileFlow(const CScannerManagerScannerItem* pItem)
{
    if (pItem->blEOFDuplexRearPipe)
        return true;
    return kSecondLine ? pItem->blSplitPageEnded : pItem->blEOFSeen.load();
}

// Whether EndPage counts this page end in dwEOFPageCount.
bool CountsEndOfFilePage(const CScannerManagerScannerItem* pItem)
{
    return kSecondLine || pItem->blEOFSeen || pItem->blEOFDuplexRearPipe;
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
