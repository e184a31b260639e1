// Host-image jobs through the driver's exports against the virtual
// scanner: the caller collects an image with KWStartSend, KWSendImageInfo
// and KWSendImageData, starts the job, and KWStartRead sends the image
// ahead of everything else; the scanner gives it back as the job's page
// through the page callback. The paper in the feeder stays for the next
// job.
#include "ScanJobFixture.h"

#include "device/CommandSet.h"

namespace {

struct ImageKind {
    const char *name;
    DWORD imageMode;     // KWSendImageInfo's ImageMode
    BYTE bitsPerPixel;
    uint32_t scanMode;   // the raw mode of the job that reads it back
    uint32_t channels;
    uint32_t modeBits;   // what the send-image block says
};

const ImageKind kKinds[] = {
    {"grey 8-bit", 2, 8, kRawGrey, 1, 0x010},
    {"colour 24-bit", 4, 24, kRawColour, 3, 0x080},
};

// A picture with no two neighbouring bytes alike, so a shifted, cropped or
// mirrored page cannot pass as it.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height, uint32_t channels)
{
    std::vector<uint8_t> bytes(size_t(width) * height * channels);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / (width * channels) * 13);
    return bytes;
}

class HostImageJob : public ScanJob {
protected:
    // KWStartSend, KWSendImageInfo, the image in two pieces, KWStopSend.
    void SendImage(const ImageKind &kind, uint32_t width, uint32_t height, const std::vector<uint8_t> &image)
    {
        ASSERT_EQ(KWStartSend(kAppId, &handle), 0);
        SENDIMAGEINFORMATION_UNION info = {};
        info.Version = 200;
        info.Size = sizeof info;
        info.ImageMode = kind.imageMode;
        info.ImageWidth = width;
        info.ImageHeight = height;
        info.BitsPerPixel = kind.bitsPerPixel;
        ASSERT_EQ(KWSendImageInfo(kAppId, &handle, &info), 0);
        const DWORD half = static_cast<DWORD>(image.size() / 2);
        ASSERT_EQ(KWSendImageData(kAppId, &handle, image.data(), half), 0);
        ASSERT_EQ(KWSendImageData(kAppId, &handle, image.data() + half, static_cast<DWORD>(image.size()) - half), 0);
        ASSERT_EQ(KWStopSend(kAppId, &handle), 0);
    }

    // The host-image job: KWStartJob, KWSetParameter, KWStartRead, the
    // page, KWStopRead, KWStopJob. True when the job had ended by itself
    // by the time KWStopRead returned.
    bool ReadBack(const SCANPARAMETER_VER200 &request)
    {
        EXPECT_EQ(KWStartJob(kAppId, &handle), 0);
        // The job reset leaves the collected image for KWStartRead.
        EXPECT_EQ(Item(handle)->bHostImageMode.load(), 0);
        EXPECT_NE(Item(handle)->pSendBuffer, nullptr);
        EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
        receiver.done = false;
        EXPECT_EQ(KWStartRead(kAppId, &handle, Receiver::Callback, 0), 0);
        EXPECT_EQ(WaitPage(), -QUIB_END_OF_PAGE);
        EXPECT_EQ(KWStopRead(kAppId, &handle), 0);
        EXPECT_EQ(Item(handle)->bHostImageMode.load(), 0);
        const bool endedAlone = !Item(handle)->blJobActive;
        EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
        EXPECT_FALSE(Item(handle)->blJobActive);
        return endedAlone;
    }

