// What the crop engine's tests share: a clean engine, identities found by
// series or group, and owned line blocks with recognisable contents.
#pragma once

#include "crop/records/CdcModelTable.h"
#include "crop/strip/CdcBackgroundValue.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace croptest {

// Resets both sides of both record sets (releasing what they own) and
// selects the normal set.
void ResetEngineRecords();

struct Identity {
    uint16_t vid;
    uint16_t pid;
};

// The first identity of the series and group in the table; fails the test
// when there is none.
Identity FindIdentity(int series, CDCIdentityGroup group = CDCIdentityGroup::None);

// A block of the library's allocator holding `lines` lines of `step`
// bytes, every byte of line i set to first + i.
uint8_t* OwnedLines(int lines, int step, uint8_t first);

struct MeasuredBackground {
    int result;
    CdcBackgroundValues v;
};

// cdcGetBackgroundValue without a column map on `lines` lines of `step`
// bytes at dpi in both directions; the outputs start as -1.
MeasuredBackground MeasureBackground(const uint8_t* data, int bitsPerPixel, int width, int lines,
                                     int step, int dpi, int useLum, int useChr, int detectSide);

// Chrominance magnitude of an RGB pixel, computed from the formulas with a
// floating-point root.
int ChromaMagnitude(int r, int g, int b);

// A drawn strip of 8-bit grey (bytes 1) or 24-bit pixels whose line step
// is longer than its row (the padding holds 0xEE); pixel byte c of (x, y)
// is value(x, y, c).
struct Strip {
    int width, lines, bytes, step;
    std::vector<uint8_t> pixels;

    Strip(int width, int lines, int bytes, const std::function<uint8_t(int, int, int)>& value);
    const uint8_t* data() const { return pixels.data(); }
    const uint8_t* Pixel(int x, int y) const
    {
        return pixels.data() + static_cast<size_t>(y) * step + static_cast<size_t>(x) * bytes;
    }
    uint8_t* Pixel(int x, int y)
    {
        return pixels.data() + static_cast<size_t>(y) * step + static_cast<size_t>(x) * bytes;
    }
    int Bits() const { return 8 * bytes; }
};

}  // namespace croptest
