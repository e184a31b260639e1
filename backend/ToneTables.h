// The job's tone tables: the device always gets identity tables;
// brightness, contrast and the gamma vectors are applied in software,
// through GammaTable_bak (row 0 grey pages, rows 1-3 red, green, blue).
#pragma once

#include "mardosk_qtxseries.h"

// Fills s->GammaTable_bak and the identity rows (4 × 256) for the device.
void BuildJobToneTables(Kwellan_Scanner *s, uint8_t identity[4][256]);

// The identity rows (4 × 256) the device gets.
void FillIdentityTables(uint8_t identity[4][256]);

// Chooses how the page at data is toned as sane_read hands it out: 24-bit
// pixels through rows 1 to 3, 8-bit through row 0; 1-bit pages, and rows
// that map every value to itself, pass unchanged. Colour bytes of a
// partial last pixel pass unchanged too.
void SetPageTone(Kwellan_Scanner *s, const uint8_t *data, const Image_Info &info);

// Copies size bytes of the page from src, which lies `at` bytes after the
// page's start, into dest through the page's tone: one pass over the page
// instead of toning it in place and copying it again.
void CopyToned(const Kwellan_Scanner *s, uint8_t *dest, const uint8_t *src, uint64_t at, uint32_t size);
