// Cropping one page (source unit JPGLFJpegCrop).
//
//   jpgLFJpegCrop   a whole page, JFIF or raw, copied, re-formatted,
//                   cropped by the crop engine or in the JPEG domain
//
// Method: a page that asks for nothing new (no crop or rotation, the same
// output kind, no new quality) is copied. A page of 42 inches or more goes
// to the JPEG-domain crop without being decoded. Otherwise a JFIF page is
// decoded whole through the exported JpegDecoder, cropped through the
// exported crop calls (see JpgCropEngine.cpp) or only copied into the
// output rows, and JFIF output is encoded again through the exported
// JpegEncoder. When memory runs short on that road the JPEG-domain crop
// produces the page instead and the status says so. The JPEG-domain crop
// runs with both codec busy marks held; the exported codec calls take
// their own marks, so the marks are never held around them.
#include <algorithm>
#include <cstring>
#include <limits>

#include "interface/jpegcrop/JpgCropEngine.h"
#include "interface/jpegcrop/JpgCropOutput.h"
#include "interface/jpegcrop/JpgCropPipeline.h"
#include "jpeg/Jpeg.h"

namespace {

constexpr const char* kUnit = kJpgUnitCrop;
// Pages this long are never decoded whole.
constexpr double kJpegDomainInches = 42.0;

struct Page {
    bool jpeg = false;
    uint8_t* data = nullptr;
    uint32_t jfifSize = 0;
    int32_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
    int64_t rowSize = 0;  // source bytes a row
    int32_t Channels() const { return bits / 8; }
};

class PageCrop {
public:
    PageCrop(void** ppDes, uint32_t* pulDesJFIFSize, NIDATA* pNi)
        : ppDes_(ppDes), pulDesJFIFSize_(pulDesJFIFSize), ni_(*pNi)
    {}
    ~PageCrop()
    {
        FreeMemory(scratch_);
        FreeMemory(decoded_);
    }
    PageCrop(const PageCrop&) = delete;
    PageCrop& operator=(const PageCrop&) = delete;

    JpgFrontResult Run(uint8_t* pSrc, uint32_t ulSrcJFIFSize, const JpgCropRequest& request);

private:
    JpgFrontResult ReadPage(uint8_t* pSrc, uint32_t ulSrcJFIFSize, const JpgCropRequest& request);
    JpgFrontResult PassThrough();
    // The JFIF page's rows into `target` (height x packed row).
    JpgFrontResult DecodePage(uint8_t* target);
    // Decoded road with crop or rotation; the low-memory answer asks for
    // the fall-back.
    JpgFrontResult CropWithEngine(const JpgCropRequest& request);
    // Decoded road without crop or rotation; the low-memory answer asks
    // for the fall-back.
    JpgFrontResult DecodeAndFormat();
    JpgFrontResult Encode();
    JpgFrontResult DomainCrop();
    // The JPEG-domain crop in place of the decoded road, which ran short of
    // memory.
    JpgFrontResult FallBack();
    // The raw rows the decoded road writes: the caller's output for raw
    // output, a scratch block for JFIF output.
    uint8_t* RawTarget(uint64_t size);
    // After a failure, an output block this call allocated goes back.
    void DropOwnOutput();

