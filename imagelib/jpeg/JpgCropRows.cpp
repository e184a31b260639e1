// Rows of a page or of a side's chunk chain for the JPEG-domain crop.
//
//   JpgCropRows     rows [y, y + n) on request, in order
//   jpgHandOutRows  box rows to the encoder or to raw output rows
//   jpgHandOutBox   the same, and the finished stream to the output
//   jpgCropFailureResult  message and status of a failed request
//
// Method: raw rows are read where they lie, and copied only when a request
// crosses from one chunk into the next. JFIF sources are decoded by the
// decoder state layer in pieces that start at multiples of 16 lines
// counted from their stream's first line, each where the previous piece
// ended, so every piece starts on an MCU row; the rows still wanted are
// carried to the front of the buffer before the next piece is decoded
// behind them. A chunk change drops the decoder state and parses the new
// chunk's stream. The buffer never holds more than a request plus one
// piece's rounding.
#include "jpeg/JpgCropRows.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "jpeg/JpgDecoderState.h"
#include "jpeg/JpgEncoderState.h"

namespace {

constexpr int32_t kPieceAlign = 16;

}  // namespace

JpgCropRows::JpgCropRows(const uint8_t* pPage, uint64_t pageSize, int64_t height, bool jpeg,
                         int32_t width, int32_t channels, int32_t stride)
    : page_(pPage), pageSize_(pageSize), pageHeight_(height), first_(nullptr), jpeg_(jpeg),
      width_(width), channels_(channels), stride_(stride)
{}

JpgCropRows::JpgCropRows(const JPGCropNode* pFirst, bool jpeg, int32_t width, int32_t channels,
                         int32_t stride)
    : page_(nullptr), pageSize_(0), pageHeight_(0), first_(pFirst), jpeg_(jpeg), width_(width),
      channels_(channels), stride_(stride)
{}

JpgCropRows::~JpgCropRows()
{
    FreeMemory(buffer_);
    if (jpeg_)
        LFJPGResetJpegDecoder();
}

bool JpgCropRows::ReserveDecoded(int32_t rows)
{
    const uint64_t size = static_cast<uint64_t>(rows) * static_cast<uint64_t>(stride_);
    if (size == 0 || size > std::numeric_limits<uint32_t>::max())
        return false;
    void* pBlock = AllocateMemory(nullptr, static_cast<uint32_t>(size), 0);
    if (pBlock == nullptr)
        return false;
    FreeMemory(buffer_);
    buffer_ = static_cast<uint8_t*>(pBlock);
    capacity_ = rows;
    bufferFirst_ = bufferEnd_ = 0;
    return true;
}

void JpgCropRows::Restart()
{
    ReleaseDecoder();
    bufferFirst_ = bufferEnd_ = 0;
    failure_ = JpgCropFailure::None;
}

void JpgCropRows::ReleaseDecoder()
{
    if (jpeg_)
        LFJPGResetJpegDecoder();
    current_ = -1;
}

const uint8_t* JpgCropRows::Fail(JpgCropFailure failure, int32_t message)
{
    failure_ = failure;
    decoderMessage_ = message;
    return nullptr;
}

bool JpgCropRows::Locate(int64_t y, Chunk* pChunk) const
{
    if (y < 0)
        return false;
    if (first_ == nullptr) {
        if (page_ == nullptr || y >= pageHeight_)
            return false;
        *pChunk = {0, pageHeight_, page_, pageSize_, 0};
        return true;
    }
    int64_t first = 0;
    int index = 0;
    for (const JPGCropNode* p = first_; p != nullptr; p = p->pNext, ++index) {
        const int64_t lines = p->nLines > 0 ? p->nLines : 0;
        if (y < first + lines) {
            if (p->pMemory == nullptr || p->nImageSize <= 0)
                return false;
            *pChunk = {first, lines, p->pMemory, static_cast<uint64_t>(p->nImageSize), index};
            return true;
        }
        first += lines;
    }
    return false;
}

