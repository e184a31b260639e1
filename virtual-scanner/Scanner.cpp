/*
 * Turns each command block into a Reply. Execute first refuses any READ or SEND transfer over 256
 * MiB, then dispatches on the opcode to handlers that build the data-in bytes, status and sense.
 * State persists between commands: the window from SET WINDOW feeds Setup(), which the feeder uses
 * for image, background and reserve work. REQUEST SENSE drains pendingSense_, and SEND changes the
 * lamp, the NVM store and the quantisation tables. A host-image description must come before the
 * image SEND it describes. A check condition puts status 2 and a sense block on the reply.
 */
#include "Scanner.h"

#include "Inquiry.h"
#include "JpegEncoder.h"

#include <algorithm>
#include <cstdio>

namespace vscan {
namespace {

// Larger data phases are refused: no scanner command moves that much in
// one exchange, and the stand-in keeps each phase in memory.
constexpr uint32_t kMaxDataPhase = 256u * 1024 * 1024;

// READ data types whose data does not begin with the control-id echo.
bool EchoesControlId(uint16_t type)
{
    // Returns true for every type except 0x00, 0x9A and 0x9B; only those three leave the first two
    // data bytes free of the control-id echo.
    return type != 0x00 && type != 0x9A && type != 0x9B;
}

// SEND data types the scanner takes as they come (it records them).
bool AcceptedSend(uint16_t type)
{
    // Send only notes these types; their data is not stored anywhere.
    switch (type) {
    case 0x60: case 0x81: case 0x82: case 0x83: case 0x8C: case 0x93:
    case 0x95: case 0x96: case 0x98: case 0xE0: case 0xE1: case 0xE2:
        return true;
    default:
        return false;
    }
}

// Formats at least two upper-case hex digits with a 0x prefix, for example 0x8B or 0x100.
std::string Hex(unsigned v)
{
    char s[16];
    std::snprintf(s, sizeof s, "0x%02X", v);
    return s;
}

constexpr uint16_t kImage = 0x00;
constexpr uint16_t kBackground = 0x9B;
constexpr uint16_t kJpegTables = 0x8B;
constexpr uint16_t kPageInformation = 0x43;
constexpr uint16_t kNvmRecord = 0x69;
constexpr uint16_t kNvmWrite = 0x85;
constexpr uint16_t kNvmFirstTag = 0x100;
constexpr uint16_t kNvmLastTag = 0x10B;
constexpr uint16_t kLamp = 0xA0;
constexpr uint16_t kDuplexArrangement = 0xB2;
constexpr uint16_t kCalibrationHeader = 0x60;
constexpr uint16_t kGreyCalibration = 0x61;
constexpr uint16_t kColourCalibration = 0x62;
// kRawData and kHostImageInfo share the value 0x9A: READ treats it as raw data, SEND as a
// host-image description.
constexpr uint16_t kRawData = 0x9A;
constexpr uint16_t kUltrasonicRawData = 0x9C;
constexpr uint16_t kHostImageInfo = 0x9A;  // SEND: the description of a host image

// The host-image description: 0 0 100 36, mode bits, width, height and
// image size, each 32 bits big-endian.
constexpr size_t kHostImageInfoSize = 36;
// Byte 2 of the description must hold this value and byte 3 the description size, 36; mode values
// other than the two below are refused.
constexpr uint8_t kHostImageInfoKind = 100;
constexpr uint32_t kHostImageGrey8 = 0x010;
constexpr uint32_t kHostImageColour24 = 0x080;

// Written to byte 8 of the calibration header when the profile has no calibration section.
constexpr uint8_t kNoCalibrationNeeded = 3;
// The sample every calibration column reads: 200 of 255 in the high byte.
constexpr uint16_t kCalibrationSample = 200 << 8;

}  // namespace

// Copies the profile, so later changes to the caller's profile do not reach the scanner. The lamp
// starts in the profile's state, the tables come from the profile's JPEG quality, and the page
// cache exists only when the profile asks for one. feeder_ is given the member copy profile_,
// which is declared earlier and so is already built.
Scanner::Scanner(const ScannerProfile &profile, double rate)
    : profile_(profile), inquiry_(BuildInquiry(profile)), nvm_(profile), lamp_(profile.lamp),
      quantTables_(OwnQuantTables(profile.jpegQuality)),
      pageCache_(profile.pageCache ? std::make_unique<PageCache>() : nullptr), feeder_(profile_, rate)
{
}

// Derives the per-sheet settings from window_ and the profile on every call, so a later SET WINDOW
// affects only the next Setup(). The sides follow the scan method; flatbed and transparency take
// the front side and the profile's flatbed source.
ScanSetup Scanner::Setup() const
{
    ScanSetup s;
    s.window = window_;
    const Window &w = window_;
    switch (w.method) {
    case scan_method::kFeederFront:
        s.sides = {Side::Front};
        break;
    case scan_method::kFeederRear:
        s.sides = {Side::Rear};
        break;
    case scan_method::kDuplex:
        s.sides = {Side::Front, Side::Rear};
        s.arrangement = profile_.duplexArrangement;
        break;
    default:  // flatbed and transparency
        s.sides = {Side::Front};
        s.flatbedSource = profile_.flatbed;
        break;
    }
    // Only duplex has two sides. Arrangements 4 to 6 give Sequential, 1 to 3 give Interleaved, and
    // anything else, such as 0, gives Lockstep; arrangement 3 also sets withGap below.
    if (s.sides.size() == 2) {
        const int a = s.arrangement;
        s.layout = (a >= 4 && a <= 6) ? SheetLayout::Sequential
                   : (a >= 1 && a <= 3) ? SheetLayout::Interleaved
                                        : SheetLayout::Lockstep;
    }
    s.jpeg = w.jpeg();
    s.channels = w.colour() ? 3 : 1;
    // Line art, halftone and kind bit 0x004 all give one-bit raw data; otherwise colour gives
    // 24-bit and everything else 8-bit grey.
    s.raw = (w.kind & (image_kind::kLineArt | image_kind::kHalftone | 0x004)) != 0 ? RawFormat::LineArt1
            : w.colour()                                                          ? RawFormat::Rgb24
                                                                                   : RawFormat::Grey8;
    // A bytes-per-line value in the window wins. Otherwise, for 1000 pixels, line art takes (1000
    // + 7) / 8 = 125 bytes, colour 3000 and grey 1000.
    s.bytesPerLine = w.bytesPerLine != 0 ? w.bytesPerLine
                     : s.raw == RawFormat::LineArt1 ? (w.pixels + 7) / 8
                                                    : w.pixels * static_cast<uint32_t>(s.channels);
    // The registered model counts its de-multiplex value in lines.
    s.block = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{profile_.demux} * s.bytesPerLine, 0xFFFFFFFF));
    s.withGap = s.arrangement == 3;
    // The JPEG settings point into this Scanner's quantTables_: luminance first, chrominance
    // kQuantTableSize bytes later.
    s.jpegSettings.luminance = quantTables_.data();
    s.jpegSettings.chrominance = quantTables_.data() + kQuantTableSize;
    s.jpegSettings.ownHeader = profile_.framing == JpegFraming::OwnHeader;
    s.pageCache = pageCache_.get();
    // Subsampling applies only to three-channel pages; variant 1 halves both directions, variant 2
    // only the horizontal, and other variants keep full resolution.
    if (s.channels == 3 && w.variant == 1) {  // 4:2:0
        s.jpegSettings.hSampling = 2;
        s.jpegSettings.vSampling = 2;
    } else if (s.channels == 3 && w.variant == 2) {  // 4:2:2
        s.jpegSettings.hSampling = 2;
    }
    return s;
}

