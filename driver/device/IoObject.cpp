#include "device/IoObject.h"

uint8_t IoObject::bInquiryCommand[12] = {0xE2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 96, 0};