    void** ppDes_;
    uint32_t* pulDesJFIFSize_;
    NIDATA& ni_;
    Page page_;
    JpgCropOutputFormat out_{false, kJpgCropKeepQuality};
    uint8_t* scratch_ = nullptr;
    uint8_t* decoded_ = nullptr;  // the JFIF page's rows on the crop road
    bool ownsOutput_ = false;
};

JpgFrontResult BadValue()
{
    return {ERR_BADVALUE, SS_ILLEGALDATA};
}

JpgFrontResult LowMemory()
{
    return {ERR_LOWMEMORY, SS_LOWMEMORY};
}

int64_t PackedRow(int32_t bits, int64_t width)
{
    return (bits * width + 7) / 8;
}

JpgFrontResult PageCrop::ReadPage(uint8_t* pSrc, uint32_t ulSrcJFIFSize,
                                  const JpgCropRequest& request)
{
    NIDATA_INIMAGE& in = ni_.InImage;
    page_.data = pSrc;
    page_.jpeg = (in.ScanMode & kJpgScanModeJpeg) != 0;
    if (page_.jpeg) {
        if (ulSrcJFIFSize == 0 || (request.lIsContScan != 0 && request.pSrcRequest != nullptr &&
                                   request.ulSrcRequestJFIFSize == 0)) {
            JPG_LOG(kJpgLogError, kUnit, "Error!!Bad value: ulSrcJFIFSize=%u\n", ulSrcJFIFSize);
            return BadValue();
        }
        LF_STATUS status = SS_SUCCESS;
        const LF_MSG msg = jpgGetJFIFImageInfo(pSrc, ulSrcJFIFSize, &page_.bits, &page_.width,
                                               &page_.height, &page_.xRes, &page_.yRes, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, &status);
        if (msg != ERR_SUCCESS) {
            JPG_LOG(kJpgLogError, kUnit, "Error!! Out=0x%d, Status=0x%d\n", msg, status);
            return {msg, status};
        }
        page_.jfifSize = ulSrcJFIFSize;
        page_.rowSize = PackedRow(page_.bits, page_.width);
        const bool colour = page_.bits == 24;
        in.BitsPerPixel = static_cast<uint8_t>(page_.bits);
        in.Pixel = static_cast<uint32_t>(page_.width);
        in.Line = static_cast<uint32_t>(page_.height);
        in.XRes = static_cast<uint16_t>(page_.xRes);
        in.YRes = static_cast<uint16_t>(page_.yRes);
        in.SamplePerPixel = colour ? 3 : 1;
        in.ScanMode = static_cast<uint8_t>((in.ScanMode & ~kJpgScanModeBits) |
                                           (colour ? kJpgOutModeColour : kJpgOutModeGray));
        return {ERR_SUCCESS, SS_SUCCESS};
    }
    if ((in.ScanMode & kJpgScanModeBits) == 1 || (in.BitsPerPixel != 8 && in.BitsPerPixel != 24)) {
        JPG_LOG(kJpgLogError, kUnit, "Error!!Bad value: pNi=0x%d\n", in.BitsPerPixel);
        return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED};
    }
    // Sizes the copies below rely on: a row holds its pixels.
    constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();
    if (in.Pixel < 1 || in.Line < 1 || in.Pixel > kMax || in.Line > kMax ||
        in.BytesPerLine > kMax || in.BytesPerLine < PackedRow(in.BitsPerPixel, in.Pixel)) {
        JPG_LOG(kJpgLogError, kUnit, "Error!!Bad value: pNi=0x%d\n", in.BitsPerPixel);
        return BadValue();
    }
    page_.bits = in.BitsPerPixel;
    page_.width = static_cast<int32_t>(in.Pixel);
    page_.height = static_cast<int32_t>(in.Line);
    page_.xRes = in.XRes;
    page_.yRes = in.YRes;
    page_.rowSize = in.BytesPerLine;
    return {ERR_SUCCESS, SS_SUCCESS};
}

uint8_t* PageCrop::RawTarget(uint64_t size)
{
    if (out_.jpeg) {
        if (scratch_ == nullptr)
            scratch_ = jpgCropAllocate(size);
        return scratch_;
    }
    if (*ppDes_ == nullptr) {
        *ppDes_ = jpgCropAllocate(size);
        ownsOutput_ = *ppDes_ != nullptr;
    }
    return static_cast<uint8_t*>(*ppDes_);
}

void PageCrop::DropOwnOutput()
{
    if (!ownsOutput_)
        return;
    FreeMemory(*ppDes_);
    *ppDes_ = nullptr;
    ownsOutput_ = false;
}

JpgFrontResult PageCrop::PassThrough()
{
    ni_.InImage.BytesPerLine = static_cast<uint32_t>(page_.rowSize);
    const uint64_t size =
        page_.jpeg ? page_.jfifSize : static_cast<uint64_t>(page_.height) * page_.rowSize;
    if (*ppDes_ == nullptr) {
        *ppDes_ = jpgCropAllocate(size);
        if (*ppDes_ == nullptr)
            return LowMemory();
    }
    if (*ppDes_ != page_.data)
        std::memcpy(*ppDes_, page_.data, size);
    if (page_.jpeg)
        *pulDesJFIFSize_ = page_.jfifSize;
    ni_.OutImage.OutMode |= jpgCropOutMode(page_.Channels(), page_.jpeg);
    ni_.OutImage.ImageWidth = static_cast<uint32_t>(page_.width);
    ni_.OutImage.ImageHeight = static_cast<uint32_t>(page_.height);
    return {ERR_SUCCESS, SS_SUCCESS};
}

JpgFrontResult PageCrop::DecodePage(uint8_t* target)
{
    JPG_LOG(kJpgLogFront, kUnit, "AllocateMemory. pSrcMem=%p, Size=%u.\n",
            static_cast<void*>(target), static_cast<unsigned>(page_.height * page_.rowSize));
    NIDATA decode{};
    decode.Size = sizeof(NIDATA);
    uint32_t jfifSize = page_.jfifSize;
    void* decoded = target;
    LF_STATUS status = SS_SUCCESS;
    const LF_MSG msg = JpegDecoder(page_.data, &decoded, &decode, &jfifSize, &status);
    if (msg != ERR_SUCCESS && msg != ERR_LOWMEMORY)
        JPG_LOG(kJpgLogError, kUnit, "Error!! Out=0x%d, Status=0x%d\n", msg, status);
    return {msg, status};
}

