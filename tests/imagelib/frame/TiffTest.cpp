// TIFF files: byte-exact heads, reading back, refused files.
#include "frame/tiff.h"

#include "frame/Public.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a little-endian 16-bit value at byte offset `at`; the caller must leave two bytes in
// range, as `ExpectDirectory` does by asserting the file size first.
uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const Bytes& b, size_t at)
{
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// Fills only the output mode, the output size and the input resolutions; every other field of the
// record stays zero from the value-initialisation.
NIDATA Describe(uint16_t mode, uint32_t width, uint32_t height, uint16_t xRes, uint16_t yRes)
{
    NIDATA ni{};
    ni.OutImage.OutMode = mode;
    ni.OutImage.ImageWidth = width;
    ni.OutImage.ImageHeight = height;
    ni.InImage.XRes = xRes;
    ni.InImage.YRes = yRes;
    return ni;
}

// One expected directory entry; `value` is either the datum itself or the file offset where it
// lives (e.g. 146 for the X resolution rational).
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// The header and the eleven directory entries, in file order.
void ExpectDirectory(const Bytes& f, const Entry (&expected)[11])
{
    // 168 bytes is the head alone: 8 header bytes, the 2-byte count, 11 x 12 entry bytes and a
    // 4-byte next-directory link (ending at 146), two 8-byte rationals (146..161) and 6 bytes for
    // three bits-per-sample shorts (162..167).
    ASSERT_GE(f.size(), 168u);
    EXPECT_EQ(f[0], 'I');
    EXPECT_EQ(f[1], 'I');
    EXPECT_EQ(U16(f, 2), 42);
    EXPECT_EQ(U32(f, 4), 8u);
    EXPECT_EQ(U16(f, 8), 11);
    for (int i = 0; i < 11; ++i) {
        const size_t at = 10 + 12 * i;
        EXPECT_EQ(U16(f, at), expected[i].tag) << i;
        EXPECT_EQ(U16(f, at + 2), expected[i].type) << i;
        EXPECT_EQ(U32(f, at + 4), expected[i].count) << i;
        EXPECT_EQ(U32(f, at + 8), expected[i].value) << i;
    }
    // 10 + 12 x 11 = 142: the next-directory link, zero because the file holds one image.
    EXPECT_EQ(U32(f, 142), 0u);
}

class Tiff : public ::testing::Test {
protected:
    Bytes Save(const void* data, NIDATA ni, const char* name = "t.tif")
    {
        // `SaveTif` takes a non-const pointer, hence the cast; the record is passed by value so
        // the caller's copy is never touched.
        SaveTif(const_cast<void*>(data), &ni, dir.file(name).c_str());
        return qtxtest::ReadFile(dir.file(name));
    }
    qtxtest::TempDir dir;
};

TEST_F(Tiff, GrayHead)
{
    uint8_t pixels[30];
    for (int i = 0; i < 30; ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    // Mode 2 is written as 8-bit, one sample, photometric 1; the strip holds 10 x 3 = 30 bytes at
    // offset 168.
    const Bytes f = Save(pixels, Describe(2, 10, 3, 300, 150));
    ASSERT_EQ(f.size(), 168u + 30);
    ExpectDirectory(f, {{254, 4, 1, 0}, {256, 4, 1, 10}, {257, 4, 1, 3}, {258, 3, 1, 8},
                        {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 168}, {277, 3, 1, 1},
                        {279, 4, 1, 30}, {282, 5, 1, 146}, {283, 5, 1, 154}});
    EXPECT_EQ(U32(f, 146), 300u);
    EXPECT_EQ(U32(f, 150), 1u);
    EXPECT_EQ(U32(f, 154), 150u);
    EXPECT_EQ(U32(f, 158), 1u);
    // In a gray file the bits-per-sample block is not used, and those six bytes stay zero.
    for (size_t i = 162; i < 168; ++i)
        EXPECT_EQ(f[i], 0);
    EXPECT_EQ(std::memcmp(f.data() + 168, pixels, 30), 0);
}

TEST_F(Tiff, ColourHead)
{
    const uint8_t pixels[24] = {1, 2, 3};
    const Bytes f = Save(pixels, Describe(4, 4, 2, 200, 200));
    ASSERT_EQ(f.size(), 168u + 24);
    ExpectDirectory(f, {{254, 4, 1, 0}, {256, 4, 1, 4}, {257, 4, 1, 2}, {258, 3, 3, 162},
                        {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, 1, 168}, {277, 3, 1, 3},
                        {279, 4, 1, 24}, {282, 5, 1, 146}, {283, 5, 1, 154}});
    // Three 8-bit shorts, little-endian, pointed to by the bits-per-sample entry with count 3.
    const uint8_t bits[6] = {8, 0, 8, 0, 8, 0};
    EXPECT_EQ(std::memcmp(f.data() + 162, bits, 6), 0);
}

TEST_F(Tiff, BlackAndWhiteHeadTakesWidthFromBytesPerLine)
{
    const uint8_t pixels[15] = {0xF0};
    // Width 999 is deliberately wrong: the written width must be 3 bytes x 8 = 24 pixels, with 3 x
    // 5 = 15 data bytes.
    NIDATA ni = Describe(1, 999, 5, 400, 400);
    ni.OutImage.BW.BytesPerLine = 3;
    const Bytes f = Save(pixels, ni);
    ASSERT_EQ(f.size(), 168u + 15);
    ExpectDirectory(f, {{254, 4, 1, 0}, {256, 4, 1, 24}, {257, 4, 1, 5}, {258, 3, 1, 1},
                        {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 168}, {277, 3, 1, 1},
                        {279, 4, 1, 15}, {282, 5, 1, 146}, {283, 5, 1, 154}});
}

TEST_F(Tiff, ReadingBackGivesTheSameImage)
{
    const struct { uint16_t mode; uint32_t width; uint8_t bits, samples, scanMode; } cases[] = {
        {1, 24, 1, 1, 1}, {2, 10, 8, 1, 2}, {4, 7, 24, 3, 4}};
    for (const auto& c : cases) {
        NIDATA ni = Describe(c.mode, c.width, 5, 300, 600);
        ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>(c.width / 8);
        // Bytes per packed row: 1 bit x 24 = 3, 8 x 10 = 10, 24 x 7 = 21 (rounded up to whole
        // bytes).
        const size_t row = (c.bits * c.width + 7) / 8;
        std::vector<uint8_t> pixels(row * 5);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 13 + c.mode);
        Save(pixels.data(), ni);

        NIDATA back{};
        void* image = nullptr;
        ASSERT_EQ(OpenTiff(dir.file("t.tif").c_str(), &back, &image), 0) << c.mode;
        EXPECT_EQ(back.InImage.Pixel, c.width);
        EXPECT_EQ(back.InImage.Line, 5u);
        EXPECT_EQ(back.InImage.BitsPerPixel, c.bits);
        EXPECT_EQ(back.InImage.SamplePerPixel, c.samples);
        EXPECT_EQ(back.InImage.ScanMode, c.scanMode);
        EXPECT_EQ(back.InImage.BytesPerLine, row);
        EXPECT_EQ(back.InImage.XRes, 300);
        EXPECT_EQ(back.InImage.YRes, 600);
        EXPECT_EQ(std::memcmp(image, pixels.data(), pixels.size()), 0);
        FreeMemory(image);
    }
}

// A hand-made file: one directory of entries (big- or little-endian).
class TiffBuilder {
public:
    explicit TiffBuilder(bool big) : big_(big)
    {
        Put16(big ? 0x4D4D : 0x4949);
        Put16(42);
        Put32(8);
    }
    TiffBuilder& Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        entries_.push_back({tag, type, count, value});
        return *this;
    }
    // The directory, then extra bytes (offsets are the caller's), then data.
    Bytes Build(const Bytes& extra = {})
    {
        Put16(static_cast<uint16_t>(entries_.size()));
        for (const auto& e : entries_) {
            Put16(e.tag);
            Put16(e.type);
            Put32(e.count);
            // A single SHORT sits in the first two bytes of the 4-byte value field in the file's
            // byte order, followed by two zero bytes.
            if (e.type == 3 && e.count == 1) {
                Put16(static_cast<uint16_t>(e.value));
                Put16(0);
            } else {
                Put32(e.value);
            }
        }
        // Zero next-directory link. `Build` appends to `bytes_`, so calling it twice would
        // duplicate the directory.
        Put32(0);
        bytes_.insert(bytes_.end(), extra.begin(), extra.end());
        return bytes_;
    }
    // Offset just past the directory, where `extra` bytes begin when `Build` is given them.
    size_t DirectoryEnd() const { return 8 + 2 + 12 * entries_.size() + 4; }
    void Put16(uint16_t v)
    {
        if (big_) { bytes_.push_back(v >> 8); bytes_.push_back(v & 0xFF); }
        else { bytes_.push_back(v & 0xFF); bytes_.push_back(v >> 8); }
    }
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (big_ ? 24 - 8 * i : 8 * i)));
    }
    Bytes bytes_;

