// The oracle itself: a stream it encodes decodes cleanly to the picture
// within JPEG tolerance, and the entropy-data cut finds the scan bytes.
#include "JpegOracle.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace qtxtest;

TEST(JpegOracle, EncodeDecodeRoundTripGreyAndColour)
{
    // Grey, then colour, at 61x37, which is not a multiple of 8, so the edge blocks are partial;
    // an interval of 3 puts restart markers into the scan.
    for (int comps : {1, 3}) {
        RawImage src = TestPattern(61, 37, comps);
        JpegEncodeOptions opt;
        opt.quality = 95;
        opt.restart_interval = 3;
        std::vector<uint8_t> jpeg = EncodeJpeg(src, opt);
        ASSERT_GT(jpeg.size(), 100u);
        JpegDecodeResult dec = DecodeJpeg(jpeg);
        ASSERT_TRUE(dec.ok) << dec.error;
        EXPECT_EQ(dec.warnings, 0);
        EXPECT_EQ(dec.image.width, 61);
        EXPECT_EQ(dec.image.height, 37);
        EXPECT_EQ(dec.image.components, comps);
        EXPECT_GT(Psnr(src, dec.image), 28.0) << "components " << comps;

        std::vector<uint8_t> entropy = EntropyData(jpeg);
        ASSERT_FALSE(entropy.empty());
        // The entropy data must exist and must be shorter than the whole stream, since headers
        // come before it.
        EXPECT_LT(entropy.size(), jpeg.size());
    }
}

TEST(JpegOracle, TruncatedStreamIsReportedNotCrashed)
{
    std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(32, 32, 1));
    // Twenty bytes leave at most the start of the header and no frame or scan, so decoding must
    // fail with a message.
    jpeg.resize(20);
    JpegDecodeResult dec = DecodeJpeg(jpeg);
    EXPECT_FALSE(dec.ok);
    EXPECT_FALSE(dec.error.empty());
}

TEST(TempDir, FilesRoundTripAndFolderIsRemoved)
{
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        WriteFile(dir.file("a.bin"), std::vector<uint8_t>{1, 2, 3});
        EXPECT_EQ(ReadFile(dir.file("a.bin")), (std::vector<uint8_t>{1, 2, 3}));
    }
    // Once dir is out of scope its file must be gone, so reading it throws.
    EXPECT_THROW(ReadFile(path + "/a.bin"), std::runtime_error);
}
