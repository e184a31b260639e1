// The wire model: command by control transfer, data phase on the bulk
// pipes in chunks, the status whole in a read of its own, check conditions
// with their sense, timeouts and staged faults.
#include "Fixture.h"
#include "TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vscantest {
namespace {

// Fixture with nothing beyond VscanTest; each test opens the device itself.
class WireTest : public VscanTest {};

// READ data types for the lamp (5 bytes) and the NVM (262 bytes), and the SEND data type for
// general operation, as the tests use them.
constexpr uint16_t kLamp = 0xA0;
constexpr uint16_t kNvm = 0x69;
constexpr uint16_t kGeneralOperation = 0x8C;

// REQUEST SENSE block: command 0xE3 with the allocation length 44 at byte 10, which is the size
// the tests read back.
std::array<uint8_t, 12> RequestSense()
{
    std::array<uint8_t, 12> b = Block(0xE3);
    b[10] = 44;
    return b;
}

// Sense code from bytes 7 and 8, big-endian; the caller must pass at least 9 bytes.
uint16_t Code(const Bytes &sense)
{
    return static_cast<uint16_t>(sense[7] << 8 | sense[8]);
}

TEST_F(WireTest, InquiryInTwoCommandsEchoesTheIdAndEndsWithGoodStatus)
{
    Open();
    Bytes data;
    // The inquiry takes two commands. The first reads 5 bytes, whose bytes 3 and 4 give the full
    // length; the second reads that full length.
    const Result r = link().Inquiry(data);
    ASSERT_TRUE(r.ok());
    // Status bytes 0 and 1 echo the control id, and byte 2 is 0 for good status.
    EXPECT_EQ(r.status, (std::array<uint8_t, 3>{0x12, 0x34, 0x00}));
    const size_t length = static_cast<size_t>(data[3] << 8 | data[4]);
    ASSERT_EQ(data.size(), length);
    // The length goes into command byte 10 (checked below), so it must fit in one byte, at most
    // 255.
    EXPECT_GE(length, 121u);
    EXPECT_LE(length, 255u);
    EXPECT_EQ(data[0], 0x12);
    EXPECT_EQ(data[1], 0x34);
    EXPECT_EQ(data[2], 2);
    // Bytes 14 and 15 hold the offset of a NUL-terminated serial number inside the reply.
    const size_t serialAt = static_cast<size_t>(data[14] << 8 | data[15]);
    ASSERT_LT(serialAt, length);
    EXPECT_STREQ(reinterpret_cast<const char *>(&data[serialAt]), "SN0001");

    const std::vector<vscan_exchange> ex = Exchanges();
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(ex[0].data_in_length, 5u);
    EXPECT_EQ(ex[1].data_in_length, length);
    EXPECT_EQ(ex[1].command[10], length);
    EXPECT_TRUE(ex[1].status_read);
    EXPECT_STREQ(ex[1].device, "001:005");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WireTest, TheDeviceEchoesWhateverIdArrives)
{
    Open();
    // The third ReadBlock argument replaces the control id. The device echoes 0xBEEF in the first
    // two data bytes and in the status.
    std::array<uint8_t, 12> b = ReadBlock(kLamp, 5, 0xBEEF);
    const Result r = link().Exchange(b, 5);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data[0], 0xBE);
    EXPECT_EQ(r.data[1], 0xEF);
    EXPECT_EQ(r.status, (std::array<uint8_t, 3>{0xBE, 0xEF, 0x00}));
}

TEST_F(WireTest, ACheckConditionLeavesItsSenseForOneRequestSense)
{
    Open();
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0xA0; sense = jam"), 0) << vscan_last_error();
    const Result failed = link().Exchange(ReadBlock(kLamp, 5), 5);
    ASSERT_TRUE(failed.ok());
    EXPECT_EQ(failed.data.size(), 5u);  // the data phase still completes
    EXPECT_EQ(failed.status[2], 2);

    // The first REQUEST SENSE gets the pending sense: fixed format 0x70 at byte 4, key 3 and code
    // 0x8001.
    const Result first = link().Exchange(RequestSense(), 44);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.status[2], 0);
    EXPECT_EQ(first.data[4], 0x70);
    EXPECT_EQ(first.data[5] & 0x0F, 3);
    EXPECT_EQ(Code(first.data), 0x8001);

    // The sense is handed out once only; a second REQUEST SENSE finds key and code both 0.
    const Result second = link().Exchange(RequestSense(), 44);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.data[4], 0x70);
    EXPECT_EQ(second.data[5] & 0x0F, 0);
    EXPECT_EQ(Code(second.data), 0);

    const std::vector<vscan_exchange> ex = Exchanges();
    ASSERT_EQ(ex.size(), 3u);
    // The faulted exchange records its sense as pending, and each REQUEST SENSE records it as
    // served. Sense byte 8 is the code's low byte.
    EXPECT_EQ(ex[0].sense_kind, VSCAN_SENSE_PENDING);
    EXPECT_EQ(ex[1].sense_kind, VSCAN_SENSE_SERVED);
    EXPECT_EQ(ex[1].sense[8], 0x01);
    EXPECT_EQ(ex[2].sense_kind, VSCAN_SENSE_SERVED);
}

