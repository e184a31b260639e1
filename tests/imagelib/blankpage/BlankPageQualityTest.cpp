// How well the exported blank-page call tells blank pages from pages with
// a little content: seeded scanner-like colour pages and their luma, 4 x 5.5
// inches at 150 dpi, paper at 215 to 235 in every channel. Blank families:
// plain tinted paper with noise, dust specks, a binding shadow, dark
// backing showing on one to four sides (with the matching backing
// setting). Sparse families: one line of text, a three-line address block,
// a signature-like stroke group, each anywhere inside the page's outer
// quarter inch.
//
// The goal (precision and recall of "blank" at least 0.98) is asserted at
// threshold 50; the figures per family and at thresholds 0 and 30 are
// printed beside it.
#include "BlankPageTestPages.h"
#include "FixtureRandom.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kDpi = 150.0;
constexpr double kWidthInch = 4.0, kHeightInch = 5.5;
constexpr int kPaperLow = 215, kPaperHigh = 235;
constexpr double kEdgeInch = 0.25;  // content stays inside this border
constexpr double kMm = 1.0 / 25.4;
// 64 blank pages in four families, 60 sparse ones in three.
constexpr int kBlankPagesPerFamily = 16;
constexpr int kSparsePagesPerFamily = 20;
constexpr uint8_t kThresholds[] = {0, 30, 50};
constexpr int kAsserted = 2;  // index of threshold 50

enum Family { kPlain, kSpecks, kBinding, kBacking, kOneLine, kAddress, kSignature, kFamilies };
const char* const kFamilyNames[] = {"plain paper",  "specks",        "binding shadow",
                                    "dark backing", "one text line", "address block",
                                    "signature"};
bool IsBlankFamily(int family)
{
    return family < kOneLine;
}

struct Sample {
    int family;
    qtxtest::RawImage image;
    uint8_t backgroundColor;
};

int Px(double inch)
{
    return static_cast<int>(inch * kDpi);
}

Sample Draw(int family, int components, uint64_t seed)
{
    qtxtest::FixtureRandom rng(seed);
    const int paper = rng.Uniform(kPaperLow, kPaperHigh);
    const double sigma = rng.Uniform(10, 30) / 10.0;
    qtxtest::BackingBands bands;
    int backing = 40;
    uint8_t backgroundColor = 200;
    if (family == kBacking) {
        backing = rng.Uniform(15, 60);
        backgroundColor = static_cast<uint8_t>(backing);
        double* sides[] = {&bands.left, &bands.top, &bands.right, &bands.bottom};
        const int first = rng.Uniform(0, 3), count = rng.Uniform(1, 4);
        for (int i = 0; i < count; ++i)
            *sides[(first + i) % 4] = rng.Uniform(2, 12) * kMm;
    }
    qtxtest::ScannerPageSpec spec = bptest::PaperOnBackingSpec(
        kWidthInch, kHeightInch, kDpi, components, paper, backing, sigma, bands, seed);
    // A tint of up to 10 levels a channel, every channel at the scanner's
    // paper level (a sample above 240 keeps a line from counting).
    for (int& t : spec.paperTint)
        t = components == 3
                ? rng.Uniform(std::max(-10, kPaperLow - paper), std::min(10, kPaperHigh - paper))
                : 0;
    const int x0 = Px(kEdgeInch), y0 = Px(kEdgeInch);
    const int x1 = Px(kWidthInch - kEdgeInch), y1 = Px(kHeightInch - kEdgeInch);
    switch (family) {
    case kPlain:
    case kBacking:  // drawn by the page description's bands
        break;
    case kSpecks:
        spec.paperSpecks = rng.Uniform(1, 30);
        spec.speckSize = static_cast<int>(rng.Uniform(2, 7) / 10.0 * kMm * kDpi + 0.5);
        spec.speckLevel = rng.Uniform(20, 80);
        spec.speckSpacingInch = 0.3;
        break;
    case kBinding:
        spec.bindingShadowWidthInch = rng.Uniform(5, 15) * kMm;
        spec.bindingShadowCentreInch = rng.Uniform(10, 50) / 10.0;
        spec.bindingShadowLevel = rng.Uniform(150, 200);
        break;
    case kOneLine:
    case kAddress: {
        qtxtest::TextBlockSpec text;
        text.family = rng.Uniform(0, 1) ? qtxtest::TextFamily::Serif : qtxtest::TextFamily::Sans;
        text.pointSize = rng.Uniform(10, 12);
        text.dpi = kDpi;
        text.inkLevel = rng.Uniform(20, 40);
        const int lines = family == kOneLine ? 1 : 3;
        const int characters = family == kOneLine ? rng.Uniform(20, 50) : rng.Uniform(15, 30);
        text.lines = qtxtest::PseudoTextLines(lines, characters, seed);
        // About 0.6 em a character, lines 1.2 points sizes apart.
        const int w = static_cast<int>(characters * 0.6 * text.pointSize / 72 * kDpi);
        const int h = static_cast<int>(lines * 1.2 * text.pointSize / 72 * kDpi);
        text.left = rng.Uniform(x0, std::max(x0, x1 - w));
        text.top = rng.Uniform(y0, std::max(y0, y1 - h));
        spec.text.push_back(text);
        break;
    }
    case kSignature: {
        qtxtest::StrokeGroupSpec strokes;
        strokes.width = Px(rng.Uniform(10, 20) / 10.0);
        strokes.height = Px(rng.Uniform(3, 6) / 10.0);
        strokes.strokes = rng.Uniform(2, 4);
        strokes.turns = rng.Uniform(4, 7);
        strokes.penWidth = rng.Uniform(20, 40) / 10.0;
        strokes.inkLevel = rng.Uniform(20, 40);
        strokes.seed = seed;
        strokes.left = rng.Uniform(x0, x1 - strokes.width);
        strokes.top = rng.Uniform(y0, y1 - strokes.height);
        spec.strokes.push_back(strokes);
        break;
    }
    default:
        break;
    }
    return {family, qtxtest::MakeScannerPage(spec).image, backgroundColor};
}

