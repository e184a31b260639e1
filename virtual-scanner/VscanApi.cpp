// The vscan_ interface of vscan.h over the hub.
#include "vscan.h"

#include "Hub.h"
#include "PageImage.h"
#include "ProfileParser.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using vscan::Hub;

// Each thread sees the message of its own last failure; a later success does not clear it.
thread_local std::string lastError;

int Failed(const std::string &why)
{
    lastError = why;
    return -1;
}

// Turns any exception from body into -1 with its message in lastError, so no exception crosses the
// C interface.
template <typename Body>
int Guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return Failed("out of memory");
    } catch (const std::exception &e) {
        return Failed(e.what());
    } catch (...) {
        return Failed("unexpected failure");
    }
}

// Copies at most size - 1 bytes and always terminates the copy when size > 0; longer text is cut
// short.
void CopyText(char *to, size_t size, const std::string &from)
{
    if (size == 0)
        return;
    const size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The profile is parsed before the hub lock is taken, so a parse failure never touches the hub.
int LoadText(const std::string &text, const std::string &origin)
{
    vscan::Profile p;
    std::string error;
    if (!vscan::ParseProfile(text, origin, p, error))
        return Failed(error);
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    if (!hub.Load(p, error))
        return Failed(error);
    return 0;
}

}  // namespace

#pragma GCC visibility push(default)

extern "C" {

int vscan_load_profile(const char *path)
{
    return Guarded([&] {
        if (path == nullptr)
            return Failed("no profile path");
        std::string text, error;
        if (!vscan::ReadTextFile(path, text, error))
            return Failed(error);
        return LoadText(text, path);
    });
}

int vscan_load_profile_text(const char *text)
{
    return Guarded([&] { return text == nullptr ? Failed("no profile text") : LoadText(text, "profile"); });
}

void vscan_reset(void)
{
    // The result is discarded, so a failure shows only in vscan_last_error.
    Guarded([&] {
        Hub &hub = Hub::Instance();
        auto lock = hub.Lock();
        hub.Reset();
        return 0;
    });
}

int vscan_inject_fault(const char *rule)
{
    return Guarded([&] {
        if (rule == nullptr)
            return Failed("no fault rule");
        vscan::FaultRule f;
        std::string error;
        if (!vscan::ParseFaultRule(rule, f, error))
            return Failed(error);
        Hub &hub = Hub::Instance();
        auto lock = hub.Lock();
        hub.faults().Add(f);
        return 0;
    });
}

void vscan_clear_faults(void)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    hub.faults().Clear();
}

const char *vscan_last_error(void)
{
    // The pointer stays usable until a later failure on the same thread changes lastError.
    return lastError.c_str();
}

size_t vscan_exchange_count(void)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    return hub.transcript().records().size();
}

int vscan_exchange_get(size_t index, vscan_exchange *out)
{
    return Guarded([&] {
        Hub &hub = Hub::Instance();
        auto lock = hub.Lock();
        const auto &records = hub.transcript().records();
        if (out == nullptr || index >= records.size())
            return Failed("no exchange " + std::to_string(index));
        const vscan::ExchangeRecord &r = records[index];
        // *out is zeroed first. Device and note are cut to the sizes of their arrays.
        std::memset(out, 0, sizeof *out);
        out->time = r.time;
        out->scanner = r.scanner;
        CopyText(out->device, sizeof out->device, r.device);
        std::copy(r.command.begin(), r.command.end(), out->command);
        out->data_out_length = r.dataOutLength;
        out->data_out_hash = r.dataOutHash;
        out->data_in_length = r.dataInLength;
        out->data_in_read = r.dataInRead;
        out->status_sent = r.statusSent ? 1 : 0;
        std::copy(r.status.begin(), r.status.end(), out->status);
        out->status_read = r.statusRead ? 1 : 0;
        // The sense kind follows the enum order: 0 none, 1 made pending, 2 served.
        out->sense_kind = static_cast<int>(r.senseKind);
        std::copy(r.sense.begin(), r.sense.end(), out->sense);
        CopyText(out->note, sizeof out->note, r.note);
        return 0;
    });
}

