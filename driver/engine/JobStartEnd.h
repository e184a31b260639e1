// JobStartEnd.h - opening and closing a scan job.
//
//   StartJob   prepares the device, derives the job fields, builds the stage
//              chains, buffers and pipes and starts the worker threads
//   EndJob     stops what StartJob built: ends waiting threads, joins every
//              thread, frees buffers, pipes and chains, releases the unit
//              and ends the I/O lock
//
// Both run on the application's thread (KWStartScan, KWStopScan). The
// transport's I/O lock is held from StartJob to EndJob: one job at a time
// per device.
#pragma once

struct CScannerManagerScannerItem;

// True: the job runs (blJobStarted and blJobActive set). False: lStatus
// holds the reason and the caller must call EndJob to undo what was built.
// A StartJob while the job is already started only sets blJobActive.
bool StartJob(CScannerManagerScannerItem *pItem);

// True unless a continuous job's drain met an end-of-job packet with an
// error (then in lStatus). Every step runs whatever StartJob left; a
// running I/O thread is cancelled (and a page-mode wait released) before
// the joins, so EndJob ends in bounded time.
bool EndJob(CScannerManagerScannerItem *pItem);
