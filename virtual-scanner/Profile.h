// The configuration of the virtual bus: which scanners are attached, how
// each one identifies itself, what it answers, the paper in its feeder and
// the faults and page events to stage. Built from the defaults or from a
// profile text (ProfileParser.h); README.md describes the text format.
#pragma once

#include "Bytes.h"
#include "Sense.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vscan {

// How a JPEG page travels: entropy-coded data only (the host adds the
// header), or with the scanner's own header in the first transfer.
enum class JpegFraming { EntropyOnly, OwnHeader };

// How a side's page ends when its last byte has been sent.
enum class PageEnd { Page, Multifeed, Blank, EndOfFile };

// Where a scripted sheet event happens.
enum class EventPlace {
    Front,    // at the n-th image READ that carries front-side data
    Rear,     // at the n-th image READ that carries rear-side data
    Reserve,  // at the RESERVE UNIT that feeds the sheet
    Release,  // at the RELEASE UNIT that ejects the sheet
};

struct SheetEvent {
    EventPlace place = EventPlace::Front;
    uint32_t transfer = 0;  // 1-based, Front and Rear only
    bool stall = false;     // nothing arrives: the host's read times out
    uint8_t key = 0;        // otherwise: a check condition with this sense
    uint16_t code = 0;
    std::string name;       // for the transcript
};

struct Picture;

struct SideSpec {
    std::string source = "pattern";    // "pattern", "flat:V", "flat:R,G,B" or a PNM file
    std::shared_ptr<const Picture> picture;  // an image the host sent: used instead of source
    std::vector<uint32_t> eofLines;    // split the page at these lines (end of file)
    PageEnd end = PageEnd::Page;
};

struct SheetSpec {
    SideSpec front;
    SideSpec rear;
    uint32_t length = 3300;  // 1/300 inch; used when the window gives no line count
    std::vector<SheetEvent> events;
};

// A calibration the scanner asks for: READ 0x60 then says one is needed
// and READ 0x61/0x62 deliver samples.
struct CalibrationSpec {
    uint16_t width = 0;          // W, pixels per line
    uint8_t bytesPerSample = 1;  // B
    uint8_t lines = 0;           // L
    uint16_t target[3] = {0, 0, 0};
    uint8_t flags = 0;           // header byte 9
};

// A reply the profile gives for a READ data type: bytes placed at offset.
struct ReplySpec {
    size_t offset = 2;
    Bytes bytes;
};

struct ScannerProfile {
    // Bus and descriptors.
    std::string bus = "001";
    std::string device;  // file name; default 005, 006, ... by position
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string serial;  // default SN0001, SN0002, ... by position
    std::string manufacturer = "QTX";
    std::string productName = "QTX Virtual Scanner";
    bool interruptEndpoint = true;
    uint8_t bulkAttributes = 0x02;
    // Opening steps that fail, with the errno they fail with (0: they work).
    int failOpen = 0;
    int failSetConfiguration = 0;
    int failClaimInterface = 0;
    int appearsAfter = 0;  // hidden from this many usb_find_devices calls

    // INQUIRY.
    std::string inquiryVendor = "QTX";
    std::string inquiryModel = "Virtual Scanner";
    std::string inquiryFirmware = "1.00";
    std::optional<uint16_t> inquiryLength;
    std::vector<std::pair<size_t, Bytes>> inquiryBytes;  // byte overrides, applied last

    // Non-volatile memory.
    int nvmVersion = 2;
    std::optional<uint16_t> nvmStatedSize;
    bool nvmIgnoresWrites = false;
    std::vector<std::pair<size_t, Bytes>> nvmBytes;  // overrides in the read layout

    // Other replies.
    uint8_t lamp = 1;  // READ 0xA0 byte 4: 0 off, 1 on, other not ready
    uint32_t lampReadyAfterMs = 0;  // a lamp not on comes on this long after the first lamp READ (0: never)
    std::optional<CalibrationSpec> calibration;
    std::map<uint16_t, ReplySpec> replies;

    // Scanning.
    uint8_t duplexArrangement = 4;
    uint16_t demux = 16;
    JpegFraming framing = JpegFraming::EntropyOnly;
    int jpegQuality = 75;          // the scanner's own tables
    bool endOnNextRead = false;    // a page ending on a transfer boundary ends on the next READ
    std::string flatbed = "pattern";
    bool pageCache = false;        // encode each distinct JPEG page once (PageCache.h)
    std::vector<SheetSpec> sheets;
};

// A per-command fault: which commands it hits and what it does to them.
struct FaultRule {
    int scanner = -1;   // profile position, -1 any
    int opcode = -1;    // -1 any
    int dataType = -1;  // READ/SEND bytes 3-4, -1 any
    int nth = 1;        // the n-th matching command; 0 every one
    int times = 1;      // how many commands it hits from the n-th on (nth > 0)
    std::optional<uint8_t> status;
    bool wrongIdInData = false;
    bool wrongIdInStatus = false;
    uint32_t shortBy = 0;  // bytes missing from the data phase
    std::optional<SenseBlock> sense;
    bool stall = false;
    uint32_t delayMs = 0;  // the data and status come this much later
    bool atWaitEnd = false;  // the data and status come as the host's first wait for them ends
    std::string text;  // the rule as given, for the transcript
};

// The product id a profile gives its scanners when it names none.
uint16_t DefaultProduct();

struct Profile {
    uint32_t chunk = 0;        // largest piece of a data phase per bulk read, 0 no limit
    uint32_t waitCapMs = 100;  // how long a read "without limit" waits before giving up
    double rate = 0;           // image bytes per second, 0 unlimited
    std::string transcriptPath;
    uint16_t product = DefaultProduct();  // product id of every scanner that names none
    std::vector<ScannerProfile> scanners;
    std::vector<FaultRule> faults;
};

// The defaults: one scanner at 001:005 with the build's ids and serial
// SN0001, one sheet in the feeder.
Profile DefaultProfile();

// A scanner with every default filled in for its position on the bus,
// with the given product id.
ScannerProfile DefaultScanner(size_t position, uint16_t product);

}  // namespace vscan
