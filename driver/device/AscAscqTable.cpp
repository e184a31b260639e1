// The ASC/ASCQ rows of the sense interpretation that both build lines
// share.
#include "device/AscAscqTable.h"

#include "kwdriver.h"

namespace {

// The key is the ASC in the high byte and the ASCQ in the low byte: 0x8001 is ASC 0x80, ASCQ 0x01.
// Several pairs share a status, such as the parameter-check group. Some rows hold negated QUIB
// codes and others KW_STATUS values as they are. The keys are not in ascending order (0x8009 comes
// before 0x8002), so a lookup must scan.
const AscAscqRow kSharedRows[] = {
    {0x1502, -QUIB_FB_HOME_SENSOR_ERR},
    {0x1504, -QUIB_LOCK_ERROR},
    {0x1A00, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2000, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2600, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2601, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2602, -QUIB_PARAMETER_CHECK_ERROR},
    {0x2C02, -QUIB_PARAMETER_CHECK_ERROR},
    {0x4401, -QUIB_FB_DRAM_ERR},
    {0x4402, -QUIB_ADF_DRAM_ERR},
    {0x4403, -QUIB_WRITE_NVM_ERROR},
    {0x6001, -QUIB_FB_LAMP_ERR},
    {0x6002, -QUIB_ADF_LAMP_ERR},
    {0x6003, -QUIB_ADF_REAR_LAMP_ERR},
    {0x6200, -QUIB_HOME_SENSOR_ERROR},
    {0x8001, -QUIB_PAPER_JAM},
    {0x8009, -QUIB_PAPER_JAM},
    {0x8002, -QUIB_ADF_COVER_OPEN},
    {0x8003, -QUIB_NO_PAPER_IN_ADF},
    {0x8004, -QUIB_END_OF_PAGE},
    {0x8005, -QUIB_MULTI_FEED},
    {0x8016, KW_STATUS_EOP_MULTI_FEED},
    {0x801C, -QUIB_SKEW_ERROR},
    {0x801D, -QUIB_ADF_NEXT_PAGE_MISS_FEED},
    {0x8021, KW_STATUS_BLANK_PAGE},
    {0x8022, KW_STATUS_END_OF_FILE},
    {0x9000, -QUIB_SCANNER_BUSY},
    {0xA001, -QUIB_SCANNER_BUSY},
};

}  // namespace

// The count comes from the array's size, so adding a row needs no other change.
const AscAscqRows kSharedAscAscqRows = {kSharedRows, sizeof kSharedRows / sizeof kSharedRows[0]};
