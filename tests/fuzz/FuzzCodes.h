// The image library's answer codes: every value the header lists, for the
// targets' check that a call answers one of them.
#pragma once

#include <cstdint>

#include "lumenforge.h"

namespace qtxfuzz {

inline bool IsListedMessage(LF_MSG msg)
{
    switch (msg) {
    case ERR_SUCCESS:
    case ERR_UNKNOWN:
    case ERR_LOWMEMORY:
    case ERR_NOTSUPPORT:
    case ERR_BADVALUE:
    case ERR_CONVERTFAIL:
    case ERR_ILLEGALDATA:
    case ERR_ILLEGALINPUTBUFFER:
        return true;
    default:
        return false;
    }
}

// -1000 ... -1036 less the numbers the header marks unused; patch-code
// types (-1034 ... -1025) are statuses of their own.
inline bool IsListedStatus(LF_STATUS status)
{
    if (status == SS_SUCCESS)
        return true;
    if (status > -1001 || status < SS_MORESTRIPS)
        return false;
    return status != -1005 && status != -1016 && status != -1017 && status != -1023;
}

}  // namespace qtxfuzz