TEST_F(WireTest, ASendCompletesOnlyWhenTheDeclaredSizeHasArrived)
{
    Open();
    // A SEND of 30 bytes, written in three 10-byte pieces filled with 1, 2 and 3.
    ASSERT_EQ(link().SendCommand(SendBlock(kGeneralOperation, 30)), 12);
    char part[10];
    for (int i = 0; i < 3; ++i) {
        std::memset(part, i + 1, sizeof part);
        vscan_exchange ex{};
        ASSERT_EQ(vscan_exchange_get(0, &ex), 0);
        // Before each write the status is still unsent, even after 20 of the 30 bytes have
        // arrived.
        EXPECT_EQ(ex.status_sent, 0) << "before write " << i;
        ASSERT_EQ(usb_bulk_write(link().handle(), 0x02, part, sizeof part, 100), 10);
    }
    char status[3];
    // Only after the 30th byte is the 3-byte status ready.
    ASSERT_EQ(usb_bulk_read(link().handle(), 0x81, status, 3, 100), 3);
    EXPECT_EQ(status[2], 0);
    vscan_exchange ex{};
    ASSERT_EQ(vscan_exchange_get(0, &ex), 0);
    EXPECT_EQ(ex.data_out_length, 30u);
    uint8_t kept[30];
    ASSERT_EQ(vscan_exchange_data_out(0, kept, sizeof kept), 30u);
    // The kept data holds the pieces in order: the first byte comes from the first write, the last
    // byte from the third.
    EXPECT_EQ(kept[0], 1);
    EXPECT_EQ(kept[29], 3);
}

// Even a one-byte chunk hands out whole packets, for on USB a shorter piece
// ends the data phase: 1300 bytes come as 512, 512 and 276.
TEST_F(WireTest, WithAOneByteChunkTheDataComesInWholePacketsAndTheStatusComesWhole)
{
    Open("chunk = 1\n");
    const Result r = link().Exchange(ReadBlock(kNvm, 262), 262);
    ASSERT_TRUE(r.ok());
    // The 262 bytes are less than one 512-byte packet, so they arrive in a single read.
    EXPECT_EQ(r.reads, 1);
    EXPECT_EQ(r.data[0], 0x12);
    EXPECT_EQ(r.data[2], 2);  // NVM version
    EXPECT_EQ(r.status, (std::array<uint8_t, 3>{0x12, 0x34, 0x00}));

    ASSERT_EQ(link().SendCommand(ReadBlock(0x9D, 1300)), 12);
    char buffer[2048];
    for (const int expected : {512, 512, 276})
        EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, sizeof buffer, 100), expected);
    // The status follows in a read of its own, 3 bytes long.
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, sizeof buffer, 100), 3);
}

// A chunk that is not whole packets is cut to whole packets, except for the
// piece that ends the data phase: of 1100 bytes with a 1000-byte chunk, 512
// leave data behind, the 588 that remain end it.
TEST_F(WireTest, AChunkBetweenPacketsIsCutToWholePackets)
{
    Open("chunk = 1000\n");
    ASSERT_EQ(link().SendCommand(ReadBlock(0x9D, 1100)), 12);
    char buffer[2048];
    // Traced: 1100 bytes with a 1000-byte chunk. The chunk is cut to 512, the remaining 588 end
    // the data phase, then come the 3 status bytes.
    for (const int expected : {512, 588, 3})
        EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, sizeof buffer, 100), expected);
}

TEST_F(WireTest, AReadNeverSpansTheDataAndTheStatus)
{
    Open();
    ASSERT_EQ(link().SendCommand(ReadBlock(kLamp, 5)), 12);
    char buffer[64];
    // The 64-byte buffer could hold both data and status, yet the read stops after the 5 data
    // bytes.
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, sizeof buffer, 100), 5);
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, sizeof buffer, 100), 3);
}

