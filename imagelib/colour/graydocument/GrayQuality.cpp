// GrayQuality - the grey-quality conversion of a checked 8- or 24-bit page
// into an 8-bit grey page: the document tone, the photo tone or a plain
// conversion by OutImage.Gray.Mode.
//
//   GrayQualityConvert    the roads (colour/Colour.h); the exported
//                         GrayQuality checks the call and runs them, and so
//                         does AutoColor for a page without colour
//
// The photo road makes its grey page first (a 24-bit page through
// Color2Gray, or through the colour drop-out when Gray.ColorFilter is 4)
// and enhances it with PhotoGray; afterwards InImage describes the page
// again, with only the mode bits of its ScanMode.
#include "colour/Colour.h"
#include "colour/graydocument/GrayPageDescription.h"

#include "frame/debug.h"

namespace {

constexpr char kUnit[] = "GrayQuality";
constexpr uint32_t kLogLevel = 1;
constexpr uint32_t kDetailLevel = 2;
constexpr uint8_t kModeMask = 7;
constexpr uint16_t kDocumentPercent = 100;
constexpr int32_t kPhotoOutOfMemory = 1;

void DumpGray(const void* pData, uint32_t width, uint32_t height, uint16_t dpi)
{
    MDBG_IMG(pData, static_cast<int32_t>(width), static_cast<int32_t>(height), LF_DUMP_GRAY, dpi,
             "gray_out.tif");
}

LF_MSG PhotoRoad(void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus)
{
    NIDATA_INIMAGE& in = pNi->InImage;
    MDBG(kLogLevel, "", "", "[%s:%d] Photo Mode\n", kUnit, __LINE__);
    const NIDATA_INIMAGE saved = in;
    auto* source = static_cast<uint8_t*>(pSrc);
    if (in.BitsPerPixel == 24) {
        if (pNi->OutImage.Gray.ColorFilter == kReferenceColourFilter)
            return DoAdvColorDrop(pSrc, pDes, pNi, pStatus);
        Color2Gray(pDes, pSrc, pNi);
        source = static_cast<uint8_t*>(pDes);
        DescribeAsGray(in);
    }
    MDBG(kDetailLevel, "", "", "[%s:%d] pDest=%p,pSrc=%p,width=%d,height=%d\n", kUnit, __LINE__,
         pDes, static_cast<void*>(source), static_cast<int>(in.Pixel), static_cast<int>(in.Line));
    const int32_t photo = PhotoGray(static_cast<uint8_t*>(pDes), source, in.Pixel, in.Line);
    pNi->OutImage.ImageHeight = in.Line;
    pNi->OutImage.ImageWidth = in.Pixel;
    in.BitsPerPixel = saved.BitsPerPixel;
    in.SamplePerPixel = saved.SamplePerPixel;
    in.BytesPerLine = saved.BytesPerLine;
    in.ScanMode = saved.ScanMode & kModeMask;

    if (photo == kPhotoOutOfMemory) {
        MDBG(kLogLevel, "", "", "[%s:%d] %s out of memory(Fail)\n", kUnit, __LINE__, "GrayQuality");
        return ERR_LOWMEMORY;
    }
    if (photo != 0) {
        MDBG(kLogLevel, "", "", "[%s:%d] %s out(Fail)\n", kUnit, __LINE__, "GrayQuality");
        return ERR_ILLEGALDATA;
    }
    MDBG(kLogLevel, "", "", "[%s:%d] %s out(Success)\n", kUnit, __LINE__, "GrayQuality");
    DumpGray(pDes, in.Pixel, in.Line, in.XRes);
    return ERR_SUCCESS;
}

}  // namespace

LF_MSG GrayQualityConvert(void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus)
{
    const uint8_t mode = pNi->OutImage.Gray.Mode;
    if (mode == kGrayPhotoTone)
        return PhotoRoad(pSrc, pDes, pNi, pStatus);
    if (mode != kGrayDocumentTone)
        return Color2Gray(pDes, pSrc, pNi);

    MDBG(kLogLevel, "", "", "[%s:%d] Document Mode\n", kUnit, __LINE__);
    const LF_MSG result =
        GrayDocument(pSrc, pDes, pNi, kDocumentPercent, kToneNeutral, kToneNeutral, kToneNeutral);
    DumpGray(pDes, pNi->OutImage.ImageWidth, pNi->OutImage.ImageHeight, pNi->InImage.XRes);
    return result;
}
