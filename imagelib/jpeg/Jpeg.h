// Jpeg - what the JPEG codec offers the interface and the other modules
// (prefix jpg). Everything else in jpeg/ is the codec's own.
//
//   JpgDecoderFront.h   the decoder's front, busy mark and reset
//   JpgEncoderFront.h   the encoder's front, busy mark and stop
//   JpgCodec.h          the codec's result codes, log levels and records
//   JpgFrontResult.h    codec results turned into LF_MSG and LF_STATUS
//   JpgQualityCode.h    the quality codes of the NIDATA output records
//   JpgByteOrder.h      JPEG's big-endian fields
//   JpgDomainCrop.h     the JPEG-domain document crop of a page or of a
//                       side's chunks (with JpgCropRecords.h, the sides'
//                       records); the JPEG crop pipeline that collects the
//                       sides and drives the exported calls lives on the
//                       interface floor (interface/jpegcrop/)
#pragma once

#include "jpeg/JpgByteOrder.h"
#include "jpeg/JpgCodec.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgFrontResult.h"
#include "jpeg/JpgQualityCode.h"
