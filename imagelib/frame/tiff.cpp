// tiff - writer and reader of the library's minimal TIFF files. Numbers are
// written in host order behind the matching byte-order mark; the reader
// takes both orders and refuses compressed data.
#include "frame/tiff.h"

#include "frame/Public.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// TIFF tag numbers. The writer emits these eleven in ascending tag order, as TIFF requires of
// directory entries.
enum : uint16_t {
    kTagNewSubfileType = 254,
    kTagImageWidth = 256,
    kTagImageLength = 257,
    kTagBitsPerSample = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagStripOffsets = 273,
    kTagSamplesPerPixel = 277,
    kTagStripByteCounts = 279,
    kTagXResolution = 282,
    kTagYResolution = 283
};

// SHORT is 2 bytes, LONG is 4, and RATIONAL is two LONGs, 8 bytes.
enum : uint16_t { kTypeShort = 3, kTypeLong = 4, kTypeRational = 5 };

// Layout of the head: the entry count sits at byte 8 and eleven 12-byte entries follow from 10 to
// 141. A 4-byte zero next-directory link sits at 142, the X resolution at 146, the Y resolution at
// 154, and the three 16-bit colour depths at 162 to 167. That makes 168 bytes, after which the
// pixels begin.
constexpr uint32_t kXResOffset = 146;
constexpr uint32_t kYResOffset = 154;
constexpr uint32_t kBitsOffset = 162;

// A host-order writer into the fixed 168-byte head of a file.
class Head {
public:
    // Zero-initialised, so the link at 142 stays 0, marking the only directory, and the unwritten
    // halves of short values stay 0.
    uint8_t bytes[LF_TIFF_DATA_OFFSET] = {};

    void U16(size_t at, uint16_t v) { std::memcpy(bytes + at, &v, sizeof v); }
    void U32(size_t at, uint32_t v) { std::memcpy(bytes + at, &v, sizeof v); }
    // Entry 10, for example, lands at 10 + 120 = 130. A single SHORT goes in the first two bytes
    // of the value field; any other value goes in as 32 bits, which for rationals and for colour
    // depths is an offset into the head.
    void Entry(int index, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        const size_t at = 10 + 12 * static_cast<size_t>(index);
        U16(at, tag);
        U16(at + 2, type);
        U32(at + 4, count);
        if (type == kTypeShort && count == 1)
            U16(at + 8, static_cast<uint16_t>(value));  // the other two bytes stay 0
        else
            U32(at + 8, value);
    }
};

bool WriteAll(int fd, const void* pData, uint64_t nBytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    while (nBytes > 0) {
        // Each write asks for at most 1 GiB, and the loop continues after partial writes.
        const ssize_t n = write(fd, p, nBytes > (1u << 30) ? (1u << 30) : nBytes);
        if (n <= 0)
            return false;
        p += n;
        nBytes -= static_cast<uint64_t>(n);
    }
    return true;
}

