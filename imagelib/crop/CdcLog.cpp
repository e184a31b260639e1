/*
 * Writes named integers, doubles or a front and rear pair as debug lines, each tagged with the
 * site's unit, line, function and direction. Every call returns at once when nDebugLevel is 0.
 */
#include "crop/CdcLog.h"

void cdcLogInts(const CdcLogSite& site, std::initializer_list<CdcLogInt> values)
{
    if (nDebugLevel == 0)
        return;
    // Each value gets its own MDBG line, in the order of the list.
    for (const CdcLogInt& v : values)
        MDBG(site.level, "", "", "[%s:%d] %s %s: %s=%d\n", site.unit, site.line, site.function,
             site.direction, v.name, v.value);
}

void cdcLogDoubles(const CdcLogSite& site, std::initializer_list<CdcLogDouble> values)
{
    if (nDebugLevel == 0)
        return;
    for (const CdcLogDouble& v : values)
        MDBG(site.level, "", "", "[%s:%d] %s %s: %s=%f\n", site.unit, site.line, site.function,
             site.direction, v.name, v.value);
}

void cdcLogSides(const CdcLogSite& site, const char* name, const int32_t (&pair)[2])
{
    if (nDebugLevel == 0)
        return;
    // Element 0 is printed with suffix A and element 1 with suffix B, so the name "Pos" gives PosA
    // and PosB.
    MDBG(site.level, "", "", "[%s:%d] %s %s: %sA=%d\n", site.unit, site.line, site.function,
         site.direction, name, pair[0]);
    MDBG(site.level, "", "", "[%s:%d] %s %s: %sB=%d\n", site.unit, site.line, site.function,
         site.direction, name, pair[1]);
}
