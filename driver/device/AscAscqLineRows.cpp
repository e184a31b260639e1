// The ASC/ASCQ rows only the first build line knows. The second line
// replaces this file (variant/device/AscAscqLineRows.cpp: no rows).
#include "device/AscAscqTable.h"

#include "kwdriver.h"

namespace {

const AscAscqRow kLineRows[] = {
    {0x1505, -QUIB_ULTRASONIC_ERROR},
    {0x8007, -QUIB_FB_COVER_OPEN},
    {0x8023, KW_STATUS_SENSE_8023},
};

}  // namespace

const AscAscqRows kLineAscAscqRows = {kLineRows, sizeof kLineRows / sizeof kLineRows[0]};