JpgFrontResult PageCrop::CropWithEngine(const JpgCropRequest& request)
{
    uint8_t* rows = page_.data;
    if (page_.jpeg) {
        decoded_ = jpgCropAllocate(static_cast<uint64_t>(page_.height) * page_.rowSize);
        if (decoded_ == nullptr)
            return LowMemory();
        const JpgFrontResult r = DecodePage(decoded_);
        if (r.msg != ERR_SUCCESS)
            return r;
        rows = decoded_;
        // The engine reads the decoded rows, packed.
        ni_.InImage.BytesPerLine = static_cast<uint32_t>(page_.rowSize);
    }
    const bool hadOutput = *ppDes_ != nullptr;
    void* scratch = nullptr;
    const JpgFrontResult r =
        jpgCropThroughEngine(request, page_.jpeg, rows, &ni_, out_.jpeg ? &scratch : ppDes_);
    if (out_.jpeg)
        scratch_ = static_cast<uint8_t*>(scratch);
    else if (!hadOutput && *ppDes_ != nullptr)
        ownsOutput_ = true;
    FreeMemory(decoded_);
    decoded_ = nullptr;
    if (r.msg == ERR_SUCCESS && !out_.jpeg)
        ni_.OutImage.OutMode |= jpgCropOutMode(page_.Channels(), false);
    return r;
}

JpgFrontResult PageCrop::DecodeAndFormat()
{
    const int64_t outRow = PackedRow(page_.bits, page_.width);
    const uint64_t size = static_cast<uint64_t>(page_.height) * outRow;
    uint8_t* target = RawTarget(size);
    if (target == nullptr)
        return LowMemory();
    if (page_.jpeg) {
        const JpgFrontResult r = DecodePage(target);
        if (r.msg != ERR_SUCCESS)
            return r;
    } else {
        const size_t copy = static_cast<size_t>(std::min(page_.rowSize, outRow));
        for (int32_t y = 0; y < page_.height; ++y)
            std::memcpy(target + y * outRow, page_.data + y * page_.rowSize, copy);
    }
    const uint8_t mode = ni_.InImage.ScanMode;
    if ((mode & kJpgOutModeGray) != 0)
        ni_.OutImage.OutMode |= kJpgOutModeGray;
    else if ((mode & kJpgOutModeColour) != 0)
        ni_.OutImage.OutMode |= kJpgOutModeColour;
    ni_.OutImage.ImageWidth = static_cast<uint32_t>(page_.width);
    ni_.OutImage.ImageHeight = static_cast<uint32_t>(page_.height);
    return {ERR_SUCCESS, SS_SUCCESS};
}

JpgFrontResult PageCrop::Encode()
{
    NIDATA encode = ni_;
    encode.InImage.Pixel = ni_.OutImage.ImageWidth;
    encode.InImage.Line = ni_.OutImage.ImageHeight;
    encode.InImage.BytesPerLine =
        static_cast<uint32_t>(PackedRow(ni_.InImage.BitsPerPixel, ni_.OutImage.ImageWidth));
    uint32_t size = 0;
    LF_STATUS status = SS_SUCCESS;
    const LF_MSG msg = JpegEncoder(scratch_, ppDes_, &encode, &size, &status);
    if (msg != ERR_SUCCESS) {
        JPG_LOG(kJpgLogError, kUnit, "Error!! Out=0x%d, Status=0x%d\n", msg, status);
        return {msg, status};
    }
    ni_.OutImage.OutMode = encode.OutImage.OutMode;
    *pulDesJFIFSize_ = size;
    return {ERR_SUCCESS, SS_SUCCESS};
}

JpgFrontResult PageCrop::DomainCrop()
{
    auto* des = static_cast<uint8_t*>(*ppDes_);
    uint32_t jfifSize = 0;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    LF_STATUS status = SS_SUCCESS;
    LF_MSG msg;
    {
        JpgCodecHold hold;
        msg = JPGKWJpegCrop(1, ni_.OutImage.AutoCrop & 1, page_.jpeg ? 1 : 0, page_.data,
                            page_.jfifSize, page_.bits, page_.width, page_.height,
                            static_cast<int32_t>(page_.rowSize), page_.xRes, page_.yRes,
                            out_.jpeg ? 1 : 0, out_.quality, &des, &jfifSize, &width, &height,
                            &bytesPerLine, &status);
    }
    *ppDes_ = des;
    if (msg != ERR_SUCCESS)
        return {msg, status};
    ni_.OutImage.OutMode |= jpgCropOutMode(page_.Channels(), out_.jpeg);
    if (out_.jpeg)
        *pulDesJFIFSize_ = jfifSize;
    ni_.OutImage.ImageWidth = static_cast<uint32_t>(width);
    ni_.OutImage.ImageHeight = static_cast<uint32_t>(height);
    return {ERR_SUCCESS, SS_SUCCESS};
}

