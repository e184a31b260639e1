// A front-end that cancels after every page and starts again, as a GUI
// that scans one page a click does: sane_start, the page read to its end,
// sane_cancel, then the next sane_start, which first ends the cancelled
// job (the backend owes that end to the next page call) and then starts
// a new one. With "unread" it cancels each page 200 ms after sane_start
// has answered, before reading it, as a user who stops a page in progress
// does (by then the device is sending the page, or silent in it). It
// prints one line a round after the first, in milliseconds:
//   start <ms> <status>   the time of that sane_start and its status
//
//   start_after_cancel <device> <rounds> [unread]
//
// The page is small (20 x 20 mm, grey, 100 dpi, from the feeder), so what
// the device does at a job's end and a job's start is all there is to
// time; the virtual scanner's profile says what that is.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool SetOption(SANE_Handle handle, const char* name, const void* value)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (option == nullptr)
            return false;
        if (option->name == nullptr || std::strcmp(name, option->name) != 0)
            continue;
        std::vector<char> data(static_cast<size_t>(option->size), '\0');
        if (option->type == SANE_TYPE_STRING)
            std::strncpy(data.data(), static_cast<const char*>(value), data.size() - 1);
        else
            std::memcpy(data.data(), value, sizeof(SANE_Word));
        return sane_control_option(handle, i, SANE_ACTION_SET_VALUE, data.data(), nullptr) ==
               SANE_STATUS_GOOD;
    }
}

bool ReadPage(SANE_Handle handle)
{
    std::vector<SANE_Byte> buffer(65536);
    for (;;) {
        SANE_Int got = 0;
        const SANE_Status status =
            sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got);
        if (status == SANE_STATUS_EOF)
            return true;
        if (status != SANE_STATUS_GOOD) {
            std::fprintf(stderr, "sane_read: %s\n", sane_strstatus(status));
            return false;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool unread = argc == 4 && std::strcmp(argv[3], "unread") == 0;
    if (argc != 3 && !unread) {
        std::fprintf(stderr, "usage: start_after_cancel <device> <rounds> [unread]\n");
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD)
        return 1;
    SANE_Handle handle = nullptr;
    SANE_Status status = sane_open(argv[1], &handle);
    if (status != SANE_STATUS_GOOD) {
        std::fprintf(stderr, "sane_open: %s\n", sane_strstatus(status));
        sane_exit();
        return 1;
    }
    const SANE_Word resolution = 100, zero = 0, side = SANE_FIX(20.0);
    bool ok = SetOption(handle, SANE_NAME_SCAN_SOURCE, "ADF Front") &&
              SetOption(handle, SANE_NAME_SCAN_MODE, "Gray") &&
              SetOption(handle, SANE_NAME_SCAN_RESOLUTION, &resolution) &&
              SetOption(handle, SANE_NAME_SCAN_TL_X, &zero) &&
              SetOption(handle, SANE_NAME_SCAN_TL_Y, &zero) &&
              SetOption(handle, SANE_NAME_SCAN_BR_X, &side) &&
              SetOption(handle, SANE_NAME_SCAN_BR_Y, &side);
    if (!ok)
        std::fprintf(stderr, "the options could not be set\n");
    for (int round = 0; ok && round <= rounds; ++round) {
        const Clock::time_point start = Clock::now();
        status = sane_start(handle);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (round > 0)
            std::printf("start %.1f %s\n", ms, sane_strstatus(status));
        if (status == SANE_STATUS_GOOD && unread)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ok = status == SANE_STATUS_GOOD && (unread || ReadPage(handle));
        if (status != SANE_STATUS_GOOD)
            std::fprintf(stderr, "sane_start: %s\n", sane_strstatus(status));
        sane_cancel(handle);
    }
    std::fflush(stdout);
    sane_close(handle);
    sane_exit();
    return ok ? 0 : 1;
}
