// PhrPlotHole - a picture of what detection found: the grey working image
// in colour with the outline of every hole drawn over it, each kind in its
// own colour and the hole's score (low 8 bits) in one of the colour bytes.
//
//   circle        PHRPlotCircleHole       (255, score, 0)
//   square        PHRPlotSquareHole       (255, score, 0)
//   slot          PHRPlotEllipseHole      (255, score, 255)
//   double punch  PHRPlotDoublePunchHole  (0, 255, score)
//   amoeba        its box                 (255, 255, score)
//
// The colour image is w x h pixels of three bytes (c0, c1, c2), rows of
// 3 x w bytes; only pixels inside it are drawn. Round outlines are the
// ring points of the template of the record's radius; a circle, slot or
// double punch whose radius has no template (outside 10..44) is not drawn.
#pragma once

#include "punchhole/PhrHoles.h"

#include <cstdint>

// Copies the grey image into *colour (a new zero-filled block of the
// library's allocator, the caller's, when *colour holds NULL) and draws the
// five lists over it: circles, squares, slots, double punches, amoebas.
// 0; ERR_LOWMEMORY when the colour image cannot be allocated; ERR_BADVALUE
// for a NULL colour address.
int32_t PHRPlotHole(const PHRCircleTemplate* templates, const PHRCircleHole* circles,
                    int32_t circleCount, const PHRSquareHole* squares, int32_t squareCount,
                    const PHREllipseHole* doublePunches, int32_t doublePunchCount,
                    const PHREllipseHole* ellipses, int32_t ellipseCount,
                    const PHRSquareHole* amoebas, int32_t amoebaCount, const uint8_t* gray,
                    uint8_t** colour, int32_t w, int32_t h);

// The ring around the centre.
void PHRPlotCircleHole(const PHRCircleTemplate* templates, const PHRCircleHole& hole, uint8_t c0,
                       uint8_t c1, uint8_t c2, uint8_t* colour, int32_t w, int32_t h);
// Columns x0 and x1 from row y0 to y1, rows y0 and y1 from column x0 to x1.
void PHRPlotSquareHole(const PHRSquareHole& hole, uint8_t c0, uint8_t c1, uint8_t c2,
                       uint8_t* colour, int32_t w, int32_t h);
// A horizontal slot (x1 < x2): the left half ring at the first end, the
// right half at the second, rows y1 -+ radius between them; otherwise the
// upper half at the first end, the lower half at the second and columns
// x1 -+ radius between them.
void PHRPlotEllipseHole(const PHRCircleTemplate* templates, const PHREllipseHole& hole, uint8_t c0,
                        uint8_t c1, uint8_t c2, uint8_t* colour, int32_t w, int32_t h);
// Each ring without the points inside the other circle.
void PHRPlotDoublePunchHole(const PHRCircleTemplate* templates, const PHREllipseHole& hole,
                            uint8_t c0, uint8_t c1, uint8_t c2, uint8_t* colour, int32_t w,
                            int32_t h);
