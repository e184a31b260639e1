// Line-art through the real image library's lThreshold: the backend's
// in-place conversion gives the library's result with every byte inverted,
// the tail included, and parameters that describe it. Grey from a colour
// page through the real GrayQuality, in place, as into a separate block.
#include "ImageFormat.h"
#include "OpenFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class RealLumenforge : public OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        library_ = dlopen(LUMENFORGE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        threshold_ = reinterpret_cast<decltype(&::lThreshold)>(dlsym(library_, "lThreshold"));
        if (threshold_ == nullptr)
            GTEST_SKIP() << "the image library has no lThreshold yet";
        grayQuality_ = reinterpret_cast<decltype(&::GrayQuality)>(dlsym(library_, "GrayQuality"));
        InstallLibrary(0, "libLumenforge.so.0.0.0", LUMENFORGE_PATH);
        usb_.Add("001", "005", kVendor, kMockProduct);
        ListDevices();
        s_ = OpenOrFail();
        ASSERT_NE(s_, nullptr);
    }
    void TearDown() override
    {
        OpenTest::TearDown();
        if (library_ != nullptr)
            dlclose(library_);
    }

    void *library_ = nullptr;
    decltype(&::lThreshold) threshold_ = nullptr;
    decltype(&::GrayQuality) grayQuality_ = nullptr;
    Kwellan_Scanner *s_ = nullptr;
};

TEST_F(RealLumenforge, LineArtIsTheLibrarysBinarisationInverted)
{
    // 203 × 61 grey pixels: 25 bytes a row (203 ÷ 8), 1525 bytes in all,
    // not a multiple of four.
    const uint32_t width = 203, height = 61;
    std::vector<uint8_t> grey(width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            grey[y * width + x] = static_cast<uint8_t>(((x / 9 + y / 7) % 2) ? 230 : 25);

    BUFFER &page = s_->driver_buffer;
    page.pBuffer = static_cast<uint8_t *>(std::malloc(grey.size()));
    std::memcpy(page.pBuffer, grey.data(), grey.size());
    page.dwBufferSize = page.dwDataSize = static_cast<uint32_t>(grey.size());
    page.pData = page.pBuffer;
    Image_Info info = {width, height, width, 8, 300};
    ASSERT_EQ(ConvertImageFormat(s_, &info, kOutputLineArt), SANE_STATUS_GOOD);

    // The library's own result for the same record, in a separate block.
    NIDATA ni;
    InitialNiData(s_, &ni, Image_Info{width, height, width, 8, 300});
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 20;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.BytesPerLine = width / 8;
    ni.OutImage.OutMode = 1;
    std::vector<uint8_t> source = grey;
    std::vector<uint8_t> reference(grey.size(), 0);
    void *out = reference.data();
    LF_STATUS detail = 0;
    ASSERT_EQ(threshold_(source.data(), &out, &ni, nullptr, &detail), ERR_SUCCESS);

    const uint32_t bytesPerLine = width / 8;
    EXPECT_EQ(info.BitsPerPixel, 1);
    EXPECT_EQ(info.BytesPerLine, bytesPerLine);
    EXPECT_EQ(info.Height, height);
    EXPECT_EQ(page.dwDataSize, bytesPerLine * height);
    size_t black = 0;
    for (uint32_t i = 0; i < bytesPerLine * height; ++i) {
        ASSERT_EQ(page.pBuffer[i], static_cast<uint8_t>(~reference[i])) << i;
        black += static_cast<size_t>(__builtin_popcount(page.pBuffer[i]));
    }
    // The pattern is half dark: the page is neither blank nor solid.
    size_t pixels = 8u * bytesPerLine * height;
    EXPECT_GT(black, pixels / 4);
    EXPECT_LT(black, 3 * pixels / 4);

    UpdateSaneParameter(s_, info);
    const SANE_Parameters &p = s_->params_after_ip;
    EXPECT_EQ(p.depth, 1);
    EXPECT_EQ(p.bytes_per_line, static_cast<SANE_Int>(bytesPerLine));
    EXPECT_EQ(p.pixels_per_line, static_cast<SANE_Int>(8 * bytesPerLine));
    EXPECT_EQ(p.lines, static_cast<SANE_Int>(height));
}

TEST_F(RealLumenforge, GreyFromColourIsTheLibrarysGrayQuality)
{
    ASSERT_NE(grayQuality_, nullptr);
    // 101 x 37 colour pixels: a gradient with a red box and dark text.
    const uint32_t width = 101, height = 37;
    std::vector<uint8_t> colour(3 * width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t *p = &colour[3 * (y * width + x)];
            const bool box = x >= 10 && x < 40 && y >= 5 && y < 15;
            const bool text = x >= 50 && x < 90 && y >= 20 && y < 26;
            p[0] = box ? 220 : text ? 20 : static_cast<uint8_t>(150 + x);
            p[1] = box ? 30 : text ? 20 : static_cast<uint8_t>(180 + y);
            p[2] = box ? 30 : text ? 25 : static_cast<uint8_t>(200 + (x + y) % 50);
        }

    BUFFER &page = s_->driver_buffer;
    page.pBuffer = static_cast<uint8_t *>(std::malloc(colour.size()));
    std::memcpy(page.pBuffer, colour.data(), colour.size());
    page.dwBufferSize = page.dwDataSize = static_cast<uint32_t>(colour.size());
    page.pData = page.pBuffer;
    Image_Info info = {width, height, 3 * width, 24, 300};
    ASSERT_EQ(ConvertImageFormat(s_, &info, kOutputGrey), SANE_STATUS_GOOD);

    // The library's own result for the backend's record, into a separate block.
    NIDATA ni;
    InitialNiData(s_, &ni, Image_Info{width, height, 3 * width, 24, 300});
    std::memset(&ni.OutImage, 0, sizeof ni.OutImage);
    ni.OutImage.Gray.BackgroundColor = 255;
    ni.OutImage.Gray.BackgroundLevel = 230;
    ni.OutImage.OutMode = 2;
    std::vector<uint8_t> reference(width * height, 0);
    void *out = reference.data();
    LF_STATUS detail = 12345;
    ASSERT_EQ(grayQuality_(colour.data(), &out, &ni, nullptr, &detail), ERR_SUCCESS);
    EXPECT_EQ(detail, SS_SUCCESS);

    EXPECT_EQ(info.BitsPerPixel, 8);
    EXPECT_EQ(info.Width, width);
    EXPECT_EQ(info.Height, height);
    ASSERT_EQ(page.dwDataSize, width * height);
    EXPECT_EQ(std::vector<uint8_t>(page.pBuffer, page.pBuffer + width * height), reference);
    // The document tone spreads the page: dark text, light paper.
    EXPECT_LT(reference[22 * width + 60], 64);
    EXPECT_GT(reference[30 * width + 5], 192);
}

}  // namespace
