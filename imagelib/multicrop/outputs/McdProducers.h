// McdProducers - the per-document outputs of the multi-document crop, one
// source unit each; their caller is the crop's entry.
//
//   MCDCropOnly           an upright rectangle of the page, copied
//   MCDDeskew             one document straightened, the fill off the page
//   MCDDeskewOnly         the whole page straightened into a prefilled output
//   MCDChangeBackground   one document carried onto a prefilled page-sized output
//
// Pages and outputs are n bytes a pixel (3: R, G, B; 1: grey), rows packed.
// The caller allocates (zero-filled), sizes and, where said, prefills the
// output; nothing is checked: every rectangle must fit the page or the
// output as stated. Angles are radians; an output position (x', y') of a
// document's frame lies on the page at x = x' cos t - y' sin t,
// y = x' sin t + y' cos t, the rotation taken about the page's top-left
// pixel. count and index are not read. Each logs its entry, exit and run
// time and returns 0.
#pragma once

#include <cstdint>

// Copies columns x0 .. x1 - 1 of rows y0 .. y1 - 1 for n 1 or 3; for any
// other n, or an empty rectangle, nothing.
int32_t MCDCropOnly(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1, int32_t count, uint8_t* output, int32_t index,
                    int32_t n);

// Writes every pixel of the (end_x - str_x) x (end_y - str_y) output:
// frame position (str_x + u, str_y + v) blended bilinearly from the page
// where its 2 x 2 neighbourhood lies on it, else the fill (backR, backG,
// backB for n 3, backGrey otherwise).
int32_t MCDDeskew(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t str_x, int32_t str_y,
                  int32_t end_x, int32_t end_y, int32_t count, double theta, uint8_t* output,
                  int32_t index, int32_t n, int32_t backR, int32_t backG, int32_t backB,
                  int32_t backGrey);

// As MCDDeskew over the frame rectangle x0 + gx .. x1 + gx - 1, y0 + gy ..
// y1 + gy - 1 into an (x1 - x0) x (y1 - y0) output, leaving the output as
// it was where the page has no neighbourhood.
int32_t MCDDeskewOnly(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1, double theta, uint8_t* output, int32_t n, int32_t gx,
                      int32_t gy);

// For every frame position str_x .. end_x - 2, str_y .. end_y - 2 lying on
// the page, copies the 2 x 2 page pixels at its truncated position (those
// on the page) to the same places of the page-sized output.
int32_t MCDChangeBackground(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t str_x,
                            int32_t str_y, int32_t end_x, int32_t end_y, int32_t count,
                            double theta, uint8_t* output, int32_t index, int32_t n);
