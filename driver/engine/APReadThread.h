// The application-read thread: delivers one page to the page callback that
// KWStartScan stored in the item.
//
// It pulls the page out of the job's read pipes one request at a time
// (ReadScanInternal), wraps a JPEG page into one complete JFIF stream
// delivered at the page's end, hands raw data over per request, and builds
// the status list of every delivery. The callback's answer decides whether
// it goes on: 0 goes on, 2 cancels the scan and stops, any other value
// stops. A page that an end of file split is carried over to the next
// thread in the item's blEOFPagePart, dwEOFLinesDelivered and
// dwEOFPartLines.
//
// Every thread that finds a callback ends with at least one delivery, so
// the application never waits for a page that will not come.
#pragma once

// Thread entry; the argument is the scanner item.
void *APReadThread(void *pItem);
