// The driver interface records read their fields at the published byte
// offsets, little-endian, whatever the host's alignment rules.
#include "kwdriver.h"

#include <gtest/gtest.h>

#include <cstring>

// Filled by the C translation unit's sizeof, so the comparison at the end of the first test shows
// that the C and C++ compilers lay out SCANPARAMETER_VER200 the same way.
extern "C" size_t kwdriver_header_c_scanparameter_size(void);

namespace {

// Builds a record from raw bytes with memcpy rather than a pointer cast, so neither alignment nor
// aliasing rules matter; T must be trivially copyable.
template <typename T>
T fromBytes(const unsigned char *raw)
{
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

// Copies a packed field, so no reference binds to a misaligned member.
template <typename T>
T copy(T value)
{
    return value;
}

// Writes little-endian whatever the host order; put32 stores the low half first, so put32(p,
// 0x05000004) gives the bytes 04 00 00 05.
void put16(unsigned char *p, unsigned v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
void put32(unsigned char *p, uint32_t v) { put16(p, v & 0xFFFF); put16(p + 2, v >> 16); }

} // namespace

TEST(KwDriverHeader, ScanParameterFieldsAtPublishedOffsets)
{
    // 116 bytes, the same size that is written into the Size field at offset 2.
    unsigned char raw[116] = {};
    put16(raw + 0, 200);
    put16(raw + 2, 116);
    put16(raw + 4, 300);           // BaseRes
    put32(raw + 16, 2550);         // Width
    put16(raw + 24, 600);          // XRes
    put32(raw + 40, 0x05000004);   // ScanMode colour
    put16(raw + 46, 0x84);         // Compression JPEG
    raw[50] = 0xF6;                // Contrast -10
    // Offset 57 is odd, so CtrlMode reads back correctly only if the record is packed with no
    // padding before it.
    put16(raw + 57, 0x0105);       // CtrlMode, unaligned
    put32(raw + 60, 0xA1B2C3D4);   // CacheSize
    put16(raw + 80, 7);            // TuneScanLengthRight
    put32(raw + 96, 0x30);         // ExtParam0
    put32(raw + 112, 0xDEADBEEF);  // ExtParam4

    const auto p = fromBytes<SCANPARAMETER_VER200>(raw);
    EXPECT_EQ(copy(p.Version), 200);
    EXPECT_EQ(copy(p.Size), 116);
    EXPECT_EQ(copy(p.BaseRes), 300);
    EXPECT_EQ(copy(p.Width), 2550u);
    EXPECT_EQ(copy(p.XRes), 600);
    EXPECT_EQ(copy(p.ScanMode), 0x05000004u);
    EXPECT_EQ(copy(p.Compression), 0x84);
    EXPECT_EQ(copy(p.Contrast), -10);
    EXPECT_EQ(copy(p.CtrlMode), 0x0105);
    EXPECT_EQ(copy(p.CacheSize), 0xA1B2C3D4u);
    EXPECT_EQ(copy(p.TuneScanLengthRight), 7);
    EXPECT_EQ(copy(p.ExtParam0), 0x30u);
    EXPECT_EQ(copy(p.ExtParam4), 0xDEADBEEFu);
    // Both sides take sizeof of the same header, so a packing difference between C and C++ shows
    // up here.
    EXPECT_EQ(kwdriver_header_c_scanparameter_size(), sizeof(SCANPARAMETER_VER200));
}

TEST(KwDriverHeader, StatusListAndImageInformationLayouts)
{
    unsigned char raw[48] = {};
    put16(raw, 200);
    put16(raw + 2, 48);
    // A negative status is stored as its two's-complement bit pattern, and the signed field gives
    // it back as -3101.
    put32(raw + 8, static_cast<uint32_t>(-3101));
    put32(raw + 12, static_cast<uint32_t>(-2022));
    put32(raw + 28, 5);
    const auto list = fromBytes<STATUSLIST_VER200>(raw);
    EXPECT_EQ(copy(list.Status[0]), -3101);
    EXPECT_EQ(copy(list.Status[1]), -2022);
    // Status entries are 4 bytes apart from offset 8: entry 5 sits at 8 + 5 × 4 = 28, and entry 2
    // at offset 16 was never written, so it stays 0.
    EXPECT_EQ(copy(list.Status[2]), 0);
    EXPECT_EQ(copy(list.Status[5]), 5);

    unsigned char info[64] = {};
    put32(info + 4, 2480);
    put32(info + 8, 3508);
    put32(info + 20, 4);
    put16(info + 24, 0x1234);
    const auto ii = fromBytes<IMAGEINFORMATION_VER200>(info);
    EXPECT_EQ(copy(ii.Width), 2480u);
    EXPECT_EQ(copy(ii.Height), 3508u);
    EXPECT_EQ(copy(ii.ScanMode), 4u);
    EXPECT_EQ(copy(ii.JPEGDRI), 0x1234);
}

TEST(KwDriverHeader, NvmRecordsKeepTheirFieldOffsets)
{
    unsigned char v2[262] = {};
    // In this record the version is a single byte at offset 2 and the 16-bit size starts at odd
    // offset 3, so every later field is checked at an unaligned position.
    v2[2] = 200;
    put16(v2 + 3, 262);
    put32(v2 + 5, 1111);            // PadScanCount
    put16(v2 + 39, 12);             // FirstScanMonth
    std::memcpy(v2 + 51, "SN0001", 6);
    put32(v2 + 78, 2222);           // RollerCount
    put32(v2 + 137, 3333);          // PickupRollerCount
    const auto r2 = fromBytes<NVMDATA_VER200>(v2);
    EXPECT_EQ(copy(r2.Version), 200);
    EXPECT_EQ(copy(r2.Size), 262);
    EXPECT_EQ(copy(r2.PadScanCount), 1111u);
    EXPECT_EQ(copy(r2.FirstScanMonth), 12);
    // Only the six characters are copied; the zeroed buffer supplies the terminator at offset 57
    // that EXPECT_STREQ needs.
    EXPECT_STREQ(r2.SN, "SN0001");
    EXPECT_EQ(copy(r2.RollerCount), 2222u);
    EXPECT_EQ(copy(r2.PickupRollerCount), 3333u);

    unsigned char v1[132] = {};
    // The version 1 record keeps its size in the single byte at offset 3, and 132 fits in it.
    v1[2] = 100;
    v1[3] = 132;
    put32(v1 + 77, 4444);           // RollerCount
    put32(v1 + 128, 5555);          // power-on time
    const auto r1 = fromBytes<NVMDATA_VER100>(v1);
    EXPECT_EQ(copy(r1.Size), 132);
    EXPECT_EQ(copy(r1.RollerCount), 4444u);
    EXPECT_EQ(copy(r1.PrintOutCount), 5555u);
}

// The pointer-holding records keep every published field in its order; the
// offsets after the pointers move by the pointers' extra width.
TEST(KwDriverHeader, AbilityRecordCarriesNativePointers)
{
    // Each of five pointer fields before offset 24 grows by sizeof(void *) - 4. That gives a shift
    // of 20 on a 64-bit host and 0 on a 32-bit host, applied to every offset from 24 on.
    constexpr size_t shift = 5 * (sizeof(void *) - 4);
    unsigned char raw[sizeof(DEVICEABILITY_VER200)] = {};
    char vendor[] = "QTX";
    char *vendorPtr = vendor;
    // The pointer's own bytes are stored, so pVendorName must read back as the same address.
    std::memcpy(raw + 4, &vendorPtr, sizeof vendorPtr);
    put16(raw + 24 + shift, 300);               // BaseRes
    put32(raw + 68 + shift, 0x011000);           // ImageType
    put16(raw + 116 + shift, 100);               // MinimumRes
    put32(raw + 142 + shift, 0x00180000);        // ScannerCapability1

    const auto a = fromBytes<DEVICEABILITY_VER200>(raw);
    // Compares addresses, not string contents.
    EXPECT_EQ(copy(a.pVendorName), vendor);
    EXPECT_EQ(copy(a.BaseRes), 300);
    EXPECT_EQ(copy(a.ImageType), 0x011000u);
    EXPECT_EQ(copy(a.MinimumRes), 100);
    EXPECT_EQ(copy(a.ScannerCapability1), 0x00180000u);
}
