// PBM output of a 1-bit page: header, black as set bits, padding cleared.
#include "PnmWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::vector<uint8_t> Bytes(const std::string& header, std::initializer_list<uint8_t> body)
{
    std::vector<uint8_t> v(header.begin(), header.end());
    v.insert(v.end(), body);
    return v;
}

}  // namespace

TEST(PnmWriter, PbmTurnsWhiteBitsIntoPaperAndClearsPadding)
{
    // 10 x 2, rows of 3 bytes (one spare): row 0 white but pixel 0 and 9
    // black, row 1 black but pixel 8 white; the padding bits set.
    qtxtest::Bitmap b;
    b.width = 10;
    b.height = 2;
    b.bytesPerLine = 3;
    b.bits = {0x7F, 0xBF, 0xAA, 0x00, 0x80 | 0x3F, 0x55};
    EXPECT_EQ(qtxtest::EncodePbm(b), Bytes("P4\n10 2\n", {0x80, 0x40, 0xFF, 0x40}));
}

TEST(PnmWriter, PbmRefusesABitmapShorterThanItsSize)
{
    qtxtest::Bitmap b;
    b.width = 9;
    b.height = 2;
    b.bytesPerLine = 1;  // needs 2
    b.bits.assign(4, 0xFF);
    EXPECT_THROW(qtxtest::EncodePbm(b), std::invalid_argument);
    b.bytesPerLine = 2;
    b.bits.assign(3, 0xFF);  // needs 4
    EXPECT_THROW(qtxtest::EncodePbm(b), std::invalid_argument);
}
