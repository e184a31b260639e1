// The page tests' fixture: the driver double, which delivers JFIF pages
// from a thread of its own with the real driver's promises, and the
// image-library double (libjpeg decoding), behind an open handle.
#pragma once

#include "JpegOracle.h"
#include "OpenFixture.h"
#include "PageAcquisition.h"
#include "ScanRequest.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

class PageTest : public OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        g_PageWaitLimit = std::chrono::seconds(30);
    }
    void TearDown() override
    {
        g_PageWaitLimit = std::chrono::minutes(5);
        OpenTest::TearDown();
    }

    // Opens the double and sets mode, source, resolution and an area of
    // width × height millimetres from the top left corner.
    void Open(const char* mode, const char* source, int dpi = 100, double widthMm = 25.4,
              double heightMm = 12.7)
    {
        usb_.Add("001", "005", kVendor, kMockProduct);
        ListDevices();
        s_ = OpenOrFail();
        ASSERT_NE(s_, nullptr);
        SetString(OPT_MODE, mode);
        SetString(OPT_SOURCE, source);
        SetWord(OPT_RESOLUTION, dpi);
        SetArea(widthMm, heightMm);
    }
    void SetArea(double widthMm, double heightMm)
    {
        SetWord(OPT_TL_X, 0);
        SetWord(OPT_TL_Y, 0);
        SetWord(OPT_BR_X, SANE_FIX(widthMm));
        SetWord(OPT_BR_Y, SANE_FIX(heightMm));
    }
    // Closes the handle and resets the doubles for the next table row.
    void CloseAndForget()
    {
        BackendClose(handle_);
        mockdrv::Reset();
        mockdrv::SetAbility(TypicalAbility());
        usb_ = FakeUsbBus();
    }
    SANE_Parameters Parameters()
    {
        SANE_Parameters p = {};
        EXPECT_EQ(BackendGetParameters(handle_, &p), SANE_STATUS_GOOD);
        return p;
    }
    // The scanned page: the request's geometry (grey or colour).
    qtxtest::RawImage ScanPicture(unsigned seed = 1)
    {
        SCANPARAMETER_VER200 request = {};
        SANE_Status status;
        EXPECT_EQ(BuildNewScanParameter(s_, &request, s_->c_mode, &status), 1);
        int components = request.BitsPerPixel == 24 ? 3 : 1;
        return qtxtest::TestPattern(static_cast<int>(request.PixelNum),
                                    static_cast<int>(request.LineNum), components, seed);
    }
    // Everything sane_read hands out until EOF, in pieces of `piece`.
    std::vector<uint8_t> ReadAll(SANE_Int piece = 4096)
    {
        std::vector<uint8_t> out;
        std::vector<SANE_Byte> buffer(static_cast<size_t>(piece));
        for (;;) {
            SANE_Int n = -1;
            SANE_Status status = BackendRead(handle_, buffer.data(), piece, &n);
            if (status == SANE_STATUS_EOF) {
                EXPECT_EQ(n, 0);
                return out;
            }
            EXPECT_EQ(status, SANE_STATUS_GOOD);
            if (status != SANE_STATUS_GOOD)
                return out;
            out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        }
    }
    // The page read to its end: the status of the read that failed, or
    // GOOD once EOF came.
    SANE_Status ReadPage(std::vector<uint8_t>* page)
    {
        std::vector<SANE_Byte> buffer(4096);
        for (;;) {
            SANE_Int n = -1;
            SANE_Status status =
                BackendRead(handle_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &n);
            if (status == SANE_STATUS_EOF)
                return SANE_STATUS_GOOD;
            if (status != SANE_STATUS_GOOD) {
                EXPECT_EQ(n, 0);
                return status;
            }
            page->insert(page->end(), buffer.begin(), buffer.begin() + n);
        }
    }
    // A non-blocking read of a page not yet delivered: nothing, and the
    // select descriptor quiet; a cancel then ends the page and wakes the
    // descriptor, so that a front-end selecting on it reads the cancel.
    void ExpectNothingYetThenCancel(SANE_Int fd)
    {
        SANE_Byte some[64];
        SANE_Int n = -1;
        EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_GOOD);
        EXPECT_EQ(n, 0);
        struct pollfd ready = {fd, POLLIN, 0};
        EXPECT_EQ(poll(&ready, 1, 0), 0);
        BackendCancel(handle_);
        EXPECT_EQ(poll(&ready, 1, 0), 1);
        EXPECT_EQ(BackendRead(handle_, some, sizeof some, &n), SANE_STATUS_CANCELLED);
    }
    std::string LastCalls(size_t n)
    {
        std::vector<std::string> calls = mockdrv::Calls();
        std::string text;
        for (size_t i = calls.size() > n ? calls.size() - n : 0; i < calls.size(); ++i)
            text += calls[i].substr(0, calls[i].find('(')) +
                    (calls[i].find("ctrl=") != std::string::npos
                         ? calls[i].substr(calls[i].find("ctrl=") + 4, 2)
                         : std::string()) +
                    " ";
        return text;
    }

    Kwellan_Scanner* s_ = nullptr;
};

inline std::vector<uint8_t> Encode(const qtxtest::RawImage& image)
{
    qtxtest::JpegEncodeOptions options;
    options.quality = 90;
    return qtxtest::EncodeJpeg(image, options);
}

// The pixels the image-library double makes of the stream.
inline std::vector<uint8_t> Decoded(const std::vector<uint8_t>& jpeg)
{
    qtxtest::JpegDecodeResult result = qtxtest::DecodeJpeg(jpeg);
    EXPECT_TRUE(result.ok) << result.error;
    return result.image.pixels;
}

// One delivery of a whole picture as a JFIF stream.
inline mockdrv::Delivery JpegDelivery(const qtxtest::RawImage& image,
                                      std::vector<KWLONG> statuses = {-2022})
{
    mockdrv::Delivery d;
    d.data = Encode(image);
    d.statusList = std::move(statuses);
    d.lines = image.height;
    d.pixels = image.width;
    d.info.Width = static_cast<DWORD>(image.width);
    d.info.Height = static_cast<DWORD>(image.height);
    d.info.BytesPerLine = static_cast<DWORD>(image.width * image.components);
    return d;
}

inline mockdrv::Delivery StatusDelivery(std::vector<KWLONG> statuses)
{
    mockdrv::Delivery d;
    d.statusList = std::move(statuses);
    return d;
}
