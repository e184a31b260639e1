// Output format, OutMode, side choice, output blocks and the codec hold of
// the JPEG crop's cropping half (source unit JPGLFJpegCrop).
#include "interface/jpegcrop/JpgCropOutput.h"

#include <limits>

#include "jpeg/Jpeg.h"

namespace {

// Compression code that asks for JFIF output.
constexpr uint8_t kCompressionJpeg = 2;

}  // namespace

JpgCropOutputFormat jpgCropOutputFormat(const NIDATA& ni, int32_t channels)
{
    const bool gray = channels == 1;
    // One channel reads the Gray settings, any other count the Color ones; Color.Compression 2
    // with JPEGQuality 80 gives {true, 80}.
    const bool jpeg =
        (gray ? ni.OutImage.Gray.Compression : ni.OutImage.Color.Compression) == kCompressionJpeg;
    if (!jpeg)
        return {false, kJpgCropKeepQuality};
    return {true, gray ? ni.OutImage.Gray.JPEGQuality : ni.OutImage.Color.JPEGQuality};
}

uint16_t jpgCropOutMode(int32_t channels, bool jpeg)
{
    const uint16_t mode = channels == 1 ? kJpgOutModeGray : kJpgOutModeColour;
    // One channel with JFIF gives 0x02 | 0x80 = 0x82.
    return jpeg ? static_cast<uint16_t>(mode | kJpgOutModeJpeg) : mode;
}

int32_t jpgCropSideOf(const NIDATA& ni)
{
    // ScanType 1 is front, 3 rear; 2 alternates by page, odd CurPages front and even rear (3 gives
    // 0, 4 gives 1); any other type gives -1, which callers reject.
    switch (ni.InImage.ScanType) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 2:
        return ni.InImage.CurPages % 2 == 1 ? 0 : 1;
    default:
        return -1;
    }
}

uint8_t* jpgCropAllocate(uint64_t size)
{
    if (size == 0 || size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(size), 0));
}

JpgCodecHold::JpgCodecHold()
{
    jpgEncoderRun();
    jpgDecoderRun();
}

JpgCodecHold::~JpgCodecHold()
{
    // Releases in reverse order of the constructor: decoder first, then encoder.
    jpgDecoderStop();
    jpgEncoderStop();
}
