// BusyMark - test-and-set with a sleep loop.
#include "frame/BusyMark.h"

#include "frame/debug.h"

#include <unistd.h>

void LFBusyMark::Take(const char* pUnit, int nLine, const char* pFunction, unsigned sleepMicros)
{
    bool logged = false;
    // exchange returns the previous value, so only the caller that finds the mark clear and sets
    // it in one atomic step leaves the loop.
    while (busy_.exchange(true, std::memory_order_acq_rel)) {
        if (!logged) {
            MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s Waiting...\n", pUnit, nLine, pFunction);
            logged = true;
        }
        usleep(sleepMicros);
    }
}
