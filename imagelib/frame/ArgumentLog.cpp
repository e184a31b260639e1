// ArgumentLog - a call's named arguments logged as a table.
#include "frame/ArgumentLog.h"

#include "frame/debug.h"

#include <cstdio>

void LFLogArgument::Format(char* text, unsigned size) const
{
    // Each case reads the union member that the matching constructor set.
    switch (kind_) {
    case Kind::Int:
        std::snprintf(text, size, "%d", i_);
        break;
    case Kind::Unsigned:
        std::snprintf(text, size, "%u", u_);
        break;
    case Kind::Double:
        std::snprintf(text, size, "%f", d_);
        break;
    case Kind::Pointer:
        std::snprintf(text, size, "%p", p_);
        break;
    }
}

void LFLogArguments(const LFLogSite& site, std::initializer_list<LFLogArgument> arguments)
{
    // Returning here means no value is formatted while the debug level is zero.
    if (nDebugLevel == 0)
        return;
    for (const LFLogArgument& argument : arguments) {
        // Snprintf cuts longer values to 63 characters plus the terminator; a %f of a very large
        // double is cut this way.
        char text[64];
        argument.Format(text, sizeof text);
        MDBG(site.level, "", "", "[%s:%d] %s %s: %s=%s\n", site.unit, site.line, site.function,
             site.direction, argument.Name(), text);
    }
}
