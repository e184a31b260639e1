// How the codec fronts turn codec result codes into LF_MSG and LF_STATUS.
#pragma once

#include "jpeg/JpgCodec.h"

struct JpgFrontResult {
    LF_MSG msg;
    LF_STATUS status;
};

// Which table of the fronts applies: the decoder's header parse and
// header-only reads report an unsupported stream as illegal data, its
// strip decoding and the encoder as a bad scan mode.
enum class JpgNotSupportedAs { IllegalData, BadScanMode };

// Codes of 0 and above are success (ERR_SUCCESS, SS_SUCCESS).
inline JpgFrontResult jpgMapResult(int32_t code, JpgNotSupportedAs notSupported,
                                   bool damagedIsIllegalData)
{
    if (code >= 0)
        return {ERR_SUCCESS, SS_SUCCESS};
    switch (code) {
    case JPGMsg_DamagedData:
        if (damagedIsIllegalData)
            return {ERR_ILLEGALDATA, SS_ILLEGALDATA};
        break;
    case JPGMsg_NotSupported:
        return {ERR_NOTSUPPORT,
                notSupported == JpgNotSupportedAs::BadScanMode ? SS_BADSCANMODE : SS_ILLEGALDATA};
    case JPGMsg_NoMemory:
        return {ERR_LOWMEMORY, SS_LOWMEMORY};
    case JPGMsg_BadParameter:
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    default:
        break;
    }
    return {ERR_UNKNOWN, SS_ILLEGALDATA};
}
