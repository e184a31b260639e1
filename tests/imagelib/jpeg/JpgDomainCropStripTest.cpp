// JPGKWJpegCropStrip: a side's document box handed out chunk by chunk:
// chunks above the box skipped, statuses while rows remain and after the
// last, and JPEG chunks whose 128-row strips cross chunk boundaries giving
// what raw chunks of the same rows give.
#include <gtest/gtest.h>

#include <cstring>

#include "JpgCropTestSupport.h"
#include "jpeg/JpgDecoderState.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderState.h"

using namespace croptest;

namespace {

constexpr int kDpi = 150;

// Rows [first, first + count) of a page.
Bytes RowsOf(const qtxtest::RawImage& page, const JpgCropBox& box, int first, int count)
{
    const qtxtest::RawImage cut = Cut(page, {first, box.left, box.right, first + count});
    return cut.pixels;
}

}  // namespace

// Three chunks of 100 rows; the document's rows 130..289 give the box rows
// 128..290 (two half windows above, one below at 150 dpi), columns 59..260.
TEST(JpgDomainCropStrip, SkipsChunksAboveTheBoxAndEndsWithStatusZero)
{
    const qtxtest::RawImage page =
        ToRawImage(FlatDocumentPage(24, 300, 300, {60, 130, 260, 290}, kDpi));
    const JpgCropBox box{128, 59, 261, 291};
    JPGCropSide side = MakeSide(page, {100, 100, 100}, false, kDpi);

    Strip s = NextStrip(&side, true, false);
    ASSERT_EQ(s.msg, ERR_SUCCESS);
    EXPECT_EQ(s.status, SS_MORESTRIPS);
    EXPECT_EQ(side.nCropTop, box.top);
    EXPECT_EQ(side.nCropLeft, box.left);
    EXPECT_EQ(side.nCropRight, box.right);
    EXPECT_EQ(side.nCropBottom, box.bottom);
    EXPECT_EQ(s.width, box.right - box.left);
    EXPECT_EQ(s.height, box.bottom - box.top);
    EXPECT_EQ(s.bytesPerLine, 3 * s.width);
    ASSERT_EQ(s.rows, 200 - box.top);  // the box rows of the second chunk
    EXPECT_TRUE(s.data == RowsOf(page, box, box.top, s.rows));
    EXPECT_EQ(side.nOutLine, 200);

    s = NextStrip(&side, true, false);
    ASSERT_EQ(s.msg, ERR_SUCCESS);
    EXPECT_EQ(s.status, SS_SUCCESS);
    ASSERT_EQ(s.rows, box.bottom - 200);
    EXPECT_TRUE(s.data == RowsOf(page, box, 200, s.rows));
    EXPECT_EQ(side.nOutLine, side.nImageHeight);

    s = NextStrip(&side, true, false);
    EXPECT_EQ(s.msg, ERR_SUCCESS);
    EXPECT_EQ(s.status, SS_SUCCESS);
    EXPECT_EQ(s.rows, 0);
    EXPECT_TRUE(s.data.empty());

    // Without cropping every chunk goes out whole, limited to 64 rows a strip.
    side.nOutLine = 0;
    int rows = 0;
    for (int call = 0; call < 10; ++call) {
        s = NextStrip(&side, false, false, 64);
        ASSERT_EQ(s.msg, ERR_SUCCESS);
        EXPECT_TRUE(s.data == RowsOf(page, {0, 0, 300, 300}, rows, s.rows));
        rows += s.rows;
        if (s.status == SS_SUCCESS)
            break;
        EXPECT_EQ(s.status, SS_MORESTRIPS);
    }
    EXPECT_EQ(rows, 300);
    FreeSide(&side);
}

// JPEG chunks above the box are never decoded on the way to it: with the
// first chunk's stream spoilt after the box was found, the hand-out from
// a row of that chunk still gives the second chunk's box rows.
TEST(JpgDomainCropStrip, JpegChunksAboveTheBoxAreNotDecoded)
{
    const qtxtest::RawImage page =
        ToRawImage(FlatDocumentPage(8, 300, 300, {60, 130, 260, 290}, kDpi));
    JPGCropSide side = MakeSide(page, {100, 100, 100}, true, kDpi);
    const Strip first = NextStrip(&side, true, false);
    ASSERT_EQ(first.msg, ERR_SUCCESS);
    ASSERT_GT(side.nCropTop, 100);
    ASSERT_EQ(first.rows, 200 - side.nCropTop);

    side.pFirst->nImageSize = 2;  // SOI only
    side.nOutLine = 1;
    const Strip again = NextStrip(&side, true, false);
    ASSERT_EQ(again.msg, ERR_SUCCESS);
    EXPECT_EQ(again.status, SS_MORESTRIPS);
    EXPECT_TRUE(again.data == first.data);
    FreeSide(&side);
}

