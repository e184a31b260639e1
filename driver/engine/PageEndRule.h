// PageEndRule.h - the page-end rule: how an end of file and the page
// ends after it are counted, how far a page end's transfer is cut to whole
// lines, and what the read-out reports at a page's end (its part of
// PageDeliverer, engine/APReadPage.h). Each build line has its own unit:
// engine/PageEndRule.cpp, and variant/engine/PageEndRule.cpp in the
// second line.
#pragma once

#include <cstdint>

struct CScannerManagerScannerItem;

// The highest ScanMode whose page end is cut to whole lines.
extern const uint32_t kLastWholeLineModeAtPageEnd;

// Whether the page ends of a multiple end-of-page series, the one that
// closes it too, carry page information.
extern const bool kSeriesPageEndsCarryPageInformation;

// The I/O thread met an end of file in a scan by scanMethod.
void NoteEndOfFile(CScannerManagerScannerItem* pItem, uint16_t scanMethod);

// Whether EndPage ends a front page in the end-of-file flow: the page the
// application ended is then the end-of-file page count.
bool InEndOfFileFlow(const CScannerManagerScannerItem* pItem);

// Whether EndPage counts this page end in dwEOFPageCount, the count by
// which the page-mode release tells the rear page of a sheet where the
// rear side comes in packets of its own.
bool CountsEndOfFilePage(const CScannerManagerScannerItem* pItem);
