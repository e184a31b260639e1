// AdvColorDrop2: its checks and its road table by the chosen output's
// AdvDrop (the plain drop, the dropout's fast and quality modes), the
// output size through the packed record, and its log lines.
#include "colour/Colour.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"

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

}  // namespace
