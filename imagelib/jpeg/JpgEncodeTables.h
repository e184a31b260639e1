// The encoder's tables: quantisation from a quality value and the standard
// Huffman tables (see JpgEncodeTables.cpp).
#pragma once

#include "jpeg/JpgCodec.h"

// Fills pTables[0] (luminance) and, when given, pTables[1] (chrominance)
// from quality 0..100 (100: all ones). JPGMsg_BadParameter without tables.
int32_t jpgInitBaselineDCTQuantTb(JPGQuantTable* pTables[2], int32_t lQuality);

// DC and AC table 0 get the luminance tables, tables 1 (when given) the
// chrominance ones; codes are not built here. JPGMsg_BadParameter when
// either array or a table 0 is missing.
int32_t jpgInitBaselineDCTHuffmanTb(JPGHuffTable* pDC[2], JPGHuffTable* pAC[2]);
