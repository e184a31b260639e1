// READ and SEND data types: what a transfer carries, in the command block
// of every READ and SEND the driver issues.
#pragma once

#include <cstdint>

// Image data and the host image's bytes.
constexpr uint16_t kDataTypeImage = 0x00;
// The end-of-page list and the read-control information of a page mode.
constexpr uint16_t kDataTypeEndOfPageList = 0x42;
constexpr uint16_t kDataTypeReadControlInfo = 0x43;
// Calibration: the header the engine reads and the block the calibration
// export sends (one type), the grey and colour lines, the export's reply.
constexpr uint16_t kDataTypeCalibration = 0x60;
constexpr uint16_t kDataTypeGreyCalibration = 0x61;
constexpr uint16_t kDataTypeColourCalibration = 0x62;
constexpr uint16_t kDataTypeNvmRead = 0x69;
constexpr uint16_t kDataTypeCalibrationReply = 0x6D;
constexpr uint16_t kDataTypeGamma = 0x81;
constexpr uint16_t kDataTypeShadingGains = 0x82;
constexpr uint16_t kDataTypeColourMatrix = 0x83;
constexpr uint16_t kDataTypeNvmWrite = 0x85;
constexpr uint16_t kDataTypeJpegTables = 0x8B;
constexpr uint16_t kDataTypeButtonSettings = 0x8C;
constexpr uint16_t kDataTypeControlBlock = 0x93;
constexpr uint16_t kDataTypeTuningFront = 0x95;
constexpr uint16_t kDataTypeTuningRear = 0x96;
constexpr uint16_t kDataTypeHWImageProcess = 0x98;
constexpr uint16_t kDataTypeControlReply = 0x99;
// READ gives raw data; SEND takes a host image's block.
constexpr uint16_t kDataTypeRawData = 0x9A;
constexpr uint16_t kDataTypeBackground = 0x9B;
constexpr uint16_t kDataTypeUltrasonicRawData = 0x9C;
constexpr uint16_t kDataTypeImprinterPages = 0x9D;
// READ gives the lamp status; SEND switches the lamp on.
constexpr uint16_t kDataTypeLamp = 0xA0;
constexpr uint16_t kDataTypeDuplexMode = 0xB2;
constexpr uint16_t kDataTypeSensorBlock = 0xE0;
constexpr uint16_t kDataTypeSensorRecord = 0xE1;
constexpr uint16_t kDataTypeSensorRecords = 0xE2;
