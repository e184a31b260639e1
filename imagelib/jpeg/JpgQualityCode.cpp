// Decoding the quality code (see JpgQualityCode.h).
#include "jpeg/JpgQualityCode.h"

namespace {

constexpr int32_t kSamplingByIndex[4] = {32, 0, 16, 48};

}  // namespace

// For example, code 44 gives level 12 (quality 85) and index 2 (sampling 16); indexes 4 to 7 leave
// the sampling undefined.
JpgQualityCode jpgDecodeQualityCode(int32_t code)
{
    JpgQualityCode q{};
    q.quality = (code & 15) * 5 + 25;
    const int32_t index = (code >> 4) & 7;
    q.samplingDefined = index < 4;
    q.sampling = q.samplingDefined ? kSamplingByIndex[index] : 0;
    return q;
}
