// PageModeRelease.cpp - the second line's page-mode release rule
// (PageModeGate), in place of the first line's: the page starts alone
// count the pages, and no release is logged.
#include "engine/PageModeGate.h"

void PageModeGate::ReleaseForPageStart(const PageStart& start)
{
    if (start.duplexSheets && start.pagesStarted % 2 == 1)
        return;
    ReleasePageMode();
}

void PageModeGate::ReleaseForCancel()
{
    ReleasePageMode();
}
