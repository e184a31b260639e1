// The cancel of a scan (KWStopScan with control 1, and the read thread when
// the page callback asks for it).
#pragma once

struct CScannerManagerScannerItem;

// CtrlMode bit 0 of the application's request on a model with feature 60:
// the I/O thread waits before every page after the first.
bool IsPageModeScan(const CScannerManagerScannerItem* pItem);

// Raises the cancel flag (under the cancel section, when pages were
// started in the job), cuts the transport's waits and, in page mode,
// releases a waiting I/O thread so that it sees the cancel. Returns at
// once: the engine ends the page and the job, and the next KWStopScan(0)
// or KWStopJob collects the result. Outside a job it only cuts the waits
// of the calls under way (CallCancelScope).
void DoCancel(CScannerManagerScannerItem* pItem);

// What a cancel left while no job ran (its flag, its page-mode release) is
// not the starting job's.
void ForgetCancelOutsideJob(CScannerManagerScannerItem* pItem);

// One driver call as a cancel sees it. Outside a job the call starts with
// the transport's waits as any new call finds them, and a cancel while it
// runs cuts it (CancelFlag::EnterCallOutsideJob). While a job holds the
// device, from its start to its end (EndJob), the waits are the job's and
// the call leaves them alone.
class CallCancelScope {
public:
    explicit CallCancelScope(CScannerManagerScannerItem& item);
    ~CallCancelScope();
    CallCancelScope(const CallCancelScope&) = delete;
    CallCancelScope& operator=(const CallCancelScope&) = delete;

private:
    CScannerManagerScannerItem* m_outsideJob;  // none: a job holds the device
};
