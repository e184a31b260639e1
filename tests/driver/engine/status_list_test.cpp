// The status list of a delivery: the order of its entries and the codes
// that stand for several.
#include "pipeline/StatusList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Each case gives the status code, the message code and the two flags, and lists the codes
// expected in the six slots up to the first zero. Status codes come first, then message codes,
// then the code for eof (-2038), then the one for eop (-2022). A combined code expands to several
// entries: -60000 gives -2022 and -3101, so the last case traces to those two, then -60001's -2022
// and -2039, then -2038, then -2022.
TEST(AnalyzeStatusToList, OrderAndExpansion)
{
    struct Case {
        int32_t status, message;
        bool eop, eof;
        std::vector<int32_t> expected;
    } cases[] = {
        {0, 0, true, false, {-2022}},
        {0, -3101, true, false, {-3101, -2022}},
        {-60000, 0, false, false, {-2022, -3101}},
        {0, 0, false, true, {-2038}},
        {-2013, 0, false, false, {-2013}},
        {0, -2033, true, true, {-2033, -2038, -2022}},
        {-60005, 0, true, false, {-2022}},  // a combined code the table lacks adds nothing
        {-60000, -60001, true, true, {-2022, -3101, -2022, -2039, -2038, -2022}},
    };
    for (const Case &c : cases) {
        STATUSLIST_VER200 list;
        // Filling with 0x5A means every slot and reserved byte read as zero must have been written
        // by AnalyzeStatusToList.
        std::memset(&list, 0x5A, sizeof list);
        AnalyzeStatusToList(c.status, c.message, c.eop, c.eof, &list);
        EXPECT_EQ(list.Version, 200);
        EXPECT_EQ(list.Size, 48);
        std::vector<int32_t> got;
        for (int i = 0; i < 6; ++i) {
            const int32_t code = list.Status[i];
            if (code == 0)
                break;
            got.push_back(code);
        }
        EXPECT_EQ(got, c.expected) << "status " << c.status << " message " << c.message;
        for (size_t i = got.size(); i < 6; ++i)
            EXPECT_EQ(list.Status[i], 0);
        // The 16 bytes from lReserved on are checked raw, whatever their declared type.
        const uint8_t *reserved = reinterpret_cast<const uint8_t *>(&list) + offsetof(STATUSLIST_VER200, lReserved);
        EXPECT_EQ(std::count(reserved, reserved + 16, 0), 16);
        EXPECT_EQ(std::count(list.bReserved, list.bReserved + 4, 0), 4);
    }
}

}  // namespace
