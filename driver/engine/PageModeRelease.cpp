// PageModeRelease.cpp - the first line's page-mode release rule
// (PageModeGate); the second line has its own
// (variant/engine/PageModeRelease.cpp). Where the rear side comes in
// packets of its own (arrangements 6 and 7), the counted page ends tell
// the pages, since a page cut by an end of file starts twice but ends once;
// every release is logged.
#include "engine/PageModeGate.h"

#include "support/DebugLog.h"

void PageModeGate::ReleaseForPageStart(const PageStart& start)
{
    const uint32_t pages = start.endOfFileStreams ? start.endOfFilePages : start.pagesStarted;
    if (start.duplexSheets && pages % 2 == 1)
        return;
    DbgPrintf(1, start.endOfFileStreams ? " (EOF)Page mode set event to let IOThread continue scan."
                                        : " Page mode set event to let IOThread continue scan.");
    ReleasePageMode();
}

void PageModeGate::ReleaseForCancel()
{
    DbgPrintf(1, " Page mode set event to let IOThread continue scan.");
    ReleasePageMode();
}