private:
    bool big_;
    // `::Entry` names the namespace-scope struct; inside the class the plain name would mean the
    // `Entry` member function.
    std::vector<::Entry> entries_;
};

TEST_F(Tiff, BigEndianFileWithZeroDenominatorResolution)
{
    TiffBuilder b(true);
    b.Entry(256, 3, 1, 4).Entry(257, 4, 1, 2).Entry(258, 3, 1, 8).Entry(259, 3, 1, 1);
    // 7 entries: 8 + 2 + 84 + 4 = 98, so X resolution sits at 98, Y at 106 and the 4 x 2 gray
    // pixels at 114.
    const uint32_t extraAt = static_cast<uint32_t>(8 + 2 + 12 * 7 + 4);
    b.Entry(273, 4, 1, extraAt + 16).Entry(282, 5, 1, extraAt).Entry(283, 5, 1, extraAt + 8);
    TiffBuilder extra(true);
    // Drops the eight header bytes the constructor wrote, leaving only big-endian values.
    extra.bytes_.clear();
    extra.Put32(600); extra.Put32(2);   // 300 dpi
    // With a zero denominator the reader is expected to return the numerator (200) instead of
    // dividing.
    extra.Put32(200); extra.Put32(0);   // denominator 0: the numerator
    for (uint8_t i = 1; i <= 8; ++i) extra.bytes_.push_back(i);
    qtxtest::WriteFile(dir.file("mm.tif"), b.Build(extra.bytes_));

    NIDATA ni{};
    void* image = nullptr;
    ASSERT_EQ(OpenTiff(dir.file("mm.tif").c_str(), &ni, &image), 0);
    EXPECT_EQ(ni.InImage.Pixel, 4u);
    EXPECT_EQ(ni.InImage.Line, 2u);
    EXPECT_EQ(ni.InImage.XRes, 300);
    EXPECT_EQ(ni.InImage.YRes, 200);
    EXPECT_EQ(ni.InImage.ScanMode, 2);
    EXPECT_EQ(static_cast<uint8_t*>(image)[7], 8);
    FreeMemory(image);
}

