// ZTtable - iaContourTable, built at compile time from the action
// sequences of the 256 neighbourhoods that hold the pixel itself.
//
// Rows are the neighbours NW, N, NE, W and columns E, SW, S, SE, each as a
// 4-bit number with the first neighbour as its high bit; a string lists
// the actions in order ("" for none). The actions:
//   0, 1, 2, 3  record a boundary point (west, north-west, north, north-east)
//   4, 5        open a pair of ends
//   6           join the cursor end with the next one (records the pixel)
#include "frame/ZTcontour.h"

namespace {

// clang-format off
constexpr const char* kSequences[16][16] = {
    /* 0000 */ {"", "4", "4", "4", "4", "45", "4", "4", "4", "4", "4", "4", "45", "45", "4", "4"},
    /* 0001 */ {"006", "00", "0", "0", "0", "50", "0", "0", "00", "00", "0", "0", "50", "50", "0", "0"},
    /* 0010 */ {"336", "33", "33", "33", "33", "353", "33", "33", "3", "3", "3", "3", "35", "35", "3", "3"},
    /* 0011 */ {"003636", "00363", "0363", "0363", "0363", "03653", "0363", "0363", "0036", "0036", "036", "036", "0365", "0365", "036", "036"},
    /* 0100 */ {"226", "22", "22", "22", "22", "252", "22", "22", "2", "2", "2", "2", "25", "25", "2", "2"},
    /* 0101 */ {"026", "02", "2", "2", "2", "52", "2", "2", "0", "0", "", "", "5", "5", "", ""},
    /* 0110 */ {"236", "23", "23", "23", "23", "253", "23", "23", "2", "2", "2", "2", "25", "25", "2", "2"},
    /* 0111 */ {"036", "03", "3", "3", "3", "53", "3", "3", "0", "0", "", "", "5", "5", "", ""},
    /* 1000 */ {"116", "11", "11", "11", "11", "151", "11", "11", "11", "11", "11", "11", "151", "151", "11", "11"},
    /* 1001 */ {"016", "01", "1", "1", "1", "51", "1", "1", "01", "01", "1", "1", "51", "51", "1", "1"},
    /* 1010 */ {"113636", "11363", "11363", "11363", "11363", "113653", "11363", "11363", "1136", "1136", "1136", "1136", "11365", "11365", "1136", "1136"},
    /* 1011 */ {"013636", "01363", "1363", "1363", "1363", "13653", "1363", "1363", "0136", "0136", "136", "136", "1365", "1365", "136", "136"},
    /* 1100 */ {"126", "12", "12", "12", "12", "152", "12", "12", "1", "1", "1", "1", "15", "15", "1", "1"},
    /* 1101 */ {"026", "02", "2", "2", "2", "52", "2", "2", "0", "0", "", "", "5", "5", "", ""},
    /* 1110 */ {"136", "13", "13", "13", "13", "153", "13", "13", "1", "1", "1", "1", "15", "15", "1", "1"},
    /* 1111 */ {"036", "03", "3", "3", "3", "53", "3", "3", "0", "0", "", "", "5", "5", "", ""},
};
// clang-format on

constexpr int kCentreBit = 16;
constexpr int kRowShift = 5;  // NW, N, NE, W sit above the centre bit

constexpr std::array<int32_t, ZT_CONTOUR_TABLE_SIZE> BuildContourTable()
{
    std::array<int32_t, ZT_CONTOUR_TABLE_SIZE> table{};
    for (int32_t& entry : table)
        entry = ZT_CONTOUR_END_OF_ACTIONS;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            const int code = (row << kRowShift) | kCentreBit | column;
            const char* sequence = kSequences[row][column];
            for (int i = 0; sequence[i] != '\0'; ++i)
                table[ZT_CONTOUR_ACTIONS_PER_CODE * code + i] = sequence[i] - '0';
        }
    return table;
}

}  // namespace

extern "C" {

const std::array<int32_t, ZT_CONTOUR_TABLE_SIZE> iaContourTable = BuildContourTable();

}  // extern "C"

static_assert(sizeof(iaContourTable) == ZT_CONTOUR_TABLE_SIZE * sizeof(int32_t),
              "iaContourTable is 4096 int32 values");
