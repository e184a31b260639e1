/*
 * Models the paper path of a job. RESERVE UNIT 2 opens a job, and RESERVE 0 or 3 loads a sheet: a
 * host image, a flatbed page or the front of the profile's stack. Image READs pull bytes from that
 * sheet, and RELEASE ejects it; RELEASE 2 or Abort ends the job. Protocol misuse is not refused
 * but noted in hostError while the reply goes on. Scripted events at RESERVE or RELEASE become
 * check conditions or stalls. In arrangement 2, the READ that ends a sheet may already start the
 * next one, which is held in carried_ until the next RESERVE.
 */
#include "Feeder.h"

#include "Inquiry.h"

#include <algorithm>

namespace vscan {
namespace {

// The number of the sheet that shows the host's image.
constexpr int kHostSheet = -1;

// Joins notes with "; " and ignores empty text.
void Append(std::string &to, const std::string &text)
{
    if (!text.empty())
        to += (to.empty() ? "" : "; ") + text;
}

void CheckCondition(Reply &r, uint8_t key, uint16_t code)
{
    r.status = 2;
    r.sense = SenseBlock::Make(key, code);
}

// A scripted event at a RESERVE or RELEASE: its check condition or stall.
void Raise(Reply &r, const SheetEvent &e)
{
    if (e.stall)
        r.stall = true;
    else
        CheckCondition(r, e.key, e.code);
    Append(r.note, "event: " + e.name);
}

}  // namespace

// stack_ is a copy of the profile's sheets, so popping sheets and erasing events leave the profile
// unchanged.
Feeder::Feeder(const ScannerProfile &profile, double rate)
    : profile_(profile), rate_(rate), stack_(profile.sheets.begin(), profile.sheets.end())
{
}

std::unique_ptr<SheetRun> Feeder::Load(int number, const SheetSpec &spec, const ScanSetup &setup, std::string &error)
{
    return SheetRun::Build(number, spec, setup, error);
}

// The note depends on the kind of sheet: -1 is the host image, 0 the flatbed, and any other number
// a fed sheet. The rear-follows flags belong to the ejected sheet and are cleared with it.
void Feeder::Eject(std::string &note)
{
    if (!sheet_)
        return;
    const int number = sheet_->number();
    Append(note, number == kHostSheet ? "host image done"
                 : number == 0 ? "flatbed page done"
                 : sheet_->Done() ? "sheet " + std::to_string(number) + " ejected"
                                  : "sheet " + std::to_string(number) + " ejected before its last page");
    sheet_.reset();
    rearAfterRelease_ = false;
    rearFollowsRelease_ = false;
}

Reply Feeder::Reserve(uint8_t kind, const Window &window, const ScanSetup &setup)
{
    Reply r;
    // A job start resets background READ alternation, and SET WINDOW must be sent again. Kinds
    // other than 0, 2 and 3 are only noted.
    if (kind == 2) {
        jobActive_ = true;
        windowInJob_ = false;
        backgroundReads_ = 0;
        r.note = "job starts";
        return r;
    }
    if (kind != 0 && kind != 3) {
        r.note = "reserve unit " + std::to_string(kind);
        return r;
    }
    if (!jobActive_)
        Append(r.hostError, "RESERVE UNIT " + std::to_string(kind) + " outside a job");
    if (!window.set)
        Append(r.hostError, "RESERVE UNIT " + std::to_string(kind) + " before any SET WINDOW");
    // A sheet left over from an earlier RESERVE is ejected before a new one loads.
    if (sheet_)
        Eject(r.note);
    reserved_ = false;

    std::string error;
    // A pending host image wins over the flatbed and the stack, and is used only once.
    if (hostSheet_) {
        sheet_ = Load(kHostSheet, *hostSheet_, setup, error);
        hostSheet_.reset();
        TakeIn(r, error, setup, "host image taken in");
        return r;
    }
    if (!window.feeder()) {
        SheetSpec flatbed;
        sheet_ = Load(0, flatbed, setup, error);
        TakeIn(r, error, setup, "flatbed page ready");
        return r;
    }
    if (stack_.empty()) {
        CheckCondition(r, sense_key::kNotReady, sense_code::kNoPaper);
        Append(r.note, "feeder empty");
        return r;
    }
    SheetSpec &next = stack_.front();
    // The first RESERVE event is consumed and raised without feeding. The sheet stays on the stack
    // and nextNumber_ is unchanged, so the next RESERVE feeds it.
    for (auto it = next.events.begin(); it != next.events.end(); ++it) {
        if (it->place == EventPlace::Reserve) {
            const SheetEvent e = *it;
            next.events.erase(it);
            Raise(r, e);
            Append(r.note, "sheet " + std::to_string(nextNumber_) + " not fed");
            return r;
        }
    }
    const int number = nextNumber_;
    // The carried sheet was built during the READ that already sent its first bytes; SkipStart
    // keeps those bytes from being sent again. The stack front is still popped.
    if (carried_) {
        sheet_ = std::move(carried_);
        sheet_->SkipStart(carriedBytes_);
        carriedBytes_ = 0;
    } else {
        sheet_ = Load(number, next, setup, error);
    }
    stack_.pop_front();
    ++nextNumber_;
    TakeIn(r, error, setup, "sheet " + std::to_string(number) + " fed, " + std::to_string(stack_.size()) + " left");
    return r;
}

void Feeder::TakeIn(Reply &r, const std::string &error, const ScanSetup &setup, const std::string &note)
{
    // A null sheet means Load failed. The reply becomes ILLEGAL REQUEST with the loader's error,
    // and reserved_ stays false.
    if (!sheet_) {
        CheckCondition(r, sense_key::kIllegalRequest, sense_code::kInvalidField);
        Append(r.hostError, error);
        return;
    }
    reserved_ = true;
    // Only arrangement 4 with both sides lets the rear be read after the front's RELEASE UNIT 0.
    rearFollowsRelease_ = setup.arrangement == 4 && setup.sides.size() == 2;
    Append(r.note, note);
    if (sheet_->cachedParts() > 0)
        Append(r.note, std::to_string(sheet_->cachedParts()) + " page parts from the cache");
}

Reply Feeder::Release(uint8_t kind)
{
    Reply r;
    // Cleared on every RELEASE; after a front release, ImageRead instead accepts rearAfterRelease_
    // together with a loaded sheet.
    reserved_ = false;
    if (kind == 2) {
        Eject(r.note);
        jobActive_ = false;
        hostSheet_.reset();
        carried_.reset();
        carriedBytes_ = 0;
        Append(r.note, "job ends");
        return r;
    }
    if (!sheet_) {
        r.note = "release unit " + std::to_string(kind);
        return r;
    }
    // A finished sheet first raises its RELEASE event, if it has one, and is then ejected.
    if (sheet_->Done()) {
        if (std::optional<SheetEvent> e = sheet_->TakeEvent(EventPlace::Release))
            Raise(r, *e);
        Eject(r.note);
        return r;
    }
    if (kind == 0 && rearFollowsRelease_ && sheet_->FrontDone() && !sheet_->RearStarted()) {
        rearAfterRelease_ = true;
        r.note = "front released, the rear follows";
        return r;
    }
    Eject(r.note);
    return r;
}

// Ends the job the way RELEASE UNIT 2 does, but adds no "job ends" note.
void Feeder::Abort(std::string &note)
{
    Eject(note);
    reserved_ = false;
    jobActive_ = false;
    hostSheet_.reset();
    carried_.reset();
    carriedBytes_ = 0;
}

// Replaces any pending host image; the next RESERVE UNIT 0 or 3 takes it in. Its length is the
// picture height, and its rear comes from the "flat:255" source.
void Feeder::HostImage(std::shared_ptr<const Picture> picture)
{
    SheetSpec spec;
    spec.length = picture->height;
    spec.front.picture = std::move(picture);
    spec.rear.source = "flat:255";
    hostSheet_ = std::move(spec);
}

Reply Feeder::ImageRead(uint32_t size, const ScanSetup &setup)
{
    Reply r;
    if (!jobActive_)
        Append(r.hostError, "image READ outside a job");
    else if (!windowInJob_)
        Append(r.hostError, "image READ before SET WINDOW in this job");
    if (!reserved_ && !(rearAfterRelease_ && sheet_))
        Append(r.hostError, "image READ outside RESERVE UNIT 0 ... RELEASE UNIT");
    // Pacing is bytes divided by rate: 65536 bytes at 32768 bytes a second gives 2 seconds, and a
    // rate of 0 means no pacing.
    r.paceSeconds = rate_ > 0 ? size / rate_ : 0;
    if (!sheet_) {
        // Without a sheet, the full size is still returned as zeros, with NOT READY / no paper.
        r.data.assign(size, 0);
        CheckCondition(r, sense_key::kNotReady, sense_code::kNoPaper);
        r.note = "no sheet in the scanner";
        return r;
    }
    ImageTransfer t = sheet_->Read(size, profile_.endOnNextRead);
    r.data = std::move(t.data);
    if (t.sense) {
        r.status = 2;
        r.sense = t.sense;
    }
    r.stall = t.stall;
    r.note = t.note;
    Append(r.hostError, t.hostError);
    lastPage_ = sheet_->lastPage();

    // Arrangement 2: the next sheet's data starts in the READ that ended
    // this one's page.
    if (t.sheetEnded && setup.arrangement == 2 && setup.layout == SheetLayout::Interleaved && t.unusedFrom < size &&
        !stack_.empty()) {
        std::string error;
        ScanSetup carried = setup;
        // The next sheet's first side must cover at least half the unused bytes. Example: a size
        // of 10000 with unusedFrom 6000 leaves 4000 bytes, so minFirstSide is 2000 and up to 4000
        // bytes of the next sheet fill the reply's tail.
        carried.minFirstSide = (size - t.unusedFrom) / 2;
        carried_ = Load(nextNumber_, stack_.front(), carried, error);
        if (carried_) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(size - t.unusedFrom, carried_->FirstSegmentSize()));
            carried_->CopyStart(0, r.data.data() + t.unusedFrom, n);
            carriedBytes_ = n;
            Append(r.note, std::to_string(n) + " bytes of sheet " + std::to_string(nextNumber_) + " follow");
        } else {
            Append(r.hostError, error);
        }
    }
    return r;
}

