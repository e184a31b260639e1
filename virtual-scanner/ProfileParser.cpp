// Profile text: "key = value" lines, "#" comments, and the sections
// [scanner], [sheet N] and [fault]. Values are checked here so that a typo
// fails the load with its line number instead of changing the scanner in
// an unexpected way.
#include "ProfileParser.h"

#include "Inquiry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vscan {
namespace {

// Thrown by every value check in this file. ParseProfile and ParseFaultRule catch it and turn its
// text into their error string.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Removes blanks, tabs and line ends from both ends. An all-blank string gives an empty one.
std::string Trim(const std::string &s)
{
    const char *ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Decimal, or hexadecimal with "0x"; leading zeros stay decimal ("005").
uint64_t Number(const std::string &text, uint64_t max)
{
    // The value is trimmed first, so blanks around a number are allowed.
    const std::string s = Trim(text);
    if (s.empty())
        throw ParseError("a number is missing");
    int base = 10;
    size_t start = 0;
    // Hex needs at least one digit after '0x': '0x' alone stays decimal and then fails at the 'x'.
    // '0x1F' gives 31 and '005' gives 5.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        start = 2;
    }
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str() + start, &end, base);
    // strtoull accepts a sign and would wrap '-1' to a huge value, so signs are refused here.
    // errno catches values beyond unsigned long long, and the end pointer refuses trailing text
    // such as '12ab'.
    if (errno != 0 || end == s.c_str() + start || *end != '\0' || s[start] == '-' || s[start] == '+')
        throw ParseError("'" + s + "' is not a number");
    // The limit each caller passes fits the field it casts into, so the narrowing casts after a
    // call keep the value.
    if (v > max)
        throw ParseError("'" + s + "' is larger than " + std::to_string(max));
    return v;
}

