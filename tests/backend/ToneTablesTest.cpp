// The tone curve and the job's tone tables.
#include "ToneCurve.h"
#include "ToneTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The table is filled with 0xEE first so any entry BuildGammaTable leaves unwritten shows up;
// gamma is in hundredths, so 100 is 1.0 and 180 is 1.8.
std::vector<uint8_t> Curve(int brightness, int contrast, int highlight, int shadow, int gamma)
{
    std::vector<uint8_t> table(256, 0xEE);
    BuildGammaTable(table.data(), brightness, contrast, highlight, shadow, gamma);
    return table;
}

std::vector<uint8_t> Identity()
{
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);
    return table;
}

// Brightness 0, contrast 0, highlight 255, shadow 0 and gamma 1.0 leave every level as it is.
TEST(ToneCurve, NeutralSettingsAreTheIdentity)
{
    EXPECT_EQ(Curve(0, 0, 255, 0, 100), Identity());
}

TEST(ToneCurve, LowestContrastSqueezesToTheMiddle)
{
    // Contrast -100 % is -127: S[i] = i × 1 ÷ 255 + 127.
    std::vector<uint8_t> table = Curve(0, -127, 255, 0, 100);
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(table[i], 127) << i;
    EXPECT_EQ(table[255], 128);
}

TEST(ToneCurve, HighestContrastIsASteepRamp)
{
    // d = 127: entries below 127 are black, from 128 on white.
    std::vector<uint8_t> table = Curve(0, 127, 255, 0, 100);
    EXPECT_EQ(table[126], 0);
    EXPECT_EQ(table[127], 0);
    EXPECT_EQ(table[128], 255);
}

// Brightness adds to each level and clamps: +100 takes 0 to 100 and 155 to 255; −100 takes 50 to
// −50, clamped to 0, and 255 to 155.
TEST(ToneCurve, BrightnessClampsAtBothEnds)
{
    std::vector<uint8_t> up = Curve(100, 0, 255, 0, 100);
    EXPECT_EQ(up[0], 100);
    EXPECT_EQ(up[155], 255);
    EXPECT_EQ(up[200], 255);
    std::vector<uint8_t> down = Curve(-100, 0, 255, 0, 100);
    EXPECT_EQ(down[50], 0);
    EXPECT_EQ(down[255], 155);
}

// With gamma 0 every entry, 255 included, is 0.
TEST(ToneCurve, GammaZeroIsBlack)
{
    EXPECT_EQ(Curve(0, 0, 255, 0, 0), std::vector<uint8_t>(256, 0));
}

TEST(ToneCurve, DefaultCurveOfColourPages)
{
    // Shadow 16 and highlight 180 stretch the range, gamma 1.8 lifts it.
    std::vector<uint8_t> table = Curve(0, 0, 180, 16, 180);
    // Levels at or below the shadow become 0 and those at or above the highlight 255, and the
    // whole curve never falls.
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[16], 0);
    EXPECT_EQ(table[180], 255);
    EXPECT_EQ(table[255], 255);
    // 98 stretches to 82 × 255 ÷ 164 = 127; 255 × (127 ÷ 255)^(1 ÷ 1.8) = 173.1.
    EXPECT_EQ(table[98], 173);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(table[i], table[i - 1]);
}

// The option vectors of all four rows start as the identity; value-initialisation zeroes the rest
// of the scanner.
Kwellan_Scanner *NewScanner()
{
    Kwellan_Scanner *s = new Kwellan_Scanner();
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            s->gamma_table[k][i] = i;
    return s;
}

// For colour with neutral options, grey row 0 stays the identity, rows 1 to 3 get the default
// curve (0, 0, 180, 16, 180), and the second argument is filled with identity rows.
TEST(JobToneTables, NeutralOptionsGiveTheDefaultCurveForColour)
{
    g_bNewKwApi = 1;
    Kwellan_Scanner *s = NewScanner();
    s->c_mode = KW_TRUECOLOR;
    uint8_t identity[4][256];
    BuildJobToneTables(s, identity);
    std::vector<uint8_t> defaults = Curve(0, 0, 180, 16, 180);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(s->GammaTable_bak[0][i], i);  // grey: brightness and contrast only
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(s->GammaTable_bak[k][i], defaults[i]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(identity[k][i], i);
    }
    delete s;
}

