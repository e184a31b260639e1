// MultiCropDeskew - the multi-document crop's entry: a 100-dpi grey copy of the
// page, its backing marked and smoothed, the documents found, one output path
// run; a page with no document to isolate comes back as the only output.
#include "multicrop/MultiCrop.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "multicrop/outputs/McdOutputs.h"
#include "multicrop/prepare/McdPreparation.h"
#include "multicrop/records/McdLog.h"
#include "multicrop/regions/McdRegionFinder.h"

#include <cstring>
#include <initializer_list>

namespace {

// The unit name every log line of the entry carries, both in its "[unit:line]" prefix and in its
// In and Out lines.
constexpr const char* kUnit = "MultiCropDeskew";
// Largest accepted side in input pixels; a side above it, or below 1, ends the call with 3.
constexpr int32_t kMaxSide = 32768;

// The working images and region lists of one call.
struct McdSetUp {
    // The page as one grey byte a pixel, xsize by ysize, counted in c.memorySize; the region
    // finder reads it too, so it is dropped only after that step.
    uint8_t* gray = nullptr;
    // The grey page after MCDScaleImage, scaleW by scaleH; released right after the region finder,
    // which also reads it.
    uint8_t* scale = nullptr;
    // The test area, reduceW by reduceH: either a plain copy of scale when no margin is set, or
    // the area MCDReduceTestArea cuts.
    uint8_t* reduce = nullptr;
    // The backing mark with a one-pixel border, markW = reduceW + 2 by markH = reduceH + 2; its
    // inner pixel (x, y), both from 1, sits at y * markW + x.
    uint8_t* mark = nullptr;
    uint8_t* dilation = nullptr;
    // Unlike the other images, dilation and erosion come from LFAllocateSize directly and are
    // never added to c.memorySize.
    uint8_t* erosion = nullptr;
    // The region map the region finder fills, markW by markH.
    uint8_t* label = nullptr;
    // Per-document lists the region finder allocates; after a successful find the context reads
    // them through the pointers copied to it.
    int32_t *max_x = nullptr, *max_y = nullptr, *min_x = nullptr, *min_y = nullptr;
    int32_t *str_x = nullptr, *str_y = nullptr, *end_x = nullptr, *end_y = nullptr;
    int32_t* area_label = nullptr;
    double *point_x = nullptr, *point_y = nullptr, *angle = nullptr, *slope = nullptr,
           *intercept = nullptr;

    // Releases whatever image or list is still held when the call returns, on success as on every
    // early return after s is declared.
    ~McdSetUp()
    {
        for (uint8_t** p : {&gray, &scale, &reduce, &mark, &dilation, &erosion, &label})
            MCDFreeMemoryUnsignedChar(p);
        for (int32_t** p :
             {&area_label, &max_x, &max_y, &min_x, &min_y, &str_x, &str_y, &end_x, &end_y})
            MCDFreeMemoryInt(p);
        for (double** p : {&angle, &intercept, &slope, &point_x, &point_y})
            MCDFreeMemoryDouble(p);
    }
};

// Releases a working image and takes its bytes off the running count.
void mcdDrop(McdOutputContext& c, uint8_t** image, uint64_t bytes)
{
    // Only a held image is taken off the count, where bytes is the size counted when mcdCountAlloc
    // made it.
    if (*image != nullptr)
        c.memorySize -= static_cast<uint32_t>(bytes);
    MCDFreeMemoryUnsignedChar(image);
}

// Keeps the call's start tick so that every exit, early or late, logs its message, the Out line
// and the time elapsed since entry.
class McdRun {
public:
    McdRun() { MGetTickCount(&start_); }

    // The message (if any), the exit lines and the result.
    int32_t Return(int32_t result, const char* message, int line)
    {
        // A NULL message logs only the Out line and the elapsed time.
        if (message != nullptr)
            MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d]\n%s\n", kUnit, line, message);
        MDBG(kMcdLogDriver, "", nullptr, "\n<=Out %s <MultiCropDeskew>\n[%s:%d]  \n", kUnit, kUnit,
             line);
        mcdLogElapsed("", kUnit, line, start_);
        return result;
    }

private:
    int32_t start_ = 0;
};

}  // namespace

