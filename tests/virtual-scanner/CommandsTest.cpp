// The device-management commands: INQUIRY data, non-volatile memory in its
// two versions, lamp, media check, tagged values and other replies the
// profile gives, and the refusals of commands the scanner does not know.
#include "Fixture.h"

#include <chrono>
#include <thread>

namespace vscantest {
namespace {

// Helpers that build command blocks with the fixture's ReadBlock, SendBlock and Block and exchange
// them over the open link.
class CommandsTest : public VscanTest {
protected:
    // A read expects exactly size bytes back and sends nothing.
    Result Read(uint16_t type, uint32_t size) { return link().Exchange(ReadBlock(type, size), size); }
    Result Send(uint16_t type, const Bytes &data)
    {
        // A send takes its length field from data.size(), carries data out and expects no data in.
        return link().Exchange(SendBlock(type, static_cast<uint32_t>(data.size())), 0, data);
    }
    Bytes Sense()
    {
        // Byte 10 set to 44 asks for 44 bytes of sense data. Only the data is returned; the status
        // is dropped.
        std::array<uint8_t, 12> b = Block(0xE3);
        b[10] = 44;
        return link().Exchange(b, 44).data;
    }
};

// Reads n bytes from at as a big-endian number; for example, 0x01 0x2C gives 300. Bytes::at throws
// past the end, so a bad offset fails the test instead of reading garbage.
uint32_t BE(const Bytes &b, size_t at, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = v << 8 | b.at(at + i);
    return v;
}

uint16_t SenseCode(const Bytes &s)
{
    // The sense code is bytes 7–8 of the sense data, so 0x26 0x00 gives 0x2600.
    return static_cast<uint16_t>(BE(s, 7, 2));
}

TEST_F(CommandsTest, DefaultInquiryDescribesAWorkingScanner)
{
    Open();
    Bytes d;
    ASSERT_TRUE(link().Inquiry(d).ok());
    EXPECT_EQ(BE(d, 16, 2), 300u);                          // BaseRes
    EXPECT_GE(BE(d, 24, 3), 2480u);                         // feeder width: A4 or more
    EXPECT_GE(BE(d, 27, 3), 3508u);
    EXPECT_EQ(BE(d, 51, 3) & 0x11000u, 0x11000u);           // JPEG grey and colour
    EXPECT_EQ(d[55] & 0xC4, 0xC4);                          // flatbed, feeder, duplex
    EXPECT_EQ(BE(d, 58, 2), 600u);
    EXPECT_EQ(BE(d, 60, 2), 600u);
    EXPECT_EQ(BE(d, 62, 2), 600u);
    // Bytes 70 to 75 must all be nonzero, which also keeps the modulo below from dividing by zero.
    for (size_t i = 70; i < 76; ++i)
        EXPECT_NE(d[i], 0) << i;
    EXPECT_EQ(d[70] % d[71], 0);
    EXPECT_EQ(d[91] & 0x03, 0x03);                          // overscan words announced
    EXPECT_EQ(BE(d, 80, 2) >> 14, 1u);
    EXPECT_EQ(d[89] & 0x1F, 0x1F);                          // NVM operations, ultrasonic
    EXPECT_EQ(d[93] & 0x08, 0x08);                          // JPEG
    EXPECT_EQ(BE(d, 94, 2), 100u);                          // MinimumRes
    EXPECT_NE(d[96] & 0x03, 0x01);
    EXPECT_EQ(d[120] >> 4, 0);                              // 8-bit gamma
    // From byte 8, four 2-byte offsets each point at a zero-terminated string inside the data.
    // These are the default strings they must lead to.
    const char *texts[4] = {"QTX", "Virtual Scanner", "1.00", "SN0001"};
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = BE(d, 8 + 2 * i, 2);
        ASSERT_LT(at, d.size());
        EXPECT_STREQ(reinterpret_cast<const char *>(&d[at]), texts[i]);
    }
}

TEST_F(CommandsTest, EveryInquiryByteCanBeSet)
{
    // inquiry[n] writes its values from offset n on, so "0x01 0x20" fills bytes 14 and 15.
    // inquiry.version sets byte 2. The model text is stored, and the offset at byte 10 leads to
    // it. inquiry.length fixes the reply at 180 bytes, so byte 14's offset, 0x120 = 288, is left
    // pointing past the end.
    Open("[scanner]\ninquiry.version = 3\ninquiry[120] = 0x10\ninquiry[16] = 0 0\ninquiry[14] = 0x01 0x20\n"
         "inquiry.model = \"Model X\"\ninquiry.length = 180\n");
    Bytes d;
    ASSERT_TRUE(link().Inquiry(d).ok());
    ASSERT_EQ(d.size(), 180u);
    EXPECT_EQ(d[2], 3);
    EXPECT_EQ(d[120], 0x10);
    EXPECT_EQ(BE(d, 16, 2), 0u);
    EXPECT_EQ(BE(d, 14, 2), 0x120u);  // points past the data
    EXPECT_STREQ(reinterpret_cast<const char *>(&d[BE(d, 10, 2)]), "Model X");
}

// One NVM version's lengths, plus dtqAt, the offset of the 2-byte DTQ word in the write block.
struct NvmCase {
    int version;
    size_t size;       // read layout
    size_t writeSize;  // write layout
    size_t dtqAt;
};

void PrintTo(const NvmCase &c, std::ostream *os)
{
    *os << "version " << c.version;
}

class NvmTest : public CommandsTest, public ::testing::WithParamInterface<NvmCase> {};

TEST_P(NvmTest, AWholeWriteReadsBackInTheReadLayout)
{
    const NvmCase c = GetParam();
    Open("[scanner]\nnvm.version = " + std::to_string(c.version) + "\n");
    const Result head = Read(0x69, 5);
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head.data[2], c.version);
    // Version 1 states its length in the single byte 3; version 2 uses bytes 3–4. So the reply
    // gives 132 or 262.
    EXPECT_EQ(c.version == 1 ? head.data[3] : BE(head.data, 3, 2), c.size);
    const Result whole = Read(0x69, static_cast<uint32_t>(c.size));
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.data[0], 0x12);

    // The write layout: header, DTQ word, then the body of the read layout.
    const size_t header = c.dtqAt;
    // The write block is the read layout with a 2-byte DTQ word inserted at dtqAt. For version 1,
    // the header is bytes 0–3, DTQ is 4–5, and read bytes 4–131 move to 6–133, for 134 in all.
    Bytes block(c.writeSize, 0);
    block[2] = static_cast<uint8_t>(c.version);
    block[c.dtqAt] = 0;
    block[c.dtqAt + 1] = 20;
    // Each body byte gets a distinct pattern, i * 7 truncated to a byte, so a shift of one
    // position would show.
    for (size_t i = header; i < c.size; ++i)
        block[i + 2] = static_cast<uint8_t>(i * 7);
    const Result written = Send(0x85, block);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.status[2], 0);
    // The transcript note of the last exchange must say that the DTQ value was dropped, not
    // stored.
    EXPECT_NE(std::string(Exchanges().back().note).find("DTQ 20 dropped"), std::string::npos);

    const Result back = Read(0x69, static_cast<uint32_t>(c.size));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.data[2], c.version);
    // Only the body is compared. The read header keeps the scanner's own values apart from the
    // version byte.
    for (size_t i = header; i < c.size; ++i)
        ASSERT_EQ(back.data[i], static_cast<uint8_t>(i * 7)) << i;

    // A block of the other version's length is refused and changes nothing.
    const Result wrong = Send(0x85, Bytes(c.version == 1 ? 264 : 134, 0xEE));
    EXPECT_EQ(wrong.status[2], 2);
    EXPECT_EQ(SenseCode(Sense()), 0x2600);
    EXPECT_EQ(Read(0x69, static_cast<uint32_t>(c.size)).data, back.data);
}

