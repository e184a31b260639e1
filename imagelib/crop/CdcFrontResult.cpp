// The front's result tables. Every negative result resets the engine; an
// output without an analysed document (CDC_NO_OUTPUT_IMAGE) is a failure,
// not an empty success: nothing was written to the block.
#include "crop/CdcFrontResult.h"

#include "crop/records/CdcResult.h"

namespace {

// The failures both calls share; the engine resets after each.
CdcFrontResult MapFailure(int32_t result)
{
    switch (result) {
    case CDC_BAD_PARAMETER:
        return {ERR_BADVALUE, SS_ILLEGALDATA, true, false, true};
    case CDC_NO_MEMORY:
        return {ERR_LOWMEMORY, SS_LOWMEMORY, true, false, true};
    case CDC_NOT_SUPPORTED:
        return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED, true, false, true};
    default:
        return {ERR_UNKNOWN, SS_ILLEGALDATA, true, false, true};
    }
}

}  // namespace

CdcFrontResult cdcMapAnalysisResult(int32_t result)
{
    if (result == CDC_WARNING)
        return {ERR_SUCCESS, SS_WARNING, false, false, false};
    if (result >= 0)
        return {ERR_SUCCESS, SS_SUCCESS, false, false, false};
    return MapFailure(result);
}

CdcFrontResult cdcMapOutputResult(int32_t result)
{
    switch (result) {
    case CDC_WARNING:
        return {ERR_SUCCESS, SS_WARNING, false, false, false};
    case CDC_NO_EDGE:
        return {ERR_SUCCESS, SS_SUCCESS, false, false, false};
    case 0:
        return {ERR_SUCCESS, SS_SUCCESS, true, true, false};
    case CDC_NO_OUTPUT_IMAGE:
        return {ERR_ILLEGALDATA, SS_PROCESSFAIL, true, false, true};
    default:
        break;
    }
    if (result > 0)
        return {ERR_SUCCESS, SS_SUCCESS, false, true, false};
    return MapFailure(result);
}
