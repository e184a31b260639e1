// Table preparation shared by the decoder and the encoder (see JpgTables.cpp).
#pragma once

#include "jpeg/JpgCodec.h"

// round(16384 * s(u) * s(v)) of the AAN transform, natural order.
extern const uint16_t kJpgAanScales[64];

// factors[k] = (values[k] * kJpgAanScales[k] + 2^(shift-1)) >> shift.
// Decoder multipliers use shift 12, encoder divisors shift 11.
int32_t jpgBuildQuantTb(JPGQuantTable* pTable, int shift);

// Canonical codes from bits[] and values[] (count must equal the sum of
// bits[]), the symbol index and the decoder's lookups. JPGMsg_DamagedData
// for more than 256 codes or an over-subscribed code space.
int32_t jpgBuildHuffTb(JPGHuffTable* pTable);

// The AC lookup that decodes a run and its coefficient, or the end of a
// block, at once (for tables used as AC tables, after jpgBuildHuffTb).
void jpgBuildAcFastTable(JPGHuffTable* pTable);