INSTANTIATE_TEST_SUITE_P(Versions, NvmTest,
                         ::testing::Values(NvmCase{1, 132, 134, 4}, NvmCase{2, 262, 264, 5}));

TEST_F(CommandsTest, NvmThatIgnoresWritesKeepsItsRecord)
{
    // With ignore-writes, a whole write still answers good status but the record is unchanged.
    Open("[scanner]\nnvm.ignore-writes = yes\n");
    const Bytes before = Read(0x69, 262).data;
    Bytes block(264, 0x55);
    block[2] = 2;
    EXPECT_EQ(Send(0x85, block).status[2], 0);
    EXPECT_EQ(Read(0x69, 262).data, before);
}

TEST_F(CommandsTest, NvmStatingAnOversizeLengthSendsThatLength)
{
    // nvm.size overrides the stated length even past the version-2 layout. The extra bytes read as
    // zero.
    Open("[scanner]\nnvm.size = 600\n");
    const Result head = Read(0x69, 5);
    EXPECT_EQ(BE(head.data, 3, 2), 600u);
    const Result whole = Read(0x69, 600);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.data.size(), 600u);
    EXPECT_EQ(whole.data[599], 0);
}

TEST_F(CommandsTest, NvmTagsReadAndWriteTheirField)
{
    Open();
    // Type 0x103 is tag 4, so tags run from type 0x100 up: 0x109 is tag 10 and 0x10A is tag 11.
    // The field follows a 4-byte header and shares storage with bytes 5–8 of the whole record.
    const Result pad = Read(0x103, 8);  // tag 4: PadScanCount
    ASSERT_TRUE(pad.ok());
    EXPECT_EQ(BE(pad.data, 4, 4), 1200u);
    EXPECT_EQ(BE(Read(0x69, 262).data, 5, 4), 1200u);

    // Byte 3 gives the field length (4 here) and the value follows. A write through the tag must
    // show in both the tag read and the whole record.
    EXPECT_EQ(Send(0x103, Bytes{0, 0, 1, 4, 0x00, 0x01, 0x02, 0x03}).status[2], 0);
    EXPECT_EQ(BE(Read(0x103, 8).data, 4, 4), 0x00010203u);
    EXPECT_EQ(BE(Read(0x69, 262).data, 5, 4), 0x00010203u);

    // A length that does not fit the field is refused.
    EXPECT_EQ(Send(0x103, Bytes{0, 0, 1, 2, 0x00, 0x01}).status[2], 2);
    EXPECT_EQ(SenseCode(Sense()), 0x2600);
}

