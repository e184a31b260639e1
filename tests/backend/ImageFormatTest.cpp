// Page conversion through the image library: line-art by binarisation and
// inversion, the call record, the SANE parameters of the result.
#include "ImageFormat.h"
#include "OpenFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Opens the mock scanner for each test. The ability record gets an ADF background colour and a
// DeviceType value, and a device with the mock product id is added as bus 001, file 005. The
// handle is kept in s_, and a failed open stops the test in SetUp.
class ImageFormat : public OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        DEVICEABILITY_VER200 a = TypicalAbility();
        a.FrontADFBackground_R = 200;
        a.FrontADFBackground_G = 100;
        a.FrontADFBackground_B = 90;  // mean 130: light
        a.DeviceType = 0x80 | 0x04 | 0x08;
        mockdrv::SetAbility(a);
        usb_.Add("001", "005", kVendor, kMockProduct);
        ListDevices();
        s_ = OpenOrFail();
        ASSERT_NE(s_, nullptr);
    }

    // Puts a page in the page buffer, as the page callback leaves it.
    void LoadPage(const std::vector<uint8_t> &bytes)
    {
        BUFFER &b = s_->driver_buffer;
        // The page buffer belongs to the scanner handle, so the previous one is freed before the
        // copy replaces it. pData and dwDataSize then cover the whole copy, as they do for a fresh
        // page.
        std::free(b.pBuffer);
        b.pBuffer = static_cast<uint8_t *>(std::malloc(bytes.size()));
        std::memcpy(b.pBuffer, bytes.data(), bytes.size());
        b.dwBufferSize = static_cast<uint32_t>(bytes.size());
        b.pData = b.pBuffer;
        b.dwDataSize = b.dwBufferSize;
    }

    Kwellan_Scanner *s_ = nullptr;
};

TEST_F(ImageFormat, LineArtIsBinarisedAndEveryByteInverted)
{
    // 13 × 7 grey pixels: rows of one whole byte, seven bytes in all.
    const uint32_t width = 13, height = 7;
    std::vector<uint8_t> grey(width * height);
    for (uint32_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((i * 37) % 256);
    LoadPage(grey);
    // Page index 2 must reach the library as CurPages 3.
    s_->page = 2;
    Image_Info info = {width, height, width, 8, 300};
    ASSERT_EQ(ConvertImageFormat(s_, &info, kOutputLineArt), SANE_STATUS_GOOD);

    NIDATA sent = mocklf::LastThresholdInput();
    EXPECT_EQ(sent.OutImage.BW.Mode, 1);
    EXPECT_EQ(sent.OutImage.BW.DyThreshold, 20);
    EXPECT_EQ(sent.OutImage.BW.BWThreshold, 128);
    EXPECT_EQ(sent.OutImage.BW.ColorFilter, 0);
    // 13 pixels binarise to one whole byte per line (13 / 8 = 1, the last five pixels dropped), so
    // the output is 7 lines of 1 byte.
    EXPECT_EQ(uint16_t{sent.OutImage.BW.BytesPerLine}, 1);
    EXPECT_EQ(uint16_t{sent.OutImage.OutMode}, 1);
    EXPECT_EQ(sent.InImage.ScanMode, 2);
    EXPECT_EQ(sent.InImage.SamplePerPixel, 1);
    EXPECT_EQ(uint32_t{sent.InImage.Pixel}, width);
    EXPECT_EQ(uint32_t{sent.InImage.Line}, height);
    EXPECT_EQ(uint32_t{sent.InImage.BytesPerLine}, width);
    EXPECT_EQ(uint16_t{sent.InImage.XRes}, 300);
    EXPECT_EQ(uint16_t{sent.InImage.CurPages}, 3);

    EXPECT_EQ(info.BitsPerPixel, 1);
    EXPECT_EQ(info.BytesPerLine, 1u);
    EXPECT_EQ(info.Height, height);
    EXPECT_EQ(s_->driver_buffer.dwDataSize, 7u);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t expected = 0;
        for (uint32_t x = 0; x < 8; ++x)
            if (grey[y * width + x] < 128)  // dark is black after the inversion
                expected = static_cast<uint8_t>(expected | (0x80 >> x));
        EXPECT_EQ(s_->driver_buffer.pBuffer[y], expected) << y;
    }

    UpdateSaneParameter(s_, info);
    const SANE_Parameters &p = s_->params_after_ip;
    EXPECT_EQ(p.format, SANE_FRAME_GRAY);
    EXPECT_EQ(p.depth, 1);
    EXPECT_EQ(p.bytes_per_line, 1);
    EXPECT_EQ(p.pixels_per_line, 8);  // the partial byte is dropped
    EXPECT_EQ(p.lines, 7);
    EXPECT_TRUE(p.last_frame);
}

TEST_F(ImageFormat, ColourAndGreyPagesOfTheirKindPassUnchanged)
{
    std::vector<uint8_t> colour(3 * 4 * 2, 77);
    LoadPage(colour);
    Image_Info info = {4, 2, 12, 24, 300};
    ASSERT_EQ(ConvertImageFormat(s_, &info, kOutputColour), SANE_STATUS_GOOD);
    EXPECT_EQ(info.BitsPerPixel, 24);
    // Line-art combined with colour leaves a colour page as it is: info still says 24 bits, which
    // the parameters below rely on.
    ASSERT_EQ(ConvertImageFormat(s_, &info, kOutputLineArt | kOutputColour), SANE_STATUS_GOOD);
    Image_Info grey = {8, 3, 8, 8, 300};
    ASSERT_EQ(ConvertImageFormat(s_, &grey, kOutputGrey), SANE_STATUS_GOOD);
    EXPECT_EQ(mocklf::ThresholdCount(), 0);
    EXPECT_EQ(mocklf::GrayQualityCount(), 0);
    EXPECT_EQ(std::vector<uint8_t>(s_->driver_buffer.pBuffer, s_->driver_buffer.pBuffer + colour.size()), colour);

    UpdateSaneParameter(s_, info);
    EXPECT_EQ(s_->params_after_ip.format, SANE_FRAME_RGB);
    EXPECT_EQ(s_->params_after_ip.depth, 8);
    EXPECT_EQ(s_->params_after_ip.bytes_per_line, 12);
    EXPECT_EQ(s_->params_after_ip.pixels_per_line, 4);
}

