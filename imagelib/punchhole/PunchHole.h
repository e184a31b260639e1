// PunchHole - what the punch-hole module offers the interface (prefix PHR).
// Everything else in punchhole/ is the module's own, in rooms by phase:
//
//   PhrHoles.h          hole records, the bounded lists, list and tag functions
//   PhrCircleTemplate.h ring and disc templates, reading them around a centre
//   PhrMatch.h          the shape matchers that score one hole at one place
//   PhrTools.h          working-image tools (the fixed threshold)
//   PhrHoleDetection.h  the detection flow over the traced outlines
//   PhrRowAnalysis.h    rows of equally spaced holes along an edge
//
// All searching runs on 200-dpi working images, one byte a pixel, rows
// without padding: the gray page, a 0/255 threshold mask, a 0/255 edge map
// and a tag map in which accepted holes are painted 255.
#pragma once

#include "lumenforge.h"
