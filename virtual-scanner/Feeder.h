// The paper path of the scanner: the sheets in the feeder, the sheet being
// scanned, the flatbed page, and the job and unit reservations that frame
// the image READs. RESERVE UNIT 0 feeds a sheet (it leaves the stack),
// RELEASE UNIT ejects it once its pages are read (or at once: a release
// in the middle of a sheet is a host cancel); a duplex sheet in
// arrangement 4 stays for its rear page after the front's release.
#pragma once

#include "Profile.h"
#include "Reply.h"
#include "SheetRun.h"
#include "Window.h"

#include <deque>
#include <memory>
#include <optional>

namespace vscan {

class Feeder {
public:
    Feeder(const ScannerProfile &profile, double rate);

    Reply Reserve(uint8_t kind, const Window &window, const ScanSetup &setup);
    Reply Release(uint8_t kind);
    void WindowSet() { windowInJob_ = true; }
    bool PaperPresent() const { return !stack_.empty(); }
    size_t SheetsLeft() const { return stack_.size(); }

    // An image READ (data type 0).
    Reply ImageRead(uint32_t size, const ScanSetup &setup);
    // A background READ (data type 0x9B): the background colours of the
    // INQUIRY data, front then rear.
    Reply BackgroundRead(uint32_t size, const ScanSetup &setup, const Bytes &inquiry);
    PageInfo lastPage() const { return lastPage_; }

    // An image the host sent to be processed: the next RESERVE UNIT 0 takes
    // it in, ahead of the paper, as a sheet showing it on the front (a
    // blank rear); the job's end or a RESET drops it unread.
    void HostImage(std::shared_ptr<const Picture> picture);
    bool HostImagePending() const { return hostSheet_.has_value(); }

    // RESET: the sheet in the scanner is ejected and the job ends.
    void Abort(std::string &note);

private:
    void Eject(std::string &note);
    // The sheet just loaded (null: it could not be made) is ready for its
    // image READs.
    void TakeIn(Reply &r, const std::string &error, const ScanSetup &setup, const std::string &note);
    std::unique_ptr<SheetRun> Load(int number, const SheetSpec &spec, const ScanSetup &setup, std::string &error);

    const ScannerProfile &profile_;
    double rate_;
    std::deque<SheetSpec> stack_;
    int nextNumber_ = 1;
    std::unique_ptr<SheetRun> sheet_;
    std::optional<SheetSpec> hostSheet_;
    bool jobActive_ = false;
    bool windowInJob_ = false;
    bool reserved_ = false;
    bool rearFollowsRelease_ = false;  // arrangement 4: the sheet's rear follows the front's release
    bool rearAfterRelease_ = false;    // the front is released, the rear comes next
    // Arrangement 2: the next sheet, whose first bytes already went out.
    std::unique_ptr<SheetRun> carried_;
    uint64_t carriedBytes_ = 0;
    int backgroundReads_ = 0;
    PageInfo lastPage_;
};

}  // namespace vscan
