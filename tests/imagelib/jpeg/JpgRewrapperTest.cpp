// The JFIF re-wrapper: pieces joined into one stream libjpeg reads.
#include <gtest/gtest.h>

#include <cstring>

#include "JpgTestSupport.h"
#include "jpeg/JpgRewrapper.h"
#include "jpeg/JpgStandardTables.h"

using namespace jpgtest;

namespace {

// Owns one re-wrapper state for the length of a test: its destructor hands info to jpgJFIFFree.
// Stream copies the first lLength bytes of pStream.
struct Wrap {
    JPGJfifWrapInfo info{};
    ~Wrap() { jpgJFIFFree(&info); }
    Bytes Stream() const { return Bytes(info.pStream, info.pStream + info.lLength); }
};

// Counts every position where 0xFF is followed by marker, so a matching byte pair inside a
// segment's payload would count too. The loop stops one byte short of the end so s[i + 1] stays in
// range; an empty stream gives 0.
int Count(const Bytes &s, uint8_t marker)
{
    int n = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        n += s[i] == 0xFF && s[i + 1] == marker;
    return n;
}

// Makes count libjpeg streams 64 pixels wide and lines tall at quality 80. Colour pieces get 2x2
// luma sampling (16 x 16 MCUs) and grey pieces 1x1; TestPattern's last argument 11 + i differs for
// each piece.
std::vector<Bytes> Pieces(int components, int count, int lines)
{
    std::vector<Bytes> pieces;
    for (int i = 0; i < count; ++i) {
        qtxtest::JpegEncodeOptions o;
        o.quality = 80;
        o.h_samp[0] = o.v_samp[0] = components == 3 ? 2 : 1;
        pieces.push_back(qtxtest::EncodeJpeg(qtxtest::TestPattern(64, lines, components, 11 + i), o));
    }
    return pieces;
}

// The pieces' pictures one under the other, as libjpeg decodes them.
qtxtest::RawImage Stacked(const std::vector<Bytes> &pieces)
{
    // Width and components come from each piece in turn, so all pieces are taken to share them.
    // Heights add up and the rows are appended in piece order.
    qtxtest::RawImage all;
    for (const Bytes &p : pieces) {
        const qtxtest::RawImage img = OracleExpected(p);
        all.width = img.width;
        all.components = img.components;
        all.height += img.height;
        all.pixels.insert(all.pixels.end(), img.pixels.begin(), img.pixels.end());
    }
    return all;
}

}  // namespace

TEST(JpgRewrapper, CompletePiecesJoinedByRestartMarkers)
{
    for (const int components : {3, 1}) {
        const std::vector<Bytes> pieces = Pieces(components, 3, 16);
        Wrap w;
        // Any non-zero value asks for restart markers. Three pieces give two joins, so RST0 and
        // RST1 each appear once.
        w.info.lRestartInterval = 1;  // set: the interval is computed from the pieces
        w.info.lHeight = 48;
        w.info.lXDensity = w.info.lYDensity = 300;
        for (size_t i = 0; i < pieces.size(); ++i)
            ASSERT_EQ(jpgJFIFWrite(&w.info, pieces[i].data(), static_cast<int32_t>(pieces[i].size()), 0), JPGMsg_Ok);
        ASSERT_EQ(jpgJFIFWrite(&w.info, nullptr, 0, 1), JPGMsg_Ok);
        const Bytes s = w.Stream();
        EXPECT_EQ(Count(s, 0xD8), 1);
        EXPECT_EQ(Count(s, 0xD9), 1);
        EXPECT_EQ(Count(s, 0xD0), 1);
        EXPECT_EQ(Count(s, 0xD1), 1);
        const size_t dri = FindMarker(s, 0xDD);
        ASSERT_NE(dri, std::string::npos);
        // The DRI payload's interval sits at dri + 4 and dri + 5, after the marker and the length.
        // A colour piece is 64 / 16 = 4 MCUs across and one MCU row tall. A grey piece is 8 MCUs
        // across and 2 rows tall, which makes 16.
        const int mcus16Lines = components == 3 ? 4 : 16;  // 64 wide: 4 MCUs of 16 x 16, or 8 x 2 of 8 x 8
        EXPECT_EQ((s[dri + 4] << 8) | s[dri + 5], mcus16Lines);
        const qtxtest::RawImage expected = Stacked(pieces);
        ASSERT_EQ(expected.height, 48);
        const qtxtest::JpegDecodeResult lib = qtxtest::DecodeJpeg(s, {true, true});
        ASSERT_TRUE(lib.ok) << lib.error;
        EXPECT_EQ(lib.warnings, 0);
        EXPECT_EQ(qtxtest::YCbCrToRgbFixed12(lib.image).pixels, expected.pixels);
        const Decoded ours = DecodeWhole(s);
        ASSERT_EQ(ours.msg, 0);
        EXPECT_EQ(ours.pixels, expected.pixels);
        // xRes comes from lXDensity set above.
        EXPECT_EQ(ours.xRes, 300);
    }
}

