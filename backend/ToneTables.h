// The job's tone tables: the device always gets identity tables;
// brightness, contrast and the gamma vectors are applied in software,
// through GammaTable_bak (row 0 grey pages, rows 1-3 red, green, blue).
#pragma once

#include "mardosk_qtxseries.h"

// Fills s->GammaTable_bak and the identity rows (4 × 256) for the device.
void BuildJobToneTables(Kwellan_Scanner *s, uint8_t identity[4][256]);

// Passes the page through the job's tone tables: 24-bit pixels through
// rows 1 to 3, 8-bit through row 0; 1-bit pages stay as they are.
void ApplyToneTables(const Kwellan_Scanner *s, uint8_t *data, const Image_Info &info);
