// The product defaults table: widths, reset, product match, GetRegister.
#include "frame/PublicDefaults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads one item as a 32-bit value with no product data; the -99 seed survives if the call writes
// nothing, so a 0 result shows the call really wrote 0.
int32_t Item32(IPDefaultInfo& info, uint32_t item)
{
    int32_t v = -99;
    LFGetDefaultItem(info, nullptr, item, &v);
    return v;
}

TEST(Defaults, EveryItemReadsZeroBeforeTheFirstReset)
{
    // Zero-initialised and never passed to SetDefaultValue, so every listed item, including the
    // double item 39, must read as zero.
    IPDefaultInfo info{};
    for (uint32_t item : {1u, 2u, 6u, 8u, 19u, 23u, 24u, 33u, 40u})
        EXPECT_EQ(Item32(info, item), 0) << "item " << item;
    double d = -1;
    LFGetDefaultItem(info, nullptr, 39, &d);
    EXPECT_EQ(d, 0.0);
}

TEST(Defaults, ResetStoresTheTableInEachItemsWidth)
{
    uint8_t none[8];
    std::memset(none, 0xEE, sizeof none);
    // Item 7 is not in the table, and nothing is checked here; the loop at the end repeats the
    // call after the reset.
    GetIPDefaultSetting(nullptr, nullptr, 7, none);  // before and after: no item 7
    // The reset takes no output buffer and returns 0. Every read below depends on the table it
    // stores, so it must come first.
    ASSERT_EQ(GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr), 0);

    const struct { uint32_t item; int32_t value; } words[] = {
        {1, 20}, {2, 25}, {3, 0}, {4, 0}, {5, 50}, {6, 50}, {8, 37}, {19, 0}, {23, 1},
        {24, 1}, {25, 0}, {33, 0}, {40, 20}};
    for (const auto& w : words) {
        int32_t v = -99;
        GetIPDefaultSetting(nullptr, nullptr, w.item, &v);
        EXPECT_EQ(v, w.value) << "item " << w.item;
    }
    // Byte items write one byte only.
    uint8_t bytes[2] = {0, 0xEE};
    // Items 10 and 13 are byte items. The 0xEE guard in bytes[1] would change if more than one
    // byte were written.
    GetIPDefaultSetting(nullptr, nullptr, 10, bytes);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0xEE);
    GetIPDefaultSetting(nullptr, nullptr, 13, bytes);
    EXPECT_EQ(bytes[0], 105);
    uint16_t words16[2] = {1, 0xEEEE};
    // Item 15 is a 16-bit item, so the 0xEEEE guard in the second word must survive.
    GetIPDefaultSetting(nullptr, nullptr, 15, words16);
    EXPECT_EQ(words16[0], 0);
    EXPECT_EQ(words16[1], 0xEEEE);
    double d = 0;
    GetIPDefaultSetting(nullptr, nullptr, 39, &d);
    EXPECT_DOUBLE_EQ(d, 12.7);
    GetIPDefaultSetting(nullptr, nullptr, 35, &d);
    EXPECT_DOUBLE_EQ(d, 2.0);

    // Items outside the table must leave all eight guard bytes at 0xEE.
    for (uint32_t item : {7u, 42u, 1000u}) {
        std::memset(none, 0xEE, sizeof none);
        GetIPDefaultSetting(nullptr, nullptr, item, none);
        for (uint8_t b : none)
            EXPECT_EQ(b, 0xEE) << "item " << item;
    }
}

TEST(Defaults, ProductMatchCrossesTheHalves)
{
    IPDefaultInfo info{};
    SetDefaultValue(&info);
    int32_t match = -1;
    // The library's own slot is empty: nothing matches.
    for (const char* data : {"0000ABCD", "", "00000000", "zz"}) {
        LFGetDefaultItem(info, data, LF_IPDEF_PRODUCT_MATCH, &match);
        EXPECT_EQ(match, 0) << data;
    }
    // A filled slot (as other platforms had) matches its halves crossed
    // over, without regard to case.
    std::memcpy(info.ProductID, "0a01abcd", 8);
    // The stored "0a01abcd" with its two four-character halves swapped and in upper case gives 1.
    // The same text unswapped gives 0, and so does null data.
    LFGetDefaultItem(info, "ABCD0A01", LF_IPDEF_PRODUCT_MATCH, &match);
    EXPECT_EQ(match, 1);
    LFGetDefaultItem(info, "0a01abcd", LF_IPDEF_PRODUCT_MATCH, &match);
    EXPECT_EQ(match, 0);
    LFGetDefaultItem(info, nullptr, LF_IPDEF_PRODUCT_MATCH, &match);
    EXPECT_EQ(match, 0);
    // The reset leaves the slot alone.
    SetDefaultValue(&info);
    EXPECT_EQ(std::memcmp(info.ProductID, "0a01abcd", 8), 0);
}

TEST(Defaults, GetRegisterZeroFillsTheAskedBytes)
{
    uint8_t buffer[6];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Only four bytes are asked for. The last of them must be zeroed, and the first byte past them
    // must keep its 0xEE guard.
    EXPECT_EQ(GetRegister("id", "M2SSHEETTYPE", buffer, nullptr, 4), 0);
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], 0xEE);
}

}  // namespace