// A text value; surrounding double quotes keep leading or trailing blanks.
std::string Text(const std::string &text)
{
    // Quotes come off only when both ends have one. There are no escapes, so a quote inside the
    // text stays as it is.
    const std::string s = Trim(text);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

bool YesNo(const std::string &text)
{
    // Only these exact lower-case words are accepted, so 'Yes' fails.
    const std::string s = Trim(text);
    if (s == "yes" || s == "on" || s == "true" || s == "1")
        return true;
    if (s == "no" || s == "off" || s == "false" || s == "0")
        return false;
    throw ParseError("'" + s + "' is not yes or no");
}

// Numbers 0-255 separated by blanks, or one "quoted text".
Bytes ByteList(const std::string &text)
{
    const std::string s = Trim(text);
    // Quoted text gives the bytes of its characters as they stand, so '"AB"' is 0x41 0x42. '""'
    // gives no bytes without an error, while an empty unquoted list fails below.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return Bytes(s.begin() + 1, s.end() - 1);
    Bytes out;
    for (const std::string &w : Words(s))
        out.push_back(static_cast<uint8_t>(Number(w, 0xFF)));
    if (out.empty())
        throw ParseError("no bytes given");
    return out;
}

// "name[123]" -> 123; false when key is not of that form.
bool IndexedKey(const std::string &key, const std::string &name, size_t &index)
{
    // There must be at least one character between the brackets. 'nvm[]' is not an indexed key and
    // falls through to the caller's next check.
    if (key.size() < name.size() + 3 || key.compare(0, name.size(), name) != 0 || key[name.size()] != '[' ||
        key.back() != ']')
        return false;
    // Once the form matches, a bad index throws instead of returning false: 'nvm[x]' is an error,
    // and 'nvm[16]' gives 16.
    index = static_cast<size_t>(Number(key.substr(name.size() + 1, key.size() - name.size() - 2), 0xFFFF));
    return true;
}

SenseBlock SenseFromWords(const std::vector<std::string> &w, size_t from)
{
    // Reads the words from 'from' on: either one condition name, or a sense key 0-15 and a
    // combined ASC/ASCQ up to 0xFFFF.
    if (w.size() <= from)
        throw ParseError("a condition or a sense key and code is missing");
    uint8_t key = 0;
    uint16_t code = 0;
    // A name that LookupCondition knows must stand alone; otherwise exactly two numbers are
    // required.
    if (LookupCondition(w[from], key, code)) {
        if (w.size() != from + 1)
            throw ParseError("unexpected words after '" + w[from] + "'");
    } else {
        if (w.size() != from + 2)
            throw ParseError("'" + w[from] + "' is not a known condition (or give: <key> <asc/ascq>)");
        key = static_cast<uint8_t>(Number(w[from], 0x0F));
        code = static_cast<uint16_t>(Number(w[from + 1], 0xFFFF));
    }
    return SenseBlock::Make(key, code);
}

// Names match without regard to case, so 'read' gives 0xA8. Anything else must be an opcode number
// 0-255.
int Opcode(const std::string &text)
{
    static const struct {
        const char *name;
        int opcode;
    } kNames[] = {{"REQUEST-SENSE", 0xE3}, {"MEDIA-CHECK", 0xE8}, {"INQUIRY", 0xE2}, {"RESERVE", 0xE6},
                  {"RELEASE", 0xE7},       {"SET-WINDOW", 0xE4},  {"READ", 0xA8},    {"SEND", 0xAA},
                  {"RESET", 0xFF}};
    const std::string s = Trim(text);
    for (const auto &n : kNames) {
        if (strcasecmp(s.c_str(), n.name) == 0)
            return n.opcode;
    }
    return static_cast<int>(Number(s, 0xFF));
}

PageEnd PageEndValue(const std::string &text)
{
    const std::string s = Trim(text);
    if (s == "page" || s == "end-of-page")
        return PageEnd::Page;
    if (s == "multifeed" || s == "end-of-page-multifeed")
        return PageEnd::Multifeed;
    if (s == "blank" || s == "blank-page")
        return PageEnd::Blank;
    if (s == "end-of-file")
        return PageEnd::EndOfFile;
    throw ParseError("'" + s + "' is not page, multifeed, blank or end-of-file");
}

SheetEvent EventValue(const std::string &text)
{
    // The grammar is a place (front N, rear N, reserve or release), then either 'stall' alone, or
    // an optional word 'sense' followed by a sense.
    const std::vector<std::string> w = Words(text);
    if (w.empty())
        throw ParseError("an event needs a place and a condition");
    SheetEvent e;
    size_t next = 1;
    if (w[0] == "front" || w[0] == "rear") {
        e.place = w[0] == "front" ? EventPlace::Front : EventPlace::Rear;
        if (w.size() < 2)
            throw ParseError("'" + w[0] + "' needs the number of the image READ");
        e.transfer = static_cast<uint32_t>(Number(w[1], 0xFFFFFFFF));
        if (e.transfer == 0)
            throw ParseError("image READs are counted from 1");
        next = 2;
    } else if (w[0] == "reserve") {
        e.place = EventPlace::Reserve;
    } else if (w[0] == "release") {
        e.place = EventPlace::Release;
    } else {
        throw ParseError("'" + w[0] + "' is not front, rear, reserve or release");
    }
    // A stall carries no sense, so nothing may follow it.
    if (w.size() > next && w[next] == "stall") {
        if (w.size() != next + 1)
            throw ParseError("unexpected words after 'stall'");
        e.stall = true;
        e.name = "stall";
        return e;
    }
    // The name is the words after the place, taken before 'sense' is skipped. 'front 3 sense 3
    // 0x3A00' gets name 'sense 3 0x3A00', transfer 3, key 3 and code 0x3A00.
    for (size_t i = next; i < w.size(); ++i)
        e.name += (i == next ? "" : " ") + w[i];
    if (w.size() > next && w[next] == "sense")
        ++next;
    const SenseBlock s = SenseFromWords(w, next);
    e.key = s.key();
    e.code = s.code();
    return e;
}

std::vector<uint32_t> LineList(const std::string &text)
{
    std::vector<uint32_t> out;
    // previous starts at 0, so the first line must be at least 1 and each later one larger. '100
    // 200' is accepted, but '100 100' and '0' are not. An empty value gives an empty list.
    uint32_t previous = 0;
    for (const std::string &w : Words(text)) {
        const uint32_t v = static_cast<uint32_t>(Number(w, 0xFFFFFFFF));
        if (v <= previous)
            throw ParseError("end-of-file lines must be above 0 and increase");
        out.push_back(v);
        previous = v;
    }
    return out;
}

// Global keys can only come before the first section header, because no header returns to the
// global section. So 'product' is set before any scanner is built from it, and 'scanners' is only
// recorded for ParseProfile to apply at the end.
void GlobalKey(Profile &p, const std::string &key, const std::string &value, int &defaultScanners)
{
    if (key == "chunk")
        p.chunk = static_cast<uint32_t>(Number(value, 0xFFFFFFFF));
    else if (key == "wait-cap-ms")
        p.waitCapMs = static_cast<uint32_t>(Number(value, 600000));
    else if (key == "rate")
        p.rate = static_cast<double>(Number(value, 0xFFFFFFFFFFull));
    else if (key == "transcript")
        p.transcriptPath = Text(value);
    else if (key == "scanners")
        defaultScanners = static_cast<int>(Number(value, 64));
    else if (key == "product")
        p.product = static_cast<uint16_t>(Number(value, 0xFFFF));
    else
        throw ParseError("unknown setting '" + key + "'");
}

void ScannerKey(ScannerProfile &s, const std::string &key, const std::string &value)
{
    size_t index = 0;
    if (key == "bus" || key == "device") {
        const std::string v = Trim(value);
        // Bus and device are kept as digit text, not numbers, so the leading zeros in '005'
        // survive. The check refuses anything but 1-32 digits.
        if (v.empty() || v.size() > 32 || v.find_first_not_of("0123456789") != std::string::npos)
            throw ParseError("'" + v + "' is not a bus or device number such as 001");
        (key == "bus" ? s.bus : s.device) = v;
    } else if (key == "vendor") {
        s.vendor = static_cast<uint16_t>(Number(value, 0xFFFF));
    } else if (key == "product") {
        s.product = static_cast<uint16_t>(Number(value, 0xFFFF));
    } else if (key == "serial") {
        s.serial = Text(value);
    } else if (key == "manufacturer") {
        s.manufacturer = Text(value);
    } else if (key == "product-name") {
        s.productName = Text(value);
    } else if (key == "interrupt-endpoint") {
        s.interruptEndpoint = YesNo(value);
    } else if (key == "bulk-attributes") {
        s.bulkAttributes = static_cast<uint8_t>(Number(value, 0xFF));
    } else if (key == "fail") {
        // Each word is a step, optionally followed by ':ERRNO', and the words are applied in turn.
        // 'open claim-interface:EIO' sets open to EACCES and claim-interface to EIO, and a
        // repeated step keeps its last errno.
        for (const std::string &w : Words(value)) {
            // step or step:ERRNO; each step has the errno a real bus gives most
            const size_t colon = w.find(':');
            const std::string step = w.substr(0, colon);
            const std::string name = colon == std::string::npos ? "" : w.substr(colon + 1);
            const struct {
                const char *name;
                int value;
            } errnos[] = {{"EACCES", EACCES}, {"EPERM", EPERM}, {"EBUSY", EBUSY}, {"EIO", EIO}, {"ENODEV", ENODEV}};
            int error = 0;
            for (const auto &e : errnos)
                if (name == e.name)
                    error = e.value;
            // An empty name after the colon ('open:') falls back to the step's default, while an
            // unknown name fails.
            if (!name.empty() && error == 0)
                throw ParseError("'" + name + "' is not EACCES, EPERM, EBUSY, EIO or ENODEV");
            if (step == "open")
                s.failOpen = error != 0 ? error : EACCES;
            else if (step == "set-configuration")
                s.failSetConfiguration = error != 0 ? error : EBUSY;
            else if (step == "claim-interface")
                s.failClaimInterface = error != 0 ? error : EBUSY;
            else
                throw ParseError("'" + step + "' is not open, set-configuration or claim-interface");
        }
    } else if (key == "appears-after") {
        s.appearsAfter = static_cast<int>(Number(value, 1000000));
    } else if (key == "inquiry.vendor") {
        s.inquiryVendor = Text(value);
    } else if (key == "inquiry.model") {
        s.inquiryModel = Text(value);
    } else if (key == "inquiry.firmware") {
        s.inquiryFirmware = Text(value);
    } else if (key == "inquiry.length") {
        s.inquiryLength = static_cast<uint16_t>(Number(value, 0xFFFF));
    } else if (key == "inquiry.version") {
        // Acts like an override of INQUIRY byte 2 with one value.
        s.inquiryBytes.push_back({2, Bytes{static_cast<uint8_t>(Number(value, 0xFF))}});
    } else if (IndexedKey(key, "inquiry", index)) {
        const Bytes bytes = ByteList(value);
        // The index plus the byte count must not pass the INQUIRY size, so 'inquiry[4] = 1 2'
        // covers bytes 4 and 5.
        if (index + bytes.size() > inquiry::kMaxSize)
            throw ParseError("INQUIRY data ends at byte " + std::to_string(inquiry::kMaxSize));
        s.inquiryBytes.push_back({index, bytes});
    } else if (key == "nvm.version") {
        // The limit of 2 plus the zero check leaves only 1 or 2.
        const uint64_t v = Number(value, 2);
        if (v == 0)
            throw ParseError("the NVM version is 1 or 2");
        s.nvmVersion = static_cast<int>(v);
    } else if (key == "nvm.size") {
        s.nvmStatedSize = static_cast<uint16_t>(Number(value, 0xFFFF));
    } else if (key == "nvm.ignore-writes") {
        s.nvmIgnoresWrites = YesNo(value);
    } else if (IndexedKey(key, "nvm", index)) {
        s.nvmBytes.push_back({index, ByteList(value)});
    } else if (key == "lamp") {
        const std::string v = Trim(value);
        // The words map to 1, 0 and 2; any other value is taken as the raw byte.
        s.lamp = v == "on" ? 1 : v == "off" ? 0 : v == "not-ready" ? 2 : static_cast<uint8_t>(Number(v, 0xFF));
    } else if (key == "lamp-ready-after-ms") {
        s.lampReadyAfterMs = static_cast<uint32_t>(Number(value, 0xFFFFFFFF));
    } else if (key == "calibration") {
        const std::vector<std::string> w = Words(value);
        // Six words without flags, seven with them. Bytes per sample is limited to 2, and zero is
        // refused after all the numbers are read.
        if (w.size() != 6 && w.size() != 7)
            throw ParseError("calibration needs: width bytes-per-sample lines target1 target2 target3 [flags]");
        CalibrationSpec c;
        c.width = static_cast<uint16_t>(Number(w[0], 0xFFFF));
        c.bytesPerSample = static_cast<uint8_t>(Number(w[1], 2));
        c.lines = static_cast<uint8_t>(Number(w[2], 0xFF));
        for (int i = 0; i < 3; ++i)
            c.target[i] = static_cast<uint16_t>(Number(w[3 + static_cast<size_t>(i)], 0xFFFF));
        if (w.size() == 7)
            c.flags = static_cast<uint8_t>(Number(w[6], 0xFF));
        if (c.bytesPerSample == 0)
            throw ParseError("a calibration sample has 1 or 2 bytes");
        s.calibration = c;
    } else if (key.compare(0, 6, "reply.") == 0) {
        // The data type is the number after 'reply.', so 'reply.0x60' sets type 0x60. A later line
        // for the same type replaces the earlier reply.
        const uint16_t type = static_cast<uint16_t>(Number(key.substr(6), 0xFFFF));
        ReplySpec r;
        // Raw-data types carry no control-id echo, so their bytes start at 0.
        r.offset = (type == 0x9A || type == 0x9B) ? 0 : 2;
        std::string v = Trim(value);
        // An '@N' before the bytes overrides the offset, so '@4 1 2' puts bytes 1 and 2 at offset
        // 4. The bytes after the blank are trimmed again by ByteList.
        if (!v.empty() && v[0] == '@') {
            const size_t blank = v.find_first_of(" \t");
            if (blank == std::string::npos)
                throw ParseError("'@offset' must be followed by bytes");
            r.offset = static_cast<size_t>(Number(v.substr(1, blank - 1), 0xFFFF));
            v = v.substr(blank);
        }
        r.bytes = ByteList(v);
        s.replies[type] = r;
    } else if (key == "duplex-arrangement") {
        s.duplexArrangement = static_cast<uint8_t>(Number(value, 0xFF));
    } else if (key == "demux") {
        s.demux = static_cast<uint16_t>(Number(value, 0xFFFF));
    } else if (key == "framing") {
        const std::string v = Trim(value);
        if (v == "entropy")
            s.framing = JpegFraming::EntropyOnly;
        else if (v == "header")
            s.framing = JpegFraming::OwnHeader;
        else
            throw ParseError("framing is entropy or header");
    } else if (key == "jpeg-quality") {
        const uint64_t q = Number(value, 100);
        if (q == 0)
            throw ParseError("jpeg-quality is 1 to 100");
        s.jpegQuality = static_cast<int>(q);
    } else if (key == "page-end-on-boundary") {
        const std::string v = Trim(value);
        if (v == "same")
            s.endOnNextRead = false;
        else if (v == "next")
            s.endOnNextRead = true;
        else
            throw ParseError("page-end-on-boundary is same or next");
    } else if (key == "flatbed") {
        s.flatbed = Trim(value);
    } else if (key == "page-cache") {
        s.pageCache = YesNo(value);
    } else if (key == "sheets") {
        // Resizes the list to the count given, and 0 is allowed. A later [sheet N] with N above
        // the count grows the list again.
        s.sheets.resize(static_cast<size_t>(Number(value, 100000)));
    } else {
        throw ParseError("unknown scanner setting '" + key + "'");
    }
}

void SheetKey(SheetSpec &sheet, const std::string &key, const std::string &value)
{
    // Page sources are stored as text with no check here. 'front.eof' and 'rear.eof' replace any
    // earlier list, while each 'event' line adds one more event.
    if (key == "front")
        sheet.front.source = Trim(value);
    else if (key == "rear")
        sheet.rear.source = Trim(value);
    else if (key == "length")
        sheet.length = static_cast<uint32_t>(Number(value, 1000000));
    else if (key == "front.eof")
        sheet.front.eofLines = LineList(value);
    else if (key == "rear.eof")
        sheet.rear.eofLines = LineList(value);
    else if (key == "front.end")
        sheet.front.end = PageEndValue(value);
    else if (key == "rear.end")
        sheet.rear.end = PageEndValue(value);
    else if (key == "event")
        sheet.events.push_back(EventValue(value));
    else
        throw ParseError("unknown sheet setting '" + key + "'");
}

void FaultKey(FaultRule &f, const std::string &key, const std::string &value)
{
    if (key == "scanner") {
        // Profile positions go up to 64, the same limit as 'scanners'.
        f.scanner = static_cast<int>(Number(value, 64));
    } else if (key == "command") {
        f.opcode = Opcode(value);
    } else if (key == "type") {
        f.dataType = static_cast<int>(Number(value, 0xFFFF));
    } else if (key == "nth") {
        f.nth = static_cast<int>(Number(value, 1000000));
    } else if (key == "times") {
        f.times = static_cast<int>(Number(value, 1000000));
    } else if (key == "status") {
        f.status = static_cast<uint8_t>(Number(value, 0xFF));
    } else if (key == "wrong-id") {
        // Either word or both may be given, in any order.
        for (const std::string &w : Words(value)) {
            if (w == "data")
                f.wrongIdInData = true;
            else if (w == "status")
                f.wrongIdInStatus = true;
            else
                throw ParseError("wrong-id is data and/or status");
        }
    } else if (key == "short") {
        f.shortBy = static_cast<uint32_t>(Number(value, 0xFFFFFFFF));
    } else if (key == "sense") {
        // 'sense' and 'sense-bytes' write the same field, so the later line wins.
        f.sense = SenseFromWords(Words(value), 0);
    } else if (key == "sense-bytes") {
        const Bytes b = ByteList(value);
        if (b.size() > kSenseSize)
            throw ParseError("a sense block has 44 bytes");
        // The given bytes overwrite the start of a default SenseBlock, and the rest keep its
        // defaults.
        SenseBlock s;
        for (size_t i = 0; i < b.size(); ++i)
            s.bytes[i] = b[i];
        f.sense = s;
    } else if (key == "stall") {
        f.stall = YesNo(value);
    } else if (key == "delay-ms") {
        f.delayMs = static_cast<uint32_t>(Number(value, 3600000));
    } else if (key == "at-wait-end") {
        f.atWaitEnd = YesNo(value);
    } else {
        throw ParseError("unknown fault setting '" + key + "'");
    }
}

enum class Section { Global, Scanner, Sheet, Fault };

// Splits "key = value"; throws when there is no "=".
void SplitLine(const std::string &line, std::string &key, std::string &value)
{
    // Splits at the first '=', so a value may itself contain '='.
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        throw ParseError("expected 'key = value'");
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    if (key.empty())
        throw ParseError("a key is missing before '='");
}

std::string StripComment(const std::string &line)
{
    // A '#' inside quotes belongs to the value.
    bool quoted = false;
    // Each '"' flips the quoted state. In 'serial = "A#1" # note' the first '#' is kept and the
    // second starts the comment.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

void CheckFault(const FaultRule &f)
{
    // times counts from the n-th match, so it is checked only when nth is above 0. With nth 0, a
    // times of 0 is accepted.
    if (f.nth > 0 && f.times == 0)
        throw ParseError("times must be at least 1");
}

}  // namespace

bool ReadTextFile(const std::string &path, std::string &text, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // On a failed open, errno is turned into the message after the path.
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool ParseProfile(const std::string &text, const std::string &origin, Profile &profile, std::string &error)
{
    // The text is parsed into a local profile and moved into the caller's only on success, so a
    // failed load leaves profile as it was.
    Profile p;
    // -1 means 'scanners' was not given. explicitScanners notes any [scanner] or [sheet] header,
    // and the two may not be combined.
    int defaultScanners = -1;
    bool explicitScanners = false;
    Section section = Section::Global;
    SheetSpec *sheet = nullptr;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    try {
        while (std::getline(in, raw)) {
            ++lineNo;
            // Comments are stripped before trimming, so a blank left before '#' is removed too.
            const std::string line = Trim(StripComment(raw));
            if (line.empty())
                continue;
            if (line.front() == '[') {
                if (line.back() != ']')
                    throw ParseError("a section name ends with ']'");
                // The section name is split into words, so '[ sheet  2 ]' is read like '[sheet
                // 2]'.
                const std::vector<std::string> w = Words(line.substr(1, line.size() - 2));
                if (w.size() == 1 && w[0] == "scanner") {
                    // Each [scanner] appends a new scanner with its position's defaults and the
                    // product set in the global section. Later keys change only the newest
                    // scanner.
                    p.scanners.push_back(DefaultScanner(p.scanners.size(), p.product));
                    explicitScanners = true;
                    section = Section::Scanner;
                } else if (w.size() == 2 && w[0] == "sheet") {
                    // A [sheet] before any [scanner] creates scanner 0 to hold it. After that,
                    // sheet sections belong to the most recent scanner.
                    if (p.scanners.empty()) {
                        p.scanners.push_back(DefaultScanner(0, p.product));
                        explicitScanners = true;
                    }
                    const size_t n = static_cast<size_t>(Number(w[1], 100000));
                    if (n == 0)
                        throw ParseError("sheets are counted from 1");
                    std::vector<SheetSpec> &sheets = p.scanners.back().sheets;
                    // Sections may come in any order or skip numbers: [sheet 3] alone makes sheets
                    // 1 and 2 default. The list only grows here.
                    if (sheets.size() < n)
                        sheets.resize(n);
                    // The pointer is reset at each [sheet] header and used only while the section
                    // is Sheet. Nothing in between changes this scanner's sheet list.
                    sheet = &sheets[n - 1];
                    section = Section::Sheet;
                } else if (w.size() == 1 && w[0] == "fault") {
                    p.faults.emplace_back();
                    section = Section::Fault;
                } else {
                    throw ParseError("unknown section '" + line + "'");
                }
                continue;
            }
            std::string key, value;
            SplitLine(line, key, value);
            switch (section) {
            case Section::Global:
                GlobalKey(p, key, value, defaultScanners);
                break;
            case Section::Scanner:
                ScannerKey(p.scanners.back(), key, value);
                break;
            case Section::Sheet:
                SheetKey(*sheet, key, value);
                break;
            case Section::Fault:
                FaultKey(p.faults.back(), key, value);
                // The rule text is kept in the same 'key = value; ...' form that ParseFaultRule
                // reads.
                p.faults.back().text += (p.faults.back().text.empty() ? "" : "; ") + key + " = " + value;
                break;
            }
        }
        // These checks run after the last line, so their errors carry the number of the last line
        // read.
        if (explicitScanners && defaultScanners >= 0)
            throw ParseError("'scanners' cannot be combined with [scanner] or [sheet] sections");
        for (const FaultRule &f : p.faults)
            CheckFault(f);
    } catch (const ParseError &e) {
        // Errors take the form origin:line: message.
        error = origin + ":" + std::to_string(lineNo) + ": " + e.what();
        return false;
    }
    // When no section made a scanner, 'scanners' (default 1) sets how many default scanners there
    // are. 'scanners = 3' gives devices 005, 006 and 007, and 0 gives none.
    if (!explicitScanners) {
        const int n = defaultScanners < 0 ? 1 : defaultScanners;
        for (int i = 0; i < n; ++i)
            p.scanners.push_back(DefaultScanner(static_cast<size_t>(i), p.product));
    }
    profile = std::move(p);
    return true;
}

bool ParseFaultRule(const std::string &text, FaultRule &rule, std::string &error)
{
    FaultRule f;
    std::string body = text;
    // Semicolons become line breaks, so 'command = READ; nth = 2' is read as two lines.
    for (char &c : body) {
        if (c == ';')
            c = '\n';
    }
    std::istringstream in(body);
    std::string raw;
    try {
        while (std::getline(in, raw)) {
            const std::string line = Trim(StripComment(raw));
            if (line.empty())
                continue;
            std::string key, value;
            SplitLine(line, key, value);
            FaultKey(f, key, value);
            f.text += (f.text.empty() ? "" : "; ") + key + " = " + value;
        }
        // The rule is checked as a whole after all its keys, the same way a profile's [fault]
        // section is.
        CheckFault(f);
    } catch (const ParseError &e) {
        // There is no line number here, since the text is one rule rather than a file.
        error = std::string("fault: ") + e.what();
        return false;
    }
    // rule changes only on success.
    rule = f;
    return true;
}

}  // namespace vscan