bool JpgCropRows::Parse(const Chunk& chunk)
{
    // Only one parsed stream at a time: the old one goes first.
    ReleaseDecoder();
    int32_t bits = 0, width = 0, height = 0;
    const int32_t code = chunk.size > std::numeric_limits<uint32_t>::max()
                             ? JPGMsg_BadParameter
                             : LFJPGWriteJFIF(chunk.data, static_cast<uint32_t>(chunk.size), false,
                                              &bits, &width, &height, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
    if (code < 0) {
        Fail(JpgCropFailure::Decoder, code);
        return false;
    }
    // The stream must hold the rows the chunk claims, at the side's geometry.
    if (bits != 8 * channels_ || width != width_ || height < chunk.lines) {
        LFJPGResetJpegDecoder();
        Fail(JpgCropFailure::Decoder, JPGMsg_BadGeometry);
        return false;
    }
    current_ = chunk.index;
    return true;
}

const uint8_t* JpgCropRows::Rows(int64_t y, int32_t n)
{
    if (n < 1 || n > kJpgCropStripRows)
        return Fail(JpgCropFailure::Outside);
    return jpeg_ ? DecodedRows(y, n) : RawRows(y, n);
}

const uint8_t* JpgCropRows::RawRows(int64_t y, int32_t n)
{
    const auto rowsOf = [this](const Chunk& c, int64_t from, int64_t count) -> const uint8_t* {
        const uint64_t end = static_cast<uint64_t>(from - c.first + count) * stride_;
        if (end > c.size)
            return nullptr;  // the chunk's block is shorter than its rows
        return c.data + static_cast<uint64_t>(from - c.first) * stride_;
    };
    Chunk c;
    if (!Locate(y, &c))
        return Fail(JpgCropFailure::Outside);
    if (y + n <= c.first + c.lines) {
        const uint8_t* p = rowsOf(c, y, n);
        return p != nullptr ? p : Fail(JpgCropFailure::Outside);
    }
    // The request crosses into the next chunk: gather it.
    if (buffer_ == nullptr && !ReserveDecoded(kJpgCropStripRows))
        return Fail(JpgCropFailure::NoMemory);
    for (int64_t row = y; row < y + n;) {
        if (!Locate(row, &c))
            return Fail(JpgCropFailure::Outside);
        const int64_t count = std::min(y + n, c.first + c.lines) - row;
        const uint8_t* p = rowsOf(c, row, count);
        if (p == nullptr)
            return Fail(JpgCropFailure::Outside);
        std::memcpy(buffer_ + static_cast<uint64_t>(row - y) * stride_, p,
                    static_cast<size_t>(count) * static_cast<size_t>(stride_));
        row += count;
    }
    return buffer_;
}

const uint8_t* JpgCropRows::DecodedRows(int64_t y, int32_t n)
{
    if (buffer_ == nullptr || y < bufferFirst_)
        return Fail(JpgCropFailure::Decoder, JPGMsg_WrongSequence);
    const int64_t want = y + n;
    if (want <= bufferEnd_)
        return buffer_ + static_cast<uint64_t>(y - bufferFirst_) * stride_;
    Chunk c;
    if (!Locate(y, &c))
        return Fail(JpgCropFailure::Outside);
    if (y >= bufferEnd_ && c.index != current_ && c.first > bufferEnd_) {
        // Whole chunks before the one holding y are skipped undecoded.
        ReleaseDecoder();
        bufferFirst_ = bufferEnd_ = c.first;
    }
    while (bufferEnd_ < want) {
        // Carry the rows still wanted to the front; rows above y are done.
        const int64_t keep = std::max(bufferFirst_, std::min(y, bufferEnd_));
        if (keep > bufferFirst_) {
            std::memmove(buffer_, buffer_ + static_cast<uint64_t>(keep - bufferFirst_) * stride_,
                         static_cast<size_t>(bufferEnd_ - keep) * static_cast<size_t>(stride_));
            bufferFirst_ = keep;
        }
        if (!Locate(bufferEnd_, &c))
            return Fail(JpgCropFailure::Outside);
        if (c.index != current_) {
            if (bufferEnd_ != c.first)
                return Fail(JpgCropFailure::Decoder, JPGMsg_WrongSequence);
            if (!Parse(c))
                return nullptr;
        }
        const int64_t local = bufferEnd_ - c.first;
        const int64_t target = std::min(want, c.first + c.lines) - bufferEnd_;
        int64_t count = (target + kPieceAlign - 1) / kPieceAlign * kPieceAlign;
        const int64_t room = capacity_ - (bufferEnd_ - bufferFirst_);
        if (count > room)
            count = room / kPieceAlign * kPieceAlign;
        const bool reachesEnd = local + count >= c.lines;
        if (reachesEnd)
            count = c.lines - local;
        if (count < 1)
            return Fail(JpgCropFailure::Decoder, JPGMsg_BadParameter);
        const int32_t code = LFJPGJpegDecoderStrip(
            buffer_ + static_cast<uint64_t>(bufferEnd_ - bufferFirst_) * stride_,
            static_cast<int32_t>(local), static_cast<int32_t>(count), stride_);
        if (code < 0) {
            current_ = -1;  // the state layer has dropped its state
            return Fail(JpgCropFailure::Decoder, code);
        }
        bufferEnd_ += count;
        if (reachesEnd)
            ReleaseDecoder();
    }
    return buffer_ + static_cast<uint64_t>(y - bufferFirst_) * stride_;
}

JpgCropFailure jpgHandOutRows(JpgCropRows& rows, int64_t from, int64_t to, JpgCropSink& sink)
{
    for (int64_t y = from; y < to; y += kJpgCropStripRows) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(kJpgCropStripRows, to - y));
        const uint8_t* p = rows.Rows(y, n);
        if (p == nullptr)
            return rows.Failure();
        const bool last = y + n >= to;
        if (sink.jpeg) {
            if (last)
                rows.ReleaseDecoder();
            const int32_t code =
                LFJPGWriteStrip(p + sink.leftBytes, static_cast<int32_t>(sink.written), n,
                                rows.Stride(), &sink.jfifSize);
            if (code < 0) {
                sink.encoderMessage = code;
                return JpgCropFailure::Encoder;
            }
        } else {
            for (int32_t i = 0; i < n; ++i)
                std::memcpy(sink.pRaw + static_cast<uint64_t>(sink.written + i) * sink.rawStride,
                            p + static_cast<uint64_t>(i) * rows.Stride() + sink.leftBytes,
                            static_cast<size_t>(sink.copyBytes));
        }
        sink.written += n;
    }
    return JpgCropFailure::None;
}