TEST_F(WireTest, AReadWithTimeoutZeroAndNothingQueuedIsAnInfiniteWait)
{
    // wait-cap-ms caps a wait that a timeout of 0 would never end, so the read gives up after 20
    // ms.
    Open("wait-cap-ms = 20\n");
    char buffer[8];
    errno = 0;
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, sizeof buffer, 0), -ETIMEDOUT);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(vscan_has_error("infinite wait"), 1);
}

TEST_F(WireTest, AReadWithAFiniteTimeoutAndNothingQueuedTimesOutWithoutAnError)
{
    Open();
    char buffer[8];
    // A finite timeout that runs out is a normal outcome and logs no error.
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, sizeof buffer, 5), -ETIMEDOUT);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WireTest, TheTimedOutReadsOfAnExchangeShareOneNoteWithTheMostOneAsked)
{
    Open();
    // The reply is held for 600000 ms, far past each read's 5 ms timeout.
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0xA0; delay-ms = 600000"), 0)
        << vscan_last_error();
    ASSERT_EQ(link().SendCommand(ReadBlock(kLamp, 5)), 12);
    char buffer[64];
    for (const int asked : {8, 64, 16})
        EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, buffer, asked, 5), -ETIMEDOUT) << asked;
    const std::vector<vscan_exchange> all = Exchanges();
    ASSERT_EQ(all.size(), 1u);
    // The timeouts merge into one note per exchange, giving the largest request (64) and the
    // number of reads (3). find equal to rfind proves the text appears only once.
    const std::string note = all[0].note;
    EXPECT_NE(note.find("bulk read timed out (asked at most 64 bytes, 3 reads)"), std::string::npos)
        << note;
    EXPECT_EQ(note.find("bulk read timed out"), note.rfind("bulk read timed out")) << note;
}

TEST_F(WireTest, AStallWithAFiniteTimeoutAnswersAtOnce)
{
    Open();
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0xA0; stall = yes"), 0) << vscan_last_error();
    const auto start = std::chrono::steady_clock::now();
    // An exchange with a 60000 ms timeout; the stalled data phase returns -ETIMEDOUT.
    const Result r = link().Exchange(ReadBlock(kLamp, 5), 5, {}, 60000);
    EXPECT_EQ(r.dataResult, -ETIMEDOUT);
    // Far below the timeout: the stand-in does not wait for a stall.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(vscan_has_error("infinite wait"));

    // The host gives the exchange up; the next command starts cleanly.
    const Result next = link().Exchange(ReadBlock(kLamp, 5), 5);
    EXPECT_TRUE(next.ok());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WireTest, AStallWithTimeoutZeroEndsAsAnInfiniteWait)
{
    // A stall with timeout 0 would never end. The 10 ms cap ends it, and the infinite-wait error
    // is logged.
    Open("wait-cap-ms = 10\n");
    ASSERT_EQ(vscan_inject_fault("command = READ; stall = yes"), 0);
    const Result r = link().Exchange(ReadBlock(kLamp, 5), 5, {}, 0);
    EXPECT_EQ(r.dataResult, -ETIMEDOUT);
    EXPECT_EQ(vscan_has_error("infinite wait"), 1);
}

// A reply held to the end of the host's wait: the read that waits for it
// gets the data as its timeout (or, for a timeout of 0, the cap) runs out,
// and neither times out nor counts as an infinite wait.
struct HeldReply {
    // The profile, and the timeout each read uses; timeout 0 relies on the 20 ms cap.
    const char *profile;
    int timeoutMs;
};

void PrintTo(const HeldReply &h, std::ostream *os)
{
    *os << "timeout " << h.timeoutMs << " ms";
}

class HeldReplyTest : public VscanTest, public ::testing::WithParamInterface<HeldReply> {};

