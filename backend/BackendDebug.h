// The backend's debug domain "mardosk_qtxseries": DBG(level, ...) prints
// when level is at most the level read from SANE_DEBUG_MARDOSK_QTXSERIES.
#pragma once

extern int g_DebugLevel;

// Reads the level from the environment (sane_init calls it first).
void InitBackendDebug();

void DBG(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Debug levels of the backend's messages.
enum {
    DBG_ENTRY = 2,      // entry points, steps of a page, decoder and binarisation
    DBG_DETAIL = 3,     // driver-call brackets, image-library start and stop, record dumps
    DBG_DEVICE_LIST = 256
};