// Fills the reply from the inquiry's background colours, with the front triplet first and then the
// rear.
Reply Feeder::BackgroundRead(uint32_t size, const ScanSetup &setup, const Bytes &inquiry)
{
    Reply r;
    r.data.assign(size, 0);
    const int channels = setup.window.colour() ? 3 : 1;
    // Arrangements that read both sides' background in one READ get the
    // front half and the rear half; otherwise each READ is one side.
    const bool bothInOne = setup.sides.size() == 2 &&
                           (setup.arrangement == 1 || setup.arrangement == 2 || setup.arrangement == 3 ||
                            setup.arrangement == 5);
    // Outside the both-in-one arrangements, READs alternate front, rear, front by the parity of
    // the count reset at job start.
    const bool rearRead = !bothInOne && backgroundReads_ % 2 == 1;
    ++backgroundReads_;
    for (size_t i = 0; i < r.data.size(); ++i) {
        const bool rear = rearRead || (bothInOne && i >= r.data.size() / 2);
        const uint8_t *rgb = inquiry.data() + inquiry::kBackgroundColours + (rear ? 3 : 0);
        // In the rear half of a both-in-one READ, the pixel index restarts at 0, so the colour
        // cycle starts again at red.
        const size_t pixel = bothInOne && rear ? i - r.data.size() / 2 : i;
        // Colour cycles R, G, B by byte index; grey is the channel average, so (200, 100, 0) gives
        // 100.
        r.data[i] = channels == 3 ? rgb[pixel % 3] : static_cast<uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3);
    }
    r.note = rearRead ? "rear background" : bothInOne ? "front and rear background" : "front background";
    return r;
}

}  // namespace vscan
