// RotateImage on a view, for the modules (the exported form with loose
// arguments is declared in lumenforge.h).
#pragma once

#include "frame/Angle.h"
#include "frame/ImageView.h"

#include "lumenforge.h"

// Quarter turn of src by angle (0, or a quarter, half or three-quarter
// turn counter-clockwise) into *ppDes, as the exported RotateImage does;
// *pTurned receives the turned image's view on *ppDes. 8- and 24-bit views
// must have rows without padding (the turn reads them so). Another angle
// or depth, or a padded 8- or 24-bit view, gives SS_ILLEGALDATA and
// changes nothing. 0, or SS_LOWMEMORY with *ppDes unchanged.
int32_t RotateImage(const LFImageView& src, void** ppDes, LFAngle angle, LFImageView* pTurned);