// Reports the declared direction and length without checking them against any state. A zero
// length, or one above 256 MiB, yields None with length 0, and opcodes without data also give
// None.
DataPhase Scanner::PhaseOf(const CommandBlock &b, uint32_t &length) const
{
    length = 0;
    DataPhase phase = DataPhase::None;
    switch (b.opcode()) {
    case opcode::kInquiry:
        // A one-byte allocation length of 0 stands for 256: the host asks
        // for 256 bytes that way when its buffer and the data are that long.
        length = b.allocationLength() == 0 ? 256 : b.allocationLength();
        phase = DataPhase::In;
        break;
    case opcode::kRequestSense:
        length = b.allocationLength();
        phase = DataPhase::In;
        break;
    case opcode::kMediaCheck:
        length = b.allocationLength();
        // Mode 2 is the only media check that sends data to the scanner.
        phase = b.mediaCheckMode() == 2 ? DataPhase::Out : DataPhase::In;
        break;
    case opcode::kSetWindow:
        length = b.windowSize();
        phase = DataPhase::Out;
        break;
    case opcode::kRead:
        length = b.transferSize();
        phase = DataPhase::In;
        break;
    case opcode::kSend:
        length = b.transferSize();
        phase = DataPhase::Out;
        break;
    default:
        break;
    }
    if (length > kMaxDataPhase) {
        length = 0;
        phase = DataPhase::None;
    }
    return length == 0 ? DataPhase::None : phase;
}