JpgFrontResult jpgHandOutBox(JpgCropRows& rows, int64_t from, int64_t to, JpgCropSink& sink,
                             JpgCropEntry entry, uint8_t** pDes, bool* pAllocated)
{
    const JpgCropFailure failure = jpgHandOutRows(rows, from, to, sink);
    if (failure != JpgCropFailure::None)
        return jpgCropFailureResult(failure,
                                    failure == JpgCropFailure::Encoder ? sink.encoderMessage
                                                                       : rows.DecoderMessage(),
                                    entry);
    if (!sink.jpeg)
        return {ERR_SUCCESS, SS_SUCCESS};
    int32_t code;
    if (*pDes == nullptr) {
        code = jpgTakeJFIF(pDes, sink.jfifSize);
        *pAllocated = code >= 0;
    } else {
        code = LFJPGReadJFIF(*pDes, sink.jfifSize);
    }
    if (code < 0) {
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Jpeg failed: Msg=%d\n", code);
        return {ERR_ILLEGALDATA, SS_PROCESSFAIL};
    }
    return {ERR_SUCCESS, SS_SUCCESS};
}

JpgFrontResult jpgCropFailureResult(JpgCropFailure failure, int32_t message, JpgCropEntry entry)
{
    switch (failure) {
    case JpgCropFailure::None:
        return {ERR_SUCCESS, SS_SUCCESS};
    case JpgCropFailure::Outside:
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Row outside the image's chunks.\n");
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    case JpgCropFailure::NoMemory:
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Memory allocated failed.\n");
        return {ERR_LOWMEMORY, SS_LOWMEMORY};
    case JpgCropFailure::Encoder:
    case JpgCropFailure::Decoder:
        if (entry == JpgCropEntry::Strip)
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Kwellan Jpeg failed: Msg=%d\n", message);
        else
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Jpeg failed: Msg=%d\n", message);
        return {ERR_ILLEGALDATA, SS_PROCESSFAIL};
    }
    return {ERR_UNKNOWN, SS_PROCESSFAIL};
}
