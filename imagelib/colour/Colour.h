// Colour - what the colour handling offers the interface and the other
// modules. Everything else in colour/ is the module's own, in rooms (a room
// uses those above it in this list, never one below it):
//
//   graydocument/  the grey-document tone curve (GrayDocument*), the
//                  grey-quality conversion (GrayQuality) and the grey work
//                  page's description shared by the other rooms
//   keepdrop/      keep or drop one colour: DoAdvColorKeep, DoAdvColorDrop
//                  and their pixel converters (AdvColor*)
//   dropout/       the automatic colour dropout: AutoColorDropout and the
//                  roads of one call (Dropout*), the drop-colour engine
//                  (DropColor) and the judgements of the colours
//                  (ColorShading); its own helpers in namespace dropout
//   photogray/     the photo tone of a grey picture (PhotoGray*)
//   detection/     automatic colour detection (AutoColor)
#pragma once

#include "lumenforge.h"

#include <cstdint>

// The document tone of an 8-bit gray page, or of a 24-bit RGB page read
// through OutImage.Gray.ColorFilter (0 weighted, 1 R, 2 G, 3 and above B;
// InImage.ScanMode exactly 4 marks colour), into InImage.Pixel x
// InImage.Line packed gray bytes at pDes, which may be pSrc. percent sizes
// the histogram tails in 1/10000 of the pixels (0 or above 9999: 100);
// brightness, contrast and gamma go to BuildGammaTable. Writes
// OutImage.ImageWidth/ImageHeight. ERR_SUCCESS, or ERR_LOWMEMORY when the
// colour page's gray copy cannot be allocated (nothing written).
LF_MSG GrayDocument(const void* pSrc, void* pDes, NIDATA* pNi, uint16_t wPercent,
                    int32_t lBrightness, int32_t lContrast, uint16_t wGamma);

// Photo tone enhancement of the packed 8-bit grey picture pSrc (width x
// height bytes) into pDst (same size; may be pSrc). pSrc is mapped in
// place, so after the call both hold the result. 0 done; 1 low memory,
// pDst then an unchanged copy of pSrc.
int32_t PhotoGray(uint8_t* pDst, uint8_t* pSrc, uint32_t width, uint32_t height);

// Values of the output record that the colour roads and calls test.
constexpr uint16_t kOutModeBlackAndWhite = 1;  // OutImage.OutMode bits
constexpr uint16_t kOutModeGray = 2;
constexpr uint8_t kGrayDocumentTone = 0;  // Gray.Mode
constexpr uint8_t kGrayPhotoTone = 1;
constexpr uint8_t kJudgedConversion = 1;       // AdvDrop: with the colour judgement
constexpr uint8_t kReferenceColourFilter = 4;  // ColorFilter: a reference colour

// GrayDocument's neutral brightness, contrast and gamma, and the percent
// that takes its default tail share.
constexpr int32_t kToneNeutral = 100;
constexpr uint16_t kToneDefaultPercent = 0;

// Colour keep and drop-out of the 24-bit page pSrc (InImage geometry, row
// stride BytesPerLine) into pDes by OutImage.OutMode: grey (value bit 2)
// as InImage.Pixel x Line bytes, else black and white (value bit 1) as
// BW.BytesPerLine x Line bytes; neither bit writes nothing. Keep turns
// every colour but the chosen one to the background, drop turns the chosen
// one and then shapes a grey page with the tone Gray.Mode selects. Writes
// OutImage.ImageWidth/ImageHeight; every other field it borrows is put
// back (the binarisation may fill in BW.BytesPerLine and BW.DyThreshold).
// pStatus must be given. ERR_SUCCESS; ERR_LOWMEMORY with status -4001 for
// a missing pDes or a work image not allocated; ERR_ILLEGALDATA (status 0)
// when the photo tone fails after a drop-out.
LF_MSG DoAdvColorKeep(const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus);
LF_MSG DoAdvColorDrop(const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus);

// Whether the 24-bit page pSrc carries colour. lThreshold outside 1 to 99
// takes the product default. A colour page: SS_COLORPAGE, the page size in
// OutImage.ImageWidth/ImageHeight, pDes untouched. Otherwise
// SS_NOTCOLORPAGE and, when pDes is given and OutImage.OutMode asks for
// grey or black and white, the page converted into pDes (the status then
// the conversion's on failure, SS_CONVERTFAIL for black and white). pSrc
// is never written; pStatus must be given. ERR_SUCCESS, the conversion's
// result, or ERR_LOWMEMORY with SS_LOWMEMORY (nothing written) when the
// detection's run rows cannot be allocated.
LF_MSG AutoColor(void* pSrc, void* pDes, NIDATA* pNi, int32_t lThreshold, LF_STATUS* pStatus);

// The grey-quality conversion of a checked 8- or 24-bit page into the
// 8-bit grey page pDes (InImage.Pixel x Line bytes; may be pSrc) by
// OutImage.Gray.Mode: 0 the document tone, 1 the photo tone (a 24-bit page
// with Gray.ColorFilter 4 through DoAdvColorDrop, which writes pStatus;
// an 8-bit page is enhanced from pSrc, which PhotoGray maps too), any
// other a plain Color2Gray (an 8-bit page writes nothing). The photo road
// leaves only the mode bits in InImage.ScanMode. ERR_SUCCESS, or the
// failing step's message.
LF_MSG GrayQualityConvert(void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus);

// Automatic colour dropout of the 24-bit page pSrc (iW x iH pixels, rows
// of 3 x iW bytes) into *ppDes by OutImage.OutMode: 2 grey (iW x iH
// bytes), 1 black and white (rows of iW >> 3 bytes). The output record's
// ColorFilter picks the colours (1 red, 2 green, 3 blue, 4 the caller's
// list pInputColor of R, G, B triples ended by 255, 255, 255, 5 the
// page's dominant colour); lColorFilter is only range-checked. lFastMode
// 0 finds the colours on the page, any other value drops fixed palettes
// (1 also forces drop strength 10). iW and iH are written through
// pOutWidth and pOutHeight first. An empty *ppDes gets a block of this
// call, freed again when the call fails; a caller's block stays. Leaves
// the record's thresholds and, after black and white, a grey page
// description set. 0; ERR_NOTSUPPORT (filter or OutMode; also the
// colour detection, not available yet, with SS_FUNCTIONUNSPPORTED);
// ERR_ILLEGALINPUTBUFFER for a size or resolution of 0 or below (nothing
// allocated); ERR_LOWMEMORY; ERR_ILLEGALDATA when the paper colour is not
// found; ERR_BADVALUE for more than five colours in the list; or the
// resampling's, the engine's and the binarisation's codes.
int32_t AutoColorDropout(const uint8_t* pSrc, int32_t iW, int32_t iH, uint16_t usR,
                         int32_t lColorFilter, int32_t lFastMode, const uint8_t* pInputColor,
                         uint8_t** ppDes, uint32_t* pOutWidth, uint32_t* pOutHeight, NIDATA* pNi,
                         LF_STATUS* pStatus);
