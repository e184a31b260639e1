// Sense interpretation: the status each block means, and the values kept.
#include "ScriptedIo.h"
#include "TestLine.h"
#include "device/SenseData.h"

#include <gtest/gtest.h>

#include <random>

TEST(Sense, StatusTable)
{
    const struct {
        uint8_t response;
        uint8_t key;
        uint16_t ascAscq;
        int32_t held;
        int32_t status;
    } cases[] = {
        {0x70, 0, 0x0000, 0, 0},
        {0xF0, 0, 0x0000, 0, 0},        // bit 7 set: still valid
        {0x7F, 5, 0x0000, 0, -2005},
        {0x70, 5, 0x8004, 0, -2022},    // the ASC/ASCQ wins over the key
        {0x70, 2, 0x0006, 0, -2009},
        {0x70, 2, 0x0000, 0, -2009},
        {0x70, 3, 0x0000, 0, -2003},
        {0x70, 11, 0x0000, 0, -2010},
        {0x70, 1, 0x0000, 0, 0},
        {0x70, 0, 0x8016, 0, -60000},
        {0x70, 0, 0x8022, 0, -2038},
        {0x70, 0, 0x8021, 0, -2039},
        {0x70, 0, 0x8023, 0, ByLine(-2040, -2999)}, // the second line does not know it
        {0x70, 0, 0x8005, 0, -3101},
        {0x70, 0, 0x801C, 0, -2033},
        {0x70, 0, 0x8003, 0, -2015},
        {0x70, 0, 0x8001, 0, -2013},
        {0x70, 0, 0x8009, 0, -2013},
        {0x70, 0, 0x8002, 0, -2014},
        {0x70, 0, 0x9000, 0, -2001},
        {0x70, 0, 0xA001, 0, -2001},
        {0x70, 0, 0x1505, 0, ByLine(-2036, -2999)}, // ultrasonic error
        {0x70, 0, 0x8007, 0, ByLine(-3007, -2999)}, // flatbed cover open
        {0x70, 0, 0x2C02, 0, -2005},
        {0x70, 0, 0x4403, 0, -2024},
        {0x70, 0, 0x1234, 0, -2999},
        {0x70, 0, 0x8006, 0, -2999},
        {0x71, 5, 0x8004, 0, 0},        // not valid: the held status stands
        {0x71, 5, 0x8004, -2023, -2023},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> block = ScriptedIo::Sense(c.key, c.ascAscq, 0, c.response);
        const SenseResult r = InterpretSense(block.data(), block.size(), c.held);
        EXPECT_EQ(r.lStatus, c.status) << std::hex << int(c.response) << " key " << int(c.key)
                                       << " asc/ascq " << c.ascAscq;
    }
}

TEST(Sense, EndSizeAndImageInformation)
{
    std::vector<uint8_t> block = ScriptedIo::Sense(5, 0x8004, 0x00012345);
    PutDeviceDWORD(block.data() + 19, 2480);
    PutDeviceDWORD(block.data() + 23, 3508);
    PutDeviceDWORD(block.data() + 27, 123456);
    PutDeviceWORD(block.data() + 31, 0x10);
    PutDeviceDWORD(block.data() + 33, 7440);
    PutDeviceDWORD(block.data() + 37, 0x80);
    SenseResult r = InterpretSense(block.data(), block.size(), 0);
    EXPECT_EQ(r.lStatus, -2022);
    EXPECT_EQ(r.dwEndSize, 0x12345u);
    EXPECT_EQ(r.ImageInfo.dwWidth, 2480u);
    EXPECT_EQ(r.ImageInfo.dwHeight, 3508u);
    EXPECT_EQ(r.ImageInfo.dwImageSize, 123456u);
    EXPECT_EQ(r.ImageInfo.wJPEGDRI, 0x10);
    EXPECT_EQ(r.ImageInfo.dwBytesPerLine, 7440u);
    EXPECT_EQ(r.ImageInfo.dwScanMode, 0x80u);

    // Success clears them; a short block reads as absent.
    block[5] = 0;
    block[7] = block[8] = 0;
    r = InterpretSense(block.data(), block.size(), 0);
    EXPECT_EQ(r.lStatus, 0);
    EXPECT_EQ(r.dwEndSize, 0u);
    EXPECT_EQ(r.ImageInfo.dwWidth, 0u);
    r = InterpretSense(block.data(), 20, -2023);
    EXPECT_FALSE(r.blValid);
    EXPECT_EQ(r.lStatus, -2023);
    EXPECT_EQ(r.dwEndSize, 0u);
}

TEST(Sense, ProcessSenseKeepsTheValuesInTheObject)
{
    ScriptedIo io;
    io.QueueCheck(ScriptedIo::Sense(0, 0x8022, 777));
    uint8_t buffer[16];
    EXPECT_FALSE(io.Read(buffer, sizeof buffer, 0x43));
    EXPECT_EQ(io.GetLastStatus(), -2038);
    EXPECT_EQ(io.EndSize(), 777u);
    // The REQUEST SENSE asked for 44 bytes with parameter 0.
    ASSERT_EQ(io.blocks.size(), 2u);
    EXPECT_EQ(io.blocks[1][0], KW_OP_REQUEST_SENSE);
    EXPECT_EQ(io.blocks[1][10], 44);
    EXPECT_EQ(io.blocks[1][11], 0);

    // A check condition with a block that is not valid keeps a held 0.
    io.SetLastStatus(0);
    io.QueueCheck(ScriptedIo::Sense(5, 0x8004, 9, 0x00));
    EXPECT_TRUE(io.Read(buffer, sizeof buffer, 0x43));
    EXPECT_EQ(io.GetLastStatus(), 0);
}

// Random blocks of random length: every interpretation stays inside the
// data (ASan watches) and gives a status of the tables or the held one.
TEST(Sense, RandomBlocksStayInBounds)
{
    std::mt19937 random(12345);
    for (int i = 0; i < 20000; ++i) {
        const size_t length = random() % 60;
        std::vector<uint8_t> block(length);
        for (uint8_t &b : block)
            b = static_cast<uint8_t>(random());
        if (length > 4 && random() % 2)
            block[4] = 0x70;
        const int32_t held = (random() % 4 == 0) ? -2023 : 0;
        const SenseResult r = InterpretSense(length ? block.data() : nullptr, length, held);
        if (!r.blValid) {
            EXPECT_EQ(r.lStatus, held);
        }
        EXPECT_LE(r.lStatus, 0);
    }
}