Reply Scanner::EchoReply(const CommandBlock &block, uint32_t length)
{
    Reply r;
    r.data.assign(length, 0);
    PutBE(r.data, 0, block.controlId(), 2);
    return r;
}

void Scanner::CheckCondition(Reply &r, uint8_t key, uint16_t code, const std::string &note)
{
    r.status = 2;
    r.sense = SenseBlock::Make(key, code);
    r.note = note;
}

// Only READ and SEND are checked for oversized transfers. A check condition puts the sense on the
// reply, but Execute does not store it in pendingSense_, which is filled only through
// SetPendingSense.
Reply Scanner::Execute(const CommandBlock &block, const Bytes &dataOut)
{
    uint32_t declared = 0;
    PhaseOf(block, declared);
    // For example, a READ declaring 300 MiB fails here with an invalid-field check condition and a
    // host error naming the size.
    const bool tooLarge = (block.opcode() == opcode::kRead || block.opcode() == opcode::kSend) &&
                          block.transferSize() > kMaxDataPhase;
    if (tooLarge) {
        Reply r;
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, "transfer size too large");
        r.hostError = "command " + Hex(block.opcode()) + " declares " + std::to_string(block.transferSize()) +
                      " bytes";
        return r;
    }
    switch (block.opcode()) {
    case opcode::kInquiry:
        return Inquiry(block);
    case opcode::kRequestSense:
        return RequestSense(block);
    case opcode::kMediaCheck:
        return MediaCheck(block);
    case opcode::kSetWindow:
        return SetWindow(dataOut);
    case opcode::kRead:
        return Read(block);
    case opcode::kSend:
        return Send(block, dataOut);
    case opcode::kReserveUnit:
        // Reservation gets a fresh Setup so the feeder sees the current window.
        return feeder_.Reserve(block.unitKind(), window_, Setup());
    case opcode::kReleaseUnit:
        return feeder_.Release(block.unitKind());
    // Clears the pending sense and the window before aborting the feeder. Any note Abort leaves is
    // kept and joined, for example "x; reset", otherwise the note is just "reset".
    case opcode::kReset: {
        Reply r;
        pendingSense_.reset();
        window_ = Window{};
        feeder_.Abort(r.note);
        r.note += (r.note.empty() ? "" : "; ") + std::string("reset");
        return r;
    }
    default: {
        Reply r;
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidCommand, "unknown opcode");
        r.hostError = "unknown opcode " + Hex(block.opcode());
        return r;
    }
    }
}

// The stored inquiry bytes are cut or zero-padded to the requested length, then the first two
// bytes are overwritten with the control id, so inquiry_ bytes 0 and 1 never reach the host.
Reply Scanner::Inquiry(const CommandBlock &block)
{
    uint32_t length = 0;
    PhaseOf(block, length);
    Reply r;
    r.data.assign(length, 0);
    std::copy_n(inquiry_.begin(), std::min<size_t>(length, inquiry_.size()), r.data.begin());
    PutBE(r.data, 0, block.controlId(), 2);
    return r;
}

// Serves the pending sense once: it is cleared here, so a second REQUEST SENSE returns the
// no-sense block. Bytes 0 and 1 keep the control-id echo. A short allocation length truncates the
// copy, while served still records the whole block.
Reply Scanner::RequestSense(const CommandBlock &block)
{
    Reply r = EchoReply(block, block.allocationLength());
    const SenseBlock s = pendingSense_ ? *pendingSense_ : SenseBlock::NoSense();
    pendingSense_.reset();
    for (size_t i = 2; i < kSenseSize && i < r.data.size(); ++i)
        r.data[i] = s.bytes[i];
    r.served = s;
    return r;
}

