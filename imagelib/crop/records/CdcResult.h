// CdcResult - the crop engine's own result codes. Every stage returns one;
// only the engine's front turns them into LF_MSG and LF_STATUS.
//
// 1 is success and 2 success with a warning (document too small); 102,
// 103, 104 and 105 are stage results that pass through and count as
// success; negative values are failures.
#pragma once

#include <cstdint>

enum CDCResult : int32_t {
    CDC_SUCCESS = 1,
    CDC_WARNING = 2,
    CDC_NO_EDGE = 102,
    CDC_NO_BACKGROUND = 103,
    CDC_WAIT_REAR_SIDE = 104,  // a merged sheet's front is held until its rear comes
    CDC_NO_SHADOW = 105,
    CDC_BAD_PARAMETER = -2,
    CDC_NO_MEMORY = -3,
    CDC_NOT_SUPPORTED = -4,
    CDC_WRONG_SEQUENCE = -6,  // an output call that does not fit the analysis before it
    CDC_NO_OUTPUT_SIZE = -7,
    CDC_NO_OUTPUT_IMAGE = -8,
    CDC_FAILED = -101  // and any other negative value: no more specific reason
};

// Zero and every positive result count as success.
inline bool cdcSucceeded(int32_t result)
{
    return result >= 0;
}
