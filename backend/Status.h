// Status mapping: driver codes, legacy driver codes and the image
// library's detail statuses to SANE statuses, and status names for logs.
#pragma once

#include <sane/sane.h>

#include <cstdint>

// The standard's lamp-warming status, for its name in logs only; the
// installed header leaves it out for older front-ends, which show it as an
// unknown code, so a lamp not ready is answered with DEVICE_BUSY.
#ifndef SANE_STATUS_WARMING_UP
#define SANE_STATUS_WARMING_UP static_cast<SANE_Status>(12)
#endif

// Sources of a status for GetSaneStatus.
enum {
    ERR_TYPE_API = 0,        // legacy driver: asks its GetLastStatusCode
    ERR_TYPE_LUMENFORGE = 1, // image-library detail status (LF_STATUS)
    ERR_TYPE_NEWAPI = 2      // driver status of the KW interface
};

// "SANE_STATUS_GOOD" ... "SANE_STATUS_WARMING_UP", "SANE_STATUS_UNKNOWN".
const char *get_error_string(SANE_Status status);

SANE_Status NewApiToSaneStatus(int32_t code);
SANE_Status LegacyToSaneStatus(int32_t code);
SANE_Status LumenforgeToSaneStatus(int32_t detail);

// A driver status, by the table of the interface in use (g_bNewKwApi).
SANE_Status LLDToSaneErrorCode(int32_t code);

SANE_Status GetSaneStatus(int source, int32_t code);

// A result of a KW driver call: GetSaneStatus of ERR_TYPE_NEWAPI.
SANE_Status KwStatus(int32_t code);