TEST(JpgDomainCropStrip, Refusals)
{
    const qtxtest::RawImage page = ToRawImage(FlatDocumentPage(8, 64, 64, {8, 8, 56, 56}, kDpi));
    JPGCropSide side = MakeSide(page, {64}, false, kDpi);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    int32_t rows = 0, width = 0, height = 0, bytesPerLine = 0;
    LF_STATUS status = 0;
    EXPECT_EQ(JPGKWJpegCropStrip(1, 1, 0, nullptr, 0, 0, 44, &out, &size, &rows, &width, &height,
                                 &bytesPerLine, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(JPGKWJpegCropStrip(0, 1, 0, &side, 0, 0, 44, &out, &size, &rows, &width, &height,
                                 &bytesPerLine, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(JPGKWJpegCropStrip(1, 1, 0, &side, 1, 0, 0x40, &out, &size, &rows, &width, &height,
                                 &bytesPerLine, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    side.nImageWidthStep = 63;
    EXPECT_EQ(JPGKWJpegCropStrip(1, 1, 0, &side, 0, 0, 44, &out, &size, &rows, &width, &height,
                                 &bytesPerLine, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    side.nImageWidthStep = 64;
    // Rows the chain does not hold.
    side.nImageHeight = 100;
    EXPECT_EQ(JPGKWJpegCropStrip(1, 1, 0, &side, 0, 0, 44, &out, &size, &rows, &width, &height,
                                 &bytesPerLine, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(side.nOutLine, 0);
    EXPECT_EQ(out, nullptr);
    FreeSide(&side);
}

// JPEG chunks of 1000 rows: the histogram pass's 128-row strips cross chunk
// boundaries at rows that are no multiple of 16. The box and the rows match
// a raw side holding the decoded rows in chunks of other heights; JPEG
// output strips decode cleanly to their rows.
TEST(JpgDomainCropStrip, JpegChunksMatchRawChunksOfTheDecodedRows)
{
    lftest::TestPage drawn = FlatDocumentPage(24, 300, 2600, {50, 200, 250, 2400}, kDpi);
    for (int y = 300; y < 2300; y += 150)
        drawn.Fill({80, y, 220, y + 30}, static_cast<uint8_t>(30 + y % 180));
    const qtxtest::RawImage page = ToRawImage(drawn);
    JPGCropSide jpegSide = MakeSide(page, {1000, 1000, 600}, true, kDpi);

    qtxtest::RawImage decoded = page;
    decoded.pixels.clear();
    for (const JPGCropNode* n = jpegSide.pFirst; n != nullptr; n = n->pNext) {
        const qtxtest::RawImage chunk = DecodeOwn(Bytes(n->pMemory, n->pMemory + n->nImageSize));
        decoded.pixels.insert(decoded.pixels.end(), chunk.pixels.begin(), chunk.pixels.end());
    }
    JPGCropSide rawSide = MakeSide(decoded, {1300, 1300}, false, kDpi);

    Bytes fromJpeg, fromRaw;
    for (JPGCropSide* side : {&jpegSide, &rawSide}) {
        Bytes& rows = side == &jpegSide ? fromJpeg : fromRaw;
        for (int call = 0; call < 10; ++call) {
            const Strip s = NextStrip(side, true, false);
            ASSERT_EQ(s.msg, ERR_SUCCESS);
            rows.insert(rows.end(), s.data.begin(), s.data.end());
            if (s.status == SS_SUCCESS)
                break;
            EXPECT_EQ(s.status, SS_MORESTRIPS);
        }
    }
    EXPECT_EQ(jpegSide.nCropTop, rawSide.nCropTop);
    EXPECT_EQ(jpegSide.nCropLeft, rawSide.nCropLeft);
    EXPECT_EQ(jpegSide.nCropRight, rawSide.nCropRight);
    EXPECT_EQ(jpegSide.nCropBottom, rawSide.nCropBottom);
    const JpgCropBox box{jpegSide.nCropTop, jpegSide.nCropLeft, jpegSide.nCropRight,
                         jpegSide.nCropBottom};
    EXPECT_LE(box.top, 200);
    EXPECT_GE(box.bottom, 2400);
    EXPECT_TRUE(fromJpeg == Cut(decoded, box).pixels);
    EXPECT_TRUE(fromRaw == fromJpeg);

    jpegSide.nOutLine = 0;
    int rows = 0;
    for (int call = 0; call < 10; ++call) {
        const Strip s = NextStrip(&jpegSide, true, true);
        ASSERT_EQ(s.msg, ERR_SUCCESS);
        EXPECT_EQ(s.bytesPerLine, 0);
        const qtxtest::JpegDecodeResult oracle = qtxtest::DecodeJpeg(s.data);
        ASSERT_TRUE(oracle.ok) << oracle.error;
        EXPECT_EQ(oracle.warnings, 0);
        EXPECT_EQ(oracle.image.width, box.right - box.left);
        EXPECT_EQ(oracle.image.height, s.rows);
        rows += s.rows;
        if (s.status == SS_SUCCESS)
            break;
    }
    EXPECT_EQ(rows, box.bottom - box.top);
    EXPECT_FALSE(jpgHasDecoderState());
    EXPECT_FALSE(jpgHasEncoderState());
    FreeSide(&jpegSide);
    FreeSide(&rawSide);
}
