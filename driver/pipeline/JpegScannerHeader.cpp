// Segment-by-segment reader of a scanner's JPEG header, and the search for
// the end of its stream.
#include "pipeline/JpegScannerHeader.h"

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSof0 = 0xC0;
constexpr uint8_t kDri = 0xDD;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kCom = 0xFE;

uint16_t ReadBigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// End of the stream: just after the first EOI in the last window bytes
// (not before `from`), else the end of the data.
size_t FindStreamEnd(const uint8_t* data, size_t size, size_t from)
{
    size_t start = size > kJpegEoiSearchWindow ? size - kJpegEoiSearchWindow : 0;
    if (start < from)
        start = from;
    for (size_t p = start; p + 1 < size; ++p) {
        if (data[p] == kMarkerPrefix && data[p + 1] == kEoi)
            return p + 2;
    }
    return size;
}

bool ReadSof0(const uint8_t* segment, size_t length, size_t segmentOffset,
              JpegScannerHeader& header)
{
    // FF C0, Lf, P, Y, X, Nf, then 3 bytes per component.
    if (length < 10)
        return false;
    const uint8_t components = segment[9];
    if (components == 0 || length < 10 + 3 * static_cast<size_t>(components))
        return false;
    if (ReadBigEndian16(segment + 7) == 0)
        return false;  // a line needs pixels
    header.hasSof0 = true;
    header.sof0Precision = segment[4];
    header.sof0Height = ReadBigEndian16(segment + 5);
    header.sof0HeightOffset = segmentOffset + 5;
    header.sof0Width = ReadBigEndian16(segment + 7);
    header.sof0Components = components;
    header.sof0FirstSampling = segment[11];
    return true;
}

}  // namespace

bool JpegStartsWithHeader(const uint8_t* data, size_t size)
{
    return size >= 3 && data[0] == kMarkerPrefix && data[1] == kSoi && data[2] == kMarkerPrefix;
}

bool ParseJpegScannerHeader(const uint8_t* data, size_t size, JpegScannerHeader& header)
{
    header = JpegScannerHeader();
    if (!JpegStartsWithHeader(data, size))
        return false;
    const size_t limit = size < kJpegScannerHeaderLimit ? size : kJpegScannerHeaderLimit;
    size_t p = 2;  // after SOI
    for (;;) {
        // Fill bytes (FF FF ...) may stand before a marker.
        if (p >= limit || data[p] != kMarkerPrefix)
            return false;
        while (p + 1 < limit && data[p + 1] == kMarkerPrefix)
            ++p;
        if (p + 1 >= limit)
            return false;
        const uint8_t marker = data[p + 1];
        if (marker == kSoi) {
            p += 2;
            continue;
        }
        if (marker == kEoi || marker == 0x00 || marker == 0x01 ||
            (marker >= 0xD0 && marker <= 0xD7))
            return false;  // no stand-alone marker belongs in a header before SOS
        if (p + 4 > limit)
            return false;
        const size_t segmentLength = ReadBigEndian16(data + p + 2);
        if (segmentLength < 2 || p + 2 + segmentLength > limit)
            return false;
        const size_t total = 2 + segmentLength;
        const uint8_t* segment = data + p;
        if (marker == kSof0 && !ReadSof0(segment, total, p, header))
            return false;
        if (marker == kDri) {
            if (segmentLength < 4)
                return false;
            header.hasDri = true;
            header.driValueOffset = p + 4;
        }
        if (marker != kApp0 && marker != kApp1 && marker != kCom) {
            if (header.keptCount == kJpegScannerHeaderMaxSegments)
                return false;
            header.kept[header.keptCount++] = JpegByteSpan{p, total};
        }
        p += total;
        if (marker == kSos)
            break;
    }
    const size_t end = FindStreamEnd(data, size, p);
    header.entropy = JpegByteSpan{p, end - p};
    return true;
}
