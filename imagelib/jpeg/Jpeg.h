// Jpeg - what the JPEG codec offers the interface and the other modules:
// the decoder and encoder fronts with their busy marks and resets, and the
// JPEG crop's sides (prefix jpg). Everything else in jpeg/ is the codec's
// own.
#pragma once

#include "jpeg/JpgCropChain.h"
#include "jpeg/JpgCropPipeline.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgEncoderFront.h"
