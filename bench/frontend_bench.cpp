// Pages per second through the stock scanimage --batch with the whole stack
// behind it (libsane's loader, our backend, driver and image library, the
// virtual scanner), A4 at 300 dpi from the feeder, grey and colour, simplex
// and duplex, through the first line's driver (qtx-lld-a) and in colour also
// through the second line's (Falk), each with its own product id; beside it
// what libjpeg-turbo alone needs for the same picture.
//
// Each scanimage run is a whole process (through the namespace runner the
// tests use, so the stack is found at its installed paths): wall time per
// page, and the process's CPU time per page (user + system, from wait4,
// which includes the virtual scanner drawing and compressing the pages in
// the same process). BM_ScanimageNoPaper is the same command with an empty
// feeder: the fixed cost of a run (namespace, loading, opening the device);
// the batch benchmarks report their figures per page also without it
// ("net", against the fastest of three empty runs). BM_StartAfterCancel
// times the sane_start of a front-end that cancels after every page
// (bench/start_after_cancel.cpp) with a slow device behind it.
//
// The host's share: every sheet shows the same front and rear (sheet 1's
// pattern, written once as PNM files) and the virtual scanner keeps its
// JPEG pages (page-cache), so only the first sheet of a run is drawn and
// encoded. A one-sheet run beside each batch run, interleaved, takes that
// and the fixed cost out exactly: host_cpu_ms_per_page is the median over
// the pairs of (CPU of the batch - CPU of one sheet) / (its extra pages).
// An iteration runs kPairsPerRun pairs, the two runs of a pair taking turns
// going first; "pairs" counts them.
//
// Stored or discarded: scanimage stores each page in a file (in memory,
// /dev/shm), and the kernel's work for those files counts in its CPU time
// (8 to 11 ms of a colour side). With stored:0 every page file is a link
// to /dev/null (scanimage writes "<name>.part" and renames it when the page
// is whole), so the figures hold the stack's share alone; the pages are
// then counted from scanimage's "Scanned page" lines.
//
// host_over_decode: each pair's host share per page over what
// libjpeg-turbo needs (thread CPU, the faster of two decodes) for the
// side's stream, timed right after the pair, so that both figures see the
// machine in the same state; the median over the pairs, with the lowest
// and highest (host_over_decode_min, _max) for the spread. Duplex runs take
// the mean of the front's and the rear's decode.
//
// libjpeg-turbo: the virtual scanner's picture of an A4 page compressed at
// quality 75 (the scanner's own work, BM_LibjpegEncode, with drawing it,
// BM_DrawPicture) and decompressed again (BM_LibjpegDecode, default
// settings).
#include <benchmark/benchmark.h>

#include "JpegOracle.h"
#include "TempDir.h"
#include "ThreadCpu.h"
#include "vscan.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int kA4Width = 2480;   // 210 mm at 300 dpi
constexpr int kA4Height = 3507;  // 297 mm at 300 dpi
// Sheets of a batch run: enough that the one-sheet run's spread (tens of
// milliseconds on a busy machine) moves the host's share per page little.
constexpr int kSheets = 20;
// Pairs of runs (one sheet, a batch) an iteration: the host's share is a
// difference of two runs' CPU, so one pair on a busy machine can be far
// off; the median of several interleaved pairs holds.
constexpr int kPairsPerRun = 5;

const char kDevice[] = "mardosk_qtxseries:libusb:001:005";

enum Mode { kGrey = 1, kColour = 3 };

// A driver line: the build the device list names and its product id.
struct Line {
    const char *token;
    const char *library;
    const char *product;
};
const Line kLines[] = {{"qtx-lld-a", QTX_DRIVER_LIBRARY, QTX_PRODUCT_ID_A},
                       {"Falk-0.9.2015.415", QTX_DRIVER2_LIBRARY, QTX_PRODUCT_ID_FALK}};
constexpr int kLineCount = sizeof kLines / sizeof kLines[0];