// Each colour byte goes through the brightness curve, then the default curve, then its channel
// vector, then the intensity vector in row 0; grey row 0 gets only the brightness curve.
TEST(JobToneTables, ChannelVectorsPassThroughTheIntensityVector)
{
    g_bNewKwApi = 1;
    Kwellan_Scanner *s = NewScanner();
    s->c_mode = KW_TRUECOLOR;
    for (int i = 0; i < 256; ++i) {
        s->gamma_table[1][i] = 255 - i;        // red inverted
        s->gamma_table[0][i] = i < 128 ? 0 : i; // intensity cuts the dark half
    }
    // An option entry above 255 is clamped to 255 before the intensity vector applies.
    s->gamma_table[2][10] = 400;  // out of range: clamped
    s->val[OPT_BRIGHTNESS].w = SANE_FIX(10.0);
    uint8_t identity[4][256];
    BuildJobToneTables(s, identity);
    // 10 % of 127 is 12.7, taken as 12.
    std::vector<uint8_t> levels = Curve(12, 0, 255, 0, 100);  // 10 % of 127
    std::vector<uint8_t> defaults = Curve(0, 0, 180, 16, 180);
    for (int i = 0; i < 256; ++i) {
        int v = defaults[levels[i]];
        int red = 255 - v;
        EXPECT_EQ(s->GammaTable_bak[1][i], red < 128 ? 0 : red) << i;
        // Green's entry 10 is clamped to 255, which intensity keeps.
        int green = v == 10 ? 255 : v < 128 ? 0 : v;
        EXPECT_EQ(s->GammaTable_bak[2][i], green) << i;
        EXPECT_EQ(s->GammaTable_bak[0][i], levels[i]) << i;  // no intensity vector for grey
    }
    delete s;
}

// With the legacy interface and line-art, the colour rows get no default curve and stay the
// identity.
TEST(JobToneTables, LegacyLineArtHasNoDefaultCurve)
{
    g_bNewKwApi = 0;
    Kwellan_Scanner *s = NewScanner();
    s->c_mode = KW_THRESHOLDED;
    uint8_t identity[4][256];
    BuildJobToneTables(s, identity);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(s->GammaTable_bak[1][i], i);
    g_bNewKwApi = 1;
    delete s;
}

// The page handed out in pieces of the given sizes (repeated), through
// the page's tone.
std::vector<uint8_t> HandOut(const Kwellan_Scanner *s, const std::vector<uint8_t> &page, size_t bytes,
                             const std::vector<uint32_t> &pieces)
{
    // Prefilled with 0xA5, so a byte CopyToned never writes is caught by the comparison.
    std::vector<uint8_t> out(bytes, 0xA5);
    size_t at = 0;
    // Pieces are used in turn, repeating, and the last one is cut to what is left of the page.
    for (size_t n = 0; at < bytes; ++n) {
        uint32_t size = static_cast<uint32_t>(std::min<size_t>(pieces[n % pieces.size()], bytes - at));
        // Passing the offset lets CopyToned pick each byte's row from its position in the page,
        // not in the piece.
        CopyToned(s, out.data() + at, page.data() + at, at, size);
        at += size;
    }
    return out;
}

// The tone step against a lookup of every byte through its row, over
// pages of whole pixels and with bytes of a partial pixel at the end,
// handed out in pieces that start at every byte of a pixel pair.
struct ToneCase {
    const char *name;
    uint16_t bitsPerPixel;
    uint32_t width, height, bytesPerLine;
    int changedRows;  // rows 1-3 (colour) or row 0 (grey) given curves, from the first
};

