// Debug output of one backend domain, as SANE front-ends expect it: the
// level comes from SANE_DEBUG_<DOMAIN> (decimal, 0 when absent); a message
// of level n is printed when n is at most that level, as "[domain] text" on
// standard error, or to the system log when standard error is a socket.
// Private names: libsane carries the SANE project's own routines.
#pragma once

#include <cstdarg>

// Reads the level of `domain` from the environment into *level.
void qtxsanei_init_debug(const char *domain, int *level);

// Prints one message of `level` when it is at most `max_level`.
void qtxsanei_debug_vmsg(int level, int max_level, const char *domain, const char *fmt, va_list ap)
    __attribute__((format(printf, 4, 0)));