Reply Scanner::MediaCheck(const CommandBlock &block)
{
    // Mode 2 is a data-out check: no data-in, status 0, only a note.
    if (block.mediaCheckMode() == 2) {
        Reply r;
        r.note = "media check mode 2";
        return r;
    }
    Reply r = EchoReply(block, block.allocationLength());
    // Mode 0 reports the feeder in byte 4 (1 for paper, 0 for empty); the other data-in modes
    // return only the echo and zeros.
    if (block.mediaCheckMode() == 0) {
        const bool paper = feeder_.PaperPresent();
        PutBE(r.data, 4, paper ? 1 : 0, 1);
        r.note = paper ? "paper in the feeder" : "feeder empty";
    }
    return r;
}

// Parses first so that the note describes even a refused window. A refused window leaves window_
// and the feeder untouched; an accepted one replaces window_ and tells the feeder.
Reply Scanner::SetWindow(const Bytes &data)
{
    Reply r;
    const Window w = ParseWindow(data);
    // snprintf cuts the note to 127 characters.
    char note[128];
    std::snprintf(note, sizeof note, "window %ux%u kind %s method %u format %u", w.pixels, w.lines,
                  Hex(w.kind).c_str(), w.method, w.format);
    r.note = note;
    // A page needs pixels; a JPEG page is grey 8-bit or colour 24-bit and
    // at most 65500 pixels wide.
    const bool jpegKind = w.kind == image_kind::kGrey8 || w.kind == image_kind::kColour24;
    if (w.pixels == 0 || (w.jpeg() && (!jpegKind || w.pixels > 65500))) {
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, r.note + ": not a window the scanner scans");
        return r;
    }
    window_ = w;
    feeder_.WindowSet();
    return r;
}

// Byte 2 is 1 and byte 3 is 4 plus the table size; the tables follow from byte 4, cut to the
// transfer size.
Reply Scanner::ReadJpegTables(const CommandBlock &block)
{
    Reply r = EchoReply(block, block.transferSize());
    PutBE(r.data, 2, 1, 1);
    PutBE(r.data, 3, 4 + quantTables_.size(), 1);
    for (size_t i = 0; i < quantTables_.size() && 4 + i < r.data.size(); ++i)
        r.data[4 + i] = quantTables_[i];
    r.note = "JPEG tables read";
    return r;
}

// Needs at least 4 + 2 * kQuantTableSize bytes, with no zero among the table bytes after the
// 4-byte header. Bytes 0 to 3 and any extra bytes are not examined, and a refused SEND keeps the
// old tables.
Reply Scanner::SendJpegTables(const Bytes &data)
{
    Reply r;
    const size_t size = 4 + 2 * kQuantTableSize;
    const bool valid = data.size() >= size &&
                       std::none_of(data.begin() + 4, data.begin() + static_cast<std::ptrdiff_t>(size),
                                    [](uint8_t v) { return v == 0; });
    if (!valid) {
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, "JPEG tables refused");
        return r;
    }
    quantTables_.assign(data.begin() + 4, data.begin() + static_cast<std::ptrdiff_t>(size));
    r.note = "JPEG tables kept";
    return r;
}

