// OutputScene - one output call of the crop engine's renderers on a drawn
// strip: the five records, the strip, its request lines and a destination
// whose line step is longer than its rows (the padding starts unwritten).
// The fill colour is the padded colour kFill.
#pragma once

#include "CropTestSupport.h"
#include "crop/records/CdcRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace croptest {

constexpr uint8_t kFill[3] = {10, 20, 30};
constexpr uint8_t kUnwritten = 0x5A;

// Every pixel different and no symmetry: x, y and channel in one byte.
inline uint8_t Marker(int x, int y, int c)
{
    return static_cast<uint8_t>(x * 7 + y * 31 + c * 100);
}

struct OutputScene {
    CDCBackground bg{};
    CDCInputInfo in{};
    CDCInfo info{};
    CDCDocInfo doc{};
    CDCOutputInfo out{};
    Strip strip;
    std::vector<uint8_t> request;
    int requestLines = 0;
    int dstStep = 0;
    std::vector<uint8_t> dst;
    // Render through cdcGetOutputImageWithBgSwitch instead of
    // cdcGetOutputImage.
    bool switchBackground = false;

    OutputScene(Strip s, int dpi);

    // Request lines drawn with the strip's picture, continuing its lines.
    void Request(int lines, const std::function<uint8_t(int, int, int)>& value);
    // The crop window in the rotated frame and the output it fills.
    void Window(int xBeg, int xEnd, int yBeg, int yEnd, int rotation, double angle = 0);
    // The whole strip and its request lines, upright.
    void WholeWindow();
    // Into dst, or into target with dstStep; bits 0 for the strip's own.
    int Render(uint8_t* target = nullptr, int bits = 0);

    const uint8_t* Out(int x, int y) const
    {
        return dst.data() + static_cast<size_t>(y) * dstStep + static_cast<size_t>(x) * strip.bytes;
    }
    bool IsFill(int x, int y) const;
    // Every channel of the output pixel is level.
    bool Is(int x, int y, int level) const;
};

}  // namespace croptest