TEST_P(HeldReplyTest, TheReadThatWaitsGetsItAtItsDeadline)
{
    Open(GetParam().profile);
    // at-wait-end holds the reply to the lamp READ until the waiting read's deadline.
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0xA0; at-wait-end = yes"), 0)
        << vscan_last_error();
    ASSERT_EQ(link().SendCommand(ReadBlock(kLamp, 5)), 12);
    char data[64];
    ASSERT_EQ(usb_bulk_read(link().handle(), 0x81, data, sizeof data, GetParam().timeoutMs), 5);
    char status[8];
    ASSERT_EQ(usb_bulk_read(link().handle(), 0x81, status, sizeof status, GetParam().timeoutMs), 3);
    EXPECT_EQ(static_cast<uint8_t>(status[2]), 0);
    const std::vector<vscan_exchange> all = Exchanges();
    ASSERT_EQ(all.size(), 1u);
    // The exchange counts all 5 data bytes and its status as read, and its note mentions no
    // timeout.
    EXPECT_EQ(all[0].data_in_read, 5u);
    EXPECT_TRUE(all[0].status_read);
    EXPECT_EQ(std::string(all[0].note).find("timed out"), std::string::npos) << all[0].note;
    EXPECT_TRUE(Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Timeouts, HeldReplyTest,
                         ::testing::Values(HeldReply{"", 50}, HeldReply{"wait-cap-ms = 20\n", 0}));

TEST_F(WireTest, OnlyTheVendorCommandRequestIsACommand)
{
    Open();
    char block[12] = {};
    errno = 0;
    // A device-to-host vendor request (0xC0) is refused with -EPIPE, and errno is set to EPIPE.
    EXPECT_EQ(usb_control_msg(link().handle(), 0xC0, 4, 0, 0, block, 12, 100), -EPIPE);
    EXPECT_EQ(errno, EPIPE);
    // A host-to-device request with a 6-byte block is refused too. Each refusal logs one error,
    // and neither starts an exchange.
    EXPECT_EQ(usb_control_msg(link().handle(), 0x40, 4, 0, 0, block, 6, 100), -EPIPE);
    EXPECT_EQ(vscan_error_count(), 2u);
    EXPECT_EQ(vscan_has_error("is not a command"), 1);
    EXPECT_EQ(vscan_exchange_count(), 0u);
}

// An injected rule and what the lamp READ should then show on the wire. The fields give whether
// the data or the status carries a wrong id, the status byte, and how many data bytes arrive.
struct WireFault {
    const char *rule;
    bool wrongIdInData;
    bool wrongIdInStatus;
    uint8_t status;
    size_t dataBytes;
};

void PrintTo(const WireFault &f, std::ostream *os)
{
    *os << f.rule;
}

class WireFaultTest : public VscanTest, public ::testing::WithParamInterface<WireFault> {};

TEST_P(WireFaultTest, TheFaultShowsOnTheWire)
{
    Open();
    ASSERT_EQ(vscan_inject_fault(GetParam().rule), 0) << vscan_last_error();
    ASSERT_EQ(link().SendCommand(ReadBlock(kLamp, 5)), 12);
    char data[64];
    // Raw reads show the faulted data and status exactly as they come; the 64-byte buffer takes
    // whatever the data phase sends.
    const int n = usb_bulk_read(link().handle(), 0x81, data, sizeof data, 100);
    ASSERT_EQ(n, static_cast<int>(GetParam().dataBytes));
    char status[8];
    ASSERT_EQ(usb_bulk_read(link().handle(), 0x81, status, sizeof status, 100), 3);
    // The id is the first two bytes, big-endian. Casting through uint8_t keeps a byte above 0x7F
    // from sign-extending.
    const uint16_t dataId = static_cast<uint16_t>(static_cast<uint8_t>(data[0]) << 8 | static_cast<uint8_t>(data[1]));
    const uint16_t statusId = static_cast<uint16_t>(static_cast<uint8_t>(status[0]) << 8 | static_cast<uint8_t>(status[1]));
    EXPECT_EQ(dataId != kControlId, GetParam().wrongIdInData);
    EXPECT_EQ(statusId != kControlId, GetParam().wrongIdInStatus);
    EXPECT_EQ(static_cast<uint8_t>(status[2]), GetParam().status);

    // The fault hit one command only.
    const Result next = link().Exchange(ReadBlock(kLamp, 5), 5);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.status, (std::array<uint8_t, 3>{0x12, 0x34, 0x00}));
}

// Rules match by command name or by command byte; 0xA8 matches the READ blocks here. short = 2
// cuts the 5 lamp bytes to 3, and sense = busy brings status 2.
INSTANTIATE_TEST_SUITE_P(
    Faults, WireFaultTest,
    ::testing::Values(WireFault{"command = READ; wrong-id = data", true, false, 0, 5},
                      WireFault{"command = READ; wrong-id = status", false, true, 0, 5},
                      WireFault{"command = READ; status = 1", false, false, 1, 5},
                      WireFault{"command = READ; status = 2", false, false, 2, 5},
                      WireFault{"command = 0xA8; type = 0xA0; short = 2", false, false, 0, 3},
                      WireFault{"command = READ; sense = busy", false, false, 2, 5}));