int32_t mcdMultiCropDeskew(int32_t xsize, int32_t ysize, uint8_t* src, int32_t mode,
                           uint16_t resolution_X, uint16_t resolution_Y, int32_t option,
                           uint8_t back_R, uint8_t back_G, uint8_t back_B, uint8_t back_gray_out,
                           uint8_t*** pRetImage, uint32_t** pRetWidth, uint32_t** pRetHeight,
                           int32_t IsAutoCrop, uint8_t background_in, double up_reduce_mm,
                           double down_reduce_mm, double left_reduce_mm, double right_reduce_mm,
                           double between_two_doc_dist_mm, uint32_t debug_level,
                           uint8_t*** pOutImage, uint32_t** pOutWidth, uint32_t** pOutHeight,
                           int32_t* pOutNumber, int32_t* pSerialNumber, float** pAngle,
                           int32_t adjcrop_top, int32_t adjcrop_bottom, int32_t adjcrop_left,
                           int32_t adjcrop_right, LF_DETECT_ANGLE_FUNC detectAngle)
{
    (void)pSerialNumber;  // the caller's hand-out index is not the crop's
    // Carries what every output path shares: the page, its geometry, the back_ values, set B's
    // pointers, the hook and the running and peak memory counts.
    McdOutputContext c;
    McdRun run;
    MDBG(kMcdLogDriver, "", nullptr, "\n=>In %s <MultiCropDeskew>\n[%s:%d]  \n", kUnit, kUnit,
         __LINE__);
    // The global nDebugLevel is logged here; the debug_level parameter goes to the mark and region
    // steps.
    MDBG(kMcdLogDriver, "", nullptr, "\nnDebugLevel= %d\n", static_cast<int32_t>(nDebugLevel));
    MDBG(kMcdLogDriver, "", nullptr,
         "\n[%s:%d] \n%s\nxsize: %d\nysize: %d\nmode: %d\nresolution_X: %d\nresolution_Y: "
         "%d\noption: %d\nback_R: %d\nback_G: %d\nback_B: %d\nback_gray_out: %d\nIsAutoCrop: "
         "%d\nbackground_in: %d\nup_reduce_mm: %f\ndown_reduce_mm: %f\nleft_reduce_mm: "
         "%f\nright_reduce_mm: %f\nbetween_two_doc_dist_mm: %f\n%s\n",
         kUnit, __LINE__, "<Iuput variable (start)>", xsize, ysize, mode, resolution_X,
         resolution_Y, option, back_R, back_G, back_B, back_gray_out, IsAutoCrop, background_in,
         up_reduce_mm, down_reduce_mm, left_reduce_mm, right_reduce_mm, between_two_doc_dist_mm,
         "<Iuput variable (end)>");

    // Any NULL here returns 3 before *pOutNumber is written; pAngle itself must be given, though
    // *pAngle may be NULL.
    if (src == nullptr || pOutNumber == nullptr || pOutImage == nullptr || pOutWidth == nullptr ||
        pOutHeight == nullptr || pAngle == nullptr || pRetImage == nullptr ||
        pRetWidth == nullptr || pRetHeight == nullptr)
        return run.Return(3, "Input variable error!", __LINE__);
    *pOutNumber = 0;
    // Mode 2 has one byte a pixel and mode 4 three; any other mode returns 3.
    int32_t channels = 0;
    if (mode == 2)
        channels = 1;
    else if (mode == 4)
        channels = 3;
    else
        return run.Return(3, "This mode not support!", __LINE__);
    // Only a black backing (0) is handled; any other value returns 3.
    if (background_in != 0)
        return run.Return(3, "Not black background not support!", __LINE__);
    // The 16.16 scaling and the region positions need pages of a sane size.
    if (xsize < 1 || ysize < 1 || xsize > kMaxSide || ysize > kMaxSide)
        return run.Return(3, "Input variable error!", __LINE__);

    c.src = src;
    c.xsize = xsize;
    c.ysize = ysize;
    c.channels = channels;
    c.mode = mode;
    c.resolutionX = resolution_X;
    c.backR = back_R;
    c.backG = back_G;
    c.backB = back_B;
    c.backGrey = back_gray_out;
    c.outImage = pOutImage;
    c.outWidth = pOutWidth;
    c.outHeight = pOutHeight;
    c.outNumber = pOutNumber;
    // detectAngle may be nullptr when the caller bound no hook.
    c.detectAngle = detectAngle;

    // Declared after the checks, so no early return before it has anything to release.
    McdSetUp s;
    MDBG_IMG(src, xsize, ysize, mode, resolution_X, "MCD_in_raw_image.tif");

    // Computed in 64 bits; the largest page, 32768 x 32768, gives 1073741824 grey bytes.
    const uint64_t pagePixels = static_cast<uint64_t>(xsize) * static_cast<uint64_t>(ysize);
    s.gray = static_cast<uint8_t*>(mcdCountAlloc(c, pagePixels));
    if (s.gray == nullptr)
        return run.Return(2, "Memory allocate fail (gray_image) !", __LINE__);
    // A colour page is converted to grey, while a grey page is copied byte for byte.
    if (mode == 4)
        MCDRGBToGray(src, xsize, ysize, s.gray);
    else
        std::memcpy(s.gray, src, static_cast<size_t>(pagePixels));
    MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d] \ngray_width =  %d\ngray_height =  %d\n", kUnit,
         __LINE__, xsize, ysize);

    int32_t scaleW = 0, scaleH = 0;
    double ratioX = 0.0, ratioY = 0.0;
    // MCDScaleImage adds its own allocation to c.memorySize; any nonzero return is reported as a
    // memory failure.
    if (MCDScaleImage(s.gray, xsize, ysize, resolution_X, resolution_Y, &s.scale, &scaleW, &scaleH,
                      &ratioX, &ratioY, &c.memorySize) != 0)
        return run.Return(2, "Memory allocate fail (scale_image) !", __LINE__);
    // The peak is raised after each step that may have added to the count.
    if (c.memorySize > c.maxMemorySize)
        c.maxMemorySize = c.memorySize;
    MDBG(kMcdLogDriver, "", nullptr,
         "\n[%s:%d] \nscale_Width:  %d\nscale_Height: %d\nScaleRatio_X: %f\nScaleRatio_Y: %f\n",
         kUnit, __LINE__, scaleW, scaleH, ratioX, ratioY);

    int32_t reduceW = 0, reduceH = 0;
    double offLeft = 0.0, offTop = 0.0, offRight = 0.0, offBottom = 0.0;
    // With all four margins 0 the test area is the whole scaled page with zero offsets; otherwise
    // MCDReduceTestArea gets the margins as millimetres divided by the scale ratios and reports
    // the offsets, and only its -2 ends the call.
    if (up_reduce_mm == 0.0 && down_reduce_mm == 0.0 && left_reduce_mm == 0.0 &&
        right_reduce_mm == 0.0) {
        const uint64_t bytes = static_cast<uint64_t>(scaleW) * static_cast<uint64_t>(scaleH);
        s.reduce = static_cast<uint8_t*>(mcdCountAlloc(c, bytes));
        // A zero-sized scaled page yields no buffer, which is not a failure.
        if (s.reduce == nullptr && bytes != 0)
            return run.Return(2, "Memory allocate fail (reduce_image) !", __LINE__);
        if (bytes != 0)
            std::memcpy(s.reduce, s.scale, static_cast<size_t>(bytes));
        reduceW = scaleW;
        reduceH = scaleH;
    } else if (MCDReduceTestArea(s.scale, scaleW, scaleH, &s.reduce, &reduceW, &reduceH,
                                 up_reduce_mm / ratioY, down_reduce_mm / ratioY,
                                 left_reduce_mm / ratioX, right_reduce_mm / ratioX, resolution_X,
                                 resolution_Y, ratioX, ratioY, &offLeft, &offTop, &offRight,
                                 &offBottom, &c.memorySize) == -2) {
        return run.Return(2, "Memory allocate fail (reduce_image) !", __LINE__);
    }
    if (c.memorySize > c.maxMemorySize)
        c.maxMemorySize = c.memorySize;
    MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d] \nReduce_width: %d\nReduce_height: %d\n", kUnit,
         __LINE__, reduceW, reduceH);

    // One pixel of border on each side: a 850 x 1100 test area gives an 852 x 1102 mark.
    const int32_t markW = reduceW + 2, markH = reduceH + 2;
    const uint64_t markBytes = static_cast<uint64_t>(markW) * static_cast<uint64_t>(markH);
    // Kept so mcdDrop can take the test area's bytes off the count once the mark is made.
    const uint64_t reduceBytes = static_cast<uint64_t>(reduceW) * static_cast<uint64_t>(reduceH);
    s.mark = static_cast<uint8_t*>(mcdCountAlloc(c, markBytes));
    if (s.mark == nullptr)
        return run.Return(2, "Memory allocate fail (Mark_background_image) ! ", __LINE__);
    // Any nonzero result hands the page back, and the message says the backing may not be black.
    const int32_t marked = MCDMarkBackground(s.reduce, reduceW, reduceH, s.mark, debug_level);
    MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d] \nMarkBackReturn_value: %d\n", kUnit, __LINE__,
         marked);

    // The page itself as the only output, set A written.
    auto handBack = [&](const McdCopyMessages& m, const char* done, int line) {
        // mcdCopyPageOut points this at the message of the allocation that failed.
        const char* failed = nullptr;
        if (mcdCopyPageOut(c, m, &failed) != 0)
            return run.Return(2, failed, line);
        *pRetImage = *pOutImage;
        *pRetWidth = *pOutWidth;
        *pRetHeight = *pOutHeight;
        // Set A receives set B's list pointers only when the copy succeeded.
        return run.Return(0, done, line);
    };
    if (marked != 0)
        return handBack(
            {"Memory allocate fail (pOutImage) ! ", "Memory allocate fail (pOutWidth) !",
             "Memory allocate fail (pOutHeight) !", "Memory allocate fail (*(*pOutImage)) !"},
            "Return original image(may be not black background)!", __LINE__);

    MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d] \nMarkBack_W: %d\nMarkBack_H: %d\n", kUnit,
         __LINE__, markW, markH);
    // The test area is not read again once marked.
    mcdDrop(c, &s.reduce, reduceBytes);

    // Means of the test area's first and last column and row of marks.
    uint32_t sum1 = 0, sum2 = 0, sum3 = 0, sum4 = 0;
    // Column 1 and column reduceW, then row 1 and row reduceH: the test area's edges just inside
    // the mark's border.
    for (int32_t y = 1; y <= reduceH; ++y) {
        sum1 += s.mark[static_cast<size_t>(y) * markW + 1];
        sum2 += s.mark[static_cast<size_t>(y) * markW + reduceW];
    }
    for (int32_t x = 1; x <= reduceW; ++x) {
        sum3 += s.mark[static_cast<size_t>(markW) + x];
        sum4 += s.mark[static_cast<size_t>(reduceH) * markW + x];
    }
    // Each sum becomes a mean; for example, 1100 rows all at 255 give 255.
    sum1 /= static_cast<uint32_t>(reduceH);
    sum2 /= static_cast<uint32_t>(reduceH);
    sum3 /= static_cast<uint32_t>(reduceW);
    sum4 /= static_cast<uint32_t>(reduceW);
    MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d] \nsum1: %d\nsum2: %d\nsum3: %d\nsum4: %d\n", kUnit,
         __LINE__, sum1, sum2, sum3, sum4);
    // Only when all four edge means exceed 250 is the page handed back as a document filling the
    // whole image.
    if (sum1 > 250 && sum2 > 250 && sum3 > 250 && sum4 > 250)
        return handBack({"Memory allocate fail (pOutImage) !", "Memory allocate fail (pOutWidth) !",
                         "Memory allocate fail (pOutHeight) !",
                         "Memory allocate fail (*(*pOutImage)) !"},
                        "Return original image(document may be filled all image)! ", __LINE__);

    s.dilation = static_cast<uint8_t*>(LFAllocateSize(nullptr, markBytes, LF_ALLOC_ZEROFILL));
    if (s.dilation == nullptr)
        return run.Return(2, "Memory allocate fail (Dilation_image) ! ", __LINE__);
    // The mark is dilated and then eroded, and the region finder works on the eroded image.
    MCDDilation(s.mark, markW, markH, s.dilation);
    s.erosion = static_cast<uint8_t*>(LFAllocateSize(nullptr, markBytes, LF_ALLOC_ZEROFILL));
    if (s.erosion == nullptr)
        return run.Return(2, "Memory allocate fail (Erosion_image) ! ", __LINE__);
    MCDErosion(s.dilation, markW, markH, s.erosion);
    // Dilation is released as soon as erosion holds its result.
    MCDFreeMemoryUnsignedChar(&s.dilation);
    s.label = static_cast<uint8_t*>(mcdCountAlloc(c, markBytes));
    if (s.label == nullptr)
        return run.Return(2, "Memory allocate fail (label_image) ! ", __LINE__);

    // Two four-element arrays the region finder takes; nothing here reads them afterwards.
    int32_t unused9[4] = {}, unused10[4] = {};
    // Fills the region lists, the label map and *pOutNumber; -2 means memory ran out, 0 that
    // documents were found, and any other value leads to the page being handed back. Bit 0x20 of
    // IsAutoCrop goes in as a separate 0 or 1 flag.
    const int32_t found = MCDBoundaryFollowingAlgorithm(
        s.erosion, markW, markH, &s.max_x, &s.max_y, &s.min_x, &s.min_y, s.label, unused9, unused10,
        &s.point_x, &s.point_y, pOutNumber, &s.str_x, &s.str_y, &s.end_x, &s.end_y, &s.angle,
        &s.slope, &s.intercept, ratioX, ratioY, &s.area_label, IsAutoCrop, option, offLeft, offTop,
        offRight, offBottom, resolution_X, resolution_Y, between_two_doc_dist_mm, s.gray, xsize,
        ysize, &c.memorySize, &c.maxMemorySize, static_cast<int32_t>(debug_level), background_in,
        (IsAutoCrop & 0x20) != 0 ? 1 : 0, s.scale, scaleW, scaleH, adjcrop_top, adjcrop_bottom,
        adjcrop_left, adjcrop_right);
    MCDFreeMemoryUnsignedChar(&s.scale);
    MDBG(kMcdLogDriver, "", nullptr,
         "\n[%s:%d] \nBoundary_return_value: %d\nBoundary_parameter: OutNumber =  %d\nlabel_width "
         "=  %d\nlabel_height =  %d\n",
         kUnit, __LINE__, found, *pOutNumber, markW, markH);
    // The count is zeroed so that no caller walks lists that were not completed.
    if (found == -2) {
        *pOutNumber = 0;
        return run.Return(2, "Memory allocate fail (region lists) !", __LINE__);
    }
    // Per-document lines are logged only when the global level is set and documents were found.
    if (nDebugLevel != 0 && found == 0) {
        for (int32_t i = 0; i < *pOutNumber; ++i) {
            MDBG(kMcdLogDriver, "", nullptr,
                 "\n[%s:%d] \nBoundary_parameter: min_x[%d] =  %d\nBoundary_parameter: max_x[%d] = "
                 " %d\nBoundary_parameter: min_y[%d] =  %d\nBoundary_parameter: max_y[%d] =  %d\n",
                 kUnit, __LINE__, i, s.min_x[i], i, s.max_x[i], i, s.min_y[i], i, s.max_y[i]);
            MDBG(kMcdLogDriver, "", nullptr,
                 "\n[%s:%d] \nBoundary_parameter: point_x[%d] =  %f\nBoundary_parameter: "
                 "point_y[%d] =  %f\n",
                 kUnit, __LINE__, i, s.point_x[i], i, s.point_y[i]);
            MDBG(kMcdLogDriver, "", nullptr,
                 "\n[%s:%d] \nBoundary_parameter: str_x[%d] =  %d\nBoundary_parameter: str_y[%d] = "
                 " %d\nBoundary_parameter: end_x[%d] =  %d\nBoundary_parameter: end_y[%d] =  %d\n",
                 kUnit, __LINE__, i, s.str_x[i], i, s.str_y[i], i, s.end_x[i], i, s.end_y[i]);
            MDBG(kMcdLogDriver, "", nullptr,
                 "\n[%s:%d] \nBoundary_parameter: angle[%d] =  %f\nBoundary_parameter: slope[%d] "
                 "=  %f\nBoundary_parameter: intercept[%d] =  %f\n",
                 kUnit, __LINE__, i, s.angle[i], i, s.slope[i], i, s.intercept[i]);
        }
    }
    // The label map is logged at the page's resolution capped at 100.
    MDBG_IMG(s.label, markW, markH, 2, resolution_X < 100 ? resolution_X : 100,
             "MCD_label_image.tif");
    mcdDrop(c, &s.mark, markBytes);
    MCDFreeMemoryUnsignedChar(&s.erosion);
    mcdDrop(c, &s.gray, pagePixels);

    // No document found: the page is copied out and 0 returned, and on this path set A is not
    // written.
    if (found != 0) {
        const char* failed = nullptr;
        if (mcdCopyPageOut(
                c,
                {"Memory allocate fail (*pOutImage) ! ", "Memory allocate fail (pOutWidth) ! ",
                 "Memory allocate fail (pOutHeight) ! ", "Memory allocate fail (*(*pOutImage)) ! "},
                &failed) != 0)
            return run.Return(2, failed, __LINE__);
        return run.Return(0, "Didn't find out any document !", __LINE__);
    }

    // Degrees are filled only into an array allocated here; a caller's array is left as it was.
    // For example, 0.05 radians becomes about 2.8648 degrees.
    if (*pOutNumber > 0 && *pAngle == nullptr) {
        *pAngle = static_cast<float*>(LFAllocateSize(
            nullptr, static_cast<uint64_t>(*pOutNumber) * sizeof(float), LF_ALLOC_ZEROFILL));
        if (*pAngle == nullptr) {
            *pOutNumber = 0;
            return run.Return(2, "Memory allocate fail (pAngle) !", __LINE__);
        }
        for (int32_t i = 0; i < *pOutNumber; ++i)
            (*pAngle)[i] = static_cast<float>(static_cast<long double>(s.angle[i]) * 180.0L /
                                              3.141592653589793L);
    }
    // With IsAutoCrop 1 only the first document is output, although angles were filled for every
    // document.
    if (IsAutoCrop == 1)
        *pOutNumber = 1;

    // The context borrows the region lists; s still owns them and releases them on return.
    c.min_x = s.min_x;
    c.max_x = s.max_x;
    c.min_y = s.min_y;
    c.max_y = s.max_y;
    c.str_x = s.str_x;
    c.str_y = s.str_y;
    c.end_x = s.end_x;
    c.end_y = s.end_y;
    c.angle = s.angle;
    // A path that does not reach the common end returns its own result and message, without
    // writing set A.
    const McdPathEnd end = mcdRunOutputPath(c, option);
    if (!end.commonEnd)
        return run.Return(end.result, end.message, __LINE__);

    *pRetImage = *pOutImage;
    *pRetWidth = *pOutWidth;
    *pRetHeight = *pOutHeight;
    // The peak count is logged as a signed 32-bit value.
    MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d] \nmax_memory_size: %d bytes\n", kUnit, __LINE__,
         static_cast<int32_t>(c.maxMemorySize));
    return run.Return(0, "Success!", __LINE__);
}
