/*
 * Builds the page parts of one sheet's sides and then serves them to image READs, one segment at a
 * time. Build draws or looks up each side's image and cuts it at its end-of-file lines into parts:
 * JPEG streams from the page cache or the encoder, or raw line sources. It then groups the parts
 * into segments by layout, and pads lockstep and interleaved JPEG pairs to one length. Read takes
 * the segment at current_, counts the READ for the side it carries so scripted events can match
 * it, and moves that stream's cursor with Advance. It then builds the sense for a page end or for
 * an event. current_ moves on once all of a segment's streams have ended, and Done, FrontDone and
 * the arrangement-2 helpers read that same state.
 */
#include "SheetRun.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace vscan {
namespace {

// Maps a side's page end to the ASC/ASCQ its last part reports; Page and any value not listed give
// the plain end of page.
uint16_t EndCode(PageEnd end)
{
    switch (end) {
    case PageEnd::Multifeed:
        return sense_code::kEndOfPageMultifeed;
    case PageEnd::Blank:
        return sense_code::kBlankPage;
    case PageEnd::EndOfFile:
        return sense_code::kEndOfFile;
    case PageEnd::Page:
        break;
    }
    return sense_code::kEndOfPage;
}

// The event code both sides of an interleaved page report: the more
// eventful of the two.
uint16_t CombinedEndCode(uint16_t front, uint16_t rear)
{
    // The list order is the priority: a multifeed end on either side wins over a blank page, which
    // wins over end of file. For example, a front kEndOfFile and a rear kBlankPage give
    // kBlankPage.
    for (uint16_t code : {sense_code::kEndOfPageMultifeed, sense_code::kBlankPage, sense_code::kEndOfFile}) {
        if (front == code || rear == code)
            return code;
    }
    return sense_code::kEndOfPage;
}

const char *SideName(Side s)
{
    return s == Side::Front ? "front" : "rear";
}

// One page part being made: a JPEG stream (still to be padded) or raw lines.
struct PartDraft {
    Bytes jpeg;
    std::shared_ptr<ByteSource> raw;
    uint32_t lines = 0;
    uint16_t endCode = sense_code::kEndOfPage;
};

// The window's length is used when it gives one. Otherwise the sheet length is scaled by the
// vertical resolution on a 300 base, with 0 taken as 300. For example, length 3300 at yRes 600
// gives 6600. The clamp keeps the result in 32 bits and below 0xFFFFFFFF.
uint32_t PageLines(const Window &w, const SheetSpec &spec)
{
    if (w.lines != Window::kUnknownLength && w.lines != 0)
        return w.lines;
    const uint64_t yRes = w.yRes != 0 ? w.yRes : 300;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{spec.length} * yRes / 300, 0xFFFFFFFE));
}

// What determines the JPEG stream of rows [y0, y1) of a side's page.
std::string PageCacheKey(const std::string &source, int number, Side side, uint32_t lines, uint32_t y0, uint32_t y1,
                         const ScanSetup &s)
{
    std::ostringstream key;
    key << source;
    // Only the pattern shows the sheet and the side.
    if (source == "pattern")
        key << '/' << number << SideName(side)[0];
    // Both the whole page's line count and the row range go into the key, so the same rows cut
    // from a page of another height get their own entry.
    key << '/' << s.window.pixels << 'x' << lines << 'x' << s.channels << '/' << y0 << '-' << y1 << '/'
        << s.jpegSettings.hSampling << s.jpegSettings.vSampling << s.jpegSettings.ownHeader << '/';
    // The quantisation tables go in as raw bytes, kQuantTableSize each, so the key is binary and
    // not only printable text.
    key.write(reinterpret_cast<const char *>(s.jpegSettings.luminance), kQuantTableSize);
    key.write(reinterpret_cast<const char *>(s.jpegSettings.chrominance), kQuantTableSize);
    return key.str();
}

