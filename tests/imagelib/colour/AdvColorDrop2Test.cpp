// AdvColorDrop2: its checks and its road table by the chosen output's
// AdvDrop (the plain drop, the dropout's fast and quality modes), the
// output size through the packed record, its log lines, and the black
// entries of filled-in colour forms (drawn by the fixture kit).
#include "colour/Colour.h"

#include "AllocatorHooks.h"
#include "ColourPage.h"
#include "DebugFixture.h"
#include "PicturesOnFailure.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;

// Scanned white paper with a palette-red block and black ink.
struct Page {
    Bytes rgb;
    NIDATA ni{};
    Page(uint16_t outMode, uint8_t advDrop, uint8_t filter) : rgb(3 * size_t(kWidth) * kHeight, 250)
    {
        for (int y = 4; y < 14; ++y)
            for (int x = 4; x < 40; ++x) {
                uint8_t* p = &rgb[3 * (size_t(y) * kWidth + x)];
                p[0] = 255;
                p[1] = 29;
                p[2] = 19;
            }
        for (int y = 20; y < 26; ++y)
            for (int x = 4; x < 60; ++x)
                std::fill_n(&rgb[3 * (size_t(y) * kWidth + x)], 3, uint8_t{0});
        NIDATA_INIMAGE& in = ni.InImage;
        in.ScanMode = 4;
        in.BitsPerPixel = 24;
        in.SamplePerPixel = 3;
        in.Pixel = kWidth;
        in.Line = kHeight;
        in.BytesPerLine = 3 * kWidth;
        in.XRes = in.YRes = 50;
        ni.OutImage.OutMode = outMode;
        ni.OutImage.BW.AdvDrop = ni.OutImage.Gray.AdvDrop = advDrop;
        ni.OutImage.BW.ColorFilter = ni.OutImage.Gray.ColorFilter = filter;
        ni.OutImage.BW.DropThreshold = ni.OutImage.Gray.DropThreshold = 10;
    }
};

