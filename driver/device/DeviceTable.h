// The device table: which devices this driver serves and the model class
// that serves each.
#pragma once

#include "device/DeviceInformation.h"

class CScanner;

// Writes the device name of the record's link kind into szDeviceName, as
// in "usb:0x%04X:0x%04X", with ":" and the serial number appended when the
// record has one.
void FillDeviceName(KwDrvDeviceInformation &record);

// True when an entry of the device table matches the record.
bool MatchDefaultDeviceArray(const KwDrvDeviceInformation *pRecord);

// A new model object for the first entry that matches the record, or none
// when no entry matches.
CScanner *CreateMatchingModel(const KwDrvDeviceInformation &record);
