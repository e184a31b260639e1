// APReadPageEnd.cpp - the application-read thread's page-end accounting:
// how much a request delivers, whether it ends the page or the file, and
// the totals it counts. How a zero-filled page ends and what page
// information the totals give are the page-end rule's
// (engine/PageEndRule.h).
#include "engine/APReadPage.h"

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/PageEndRule.h"
#include "engine/ReadScan.h"
#include "engine/ScanCancel.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/JfifWriter.h"
#include "pipeline/StatusList.h"
#include "support/DebugLog.h"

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