TEST(JpgRewrapper, WithoutRestartIntervalPiecesJoinWithoutMarkers)
{
    // info is left zero, so lRestartInterval is 0 and the pieces are written back to back with no
    // RST or DRI segment.
    const std::vector<Bytes> pieces = Pieces(1, 3, 16);
    Wrap w;
    for (const Bytes &p : pieces)
        ASSERT_EQ(jpgJFIFWrite(&w.info, p.data(), static_cast<int32_t>(p.size()), 0), JPGMsg_Ok);
    ASSERT_EQ(jpgJFIFWrite(&w.info, nullptr, 0, 1), JPGMsg_Ok);
    const Bytes s = w.Stream();
    EXPECT_EQ(Count(s, 0xD8), 1);
    EXPECT_EQ(Count(s, 0xD9), 1);
    for (uint8_t m = 0xD0; m <= 0xD7; ++m)
        EXPECT_EQ(Count(s, m), 0);
    EXPECT_EQ(FindMarker(s, 0xDD), std::string::npos);
    // The scan data of all three, one after the other.
    Bytes joined;
    for (const Bytes &p : pieces) {
        const Bytes e = qtxtest::EntropyData(p);
        joined.insert(joined.end(), e.begin(), e.end());
    }
    EXPECT_EQ(qtxtest::EntropyData(s), joined);
    EXPECT_TRUE(qtxtest::ReadCoefficients(s).ok);
}

TEST(JpgRewrapper, FirstPieceLosesItsApplicationAndCommentSegments)
{
    const Bytes plain = Pieces(3, 1, 16)[0];
    // Both segments go in at offset 2, just after SOI, so APP1 ends up ahead of COM. Writing the
    // single piece with the last argument 1 also ends the stream.
    Bytes piece = Insert(plain, 2, Segment(0xFE, {'h', 'i'}));
    piece = Insert(piece, 2, Segment(0xE1, {'E', 'x', 'i', 'f', 0, 0}));
    Wrap w;
    ASSERT_EQ(jpgJFIFWrite(&w.info, piece.data(), static_cast<int32_t>(piece.size()), 1), JPGMsg_Ok);
    const Bytes s = w.Stream();
    EXPECT_EQ(Count(s, 0xE0), 1) << "only the re-wrapper's own APP0";
    EXPECT_EQ(Count(s, 0xE1), 0);
    EXPECT_EQ(Count(s, 0xFE), 1) << "only the re-wrapper's own comment";
    // Quantisation and Huffman segments pass through in the same number. Only the APP and COM
    // segments are replaced.
    EXPECT_EQ(Count(s, 0xDB), Count(piece, 0xDB));
    EXPECT_EQ(Count(s, 0xC4), Count(piece, 0xC4));
    EXPECT_EQ(Count(s, 0xC0), 1);
    EXPECT_EQ(DecodeWhole(s).pixels, DecodeWhole(plain).pixels);
}

TEST(JpgRewrapper, BareScanDataGetsABuiltHeader)
{
    // libjpeg's scan data with the standard tables, re-wrapped.
    qtxtest::JpegEncodeOptions o;
    o.quality = 75;
    o.h_samp[0] = o.v_samp[0] = 2;
    const qtxtest::RawImage picture = qtxtest::TestPattern(64, 32, 3, 4);
    const Bytes original = qtxtest::EncodeJpeg(picture, o);
    // Only the quantisation tables of libjpeg's stream are taken. The header is rebuilt from them
    // and the info fields, and the scan data is fed in bare.
    const qtxtest::JpegCoefficients tables = qtxtest::ReadCoefficients(original);
    uint8_t luma[64], chroma[64];
    for (int k = 0; k < 64; ++k) {
        luma[k] = static_cast<uint8_t>(tables.quant_tables[0][k]);
        chroma[k] = static_cast<uint8_t>(tables.quant_tables[1][k]);
    }
    Bytes scan = qtxtest::EntropyData(original);
    Wrap w;
    w.info.lBitsPerPixel = 24;
    w.info.lSampling = 48;
    w.info.lWidth = 64;
    w.info.lHeight = 32;
    w.info.pLuminanceTable = luma;
    w.info.pChrominanceTable = chroma;
    ASSERT_EQ(jpgJFIFWrite(&w.info, scan.data(), static_cast<int32_t>(scan.size()), 1), JPGMsg_Ok);
    const Bytes s = w.Stream();
    const size_t firstDqt = FindMarker(s, 0xDB);
    ASSERT_NE(firstDqt, std::string::npos);
    // The byte after a DQT segment's length holds its precision and destination, so 1 means
    // destination 1 comes first.
    EXPECT_EQ(s[firstDqt + 4], 1) << "chrominance table first";
    EXPECT_EQ(Count(s, 0xDB), 2);
    EXPECT_EQ(Count(s, 0xC4), 4);
    const size_t sof = FindMarker(s, 0xC0);
    // In SOF, offset 11 is the first component's sampling byte (after marker, length, precision,
    // height, width, count and component id). Offset 4 of SOS is the scan's component count.
    EXPECT_EQ(s[sof + 11], 0x22);
    EXPECT_EQ(s[FindMarker(s, 0xDA) + 4], 3);
    EXPECT_EQ(DecodeWhole(s).pixels, DecodeWhole(original).pixels);
    EXPECT_EQ(OracleExpected(s).pixels, OracleExpected(original).pixels);

    Wrap missing;
    missing.info.lBitsPerPixel = 8;
    missing.info.lWidth = 64;
    // A non-final write of bare data is accepted without tables. The missing luminance table is
    // reported only when the final call builds the header.
    ASSERT_EQ(jpgJFIFWrite(&missing.info, scan.data(), static_cast<int32_t>(scan.size()), 0), JPGMsg_Ok);
    EXPECT_EQ(jpgJFIFWrite(&missing.info, nullptr, 0, 1), JPGMsg_BadParameter) << "no luminance table";
}

