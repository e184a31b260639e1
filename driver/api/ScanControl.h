// Helpers of the scan-control exports that the rest of the driver may call.
#pragma once

#include <cstdint>

class IoObject;

// Reads the lamp status byte (READ data type 0xA0) inside its own I/O
// bracket; on failure *plStatus gets the transport's status.
bool Internal_GetLightStatus(IoObject *pIo, uint8_t *pBuffer, int32_t *plStatus);
