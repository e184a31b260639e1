// AOCPR_FontTemplates - the 61 font-position templates as data, in table
// order: each record's name and score and, where the record has them, its
// 20 outline points P0..P19 on the character square. P0 is the leftmost
// point on the top row (y = 0) and the points run clockwise as seen on the
// page. AOCPR_InitFontsPosition derives every bound from the points; a
// record without points keeps the zeros of the table's block.
#pragma once

#include "orientation/records/AORecords.h"

#include <cstdint>

struct AOCPRTemplatePoint {
    int32_t x;
    int32_t y;
};

struct AOCPRFontTemplate {
    const char* name;  // at most 51 characters
    int32_t score;
    bool hasPoints;
    AOCPRTemplatePoint points[AOCPR_TEMPLATE_POINTS];
};

extern const AOCPRFontTemplate aocprFontTemplates[AOCPR_FONT_COUNT];
