// The INQUIRY texts of a device record are read within the bytes received.
#include "device/UsbIo.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

TEST(InquiryTexts, ReadFromTheirOffsetsAndCutToTheirFields)
{
    std::vector<uint8_t> data(200, 0);
    PutDeviceWORD(&data[8], 130);
    PutDeviceWORD(&data[10], 140);
    PutDeviceWORD(&data[14], 160);
    PutDeviceWORD(&data[54], 0x0007);
    std::memcpy(&data[130], "QTX", 4);
    std::memcpy(&data[140], "QTX-1000", 9);
    std::memcpy(&data[160], "SN0001", 7);
    KwDrvDeviceInformation record = {};
    FillRecordFromInquiry(record, data.data(), data.size());
    EXPECT_STREQ(record.szVendorName, "QTX");
    EXPECT_STREQ(record.szModelName, "QTX-1000");
    EXPECT_STREQ(record.szSerialNumber, "SN0001");
    EXPECT_EQ(record.wDeviceType, 7);

    // An offset past the data gives an empty text; a text without its NUL
    // ends with the data; a long text is cut to its field.
    PutDeviceWORD(&data[8], 500);
    std::fill(data.begin() + 160, data.end(), 'S');
    std::vector<uint8_t> longModel(400, 'M');
    std::copy(data.begin(), data.begin() + 130, longModel.begin());
    PutDeviceWORD(&longModel[10], 140);
    record = {};
    FillRecordFromInquiry(record, data.data(), data.size());
    EXPECT_STREQ(record.szVendorName, "");
    EXPECT_EQ(std::string(record.szSerialNumber), std::string(40, 'S'));
    record = {};
    FillRecordFromInquiry(record, longModel.data(), longModel.size());
    EXPECT_EQ(std::string(record.szModelName), std::string(63, 'M'));

    // Fewer bytes than the offset words: no texts at all.
    record = {};
    FillRecordFromInquiry(record, data.data(), 9);
    EXPECT_STREQ(record.szVendorName, "");
    EXPECT_EQ(record.wDeviceType, 0);
}

// Random INQUIRY data of random length: the reader stays inside it (ASan
// watches) and always terminates the texts.
TEST(InquiryTexts, RandomDataStaysInBounds)
{
    std::mt19937 random(99);
    for (int i = 0; i < 20000; ++i) {
        const size_t length = random() % 300;
        std::vector<uint8_t> data(length);
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
        for (size_t at : {8u, 10u, 14u})
            if (at + 1 < length && random() % 2)
                PutDeviceWORD(&data[at], static_cast<uint16_t>(random() % (length + 20)));
        KwDrvDeviceInformation record = {};
        FillRecordFromInquiry(record, length ? data.data() : nullptr, static_cast<uint32_t>(length));
        EXPECT_LT(std::strlen(record.szVendorName), sizeof record.szVendorName);
        EXPECT_LT(std::strlen(record.szSerialNumber), sizeof record.szSerialNumber);
    }
}
