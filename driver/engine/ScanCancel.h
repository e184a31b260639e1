// The cancel of a scan (KWStopScan with control 1, and the read thread when
// the page callback asks for it).
#pragma once

struct CScannerManagerScannerItem;

// CtrlMode bit 0 of the application's request on a model with feature 60:
// the I/O thread waits before every page after the first.
bool IsPageModeScan(const CScannerManagerScannerItem *pItem);

// Raises the cancel flag (under the cancel section, when pages were
// started in the job), cuts the transport's waits and, in page mode,
// releases a waiting I/O thread so that it sees the cancel. Returns at
// once: the engine ends the page and the job, and the next KWStopScan(0)
// or KWStopJob collects the result. Outside a job it only cuts the waits
// of a call under way; the next job's start drops what it left
// (ForgetCancelOutsideJob).
void DoCancel(CScannerManagerScannerItem *pItem);

// What a cancel left while no job ran (its flag, its cut of the
// transport's waits, its page-mode release) is not the starting job's.
void ForgetCancelOutsideJob(CScannerManagerScannerItem *pItem);
