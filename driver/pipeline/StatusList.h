// The status list the application-read thread hands to the page callback
// with every delivery (STATUSLIST_VER200, kwdriver.h).
//
// Order of the entries: the status (or the codes it stands for), the
// message (likewise), -2038 at an end of file, -2022 at an end of page;
// at most six, unused entries 0. The callback reads the last non-zero
// entry before the first zero.
#pragma once

#include "kwdriver.h"

#include <cstdint>

// A code of -60000 or below stands for several codes at once; the table
// row lists them, the row with code 0 ends the table.
struct MultipleErrorRow {
    int32_t lCode;
    int32_t lCount;
    int32_t lCodes[6];
};
static_assert(sizeof(MultipleErrorRow) == 32, "a table row is 32 bytes");

extern const MultipleErrorRow MultipleErrorTable[];

// Rebuilds *pList for one delivery (status and message 0 when none).
void AnalyzeStatusToList(int32_t lStatus, int32_t lMessage, bool blEOP, bool blEOF,
                         STATUSLIST_VER200* pList);
