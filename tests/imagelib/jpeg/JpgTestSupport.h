// Helpers of the codec tests: decoding through the decoder front, the
// oracle's expected output, and small stream surgery for hand-made cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JpegOracle.h"
#include "JpegSurgery.h"

namespace jpgtest {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    int32_t msg = 0;
    int32_t status = 0;
    int32_t bits = 0, width = 0, height = 0, bytesPerLine = 0, xRes = 0, yRes = 0;
    Bytes pixels;  // bytesPerLine * height
};

// Whole image through jpgDecoder (lPosY 0, lStripLines 0).
Decoded DecodeWhole(const Bytes &stream);
// Strips of stripLines lines through jpgDecoder, top to bottom, joined.
// Stops at the first failure (its codes are returned).
Decoded DecodeInStrips(const Bytes &stream, int stripLines);

// What our decoder must produce: libjpeg with the fast integer IDCT and no
// fancy upsampling; colour from its YCbCr output by the codec's rule.
qtxtest::RawImage OracleExpected(const Bytes &stream);

// The stream surgery lives with the other test helpers.
using qtxtest::FindMarker;
using qtxtest::Insert;
using qtxtest::RemoveSegment;
using qtxtest::Segment;

// Colour or grey test pictures encoded by libjpeg.
Bytes EncodePattern(int width, int height, int components, int quality = 75, int hSamp = 1, int vSamp = 1,
                    int restartInterval = 0, int restartRows = 0);

std::string Describe(const qtxtest::RawImage &expected, const Decoded &got);

}  // namespace jpgtest
