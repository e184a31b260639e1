// The interface headers compile in C++ (their static_asserts pin sizes and
// offsets) and their packed records read the published byte layout.
#include "kwdriver.h"
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(InterfaceHeaders, NidataReadsLittleEndianFieldsAtTheirOffsets)
{
    unsigned char raw[sizeof(NIDATA)] = {};
    raw[29] = 4;                              // InImage.ScanMode
    raw[36] = 0x34; raw[37] = 0x12;           // InImage.Pixel
    raw[157] = 0x78; raw[158] = 0x56;         // OutImage.ImageWidth
    raw[207] = 16;                            // OutImage.Jpeg.JPEGDecodeLines
    raw[175] = 9;                             // OutImage.Mask

    NIDATA data;
    std::memcpy(&data, raw, sizeof data);
    EXPECT_EQ(data.InImage.ScanMode, 4);
    EXPECT_EQ(uint32_t{data.InImage.Pixel}, 0x1234u);
    EXPECT_EQ(uint32_t{data.OutImage.ImageWidth}, 0x5678u);
    EXPECT_EQ(uint16_t{data.OutImage.Jpeg.JPEGDecodeLines}, 16);
    EXPECT_EQ(data.OutImage.Mask.FilterMaskSize, 9);
    EXPECT_EQ(data.OutImage.Mask.BackgroundSensitivity, 9);
}
