// The job's tone tables: the device always gets identity tables;
// brightness, contrast and the gamma vectors are applied in software,
// through GammaTable_bak (row 0 grey pages, rows 1-3 red, green, blue).
#pragma once

#include "mardosk_qtxseries.h"

// Fills s->GammaTable_bak and the identity rows (4 × 256) for the device.
void BuildJobToneTables(Kwellan_Scanner *s, uint8_t identity[4][256]);
