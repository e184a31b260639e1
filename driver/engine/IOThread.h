// IOThread.h - the job's thread that talks to the scanner while pages are read.
//
//   IOThread                 thread entry (CreateKwThread), the item as argument
//   RunIOThread              the whole body on the calling thread
//   ReleaseIOThreadPageWait  lets a page-mode I/O thread start its next page
//
// The thread sends the once-per-job downloads, then reads one page per
// cycle in transfers of dwTransferSize bytes and writes them as packets
// into pFrontIOPipe (and pRearIOPipe for the two-pipe duplex
// arrangements). Every cycle ends with an end-of-cycle packet whose
// blJobEnd tells the threads after it whether the job is over; whatever
// goes wrong, the last packet in pFrontIOPipe has blJobEnd set, so no
// reader waits forever.
//
// Nothing here waits for another thread's answer: a cancel is seen at the
// next transfer (blCancel under CancelSection) or when a page-mode wait is
// released.
#pragma once

struct CScannerManagerScannerItem;

// Thread entry: pItem is the job's CScannerManagerScannerItem. Sets
// blIOThreadEnded and ends the thread with ExitKwThread.
void *IOThread(void *pItem);

// The same body, returning instead of ending the thread (tests run it on a
// thread of their own).
void RunIOThread(CScannerManagerScannerItem *pItem);

// Page mode: releases the I/O thread's wait before its next page. Posted
// by KWStartScan for every page after the job's first, and by a cancelling
// KWStopScan after it set blCancel (the thread then ends the job). A
// release posted before the thread waits is kept, not lost; the call never
// waits for the I/O thread.
void ReleaseIOThreadPageWait(CScannerManagerScannerItem *pItem);