class ToneStep : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneStep, EveryByteThroughItsRow)
{
    // Every row starts as the identity; the first changedRows rows then get distinct curves: red
    // inverted, green halved, and the third formula, taken modulo 256, for blue or grey.
    const ToneCase &c = GetParam();
    Kwellan_Scanner *s = NewScanner();
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            s->GammaTable_bak[k][i] = static_cast<uint8_t>(i);
    const bool colour = c.bitsPerPixel == 24;
    for (int r = 0; r < c.changedRows; ++r) {
        int k = colour ? 1 + r : 0;
        for (int i = 0; i < 256; ++i)
            s->GammaTable_bak[k][i] = static_cast<uint8_t>(k == 1 ? 255 - i : k == 2 ? i / 2 : (i * 37 + 11));
    }
    const size_t bytes = size_t{c.height} * c.bytesPerLine;
    // Five bytes past the page are filled too, so any read beyond dwBufferSize would change the
    // result.
    std::vector<uint8_t> page(bytes + 5);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 131 + i / 256);
    const std::vector<uint8_t> original = page;
    s->driver_buffer.pBuffer = page.data();
    s->driver_buffer.dwBufferSize = static_cast<uint32_t>(bytes);  // the 5 bytes after it are not the page's
    std::vector<uint8_t> expected(page.begin(), page.begin() + static_cast<ptrdiff_t>(bytes));
    for (size_t i = 0; i < bytes; ++i) {
        // A colour byte is toned only if its whole pixel fits in the page: with 11 bytes, byte 9
        // gives 9 + 2 = 11, not below 11, so bytes 9 and 10 stay as they are; 1-bit pages are
        // never toned.
        if (colour && i - i % 3 + 2 < bytes)
            expected[i] = s->GammaTable_bak[1 + i % 3][page[i]];
        else if (c.bitsPerPixel == 8)
            expected[i] = s->GammaTable_bak[0][page[i]];
    }
    Image_Info info{c.width, c.height, c.bytesPerLine, c.bitsPerPixel, 300};
    // The rows are taken for the page here, so they must be set before this call.
    SetPageTone(s, page.data(), info);
    // Whole, single bytes, pieces splitting pixels, pair-table pieces
    // starting at each byte of a pixel pair (64 + 1, 64 + 5, ...).
    const std::vector<std::vector<uint32_t>> pieceSets = {
        {static_cast<uint32_t>(bytes) + 1}, {1}, {2, 5, 4, 7}, {65, 64, 69, 70, 67}, {64, 4099}};
    for (const std::vector<uint32_t> &pieces : pieceSets)
        EXPECT_EQ(HandOut(s, page, bytes, pieces), expected) << "first piece " << pieces[0];
    // Toning writes only to the output; the driver's page itself is left unchanged.
    EXPECT_EQ(page, original);
    delete s;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ToneStep,
    ::testing::Values(ToneCase{"ColourAllRows", 24, 9, 7, 27, 3}, ToneCase{"ColourOnePixel", 24, 1, 1, 3, 3},
                      ToneCase{"ColourTwoPixels", 24, 2, 1, 6, 3}, ToneCase{"ColourPartialPixel", 24, 3, 3, 10, 3},
                      ToneCase{"ColourPartialPixelTwoBytes", 24, 3, 1, 11, 3},
                      ToneCase{"ColourWidePartialPixel", 24, 101, 7, 304, 3},
                      ToneCase{"ColourRedOnly", 24, 33, 5, 99, 1}, ToneCase{"ColourRedAndGreen", 24, 7, 2, 21, 2},
                      ToneCase{"ColourWideRedOnly", 24, 333, 4, 999, 1}, ToneCase{"ColourIdentity", 24, 8, 3, 24, 0},
                      ToneCase{"Grey", 8, 13, 5, 13, 1}, ToneCase{"GreyWide", 8, 1001, 3, 1001, 1},
                      ToneCase{"GreyIdentity", 8, 13, 5, 13, 0}, ToneCase{"LineArtUntouched", 1, 16, 4, 2, 1},
                      ToneCase{"EmptyPage", 24, 0, 0, 0, 3}),
    [](const ::testing::TestParamInfo<ToneCase> &info) { return std::string(info.param.name); });

