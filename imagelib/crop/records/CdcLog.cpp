/*
 * Writes the engine's log lines through MDBG, doing nothing while nDebugLevel is zero;
 * cdcLogResult passes its result through so a caller can log and return in one expression.
 */
#include "crop/records/CdcLog.h"

#include <cstdarg>
#include <cstdio>

void cdcLogSides(const CdcLogSite& site, const char* name, const int32_t (&pair)[2])
{
    if (nDebugLevel == 0)
        return;
    MDBG(site.level, "", "", "[%s:%d] %s %s: %sA=%d\n", site.unit, site.line, site.function,
         site.direction, name, pair[0]);
    MDBG(site.level, "", "", "[%s:%d] %s %s: %sB=%d\n", site.unit, site.line, site.function,
         site.direction, name, pair[1]);
}

void cdcLogLine(const CdcLogSite& site, uint32_t level, const char* format, ...)
{
    if (nDebugLevel == 0)
        return;
    // Text past 255 characters is cut off by vsnprintf, which always ends the buffer with a
    // terminator.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MDBG(level, "", "", "[%s:%d] %s %s", site.unit, site.line, site.function, text);
}

int32_t cdcLogResult(const CdcLogSite& site, int32_t result)
{
    cdcLogLine(site, site.level, "MSGOut: %d\n", result);
    return result;
}
