// Threshold - what the binarisation offers the interface and the other
// modules: the engine DoScanEye, for lThreshold and the modules that need a
// black-and-white page of their own (colour keep and drop, colour
// detection, multi-stream output, background), and the page statistics
// its tests reach.
#pragma once

#include "lumenforge.h"

#include <cstddef>
#include <cstdint>

// Binarises the 8-bit gray or 24-bit RGB page pSrc (InImage geometry; rows
// InImage.BytesPerLine apart, or packed when that is 0 or shorter than the
// pixels) into pDst: InImage.Line rows of OutImage.BW.BytesPerLine
// bytes, 1 for white. Reads the whole source before writing pDst, so pDst
// may be pSrc. Fills in a zero OutImage.BW.DyThreshold (product default)
// and BytesPerLine (Pixel / 8) and writes OutImage.ImageWidth/ImageHeight.
// Checks no argument. ERR_SUCCESS, or ERR_LOWMEMORY with SS_LOWMEMORY and
// pDst untouched; lUnused is not read.
LF_MSG DoScanEye(void* pDst, const void* pSrc, NIDATA* pNi, int32_t lUnused, LF_STATUS* pStatus);

// Mean of the first width x height bytes of pSrc (rows of width bytes; a
// 24-bit page is read as just those bytes) and the light-page flag: 1 when
// at most a hundredth of them lie in 0..95. lBytesPerLine is not read.
void GetMean(const void* pSrc, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulBytesPerLine,
             uint8_t* pbMean, uint8_t* pbLightPage);

// The level of blocks without marks: the page mean, or halfway to the
// reduction's level when that is darker; at most 128.
int thrPageLevel(uint8_t mean, uint8_t level);

// Cliff marks of a W x H reduced image into marks (zero on entry), with
// edge threshold B; see the engine for the rules.
void thrMarkCliffs(const uint8_t* reduced, uint8_t* marks, size_t W, size_t H, int B);