// Appends one draft per part of a side's page: each end-of-file line below lines cuts the page,
// and the last part runs to lines. It returns false with error set when the page cannot be drawn
// or encoded, and drafts appended before the failure stay in parts. cachedParts is raised once per
// cache hit.
bool MakeParts(int number, Side side, const SideSpec &sideSpec, const std::vector<uint32_t> &eofLines,
               PageEnd end, uint32_t lines, const ScanSetup &s, std::vector<PartDraft> &parts, int &cachedParts,
               std::string &error)
{
    // Without the ultrasonic sensor no multifeed is seen.
    if (end == PageEnd::Multifeed && !s.window.ultrasonic())
        end = PageEnd::Page;
    // A flatbed source, when set, replaces the side's own source.
    const std::string &source = s.flatbedSource.empty() ? sideSpec.source : s.flatbedSource;
    // Only JPEG parts of generated pages go through the cache; picture pages and raw parts never
    // do.
    PageCache *cache = s.jpeg && !sideSpec.picture ? s.pageCache : nullptr;
    // Drawn only when a part is not in the cache.
    std::shared_ptr<PageImage> page;
    auto draw = [&] {
        if (!page)
            page = sideSpec.picture ? MakePicturePage(sideSpec.picture, s.window.pixels, lines, s.channels)
                                    : MakePageImage(source, number, side, s.window.pixels, lines, s.channels, error);
        return page != nullptr;
    };
    // Without a cache every part needs the page, so it is drawn up front. With a cache it is drawn
    // only on the first miss, and not at all when every part is a hit.
    if (!cache && !draw())
        return false;
    // End-of-file lines are taken in their given order, and those at or past the page's end are
    // dropped. For example, {1000, 5000} with 3300 lines gives cuts {1000, 3300}: parts of 1000
    // and 2300 lines.
    std::vector<uint32_t> cuts;
    for (uint32_t l : eofLines) {
        if (l < lines)
            cuts.push_back(l);
    }
    cuts.push_back(lines);
    uint32_t from = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        PartDraft d;
        d.lines = cuts[i] - from;
        // Every part but the last ends with end of file; only the last carries the side's page
        // end.
        d.endCode = i + 1 < cuts.size() ? sense_code::kEndOfFile : EndCode(end);
        if (cache) {
            const std::string key = PageCacheKey(source, number, side, lines, from, cuts[i], s);
            if (cache->Find(key, d.jpeg)) {
                ++cachedParts;
            } else {
                if (!draw() || !EncodeJpeg(*page, from, cuts[i], s.jpegSettings, d.jpeg, error))
                    return false;
                cache->Store(key, d.jpeg);
            }
        } else if (s.jpeg) {
            if (!EncodeJpeg(*page, from, cuts[i], s.jpegSettings, d.jpeg, error))
                return false;
        } else {
            // A raw part is not encoded here; it holds a shared reference to the page with its
            // line range, format and line width.
            d.raw = std::make_shared<RawPageSource>(page, from, cuts[i], s.raw, s.bytesPerLine);
        }
        parts.push_back(std::move(d));
        from = cuts[i];
    }
    return true;
}

}  // namespace

// Returns null with error set as soon as any part fails. In the sequential layout each part
// becomes its own segment, side after side in the order of s.sides.
std::unique_ptr<SheetRun> SheetRun::Build(int number, const SheetSpec &spec, const ScanSetup &s, std::string &error)
{
    std::unique_ptr<SheetRun> run(new SheetRun(number, spec.events, s.window.ultrasonic()));
    const uint32_t lines = PageLines(s.window, spec);
    auto info = [&](uint32_t partLines, uint64_t size) {
        PageInfo p;
        p.width = s.window.pixels;
        p.height = partLines;
        // The reported image size is the part's byte count clamped to 32 bits; restartInterval
        // stays 0.
        p.imageSize = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFF));
        p.bytesPerLine = s.bytesPerLine;
        p.modeBits = s.window.kind;
        return p;
    };
    auto finish = [&](PartDraft &d) {
        Part p;
        // A JPEG draft's bytes are moved into a memory source, which leaves the draft's jpeg
        // empty.
        p.bytes = d.raw ? d.raw : std::make_shared<MemorySource>(std::move(d.jpeg));
        p.endCode = d.endCode;
        // The info takes the size of the final source, so JPEG parts must be padded before finish
        // is called.
        p.info = info(d.lines, p.bytes->size());
        return p;
    };

    if (s.layout == SheetLayout::Sequential) {
        for (Side side : s.sides) {
            const SideSpec &ss = side == Side::Front ? spec.front : spec.rear;
            std::vector<PartDraft> parts;
            if (!MakeParts(number, side, ss, ss.eofLines, ss.end, lines, s, parts, run->cachedParts_, error))
                return nullptr;
            for (PartDraft &d : parts) {
                Segment seg;
                seg.layout = SheetLayout::Sequential;
                seg.side = side;
                seg.front = finish(d);
                run->segments_.push_back(std::move(seg));
            }
        }
        return run;
    }

    // Both sides together: the front's end-of-file lines split both, and
    // each pair of parts is made equally long.
    std::vector<PartDraft> front, rear;
    // Both sides are cut at the front's end-of-file lines, so front and rear get the same number
    // of parts and can be paired by index.
    if (!MakeParts(number, Side::Front, spec.front, spec.front.eofLines, spec.front.end, lines, s, front,
                   run->cachedParts_, error) ||
        !MakeParts(number, Side::Rear, spec.rear, spec.front.eofLines, spec.rear.end, lines, s, rear,
                   run->cachedParts_, error))
        return nullptr;
    for (size_t i = 0; i < front.size(); ++i) {
        if (s.jpeg) {
            // The longer JPEG of the pair sets both lengths, and PadJpeg grows the shorter one.
            // For example, 10000 and 12500 bytes with a block of 4096 in arrangement 1 round up to
            // 16384, and both sides are padded to that.
            size_t length = std::max(front[i].jpeg.size(), rear[i].jpeg.size());
            // Arrangement 1 has no short final pair: whole blocks only.
            if (s.layout == SheetLayout::Interleaved && s.arrangement == 1 && s.block > 0)
                length = (length + s.block - 1) / s.block * s.block;
            // minFirstSide applies only to the first pair.
            if (i == 0)
                length = std::max<size_t>(length, static_cast<size_t>(s.minFirstSide));
            PadJpeg(front[i].jpeg, length);
            PadJpeg(rear[i].jpeg, length);
        }
        Segment seg;
        seg.layout = s.layout;
        seg.front = finish(front[i]);
        seg.rear = finish(rear[i]);
        if (s.layout == SheetLayout::Interleaved) {
            seg.interleaved = std::make_shared<InterleavedSource>(seg.front.bytes, seg.rear.bytes, s.block, s.withGap);
            // For an interleaved segment Read reports only the front part's end code, so that code
            // is replaced with the combined event of both sides.
            seg.front.endCode = CombinedEndCode(seg.front.endCode, seg.rear.endCode);
        }
        run->segments_.push_back(std::move(seg));
    }
    return run;
}

