// AdvColorDrop - the pieces of colour keep and drop-out below the two
// entries (DoAdvColorKeep and DoAdvColorDrop, offered by colour/Colour.h):
// the judgement settings of an output record and the four pixel
// converters.
#pragma once

#include "colour/Colour.h"
#include "colour/keepdrop/AdvColorMeasure.h"

#include "lumenforge.h"

#include <cstdint>

// Colour filters of the Gray and BW records.
constexpr uint8_t kAdvFilterLuminance = 0;
constexpr uint8_t kAdvFilterRed = 1;
constexpr uint8_t kAdvFilterGreen = 2;
constexpr uint8_t kAdvFilterBlue = 3;  // also every value other than 0, 1, 2 and 4
constexpr uint8_t kAdvFilterReference = kReferenceColourFilter;

// How one output record (Gray or BW) judges a pixel.
struct AdvColorRule {
    uint8_t filter = kAdvFilterLuminance;  // 0 to 4, other values folded into 3
    int dropThreshold = 0;                 // channel dominance margin, levels
    AdvColorHsv reference;                 // the reference colour's measure
    AdvColorHueBand band;
    // The pure-colour shortcut: 0, 1 or 2 writes that raw channel of every
    // pixel; -1 judges by the band.
    int pureChannel = -1;
};

AdvColorRule AdvColorRuleOf(const NIDATA_GRAY& gray);
AdvColorRule AdvColorRuleOf(const NIDATA_BW& bw);

// The grey converters: OutImage.ImageHeight rows of InImage.Pixel bytes
// from the 24-bit source (row stride InImage.BytesPerLine; rows it does
// not fill are padded with 255), judged by the Gray record. Always 0.
LF_MSG KeepOnGray(const void* pSrc, void* pDes, NIDATA* pNi);
LF_MSG DropOutGray(const void* pSrc, void* pDes, NIDATA* pNi);

// The black-and-white converters: a work image of 8 x BW.BytesPerLine by
// OutImage.ImageHeight pixels judged by the BW record, packed into pDes
// with Gray2BW (BW.BytesPerLine bytes a row, 1 for white). 0, or
// ERR_LOWMEMORY (pDes untouched) when the work image cannot be allocated.
LF_MSG KeepOnBW(const void* pSrc, void* pDes, NIDATA* pNi);
LF_MSG DropOutBW(const void* pSrc, void* pDes, NIDATA* pNi);