TEST_F(ImageFormat, LibraryFailuresMapTheirDetailStatus)
{
    LoadPage(std::vector<uint8_t>(64, 9));
    Image_Info info = {8, 8, 8, 8, 300};
    // The failure set on the threshold double stays until it is replaced. A low-memory detail maps
    // to NO_MEM.
    mocklf::FailThreshold(ERR_LOWMEMORY, SS_LOWMEMORY);
    EXPECT_EQ(ConvertImageFormat(s_, &info, kOutputLineArt), SANE_STATUS_NO_MEM);
    // A failure whose detail says success is still a failure.
    mocklf::FailThreshold(ERR_ILLEGALDATA, SS_SUCCESS);
    EXPECT_EQ(ConvertImageFormat(s_, &info, kOutputLineArt), SANE_STATUS_IO_ERROR);
    // Clears the failure so that the grey conversion below fails only for its own reason.
    mocklf::FailThreshold(ERR_SUCCESS, SS_SUCCESS);
    // Grey from colour goes through GrayQuality, which the double lacks.
    Image_Info colour = {4, 4, 12, 24, 300};
    LoadPage(std::vector<uint8_t>(48, 9));
    EXPECT_EQ(ConvertImageFormat(s_, &colour, kOutputGrey), SANE_STATUS_UNSUPPORTED);
    // The call still reached GrayQuality once before UNSUPPORTED came back.
    EXPECT_EQ(mocklf::GrayQualityCount(), 1);
}

TEST_F(ImageFormat, AResultLargerThanThePageBufferIsRefused)
{
    LoadPage(std::vector<uint8_t>(64, 200));
    Image_Info info = {8, 8, 8, 8, 300};
    // The double claims 1000 output lines. At one byte per line that is more than the 64-byte page
    // buffer holds, so the result is refused rather than copied.
    mocklf::ReportThresholdHeight(1000);
    EXPECT_EQ(ConvertImageFormat(s_, &info, kOutputLineArt), SANE_STATUS_IO_ERROR);
}

// A source option value, with the ScanType, BackgroundColor and ScanTypeMaxWidth that
// InitialNiData must derive from it.
struct NiCase {
    const char *source;
    uint8_t scanType;
    uint8_t background;
    uint16_t maxWidth;
};

class InitialNi : public ImageFormat, public ::testing::WithParamInterface<NiCase> {};

TEST_P(InitialNi, DescribesThePageAndItsSource)
{
    // The option is set through a writable 32-byte buffer, which strncpy truncates and leaves
    // NUL-terminated.
    char source[32] = {};
    std::strncpy(source, GetParam().source, sizeof source - 1);
    ASSERT_EQ(BackendControlOption(handle_, OPT_SOURCE, SANE_ACTION_SET_VALUE, source, nullptr), SANE_STATUS_GOOD);
    NIDATA ni;
    // Filling with 0xEE makes any field that InitialNiData leaves unset differ from the zeros and
    // values expected below.
    std::memset(&ni, 0xEE, sizeof ni);
    // 1000 pixels, 50 lines, 3000 bytes per line, 24 bits and 150 dpi: the 24 bits give ScanMode 4
    // with 3 samples per pixel for every source.
    Image_Info info = {1000, 50, 3000, 24, 150};
    InitialNiData(s_, &ni, info);
    EXPECT_EQ(ni.InImage.ScanType, GetParam().scanType);
    EXPECT_EQ(ni.InImage.BackgroundColor, GetParam().background);
    EXPECT_EQ(uint16_t{ni.InImage.ScanTypeMaxWidth}, GetParam().maxWidth);
    EXPECT_EQ(ni.InImage.ScanMode, 4);
    EXPECT_EQ(ni.InImage.SamplePerPixel, 3);
    EXPECT_EQ(ni.InImage.BitsPerPixel, 24);
    EXPECT_EQ(uint16_t{ni.InImage.YRes}, 150);
    EXPECT_EQ(uint32_t{ni.Size}, 0u);
    EXPECT_EQ(uint16_t{ni.OutImage.OutMode}, 0);
}

// Every source expects a maximum width of 150 * 2550 / 300 = 1275, which is 2550 scaled to the
// page's 150 dpi. The ADF sources expect background 255 and ScanType 1 to 3; flatbed and
// transparence expect 0 for both.
INSTANTIATE_TEST_SUITE_P(Sources, InitialNi,
                         ::testing::Values(NiCase{"Flatbed", 0, 0, 150 * 2550 / 300},
                                           NiCase{"ADF Front", 1, 255, 150 * 2550 / 300},
                                           NiCase{"ADF Duplex", 2, 255, 150 * 2550 / 300},
                                           NiCase{"ADF Rear", 3, 255, 150 * 2550 / 300},
                                           NiCase{"Transparence", 0, 0, 150 * 2550 / 300}));

}  // namespace
