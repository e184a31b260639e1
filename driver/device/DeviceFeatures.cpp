// The feature list of each model class.
#include "device/DeviceFeatures.h"

// Each list ends at 0. Order does not matter once a list becomes the 64-bit map, where id 60 sets
// bit 60. Ids must stay below 64.
const uint32_t TamricLFeatures[] = {9, 8, 19, 30, 12, 60, 10, 25, 29, 15, 61, 0};
const uint32_t VelmorFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 0};
const uint32_t OskarnFeatures[] = {9, 8, 19, 30, 38, 12, 60, 10, 25, 29, 61, 62, 15, 0};
const uint32_t PridalFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 60, 61, 0};
const uint32_t FalkFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 61, 0};
