// A non-blocking front-end that works on every piece it reads before it
// selects again (as one that draws, compresses or writes each piece does):
// sane_start, non-blocking mode, then select on the descriptor, sane_read
// one buffer, work (a sleep of the given time), and so on to the page's
// end. Its work may cycle through several lengths (0,150: a quick piece,
// then a slow one, and so on). It prints one line of figures, in
// milliseconds:
//   reads       reads that returned data
//   to_data     from sane_start until the first data (the scan itself)
//   span        from the first data to the end of the page
//   work        the time spent working, as slept
//   selecting   the time in select() after the first data
//   longest     the longest of those selects
//   over_work   (span - work) / work, in per cent: what the front-end
//               waited for the backend beyond its own work
//
//   readiness_slow_reader [--first=<pieces>:<ms>] <device> <work-ms>[,<work-ms>...]
//                         <buffer-bytes> [<option>=<value> ...]
//
// --first: the first <pieces> pieces take <ms> of work each (a front-end
// that slows down once it has taken its first pieces).
// Options are set by name, in the order given (strings as they are, whole
// and fixed-point numbers from their decimal text).
#include <sane/sane.h>

#include <sys/select.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

bool SetOption(SANE_Handle handle, const std::string& name, const std::string& value)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (option == nullptr)
            break;
        if (option->name == nullptr || name != option->name)
            continue;
        std::vector<char> text(value.begin(), value.end());
        text.resize(std::max<size_t>(text.size() + 1, option->size), '\0');
        SANE_Word word = 0;
        void* data = &word;
        switch (option->type) {
        case SANE_TYPE_STRING:
            data = text.data();
            break;
        case SANE_TYPE_INT:
        case SANE_TYPE_BOOL:
            word = std::atoi(value.c_str());
            break;
        case SANE_TYPE_FIXED:
            word = SANE_FIX(std::atof(value.c_str()));
            break;
        default:
            std::fprintf(stderr, "option %s: type not handled\n", name.c_str());
            return false;
        }
        const SANE_Status status =
            sane_control_option(handle, i, SANE_ACTION_SET_VALUE, data, nullptr);
        if (status != SANE_STATUS_GOOD) {
            std::fprintf(stderr, "option %s=%s: %s\n", name.c_str(), value.c_str(),
                         sane_strstatus(status));
            return false;
        }
        return true;
    }
    std::fprintf(stderr, "no option %s\n", name.c_str());
    return false;
}

Clock::duration Work(long ms)
{
    const auto start = Clock::now();
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) != 0) {
    }
    return Clock::now() - start;
}

struct Pacing {
    std::vector<long> workMs;  // piece after piece, in a cycle
    long firstPieces;          // but the first ones
    long firstMs;              // which take this
};

int Scan(SANE_Handle handle, const Pacing& pacing, size_t bufferBytes)
{
    std::vector<SANE_Byte> buffer(bufferBytes);
    const auto started = Clock::now();
    SANE_Status status = sane_start(handle);
    if (status != SANE_STATUS_GOOD) {
        std::fprintf(stderr, "sane_start: %s\n", sane_strstatus(status));
        return 1;
    }
    SANE_Int fd = -1;
    if ((status = sane_set_io_mode(handle, SANE_TRUE)) != SANE_STATUS_GOOD ||
        (status = sane_get_select_fd(handle, &fd)) != SANE_STATUS_GOOD) {
        std::fprintf(stderr, "non-blocking mode: %s\n", sane_strstatus(status));
        return 1;
    }
    long reads = 0;
    Clock::time_point firstData;
    Clock::duration work{}, selecting{}, longest{};
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        const auto selectStart = Clock::now();
        if (select(fd + 1, &readable, nullptr, nullptr, nullptr) < 0) {
            std::perror("select");
            return 1;
        }
        if (reads > 0) {
            const auto selected = Clock::now() - selectStart;
            selecting += selected;
            longest = std::max(longest, selected);
        }
        SANE_Int length = 0;
        status = sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            std::fprintf(stderr, "sane_read: %s\n", sane_strstatus(status));
            return 1;
        }
        if (length == 0)
            continue;
        if (reads++ == 0)
            firstData = Clock::now();
        work += Work(reads <= pacing.firstPieces
                         ? pacing.firstMs
                         : pacing.workMs[static_cast<size_t>(reads - 1) % pacing.workMs.size()]);
    }
    const auto ended = Clock::now();
    std::printf(
        "reads=%ld to_data=%.0f span=%.0f work=%.0f selecting=%.0f longest=%.0f over_work=%.1f\n",
        reads, Ms(firstData - started), Ms(ended - firstData), Ms(work), Ms(selecting), Ms(longest),
        100.0 * (Ms(ended - firstData) - Ms(work)) / Ms(work));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Pacing pacing = {{}, 0, 0};
    if (argc > 1 && std::strncmp(argv[1], "--first=", 8) == 0) {
        if (std::sscanf(argv[1] + 8, "%ld:%ld", &pacing.firstPieces, &pacing.firstMs) != 2) {
            std::fprintf(stderr, "--first=<pieces>:<ms>, not %s\n", argv[1]);
            return 2;
        }
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s [--first=<pieces>:<ms>] <device> <work-ms>[,<work-ms>...] "
                     "<buffer-bytes> [<option>=<value> ...]\n",
                     argv[0]);
        return 2;
    }
    std::istringstream workList(argv[2]);
    for (std::string ms; std::getline(workList, ms, ',');)
        pacing.workMs.push_back(std::atol(ms.c_str()));
    if (pacing.workMs.empty()) {
        std::fprintf(stderr, "no work given\n");
        return 2;
    }
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
        return 1;
    SANE_Handle handle = nullptr;
    SANE_Status status = sane_open(argv[1], &handle);
    int rc = 1;
    if (status != SANE_STATUS_GOOD) {
        std::fprintf(stderr, "sane_open %s: %s\n", argv[1], sane_strstatus(status));
    } else {
        rc = 0;
        for (int i = 4; i < argc && rc == 0; ++i) {
            const char* equals = std::strchr(argv[i], '=');
            if (equals == nullptr ||
                !SetOption(handle, std::string(argv[i], static_cast<size_t>(equals - argv[i])),
                           equals + 1))
                rc = 2;
        }
        if (rc == 0)
            rc = Scan(handle, pacing, std::strtoul(argv[3], nullptr, 10));
        sane_cancel(handle);
        sane_close(handle);
    }
    sane_exit();
    return rc;
}