TEST_F(CommandsTest, TagsElevenAndTwelveExistOnlyInVersion2)
{
    Open("[scanner]\nnvm.version = 1\n");
    EXPECT_EQ(Read(0x10A, 8).status[2], 2);
    EXPECT_EQ(SenseCode(Sense()), 0x2600);
    EXPECT_EQ(Read(0x109, 8).status[2], 0);  // tag 10 is there
}

// A lamp profile and the byte-4 value its read must report.
struct LampCase {
    const char *profile;
    uint8_t state;
};

void PrintTo(const LampCase &c, std::ostream *os)
{
    *os << "lamp " << static_cast<int>(c.state);
}

class LampTest : public CommandsTest, public ::testing::WithParamInterface<LampCase> {};

TEST_P(LampTest, ReadReportsTheLampState)
{
    Open(GetParam().profile);
    const Result r = Read(0xA0, 5);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data[4], GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(States, LampTest,
                         ::testing::Values(LampCase{"", 1}, LampCase{"[scanner]\nlamp = off\n", 0},
                                           LampCase{"[scanner]\nlamp = not-ready\n", 2},
                                           LampCase{"[scanner]\nlamp = 7\n", 7}));

TEST_F(CommandsTest, TheSwitchOnBlockTurnsTheLampOn)
{
    Open("[scanner]\nlamp = off\ninquiry[88] = 0x20\n");
    // A switch block whose last byte is not 1 is refused and leaves the lamp off.
    EXPECT_EQ(Send(0xA0, Bytes{0, 0, 1, 5, 2}).status[2], 2);  // not the switch-on block
    EXPECT_EQ(Read(0xA0, 5).data[4], 0);
    EXPECT_EQ(Send(0xA0, Bytes{0, 0, 1, 5, 1}).status[2], 0);
    EXPECT_EQ(Read(0xA0, 5).data[4], 1);
}

// A warming lamp: not ready at the first look, on at a look after its time.
TEST_F(CommandsTest, ALampThatWarmsUpComesOnAfterItsTime)
{
    Open("[scanner]\nlamp = not-ready\nlamp-ready-after-ms = 20\n");
    EXPECT_EQ(Read(0xA0, 5).data[4], 2);
    // Sleeping twice the 20 ms warm-up time leaves room for timer jitter.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(Read(0xA0, 5).data[4], 1);
}

TEST_F(CommandsTest, MediaCheckReportsPaperInTheFeeder)
{
    // Each pass reopens with its own profile. Bit 0 of byte 4 is set only when sheets remain in
    // the feeder.
    for (const char *profile : {"[scanner]\nsheets = 2\n", "[scanner]\nsheets = 0\n"}) {
        Open(profile);
        std::array<uint8_t, 12> b = Block(0xE8);
        // Bytes 9–10 give the reply length, 5, high byte first.
        b[9] = 0;
        b[10] = 5;
        const Result r = link().Exchange(b, 5);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.data[0], 0x12);
        EXPECT_EQ(r.data[4] & 1, std::string(profile).find("= 2") != std::string::npos ? 1 : 0) << profile;
    }
}

