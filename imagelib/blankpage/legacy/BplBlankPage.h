// BplBlankPage - the legacy blank-page detector as the library exports it
// for callers outside (nothing in the library calls it): its working area,
// the background level it finds, the fax code-length tables, the detector
// and its settings. Its steps: legacy/BplMeasures.h.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// Working area of the page being judged: first and last row, first and
// last column. Inclusive bounds for the crop finders and the transition
// analysis; the coding measure reads iend and jend as exclusive.
LF_API extern int32_t istr;
LF_API extern int32_t iend;
LF_API extern int32_t jstr;
LF_API extern int32_t jend;
// The page's background grey level, -1 when none was found.
LF_API extern int32_t docground;

// Code lengths in bits of the one-dimensional fax run codes: terminating
// codes for runs 0..63, make-up codes for 64, 128, ..., 2560.
LF_API extern const uint8_t TCW[64];
LF_API extern const uint8_t TCB[64];
LF_API extern const uint8_t MUW[40];
LF_API extern const uint8_t MUB[40];
// Vertical-mode code lengths for an offset of 0..3, and the pass code.
LF_API extern const uint8_t V[4];
LF_API extern const uint8_t PassLength;

// The legacy blank-page detector. blank_page answers 0 not blank, 1 blank,
// 2 out of memory, 3 unsupported mode (mode 1, 8 or 24; bytesPerLine is
// read for mode 1 only: 0 means packed rows, a stride below the row or
// past INT32_MAX answers 3 too) or a NULL page of a non-empty size. Its
// settings, kept for every later call:
// RefBlankSize (non-zero: judge by the fax coding length against it),
// background (255: no black border around the page), DefThreshold (the
// density threshold of the transition analysis).
LF_API extern uint32_t RefBlankSize;
LF_API extern int32_t background;
LF_API extern double DefThreshold;

LF_API uint8_t blank_page(const unsigned char* vec, uint32_t bytesPerLine, uint32_t width,
                          uint32_t high, uint16_t resolution, uint8_t mode, double user,
                          double gamma);
LF_API void DoG4Processing(uint32_t G4Size);
LF_API void BackgroundColor(int32_t background_value);
LF_API void ChangeThreshold(double value);
// 1 when *a < *b; *b - *a limited to the int32 range; 1.
LF_API int32_t compare(const int32_t* a, const int32_t* b);
LF_API int32_t compareVale(const int32_t* a, const int32_t* b);
LF_API int32_t bw(void);

}  // extern "C"
