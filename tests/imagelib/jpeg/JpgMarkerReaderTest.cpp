// The JFIF reader: which streams it takes, how it splits the scan into
// restart segments, and the codes for everything it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "JpgTestSupport.h"
#include "jpeg/JpgMarkers.h"

using namespace jpgtest;

namespace {

// Owns one reader record for a test: jpgNewRecord allocates it and jpgFreeRecord releases it when
// the Record leaves scope, so each test starts from a fresh record.
struct Record {
    JPGJfifInfo *p = jpgNewRecord();
    ~Record() { jpgFreeRecord(p); }
};

// Runs the reader over the whole stream and leaves the parsed fields in r for the test to inspect;
// the return value is the reader's status code.
int32_t Read(const Bytes &stream, bool headerOnly, Record &r)
{
    return jpgReadJFIFInfo(r.p, stream.data(), static_cast<uint32_t>(stream.size()), headerOnly);
}

// For tests that only need the status code: the temporary record is freed on return.
int32_t Read(const Bytes &stream, bool headerOnly)
{
    Record r;
    return Read(stream, headerOnly, r);
}

// The scan's entropy-coded bytes split at restart markers, unstuffed.
std::vector<Bytes> ExpectedSegments(const Bytes &stream)
{
    const Bytes entropy = qtxtest::EntropyData(stream);
    std::vector<Bytes> segments(1);
    // Builds the reference independently of the reader: FF 00 keeps one FF, and FF D0..D7 starts a
    // new segment with the marker dropped. For example 12 FF 00 34 FF D1 56 gives {12 FF 34} and
    // {56}. A lone FF as the last byte stays as data.
    for (size_t i = 0; i < entropy.size(); ++i) {
        if (entropy[i] == 0xFF && i + 1 < entropy.size()) {
            if (entropy[i + 1] == 0x00) {
                segments.back().push_back(0xFF);
                ++i;
                continue;
            }
            if (entropy[i + 1] >= 0xD0 && entropy[i + 1] <= 0xD7) {
                segments.emplace_back();
                ++i;
                continue;
            }
        }
        segments.back().push_back(entropy[i]);
    }
    return segments;
}

std::vector<Bytes> ReadSegments(const JPGJfifInfo *p)
{
    std::vector<Bytes> out;
    // Walks the record's linked list through next and copies only length bytes of each segment, so
    // the spare bytes behind the data are not compared.
    for (const JPGECS *s = p->segments; s != nullptr; s = s->next)
        out.emplace_back(s->data, s->data + s->length);
    return out;
}

Bytes Word(unsigned v)
{
    // Big-endian 16-bit value, so Word(24) is {0x00, 0x18}.
    return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Byte offset of a field inside the first segment with this marker.
size_t Field(const Bytes &stream, uint8_t marker, size_t offsetInBody)
{
    const size_t at = FindMarker(stream, marker);
    EXPECT_NE(at, std::string::npos);
    // The 4 skips FF, the marker code and the two length bytes, so offset 0 is the first byte of
    // the segment body.
    return at + 4 + offsetInBody;
}

}  // namespace

// 64 x 64 with 2x2 sampling gives 16 x 16 MCUs, 4 x 4 = 16 of them. A restart every 5 splits them
// 5, 5, 5, 1, giving 4 segments.
TEST(JpgMarkerReader, RestartIntervalsBecomeUnstuffedSegments)
{
    // 64 x 64 colour 2x2: 16 MCUs, a restart every 5 of them: 4 segments.
    const Bytes stream = EncodePattern(64, 64, 3, 90, 2, 2, 5);
    Record r;
    ASSERT_EQ(Read(stream, false, r), JPGMsg_Ok);
    const std::vector<Bytes> expected = ExpectedSegments(stream);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(r.p->segmentCount, 4);
    EXPECT_EQ(r.p->restartInterval, 5);
    EXPECT_EQ(ReadSegments(r.p), expected);
    EXPECT_EQ(r.p->mcuWidth, 16);
    EXPECT_EQ(r.p->mcuHeight, 16);
    // Unstuffing is only exercised if the encoded scan really contains FF 00; without it the
    // segment comparison would pass trivially.
    bool stuffed = false;
    for (size_t i = 0; i + 1 < stream.size(); ++i)
        stuffed |= stream[i] == 0xFF && stream[i + 1] == 0x00;
    EXPECT_TRUE(stuffed) << "the fixture should hold stuffed bytes";
    // Every segment keeps zeroed spare bytes behind its data.
    for (const JPGECS *s = r.p->segments; s != nullptr; s = s->next) {
        ASSERT_GE(s->capacity - s->length, kJpgSegmentSpare);
        for (int i = 0; i < kJpgSegmentSpare; ++i)
            EXPECT_EQ(s->data[s->length + i], 0);
    }
}

TEST(JpgMarkerReader, MarkersRightAfterTheScanHeaderMakeNoEmptySegment)
{
    // The expected segments come from the unmodified stream because ExpectedSegments on withRst
    // would start with an empty segment. The reader must not produce one.
    const Bytes stream = EncodePattern(32, 32, 1, 80, 1, 1, 4);
    const size_t sos = FindMarker(stream, 0xDA);
    // sos points at FF. Adding 2 skips the marker, and the length counts itself plus the header
    // body, so the sum is the first entropy-coded byte.
    const size_t data = sos + 2 + ((stream[sos + 2] << 8) | stream[sos + 3]);
    const Bytes withRst = Insert(stream, data, {0xFF, 0xD7});
    Record r;
    ASSERT_EQ(Read(withRst, false, r), JPGMsg_Ok);
    EXPECT_EQ(ReadSegments(r.p), ExpectedSegments(stream));
}

TEST(JpgMarkerReader, StreamWithoutEndMarkerKeepsItsLastBytes)
{
    Bytes stream = EncodePattern(32, 32, 1, 80);
    const std::vector<Bytes> expected = ExpectedSegments(stream);
    // The last two bytes are the FF D9 end marker. Both the segments and the decoded pixels must
    // match the complete stream.
    stream.resize(stream.size() - 2);  // no EOI
    Record r;
    ASSERT_EQ(Read(stream, false, r), JPGMsg_Ok);
    EXPECT_EQ(ReadSegments(r.p), expected);
    EXPECT_EQ(DecodeWhole(stream).pixels, DecodeWhole(EncodePattern(32, 32, 1, 80)).pixels);
}

TEST(JpgMarkerReader, LineCountFromDnl)
{
    const Bytes stream = EncodePattern(40, 24, 1, 80);
    Bytes dnl = stream;
    // Offset 1 of the frame header body is the two-byte line count. Zeroing it leaves the height
    // to the DNL segment inserted just before the end marker.
    const size_t lines = Field(dnl, 0xC0, 1);
    dnl[lines] = 0;
    dnl[lines + 1] = 0;
    dnl = Insert(dnl, dnl.size() - 2, Segment(0xDC, Word(24)));
    const Decoded a = DecodeWhole(stream);
    const Decoded b = DecodeWhole(dnl);
    ASSERT_EQ(b.msg, 0);
    EXPECT_EQ(b.height, 24);
    EXPECT_EQ(b.pixels, a.pixels);
}

TEST(JpgMarkerReader, DensityFromJfifAndExif)
{
    // Starts from a stream without its APP0 segment, so only the inserted Exif segment can supply
    // a density.
    const Bytes base = RemoveSegment(EncodePattern(16, 16, 1, 80), FindMarker(EncodePattern(16, 16, 1, 80), 0xE0));
    const auto exif = [](bool motorola, uint32_t xNum, uint32_t xDen, uint32_t yNum, uint32_t yDen) {
        const auto w16 = [motorola](uint32_t v) {
            return motorola ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
        };
        const auto w32 = [motorola](uint32_t v) {
            return motorola ? Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
                            : Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        };
        // TIFF header, directory at 8 with three entries, values at 50 and 58.
        Bytes tiff = motorola ? Bytes{'M', 'M', 0, 0x2A} : Bytes{'I', 'I', 0x2A, 0};
        // Byte layout: an 8-byte header, the entry count at 8, three 12-byte entries at 10..45, a
        // zero next-directory offset at 46, then the X rational at 50 and the Y rational at 58.
        // Tags 282 and 283 are the TIFF resolutions, with type 5 meaning RATIONAL.
        tiff = Concat({tiff, w32(8), w16(3),
                       w16(0x0112), w16(3), w32(1), w32(1),          // orientation, stepped over
                       w16(282), w16(5), w32(1), w32(50),
                       w16(283), w16(5), w32(1), w32(58),
                       w32(0), w32(xNum), w32(xDen), w32(yNum), w32(yDen)});
        return Segment(0xE1, Concat({Bytes{'E', 'x', 'i', 'f', 0, 0}, tiff}));
    };
    for (const bool motorola : {true, false}) {
        Record r;
        // 300/1 gives 300, and 601/2 = 300.5 is expected to come out as 300.
        ASSERT_EQ(Read(Insert(base, 2, exif(motorola, 300, 1, 601, 2)), true, r), JPGMsg_Ok);
        EXPECT_EQ(r.p->xResolution, 300) << motorola;
        EXPECT_EQ(r.p->yResolution, 300) << motorola;
        Record z;
        // With a zero denominator the numerator is expected as the resolution.
        ASSERT_EQ(Read(Insert(base, 2, exif(motorola, 200, 0, 150, 0)), true, z), JPGMsg_Ok);
        EXPECT_EQ(z.p->xResolution, 200);
        EXPECT_EQ(z.p->yResolution, 150);
    }
    // JFIF densities.
    Bytes jfif = EncodePattern(16, 16, 1, 80);
    // The APP0 body is "JFIF\0" (5 bytes), version (2) and units (1), so offset 8 is the X density
    // and offset 10 the Y density. density + 3 is the low byte of Y.
    const size_t density = Field(jfif, 0xE0, 8);
    jfif[density] = 0x01;
    jfif[density + 1] = 0x2C;  // 300
    jfif[density + 3] = 200;
    Record j;
    ASSERT_EQ(Read(jfif, true, j), JPGMsg_Ok);
    EXPECT_EQ(j.p->xResolution, 300);
    EXPECT_EQ(j.p->yResolution, 200);
    // An Exif directory pointing outside its segment is damaged.
    Bytes bad = Insert(base, 2, exif(true, 300, 1, 300, 1));
    // 2 skips SOI, 4 skips the APP1 marker and length, and 6 skips "Exif\0\0". Byte 7 of the TIFF
    // data is the low byte of the big-endian directory offset, which changes from 8 to 240, past
    // the segment's end.
    bad[2 + 4 + 6 + 7] = 0xF0;  // directory offset
    EXPECT_EQ(Read(bad, true), JPGMsg_DamagedData);
}

TEST(JpgMarkerReader, ThumbnailBytesAreNotReadAsMarkers)
{
    const Bytes stream = EncodePattern(24, 24, 3, 80, 2, 1);
    const size_t app0 = FindMarker(stream, 0xE0);
    // A JFIF segment with a 2 x 1 thumbnail whose bytes look like markers.
    Bytes body = {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 72, 0, 72, 2, 1};
    const Bytes thumbnail = {0xFF, 0xC2, 0xFF, 0xD9, 0xFF, 0xDA};
    body.insert(body.end(), thumbnail.begin(), thumbnail.end());
    const Bytes withThumb = Insert(RemoveSegment(stream, app0), app0, Segment(0xE0, body));
    const Decoded d = DecodeWhole(withThumb);
    ASSERT_EQ(d.msg, 0);
    EXPECT_EQ(d.xRes, 72);
    EXPECT_EQ(d.pixels, DecodeWhole(stream).pixels);
}

// Each case is read in header-only and in decode mode. Where the expected header code is 1 and the
// decode code is -301, the fault only shows when parsing for decoding.
TEST(JpgMarkerReader, RefusedStreams)
{
    const Bytes colour = EncodePattern(32, 32, 3, 80, 2, 2, 2);
    const Bytes grey = EncodePattern(32, 32, 1, 80);
    struct Case {
        const char *what;
        Bytes stream;
        int32_t headerCode;  // header-only parse
        int32_t decodeCode;  // decode-mode parse
    };
    std::vector<Case> cases;
    const auto patched = [](Bytes s, size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            s[at++] = b;
        return s;
    };
    cases.push_back({"APP0 extension JFXX", patched(grey, Field(grey, 0xE0, 2), {'X', 'X'}), -301, -301});
    cases.push_back({"progressive frame", patched(grey, FindMarker(grey, 0xC0) + 1, {0xC2}), -4, -4});
    cases.push_back({"12-bit precision", patched(grey, Field(grey, 0xC0, 0), {12}), -4, -4});
    cases.push_back({"sampling factor 3", patched(colour, Field(colour, 0xC0, 7), {0x31}), -4, -4});
    cases.push_back({"sampling factor 0", patched(colour, Field(colour, 0xC0, 7), {0x20}), -4, -4});
    cases.push_back({"two components", patched(colour, Field(colour, 0xC0, 5), {2}), -4, -4});
    cases.push_back({"quantisation table 4 in the frame", patched(grey, Field(grey, 0xC0, 8), {4}), -301, -301});
    // The low byte of the DQT length becomes 68, while one 8-bit table needs 2 + 65 = 67.
    cases.push_back({"DQT length not 2 + 65 n", patched(grey, FindMarker(grey, 0xDB) + 3, {68}), -301, -301});
    cases.push_back({"DQT 16-bit precision", patched(grey, Field(grey, 0xDB, 0), {0x10}), -4, -4});
    cases.push_back({"DQT identifier 4", patched(grey, Field(grey, 0xDB, 0), {0x04}), -301, -301});
    cases.push_back({"DHT identifier 5", patched(grey, Field(grey, 0xC4, 0), {0x05}), -301, -301});
    cases.push_back({"DHT length past the data", patched(grey, FindMarker(grey, 0xC4) + 2, {0xFF, 0xF0}), -301, -301});
    // The code counts for lengths 1 to 3 become 3, 1, 2. Three codes of length 1 are more than the
    // two that fit.
    cases.push_back({"DHT over-subscribed", patched(grey, Field(grey, 0xC4, 1), {3, 1, 2}), 1, -301});
    // Counts of 200 and 200 give 400 values.
    cases.push_back({"DHT more than 256 values", patched(grey, Field(grey, 0xC4, 1), {200, 200}), -301, -301});
    // Scan body offsets are: component count 0, selector 1, DC/AC table byte 2, spectral start 3,
    // end 4, approximation byte 5.
    cases.push_back({"scan selects table 4", patched(grey, Field(grey, 0xDA, 2), {0x40}), -301, -301});
    cases.push_back({"scan selects an undefined table", patched(grey, Field(grey, 0xDA, 2), {0x22}), 1, -301});
    cases.push_back({"scan selects an undefined quantisation table",
                     patched(grey, Field(grey, 0xC0, 8), {3}), 1, -301});
    cases.push_back({"spectral selection", patched(grey, Field(grey, 0xDA, 3), {1}), -4, -4});
    cases.push_back({"successive approximation", patched(grey, Field(grey, 0xDA, 5), {0x10}), -4, -4});
    cases.push_back({"restart marker before the scan", Insert(grey, 2, {0xFF, 0xD0}), -301, -301});
    cases.push_back({"no frame header", RemoveSegment(grey, FindMarker(grey, 0xC0)), -4, -4});
    // Cut at the scan marker, so only headers remain.
    cases.push_back({"header only", Bytes(grey.begin(), grey.begin() + static_cast<long>(FindMarker(grey, 0xDA))),
                     1, -301});
    cases.push_back({"cut inside the frame header", Bytes(grey.begin(), grey.begin() + static_cast<long>(Field(grey, 0xC0, 3))),
                     -301, -301});
    cases.push_back({"no marker at all", Bytes(100, 0x11), -301, -301});
    for (const Case &c : cases) {
        EXPECT_EQ(Read(c.stream, true), c.headerCode) << c.what << " (header only)";
        EXPECT_EQ(Read(c.stream, false), c.decodeCode) << c.what;
    }
    // A null record is a parameter error, while a zero-length stream is damaged data.
    EXPECT_EQ(jpgReadJFIFInfo(nullptr, grey.data(), 10, true), JPGMsg_BadParameter);
    Record r;
    EXPECT_EQ(jpgReadJFIFInfo(r.p, grey.data(), 0, true), JPGMsg_DamagedData);
}
