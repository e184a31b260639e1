// The calibration-data exchanges of the service exports that are not
// exports themselves.
#pragma once

#include <cstdint>

class IoObject;

// Inside the transport's I/O bracket: SENDs the 8-byte calibration block
// (data type 0x60) when blSend is set, then READs the 8-byte answer (data
// type 0x6D) and writes its byte 4 to *pbResult. On failure writes the
// transport's status to *plStatus and returns false.
bool Internal_DoCalibrationData(IoObject *pIo, uint8_t *pbResult, bool blSend, int32_t *plStatus);
