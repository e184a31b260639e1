/*
 * Decodes the SET WINDOW data into a Window by reading fixed big-endian offsets with GetBE, and
 * marks it as set so callers can tell a received window from the default one.
 */
#include "Window.h"

namespace vscan {

Window ParseWindow(const Bytes &d)
{
    Window w;
    w.set = true;
    // Offsets count from the start of the window data, so bytes 23-24 hold the horizontal
    // resolution.
    w.xRes = static_cast<uint16_t>(GetBE(d, 23, 2));
    w.yRes = static_cast<uint16_t>(GetBE(d, 25, 2));
    w.pixels = static_cast<uint32_t>(GetBE(d, 27, 4));
    w.lines = static_cast<uint32_t>(GetBE(d, 31, 4));
    w.bytesPerLine = static_cast<uint32_t>(GetBE(d, 35, 4));
    w.kind = static_cast<uint32_t>(GetBE(d, 39, 4));
    w.method = static_cast<uint16_t>(GetBE(d, 43, 2));
    w.format = static_cast<uint8_t>(GetBE(d, 45, 1));
    w.variant = static_cast<uint8_t>(GetBE(d, 46, 1));
    w.compression = static_cast<uint8_t>(GetBE(d, 47, 1));
    w.backgroundLines = static_cast<uint8_t>(GetBE(d, 59, 1));
    w.controlA = static_cast<uint8_t>(GetBE(d, 62, 1));
    return w;
}

}  // namespace vscan