qtxtest::RawImage Picture(int channels, int side = 0);

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The folders frontend-env.sh makes for the tests, made once.
class Stage {
public:
    Stage() : dir_(ShmDir())
    {
        for (const char *d : {"/sane.d", "/usr-local", "/usr-local/etc", "/usr-local/etc/sane.d", "/usr-local/lib",
                              "/usr-local/lib/sane", "/usr-share", "/home", "/out"})
            mkdir((dir_.path() + d).c_str(), 0700);
        WriteFile(dir_.file("sane.d/dll.conf"), "mardosk_qtxseries\n");
        std::string devices;
        for (const Line &line : kLines) {
            devices += std::string(line.token) + " 0x3F1D " + line.product + " Sheetfed scanner\n";
            if (symlink(line.library, dir_.file(std::string("usr-local/lib/sane/") + line.token + ".so").c_str()) != 0)
                throw std::runtime_error("cannot link the driver into " + dir_.path());
        }
        WriteFile(dir_.file("usr-local/etc/sane.d/DeviceList.conf"), devices);
        if (symlink(QTX_IMAGE_LIBRARY, dir_.file("usr-local/lib/sane/libLumenforge.so.0.0.0").c_str()) != 0)
            throw std::runtime_error("cannot link the image library into " + dir_.path());
        for (Mode mode : {kGrey, kColour}) {
            for (int side = 0; side < 2; ++side) {
                const qtxtest::RawImage picture = Picture(mode, side);
                WritePnm(PagePath(mode, side), picture);
                streams_[mode == kColour][side] = qtxtest::EncodeJpeg(picture);
            }
        }
    }

    // libjpeg-turbo's decode of a side's stream (its default settings, as
    // BM_LibjpegDecode): thread CPU seconds, the faster of two; negative
    // when it fails.
    double DecodeSeconds(Mode mode, int side)
    {
        const std::vector<uint8_t> &stream = streams_[mode == kColour][side];
        qtxtest::JpegDecodeOptions defaults;
        defaults.fast_integer_no_fancy = false;
        double fastest = -1;
        for (int run = 0; run < 2; ++run) {
            const double start = ThreadCpuSeconds();
            if (!qtxtest::DecodeJpegInto(stream.data(), stream.size(), defaults, decoded_))
                return -1;
            const double seconds = ThreadCpuSeconds() - start;
            if (fastest < 0 || seconds < fastest)
                fastest = seconds;
        }
        return fastest;
    }

    // One scanimage run; false when it could not run or ended otherwise than
    // expected. pages receives the pages written (and removed again).
    bool Scan(int line, int sheets, Mode mode, bool duplex, bool store, double &wallSeconds, double &cpuSeconds,
              int &pages)
    {
        const int expected = sheets * (duplex ? 2 : 1);
        for (int page = 1; !store && page <= expected; ++page) {
            const std::string part = PageFile(page) + ".part";
            unlink(part.c_str());  // a link an earlier failed run left
            if (symlink("/dev/null", part.c_str()) != 0)
                return false;
        }
        std::string profile = std::string("product = ") + kLines[line].product + "\n[scanner]\nsheets = " + std::to_string(sheets) + "\nduplex-arrangement = 4\npage-cache = yes\n";
        for (int sheet = 1; sheet <= sheets; ++sheet)
            profile += "[sheet " + std::to_string(sheet) + "]\nfront = " + PagePath(mode, 0) +
                       "\nrear = " + PagePath(mode, 1) + "\n";
        WriteFile(dir_.file("profile"), profile);
        int status = 0;
        rusage usage{};
        if (!Run({"scanimage", "-d", kDevice, "--source", duplex ? "ADF Duplex" : "ADF Front", "--mode",
                  mode == kGrey ? "Gray" : "Color", "--resolution", "300", "-x", "210", "-y", "297",
                  "--format=pnm", "--batch=" + PageFile(-1)},
                 "/dev/null", status, usage, wallSeconds))
            return false;
        cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        pages = 0;
        while (unlink(PageFile(pages + 1).c_str()) == 0)
            ++pages;
        if (!store) {
            for (int page = pages + 1; page <= expected; ++page)
                unlink((PageFile(page) + ".part").c_str());  // pages the run did not reach
            pages = ScannedPages();
        }
        // A batch ends when the feeder is empty: exit 0 after pages, 7
        // (out of documents) when there was none.
        return WIFEXITED(status) && WEXITSTATUS(status) == (sheets == 0 ? 7 : 0);
    }

