// libFuzzer target for the decoder: every input goes through the header
// read, the whole-page decode and a 16-line strip run. Each answer must be
// one of the decoder's listed codes and no kept state may survive a page;
// the sanitizers report any stray read or write.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgDecoderState.h"

namespace {

const std::set<std::pair<int32_t, int32_t>> kListedCodes = {
    {ERR_SUCCESS, SS_SUCCESS},        {ERR_ILLEGALDATA, SS_ILLEGALDATA}, {ERR_ILLEGALDATA, SS_PROCESSFAIL},
    {ERR_NOTSUPPORT, SS_ILLEGALDATA}, {ERR_NOTSUPPORT, SS_BADSCANMODE},  {ERR_LOWMEMORY, SS_LOWMEMORY},
    {ERR_BADVALUE, SS_ILLEGALDATA},   {ERR_UNKNOWN, SS_ILLEGALDATA},
};

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

// Pages above this many output bytes are read for their header only, so a
// forged frame size does not turn into a huge allocation per input.
constexpr int64_t kLargestPage = 4 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > (1u << 24))
        return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    int32_t bits = 0, width = 0, height = 0, bytesPerLine = 0, xRes = 0, yRes = 0, status = 0;
    const LF_MSG info = jpgGetJFIFImageInfo(data, length, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, &status);
    Require(kListedCodes.count({info, status}) == 1);
    Require(!jpgHasDecoderState());
    if (info != ERR_SUCCESS || static_cast<int64_t>(bits / 8) * width * height > kLargestPage)
        return 0;

    uint8_t *page = nullptr;
    const LF_MSG whole = jpgDecoder(data, &page, length, 0, 0, &bits, &width, &height, &bytesPerLine, &xRes, &yRes,
                                    &status);
    Require(kListedCodes.count({whole, status}) == 1);
    Require(!jpgHasDecoderState());
    Require((whole == ERR_SUCCESS) == (page != nullptr));

    std::vector<uint8_t> joined;
    for (int32_t y = 0; whole == ERR_SUCCESS; y += 16) {
        uint8_t *strip = nullptr;
        const LF_MSG msg = jpgDecoder(data, &strip, length, y, 16, &bits, &width, &height, &bytesPerLine, &xRes,
                                      &yRes, &status);
        Require(kListedCodes.count({msg, status}) == 1);
        if (msg != ERR_SUCCESS || y >= height) {
            Require(strip == nullptr);
            break;
        }
        const int32_t lines = height - y < 16 ? height - y : 16;
        joined.insert(joined.end(), strip, strip + static_cast<size_t>(bytesPerLine) * lines);
        FreeMemory(strip);
    }
    // A page that decodes whole decodes the same in strips.
    if (whole == ERR_SUCCESS)
        Require(joined.size() == static_cast<size_t>(bytesPerLine) * height &&
                std::equal(joined.begin(), joined.end(), page));
    Require(!jpgHasDecoderState());
    FreeMemory(page);
    return 0;
}
