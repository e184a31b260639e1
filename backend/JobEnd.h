// Ending a started page and job, and the page buffer's release: shared by
// cancel, failed starts and close.
#pragma once

#include "mardosk_qtxseries.h"

// Stops a started page (as a cancel when output is unread) and a started
// job; the results are only logged. A page still arriving is cancelled and
// then stopped, so the driver's read thread has ended on return.
void DoEndJob(Kwellan_Scanner *s);

// Frees the page buffer and clears its record.
void FreeDriverBuffer(Kwellan_Scanner *s);

// Ends the page handed out, the job, and frees the page buffer.
void EndScanAndFreeBuff(Kwellan_Scanner *s);
