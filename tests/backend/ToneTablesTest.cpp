// The tone curve and the job's tone tables.
#include "ToneCurve.h"
#include "ToneTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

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

TEST(ToneCurve, GammaZeroIsBlack)
{
    EXPECT_EQ(Curve(0, 0, 255, 0, 0), std::vector<uint8_t>(256, 0));
}

TEST(ToneCurve, DefaultCurveOfColourPages)
{
    // Shadow 16 and highlight 180 stretch the range, gamma 1.8 lifts it.
    std::vector<uint8_t> table = Curve(0, 0, 180, 16, 180);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[16], 0);
    EXPECT_EQ(table[180], 255);
    EXPECT_EQ(table[255], 255);
    // 98 stretches to 82 × 255 ÷ 164 = 127; 255 × (127 ÷ 255)^(1 ÷ 1.8) = 173.1.
    EXPECT_EQ(table[98], 173);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(table[i], table[i - 1]);
}

Kwellan_Scanner *NewScanner()
{
    Kwellan_Scanner *s = new Kwellan_Scanner();
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            s->gamma_table[k][i] = i;
    return s;
}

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

TEST(JobToneTables, ChannelVectorsPassThroughTheIntensityVector)
{
    g_bNewKwApi = 1;
    Kwellan_Scanner *s = NewScanner();
    s->c_mode = KW_TRUECOLOR;
    for (int i = 0; i < 256; ++i) {
        s->gamma_table[1][i] = 255 - i;        // red inverted
        s->gamma_table[0][i] = i < 128 ? 0 : i; // intensity cuts the dark half
    }
    s->gamma_table[2][10] = 400;  // out of range: clamped
    s->val[OPT_BRIGHTNESS].w = SANE_FIX(10.0);
    uint8_t identity[4][256];
    BuildJobToneTables(s, identity);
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

}  // namespace
