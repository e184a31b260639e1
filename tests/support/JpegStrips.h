// A page as the scanner sends it in JPEG: strips, each its own baseline
// stream with chosen quantisation tables, sampling and restart interval,
// and two awkward kinds of strip: one whose last restart marker falls in
// its last 64 bytes, and one with an Exif APP1 segment carrying a JPEG
// thumbnail (with FF C0 and FF DA bytes of its own before the real ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "JpegOracle.h"

namespace qtxtest {

using JpegStream = std::vector<uint8_t>;

// Strips of stripLines lines from the top (the last may be shorter), each
// encoded with options.
std::vector<JpegStream> EncodeStrips(const RawImage& page, int stripLines,
                                     const JpegEncodeOptions& options);

// Offset of the last restart marker (FF D0 to FF D7) in the entropy-coded
// data, or npos when there is none.
size_t LastRestartMarker(const JpegStream& stream);

// How close to its end a late restart marker lies.
constexpr size_t kLateRestartTail = 64;

struct LateRestartStrip {
    JpegStream stream;
    int restartInterval = 0;  // in MCUs, as chosen
    size_t lastMarker = 0;    // offset of the last restart marker
};
// Encodes strip with a restart interval of at least options'
// restart_interval (at least 1) chosen so that the last interval is a
// single MCU and its marker lies in the stream's last kLateRestartTail
// bytes. Throws std::runtime_error when no interval does.
LateRestartStrip EncodeWithLateRestart(const RawImage& strip, JpegEncodeOptions options);

// The stream with an Exif APP1 segment after SOI (and after APP0 when
// there is one) whose IFD1 points at thumbnail, a complete JPEG stream.
JpegStream WithThumbnail(const JpegStream& stream, const JpegStream& thumbnail);

}  // namespace qtxtest