TEST(AdvColorDrop2, RefusesWhatItCannotDrop)
{
    const struct {
        const char* name;
        uint16_t outMode;
        uint8_t advDrop;
        uint8_t scanMode, bits;
        bool source;
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {"no source", 2, 0x41, 4, 24, false, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"grey input", 2, 0x41, 2, 24, true, ERR_BADVALUE, SS_NOTCOLORINPUT},
        {"8 bits", 2, 0x41, 4, 8, true, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"OutMode 3", 3, 0x41, 4, 24, true, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
        {"AdvDrop 0x40", 2, 0x40, 4, 24, true, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
        {"AdvDrop 0", 1, 0, 4, 24, true, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(c.outMode, c.advDrop, 1);
        page.ni.InImage.ScanMode = c.scanMode;
        page.ni.InImage.BitsPerPixel = c.bits;
        void* block = nullptr;
        LF_STATUS status = 12345;
        EXPECT_EQ(
            AdvColorDrop2(c.source ? page.rgb.data() : nullptr, &block, &page.ni, nullptr, &status),
            c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(block, nullptr);
    }
    // The dropout writes its block through the pointer: it must be given.
    Page page(kOutModeGray, 0x41, 1);
    LF_STATUS status = 12345;
    EXPECT_EQ(AdvColorDrop2(page.rgb.data(), nullptr, &page.ni, nullptr, &status),
              ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);
}

class AdvColorDrop2Log : public DebugFolderTest {};

TEST_F(AdvColorDrop2Log, FastModeDropsTheFiltersPalette)
{
    for (uint16_t outMode : {kOutModeGray, kOutModeBlackAndWhite}) {
        SCOPED_TRACE(outMode);
        nDebugLevel = 1;
        Page page(outMode, 0x41, 1);
        void* block = nullptr;
        LF_STATUS status = 12345;
        ASSERT_EQ(AdvColorDrop2(page.rgb.data(), &block, &page.ni, nullptr, &status), ERR_SUCCESS);
        nDebugLevel = 0;
        EXPECT_EQ(status, SS_SUCCESS);
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, uint32_t{kWidth});
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, uint32_t{kHeight});
        ASSERT_NE(block, nullptr);

        // The same drop called directly: fast mode 2 keeps the strength.
        Page direct(outMode, 0x41, 1);
        uint8_t* expected = nullptr;
        uint32_t w = 0, h = 0;
        LF_STATUS directStatus = 0;
        ASSERT_EQ(AutoColorDropout(direct.rgb.data(), kWidth, kHeight, 50, 1, 2, nullptr, &expected,
                                   &w, &h, &direct.ni, &directStatus),
                  0);
        const size_t size =
            outMode == kOutModeGray ? size_t(kWidth) * kHeight : size_t(kWidth / 8) * kHeight;
        const auto* got = static_cast<const uint8_t*>(block);
        EXPECT_EQ(Bytes(got, got + size), Bytes(expected, expected + size));
        if (outMode == kOutModeGray) {
            EXPECT_GT(got[8 * kWidth + 20], 244);  // the red block dropped
            EXPECT_LE(got[22 * kWidth + 20], 80);  // the ink kept
        }
        FreeMemory(expected);
        FreeMemory(block);

        const std::string log = Text("DebugLog.Log");
        for (const char* line : {
                 "] AdvColorDrop2 in: \n",
                 "] AdvColorDrop2-AutoColorDropout-Fast Mode in: \n",
                 "] AdvColorDrop2-AutoColorDropout-Fast Mode out: \n",
                 "] AdvColorDrop2 out(Success) \n",
             })
            EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

// Quality mode on solid black text and blue lines on white (100 dpi):
// the detection finds no red, so the red palette falls back to one pass,
// byte for byte the fast mode's drop.
TEST(AdvColorDrop2, QualityModeWithoutRedMatchesFastMode)
{
    const int32_t w = 200, h = 150;
    const auto make = [&](uint8_t advDrop) {
        Page page(kOutModeGray, advDrop, 1);
        page.rgb.assign(3 * size_t(w) * h, 255);
        for (int y = 10; y < 140; y += 20)
            for (int x = 10; x < 190; ++x) {
                std::fill_n(&page.rgb[3 * (size_t(y) * w + x)], 3, uint8_t{0});
                std::fill_n(&page.rgb[3 * (size_t(y + 1) * w + x)], 3, uint8_t{0});
                uint8_t* blue = &page.rgb[3 * (size_t(y + 10) * w + x)];
                blue[0] = 40;
                blue[1] = 60;
                blue[2] = 200;
            }
        NIDATA_INIMAGE& in = page.ni.InImage;
        in.Pixel = w;
        in.Line = h;
        in.BytesPerLine = 3 * w;
        in.XRes = in.YRes = 100;
        return page;
    };
    Page quality = make(0x81), fast = make(0x41);
    void* q = nullptr;
    void* f = nullptr;
    LF_STATUS status = 12345;
    ASSERT_EQ(AdvColorDrop2(quality.rgb.data(), &q, &quality.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_EQ(AdvColorDrop2(fast.rgb.data(), &f, &fast.ni, nullptr, &status), ERR_SUCCESS);
    const auto* a = static_cast<const uint8_t*>(q);
    const auto* b = static_cast<const uint8_t*>(f);
    EXPECT_EQ(Bytes(a, a + size_t(w) * h), Bytes(b, b + size_t(w) * h));
    EXPECT_LE(a[10 * w + 50], 80);  // the text kept
    FreeMemory(q);
    FreeMemory(f);
}

TEST(AdvColorDrop2, AdvDropOneTakesThePlainDrop)
{
    Page viaDrop2(kOutModeGray, 1, 1);
    Page viaDrop(kOutModeGray, 1, 1);
    Bytes a(size_t(kWidth) * kHeight, 0xEE), b = a;
    void* blockA = a.data();
    void* blockB = b.data();
    LF_STATUS status = 12345;
    EXPECT_EQ(AdvColorDrop2(viaDrop2.rgb.data(), &blockA, &viaDrop2.ni, nullptr, &status),
              ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_EQ(AdvColorDrop(viaDrop.rgb.data(), &blockB, &viaDrop.ni, nullptr, &status),
              ERR_SUCCESS);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Bytes(a.size(), 0xEE));
}

TEST(AdvColorDrop2, ListedColoursReachTheDropout)
{
    Page page(kOutModeGray, 0x41, 4);
    const uint8_t list[] = {255, 29, 19, 255, 255, 255};
    void* block = nullptr;
    LF_STATUS status = 12345;
    ASSERT_EQ(AdvColorDrop2(page.rgb.data(), &block, &page.ni, const_cast<uint8_t*>(list), &status),
              ERR_SUCCESS);
    const auto* got = static_cast<const uint8_t*>(block);
    EXPECT_GT(got[8 * kWidth + 20], 244);
    EXPECT_LE(got[22 * kWidth + 20], 80);
    FreeMemory(block);

    // Six colours: refused, and the block it made is gone.
    const uint8_t six[] = {200, 0, 0,  0, 200, 0, 0,  0,   200, 90, 0,
                           0,   0, 90, 0, 0,   0, 90, 255, 255, 255};
    block = nullptr;
    EXPECT_EQ(AdvColorDrop2(page.rgb.data(), &block, &page.ni, const_cast<uint8_t*>(six), &status),
              ERR_BADVALUE);
    EXPECT_EQ(block, nullptr);
}

// The share of an element's pixels that a grey drop leaves black: a pixel
// is lost when it comes out more than 40 levels lighter than its ink.
double BlackKept(const uint8_t* grey, const qtxtest::ColourElement& entries)
{
    const int ink = (entries.colour.r + entries.colour.g + entries.colour.b) / 3;
    int64_t all = 0, kept = 0;
    for (size_t i = 0; i < entries.mask.size(); ++i)
        if (entries.mask[i] != 0) {
            ++all;
            kept += grey[i] <= ink + 40;
        }
    return all > 0 ? double(kept) / double(all) : 0;
}

double MeanLevel(const uint8_t* grey, const qtxtest::ColourElement& element)
{
    double sum = 0;
    int64_t n = 0;
    for (size_t i = 0; i < element.mask.size(); ++i)
        if (element.mask[i] != 0) {
            sum += grey[i];
            ++n;
        }
    return n > 0 ? sum / double(n) : 0;
}

// Filled-in forms ruled and tinted in green and in blue (200 dpi, scanned
// through JPEG, the black entries in the tinted cells taking the tint's
// cast), dropped into grey by the hue's own filter and by the
// dominant-colour filter, quality and fast: the entries stay black, on the
// paper and in the tinted cells, and quality mode still drops the ruling
// and the tint.
TEST(AdvColorDrop2, EntriesOnTintedFormsStayBlack)
{
    for (const qtxtest::DropHue hue : {qtxtest::DropHue::Green, qtxtest::DropHue::Blue}) {
        qtxtest::EntryFormSpec spec;
        spec.hue = hue;
        const qtxtest::ColourPage form = qtxtest::MakeEntryForm(spec);
        const qtxtest::ColourElement& onPaper = form.elements[0];
        const qtxtest::ColourElement& onTint = form.elements[1];
        const qtxtest::ColourElement& tint = form.elements[2];
        const qtxtest::ColourElement& ruling = form.elements[3];
        const int32_t w = form.image.width, h = form.image.height;
        const uint8_t hueFilter = hue == qtxtest::DropHue::Green ? 2 : 3;
        for (const uint8_t filter : {hueFilter, uint8_t{5}})
            for (const uint8_t advDrop : {uint8_t{0x81}, uint8_t{0x41}}) {
                const std::string name = form.description + ", filter " + std::to_string(filter) +
                                         (advDrop == 0x81 ? ", quality" : ", fast");
                SCOPED_TRACE(name);
                Page page(kOutModeGray, advDrop, filter);
                page.rgb = form.image.pixels;
                NIDATA_INIMAGE& in = page.ni.InImage;
                in.Pixel = uint32_t(w);
                in.Line = uint32_t(h);
                in.BytesPerLine = uint32_t(3 * w);
                in.XRes = in.YRes = uint16_t(spec.dpi);
                void* block = nullptr;
                LF_STATUS status = 12345;
                ASSERT_EQ(AdvColorDrop2(page.rgb.data(), &block, &page.ni, nullptr, &status),
                          ERR_SUCCESS);
                const auto* grey = static_cast<const uint8_t*>(block);
                lftest::PicturesOnFailure pictures;
                pictures.Add("form", form.image);
                pictures.Add("output", grey, uint32_t(w), uint32_t(h), 1);
                const double keptOnPaper = BlackKept(grey, onPaper);
                const double keptOnTint = BlackKept(grey, onTint);
                testing::Test::RecordProperty(name, std::to_string(keptOnPaper) + " " +
                                                        std::to_string(keptOnTint));
                EXPECT_GE(keptOnPaper, 0.95);
                EXPECT_GE(keptOnTint, 0.95);
                if (advDrop == 0x81) {
                    EXPECT_GE(MeanLevel(grey, ruling), 230);
                    EXPECT_GE(MeanLevel(grey, tint), 230);
                }
                FreeMemory(block);
            }
    }
}

}  // namespace
