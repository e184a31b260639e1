// PageEndRule.cpp - the first line's page-end rule (engine/PageEndRule.h);
// the second line has its own (variant/engine/PageEndRule.cpp).
//
// An end of file keeps the job in the end-of-file flow up to its end; the
// page ends of that flow, and those of a job whose rear side comes in
// packets of its own, are counted in dwEOFPageCount. The read-out counts
// its own totals: they end a zero-filled page of known size and give the
// page information, the request's width, bytes per line and mode bits
// included.
#include "engine/PageEndRule.h"

#include "device/ScanParameter.h"
#include "engine/APReadPage.h"
#include "engine/ScannerItem.h"

#include <algorithm>
#include <cstdint>

const uint32_t kLastWholeLineModeAtPageEnd = 5;
const bool kSeriesPageEndsCarryPageInformation = true;

// From here on the job's pages end in the end-of-file flow (a duplex scan
// follows the flow of its rear pipe instead).
void NoteEndOfFile(CScannerManagerScannerItem* pItem, uint16_t scanMethod)
{
    if (scanMethod != kScanMethodDuplex)
        pItem->blEOFSeen = true;
}

bool InEndOfFileFlow(const CScannerManagerScannerItem* pItem)
{
    return pItem->blEOFDuplexRearPipe || pItem->blEOFSeen;
}

// A job whose rear side comes in packets of its own counts every page end,
// arrangement 7 as well as 6: the page-mode release tells a sheet's rear
// page by this count, and a rear page's start that released the I/O thread
// would feed a sheet the application may never ask for.
bool CountsEndOfFilePage(const CScannerManagerScannerItem* pItem)
{
    return pItem->blEOFSeen || pItem->blEOFDuplexRearPipe || pItem->bTwoSideRead;
}

void PageDeliverer::EndZeroFilledPage(Portion& p)
{
    CScannerManagerScannerItem& item = *m_item;
    if (PageGeometryFromScanner()) {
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

void PageDeliverer::CountZeroFilledData(Portion& p)
{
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
    item.dwPageWidth = m_request.pixelNum;
    item.dwPageBytesPerLine = m_request.bytesPerLine;
    if (const uint32_t bits = DeliveredModeBits(m_request.Kind()))
        item.dwPageModeBits = bits;
}

void PageDeliverer::ClearEndOfFileCarry()
{
    m_item->blEOFPagePart = false;
    m_item->dwEOFLinesDelivered = 0;
    m_item->dwEOFPartLines = 0;
}