// Image, background and JPEG-table reads are handled before profile replies, so the profile cannot
// override them; every other type may be answered from the profile.
Reply Scanner::Read(const CommandBlock &block)
{
    const uint16_t type = block.dataType();
    const uint32_t length = block.transferSize();
    if (type == kImage)
        return feeder_.ImageRead(length, Setup());
    if (type == kBackground)
        return feeder_.BackgroundRead(length, Setup(), inquiry_);
    if (type == kJpegTables)
        return ReadJpegTables(block);
    // Types without an echo get a zero-filled buffer of the full length instead.
    Reply r = EchoesControlId(type) ? EchoReply(block, length) : Reply{};
    if (!EchoesControlId(type))
        r.data.assign(length, 0);

    // A profile reply takes priority over the built-in data for its type: its bytes are placed
    // from its offset, and any that fall past the transfer length are dropped.
    const auto given = profile_.replies.find(type);
    if (given != profile_.replies.end()) {
        for (size_t i = 0; i < given->second.bytes.size(); ++i) {
            if (given->second.offset + i < r.data.size())
                r.data[given->second.offset + i] = given->second.bytes[i];
        }
        r.note = "reply from the profile";
        return r;
    }

    // The record is copied from byte 2 on, so the control-id echo stays in bytes 0 and 1.
    if (type == kNvmRecord) {
        const Bytes rec = nvm_.Record();
        for (size_t i = 2; i < rec.size() && i < r.data.size(); ++i)
            r.data[i] = rec[i];
    } else if (type >= kNvmFirstTag && type <= kNvmLastTag) {
        Bytes value;
        // Types 0x100 to 0x10B map to tags 1 to 12, so 0x103 is tag 4; the value starts at byte 4.
        if (!nvm_.ReadTag(type - kNvmFirstTag + 1, value)) {
            CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, "no such NVM tag");
            return r;
        }
        for (size_t i = 0; i < value.size() && 4 + i < r.data.size(); ++i)
            r.data[4 + i] = value[i];
    } else if (type == kLamp) {
        // With a warm-up delay, the first lamp READ only starts the clock and reports the current
        // state; a later READ at or after the deadline switches the lamp on. With a 500 ms delay,
        // reads at 0 ms and 300 ms report the old state and one at 600 ms reports 1. Once on, the
        // lamp stays on.
        if (lamp_ != 1 && profile_.lampReadyAfterMs > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (!lampReadyAt_)
                lampReadyAt_ = now + std::chrono::milliseconds(profile_.lampReadyAfterMs);
            else if (now >= *lampReadyAt_)
                lamp_ = 1;
        }
        PutBE(r.data, 4, lamp_, 1);
    } else if (type == kDuplexArrangement) {
        // Byte 4 holds the arrangement and bytes 5 and 6 the de-multiplex value.
        PutBE(r.data, 4, profile_.duplexArrangement, 1);
        PutBE(r.data, 5, profile_.demux, 2);
    } else if (type == kCalibrationHeader) {
        // With calibration, the header holds the width, sample size and lines, 0 at byte 8, the
        // flags, and three two-byte targets at bytes 13, 15 and 17.
        if (profile_.calibration) {
            const CalibrationSpec &c = *profile_.calibration;
            PutBE(r.data, 4, c.width, 2);
            PutBE(r.data, 6, c.bytesPerSample, 1);
            PutBE(r.data, 7, c.lines, 1);
            PutBE(r.data, 8, 0, 1);
            PutBE(r.data, 9, c.flags, 1);
            for (size_t i = 0; i < 3; ++i)
                PutBE(r.data, 13 + 2 * i, c.target[i], 2);
        } else {
            PutBE(r.data, 8, kNoCalibrationNeeded, 1);
        }
    } else if (type == kGreyCalibration || type == kColourCalibration) {
        // 5 leading bytes, then samples, two-byte ones least significant first.
        const uint8_t bytes = profile_.calibration ? profile_.calibration->bytesPerSample : 1;
        // Bytes 0 to 4 keep the echo and zeros. kCalibrationSample is 51200, with low byte 0 and
        // high byte 200, so two-byte samples read 0, 200, 0, 200 from byte 5, and one-byte samples
        // are all 200.
        for (size_t i = 5; i < r.data.size(); ++i)
            r.data[i] = bytes == 2 ? static_cast<uint8_t>((i - 5) % 2 == 0 ? kCalibrationSample & 0xFF
                                                                              : kCalibrationSample >> 8)
                                   : static_cast<uint8_t>(kCalibrationSample >> 8);
    } else if (type == kRawData || type == kUltrasonicRawData) {
        // Fills a counting pattern, with byte i holding i modulo 256; 0x9A starts at byte 0
        // because it has no echo, 0x9C at byte 2.
        for (size_t i = EchoesControlId(type) ? 2 : 0; i < r.data.size(); ++i)
            r.data[i] = static_cast<uint8_t>(i);
    } else if (type == kPageInformation) {
        // Describes the page the feeder last produced, with its fields at offsets 4 to 25.
        const PageInfo p = feeder_.lastPage();
        PutBE(r.data, 4, p.width, 4);
        PutBE(r.data, 8, p.height, 4);
        PutBE(r.data, 12, p.imageSize, 4);
        PutBE(r.data, 16, p.restartInterval, 2);
        PutBE(r.data, 18, p.bytesPerLine, 4);
        PutBE(r.data, 22, p.modeBits, 4);
    } else if (type == 0x9D || type == 0xE0 || type == 0xE1 || type == 0xE2 || type == 0x99 || type == 0x6D ||
               type == 0x42) {
        // Tagged values, control replies and page information: zeros
        // unless the profile gives them.
    } else {
        // An unknown type still carries the zeroed buffer, but with status 2.
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField,
                       "READ of unknown data type " + Hex(type));
    }
    return r;
}

