// PageStartEnd.h - starting and ending one page of a job.
//
//   StartPage   puts the page read-out back to the start of a front page (a
//               new sheet) or of the rear page of the last sheet; above
//               debug level 2 it names the read thread's dump files of the
//               page
//   EndPage     drops what the application left unread, waits for the
//               page's release-unit packet, records the page's status and
//               message, carries a front-side multifeed over to the rear
//               page, tells the I/O thread which page the application
//               ended, and decides whether the job takes further pages
//
// Both run on the application's thread while no read thread runs
// (KWStartScan calls StartPage before it starts the page's read thread,
// KWStopScan calls EndPage after joining it).
#pragma once

struct CScannerManagerScannerItem;

// Always true.
bool StartPage(CScannerManagerScannerItem *pItem);

// True when the page ended without an error status; false with the error
// in lStatus. Clears blJobActive when the job takes no further page
// (feeder empty, cancel, error, or the job's page count reached).
bool EndPage(CScannerManagerScannerItem *pItem);
