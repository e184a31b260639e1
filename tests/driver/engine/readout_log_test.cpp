// What the two-sided device read and the page reader log, in the real
// driver log. The program runs in a private mount namespace whose
// /tmp/DrvLog is a fresh test folder (run-with-drvlog.sh); outside one
// every test skips.
#include "engine/ReadScan.h"

#include "DrvLogTest.h"
#include "FakeModel.h"
#include "ScriptedIo.h"
#include "TestLine.h"
#include "WorkerTestJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace drvlogtest;
using namespace workertest;

bool Has(const std::vector<std::string>& messages, const std::string& message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

class ReadoutLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InPrivateDrvLog())
            GTEST_SKIP() << "needs the private /tmp/DrvLog of run-with-drvlog.sh";
    }
};

// A rear end of page with multifeed whose end size exceeds the request is
// cut to it; a front side without an end of page beside a rear one is
// reported as such.
TEST_F(ReadoutLog, RearEndOfPageLines)
{
    const std::vector<std::string> messages = LoggedMessages(1, [] {
        const struct {
            bool front;
            uint32_t endSize;
        } reads[] = {{false, 5000}, {true, 1500}};
        for (const auto& r : reads) {
            ScriptedIo io;
            std::vector<uint8_t> window(96, 0);  // a multifeed keeps its data
            io.Queue({});
            io.SetWindow(window.data(), 96);
            if (r.front)
                io.Queue({});
            io.QueueCheck(ScriptedIo::Sense(0, 0x8016, r.endSize));
            CScannerManagerScannerItem item;
            FakeModel model;
            item.pScanner = &model;
            std::vector<uint8_t> front(4096), rear(4096);
            uint32_t sizeOut = 0;
            io.ReadImage(&item, r.front ? front.data() : nullptr, rear.data(), 4096, 0x00,
                         &sizeOut);
            item.pScanner = nullptr;
        }
    });
    EXPECT_TRUE(Has(messages,
                    "IoObject::ReadImage() detect error : Rear EOP size=5000 exceed transfer size, "
                    "change to 4096"));
    EXPECT_TRUE(
        Has(messages,
            "IoObject::ReadImage() detect error : Front EOP=0 RearEOP=1, not both page have EOP"));
}

// The page reader logs a front (or only) side's headers with " (Front)" in
// the first line and without a side prefix in the second; the rear page of
// arrangement 6 reads its own headers from the rear read pipe, logged with
// " (Rear)" in both.
TEST_F(ReadoutLog, PacketHeadersBySide)
{
    WorkerTestJob job;
    CScannerManagerScannerItem& item = job.item;
    CExtPipe* front = job.NewPipe();
    CExtPipe* rear = job.NewPipe();
    item.pFrontReadPipe = item.pCurrentReadPipe = front;
    item.pRearReadPipe = item.pCurrentRearReadPipe = rear;
    job.SetScan(Request(2, 8, 1000, 1000, kScanMethodDuplex));
    item.blEOFDuplexRearPipe = true;
    PutImage(front, Pattern(1000), true);
    PutPageEnd(front, PageInfo(1000, 1, 1000, 1000));
    PutImage(rear, Pattern(700, 40), true);
    PutPageInfo(rear, PageInfo(700, 1, 700, 700));
    Put(rear, Header(PIPE_PACKET_EOP));
    rear->IncreasePageCount();

    std::vector<uint8_t> buffer(4096);
    READSCAN_PARAM frontPage = {}, rearPage = {};
    const std::vector<std::string> messages = LoggedMessages(1, [&] {
        frontPage.pBuffer = buffer.data();
        frontPage.dwBufferSize = 4096;
        ReadScanInternal(&item, &frontPage);
        Take(front);  // the end of cycle
        // What the page start does for the rear page of a sheet.
        item.dwReaderState = kReaderRearPage;
        item.blRearPageOfSheet = true;
        item.blPadToEnd = false;
        rearPage.pBuffer = buffer.data();
        rearPage.dwBufferSize = 4096;
        ReadScanInternal(&item, &rearPage);
    });
    ASSERT_EQ(frontPage.blEOP, 1);
    ASSERT_EQ(rearPage.blEOP, 1);
    ASSERT_EQ(rearPage.dwEffectiveSize, 700u);

    const std::string frontPrefix = ByLine(std::string(" (Front)"), std::string());
    for (const char* field :
         {" Get Packet type=0 ", " Get Packet dwSize=1000 ", " Get Packet bADFStatus=1 ",
          " Get Packet lStatusLong=0 ", " Get Packet lMessageStatusLong=0 "})
        EXPECT_TRUE(Has(messages, frontPrefix + field)) << frontPrefix + field;
    EXPECT_TRUE(Has(messages, " (Rear) Get Packet dwSize=700 "));
    EXPECT_TRUE(Has(messages, " (Rear) Get Packet type=2 "));
    if (QTX_TEST_LINE == 2) {
        EXPECT_TRUE(std::none_of(messages.begin(), messages.end(), [](const std::string& m) {
            return m.find("(Front)") != std::string::npos;
        }));
    }
}

}  // namespace