// Removes and returns the first scripted event at this side whose transfer number equals the count
// of READs this side has carried, so each event fires at most once.
std::optional<SheetEvent> SheetRun::EventAt(Side side, uint32_t transfer)
{
    const EventPlace place = side == Side::Front ? EventPlace::Front : EventPlace::Rear;
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->place == place && it->transfer == transfer) {
            SheetEvent e = *it;
            events_.erase(it);
            return e;
        }
    }
    return std::nullopt;
}

// The first event at place is removed even when it is then dropped: a non-stall multifeed without
// the ultrasonic sensor yields nothing, and a later event at the same place waits for another
// call.
std::optional<SheetEvent> SheetRun::TakeEvent(EventPlace place)
{
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->place == place) {
            SheetEvent e = *it;
            events_.erase(it);
            if (e.code == sense_code::kMultifeed && !e.stall && !ultrasonic_)
                return std::nullopt;
            return e;
        }
    }
    return std::nullopt;
}

uint64_t SheetRun::Advance(Cursor &c, uint64_t size, uint32_t n, bool endOnNextRead, bool holdEnd, bool &endsNow)
{
    endsNow = false;
    if (c.endPending) {
        c.endPending = false;
        endsNow = true;
        return 0;
    }
    // k is the number of bytes still left, capped at n; a position already at or past size gives
    // 0.
    const uint64_t k = std::min<uint64_t>(n, size - std::min(size, c.position));
    c.position += k;
    if (c.position >= size) {
        // The end is held when a scripted event takes this READ, or when endOnNextRead is set and
        // the READ was filled exactly. The next READ then returns 0 bytes and reports the end. For
        // example, with size 100, position 60 and n 40, endOnNextRead makes the end pending; with
        // n 50, k is 40 < 50 and the end goes out now.
        if (holdEnd || (endOnNextRead && k == n))
            c.endPending = true;
        else
            endsNow = true;
    }
    return k;
}

