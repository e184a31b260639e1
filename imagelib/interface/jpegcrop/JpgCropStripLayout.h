// Where the parts of a JFIF strip lie (see JpgCropStripLayout.cpp).
#pragma once

#include <cstdint>

struct JpgCropStripLayout {
    int64_t heightOffset;  // the SOF0 height field
    int64_t driOffset;     // the DRI value field, -1 without DRI
    int64_t sosOffset;     // the SOS marker: the header ends here
    int64_t dataStart;     // entropy-coded data: behind the SOS segment ...
    int64_t dataEnd;       // ... up to the last RSTn or EOI near the end
};

// Bytes of a strip's start within which its SOS must begin.
constexpr int64_t kJpgCropHeaderWindow = 2048;
// Bytes of a strip's end searched for its last marker.
constexpr int64_t kJpgCropTailWindow = 64;

// Walks the strip's header segment by segment (by their lengths, inside
// the stream) to SOF0, DRI and an SOS starting within the header window;
// false when no SOF0 and SOS are found that way.
bool jpgCropStripLayout(const uint8_t* p, uint64_t size, JpgCropStripLayout* pLayout);