TEST_F(Tiff, RefusedFiles)
{
    const auto open = [&](const Bytes& file) {
        qtxtest::WriteFile(dir.file("r.tif"), file);
        NIDATA ni{};
        // A non-null sentinel shows that a refused file leaves the caller's pointer as it was.
        void* image = reinterpret_cast<void*>(0x1);
        const int32_t r = OpenTiff(dir.file("r.tif").c_str(), &ni, &image);
        EXPECT_EQ(image, reinterpret_cast<void*>(0x1));
        return r;
    };
    EXPECT_EQ(open(TiffBuilder(false).Entry(256, 4, 1, 4).Entry(257, 4, 1, 4)
                       .Entry(259, 3, 1, 32773).Build()), -1);  // PackBits
    EXPECT_EQ(open(TiffBuilder(false).Entry(256, 4, 1, 1).Entry(257, 4, 1, 4).Build()), -1);
    EXPECT_EQ(open({'I', 'I', 42}), -1);                               // short header
    EXPECT_EQ(open({'X', 'X', 42, 0, 8, 0, 0, 0}), -1);                // no byte-order mark
    // width x height x depth beyond 32 bits
    EXPECT_EQ(open(TiffBuilder(false).Entry(256, 4, 1, 0x40000000).Entry(257, 4, 1, 0x10)
                       .Entry(258, 3, 1, 8).Build()), -1);
    NIDATA ni{};
    void* image = nullptr;
    EXPECT_EQ(OpenTiff(dir.file("missing.tif").c_str(), &ni, &image), -1);
}

TEST_F(Tiff, ShortDataLeavesTheRestZero)
{
    TiffBuilder b(false);
    b.Entry(256, 4, 1, 4).Entry(257, 4, 1, 2).Entry(258, 3, 1, 8);
    // 4 entries put the data at 8 + 2 + 48 + 4 = 62, but only 3 of the 8 image bytes follow.
    b.Entry(273, 4, 1, static_cast<uint32_t>(8 + 2 + 12 * 4 + 4));
    qtxtest::WriteFile(dir.file("s.tif"), b.Build({9, 9, 9}));
    NIDATA ni{};
    void* image = nullptr;
    ASSERT_EQ(OpenTiff(dir.file("s.tif").c_str(), &ni, &image), 0);
    const auto* p = static_cast<uint8_t*>(image);
    EXPECT_EQ(p[2], 9);
    // The first byte beyond the file's data; it and every later byte read as zero.
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[7], 0);
    FreeMemory(image);
}

TEST(TiffByteOrder, ToLowOrderByteReverses)
{
    uint8_t b[4] = {1, 2, 3, 4};
    // Reverses the bytes in place, so {1, 2, 3, 4} becomes {4, 3, 2, 1}.
    ToLowOrderByte(b, 4);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[3], 1);
    // The test expects a little-endian host.
    EXPECT_EQ(LFIsBigEndian(), 0);
}

}  // namespace
