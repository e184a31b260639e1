// ScannerDeviceState: the part of a scanner item the device layer works
// with - the item's transport and model objects, its last device status,
// the button record the image read consults and the luminance weights the
// model's stage lists copy. The item (engine/ScannerItem.h) derives from
// this record, so device code takes an item by this part alone.
#pragma once

#include "kwdriver.h"

#include <atomic>
#include <cstdint>

class IoObject;
class CScanner;

struct ScannerDeviceState {
    // Transport and model objects (owned by the item).
    IoObject* pIoObject = nullptr;
    CScanner* pScanner = nullptr;

    // Last device error (0 when none).
    std::atomic<int32_t> lStatus{0};

    // Handed out by pointer. The button record is followed by zeroed
    // reserved space, so its byte 20 (tested by the image read) is always
    // inside the record.
    union {
        PUSHBUTTON_VER200 record;
        uint8_t bytes[32];
    } Button = {};

    // Luminance weights of the colour conversion.
    double fYCCRPart = 0.0;
    double fYCCGPart = 0.0;
    double fYCCBPart = 0.0;
};