TEST_F(CommandsTest, RepliesComeFromTheProfile)
{
    // reply.<opcode> sets that command's reply bytes, and "@n" starts them at offset n. Unset
    // bytes are zero and the reply fills the requested length. The 0x9D reply keeps 0x12 0x34 at
    // its start; the 0x9A raw reply starts its bytes at 0.
    Open("[scanner]\nreply.0x9D = @4 0x01 0x2C 0x05\nreply.0x9A = 1 2 3\nreply.0xE1 = @5 0xAB\n");
    const Result general = Read(0x9D, 7);
    EXPECT_EQ(general.data, (Bytes{0x12, 0x34, 0, 0, 0x01, 0x2C, 0x05}));
    const Result raw = Read(0x9A, 4);
    EXPECT_EQ(raw.data, (Bytes{1, 2, 3, 0}));  // raw data: no id echo
    const Result record = Read(0xE1, 265);
    EXPECT_EQ(record.data[5], 0xAB);
    EXPECT_EQ(record.data.size(), 265u);
}

TEST_F(CommandsTest, DefaultRawDataAndCalibration)
{
    Open();
    const Result raw = Read(0x9A, 300);
    EXPECT_EQ(raw.data[0], 0);
    // By default, raw data byte i is i modulo 256, so byte 299 is 43.
    EXPECT_EQ(raw.data[299], static_cast<uint8_t>(299));
    const Result ultrasonic = Read(0x9C, 10);
    EXPECT_EQ(ultrasonic.data[0], 0x12);
    EXPECT_EQ(ultrasonic.data[9], 9);
    const Result header = Read(0x60, 36);
    EXPECT_EQ(header.data[8], 3);  // no calibration needed
}

TEST_F(CommandsTest, ACalibrationProfileAsksForOne)
{
    // From the checks below, the values land as follows. 100 goes to bytes 4–5, 2 to byte 6, 3 to
    // byte 7, the final 1 to byte 9 and 202 to bytes 17–18. Byte 8 then no longer reads 3.
    Open("[scanner]\ncalibration = 100 2 3 200 201 202 1\n");
    const Result header = Read(0x60, 36);
    EXPECT_EQ(BE(header.data, 4, 2), 100u);
    EXPECT_EQ(header.data[6], 2);
    EXPECT_EQ(header.data[7], 3);
    EXPECT_NE(header.data[8], 3);
    EXPECT_EQ(header.data[9], 1);
    EXPECT_EQ(BE(header.data, 17, 2), 202u);
    // The data is a 5-byte header plus 100 × 2 × 3 two-byte values: 605 bytes.
    const Result data = Read(0x62, 100 * 2 * 3 + 5);
    ASSERT_TRUE(data.ok());
    // 200 << 8 is 0xC800, sent low byte first as 0x00 then 0xC8.
    EXPECT_EQ(data.data[5], 0x00);  // 200 << 8, least significant byte first
    EXPECT_EQ(data.data[6], 200);
}

TEST_F(CommandsTest, AcceptedSendsAreRecorded)
{
    Open();
    const Bytes matrix(18, 0x04);
    EXPECT_EQ(Send(0x83, matrix).status[2], 0);
    const vscan_exchange ex = Exchanges().back();
    EXPECT_EQ(ex.data_out_length, 18u);
    Bytes kept(18);
    // Copies the data-out bytes kept for that exchange index into kept and returns how many it
    // copied.
    EXPECT_EQ(vscan_exchange_data_out(Exchanges().size() - 1, kept.data(), kept.size()), 18u);
    EXPECT_EQ(kept, matrix);
}

TEST_F(CommandsTest, UnknownCommandsAndTypesAreRefused)
{
    Open();
    // Opcode 0x12 is unknown: status 2, sense 0x2000, and a transcript error. A known opcode with
    // the unknown type 0x77 gets 0x2600 instead.
    EXPECT_EQ(link().Exchange(Block(0x12), 0).status[2], 2);
    EXPECT_EQ(SenseCode(Sense()), 0x2000);
    EXPECT_EQ(vscan_has_error("unknown opcode 0x12"), 1);
    EXPECT_EQ(Read(0x77, 4).status[2], 2);
    EXPECT_EQ(SenseCode(Sense()), 0x2600);
    EXPECT_EQ(Send(0x77, Bytes(4, 0)).status[2], 2);
}

TEST_F(CommandsTest, ReserveReleaseAndResetAnswerGood)
{
    Open();
    for (uint8_t op : {0xE6, 0xE7, 0xFF}) {
        std::array<uint8_t, 12> b = Block(op);
        b[11] = 2;
        const Result r = link().Exchange(b, 0);
        ASSERT_TRUE(r.ok());
        // Good status is the three bytes 0x12 0x34 0x00.
        EXPECT_EQ(r.status, (std::array<uint8_t, 3>{0x12, 0x34, 0x00}));
    }
}

}  // namespace
}  // namespace vscantest