// 1 blank, 0 not blank, -1 a failure.
int Judge(const Sample& s, uint8_t thr)
{
    const int components = s.image.components;
    NIDATA ni =
        lftest::MakePageRecord(components == 3 ? 24 : 8, static_cast<uint32_t>(s.image.width),
                               static_cast<uint32_t>(s.image.height), static_cast<uint16_t>(kDpi));
    ni.InImage.BackgroundColor = s.backgroundColor;
    ni.OutImage.BlankThreshold = thr;
    std::vector<uint8_t> pixels = s.image.pixels;
    LF_STATUS status = 0;
    if (BlankPageDetection(pixels.data(), nullptr, &ni, nullptr, &status) != ERR_SUCCESS)
        return -1;
    return status == SS_BLANKPAGE ? 1 : 0;
}

struct Tally {
    int judgedBlank[kFamilies] = {};
    int pages[kFamilies] = {};
    int failures = 0;

    double Precision() const
    {
        int blank = 0, all = 0;
        for (int f = 0; f < kFamilies; ++f) {
            all += judgedBlank[f];
            blank += IsBlankFamily(f) ? judgedBlank[f] : 0;
        }
        return all == 0 ? 0.0 : static_cast<double>(blank) / all;
    }
    double Recall() const
    {
        int blank = 0, pagesBlank = 0;
        for (int f = 0; f < kOneLine; ++f) {
            blank += judgedBlank[f];
            pagesBlank += pages[f];
        }
        return pagesBlank == 0 ? 0.0 : static_cast<double>(blank) / pagesBlank;
    }
};

// The grey page of a colour page: its luma, as a scanner's grey mode.
Sample GreyOf(const Sample& colour)
{
    Sample grey{colour.family, {}, colour.backgroundColor};
    grey.image.width = colour.image.width;
    grey.image.height = colour.image.height;
    grey.image.components = 1;
    const size_t n = static_cast<size_t>(grey.image.width) * grey.image.height;
    grey.image.pixels.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = colour.image.pixels.data() + 3 * i;
        grey.image.pixels[i] =
            static_cast<uint8_t>((19595u * p[0] + 38470u * p[1] + 7471u * p[2]) >> 16);
    }
    return grey;
}

void Count(Tally (&tally)[3], const Sample& s)
{
    for (int t = 0; t < 3; ++t) {
        const int verdict = Judge(s, kThresholds[t]);
        ++tally[t].pages[s.family];
        tally[t].judgedBlank[s.family] += verdict == 1;
        tally[t].failures += verdict < 0;
    }
}

void Report(const char* mode, const Tally (&tally)[3])
{
    for (int t = 0; t < 3; ++t) {
        std::printf("%s thr %d: precision %.3f recall %.3f\n", mode, kThresholds[t],
                    tally[t].Precision(), tally[t].Recall());
        for (int f = 0; f < kFamilies; ++f)
            std::printf("  %-15s %2d of %2d judged %s\n", kFamilyNames[f],
                        IsBlankFamily(f) ? tally[t].judgedBlank[f]
                                         : tally[t].pages[f] - tally[t].judgedBlank[f],
                        tally[t].pages[f], IsBlankFamily(f) ? "blank" : "not blank");
        EXPECT_EQ(tally[t].failures, 0) << mode << " thr " << int(kThresholds[t]);
    }
    EXPECT_GE(tally[kAsserted].Precision(), 0.98) << mode;
    EXPECT_GE(tally[kAsserted].Recall(), 0.98) << mode;
}

// Each page is drawn in colour; its luma is the grey page.
TEST(BlankPageQuality, PrecisionAndRecallOfBlankAtLeast098)
{
    Tally grey[3], colour[3];
    for (int family = 0; family < kFamilies; ++family) {
        const int pages = IsBlankFamily(family) ? kBlankPagesPerFamily : kSparsePagesPerFamily;
        for (int i = 0; i < pages; ++i) {
            const Sample s = Draw(family, 3, 9600 + 100 * family + i);
            Count(colour, s);
            Count(grey, GreyOf(s));
        }
    }
    Report("grey", grey);
    Report("colour", colour);
}

}  // namespace
