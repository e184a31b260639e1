// From the options and the device's abilities: the SANE parameters of the
// page, the scan request handed to the driver (KW and legacy forms) and
// the output kinds of each side.
#pragma once

#include "mardosk_qtxseries.h"

// round(value × steps) ÷ steps, halves away from zero.
double FloatRound(double value, double steps);

// Pixel multiple of the current colour mode (a bound of 0 counts as 1).
int get_pixel_boundary(const Kwellan_Scanner *s);

// The page the options describe, into s->params and s->params_after_ip.
// INVAL for an unknown colour mode.
SANE_Status ComputeSaneParameters(Kwellan_Scanner *s);

// The job's scan request. 1 with GOOD in *status, else 0 with the status.
int BuildNewScanParameter(Kwellan_Scanner *s, SCANPARAMETER_VER200 *parameter, color_mode mode,
                          SANE_Status *status);

// The legacy scan request into s->scanParam (and the overscan calls).
int BuildScanParameter(Kwellan_Scanner *s, SANE_Status *status);

// Output kinds of the job from the colour mode and the source.
void InitMultiStreamMode(Kwellan_Scanner *s);
