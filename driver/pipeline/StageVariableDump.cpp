// StageVariableDump.cpp - the stage names and the field lists of the
// stage-variable dump. This table is the only place that names the stage
// ids; it also names ids the stage table has no row for. The scaler
// record's fields come from its own unit.
#include "pipeline/StageVariableDump.h"

#include "pipeline/GeometryStages.h"
#include "pipeline/ImageProcessStageTable.h"
#include "pipeline/PixelFormatStages.h"
#include "pipeline/ScaleParameter.h"
#include "pipeline/SensorPackingStages.h"
#include "support/DebugLog.h"

#include <cstring>

namespace {

using Pixel = CImageProcess_Parameter_Pixel;
using ColorToGray = CImageProcess_Parameter_ColorToGray;
using Lineart = CImageProcess_Parameter_G8ToLineart;
using Halftone = CImageProcess_Parameter_G8ToHalftone;
using YccToColour = CImageProcess_Parameter_R2YCCToC24;
using ColourToYcc = CImageProcess_Parameter_C24ToR2YCC;
using Cut = CImageProcess_Parameter_CutImage;
using LineDifference = CImageProcess_Parameter_LineDifference;
using PixelColor = CImageProcess_Parameter_PixelColor;
using TrueGray = CImageProcess_Parameter_TovinYCC422ToTrueGray;
using TovinPack = CImageProcess_Parameter_TovinCisPack;
using CorletPack = CImageProcess_Parameter_CorletRgbCisPack;
using Mirror = CImageProcess_Parameter_HorizontalMirror;
using Padding = CImageProcess_Parameter_LeftRightPadding;
using Width = CImageProcess_Parameter_ModifyWidth;

// The dump loop stops at the first entry with a null pszName, which each list's closing
// STAGE_FIELD_END must provide. A field's kind decides how many bytes FieldValue copies: 4 for
// Integer, 1 for Byte, a double for Real, and two adjacent uint32_t for Fraction.
const StageField kPixelFields[] = {STAGE_FIELD(Pixel, Pixel, Integer), STAGE_FIELD_END};

// Shared by all four colour-to-grey stages of both source depths.
const StageField kColorToGrayFields[] = {
    STAGE_FIELD(ColorToGray, Pixel, Integer),    STAGE_FIELD(ColorToGray, CofficientR, Real),
    STAGE_FIELD(ColorToGray, CofficientG, Real), STAGE_FIELD(ColorToGray, CofficientB, Real),
    STAGE_FIELD(ColorToGray, ColorFilter, Byte), STAGE_FIELD_END,
};

const StageField kLineartFields[] = {STAGE_FIELD(Lineart, Pixel, Integer),
                                     STAGE_FIELD(Lineart, bThreshold, Byte), STAGE_FIELD_END};

const StageField kHalftoneFields[] = {STAGE_FIELD(Halftone, Pixel, Integer),
                                      STAGE_FIELD(Halftone, blCustomHalftoneTable, Byte),
                                      STAGE_FIELD(Halftone, bTableIndex, Byte), STAGE_FIELD_END};

// Shared by R2YCCToC24 and TovinYCC422ToC24. Only the gamma flag is printed, not the gamma tables.
const StageField kYccToColourFields[] = {
    STAGE_FIELD(YccToColour, Pixel, Integer),     STAGE_FIELD(YccToColour, fYCCRPart, Real),
    STAGE_FIELD(YccToColour, fYCCGPart, Real),    STAGE_FIELD(YccToColour, fYCCBPart, Real),
    STAGE_FIELD(YccToColour, blApplyGamma, Byte), STAGE_FIELD_END,
};

const StageField kColourToYccFields[] = {
    STAGE_FIELD(ColourToYcc, Pixel, Integer),
    STAGE_FIELD(ColourToYcc, fYCCRPart, Real),
    STAGE_FIELD(ColourToYcc, fYCCGPart, Real),
    STAGE_FIELD(ColourToYcc, fYCCBPart, Real),
    STAGE_FIELD_END,
};

const StageField kCutFields[] = {
    STAGE_FIELD(Cut, Pixel, Integer),
    STAGE_FIELD(Cut, blColor, Byte),
    STAGE_FIELD(Cut, blDelayCutTop, Byte),
    STAGE_FIELD(Cut, dwCutLeft, Integer),
    STAGE_FIELD(Cut, dwCutRight, Integer),
    STAGE_FIELD(Cut, dwCutTop, Integer),
    STAGE_FIELD_END,
};

// Each dwSkipLines element is listed as its own entry, so all three are printed.
const StageField kLineDifferenceFields[] = {
    STAGE_FIELD(LineDifference, Pixel, Integer),
    STAGE_FIELD(LineDifference, dwSkipLines[0], Integer),
    STAGE_FIELD(LineDifference, dwSkipLines[1], Integer),
    STAGE_FIELD(LineDifference, dwSkipLines[2], Integer),
    STAGE_FIELD_END,
};

// Shared by both Quelder duplex stages and R2ShiftBug.
const StageField kPixelColorFields[] = {STAGE_FIELD(PixelColor, Pixel, Integer),
                                        STAGE_FIELD(PixelColor, blColor, Byte), STAGE_FIELD_END};

// The 256-byte gamma table is left out; only its flag is printed.
const StageField kTrueGrayFields[] = {STAGE_FIELD(TrueGray, Pixel, Integer),
                                      STAGE_FIELD(TrueGray, blApplyGamma, Byte), STAGE_FIELD_END};

// Fields print in this list's order, which need not follow the record's layout.
const StageField kTovinPackFields[] = {
    STAGE_FIELD(TovinPack, dwLeft, Integer),      STAGE_FIELD(TovinPack, dwPixels, Integer),
    STAGE_FIELD(TovinPack, dwPixelSize, Integer), STAGE_FIELD(TovinPack, dwResolution, Integer),
    STAGE_FIELD(TovinPack, blReverse, Byte),      STAGE_FIELD_END,
};

// Section order is printed before the per-section cuts.
const StageField kCorletPackFields[] = {
    STAGE_FIELD(CorletPack, dwPixelsPerSection, Integer),
    STAGE_FIELD(CorletPack, dwBytesPerPixel, Integer),
    STAGE_FIELD(CorletPack, dwLeft, Integer),
    STAGE_FIELD(CorletPack, dwPixels, Integer),
    STAGE_FIELD(CorletPack, blReverse, Byte),
    STAGE_FIELD(CorletPack, blNotReorderSection, Byte),
    STAGE_FIELD(CorletPack, blNotCutUnUsedPixels, Byte),
    STAGE_FIELD(CorletPack, bSectionOrder[0], Byte),
    STAGE_FIELD(CorletPack, bSectionOrder[1], Byte),
    STAGE_FIELD(CorletPack, bSectionOrder[2], Byte),
    STAGE_FIELD(CorletPack, bSectionOrder[3], Byte),
    STAGE_FIELD(CorletPack, bCutSection0Left, Byte),
    STAGE_FIELD(CorletPack, bCutSection0Right, Byte),
    STAGE_FIELD(CorletPack, bCutSection1Left, Byte),
    STAGE_FIELD(CorletPack, bCutSection1Right, Byte),
    STAGE_FIELD(CorletPack, bCutSection2Left, Byte),
    STAGE_FIELD(CorletPack, bCutSection2Right, Byte),
    STAGE_FIELD(CorletPack, bCutSection3Left, Byte),
    STAGE_FIELD(CorletPack, bCutSection3Right, Byte),
    STAGE_FIELD_END,
};

const StageField kMirrorFields[] = {STAGE_FIELD(Mirror, dwPixelPerLine, Integer),
                                    STAGE_FIELD(Mirror, dwBytePerPixel, Integer), STAGE_FIELD_END};

const StageField kPaddingFields[] = {
    STAGE_FIELD(Padding, dwSourceBytesPerLine, Integer),
    STAGE_FIELD(Padding, dwLeftPaddingBytes, Integer),
    STAGE_FIELD(Padding, dwRightPaddingBytes, Integer),
    STAGE_FIELD(Padding, bPaddingValue, Byte),
    STAGE_FIELD_END,
};

const StageField kWidthFields[] = {STAGE_FIELD(Width, dwSrcBytesPerLine, Integer),
                                   STAGE_FIELD(Width, dwDstBytesPerLine, Integer),
                                   STAGE_FIELD(Width, bPaddingValue, Byte), STAGE_FIELD_END};

struct StageName {
    uint32_t dwStageId;
    const char* pszName;
    const StageField* pFields;  // null: nothing beyond the stage line
};

// Searched linearly up to the kStageEndOfStageTable row, so that row must stay last and rows after
// it are never found. Software gamma has no field list and prints only its stage line. The three
// scalers share the field list of the scaler record.
const StageName kStageNames[] = {
    {kStageC48ToC24, "Color 48 to Color 24", kPixelFields},
    {kStageC48ToG16, "Color 48 to Gray 16", kColorToGrayFields},
    {kStageC48ToG8, "Color 48 to Gray 8", kColorToGrayFields},
    {kStageC24ToC48, "Color 24 to Color 48", kPixelFields},
    {kStageC24ToG16, "Color 24 to Gray 16", kColorToGrayFields},
    {kStageC24ToG8, "Color 24 to Gray 8", kColorToGrayFields},
    {kStageG16ToC48, "Gray 16 to Color 48", kPixelFields},
    {kStageG16ToC24, "Gray 16 to Color 24", kPixelFields},
    {kStageG16ToG8, "Gray 16 to Gray 8", kPixelFields},
    {kStageG8ToC48, "Gray 8 to Color 48", kPixelFields},
    {kStageG8ToC24, "Gray 8 to Color 24", kPixelFields},
    {kStageG8ToG16, "Gray 8 to Gray 16", kPixelFields},
    {kStageG8ToLineart, "Gray 8 to Lineart", kLineartFields},
    {kStageG8ToHalftone, "Gray 8 to Halftone", kHalftoneFields},
    {kStageG8ToErrorDiffusion, "Gray 8 to Error Diffusion", kPixelFields},
    {kStageR2YCCToC24, "R2 YCC to Color 24", kYccToColourFields},
    {kStageC24ToR2YCC, "Color 24 to R2 YCC", kColourToYccFields},
    {kStageMirrelColorPack, "Mirrel Color Pack", kPixelFields},
    {kStageBiLinearScale, "Bilinear Scale", kScaleParameterFields},
    {kStageNearestScale, "Nearest Scale", kScaleParameterFields},
    {kStageHighQualityScaleUp, "High Quality Scale up", kScaleParameterFields},
    {kStageCutImage, "Cut Image", kCutFields},
    {kStageLineDifference, "Line Difference", kLineDifferenceFields},
    {kStageQuelderDuplexToFaceDown, "Quelder Duplex to Face Down", kPixelColorFields},
    {kStageQuelderDuplexToFaceUp, "Quelder Duplex to Face Up", kPixelColorFields},
    {kStageBackgroundColorUnpack, "Background Color Unpack", kPixelFields},
    {kStageR2ShiftBug, "R2 Shift bug", kPixelColorFields},
    {kStageSWGamma, "Software gamma", nullptr},
    {kStageTovinYCC422ToC24, "Tovin YCC422 to C24", kYccToColourFields},
    {kStageTovinYCC422ToTrueGray, "Tovin YCC422 to TrueGray", kTrueGrayFields},
    {kStageTovinCisPack, "Tovin Cis Pack", kTovinPackFields},
    {kStageCorletRgbCisPack, "Corlet RGB Cis Pack", kCorletPackFields},
    {kStageHorizontalMirror, "Horizontal Mirror", kMirrorFields},
    {kStageLeftRightPadding, "Left Right Padding", kPaddingFields},
    {kStageModifyWidth, "Modify Width", kWidthFields},
    {kStageNoProcessing, "No Processing", kPixelFields},
    {kStageEndOfStageTable, nullptr, nullptr},
};

// The first matching row wins. Asking for kStageEndOfStageTable itself returns null, because the
// loop stops before testing that row.
const StageName* FindStageName(uint32_t dwStageId)
{
    for (const StageName* row = kStageNames; row->dwStageId != kStageEndOfStageTable; ++row)
        if (row->dwStageId == dwStageId)
            return row;
    return nullptr;
}

// Fields are copied out of the record, never read in place.
template <typename T>
T FieldValue(const void* pRecord, size_t offset)
{
    T value;
    // memcpy lets a field sit at any offset, whatever its alignment, without a typed read through
    // the record pointer.
    std::memcpy(&value, static_cast<const uint8_t*>(pRecord) + offset, sizeof value);
    return value;
}

void DumpField(uint32_t dwLevel, const StageField& f, const void* pRecord)
{
    switch (f.kind) {
    case StageFieldKind::Integer:
        // The value is read as uint32_t and printed through int, so values above the int maximum
        // show as negative.
        DbgPrintf(dwLevel, " -> %s : %d", f.pszName,
                  static_cast<int>(FieldValue<uint32_t>(pRecord, f.dwOffset)));
        break;
    case StageFieldKind::Byte:
        DbgPrintf(dwLevel, " -> %s : %d", f.pszName,
                  static_cast<int>(FieldValue<uint8_t>(pRecord, f.dwOffset)));
        break;
    case StageFieldKind::Real:
        // Doubles are printed to three decimal places.
        DbgPrintf(dwLevel, " -> %s : %.3f", f.pszName, FieldValue<double>(pRecord, f.dwOffset));
        break;
    case StageFieldKind::Fraction:
        // A Fraction is two adjacent uint32_t values, numerator then denominator, printed as n/d.
        DbgPrintf(dwLevel, " -> %s : %d/%d", f.pszName,
                  static_cast<int>(FieldValue<uint32_t>(pRecord, f.dwOffset)),
                  static_cast<int>(FieldValue<uint32_t>(pRecord, f.dwOffset + sizeof(uint32_t))));
        break;
    }
}

}  // namespace

const char* ImageProcessStageName(uint32_t dwStageId)
{
    const StageName* row = FindStageName(dwStageId);
    // Returns null for any id with no row, including kStageEndOfStageTable.
    return row ? row->pszName : nullptr;
}

void DumpImageProcessVariables(uint32_t dwLevel, uint32_t dwCount,
                               const CImageProcess_InitializeParameter* pList)
{
    // A null list prints nothing. Otherwise dwCount must not exceed the list's length.
    if (!pList)
        return;
    for (uint32_t i = 0; i < dwCount; ++i) {
        const StageName* row = FindStageName(pList[i].dwStageId);
        if (!row) {
            // An unknown id prints its position with "?" and the dump moves on to the next entry.
            DbgPrintf(dwLevel, "ImageProcess Stage %d : ?", static_cast<int>(i));
            continue;
        }
        DbgPrintf(dwLevel, "ImageProcess Stage %d : %s", static_cast<int>(i), row->pszName);
        // A row without a field list, or an entry without a parameter record, gets only its stage
        // line.
        if (!row->pFields || !pList[i].pParameter)
            continue;
        for (const StageField* f = row->pFields; f->pszName; ++f)
            DumpField(dwLevel, *f, pList[i].pParameter);
    }
}