// Returns the kept byte count, at most kMaxKeptDataOut, even when the buffer is smaller. A null
// buffer asks for the size only, and an unknown index gives 0, the same as an exchange without
// data out.
size_t vscan_exchange_data_out(size_t index, void *buffer, size_t size)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    const auto &records = hub.transcript().records();
    if (index >= records.size())
        return 0;
    const vscan::Bytes &kept = records[index].dataOut;
    if (buffer != nullptr)
        std::memcpy(buffer, kept.data(), std::min(size, kept.size()));
    return kept.size();
}

size_t vscan_error_count(void)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    return hub.transcript().errors().size();
}

int vscan_error_get(size_t index, char *buffer, size_t size)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    const auto &errors = hub.transcript().errors();
    if (index >= errors.size() || buffer == nullptr)
        return -1;
    // The text is the device, a space and the error text, cut to size.
    CopyText(buffer, size, errors[index].device + " " + errors[index].text);
    return 0;
}

int vscan_has_error(const char *text)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    for (const vscan::TranscriptError &e : hub.transcript().errors()) {
        // A null text matches any error, so the call returns 1 whenever any error exists.
        if (text == nullptr || e.text.find(text) != std::string::npos)
            return 1;
    }
    return 0;
}

void vscan_transcript_clear(void)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    hub.transcript().Clear();
}

int vscan_transcript_file(const char *path)
{
    return Guarded([&] {
        Hub &hub = Hub::Instance();
        auto lock = hub.Lock();
        // A null path stops writing to the file.
        if (!hub.transcript().SetFile(path != nullptr ? path : ""))
            return Failed(std::string("cannot open ") + path);
        return 0;
    });
}

int vscan_sheets_left(int scanner)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    Hub::Slot *slot = hub.SlotAt(scanner);
    // -1 when no slot exists at that position.
    return slot != nullptr ? static_cast<int>(slot->scanner->SheetsLeft()) : -1;
}

// Sheet 0 is the flatbed page and scanned sheets are numbered from 1; side 0 is the front and 1
// the rear.
int vscan_render_page(int scanner, int sheet, int side, int width, int height, int channels, unsigned char *pixels)
{
    return Guarded([&] {
        if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 1 && channels != 3) || sheet < 0 ||
            (side != 0 && side != 1))
            return Failed("bad page request");
        std::string source;
        {
            Hub &hub = Hub::Instance();
            auto lock = hub.Lock();
            const auto &scanners = hub.profile().scanners;
            if (scanner < 0 || static_cast<size_t>(scanner) >= scanners.size())
                return Failed("no scanner " + std::to_string(scanner));
            const vscan::ScannerProfile &p = scanners[static_cast<size_t>(scanner)];
            if (sheet == 0) {
                source = p.flatbed;
            } else if (static_cast<size_t>(sheet) <= p.sheets.size()) {
                const vscan::SheetSpec &s = p.sheets[static_cast<size_t>(sheet) - 1];
                source = side == 0 ? s.front.source : s.rear.source;
            } else {
                return Failed("no sheet " + std::to_string(sheet));
            }
        }
        std::string error;
        std::unique_ptr<vscan::PageImage> page =
            vscan::MakePageImage(source, sheet, side == 0 ? vscan::Side::Front : vscan::Side::Rear,
                                 static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels, error);
        if (!page)
            return Failed(error);
        // pixels must hold width × channels × height bytes, with rows packed back to back and no
        // padding.
        const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
        for (int y = 0; y < height; ++y)
            page->Row(static_cast<uint32_t>(y), pixels + static_cast<size_t>(y) * stride);
        return 0;
    });
}

}  // extern "C"

#pragma GCC visibility pop