ImageTransfer SheetRun::Read(uint32_t size, bool endOnNextRead)
{
    ImageTransfer t;
    // Data is zero-filled to the asked size. unusedFrom starts at size, so the whole READ belongs
    // to a page until an end lowers it to the bytes taken.
    t.data.assign(size, 0);
    t.unusedFrom = size;
    // A READ after the last segment gets no page data, an end-of-page sense carrying the last
    // page's info, and a host error.
    if (Done()) {
        t.sense = SenseBlock::Make(sense_key::kNoSense, sense_code::kEndOfPage, 0, lastPage_);
        t.unusedFrom = 0;
        t.hostError = "image READ after the last page of sheet " + std::to_string(number_);
        return t;
    }
    Segment &seg = segments_[current_];

    // Which side this READ carries, counted for the scripted events.
    Side side = seg.side;
    std::optional<SheetEvent> event;
    // An interleaved READ counts for both sides, and a front event at that count is tried before a
    // rear one; at most one event is taken per READ.
    if (seg.layout == SheetLayout::Interleaved) {
        ++reads_[0];
        ++reads_[1];
        event = EventAt(Side::Front, reads_[0]);
        if (!event)
            event = EventAt(Side::Rear, reads_[1]);
        rearStarted_ = true;
    } else {
        if (seg.layout == SheetLayout::Lockstep)
            side = seg.nextIsRear ? Side::Rear : Side::Front;
        const int index = side == Side::Front ? 0 : 1;
        ++reads_[index];
        event = EventAt(side, reads_[index]);
        rearStarted_ = rearStarted_ || side == Side::Rear;
    }
    // A scripted check condition takes this READ's status; a page end that
    // falls on it goes out with the next READ.
    const bool holdEnd = event && !event->stall;

    const bool rearCursor = seg.layout == SheetLayout::Lockstep && side == Side::Rear;
    Cursor &c = rearCursor ? seg.rearCursor : seg.cursor;
    const ByteSource &source = seg.layout == SheetLayout::Interleaved ? *seg.interleaved
                               : rearCursor                           ? *seg.rear.bytes
                                                                      : *seg.front.bytes;
    const Part &part = rearCursor ? seg.rear : seg.front;
    const uint64_t start = c.position;
    bool endsNow = false;
    const uint64_t taken = Advance(c, source.size(), size, endOnNextRead, holdEnd, endsNow);
    if (taken > 0)
        source.Copy(start, t.data.data(), static_cast<size_t>(taken));

    char note[160];
    if (endsNow) {
        // Gap bytes of the interleaved stream that fall in this READ are left out of the end size
        // reported in bytes 9-12.
        const uint64_t gap = seg.interleaved ? seg.interleaved->GapBytes(start, taken) : 0;
        const uint32_t endSize = static_cast<uint32_t>(taken - gap);
        t.sense = SenseBlock::Make(sense_key::kNoSense, part.endCode, endSize, part.info);
        lastPage_ = part.info;
        std::snprintf(note, sizeof note, "sheet %d %s page ends: 0x%04X, %u bytes", number_,
                      seg.layout == SheetLayout::Interleaved ? "both sides'" : SideName(side), part.endCode, endSize);
        t.note = note;
        c.ended = true;
        // A lockstep segment is left only once both of its cursors have ended; every other layout
        // moves on at its single end.
        if (seg.layout != SheetLayout::Lockstep || (seg.cursor.ended && seg.rearCursor.ended))
            ++current_;
        t.sheetEnded = Done();
        t.unusedFrom = static_cast<size_t>(taken);
    }
    if (seg.layout == SheetLayout::Lockstep)
        seg.nextIsRear = !seg.nextIsRear;
    if (event && event->code == sense_code::kMultifeed && !ultrasonic_) {
        t.note += (t.note.empty() ? "" : "; ") + std::string("multifeed not seen: ultrasonic detection is off");
        event.reset();
    }
    // A stall only flags the transfer. Any other event overwrites t.sense, and holdEnd has already
    // kept a page end off this READ.
    if (event) {
        if (event->stall) {
            t.stall = true;
        } else {
            t.sense = SenseBlock::Make(event->key, event->code);
        }
        t.note += (t.note.empty() ? "" : "; ") + std::string("event: ") + event->name;
    }
    return t;
}

// True once no remaining segment is a front one or a non-sequential one, and also true when no
// segments are left.
bool SheetRun::FrontDone() const
{
    for (size_t i = current_; i < segments_.size(); ++i) {
        if (segments_[i].layout != SheetLayout::Sequential || segments_[i].side == Side::Front)
            return false;
    }
    return true;
}

bool SheetRun::RearStarted() const
{
    return rearStarted_;
}

uint64_t SheetRun::FirstSegmentSize() const
{
    if (segments_.empty())
        return 0;
    const Segment &s = segments_.front();
    // The size of the first segment's interleaved stream, or of its front bytes; 0 when the sheet
    // has no segments.
    return s.interleaved ? s.interleaved->size() : s.front.bytes->size();
}

// Always reads from the first segment, whatever current_ is.
void SheetRun::CopyStart(uint64_t offset, uint8_t *out, size_t n) const
{
    if (segments_.empty())
        return;
    const Segment &s = segments_.front();
    if (s.interleaved)
        s.interleaved->Copy(offset, out, n);
    else
        s.front.bytes->Copy(offset, out, n);
}

// Sets the first segment's cursor position to n rather than adding to it, so that segment's first
// READ starts right after the bytes already handed out.
void SheetRun::SkipStart(uint64_t n)
{
    if (!segments_.empty())
        segments_.front().cursor.position = n;
}

}  // namespace vscan