    // A host-image job of this kind, 96 x 64 pixels read back in a raw
    // job of that size: the page delivered is the image, and the job start
    // sent it before anything else. Page mode stops the job's I/O thread
    // after the page; without it, it goes on while the feeder has paper.
    // True when the job had ended by itself at KWStopRead.
    bool HostJob(const ImageKind &kind, bool pageMode)
    {
        constexpr uint32_t kWidth = 96, kHeight = 64;
        const std::vector<uint8_t> image = Picture(kWidth, kHeight, kind.channels);
        SendImage(kind, kWidth, kHeight, image);
        // Nothing goes to the scanner before the job starts.
        EXPECT_TRUE(Indices(kSend).empty());

        SCANPARAMETER_VER200 request = Request(kind.scanMode, kFeederFront, kWidth, kHeight, 300);
        if (pageMode)
            request.CtrlMode |= kCtrlPageMode;
        const bool endedAlone = ReadBack(request);
        EXPECT_EQ(receiver.deliveries.size(), 1u);
        if (receiver.deliveries.empty())
            return endedAlone;
        const Delivery &d = receiver.deliveries[0];
        EXPECT_EQ(d.statuses, std::vector<int32_t>{-QUIB_END_OF_PAGE});
        EXPECT_EQ(d.pixels, int32_t(kWidth));
        EXPECT_EQ(d.lines, int32_t(kHeight));
        EXPECT_TRUE(d.data == image) << "the page is not the image sent";

        // The job start sent the description, then the image, before the
        // page was taken in, and did not look for paper first.
        const std::vector<size_t> blocks = Indices(kSend, 0x9A);
        const std::vector<size_t> images = Indices(kSend, kDataTypeImage);
        const std::vector<size_t> reserves = Indices(KW_OP_RESERVE_UNIT);
        const std::vector<size_t> reads = Indices(kRead, kDataTypeImage);
        EXPECT_EQ(blocks.size(), 1u);
        EXPECT_EQ(images.size(), 1u);
        if (blocks.size() != 1 || images.size() != 1 || reserves.empty() || reads.empty()) {
            ADD_FAILURE() << "exchanges missing";
            return endedAlone;
        }
        EXPECT_LT(reserves.front(), blocks[0]);
        EXPECT_LT(blocks[0], images[0]);
        EXPECT_LT(images[0], reads.front());
        for (size_t check : Indices(KW_OP_MEDIA_CHECK))
            EXPECT_GT(check, reads.back()) << "MEDIA CHECK before the page";
        const std::vector<uint8_t> block = DataOut(blocks[0]);
        EXPECT_EQ(block.size(), 36u);
        if (block.size() == 36) {
            EXPECT_EQ(GetDeviceDWORD(block.data() + 4), kind.modeBits);
            EXPECT_EQ(GetDeviceDWORD(block.data() + 16), image.size());
        }
        EXPECT_EQ(DataOut(images[0]), image);
        // Sent once: the job start let the image go.
        EXPECT_EQ(Item(handle)->pSendBuffer, nullptr);
        EXPECT_EQ(Item(handle)->dwSendBufferLength, 0u);
        EXPECT_EQ(vscan_error_count(), 0u);
        return endedAlone;
    }
};

// A page-mode host-image job leaves the paper in the feeder: the next
// paper job reads the feeder's sheet, not the image again.
TEST_F(HostImageJob, PageModeImageComesBackAndThePaperStays)
{
    for (const ImageKind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        handle = OpenFirst("[scanner]\nsheets = 1\n");
        ASSERT_NE(handle, 0u);
        receiver.deliveries.clear();
        HostJob(kind, true);
        EXPECT_EQ(vscan_sheets_left(0), 1);

        receiver.deliveries.clear();
        StartJob(Request(kJpegGrey, kFeederFront, 400, 500));
        EXPECT_EQ(WaitPage(), -QUIB_END_OF_PAGE);
        EXPECT_FALSE(NextPage());
        EndJob();
        ASSERT_EQ(receiver.deliveries.size(), 1u);
        EXPECT_GT(qtxtest::Psnr(Decode(receiver.deliveries[0]), Expected(1, 0, 400, 500, 1)), 30.0);
        EXPECT_EQ(vscan_sheets_left(0), 0);
        EXPECT_EQ(vscan_error_count(), 0u);
        KWTerminateDriver(kAppId);
    }
}

// With an empty feeder the job ends after the image by itself, as a paper
// job ends after the last sheet.
TEST_F(HostImageJob, WithAnEmptyFeederTheJobEndsAfterTheImage)
{
    handle = OpenFirst("[scanner]\nsheets = 0\n");
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(HostJob(kKinds[0], false));
}

}  // namespace
