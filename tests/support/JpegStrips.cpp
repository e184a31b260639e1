/*
 * Builds the awkward strip streams for tests on top of the oracle's encoder and the header-editing
 * helpers. EncodeStrips cuts a page into bands of lines and encodes each band on its own.
 * EncodeWithLateRestart tries restart intervals, using the MCU count and LastRestartMarker, until
 * the last marker lands near the stream's end. WithThumbnail builds a little-endian Exif/TIFF
 * payload that points at a thumbnail and splices it in as an APP1 segment. LastRestartMarker and
 * WithThumbnail both rely on FindMarker walking the header segments.
 */
#include "JpegStrips.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "JpegSurgery.h"
#include "PictureLayout.h"

namespace qtxtest {
namespace {

// For colour the MCU spans 8 times the largest sampling factor; grey stays 8x8. For example, a
// 61x37 colour strip with h_samp {2,1,1} gives 16x8 MCUs, so 4 columns times 5 rows makes 20.
int McuCount(const RawImage& image, const JpegEncodeOptions& o)
{
    int mcuWidth = 8, mcuHeight = 8;
    if (image.components == 3) {
        mcuWidth = 8 * std::max({o.h_samp[0], o.h_samp[1], o.h_samp[2]});
        mcuHeight = 8 * std::max({o.v_samp[0], o.v_samp[1], o.v_samp[2]});
    }
    return ((image.width + mcuWidth - 1) / mcuWidth) * ((image.height + mcuHeight - 1) / mcuHeight);
}

// Low byte first; the cast keeps only bits 0 to 15 of v.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low half first, so 0x12345678 becomes 78 56 34 12.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An IFD entry of one LONG, little-endian.
void LongEntry(std::vector<uint8_t>& out, uint16_t tag, uint32_t value)
{
    Put16(out, tag);
    // Each entry is 12 bytes: tag, type, a count of 1, and the value stored in the entry's own
    // 4-byte field.
    Put16(out, 4);  // LONG
    Put32(out, 1);
    Put32(out, value);
}

}  // namespace

std::vector<JpegStream> EncodeStrips(const RawImage& page, int stripLines,
                                     const JpegEncodeOptions& options)
{
    // With a count below 1, y would never advance.
    if (stripLines < 1)
        throw std::invalid_argument("strip of no lines");
    std::vector<JpegStream> strips;
    for (int y = 0; y < page.height; y += stripLines)
        strips.push_back(
            EncodeJpeg(Lines(page, y, std::min(stripLines, page.height - y)), options));
    return strips;
}

size_t LastRestartMarker(const JpegStream& stream)
{
    const size_t sos = FindMarker(stream, 0xDA);
    if (sos == std::string::npos)
        return std::string::npos;
    // The SOS length counts its own two bytes but not the marker's, so scan data starts at sos + 2
    // + length; header bytes are never scanned. A stuffed FF 00 and the EOI FF D9 fall outside
    // D0..D7.
    const size_t data = sos + 2 + ((static_cast<size_t>(stream[sos + 2]) << 8) | stream[sos + 3]);
    size_t last = std::string::npos;
    for (size_t i = data; i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7)
            last = i;
    return last;
}

LateRestartStrip EncodeWithLateRestart(const RawImage& strip, JpegEncodeOptions options)
{
    const int total = McuCount(strip, options);
    // Cleared so that only restart_interval, in MCUs, decides where the markers go.
    options.restart_in_rows = 0;
    for (int interval = std::max(1, options.restart_interval); interval < total; ++interval) {
        // A remainder of 1 leaves a final interval of a single MCU: 21 MCUs at interval 4 give
        // five full intervals, then a marker followed by one MCU.
        if (total % interval != 1)
            continue;
        options.restart_interval = interval;
        LateRestartStrip out;
        out.stream = EncodeJpeg(strip, options);
        out.restartInterval = interval;
        out.lastMarker = LastRestartMarker(out.stream);
        // npos is checked first because npos + 64 would wrap.
        if (out.lastMarker != std::string::npos &&
            out.lastMarker + kLateRestartTail >= out.stream.size())
            return out;
    }
    // Reached for tiny strips too: with 2 MCUs, interval 1 leaves a remainder of 0, and no larger
    // interval is below the total.
    throw std::runtime_error("no restart interval puts the last marker in the last 64 bytes");
}

JpegStream WithThumbnail(const JpegStream& stream, const JpegStream& thumbnail)
{
    // Exif header, then TIFF, little-endian: an empty IFD0 leading to IFD1,
    // whose two entries give the thumbnail's offset and length (from the
    // TIFF header); the thumbnail follows.
    std::vector<uint8_t> payload;
    payload.reserve(64 + thumbnail.size());
    static const uint8_t kExifTiffHeader[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    for (uint8_t b : kExifTiffHeader)
        payload.push_back(b);
    // IFD0 starts at 8, right after the 8-byte TIFF header; offsets count from the II bytes, not
    // from "Exif".
    Put32(payload, 8);
    Put16(payload, 0);   // IFD0: no entries
    // IFD1 follows at 14: IFD0's 2-byte count plus its 4-byte next pointer.
    Put32(payload, 14);  // next: IFD1
    // 14 + 2 + 24 + 4 = 44: IFD1's count, its two entries and its next pointer come before the
    // thumbnail.
    const uint32_t thumbAt = 14 + 2 + 2 * 12 + 4;
    Put16(payload, 2);
    // Exif's JPEGInterchangeFormat and JPEGInterchangeFormatLength tags.
    LongEntry(payload, 0x0201, thumbAt);
    LongEntry(payload, 0x0202, static_cast<uint32_t>(thumbnail.size()));
    // A next pointer of 0 ends the IFD chain.
    Put32(payload, 0);
    for (uint8_t b : thumbnail)
        payload.push_back(b);
    // The 16-bit length field also counts its own two bytes.
    if (payload.size() + 2 > 0xFFFF)
        throw std::invalid_argument("thumbnail too large for one APP1 segment");
    // With no APP0 the segment goes right after SOI at offset 2; otherwise after APP0, so JFIF
    // stays first.
    const size_t app0 = FindMarker(stream, 0xE0);
    const size_t at =
        app0 == std::string::npos
            ? 2
            : app0 + 2 + ((static_cast<size_t>(stream[app0 + 2]) << 8) | stream[app0 + 3]);
    return Insert(stream, at, Segment(0xE1, payload));
}

}  // namespace qtxtest
