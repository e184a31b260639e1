// Where the parts of a JFIF strip lie, for appending it to a chunk.
//
// Method: the header is walked marker segment by marker segment by their
// length words, so bytes inside an APP or COM payload (an Exif thumbnail
// brings its own SOF0 and SOS) are never taken for markers. The data end
// is the last RSTn or EOI marker among the stream's last bytes, so a
// strip's own last restart interval stays with its data.
#include "interface/jpegcrop/JpgCropStripLayout.h"

#include <algorithm>

#include "jpeg/Jpeg.h"

namespace {

bool Standalone(uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

}  // namespace

bool jpgCropStripLayout(const uint8_t* p, uint64_t size, JpgCropStripLayout* pLayout)
{
    const int64_t n = static_cast<int64_t>(size);
    const int64_t window = std::min(n, kJpgCropHeaderWindow);
    JpgCropStripLayout layout{-1, -1, -1, -1, -1};
    int64_t pos = 0;
    while (pos + 1 < window) {
        if (p[pos] != 0xFF)
            return false;
        const uint8_t marker = p[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (Standalone(marker)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > n)
            return false;
        const int64_t length = jpgGetWord(p + pos + 2);
        if (length < 2 || pos + 2 + length > n)
            return false;
        if (marker == 0xC0 && length >= 8) {
            layout.heightOffset = pos + 5;
        } else if (marker == 0xDD && length >= 4) {
            layout.driOffset = pos + 4;
        } else if (marker == 0xDA) {
            layout.sosOffset = pos;
            layout.dataStart = pos + 2 + length;
            break;
        }
        pos += 2 + length;
    }
    if (layout.heightOffset < 0 || layout.sosOffset < 0)
        return false;
    layout.dataEnd = n;
    for (int64_t i = n - 2; i >= std::max(layout.dataStart, n - kJpgCropTailWindow); --i) {
        if (p[i] == 0xFF && ((p[i + 1] >= 0xD0 && p[i + 1] <= 0xD7) || p[i + 1] == 0xD9)) {
            layout.dataEnd = i;
            break;
        }
    }
    *pLayout = layout;
    return true;
}
