// Host images: the host describes an image (SEND 0x9A) and sends it (SEND
// 0x00); the next sheet the scanner takes in is that image, returned by
// the ordinary image READs on the page the window describes, ahead of the
// paper in the feeder.
#include "ScanHost.h"

#include <string>
#include <vector>

namespace vscantest {
namespace {

constexpr uint32_t kGrey8 = 0x010;
constexpr uint32_t kColour24 = 0x080;

Bytes Description(uint32_t modeBits, uint32_t width, uint32_t height, uint32_t size)
{
    Bytes b(36, 0);
    b[2] = 100;
    b[3] = 36;
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = static_cast<uint8_t>(modeBits >> (24 - 8 * i));
        b[8 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        b[12 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
        b[16 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
    return b;
}

// The last exchange's note (why the scanner refused).
std::string LastNote()
{
    const std::vector<vscan_exchange> all = Exchanges();
    return all.empty() ? "" : all.back().note;
}

class HostImageTest : public VscanTest {
protected:
    // A job with a raw grey window of 8 x 4 pixels on the feeder.
    void Start(const std::string &profile = "")
    {
        Open(profile);
        host_ = std::make_unique<ScanHost>(link());
        window_.jpeg = false;
        window_.pixels = 8;
        window_.lines = 4;
        host_->StartJob(window_, FlatTables(8));
    }
    uint8_t Send(uint16_t type, const Bytes &data)
    {
        return link().Exchange(SendBlock(type, static_cast<uint32_t>(data.size())), 0, data).status[2];
    }
    Bytes ReadSheet()
    {
        EXPECT_EQ(host_->Reserve(0), 0);
        const Bytes page = PageBytes(host_->ReadPage(64));
        EXPECT_EQ(host_->Release(0), 0);
        return page;
    }
    Bytes FeederSheet(int sheet) const { return Expected(sheet, 0, window_.pixels, window_.lines, false).pixels; }

    WindowSpec window_;
    std::unique_ptr<ScanHost> host_;
};

TEST_F(HostImageTest, TheImageComesBackAheadOfThePaper)
{
    Start("[scanner]\nsheets = 2\n");
    // 6 x 3 grey: cropped to nothing, white where the page is larger.
    const Bytes image = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26};
    ASSERT_EQ(Send(0x9A, Description(kGrey8, 6, 3, 18)), 0) << LastNote();
    ASSERT_EQ(Send(0x00, image), 0) << LastNote();

    const Bytes page = ReadSheet();
    const Bytes expected = {1,   2,   3,   4,   5,   6,   255, 255, 11,  12,  13,  14,  15,  16,  255, 255,
                            21,  22,  23,  24,  25,  26,  255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(page, expected);
    // The paper is still all there: the next sheet is the feeder's first.
    EXPECT_EQ(ReadSheet(), FeederSheet(1));
}

TEST_F(HostImageTest, AColourImageOnAGreyPageIsItsLuminance)
{
    Start();
    Bytes image;
    const uint8_t pixels[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 200, 200}};
    for (const auto &p : pixels)
        image.insert(image.end(), p, p + 3);
    ASSERT_EQ(Send(0x9A, Description(kColour24, 4, 1, 12)), 0) << LastNote();
    ASSERT_EQ(Send(0x00, image), 0) << LastNote();
    const Bytes page = ReadSheet();
    ASSERT_EQ(page.size(), 32u);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 5), (Bytes{76, 150, 29, 200, 255}));
}

TEST_F(HostImageTest, WhatTheScannerCannotTakeIsRefusedAndLeavesNoImage)
{
    Bytes shortBlock = Description(kGrey8, 2, 2, 4);
    shortBlock.resize(20);
    Bytes wrongKind = Description(kGrey8, 2, 2, 4);
    wrongKind[2] = 1;
    const struct {
        const char *name;
        Bytes description;  // empty: no SEND 0x9A
        Bytes image;
        bool refusedAtDescription;
        const char *reason;
    } cases[] = {
        {"line art", Description(0x001, 8, 1, 1), Bytes(1), true, "not processed"},
        {"48-bit colour", Description(0x200, 2, 2, 24), Bytes(24), true, "not processed"},
        {"size off", Description(kGrey8, 2, 2, 5), Bytes(5), true, "cannot have"},
        {"no lines", Description(kGrey8, 2, 0, 0), {}, true, "cannot have"},
        {"short block", shortBlock, Bytes(4), true, "not understood"},
        {"another block", wrongKind, Bytes(4), true, "not understood"},
        {"no description", {}, Bytes(4), false, "without a description"},
        {"image too long", Description(kGrey8, 2, 2, 4), Bytes(5), false, "announced"},
        {"image too short", Description(kGrey8, 2, 2, 4), Bytes(3), false, "announced"},
    };
    for (const auto &c : cases) {
        Start();
        if (!c.description.empty()) {
            const uint8_t status = Send(0x9A, c.description);
            EXPECT_EQ(status, c.refusedAtDescription ? 2 : 0) << c.name;
            if (c.refusedAtDescription) {
                EXPECT_NE(LastNote().find(c.reason), std::string::npos) << c.name << ": " << LastNote();
            }
        }
        if (!c.image.empty()) {
            EXPECT_EQ(Send(0x00, c.image), 2) << c.name;
            if (!c.refusedAtDescription) {
                EXPECT_NE(LastNote().find(c.reason), std::string::npos) << c.name << ": " << LastNote();
            }
        }
        EXPECT_EQ(ReadSheet(), FeederSheet(1)) << c.name;
    }
}

TEST_F(HostImageTest, AnImageNotReadBeforeTheJobEndsIsDropped)
{
    Start("[scanner]\nsheets = 2\n");
    ASSERT_EQ(Send(0x9A, Description(kGrey8, 2, 1, 2)), 0);
    ASSERT_EQ(Send(0x00, Bytes{9, 9}), 0);
    EXPECT_EQ(host_->Release(2), 0);
    host_->StartJob(window_, FlatTables(8));
    EXPECT_EQ(ReadSheet(), FeederSheet(1));

    // The image is sent once: a second image SEND needs a new description.
    ASSERT_EQ(Send(0x9A, Description(kGrey8, 2, 1, 2)), 0);
    ASSERT_EQ(Send(0x00, Bytes{7, 7}), 0);
    EXPECT_EQ(Send(0x00, Bytes{8, 8}), 2);
    const Bytes page = ReadSheet();
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 3), (Bytes{7, 7, 255}));
    EXPECT_EQ(ReadSheet(), FeederSheet(2));
}

}  // namespace
}  // namespace vscantest
