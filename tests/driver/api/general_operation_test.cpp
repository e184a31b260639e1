// KWGeneralOperation against the virtual scanner: overscan limits, sizes
// by element type, INQUIRY lists, JPEG tables, READ-backed tags and the
// write tags' blocks.
#include "TestLine.h"
#include "VscanDriver.h"

#include "pipeline/JpegStandardTables.h"

#include <cstring>
#include <string>

namespace {

using GeneralOperation = VscanDriver;

constexpr DDS_DATA_TYPE kByte = 2;  // 1-byte elements
constexpr DDS_DATA_TYPE kWord = 7;  // 2-byte elements, as the backend asks

uint16_t Overscan(DWORD handle, DWORD tag)
{
    uint16_t value = 0xEEEE;
    EXPECT_EQ(KWGeneralOperation(VscanDriver::kAppId, &handle, KW_GENERAL_READ, tag, kWord, 1, &value), 0);
    return value;
}

TEST_F(GeneralOperation, OverscanLimitsFollowModeAndSupportBits)
{
    if (QTX_TEST_LINE == 2)
        GTEST_SKIP() << "the second line's rule: SecondLineOverscanLimits";
    // Base resolution 300 and optical resolution 600 (the defaults): a
    // value of 100 base units is 200 pixels.
    const struct {
        const char *inquiry;
        uint16_t head[2]; // tags 1, 2
        uint16_t left[2]; // tags 5, 6 (default word: mode 1, 50 units)
    } cases[] = {
        {"inquiry[80] = 0x00 0x64", {200, 0}, {100, 100}},
        {"inquiry[80] = 0x40 0x64", {200, 200}, {100, 100}},
        {"inquiry[80] = 0x80 0x64", {0, 0}, {100, 100}},
        {"inquiry[80] = 0xC0 0x64", {0, 0}, {100, 100}},
        {"inquiry[80] = 0x40 0x64\ninquiry[91] = 0x02", {0, 0}, {100, 100}},
        {"inquiry[80] = 0x40 0x64\ninquiry[91] = 0x01", {200, 200}, {0, 0}},
        {"inquiry[80] = 0x40 0x64\ninquiry[16] = 0 0", {0, 0}, {0, 0}}, // no base resolution
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inquiry);
        const DWORD handle = OpenFirst(std::string("[scanner]\nserial = SN0001\n") + c.inquiry + "\n");
        EXPECT_EQ(Overscan(handle, 1), c.head[0]);
        EXPECT_EQ(Overscan(handle, 2), c.head[1]);
        EXPECT_EQ(Overscan(handle, 5), c.left[0]);
        EXPECT_EQ(Overscan(handle, 6), c.left[1]);
    }
}

// The second line converts every attach word whole (W x 600 / 300, kept to
// 16 bits), gives 120 by the support flag where the word is 0 and for
// every truncate tag, and 0 without a base resolution.
TEST_F(GeneralOperation, SecondLineOverscanLimits)
{
    if (QTX_TEST_LINE == 1)
        GTEST_SKIP() << "the first line's rule: OverscanLimitsFollowModeAndSupportBits";
    const struct {
        const char *inquiry;
        DWORD tag;
        uint16_t value;
    } cases[] = {
        {"inquiry[80] = 0x00 0x64\ninquiry[91] = 0x00", 1, 200},
        {"inquiry[80] = 0x00 0x64\ninquiry[91] = 0x00", 2, 0},
        {"inquiry[80] = 0x00 0x64\ninquiry[91] = 0x01", 2, 120},
        {"inquiry[80] = 0x00 0x00\ninquiry[91] = 0x01", 1, 120},
        {"inquiry[80] = 0x00 0x00\ninquiry[91] = 0x00", 1, 0},
        {"inquiry[80] = 0x40 0x64", 1, 32968}, // the selector bits count
        {"inquiry[80] = 0xC0 0x00", 1, 32768}, // 98304 in 16 bits
        {"inquiry[82] = 0x00 0x32\ninquiry[91] = 0x02", 3, 100},
        {"inquiry[82] = 0x00 0x00\ninquiry[91] = 0x02", 3, 0},
        {"inquiry[84] = 0x00 0x64\ninquiry[91] = 0x02", 5, 200},
        {"inquiry[84] = 0x00 0x64\ninquiry[91] = 0x02", 6, 120},
        {"inquiry[84] = 0x00 0x64\ninquiry[91] = 0x01", 6, 0},
        {"inquiry[86] = 0x00 0x00\ninquiry[91] = 0x02", 7, 120},
        {"inquiry[86] = 0x00 0x00\ninquiry[91] = 0x01", 7, 0},
        {"inquiry[86] = 0x00 0x00\ninquiry[91] = 0x02", 8, 120},
        {"inquiry[80] = 0x00 0x64\ninquiry[16] = 0 0", 1, 0}, // no base resolution
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.inquiry) + ", tag " + std::to_string(c.tag));
        const DWORD handle = OpenFirst(std::string("[scanner]\nserial = SN0001\n") + c.inquiry + "\n");
        EXPECT_EQ(Overscan(handle, c.tag), c.value);
    }
}