TEST_F(WireTest, TheNthMatchingCommandIsHit)
{
    Open();
    // nth = 2 counts only commands that match both the command and the type.
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0xA0; nth = 2; status = 1"), 0);
    EXPECT_EQ(link().Exchange(ReadBlock(kLamp, 5), 5).status[2], 0);
    EXPECT_EQ(link().Exchange(ReadBlock(0x69, 5), 5).status[2], 0);  // another type does not count
    // This is the second matching lamp READ, so it gets status 1. The next one is normal again
    // because the rule is spent.
    EXPECT_EQ(link().Exchange(ReadBlock(kLamp, 5), 5).status[2], 1);
    EXPECT_EQ(link().Exchange(ReadBlock(kLamp, 5), 5).status[2], 0);
}

TEST_F(WireTest, ANewCommandOverAnUnfinishedExchangeIsRecorded)
{
    Open();
    // The command is sent, but its 5 data bytes and its status are left unread.
    ASSERT_EQ(link().SendCommand(ReadBlock(kLamp, 5)), 12);
    // The next exchange still succeeds, and the abandoned exchange is logged as exactly one error.
    const Result r = link().Exchange(ReadBlock(kLamp, 5), 5);
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(vscan_error_count(), 1u);
    EXPECT_EQ(vscan_has_error("still had 5 data bytes and its status unread"), 1);
}

TEST_F(WireTest, TheStatusNeedsABufferOfThreeBytes)
{
    Open();
    // Command 0xE6 has no data phase, so the first read gets the status.
    ASSERT_EQ(link().SendCommand(Block(0xE6)), 12);
    char small[2];
    // A 2-byte buffer cannot hold the 3-byte status. The read returns -EOVERFLOW and logs an
    // error, and the status stays queued for the next read.
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, small, sizeof small, 100), -EOVERFLOW);
    char status[3];
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x81, status, sizeof status, 100), 3);
    EXPECT_EQ(vscan_has_error("status read with a 2-byte buffer"), 1);
}

TEST_F(WireTest, WritesOutsideADataOutPhaseAreRefused)
{
    Open();
    char data[4] = {};
    // No command is in a data-out phase, so the write is refused with -EPIPE.
    EXPECT_EQ(usb_bulk_write(link().handle(), 0x02, data, sizeof data, 100), -EPIPE);
    // The SEND declares 2 bytes, so writing 4 overflows. Both refusals count as errors.
    const Result tooMuch = link().Exchange(SendBlock(kGeneralOperation, 2), 0, Bytes(4, 0));
    EXPECT_EQ(tooMuch.dataResult, -EOVERFLOW);
    EXPECT_EQ(vscan_error_count(), 2u);
}

TEST_F(WireTest, UnknownEndpointsAndHandles)
{
    Open();
    char data[4] = {};
    // Endpoints 0x85 and 0x04 are neither 0x81 nor 0x02, so both calls return -ENOENT.
    EXPECT_EQ(usb_bulk_read(link().handle(), 0x85, data, sizeof data, 10), -ENOENT);
    EXPECT_EQ(usb_bulk_write(link().handle(), 0x04, data, sizeof data, 10), -ENOENT);
    // A pointer that is not an open handle gives -EINVAL.
    EXPECT_EQ(usb_bulk_read(reinterpret_cast<usb_dev_handle *>(data), 0x81, data, sizeof data, 10), -EINVAL);
}

TEST_F(WireTest, TheTranscriptFileGetsOneLinePerExchange)
{
    Open();
    qtxtest::TempDir dir;
    const std::string path = dir.file("transcript.txt");
    ASSERT_EQ(vscan_transcript_file(path.c_str()), 0);
    ASSERT_TRUE(link().Exchange(ReadBlock(kLamp, 5), 5).ok());
    // Passing nullptr closes the transcript, so the file is complete when it is read.
    ASSERT_EQ(vscan_transcript_file(nullptr), 0);
    const std::vector<uint8_t> bytes = qtxtest::ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    // The line gives the device, the 12 command bytes in hex, the data requested, the bytes read
    // and the status.
    EXPECT_NE(text.find("001:005 A8 12 34 00 A0 00 00 00 00 00 05 00 in=5 read=5 status=12 34 00"), std::string::npos)
        << text;
    // One exchange gives exactly one newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
}  // namespace vscantest
