// Rows of a page or of a side's chunk chain, a few strips at a time, for
// the JPEG-domain crop (see JpgCropRows.cpp).
#pragma once

#include <cstdint>

#include "jpeg/JpgCropRecords.h"
#include "jpeg/JpgFrontResult.h"

// Rows the crop hands on at a time, and the strips of its activity pass.
constexpr int32_t kJpgCropStripRows = 128;

enum class JpgCropFailure { None, Decoder, Outside, NoMemory, Encoder };

// Which entry a failure is reported for (their log lines differ).
enum class JpgCropEntry { Page, Strip };

// The message and status of a failed row request, logged for the entry.
JpgFrontResult jpgCropFailureResult(JpgCropFailure failure, int32_t message, JpgCropEntry entry);

class JpgCropRows {
public:
    // One page: a JFIF stream, or raw rows read in place.
    JpgCropRows(const uint8_t* pPage, uint64_t pageSize, int64_t height, bool jpeg, int32_t width,
                int32_t channels, int32_t stride);
    // A side's chunk chain (JFIF chunks or raw rows of `stride` bytes).
    JpgCropRows(const JPGCropNode* pFirst, bool jpeg, int32_t width, int32_t channels,
                int32_t stride);
    ~JpgCropRows();
    JpgCropRows(const JpgCropRows&) = delete;
    JpgCropRows& operator=(const JpgCropRows&) = delete;

    // The decoding buffer of a JPEG source: `rows` rows of Stride() bytes;
    // false when memory is short.
    bool ReserveDecoded(int32_t rows);
    // The page's stream is already parsed into the decoder state.
    void AdoptParsedPage() { current_ = 0; }

    // Rows [y, y + n) (n at most kJpgCropStripRows), Stride() bytes apart;
    // nullptr on failure (Failure(), DecoderMessage()). Rows come in
    // order: a row before the last request's first row is gone.
    const uint8_t* Rows(int64_t y, int32_t n);
    int32_t Stride() const { return stride_; }
    JpgCropFailure Failure() const { return failure_; }
    int32_t DecoderMessage() const { return decoderMessage_; }

    // Starts again from the top (the decoder state is dropped).
    void Restart();
    // Drops the decoder state; rows already held stay readable.
    void ReleaseDecoder();

private:
    struct Chunk {
        int64_t first;
        int64_t lines;
        const uint8_t* data;
        uint64_t size;
        int index;
    };
    bool Locate(int64_t y, Chunk* pChunk) const;
    bool Parse(const Chunk& chunk);
    const uint8_t* RawRows(int64_t y, int32_t n);
    const uint8_t* DecodedRows(int64_t y, int32_t n);
    const uint8_t* Fail(JpgCropFailure failure, int32_t message = 0);

    const uint8_t* page_;
    uint64_t pageSize_;
    int64_t pageHeight_;
    const JPGCropNode* first_;
    bool jpeg_;
    int32_t width_;
    int32_t channels_;
    int32_t stride_;

    uint8_t* buffer_ = nullptr;
    int32_t capacity_ = 0;  // rows the buffer holds
    int64_t bufferFirst_ = 0;
    int64_t bufferEnd_ = 0;
    int current_ = -1;  // chunk whose stream the decoder holds
    JpgCropFailure failure_ = JpgCropFailure::None;
    int32_t decoderMessage_ = 0;
};

// Where the crop's rows go: the encoder state (JPEG output, started for
// the box) or raw output rows.
struct JpgCropSink {
    bool jpeg;
    uint8_t* pRaw;      // raw output, first row
    int64_t rawStride;  // bytes per raw output row
    int32_t leftBytes;  // offset of the box's first column in a source row
    int32_t copyBytes;  // bytes of each raw output row taken from the source
    int64_t written;    // rows handed on so far
    uint32_t jfifSize;  // the finished stream's size (JPEG output)
    int32_t encoderMessage;
};

// Hands rows [from, to) on in groups of kJpgCropStripRows. The decoder
// state is dropped before the last group goes to the encoder, so the
// finished stream never shares memory with it.
JpgCropFailure jpgHandOutRows(JpgCropRows& rows, int64_t from, int64_t to, JpgCropSink& sink);

// jpgHandOutRows, then for JPEG output the finished stream into *pDes: the
// stream's own block, trimmed, when *pDes holds none (*pAllocated set),
// else copied into the caller's block.
JpgFrontResult jpgHandOutBox(JpgCropRows& rows, int64_t from, int64_t to, JpgCropSink& sink,
                             JpgCropEntry entry, uint8_t** pDes, bool* pAllocated);
