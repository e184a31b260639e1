// The second build line has no rows of its own: an ultrasonic error
// (0x1505), an open flatbed cover (0x8007) and 0x8023 read as unknown
// pairs (-2999), which the backend reports as I/O errors all the same.
#include "device/AscAscqTable.h"

const AscAscqRows kLineAscAscqRows = {nullptr, 0};
