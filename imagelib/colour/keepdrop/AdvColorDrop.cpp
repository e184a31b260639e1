// AdvColorDrop - colour keep and drop-out: a 24-bit page to grey or black
// and white with one colour kept or dropped.
//
//   DoAdvColorKeep, DoAdvColorDrop    the entries (colour/Colour.h)
//
// Roads, by OutImage.OutMode: grey (value bit 2) converts into the output
// and, for a drop-out, shapes it in place with the tone that Gray.Mode
// selects; black and white (value bit 1) converts at a fixed threshold, or
// on the dynamic road (BW.Mode 1) makes a grey work image with the BW
// settings lent to the Gray record, shapes it with the document tone and
// binarises it with DoScanEye. Every field of the caller's record that a
// road borrows is put back; ImageWidth and ImageHeight (and the
// binarisation's BW defaults) are the lasting results.
#include "colour/keepdrop/AdvColorDrop.h"
#include "colour/Colour.h"
#include "colour/graydocument/GrayPageDescription.h"

#include "threshold/Threshold.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>

namespace {

constexpr char kUnit[] = "AdvColorDrop";
constexpr uint32_t kLogLevel = 1;
constexpr uint8_t kDynamicMode = 1;
constexpr uint8_t kIdentityLevel = 255;

enum class Road { Keep, Drop };

using Converter = LF_MSG (*)(const void*, void*, NIDATA*);

// The Gray record with the BW judgement settings lent to it and an
// identity level table; the whole record is put back on every path.
class LentGraySettings {
public:
    explicit LentGraySettings(NIDATA_OUTIMAGE& out) : gray_(out.Gray), saved_(out.Gray)
    {
        gray_.Mode = kGrayDocumentTone;
        gray_.ColorFilter = out.BW.ColorFilter;
        gray_.DropThreshold = out.BW.DropThreshold;
        gray_.RDropValue = out.BW.RDropValue;
        gray_.GDropValue = out.BW.GDropValue;
        gray_.BDropValue = out.BW.BDropValue;
        gray_.DropTolerance = out.BW.DropTolerance;
        gray_.BackgroundLevel = kIdentityLevel;
        gray_.BackgroundColor = kIdentityLevel;
    }
    ~LentGraySettings() { gray_ = saved_; }
    LentGraySettings(const LentGraySettings&) = delete;
    LentGraySettings& operator=(const LentGraySettings&) = delete;

private:
    NIDATA_GRAY& gray_;
    const NIDATA_GRAY saved_;
};

// The document tone of a grey image the module made, in place.
void ShapeDocument(uint8_t* image, NIDATA* pNi)
{
    GrayDocument(image, image, pNi, kToneDefaultPercent, kToneNeutral, kToneNeutral, kToneNeutral);
}

LF_MSG GrayRoad(Road road, const void* pSrc, void* pDes, NIDATA* pNi)
{
    NIDATA_OUTIMAGE& out = pNi->OutImage;
    out.ImageWidth = pNi->InImage.Pixel;
    out.ImageHeight = pNi->InImage.Line;
    if (out.Gray.AdvDrop == kJudgedConversion)
        (road == Road::Keep ? KeepOnGray : DropOutGray)(pSrc, pDes, pNi);
    else
        Color2Gray(pDes, pSrc, pNi);
    if (road == Road::Keep)
        return ERR_SUCCESS;

    ScopedGrayPage grayPage(pNi->InImage);
    auto* image = static_cast<uint8_t*>(pDes);
    if (out.Gray.Mode == kGrayDocumentTone)
        ShapeDocument(image, pNi);
    else if (out.Gray.Mode == kGrayPhotoTone &&
             PhotoGray(image, image, pNi->InImage.Pixel, pNi->InImage.Line) != 0)
        return ERR_ILLEGALDATA;
    return ERR_SUCCESS;
}

LF_MSG DynamicRoad(Road road, const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus)
{
    NIDATA_INIMAGE& in = pNi->InImage;
    NIDATA_OUTIMAGE& out = pNi->OutImage;
    // At least one byte, so an empty page still has a work block to name.
    const uint64_t bytes = std::max<uint64_t>(uint64_t{in.Pixel} * in.Line, 1);
    auto* work = static_cast<uint8_t*>(LFAllocateSize(nullptr, bytes, LF_ALLOC_ZEROFILL));
    if (work == nullptr)
        return ERR_LOWMEMORY;
    out.ImageWidth = in.Pixel;
    out.ImageHeight = in.Line;

    LF_MSG result = ERR_SUCCESS;
    {
        LentGraySettings lent(out);
        if (out.BW.AdvDrop == kJudgedConversion)
            (road == Road::Keep ? KeepOnGray : DropOutGray)(pSrc, work, pNi);
        else
            Color2Gray(work, pSrc, pNi);
        const auto width = static_cast<int32_t>(out.ImageWidth);
        const auto height = static_cast<int32_t>(out.ImageHeight);
        MDBG_IMG(work, width, height, LF_DUMP_GRAY, in.XRes, "dropgray_out.tif");
        ScopedGrayPage grayPage(in);
        ShapeDocument(work, pNi);
        MDBG_IMG(work, width, height, LF_DUMP_GRAY, in.XRes, "dropdoc_out.tif");
        result = DoScanEye(pDes, work, pNi, static_cast<int32_t>(in.Line), pStatus);
    }
    FreeMemory(work);
    return result;
}

LF_MSG FixedRoad(Road road, const void* pSrc, void* pDes, NIDATA* pNi)
{
    NIDATA_OUTIMAGE& out = pNi->OutImage;
    out.ImageWidth = uint32_t{out.BW.BytesPerLine} * 8;
    out.ImageHeight = pNi->InImage.Line;
    return (road == Road::Keep ? KeepOnBW : DropOutBW)(pSrc, pDes, pNi);
}

LF_MSG Run(Road road, const char* name, const void* pSrc, void* pDes, NIDATA* pNi,
           LF_STATUS* pStatus)
{
    const NIDATA_INIMAGE& in = pNi->InImage;
    MDBG(kLogLevel, "", "",
         "[%s:%d] %s In: ScanMode=%d, BitsPerPixel=%d, BytesPerLine=%d, ImageWidth=%d, "
         "ImageHeight=%d\n",
         kUnit, __LINE__, name, in.ScanMode, in.BitsPerPixel, static_cast<int>(in.BytesPerLine),
         static_cast<int>(in.Pixel), static_cast<int>(in.Line));

    const uint16_t outMode = pNi->OutImage.OutMode;
    LF_MSG result = ERR_SUCCESS;
    if (pDes == nullptr)
        result = ERR_LOWMEMORY;
    else if ((outMode & kOutModeGray) != 0)
        result = GrayRoad(road, pSrc, pDes, pNi);
    else if ((outMode & kOutModeBlackAndWhite) == 0)
        result = ERR_SUCCESS;  // nothing asked for, nothing written
    else if (pNi->OutImage.BW.Mode == kDynamicMode)
        result = DynamicRoad(road, pSrc, pDes, pNi, pStatus);
    else
        result = FixedRoad(road, pSrc, pDes, pNi);

    // Low memory reports the message code as the status too; any other
    // result replaces a status the binarisation wrote.
    if (result == ERR_LOWMEMORY)
        *pStatus = ERR_LOWMEMORY;
    else if (result == ERR_CONVERTFAIL)
        *pStatus = SS_CONVERTFAIL;
    else
        *pStatus = SS_SUCCESS;
    MDBG(kLogLevel, "", "", "[%s:%d] %s Out, return=%d, pStatus=%d\n", kUnit, __LINE__, name,
         result, *pStatus);
    return result;
}

}  // namespace

LF_MSG DoAdvColorKeep(const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus)
{
    return Run(Road::Keep, __func__, pSrc, pDes, pNi, pStatus);
}

LF_MSG DoAdvColorDrop(const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus)
{
    return Run(Road::Drop, __func__, pSrc, pDes, pNi, pStatus);
}