    // The fastest of three runs with an empty feeder, measured once a line.
    bool FixedCost(int line, double &wallSeconds, double &cpuSeconds)
    {
        double &fixedWall = fixedWall_[line], &fixedCpu = fixedCpu_[line];
        if (fixedWall < 0) {
            for (int run = 0; run < 3; ++run) {
                double wall = 0, cpu = 0;
                int pages = 0;
                if (!Scan(line, 0, kColour, false, true, wall, cpu, pages))
                    return false;
                if (fixedWall < 0 || wall < fixedWall)
                    fixedWall = wall;
                if (fixedCpu < 0 || cpu < fixedCpu)
                    fixedCpu = cpu;
            }
        }
        wallSeconds = fixedWall;
        cpuSeconds = fixedCpu;
        return true;
    }

    // `rounds` rounds of the start_after_cancel front-end on the virtual
    // scanner loaded with `profile` (after the line's product id): the
    // time of each sane_start that ended the cancelled job first, in
    // milliseconds; false when a round failed.
    // unread: each page is cancelled before it is read.
    bool StartsAfterCancel(int line, const std::string &profile, int rounds, bool unread, std::vector<double> &ms)
    {
        WriteFile(dir_.file("profile"), std::string("product = ") + kLines[line].product + "\n" + profile);
        int status = 0;
        rusage usage{};
        double wall = 0;
        const std::string out = dir_.file("stdout");
        std::vector<std::string> command = {QTX_START_AFTER_CANCEL, kDevice, std::to_string(rounds)};
        if (unread)
            command.push_back("unread");
        if (!Run(command, out, status, usage, wall) ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        std::ifstream in(out);
        std::string word, result;
        double value = 0;
        ms.clear();
        while (in >> word >> value >> result)
            if (word == "start" && result == "Success")
                ms.push_back(value);
        return static_cast<int>(ms.size()) == rounds;
    }

    std::string Errors() const
    {
        std::ifstream in(dir_.file("stderr"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // Runs `command` in the namespace the tests use, with the stack and the
    // virtual scanner (loaded with the stage's profile); its output goes to
    // `out`, its errors to the stage's stderr file. wallSeconds: from the
    // start to the end of the process.
    bool Run(const std::vector<std::string> &command, const std::string &out, int &status, rusage &usage,
             double &wallSeconds)
    {
        std::vector<std::string> args = {QTX_NS_RUN, "--usr-local", dir_.file("usr-local"), "--usr-share",
                                         dir_.file("usr-share"), "--home", dir_.file("home"), "--", "env",
                                         "SANE_CONFIG_DIR=" + dir_.file("sane.d"),
                                         std::string("LD_LIBRARY_PATH=") + QTX_VSCAN_DIR + ":" + QTX_BACKEND_DIR,
                                         "QTX_VSCAN_PROFILE=" + dir_.file("profile")};
        args.insert(args.end(), command.begin(), command.end());
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        if (wait4(pid, &status, 0, &usage) != pid)
            return false;
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return true;
    }

    // Page n's file in the output folder; n < 0: scanimage's pattern.
    std::string PageFile(int n) const
    {
        return dir_.file("out/page" + (n < 0 ? std::string("%d") : std::to_string(n)) + ".pnm");
    }

    // The pages the last run reported as scanned.
    int ScannedPages() const
    {
        const std::string errors = Errors();
        int pages = 0;
        for (size_t at = errors.find("Scanned page"); at != std::string::npos;
             at = errors.find("Scanned page", at + 1))
            ++pages;
        return pages;
    }

    std::string PagePath(Mode mode, int side) const
    {
        return dir_.file(std::string(side == 0 ? "front" : "rear") + (mode == kGrey ? "-grey.pnm" : "-colour.pnm"));
    }

    static void WritePnm(const std::string &path, const qtxtest::RawImage &image)
    {
        std::ofstream out(path, std::ios::binary);
        out << (image.components == 1 ? "P5\n" : "P6\n") << image.width << ' ' << image.height << "\n255\n";
        out.write(reinterpret_cast<const char *>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }

    static double Seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

    // Pages go to memory, so the disk does not enter the figures.
    static qtxtest::TempDir ShmDir()
    {
        if (access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 1);
        return qtxtest::TempDir();
    }

    qtxtest::TempDir dir_;
    std::vector<uint8_t> streams_[2][2];  // [colour][side]
    qtxtest::RawImage decoded_;
    double fixedWall_[kLineCount] = {-1, -1};
    double fixedCpu_[kLineCount] = {-1, -1};
};

Stage &GetStage()
{
    static Stage stage;
    return stage;
}

void BM_ScanimageBatch(benchmark::State &state)
{
    const Mode mode = static_cast<Mode>(state.range(0));
    const bool duplex = state.range(1) != 0;
    const int line = static_cast<int>(state.range(2)) - 1;
    const bool store = state.range(3) != 0;
    const int expected = kSheets * (duplex ? 2 : 1);
    double fixedWall = 0, fixedCpu = 0;
    if (!GetStage().FixedCost(line, fixedWall, fixedCpu)) {
        state.SkipWithError(("scanimage failed: " + GetStage().Errors()).c_str());
        return;
    }
    double wallTotal = 0, cpu = 0;
    int64_t pages = 0;
    std::vector<double> hostPerPage, hostOverDecode;
    for (auto _ : state) {
        double iterationWall = 0;
        for (int pair = 0; pair < kPairsPerRun; ++pair) {
            double wall = 0, runCpu = 0, oneWall = 0, oneCpu = 0;
            int runPages = 0, onePages = 0;
            // The two runs of a pair take turns going first, so that a load
            // rising or falling through the pairs weighs on both alike.
            const auto one = [&] { return GetStage().Scan(line, 1, mode, duplex, store, oneWall, oneCpu, onePages); };
            const auto batch = [&] { return GetStage().Scan(line, kSheets, mode, duplex, store, wall, runCpu, runPages); };
            const bool ran = pair % 2 == 0 ? one() && batch() : batch() && one();
            if (!ran || runPages != expected || onePages >= runPages) {
                state.SkipWithError(("scanimage failed: " + GetStage().Errors()).c_str());
                return;
            }
            iterationWall += wall;
            wallTotal += wall;
            cpu += runCpu;
            pages += runPages;
            hostPerPage.push_back((runCpu - oneCpu) / (runPages - onePages));
            double decode = 0;
            for (int side = 0; side < (duplex ? 2 : 1); ++side) {
                const double seconds = GetStage().DecodeSeconds(mode, side);
                if (seconds <= 0) {
                    state.SkipWithError("libjpeg-turbo could not decode the picture's stream");
                    return;
                }
                decode += seconds / (duplex ? 2 : 1);
            }
            hostOverDecode.push_back(hostPerPage.back() / decode);
        }
        state.SetIterationTime(iterationWall);
    }
    const auto median = [](std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["host_cpu_ms_per_page"] = 1000 * median(hostPerPage);
    state.counters["host_over_decode"] = median(hostOverDecode);
    state.counters["host_over_decode_min"] = hostOverDecode.front();
    state.counters["host_over_decode_max"] = hostOverDecode.back();
    state.counters["pairs"] = static_cast<double>(hostOverDecode.size());
    state.SetItemsProcessed(pages);
    state.counters["pages"] = expected;
    const double runs = static_cast<double>(hostPerPage.size());
    const double n = static_cast<double>(pages);
    state.counters["cpu_ms_per_page"] = 1000 * cpu / n;
    state.counters["net_cpu_ms_per_page"] = 1000 * (cpu - runs * fixedCpu) / n;
    state.counters["net_wall_ms_per_page"] = 1000 * (wallTotal - runs * fixedWall) / n;
    state.SetLabel(std::string(mode == kGrey ? "grey" : "colour") + (duplex ? " duplex" : " simplex") + ", " +
                   kLines[line].token + (store ? "" : ", pages discarded"));
}
BENCHMARK(BM_ScanimageBatch)
    ->ArgNames({"channels", "duplex", "line", "stored"})
    ->Args({kGrey, 0, 1, 1})
    ->Args({kGrey, 1, 1, 1})
    ->Args({kGrey, 1, 1, 0})
    ->Args({kColour, 0, 1, 1})
    ->Args({kColour, 0, 2, 1})
    ->Args({kColour, 1, 1, 1})
    ->Args({kColour, 1, 1, 0})
    ->Args({kColour, 1, 2, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

void BM_ScanimageNoPaper(benchmark::State &state)
{
    double cpu = 0;
    for (auto _ : state) {
        double wall = 0, runCpu = 0;
        int pages = 0;
        if (!GetStage().Scan(0, 0, kColour, false, true, wall, runCpu, pages)) {
            state.SkipWithError(("scanimage failed: " + GetStage().Errors()).c_str());
            return;
        }
        state.SetIterationTime(wall);
        cpu += runCpu;
    }
    state.counters["cpu_ms_per_run"] = 1000 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScanimageNoPaper)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The sane_start after a cancel: it first ends the cancelled job, whose
// closing RELEASE is late (the end cuts it short), then starts a new job.
// A front-end waits for it at most a second, whatever the device does.
// Rows by what else the device does: every feeder check answers 700 ms
// late, each page read to its end before the cancel; or every page READ
// is silent for 3 s and each page is cancelled in that silence, so the
// job end first cuts the silent READ. Median, lowest and highest over the
// rounds.
struct StartAfterCancelRow {
    const char *label;
    const char *faults;
    bool unread;  // the page is cancelled before it is read
};
const StartAfterCancelRow kStartAfterCancelRows[] = {
    {"late feeder check", "[fault]\ncommand = MEDIA-CHECK\nnth = 0\ndelay-ms = 700\n", false},
    {"silent READ", "[fault]\ncommand = READ\ntype = 0\nnth = 0\ndelay-ms = 3000\n", true},
};

void BM_StartAfterCancel(benchmark::State &state)
{
    const int line = static_cast<int>(state.range(0)) - 1;
    const StartAfterCancelRow &row = kStartAfterCancelRows[state.range(1)];
    constexpr int kRounds = 5;
    const std::string profile = std::string("[scanner]\nsheets = 50\n"
                                            "[fault]\ncommand = RELEASE\nnth = 0\ndelay-ms = 60000\n") +
                                row.faults;
    std::vector<double> all;
    for (auto _ : state) {
        std::vector<double> ms;
        if (!GetStage().StartsAfterCancel(line, profile, kRounds, row.unread, ms)) {
            state.SkipWithError(("start_after_cancel failed: " + GetStage().Errors()).c_str());
            return;
        }
        double total = 0;
        for (double m : ms)
            total += m;
        state.SetIterationTime(total / 1000 / kRounds);
        all.insert(all.end(), ms.begin(), ms.end());
    }
    std::sort(all.begin(), all.end());
    state.counters["start_ms_median"] = all[all.size() / 2];
    state.counters["start_ms_min"] = all.front();
    state.counters["start_ms_max"] = all.back();
    state.counters["starts"] = static_cast<double>(all.size());
    state.SetLabel(std::string(kLines[line].token) + ", " + row.label);
}
BENCHMARK(BM_StartAfterCancel)
    ->ArgNames({"line", "device"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

qtxtest::RawImage Picture(int channels, int side)
{
    qtxtest::RawImage image;
    image.width = kA4Width;
    image.height = kA4Height;
    image.components = channels;
    image.pixels.resize(static_cast<size_t>(kA4Width) * kA4Height * static_cast<size_t>(channels));
    if (vscan_render_page(0, 1, side, kA4Width, kA4Height, channels, image.pixels.data()) != 0)
        throw std::runtime_error(vscan_last_error());
    return image;
}

void BM_DrawPicture(benchmark::State &state)
{
    const int channels = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Picture(channels));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawPicture)->ArgName("channels")->Arg(kGrey)->Arg(kColour)->Unit(benchmark::kMillisecond);

void BM_LibjpegEncode(benchmark::State &state)
{
    const qtxtest::RawImage picture = Picture(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state)
        bytes = qtxtest::EncodeJpeg(picture).size();
    state.SetItemsProcessed(state.iterations());
    state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LibjpegEncode)->ArgName("channels")->Arg(kGrey)->Arg(kColour)->Unit(benchmark::kMillisecond);

void BM_LibjpegDecode(benchmark::State &state)
{
    const std::vector<uint8_t> stream = qtxtest::EncodeJpeg(Picture(static_cast<int>(state.range(0))));
    qtxtest::JpegDecodeOptions defaults;
    defaults.fast_integer_no_fancy = false;
    qtxtest::RawImage image;
    std::string error;
    for (auto _ : state) {
        if (!qtxtest::DecodeJpegInto(stream.data(), stream.size(), defaults, image, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibjpegDecode)->ArgName("channels")->Arg(kGrey)->Arg(kColour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