TEST(JpgRewrapper, BuffersGrowByThePieceAndSuppliedOnesDoNot)
{
    // Pieces larger than the 2 MiB growth step.
    const Bytes big(3 * 1024 * 1024, 0x5A);
    Wrap w;
    w.info.lRestartInterval = 1;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(jpgJFIFWrite(&w.info, big.data(), static_cast<int32_t>(big.size()), 0), JPGMsg_Ok) << i;
    // The expected length counts 1024 bytes ahead of the data and two bytes more with each piece.
    EXPECT_EQ(w.info.lLength, 1024 + 3 * (3 * 1024 * 1024 + 2));
    EXPECT_LT(w.info.lLength, w.info.lCapacity);

    std::vector<uint8_t> block(4096);
    Wrap supplied;
    supplied.info.pStream = block.data();
    supplied.info.lCapacity = static_cast<int32_t>(block.size());
    const Bytes piece(2000, 0x11);
    ASSERT_EQ(jpgJFIFWrite(&supplied.info, piece.data(), 2000, 0), JPGMsg_Ok);
    // A supplied buffer is not grown. The second 2000-byte piece exceeds its 4096 bytes, and the
    // call answers WrongSequence rather than reallocating.
    EXPECT_EQ(jpgJFIFWrite(&supplied.info, piece.data(), 2000, 0), JPGMsg_WrongSequence);

    Wrap bad;
    bad.info.lRestartInterval = -2;
    EXPECT_EQ(jpgJFIFWrite(&bad.info, piece.data(), 10, 0), JPGMsg_BadParameter);
    EXPECT_EQ(jpgJFIFWrite(nullptr, piece.data(), 10, 0), JPGMsg_BadParameter);
    Wrap early;
    // A final call with no piece written leaves nothing to build a header from.
    EXPECT_EQ(jpgJFIFWrite(&early.info, nullptr, 0, 1), JPGMsg_BadParameter) << "nothing to build a header for";
}

TEST(JpgRewrapper, RestartIntervalOfLines)
{
    int32_t interval = -1;
    EXPECT_EQ(jpgJFIFGetDRI(16, 24, 1000, 16, &interval), JPGMsg_Ok);
    EXPECT_EQ(interval, 63 * 2);
    EXPECT_EQ(jpgJFIFGetDRI(32, 24, 1000, 16, &interval), JPGMsg_Ok);
    EXPECT_EQ(interval, 1 * 125);
    EXPECT_EQ(jpgJFIFGetDRI(48, 24, 1000, 32, &interval), JPGMsg_Ok);
    EXPECT_EQ(interval, 63 * 2);
    EXPECT_EQ(jpgJFIFGetDRI(48, 8, 1000, 16, &interval), JPGMsg_Ok);
    EXPECT_EQ(interval, 125 * 2);
    // A rejected call here leaves interval at 0.
    EXPECT_EQ(jpgJFIFGetDRI(0, 8, 1000, 24, &interval), JPGMsg_BadParameter);
    EXPECT_EQ(interval, 0);
    EXPECT_EQ(jpgJFIFGetDRI(0, 1, 1000, 16, &interval), JPGMsg_NotSupported);
    EXPECT_EQ(jpgJFIFGetDRI(8, 24, 1000, 16, &interval), JPGMsg_BadParameter);
    EXPECT_EQ(jpgJFIFGetDRI(0, 8, 65535, 80, &interval), JPGMsg_BadParameter) << "more than 65535 MCUs";
    // The test expects 8192 * 10 in interval even though the call fails.
    EXPECT_EQ(interval, 8192 * 10);
}
