// ModelStageList: a stage list of the model object - up to 8 line-pipeline
// stage requests and the parameter records they point at.
//
// The list keeps one record of each kind a list can use, so the requests
// stay valid until the list is rebuilt; the pipeline copies the records
// when it builds a chain, so a rebuild never reaches a running chain. The
// records are those of the line-pipeline stages (driver/engine).
#pragma once

#include "pipeline/GeometryStages.h"
#include "pipeline/ImageProcess.h"
#include "pipeline/ImageProcessStageTable.h"
#include "pipeline/PixelFormatStages.h"
#include "pipeline/ScaleParameter.h"

#include <cstdint>

class ModelStageList {
public:
    static constexpr uint32_t kMaxEntries = 8;

    ModelStageList() = default;
    ModelStageList(const ModelStageList &) = delete; // entries point into the object
    ModelStageList &operator=(const ModelStageList &) = delete;

    // Records are zeroed again when they are added.
    void Clear() { dwCount = 0; }

    uint32_t Count() const { return dwCount; }
    const CImageProcess_InitializeParameter *Entries() const { return dwCount ? Requests : nullptr; }

    // Each adds a request for the list's record of that kind, starting from
    // a zeroed record, and returns the record to fill. The model's rules add
    // at most 6 requests to a list.
    CImageProcess_Parameter_CutImage &AddCutImage() { return Add(kStageCutImage, CutImage); }
    CImageProcess_Parameter_Scale &AddScale(uint32_t id) { return Add(id, Scale); }
    CImageProcess_Parameter_ColorToGray &AddColorToGray(uint32_t id) { return Add(id, ColorToGray); }
    CImageProcess_Parameter_R2YCCToC24 &AddYccToColour(uint32_t id) { return Add(id, YccToColour); }
    CImageProcess_Parameter_C24ToR2YCC &AddColourToYcc() { return Add(kStageC24ToR2YCC, ColourToYcc); }
    CImageProcess_Parameter_G8ToLineart &AddLineart() { return Add(kStageG8ToLineart, Lineart); }
    CImageProcess_Parameter_G8ToHalftone &AddHalftone() { return Add(kStageG8ToHalftone, Halftone); }
    // Stages whose record is the pixel count alone share one record.
    CImageProcess_Parameter_Pixel &AddPixel(uint32_t id) { return Add(id, Pixel); }
    CImageProcess_Parameter_ModifyWidth &AddModifyWidth() { return Add(kStageModifyWidth, ModifyWidth); }

private:
    template <typename Record>
    Record &Add(uint32_t id, Record &record)
    {
        record = Record{};
        if (dwCount < kMaxEntries)
            Requests[dwCount++] = {id, &record};
        return record;
    }

    uint32_t dwCount = 0;
    CImageProcess_InitializeParameter Requests[kMaxEntries] = {};
    CImageProcess_Parameter_CutImage CutImage = {};
    CImageProcess_Parameter_Scale Scale = {};
    CImageProcess_Parameter_ColorToGray ColorToGray = {};
    CImageProcess_Parameter_R2YCCToC24 YccToColour = {};
    CImageProcess_Parameter_C24ToR2YCC ColourToYcc = {};
    CImageProcess_Parameter_G8ToLineart Lineart = {};
    CImageProcess_Parameter_G8ToHalftone Halftone = {};
    CImageProcess_Parameter_Pixel Pixel = {};
    CImageProcess_Parameter_ModifyWidth ModifyWidth = {};
};

// Grey from colour: the luminance weights of the grey conversions.
constexpr double kGreyRed = 0.212671;
constexpr double kGreyGreen = 0.71516;
constexpr double kGreyBlue = 0.072169;

inline void SetGreyWeights(CImageProcess_Parameter_ColorToGray &grey, uint32_t pixels, uint8_t colorFilter)
{
    grey.Pixel = pixels;
    grey.CofficientR = kGreyRed;
    grey.CofficientG = kGreyGreen;
    grey.CofficientB = kGreyBlue;
    grey.ColorFilter = colorFilter;
}