// Every piece length from 0 to 100 and a long one, starting at every byte
// of a 24-byte step, through inverted (one row for all three channels),
// random, partly identical and partly alike rows:
// each byte of the piece through its own row, nothing written outside it.
TEST(ToneStepPieces, EveryLengthAtEveryStart)
{
    // A fixed seed makes the random page and rows the same on every run.
    std::mt19937 random(92);
    Kwellan_Scanner *s = NewScanner();
    const size_t bytes = 6000;  // 2000 pixels, or 6000 grey samples
    std::vector<uint8_t> page(bytes);
    for (uint8_t &b : page)
        b = static_cast<uint8_t>(random());
    s->driver_buffer.pBuffer = page.data();
    s->driver_buffer.dwBufferSize = static_cast<uint32_t>(bytes);
    // kTwoAlike: red and green share one random row, blue has its own.
    enum Rows { kInverted, kRandom, kRedKept, kIdentity, kTwoAlike };
    std::vector<uint32_t> lengths;
    for (uint32_t n = 0; n <= 100; ++n)
        lengths.push_back(n);
    lengths.push_back(4099);
    // Sixteen 0xA5 bytes on each side of the output catch any write outside the piece.
    const size_t guard = 16;
    for (uint16_t bitsPerPixel : {uint16_t{24}, uint16_t{8}}) {
        for (Rows kind : {kInverted, kRandom, kRedKept, kIdentity, kTwoAlike}) {
            // Rows are filled in order 0 to 3, so for kTwoAlike row 1 already holds its random
            // values when row 2 copies them.
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 256; ++i)
                    s->GammaTable_bak[k][i] = static_cast<uint8_t>(
                        kind == kIdentity || (kind == kRedKept && k == 1) ? i
                        : kind == kInverted                             ? 255 - i
                        : kind == kTwoAlike && k == 2                   ? s->GammaTable_bak[1][i]
                                                                        : random());
            const uint32_t width = bitsPerPixel == 24 ? bytes / 3 : bytes;
            Image_Info info{width, 1, static_cast<uint32_t>(bytes), bitsPerPixel, 300};
            SetPageTone(s, page.data(), info);
            for (uint32_t start = 0; start < 24; ++start) {
                for (uint32_t length : lengths) {
                    std::vector<uint8_t> out(bytes + 2 * guard, 0xA5);
                    // Each piece starts start bytes into the page, so every phase within a pixel
                    // and within a 24-byte step is covered.
                    CopyToned(s, out.data() + guard + start, page.data() + start, start, length);
                    bool same = true;
                    for (size_t i = 0; i < out.size() && same; ++i) {
                        // For bytes in the guard this wraps around, but it is used only inside the
                        // piece.
                        size_t at = i - guard;
                        uint8_t want = 0xA5;
                        if (i >= guard + start && i < guard + start + length)
                            want = s->GammaTable_bak[bitsPerPixel == 24 ? 1 + at % 3 : 0][page[at]];
                        same = out[i] == want;
                    }
                    EXPECT_TRUE(same) << bitsPerPixel << " bits, rows " << kind << ", start " << start
                                      << ", length " << length;
                }
            }
        }
    }
    delete s;
}

// SetPageTone is called again for each job, and the second job's new rows must replace the
// first's: job 0 adds k, job 1 gives 255 − v − k.
TEST(ToneStepRows, NewRowsOfTheNextJobAreUsed)
{
    Kwellan_Scanner *s = NewScanner();
    std::vector<uint8_t> page(6 * 40);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 10);
    s->driver_buffer.pBuffer = page.data();
    s->driver_buffer.dwBufferSize = static_cast<uint32_t>(page.size());
    Image_Info info{80, 1, 240, 24, 300};
    for (int job = 0; job < 2; ++job) {
        for (int k = 1; k <= 3; ++k)
            for (int i = 0; i < 256; ++i)
                s->GammaTable_bak[k][i] = static_cast<uint8_t>(job == 0 ? i + k : 255 - i - k);
        SetPageTone(s, page.data(), info);
        std::vector<uint8_t> out = HandOut(s, page, page.size(), {static_cast<uint32_t>(page.size())});
        for (size_t i = 0; i < page.size(); ++i) {
            int k = 1 + static_cast<int>(i % 3);
            // v can exceed 255 here; the cast to uint8_t wraps it as the page bytes were wrapped.
            int v = static_cast<int>(i * 10);
            EXPECT_EQ(out[i], static_cast<uint8_t>(job == 0 ? v + k : 255 - v - k)) << "job " << job << " byte " << i;
        }
    }
    delete s;
}

}  // namespace