TEST_F(GeneralOperation, SizesTablesAndLists)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry.length = 255\ninquiry[64] = 0 200\n"
                             "inquiry[200] = 2 0 1 0 2 0 3 0 4\n"
                             "inquiry[48] = 0 220\ninquiry[220] = 1 0xAB 0xCD 0 0 1 0\n"
                             "inquiry[96] = 0xA0\n");
    // Element type 0 asks for nothing: the buffer stays as it was.
    uint8_t untouched[4] = {7, 7, 7, 7};
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 1, 0, 1, untouched), 0);
    EXPECT_EQ(untouched[0], 7);

    // Tag 9 into 128 bytes: the 64-byte table, then zeros.
    uint8_t table[128];
    std::memset(table, 0xEE, sizeof table);
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 9, kByte, 128, table), 0);
    EXPECT_EQ(std::memcmp(table, bDQT_Y, 64), 0);
    EXPECT_EQ(table[64], 0);
    EXPECT_EQ(table[127], 0);

    // Tag 12: as many symbols as the counts of tag 11 add up to.
    uint8_t counts[16];
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 11, kByte, 16, counts), 0);
    uint32_t total = 0;
    for (uint8_t c : counts)
        total += c;
    std::vector<uint8_t> symbols(300, 0xEE);
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 12, kByte, 300, symbols.data()), 0);
    EXPECT_EQ(std::memcmp(symbols.data(), bDHT_Y_AC_V, total), 0);
    EXPECT_EQ(symbols[total], 0);

    // Tag 19: two entries of two converted words.
    uint16_t resolutions[4] = {};
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 19, kWord, 4, resolutions), 0);
    EXPECT_EQ(resolutions[0], 1);
    EXPECT_EQ(resolutions[1], 2);
    EXPECT_EQ(resolutions[2], 3);
    EXPECT_EQ(resolutions[3], 4);

    // Tag 28: two stored bytes, then a converted 32-bit value.
    uint8_t page[6] = {};
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 28, kByte, 6, page), 0);
    EXPECT_EQ(page[0], 0xAB);
    EXPECT_EQ(page[1], 0xCD);
    uint32_t length = 0;
    std::memcpy(&length, page + 2, 4);
    EXPECT_EQ(length, 0x100u);

    // Support bits of INQUIRY 96.
    const struct {
        DWORD tag;
        uint8_t value;
    } bits[] = {{20, 1}, {21, 0}, {23, 1}};
    for (const auto &b : bits) {
        uint8_t value = 0xEE;
        ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, b.tag, kByte, 1, &value), 0);
        EXPECT_EQ(value, b.value) << b.tag;
    }

    // Tag 27 needs a multiple of 260 bytes; otherwise zeros, no READ.
    vscan_transcript_clear();
    std::vector<uint8_t> records(300, 0xEE);
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 27, kByte, 300, records.data()), 0);
    EXPECT_EQ(records[0], 0);
    EXPECT_EQ(records[299], 0);
    EXPECT_TRUE(Exchanges().empty());

    // A tag past 28, an unknown operation: success without data.
    uint8_t none[2] = {9, 9};
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 40, kByte, 2, none), 0);
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, 3, 1, kByte, 2, none), 0);
    DWORD unknown = 8;
    EXPECT_EQ(KWGeneralOperation(kAppId, &unknown, KW_GENERAL_READ, 1, kWord, 1, none), -2019);
}

