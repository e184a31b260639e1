// MultiCropCalls - the multi-document crop's export, run with the library's
// orientation hook, and the seam the whole-page calls reach it through.
#include "interface/MultiCropSeam.h"

#include "lumenforge.h"

// Tests replace this pointer and put mcdMultiCropDeskew back.
LFMultiCropFunc g_lfMultiCrop = mcdMultiCropDeskew;

// These are the addresses of the library's own result globals, so a release through them acts on
// those globals.
LFMultiCropLists LFLastCropLists()
{
    return {&MCD_pOutImage, &MCD_pOutWidth,    &MCD_pOutHeight,
            &MCD_OutNumber, &MCD_SerialNumber, &MCD_pAngle};
}

void LFReleaseMultiCropLists(const LFMultiCropLists& lists)
{
    // The image list is released with the count it holds, which takes in images not yet handed
    // out.
    MCDFreeMemoryUnsignedChar2D(lists.image, *lists.count);
    MCDFreeMemoryUnsignedLong(lists.width);
    MCDFreeMemoryUnsignedLong(lists.height);
    MCDFreeMemoryFloat(lists.angle);
}

// The caller's earlier block is freed first. The list entry is set to NULL so the release after
// the last document does not free the handed-out image. For example, with OutNumber 3 and i = 2,
// the serial becomes 3, left is 0, and the lists are released with the serial set back to 0.
int32_t LFHandOutDocument(int32_t i, void** ppDes, NIDATA* pNi, float* pAngle)
{
    FreeMemory(*ppDes);
    pNi->OutImage.ImageWidth = MCD_pOutWidth[i];
    pNi->OutImage.ImageHeight = MCD_pOutHeight[i];
    *ppDes = MCD_pOutImage[i];
    MCD_pOutImage[i] = nullptr;
    // The angle is written only when the caller asked for it and the lists hold angles.
    if (pAngle != nullptr && MCD_pAngle != nullptr)
        MCDGetOutputAngle(pAngle, i);
    MCD_SerialNumber = i + 1;
    const int32_t left = MCD_OutNumber - MCD_SerialNumber;
    if (left == 0) {
        LFReleaseMultiCropLists(LFLastCropLists());
        MCD_SerialNumber = 0;
    }
    return left;
}

extern "C" int32_t
MultiCropDeskew(int32_t xsize, int32_t ysize, uint8_t* src, int32_t mode, uint16_t resolution_X,
                uint16_t resolution_Y, int32_t option, uint8_t back_R, uint8_t back_G,
                uint8_t back_B, uint8_t back_gray_out, uint8_t*** pRetImage, uint32_t** pRetWidth,
                uint32_t** pRetHeight, int32_t IsAutoCrop, uint8_t background_in,
                double up_reduce_mm, double down_reduce_mm, double left_reduce_mm,
                double right_reduce_mm, double between_two_doc_dist_mm, uint32_t debug_level,
                uint8_t*** pOutImage, uint32_t** pOutWidth, uint32_t** pOutHeight,
                int32_t* pOutNumber, int32_t* pSerialNumber, float** pAngle, int32_t adjcrop_top,
                int32_t adjcrop_bottom, int32_t adjcrop_left, int32_t adjcrop_right)
{
    // Nothing may escape an export: a failed allocation of the standard
    // library answers as the crop's own do.
    try {
        // DetectAngle is passed as the orientation hook, in the last argument.
        return mcdMultiCropDeskew(
            xsize, ysize, src, mode, resolution_X, resolution_Y, option, back_R, back_G, back_B,
            back_gray_out, pRetImage, pRetWidth, pRetHeight, IsAutoCrop, background_in,
            up_reduce_mm, down_reduce_mm, left_reduce_mm, right_reduce_mm, between_two_doc_dist_mm,
            debug_level, pOutImage, pOutWidth, pOutHeight, pOutNumber, pSerialNumber, pAngle,
            adjcrop_top, adjcrop_bottom, adjcrop_left, adjcrop_right, DetectAngle);
    } catch (...) {
        // Any exception answers 2.
        return 2;
    }
}