JpgFrontResult PageCrop::FallBack()
{
    JPG_LOG(kJpgLogError, kUnit, "Jpeg low memory.\n");
    FreeMemory(scratch_);
    scratch_ = nullptr;
    FreeMemory(decoded_);
    decoded_ = nullptr;
    DropOwnOutput();
    JpgFrontResult r = DomainCrop();
    if (r.msg == ERR_SUCCESS)
        r.status = SS_JPEGDOMAINCROP;
    return r;
}

JpgFrontResult PageCrop::Run(uint8_t* pSrc, uint32_t ulSrcJFIFSize, const JpgCropRequest& request)
{
    if (ni_.InImage.CurPages < 2)
        jpgCropClearRequestCounters();
    JpgFrontResult r = ReadPage(pSrc, ulSrcJFIFSize, request);
    if (r.msg != ERR_SUCCESS)
        return r;
    out_ = jpgCropOutputFormat(ni_, page_.Channels());
    if (out_.jpeg && pulDesJFIFSize_ == nullptr) {
        JPG_LOG(kJpgLogError, kUnit, "Error!!Bad value: pulDesJFIFSize=%p\n",
                static_cast<void*>(pulDesJFIFSize_));
        return {ERR_BADVALUE, SS_BADNIDATA};
    }
    const bool cropOrRotate = ni_.OutImage.AutoCrop != 0 || ni_.OutImage.Rotate != 0;
    if (!cropOrRotate && out_.jpeg == page_.jpeg && out_.quality == kJpgCropKeepQuality)
        return PassThrough();
    if (static_cast<double>(page_.height) / page_.yRes >= kJpegDomainInches)
        return DomainCrop();
    r = cropOrRotate ? CropWithEngine(request) : DecodeAndFormat();
    if (r.msg == ERR_LOWMEMORY)
        return FallBack();
    // An engine that delivers no image (the front of a merged sheet) leaves
    // nothing to encode; its status stands.
    const bool hasImage = ni_.OutImage.ImageWidth > 0 && ni_.OutImage.ImageHeight > 0;
    if (r.msg == ERR_SUCCESS && out_.jpeg && hasImage) {
        const LF_STATUS engineStatus = r.status;
        r = Encode();
        if (r.msg == ERR_SUCCESS)
            r.status = engineStatus;
    }
    if (r.msg != ERR_SUCCESS)
        DropOwnOutput();
    return r;
}

}  // namespace

LF_MSG jpgLFJpegCrop(int32_t lIsContScan, void* pSrc, uint32_t ulSrcJFIFSize, void* pSrcRequest,
                     uint32_t ulSrcRequestJFIFSize, int32_t lSrcRequestLines, void** ppDes,
                     uint32_t* pulDesJFIFSize, NIDATA* pNi, LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kUnit, "In: lIsContScan=%d, pSrc=%p, ulSrcJFIFSize=%u\n", lIsContScan,
            pSrc, ulSrcJFIFSize);
    JPG_LOG(kJpgLogFront, kUnit,
            "In: pSrcRequest=%p, ulSrcRequestJFIFSize=%u, lSrcRequestLines=%d\n", pSrcRequest,
            ulSrcRequestJFIFSize, lSrcRequestLines);
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    if (pNi == nullptr) {
        r = {ERR_BADVALUE, SS_BADNIDATA};
    } else if (ppDes == nullptr || pSrc == nullptr) {
        r = {ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER};
    } else {
        PageCrop crop(ppDes, pulDesJFIFSize, pNi);
        r = crop.Run(static_cast<uint8_t*>(pSrc), ulSrcJFIFSize,
                     {lIsContScan, pSrcRequest, ulSrcRequestJFIFSize, lSrcRequestLines});
    }
    if (pStatus != nullptr)
        *pStatus = r.status;
    if (ppDes != nullptr)
        JPG_LOG(kJpgLogFront, kUnit, "Out: *pDes=%p\n", *ppDes);
    if (pulDesJFIFSize != nullptr)
        JPG_LOG(kJpgLogFront, kUnit, "Out: *pulDesJFIFSize=%u\n", *pulDesJFIFSize);
    JPG_LOG(kJpgLogFront, kUnit, "Out: msg=%d, lStatus=%d\n", r.msg, r.status);
    return r.msg;
}
