// Command blocks, typed reads and sends, INQUIRY and the two-sided image read.
#include "FakeModel.h"
#include "ScriptedIo.h"
#include "TestLine.h"
#include "device/Scanner.h"
#include "engine/ScannerItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a byte vector from a brace list, so an expected 12-byte command block can be compared
// with a recorded one in a single EXPECT_EQ.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list)
{
    return std::vector<uint8_t>(list);
}

} // namespace

TEST(CommandBlocks, OpcodesAndControlIdAtConstruction)
{
    // The control id is static state that a ScriptedIo reads when it is built, so it is set before
    // construction. Every block must then carry 0x56 in byte 1 and 0x78 in byte 2, and GetCtrlID
    // joins them high byte first into 0x5678.
    IoObject::bInquiryCommand[1] = 0x56;
    IoObject::bInquiryCommand[2] = 0x78;
    ScriptedIo io;
    // Expected opcode for each CommandIndex, in enumeration order. The loop reads one entry per
    // command, so kCommandCount must not exceed these nine.
    const uint8_t opcodes[] = {0xE3, 0xE8, 0xE2, 0xE6, 0xE7, 0xE4, 0xA8, 0xAA, 0xFF};
    for (int i = 0; i < IoObject::kCommandCount; ++i) {
        const uint8_t *block = io.CommandBlock(static_cast<IoObject::CommandIndex>(i));
        EXPECT_EQ(block[0], opcodes[i]);
        EXPECT_EQ(block[1], 0x56);
        EXPECT_EQ(block[2], 0x78);
        // Bytes 3 to 11 of each block start at zero; the streamed index and byte position name any
        // failing cell.
        for (int b = 3; b < 12; ++b)
            EXPECT_EQ(block[b], 0) << i << ":" << b;
    }
    uint16_t id = 0;
    EXPECT_TRUE(io.GetCtrlID(&id));
    EXPECT_EQ(id, 0x5678);
    EXPECT_STREQ(io.PortType(), "Unknown");
}

