// ChannelBackground - the paper level of each channel of a colour page.
//
//   ACDGetHistgramGrayMax(image, width, height, &level0, &level1, &level2)
//       image: width x height pixels of three bytes, rows unpadded; level n
//       receives the level of channel n's brightest significant peak
//
// Method: one pass builds the three channel histograms and their modes
// (the most frequent level of 21..254). Isolated bins that stand more than
// 20,000 above or below both neighbours are flattened and remembered as
// spikes; the smoothed histograms are then searched from the bright end
// for the first peak reached after five rising levels that holds more than
// a quarter of the mode's count. Pages where that search fails or finds
// only dark levels fall back to the modes; an all-dark result gives way to
// bright spikes, so an all-black page answers 0. Returns 0, allocates
// nothing.
#pragma once

#include <cstdint>

extern "C" {

int ACDGetHistgramGrayMax(const uint8_t* pImage, int32_t lWidth, int32_t lHeight, int32_t* pLevel0,
                          int32_t* pLevel1, int32_t* pLevel2);

}  // extern "C"
