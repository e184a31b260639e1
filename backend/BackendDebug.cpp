/*
 * Keeps the backend's debug level, which the sanei debug setup fills for this domain, and prints
 * each DBG message whose level is at or below it.
 */
#include "BackendDebug.h"

#include "sanei/SaneiDebug.h"

#include <cstdarg>

static const char kDebugDomain[] = "mardosk_qtxseries";

int g_DebugLevel = 0;

void InitBackendDebug()
{
    qtxsanei_init_debug(kDebugDomain, &g_DebugLevel);
}

void DBG(int level, const char *fmt, ...)
{
    // The level is tested here so that a message above the current level never reaches the va_list
    // handling or the sanei formatter.
    if (level > g_DebugLevel)
        return;
    va_list ap;
    va_start(ap, fmt);
    qtxsanei_debug_vmsg(level, g_DebugLevel, kDebugDomain, fmt, ap);
    va_end(ap);
}
