// CdcsSheetBackground - whether the grey beside a side border of a
// document in a carrier sheet is the sheet's background.
//
//   cdcsCheckCSBackground   compares two bands of columns beside each side
//                           border point with a background level
//
// Each band holds `count` columns starting `offset` columns from the
// border point's column, over the five lines from the point's line down;
// "inside" lies toward the document, "outside" away from it. A flag is
// cleared when its band's integer mean differs from `level` by `threshold`
// or more; a band without pixels changes nothing. A side is looked at only
// while its flag (*left, *right) is set; the outside flags may be null.
// Nothing happens when `enable` is 0.
#pragma once

#include "crop/records/CdcRecords.h"

void cdcsCheckCSBackground(const CDCInfo* info, int enable, int level, int threshold, int* left,
                           int* right, int* outLeft, int* outRight, int offset, int count);