// Each branch either notes what was taken or sets a check condition; JPEG tables and host images
// return through their own handlers.
Reply Scanner::Send(const CommandBlock &block, const Bytes &data)
{
    const uint16_t type = block.dataType();
    Reply r;
    if (type == kNvmWrite) {
        if (!nvm_.WriteWhole(data, r.note))
            CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, r.note);
    } else if (type >= kNvmFirstTag && type <= kNvmLastTag) {
        // Tag numbering matches READ: 0x100 is tag 1.
        if (!nvm_.WriteTag(type - kNvmFirstTag + 1, data, r.note))
            CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, r.note);
    } else if (type == kJpegTables) {
        return SendJpegTables(data);
    } else if (type == kHostImageInfo) {
        return SendHostImageInfo(data);
    } else if (type == kImage) {
        return SendHostImage(data);
    } else if (type == kLamp) {
        // Only bytes 2 to 4 equal to 1, 5, 1 are understood. They switch the lamp on at once, with
        // no warm-up, and nothing here switches it off.
        const bool switchOn = data.size() >= 5 && data[2] == 1 && data[3] == 5 && data[4] == 1;
        if (switchOn) {
            lamp_ = 1;
            r.note = "lamp switched on";
        } else {
            CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, "lamp block not understood");
        }
    } else if (AcceptedSend(type)) {
        // Accepted types are acknowledged by a note only.
        r.note = "SEND " + Hex(type) + " accepted";
    } else {
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, "SEND of unknown data type " + Hex(type));
    }
    return r;
}

// The scanner processes 8-bit grey and 24-bit colour images; it returns
// them unchanged, on the page the window describes.
Reply Scanner::SendHostImageInfo(const Bytes &data)
{
    // All three checks must pass: an exact 36-byte size with 100 and 36 at bytes 2 and 3, a mode
    // of 0x010 (one channel) or 0x080 (three), and a size equal to width × height × channels. For
    // example, a 100 × 50 colour image must declare 15000 bytes.
    Reply r;
    const uint32_t modeBits = static_cast<uint32_t>(GetBE(data, 4, 4));
    const uint64_t width = GetBE(data, 8, 4);
    const uint64_t height = GetBE(data, 12, 4);
    const uint64_t size = GetBE(data, 16, 4);
    const int channels = modeBits == kHostImageGrey8 ? 1 : modeBits == kHostImageColour24 ? 3 : 0;
    std::string problem;
    if (data.size() != kHostImageInfoSize || data[2] != kHostImageInfoKind || data[3] != kHostImageInfoSize)
        problem = "host image description not understood";
    else if (channels == 0)
        problem = "host image kind " + Hex(modeBits) + " not processed";
    else if (width == 0 || height == 0 || size != width * height * static_cast<uint64_t>(channels))
        problem = "host image of " + std::to_string(width) + " x " + std::to_string(height) + " cannot have " +
                  std::to_string(size) + " bytes";
    if (!problem.empty()) {
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField, problem);
        return r;
    }
    Picture p;
    p.width = static_cast<uint32_t>(width);
    p.height = static_cast<uint32_t>(height);
    p.channels = channels;
    // A new description replaces any earlier one that has not yet been followed by its image.
    hostImage_ = std::move(p);
    r.note = "host image of " + std::to_string(width) + " x " + std::to_string(height) + " announced";
    return r;
}

// Takes the pixels only after a matching description. A wrong-sized image leaves the description
// in place for another try; success consumes it.
Reply Scanner::SendHostImage(const Bytes &data)
{
    Reply r;
    if (!hostImage_) {
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField,
                       "image SEND without a description (SEND 0x9A)");
        return r;
    }
    const Picture &p = *hostImage_;
    const uint64_t expected = uint64_t{p.width} * p.height * static_cast<uint64_t>(p.channels);
    if (data.size() != expected) {
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField,
                       "host image of " + std::to_string(data.size()) + " bytes, " + std::to_string(expected) +
                           " announced");
        return r;
    }
    // Moving out of the optional leaves it engaged, so the reset is needed for the next image SEND
    // to require a new description.
    auto picture = std::make_shared<Picture>(std::move(*hostImage_));
    hostImage_.reset();
    // The pixel bytes are copied from the data phase before the feeder takes ownership of the
    // picture.
    picture->pixels = data;
    feeder_.HostImage(std::move(picture));
    r.note = "host image taken";
    return r;
}

}  // namespace vscan
