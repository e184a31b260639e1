// Conversion of a delivered page (8-bit grey or 24-bit colour at the scan
// resolution) to the output the front-end asked for, in the page buffer:
// line-art through the image library's binarisation, then inverted (the
// library marks white, SANE line-art marks black); and the SANE
// parameters of the result.
#pragma once

#include "mardosk_qtxseries.h"

#include <lumenforge.h>

// Output kinds of a page.
enum { kOutputLineArt = 0x01, kOutputGrey = 0x02, kOutputColour = 0x04 };

// Converts the page at s->driver_buffer to the first kind named (colour,
// grey, line-art) and updates its geometry.
SANE_Status ConvertImageFormat(Kwellan_Scanner *s, Image_Info *info, uint8_t outputKinds);

// The input-image part of the image library's call record.
void InitialNiData(const Kwellan_Scanner *s, NIDATA *ni, const Image_Info &info);

// The page geometry from the library's output.
void UpdateImageInfo(const NIDATA &ni, Image_Info *info);

// s->params_after_ip for the converted page.
void UpdateSaneParameter(Kwellan_Scanner *s, const Image_Info &info);

void InvertImage(uint8_t *buffer, uint32_t size);
