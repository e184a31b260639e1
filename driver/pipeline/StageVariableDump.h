// StageVariableDump.h - writes a stage list into the driver log before a
// chain is built from it: each stage's name and the fields of its record.
//
//   DumpImageProcessVariables  the whole list
//   ImageProcessStageName      the display name of a stage id, or null
//   StageField, STAGE_FIELD    how a record's fields are listed
#pragma once

#include "pipeline/ImageProcess.h"

#include <cstddef>
#include <cstdint>

// One field of a parameter record as the dump prints it: integers "%d",
// reals "%.3f", fractions (two uint32, numerator first) "%d/%d".
enum class StageFieldKind : uint8_t { Integer, Byte, Real, Fraction };

struct StageField {
    const char* pszName;  // null ends a field list
    size_t dwOffset;
    StageFieldKind kind;
};

// A field named as the record names it, e.g. STAGE_FIELD(R, dwSkipLines[0], Integer).
#define STAGE_FIELD(Record, member, fieldKind)                                                     \
    StageField                                                                                     \
    {                                                                                              \
#member, offsetof(Record, member), StageFieldKind::fieldKind                               \
    }
#define STAGE_FIELD_END                                                                            \
    StageField                                                                                     \
    {                                                                                              \
        nullptr, 0, StageFieldKind::Integer                                                        \
    }

// Record of the duplex-face and shift stages (0x18, 0x19, 0x1B): they have
// names but no rows, so only the dump reads it.
struct CImageProcess_Parameter_PixelColor {
    uint32_t Pixel;
    uint8_t blColor;
};

// Logs every stage of the list at dwLevel; nothing when the driver's debug
// level is below it.
void DumpImageProcessVariables(uint32_t dwLevel, uint32_t dwCount,
                               const CImageProcess_InitializeParameter* pList);

const char* ImageProcessStageName(uint32_t dwStageId);
