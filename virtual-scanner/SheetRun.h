// One sheet on its way through the scanner: the pages of its sides as the
// image READs deliver them. A sheet's data is a list of segments, each
// ending with a page event (end of page, end of file, ...):
//  - one side's page (or end-of-file part) at a time: simplex scans and
//    duplex arrangements 4, 5 and 6;
//  - both sides in lockstep, front READ then rear READ, equally long
//    (arrangements 0 and 7);
//  - both sides interleaved in blocks in one stream, equally long
//    (arrangements 1, 2 and 3).
// Every READ gets exactly the size it asks for; the READ that carries a
// segment's last byte reports the segment's end.
#pragma once

#include "ByteSource.h"
#include "JpegEncoder.h"
#include "PageCache.h"
#include "Profile.h"
#include "Sense.h"
#include "Window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vscan {

enum class SheetLayout { Sequential, Lockstep, Interleaved };

// How the scanner scans a sheet with the current window.
struct ScanSetup {
    std::vector<Side> sides;  // Front; Rear; or Front and Rear
    int arrangement = -1;     // duplex arrangement (duplex scans only)
    SheetLayout layout = SheetLayout::Sequential;
    uint32_t block = 0;       // interleaved block size in bytes
    bool withGap = false;     // interleaved: arrangement 3's short final pair
    // Arrangement 2, a sheet that starts in the READ that ended the one
    // before: JPEG sides padded to at least this many bytes each in the
    // first pair, so the sheet fills the rest of that READ (the host takes
    // every byte after a page's end as the next page's).
    uint64_t minFirstSide = 0;
    Window window;
    bool jpeg = false;
    JpegSettings jpegSettings;
    RawFormat raw = RawFormat::Grey8;
    int channels = 1;
    uint32_t bytesPerLine = 0;
    std::string flatbedSource;  // set for the flatbed page
    PageCache *pageCache = nullptr;  // JPEG streams made before (profile: page-cache)
};

// What one image READ gets.
struct ImageTransfer {
    Bytes data;
    std::optional<SenseBlock> sense;  // a page event or a scripted event
    bool stall = false;
    bool sheetEnded = false;          // the sheet's last page ended here
    size_t unusedFrom = 0;            // bytes from here on belong to no page
    std::string note;
    std::string hostError;
};

class SheetRun {
public:
    // Builds the sheet's pages; null with error set when a page cannot be
    // made (a missing picture file, a JPEG the window cannot have).
    static std::unique_ptr<SheetRun> Build(int number, const SheetSpec &spec, const ScanSetup &setup,
                                           std::string &error);

    int number() const { return number_; }
    ImageTransfer Read(uint32_t size, bool endOnNextRead);

    bool Done() const { return current_ >= segments_.size(); }
    // Every front segment has been delivered (sequential layouts).
    bool FrontDone() const;
    bool RearStarted() const;
    PageInfo lastPage() const { return lastPage_; }
    // Page parts served from the page cache instead of being made anew.
    int cachedParts() const { return cachedParts_; }

    // Scripted events at the RESERVE or RELEASE of this sheet (used once;
    // a multifeed only when the window switched the ultrasonic sensor on).
    std::optional<SheetEvent> TakeEvent(EventPlace place);

    // Arrangement 2: the start of this sheet's first segment, handed out at
    // the end of the previous sheet's last READ, and skipped here.
    uint64_t FirstSegmentSize() const;
    void CopyStart(uint64_t offset, uint8_t *out, size_t n) const;
    void SkipStart(uint64_t n);

private:
    struct Part {
        std::shared_ptr<ByteSource> bytes;
        uint16_t endCode = sense_code::kEndOfPage;
        PageInfo info;
    };
    // The delivery state of one stream of a segment.
    struct Cursor {
        uint64_t position = 0;
        bool endPending = false;  // the end goes out with the next READ
        bool ended = false;
    };
    struct Segment {
        SheetLayout layout = SheetLayout::Sequential;
        Side side = Side::Front;  // sequential
        Part front;               // sequential: the side's part
        Part rear;
        std::shared_ptr<InterleavedSource> interleaved;
        Cursor cursor;            // sequential and interleaved; lockstep front
        Cursor rearCursor;        // lockstep rear
        bool nextIsRear = false;  // lockstep
    };

    SheetRun(int number, std::vector<SheetEvent> events, bool ultrasonic)
        : number_(number), events_(std::move(events)), ultrasonic_(ultrasonic)
    {
    }
    std::optional<SheetEvent> EventAt(Side side, uint32_t transfer);
    // Moves a cursor over one READ of n bytes of a stream of size bytes;
    // returns the bytes taken and whether the stream's end goes out now.
    static uint64_t Advance(Cursor &c, uint64_t size, uint32_t n, bool endOnNextRead, bool holdEnd, bool &endsNow);

    int number_;
    std::vector<SheetEvent> events_;
    bool ultrasonic_;  // multifeeds are seen only with the sensor on
    std::vector<Segment> segments_;
    size_t current_ = 0;
    uint32_t reads_[2] = {0, 0};  // image READs that carried front / rear data
    bool rearStarted_ = false;
    PageInfo lastPage_;
    int cachedParts_ = 0;
};

}  // namespace vscan
