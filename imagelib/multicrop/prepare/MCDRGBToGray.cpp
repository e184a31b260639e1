// MCDRGBToGray - a colour page to grey for the multi-document search: the
// brightest of each pixel's three bytes, whatever the channel order, so a
// document of any colour stands out against a black backing.
#include "multicrop/prepare/McdPreparation.h"

#include "multicrop/records/McdLog.h"

#include <algorithm>
#include <cstddef>

extern "C" int32_t MCDRGBToGray(const uint8_t* src, int32_t xsize, int32_t ysize, uint8_t* gray)
{
    McdStepLog log("MCDRGBToGray", "MCDRGBToGray", kMcdUnitGray, __LINE__);
    if (xsize > 0 && ysize > 0) {
        const size_t pixels = static_cast<size_t>(xsize) * static_cast<size_t>(ysize);
        for (size_t i = 0; i < pixels; ++i, src += 3)
            gray[i] = std::max({src[0], src[1], src[2]});
    }
    log.Finish(__LINE__);
    return 0;
}