TEST_F(GeneralOperation, ReadBackedTags)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry[96] = 0x70\n"
                             "reply.0x9D = @4 0x01 0x2C 0x05\n"
                             "reply.0xE0 = @4 0 0 0 9 0 3 0xAA 0xBB\n"
                             "reply.0xE1 = @5 0x01 0x02 1 4 0 0 0x0A 0x0B 0x0C 0x0D\n");
    uint16_t pages = 0;
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 22, kWord, 1, &pages), 0);
    EXPECT_EQ(pages, 300);
    uint8_t size = 0;
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 24, kByte, 1, &size), 0);
    EXPECT_EQ(size, 5);

    uint8_t block[16] = {};
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 25, kByte, 16, block), 0);
    uint32_t first = 0;
    uint16_t second = 0;
    std::memcpy(&first, block, 4);
    std::memcpy(&second, block + 4, 2);
    EXPECT_EQ(first, 9u);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(block[6], 0xAA); // not converted

    GENERALRECORD record = {};
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 26, kByte, 260, &record), 0);
    EXPECT_EQ(uint32_t{record.Value}, 0x0102u);
    EXPECT_EQ(record.Type, 1);
    EXPECT_EQ(record.Length, 4);
    uint16_t words[2];
    std::memcpy(words, record.Data, sizeof words);
    EXPECT_EQ(words[0], 0x0A0B);
    EXPECT_EQ(words[1], 0x0C0D);

    // A failed READ: the transport's status and the value 0.
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0x9D; status = 1"), 0);
    pages = 0xEEEE;
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, 22, kWord, 1, &pages), -2023);
    EXPECT_EQ(pages, 0);
}

TEST_F(GeneralOperation, WriteTagsSendTheirBlocks)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry[96] = 0x10\ninquiry[97] = 0x80\n");
    uint16_t value = 0x1234;
    // 0x400C takes exactly two bytes.
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_WRITE, 0x400C, kByte, 4, &value), -2005);
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_WRITE, 0x400C, kWord, 1, &value), 0);
    std::vector<uint8_t> sent = DataOut(LastIndex(kSend, 0xE1));
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[2], 1);
    EXPECT_EQ(sent[3], 6);
    EXPECT_EQ(GetDeviceWORD(&sent[4]), 0x1234);

    GENERALRECORD record = {};
    record.Value = 0x0102;
    record.Type = 1;
    record.Length = 2;
    const uint16_t word = 0x0A0B;
    std::memcpy(record.Data, &word, 2);
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_WRITE, 0x400D, kByte, 260, &record), 0);
    sent = DataOut(LastIndex(kSend, 0xE2));
    ASSERT_EQ(sent.size(), 265u);
    EXPECT_EQ(sent[2], 1);
    EXPECT_EQ(GetDeviceWORD(&sent[3]), 265);
    EXPECT_EQ(GetDeviceWORD(&sent[5]), 0x0102);
    EXPECT_EQ(GetDeviceWORD(&sent[11]), 0x0A0B);
    EXPECT_EQ(uint32_t{record.Value}, 0x0102u); // the caller's record is left as it was

    uint8_t buttons[10] = {5, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_WRITE, 0x400E, kByte, 9, buttons), -2005);
    ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_WRITE, 0x400E, kByte, 10, buttons), 0);
    sent = DataOut(LastIndex(kSend, 0x8C));
    ASSERT_EQ(sent.size(), 17u);
    EXPECT_EQ(sent[2], 1);
    EXPECT_EQ(sent[7], 5);
    EXPECT_EQ(sent[8], 1);
    EXPECT_EQ(sent[16], 8);

    // An unknown write tag does nothing.
    vscan_transcript_clear();
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_WRITE, 0x4000, kWord, 1, &value), 0);
    EXPECT_TRUE(Exchanges().empty());

    // Without INQUIRY 96 bit 4 the sensor tags are refused.
    handle = OpenFirst("[scanner]\nserial = SN0001\n");
    EXPECT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_WRITE, 0x400C, kWord, 1, &value), -2005);
}

} // namespace