TEST(CommandBlocks, FieldsOfEachCommand)
{
    IoObject::bInquiryCommand[1] = 0x56;
    IoObject::bInquiryCommand[2] = 0x78;
    ScriptedIo io;
    uint8_t buffer[300] = {};
    // Eight empty replies are queued up front for the commands that follow; the later SetWindow
    // and Read calls each queue one more just before issuing.
    for (int i = 0; i < 8; ++i)
        io.Queue({});

    ASSERT_TRUE(io.Read(buffer, 36, 0x43));
    // A typed read puts its data type 0x43 in byte 4 and the length 36 in byte 10. Bytes 8 and 9
    // stay zero because the length fits in one byte.
    EXPECT_EQ(io.blocks.back(), Bytes({0xA8, 0x56, 0x78, 0x00, 0x43, 0, 0, 0, 0, 0, 36, 0}));
    // A length of 0x123456 needs all three length bytes, so it shows their order: 0x12, 0x34 and
    // 0x56 in bytes 8 to 10, high byte first.
    std::vector<uint8_t> big(0x123456, 0x5A);
    ASSERT_TRUE(io.Send(big.data(), 0x123456, 0x10B));
    EXPECT_EQ(io.written.back(), big);
    // The type 0x10B is split: its high byte 0x01 goes to byte 3 and its low byte 0x0B to byte 4,
    // while byte 7 stays zero.
    EXPECT_EQ(io.blocks.back(), Bytes({0xAA, 0x56, 0x78, 0x01, 0x0B, 0, 0, 0x00, 0x12, 0x34, 0x56, 0}));
    ASSERT_TRUE(io.MediaCheck(buffer, 5, 0));
    // MediaCheck uses the same length position, so 5 lands in byte 10 with byte 9 zero.
    EXPECT_EQ(io.blocks.back()[9], 0);
    EXPECT_EQ(io.blocks.back()[10], 5);
    ASSERT_TRUE(io.ReserveUnit(3));
    // The unit number 3 is the only field of this block and sits in its last byte, byte 11.
    EXPECT_EQ(io.blocks.back(), Bytes({0xE6, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
    ASSERT_TRUE(io.ReleaseUnit(1));
    // Reserving, releasing and the typed read above are not image reads, so the first read is
    // still pending.
    EXPECT_TRUE(io.FirstReadPending());
    ASSERT_TRUE(io.ResetScanner());
    // Only the opcode of the reset block is checked.
    EXPECT_EQ(io.blocks.back()[0], 0xFF);

    // SET WINDOW: size in bytes 8-10; a 62-byte window never keeps data on
    // a multifeed, a longer one unless its byte 62 has bit 3.
    std::vector<uint8_t> window(96, 0);
    ASSERT_TRUE(io.SetWindow(window.data(), 96));
    // A 96-byte window gives 0x00, 0x00, 96 in the length bytes 8 to 10, and the window itself is
    // what gets written.
    EXPECT_EQ(io.blocks.back(), Bytes({0xE4, 0x56, 0x78, 0, 0, 0, 0, 0, 0x00, 0x00, 96, 0}));
    // An all-zero window has bit 3 of byte 62 clear, so data is kept on a multifeed.
    EXPECT_TRUE(io.MultifeedKeepsData());
    EXPECT_EQ(io.written.back(), window);
    window[62] = 0x08;
    io.Queue({});
    ASSERT_TRUE(io.SetWindow(window.data(), 96));
    EXPECT_FALSE(io.MultifeedKeepsData());
    window[62] = 0;
    io.Queue({});
    // Here the 62-byte length alone decides: byte 62 lies past the window, so its value no longer
    // counts.
    ASSERT_TRUE(io.SetWindow(window.data(), 62));
    EXPECT_FALSE(io.MultifeedKeepsData());

    // A typed read other than image data leaves first read pending; an
    // image read clears it.
    io.Queue({});
    ASSERT_TRUE(io.Read(buffer, 36, 0x43));
    EXPECT_TRUE(io.FirstReadPending());
    io.Queue({});
    // Data type 0x00 is the image read that the pending flag tracks.
    ASSERT_TRUE(io.Read(buffer, 64, 0x00));
    EXPECT_FALSE(io.FirstReadPending());
}

TEST(Inquiry, TwoPhasesWithTheLengthCapped)
{
    ScriptedIo io;
    std::vector<uint8_t> reply(300, 0xAB);
    // Byte 2 holds the version 2, and bytes 3 and 4 hold the announced length, high byte first.
    reply[2] = 2;
    reply[3] = 0x01; // 300 bytes announced
    reply[4] = 0x2C;
    // The same reply is queued for both phases: a short first read learns the announced length,
    // and a second read fetches the data.
    io.QueueData(reply);
    io.QueueData(reply);
    uint8_t buffer[256] = {};
    ASSERT_TRUE(io.Inquiry(buffer, sizeof buffer));
    ASSERT_EQ(io.blocks.size(), 2u);
    // The first phase asks for 5 bytes, which is enough to reach the length in bytes 3 and 4.
    EXPECT_EQ(io.blocks[0][10], 5);
    // The second phase asks for the announced 300 capped at 255 rather than at the 256-byte
    // buffer. So byte 254 is filled and byte 255 keeps its 0.
    EXPECT_EQ(io.blocks[1][10], 255); // never 0 for 256
    EXPECT_EQ(buffer[254], 0xAB);
    EXPECT_EQ(buffer[255], 0); // not asked for

    // A short announced length is read as announced.
    reply[3] = 0;
    reply[4] = 121;
    io.QueueData(reply);
    io.QueueData(reply);
    ASSERT_TRUE(io.Inquiry(buffer, sizeof buffer));
    // 121 is below both the cap and the buffer size, so it is asked for unchanged.
    EXPECT_EQ(io.blocks.back()[10], 121);

    const size_t before = io.blocks.size();
    // The status is cleared first, so the -2005 below can only come from the refused call.
    io.SetLastStatus(0);
    // A 4-byte buffer is smaller than the 5 bytes of the first phase and is refused with -2005. A
    // 257-byte buffer is refused too, and the unchanged block count shows that neither call sent a
    // command.
    EXPECT_FALSE(io.Inquiry(buffer, 4));
    EXPECT_EQ(io.GetLastStatus(), -2005);
    EXPECT_FALSE(io.Inquiry(buffer, 257));
    EXPECT_EQ(io.blocks.size(), before); // no transfer
}

// The second line's scan-job semaphore hooks have no effect; the name
// stays inside the buffer it is given.
TEST(ScanJobSemaphore, HooksWithoutEffectAndABoundedName)
{
    // Outside a template, both branches of if constexpr are still compiled, so these hook methods
    // must exist in either line; only the second line runs them.
    if constexpr (QTX_TEST_LINE == 2) {
        ScriptedIo io;
        EXPECT_FALSE(io.WaitSemaphoreInScanJob());
        io.ReleaseSemaphoreInScanJob();
        // Neither hook issues a command block.
        EXPECT_TRUE(io.blocks.empty());
        char name[16];
        io.GetSemaphoreName("Falk", name, sizeof name);
        EXPECT_STREQ(name, "Falk_sem");
        // The buffer is prefilled with 'x' so a missing terminator would show. With six bytes, the
        // result keeps five characters and a NUL, cutting the suffix after its underscore.
        char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
        io.GetSemaphoreName("Falk", small, sizeof small);
        EXPECT_STREQ(small, "Falk_");
    } else {
        GTEST_SKIP() << "the first line has no semaphore hooks";
    }
}

TEST(ImprinterSend, WorksOnACopyOfTheSendBlock)
{
    ScriptedIo io;
    // The SEND block is copied before and after the call. Equal copies mean ImprinterSend wrote
    // its fields into a copy and left the shared block unchanged for later sends.
    const std::vector<uint8_t> before(io.CommandBlock(IoObject::kSend),
                                      io.CommandBlock(IoObject::kSend) + 12);
    uint8_t data[4] = {};
    EXPECT_TRUE(io.ImprinterSend(7, 0x1234, 4, data));
    const std::vector<uint8_t> after(io.CommandBlock(IoObject::kSend),
                                     io.CommandBlock(IoObject::kSend) + 12);
    EXPECT_EQ(before, after);
}

// The merge of the two sides, one row per case: what each side's read
// meets, and the merged result.
TEST(ReadImage, MergeTable)
{
    using Sense = std::vector<uint8_t>;
    const Sense none;
    const Sense eop = ScriptedIo::Sense(5, 0x8004, 5000); // end size beyond the request
    const Sense eopSmall = ScriptedIo::Sense(0, 0x8004, 100);
    const Sense eof = ScriptedIo::Sense(0, 0x8022, 50);
    const Sense multifeed = ScriptedIo::Sense(0, 0x8005);
    const Sense eopMultifeed = ScriptedIo::Sense(0, 0x8016, 200);
    const Sense abort = ScriptedIo::Sense(11, 0x0000);
    const Sense jam = ScriptedIo::Sense(0, 0x8001);
    struct Case {
        const char *name;
        bool front, rear, keepsData, button, feature46;
        Sense frontSense, rearSense;
        size_t exchanges; // reads made (sense requests not counted)
        bool ok;
        int32_t status;
        uint32_t sizeOut;
    };
    // Each side is asked for 1000 bytes. An end size of 100 or 200 passes through and 5000 is cut
    // to 1000. Jams, unkept multifeeds and aborts not covered by both button and feature 46 give
    // 0. An exchange count of 1 in a two-sided row means the rear was never read.
    const Case cases[] = {
        {"both good", true, true, false, false, false, none, none, 2, true, 0, 1000},
        {"front EOP larger than the request", true, false, false, false, false, eop, none, 1, false, -2022, 1000},
        {"rear-only EOP", true, true, false, false, false, none, eopSmall, 2, false, -2022, 1000},
        {"front EOP, rear EOP", true, true, false, false, false, eopSmall, eopSmall, 2, false, -2022, 100},
        {"front multifeed, data not kept: rear not read", true, true, false, false, false, multifeed, none, 1, false, -3101, 0},
        {"front multifeed, data kept", true, true, true, false, false, multifeed, none, 2, false, -3101, 1000},
        {"front EOP plus rear EOF", true, true, false, false, false, eopSmall, eof, 2, false, -2038, 100},
        {"EOP with multifeed, data kept", true, true, true, false, false, eopMultifeed, eopMultifeed, 2, false, -60000, 200},
        {"EOP with multifeed, data not kept", true, true, false, false, false, eopMultifeed, none, 1, false, -60000, 0},
        {"front jam", true, true, false, false, false, jam, none, 1, false, -2013, 0},
        {"rear jam", true, true, false, false, false, none, jam, 2, false, -2013, 0},
        {"abort with button and feature 46", true, true, false, true, true, abort, none, 2, false, -2010, 1000},
        {"abort with button, no feature 46", true, true, false, true, false, abort, none, 1, false, -2010, 0},
        {"abort, feature 46, no button", true, true, false, false, true, abort, none, 1, false, -2010, 0},
        {"abort on the rear fails", true, true, false, true, true, none, abort, 2, false, -2010, 0},
        {"rear only", false, true, false, false, false, none, eopSmall, 1, false, -2022, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io;
        // A zero 96-byte window turns data keeping on. Without SetWindow a new ScriptedIo does not
        // keep data, as the rows with keepsData false show.
        if (c.keepsData) {
            std::vector<uint8_t> window(96, 0);
            io.Queue({});
            ASSERT_TRUE(io.SetWindow(window.data(), 96));
        }
        // An empty sense stands for a good reply; otherwise the reply carries CHECK CONDITION and
        // the given sense bytes.
        auto reply = [](const Sense &s) {
            ScriptedIo::Reply r;
            if (!s.empty()) {
                r.status = KW_STATUS_CHECK_CONDITION;
                r.sense = s;
            }
            return r;
        };
        if (c.front)
            io.Queue(reply(c.frontSense));
        if (c.rear)
            io.Queue(reply(c.rearSense));
        // The replies left after the read give the number of reads actually made, since a skipped
        // rear read leaves its reply queued.
        const size_t queued = io.replies.size();

        CScannerManagerScannerItem item;
        FakeModel model;
        // With feature 46 and button byte 20 both set, a front abort still reads the rear and
        // reports the full 1000 bytes; either one alone stops after the front with 0.
        if (c.feature46)
            model.features.insert(kFeatureCancelButtonKeepsData);
        item.pScanner = &model;
        item.Button.bytes[20] = c.button ? 1 : 0;

        std::vector<uint8_t> front(1000), rear(1000);
        // Seeded with 12345, so every row proves that ReadImage writes sizeOut, including its 0
        // results.
        uint32_t sizeOut = 12345;
        const bool ok = io.ReadImage(&item, c.front ? front.data() : nullptr,
                                     c.rear ? rear.data() : nullptr, 1000, 0x00, &sizeOut);
        // model is declared after item and is therefore destroyed first; clearing the pointer
        // keeps item from holding a dangling one.
        item.pScanner = nullptr;
        EXPECT_EQ(ok, c.ok);
        // Last status is compared only on failure; the single good row expects true.
        if (!c.ok) {
            EXPECT_EQ(io.GetLastStatus(), c.status);
        }
        EXPECT_EQ(sizeOut, c.sizeOut);
        EXPECT_EQ(queued - io.replies.size(), c.exchanges);
    }
}

TEST(ReadImage, InternalPageCodesAreRemembered)
{
    // -64002 / -64003 come from the engine's own layer: a command object
    // that reports them as its read status.
    struct CodeIo : ScriptedIo {
        int32_t code;
        bool DoIo(uint8_t *, uint8_t *, uint32_t, uint32_t) override
        {
            SetLastStatus(code);
            return code == 0;
        }
    };
    CodeIo io;
    io.code = -64003;
    uint8_t buffer[10];
    uint32_t sizeOut = 0;
    // A null item is passed. After a front-only read, the code stays as the last status and
    // sizeOut reports the full 10 bytes.
    EXPECT_FALSE(io.ReadImage(nullptr, buffer, nullptr, 10, 0, &sizeOut));
    EXPECT_EQ(io.GetLastStatus(), -64003);
    EXPECT_EQ(sizeOut, 10u);
    EXPECT_FALSE(io.ReadImage(nullptr, nullptr, buffer, 10, 0, &sizeOut));
    EXPECT_EQ(io.GetLastStatus(), 0); // only the rear had a code
}

// The reply -60000 (end of page with multifeed) on either side, request
// 4096: the second line takes a rear -60000 as a plain end of page, so a
// read whose only multifeed report came from the rear merges to -2022.
TEST(ReadImage, EndOfPageWithMultifeedBySide)
{
    using Sense = std::vector<uint8_t>;
    const Sense none;
    // 1500 fits the 4096-byte request, while 5000 is cut to 4096.
    const Sense eopMultifeed = ScriptedIo::Sense(0, 0x8016, 1500);
    const Sense eopMultifeedLong = ScriptedIo::Sense(0, 0x8016, 5000);
    struct Case {
        const char *name;
        bool front, keepsData;
        Sense frontSense, rearSense;
        int32_t status;
        uint32_t sizeOut;
    };
    const Case cases[] = {
        {"rear only, data kept", false, true, none, eopMultifeed, ByLine(-60000, -2022), 1500},
        {"rear only, data not kept", false, false, none, eopMultifeed, -60000, 0},
        {"rear only, end size beyond the request", false, true, none, eopMultifeedLong, ByLine(-60000, -2022), 4096},
        {"front good, rear -60000", true, true, none, eopMultifeed, ByLine(-60000, -2022), 4096},
        {"front -60000, rear good", true, true, eopMultifeed, none, -60000, 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io;
        std::vector<uint8_t> window(96, 0);
        // Bit 3 of window byte 62 turns data keeping off, so 0x08 gives a row without kept data.
        window[62] = c.keepsData ? 0x00 : 0x08;
        io.Queue({});
        ASSERT_TRUE(io.SetWindow(window.data(), 96));
        ASSERT_EQ(io.MultifeedKeepsData(), c.keepsData);
        // The front reply is queued first when the front is read, then the rear. A good side gets
        // an empty reply, and a reporting side gets CHECK CONDITION with its sense.
        for (const Sense *s : {c.front ? &c.frontSense : nullptr, &c.rearSense}) {
            if (s == nullptr)
                continue;
            if (s->empty())
                io.Queue({});
            else
                io.QueueCheck(*s);
        }

        CScannerManagerScannerItem item;
        FakeModel model;
        item.pScanner = &model;
        std::vector<uint8_t> front(4096), rear(4096);
        uint32_t sizeOut = 12345;
        EXPECT_FALSE(io.ReadImage(&item, c.front ? front.data() : nullptr, rear.data(), 4096, 0x00, &sizeOut));
        item.pScanner = nullptr;
        EXPECT_EQ(io.GetLastStatus(), c.status);
        EXPECT_EQ(sizeOut, c.sizeOut);
        // Every queued reply must be consumed; with data kept, a -60000 on the front still lets
        // the rear be read.
        EXPECT_TRUE(io.replies.empty()) << "both sides read";
    }
}
