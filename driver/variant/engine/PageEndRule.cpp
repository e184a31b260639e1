// PageEndRule.cpp - the second line's page-end rule (engine/PageEndRule.h),
// in place of the first line's.
//
// An end of file cuts only the page it falls in: the read-out marks that
// page's end (blSplitPageEnded), and only the page end that follows ends in
// the end-of-file flow; every page end counts in dwEOFPageCount. The
// read-out keeps the scanner's page information: a zero-filled page ends
// only at the read-out's end of page, and totals give a page's height and
// size alone. The page ends of a multiple end-of-page series are image data
// and an end of page only.
#include "engine/PageEndRule.h"

#include "engine/APReadPage.h"
#include "engine/ScannerItem.h"

#include <algorithm>
#include <cstdint>

const uint32_t kLastWholeLineModeAtPageEnd = 4;
const bool kSeriesPageEndsCarryPageInformation = false;

void NoteEndOfFile(CScannerManagerScannerItem*, uint16_t) {}

bool InEndOfFileFlow(const CScannerManagerScannerItem* pItem)
{
    return pItem->blEOFDuplexRearPipe || pItem->blSplitPageEnded;
}

bool CountsEndOfFilePage(const CScannerManagerScannerItem*)
{
    return true;
}

// The lines at the end of a page: the requested lines (less those an end
// of file delivered) for an encoded page whose lines the application
// fixed, else the page information's height. A request of unknown length
// (-1) has no lines to give: its height too comes from the page
// information, so the stream's SOF0 holds what the scanner sent rather
// than 0xFFFF.
void PageDeliverer::EndZeroFilledPage(Portion& p)
{
    CScannerManagerScannerItem& item = *m_item;
    if (m_request.Family() != 0 && (m_request.ctrlMode & kCtrlFixedLength) &&
        m_request.lineNum != kUnknownLineNum) {
        uint32_t lines = m_request.lineNum;
        if (item.blEOFPagePart)
            lines -= item.dwEOFLinesDelivered;
        item.dwPageHeight = lines;
    }
    p.pixels = static_cast<int32_t>(item.dwPageWidth);
    p.lines = static_cast<int32_t>(item.dwPageHeight);
}

// Only the read-out's end of page ends such a page.
void PageDeliverer::CountZeroFilledData(Portion&) {}

// Width, bytes per line and mode bits stay the scanner's.
void PageDeliverer::SetPageInformationFromTotals()
{
    CScannerManagerScannerItem& item = *m_item;
    item.dwPageHeight = static_cast<uint32_t>(m_totalBytes / m_request.bytesPerLine);
    item.dwPageImageSize = static_cast<uint32_t>(std::min<uint64_t>(m_totalBytes, UINT32_MAX));
}

void PageDeliverer::ClearEndOfFileCarry()
{
    if (m_item->blEOFPagePart)
        m_item->blSplitPageEnded = true;
    m_item->blEOFPagePart = false;
    m_item->dwEOFLinesDelivered = 0;
    m_item->dwEOFPartLines = 0;
}