// Reads up to n bytes at an offset; the count read.
size_t ReadSome(int fd, uint64_t at, void* p, size_t n)
{
    uint8_t* q = static_cast<uint8_t*>(p);
    size_t done = 0;
    while (done < n) {
        // pread leaves the file position alone. The loop stops at end of file or on an error and
        // returns the short count.
        const ssize_t got = pread(fd, q + done, n - done, static_cast<off_t>(at + done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool ReadAt(int fd, uint64_t at, void* p, size_t n)
{
    return ReadSome(fd, at, p, n) == n;
}

class ByteOrder {
public:
    explicit ByteOrder(bool big) : big_(big) {}
    // Builds values from single bytes, so the result does not depend on host order. For example,
    // bytes 01 02 read as 258 in 'MM' order and 513 in 'II' order.
    uint16_t U16(const uint8_t* p) const
    {
        return big_ ? static_cast<uint16_t>(p[0] << 8 | p[1])
                    : static_cast<uint16_t>(p[1] << 8 | p[0]);
    }
    uint32_t U32(const uint8_t* p) const
    {
        return big_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                    : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }

private:
    bool big_;
};

struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

// numerator / denominator; the numerator alone when the denominator is 0.
bool ReadRational(int fd, const ByteOrder& order, uint32_t at, uint16_t* pOut)
{
    uint8_t r[8];
    if (!ReadAt(fd, at, r, sizeof r))
        return false;
    const uint32_t num = order.U32(r);
    const uint32_t den = order.U32(r + 4);
    *pOut = static_cast<uint16_t>(den == 0 ? num : num / den);
    return true;
}

bool IsRefusedCompression(uint32_t value)
{
    // Values 2 to 6 and 32773 are refused; any other value passes.
    return (value >= 2 && value <= 6) || value == 32773;
}

}  // namespace

bool LFWriteTiffAt(int nFolder, const char* pName, const void* pData, const NIDATA& ni)
{
    if (pName == nullptr || pData == nullptr)
        return false;
    // Bit 4 selects 24-bit colour; otherwise bit 1 selects 1-bit; otherwise the data is 8-bit
    // gray. With bit 1 set, the width comes from BytesPerLine * 8. Example: colour 640 x 480 gives
    // rowBytes 1920 and dataBytes 921600.
    const uint16_t mode = ni.OutImage.OutMode;
    const bool colour = (mode & 4) != 0;
    const bool bilevel = !colour && (mode & 1) != 0;
    const uint32_t bits = colour ? 24 : bilevel ? 1 : 8;
    const uint32_t width = (mode & 1) != 0 ? uint32_t{ni.OutImage.BW.BytesPerLine} * 8
                                           : uint32_t{ni.OutImage.ImageWidth};
    const uint32_t height = ni.OutImage.ImageHeight;
    const uint64_t rowBytes = (uint64_t{bits} * width + 7) / 8;
    const uint64_t dataBytes = rowBytes * height;

    Head head;
    // LFIsBigEndian returns 0, so files carry 'II'. Numbers go in by memcpy, in host order.
    head.bytes[0] = head.bytes[1] = LFIsBigEndian() ? 'M' : 'I';
    head.U16(2, 42);
    head.U32(4, LF_TIFF_HEADER_SIZE);
    head.U16(8, 11);
    head.Entry(0, kTagNewSubfileType, kTypeLong, 1, 0);
    head.Entry(1, kTagImageWidth, kTypeLong, 1, width);
    head.Entry(2, kTagImageLength, kTypeLong, 1, height);
    // Three depths do not fit in four bytes, so the colour entry points to kBitsOffset, where the
    // loop below stores 8, 8, 8.
    head.Entry(3, kTagBitsPerSample, kTypeShort, colour ? 3 : 1, colour ? kBitsOffset : bits);
    head.Entry(4, kTagCompression, kTypeShort, 1, 1);
    // Modes with bit 1 or 2 get 1, zero as black; colour gets 2, RGB.
    head.Entry(5, kTagPhotometric, kTypeShort, 1, (mode & 3) != 0 ? 1 : 2);
    head.Entry(6, kTagStripOffsets, kTypeLong, 1, LF_TIFF_DATA_OFFSET);
    head.Entry(7, kTagSamplesPerPixel, kTypeShort, 1, colour ? 3 : 1);
    head.Entry(8, kTagStripByteCounts, kTypeLong, 1, static_cast<uint32_t>(dataBytes));
    head.Entry(9, kTagXResolution, kTypeRational, 1, kXResOffset);
    head.Entry(10, kTagYResolution, kTypeRational, 1, kYResOffset);
    // Each resolution is stored as dpi / 1.
    head.U32(kXResOffset, ni.InImage.XRes);
    head.U32(kXResOffset + 4, 1);
    head.U32(kYResOffset, ni.InImage.YRes);
    head.U32(kYResOffset + 4, 1);
    if (colour)
        for (int i = 0; i < 3; ++i)
            head.U16(kBitsOffset + 2 * i, 8);

    // Relative to nFolder; SaveTif passes AT_FDCWD so that plain paths work.
    const int fd =
        openat(nFolder, pName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    FileCloser closer{fd};
    // The pixels are not written when the head fails. FileCloser closes the file on both paths.
    return WriteAll(fd, head.bytes, sizeof head.bytes) && WriteAll(fd, pData, dataBytes);
}

extern "C" {

void SaveTif(void* pData, NIDATA* pNi, const char* pPath)
{
    // The result of the write is discarded.
    if (pNi != nullptr)
        LFWriteTiffAt(AT_FDCWD, pPath, pData, *pNi);
}

void SaveTifW(void* pData, NIDATA* pNi, const char* pPath)
{
    SaveTif(pData, pNi, pPath);
}

int32_t OpenTiff(const char* pPath, NIDATA* pNi, void** ppImage)
{
    if (pPath == nullptr || pNi == nullptr || ppImage == nullptr)
        return -1;
    const int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    FileCloser closer{fd};

    uint8_t header[LF_TIFF_HEADER_SIZE];
    if (!ReadAt(fd, 0, header, sizeof header))
        return -1;
    bool big;
    if (header[0] == 'I' && header[1] == 'I')
        big = false;
    else if (header[0] == 'M' && header[1] == 'M')
        big = true;
    else
        return -1;
    const ByteOrder order(big);

    NIDATA_INIMAGE& in = pNi->InImage;
    uint32_t dataOffset = 0;
    const uint32_t directory = order.U32(header + 4);
    uint8_t countBytes[2];
    // If the count cannot be read, no entries are processed and only the checks below remain.
    const uint16_t entries = ReadAt(fd, directory, countBytes, 2) ? order.U16(countBytes) : 0;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t e[12];
        if (!ReadAt(fd, uint64_t{directory} + 2 + 12 * i, e, sizeof e))
            break;
        const uint16_t tag = order.U16(e);
        const uint16_t type = order.U16(e + 2);
        const uint32_t count = order.U32(e + 4);
        // Mirrors Head::Entry: a single SHORT comes from the first two bytes of the value field.
        const uint32_t value =
            (type == kTypeShort && count == 1) ? order.U16(e + 8) : order.U32(e + 8);
        switch (tag) {
        case kTagImageWidth:
            in.Pixel = value;
            break;
        case kTagImageLength:
            in.Line = value;
            break;
        case kTagBitsPerSample:
            in.SamplePerPixel = static_cast<uint8_t>(count);
            if (count <= 1) {
                in.BitsPerPixel = static_cast<uint8_t>(value);
            } else {
                // Several depths are read from the offset and summed; for example 8, 8, 8 gives
                // 24. Six bytes are always read.
                uint8_t s[6];
                if (ReadAt(fd, value, s, sizeof s))
                    in.BitsPerPixel =
                        static_cast<uint8_t>(order.U16(s) + order.U16(s + 2) + order.U16(s + 4));
            }
            break;
        case kTagCompression:
            if (IsRefusedCompression(value)) {
                // Library text goes to standard error: standard output may
                // carry the scanned image.
                std::fputs("Not support compression format.\n", stderr);
                return -1;
            }
            break;
        case kTagStripOffsets:
            if (count <= 1) {
                dataOffset = value;
            } else {
                uint8_t s[4];
                if (ReadAt(fd, value, s, sizeof s))
                    dataOffset = order.U32(s);
            }
            break;
        case kTagXResolution: {
            uint16_t res;
            if (ReadRational(fd, order, value, &res))
                in.XRes = res;
            break;
        }
        case kTagYResolution: {
            uint16_t res;
            if (ReadRational(fd, order, value, &res))
                in.YRes = res;
            break;
        }
        default:
            break;
        }
    }

    if (in.Pixel == 1)
        return -1;
    // One 1-bit sample gives 1, one wider sample gives 2, and more samples give 4, the same values
    // as the dump modes.
    in.ScanMode = in.SamplePerPixel == 1 ? (in.BitsPerPixel == 1 ? 1 : 2) : 4;
    // Example: 100 pixels at 1 bit give 13 bytes, and 640 pixels at 24 bits give 1920.
    const uint64_t rowBytes = (uint64_t{in.BitsPerPixel} * in.Pixel + 7) / 8;
    const uint64_t imageBytes = rowBytes * in.Line;
    // Refused beyond 32 bits because AllocateMemory takes a uint32_t size.
    if (rowBytes > UINT32_MAX || imageBytes > UINT32_MAX)
        return -1;
    in.BytesPerLine = static_cast<uint32_t>(rowBytes);

    void* pImage = AllocateMemory(nullptr, static_cast<uint32_t>(imageBytes), LF_ALLOC_ZEROFILL);
    if (pImage == nullptr)
        return -1;
    // A short data part leaves the rest of the block zero.
    ReadSome(fd, dataOffset, pImage, static_cast<size_t>(imageBytes));
    *ppImage = pImage;
    return 0;
}

int32_t OpenTiffW(const char* pPath, NIDATA* pNi, void** ppImage)
{
    return OpenTiff(pPath, pNi, ppImage);
}

int32_t LFIsBigEndian(void)
{
    return 0;
}

int32_t ToLowOrderByte(void* pBuffer, int32_t lCount)
{
    uint8_t* p = static_cast<uint8_t*>(pBuffer);
    // Reverses lCount bytes in place; for example 01 02 03 04 becomes 04 03 02 01. A null buffer
    // or a count of 1 or less does nothing.
    for (int32_t i = 0, j = lCount - 1; p != nullptr && i < j; ++i, --j) {
        const uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    return 0;
}

}  // extern "C"
