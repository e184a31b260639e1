// Two threads decoding through JpegDecoder at once take turns on the
// decoder's busy mark (run under TSan), while a third encodes beside them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "JpgTestSupport.h"
#include "TestPage.h"
#include "lumenforge.h"

using namespace jpgtest;

TEST(JpegCallsThreads, DecodersSerialiseAndTheEncoderRunsBeside)
{
    const Bytes colour = EncodePattern(96, 64, 3, 80, 2, 2, 0, 1);
    const Bytes grey = EncodePattern(80, 48, 1, 70);
    const qtxtest::RawImage expectedColour = OracleExpected(colour);
    const qtxtest::RawImage expectedGrey = OracleExpected(grey);
    // Shared by all three threads, so it is atomic; each failed call or mismatched image adds one.
    std::atomic<int> failures{0};
    const auto decodeLoop = [&failures](const Bytes &stream, const qtxtest::RawImage &expected) {
        for (int i = 0; i < 60; ++i) {
            NIDATA ni = lftest::MakePageRecord();
            uint32_t size = static_cast<uint32_t>(stream.size());
            void *image = nullptr;
            LF_STATUS status = 0;
            // A nonzero return or any differing byte in the expected image's length counts as one
            // failure per iteration.
            if (JpegDecoder(const_cast<uint8_t *>(stream.data()), &image, &ni, &size, &status) != 0 ||
                std::memcmp(image, expected.pixels.data(), expected.pixels.size()) != 0)
                ++failures;
            // Freed every iteration, so sixty decodes per thread do not keep their images.
            FreeMemory(image);
        }
    };
    const qtxtest::RawImage picture = qtxtest::TestPattern(64, 64, 3);
    const auto encodeLoop = [&failures, &picture] {
        for (int i = 0; i < 30; ++i) {
            NIDATA ni = lftest::MakePageRecord(24, 64, 64);
            ni.OutImage.Color.Compression = 2;
            ni.OutImage.Color.JPEGQuality = 0x0A;
            void *out = nullptr;
            uint32_t size = 0;
            LF_STATUS status = 0;
            // An encoder call also fails if it reports success but writes a size of zero.
            if (JpegEncoder(const_cast<uint8_t *>(picture.pixels.data()), &out, &ni, &size, &status) != 0 || size == 0)
                ++failures;
            FreeMemory(out);
        }
    };
    // std::cref hands the threads references to the streams and expected images, which outlive
    // them, instead of copies.
    std::thread a(decodeLoop, std::cref(colour), std::cref(expectedColour));
    std::thread b(decodeLoop, std::cref(grey), std::cref(expectedGrey));
    std::thread c(encodeLoop);
    a.join();
    b.join();
    c.join();
    // Read only after all three joins, so every thread's increments are counted.
    EXPECT_EQ(failures.load(), 0);
}
