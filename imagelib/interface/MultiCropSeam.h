// MultiCropSeam - how the interface reaches the multi-document crop.
//
//   g_lfMultiCrop               the crop DeskewCrop and SwitchBackground call
//                               through; starts as mcdMultiCropDeskew
//   LFMultiCropLists            the addresses of one set of result lists
//   LFLastCropLists             the library's result lists (MCD_pOutImage ...)
//   LFReleaseMultiCropLists     releases a set: the images left in it, the
//                               lists; the pointers become NULL
//
// The pointer is a seam in the manner of g_lfCropEngine: a test replaces it
// to record the arguments the interface passes and to script the answer,
// then puts mcdMultiCropDeskew back. The last argument is the orientation
// hook the caller read from DetectAngle.
#pragma once

#include "multicrop/MultiCrop.h"

using LFMultiCropFunc = decltype(&mcdMultiCropDeskew);

extern LFMultiCropFunc g_lfMultiCrop;

struct LFMultiCropLists {
    uint8_t*** image;
    uint32_t** width;
    uint32_t** height;
    int32_t* count;
    int32_t* serial;
    float** angle;
};

LFMultiCropLists LFLastCropLists();

// The hand-out index is left alone.
void LFReleaseMultiCropLists(const LFMultiCropLists& lists);

// Hands document i of the library's result lists out through *ppDes (the
// block it held is released), its sizes into the record and its angle into
// *pAngle where both are there; the hand-out index moves past it. After the
// last document the lists are released and the index is 0. Answers how
// many documents are left. The caller has checked that entry i exists.
int32_t LFHandOutDocument(int32_t i, void** ppDes, NIDATA* pNi, float* pAngle);
