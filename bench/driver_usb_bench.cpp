// Throughput of 0x40000-byte reads through the command object and the USB
// transport against the virtual scanner (raw-data reads through the
// two-sided image read), with the driver log off and at level 1.
#include "device/UsbIo.h"
#include "support/DbgPrint.h"
#include "support/DebugLog.h"
#include "vscan.h"

#include <usb.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every iteration asks for one block of 0x40000 = 262,144 bytes, and the byte rate is built from
// this size.
constexpr uint32_t kBlock = 0x40000;

std::unique_ptr<IoObject> OpenScanner()
{
    // The virtual scanner is reset before libusb scans the busses and devices, so the device list
    // below is taken from its state after the reset.
    vscan_reset();
    usb_init();
    usb_find_busses();
    usb_find_devices();
    KwDrvDeviceInformation *records = nullptr;
    int32_t count = 0;
    CUsbIO::GetDeviceList(&records, &count);
    std::unique_ptr<IoObject> io;
    // Only the first device listed is opened; with none, the empty pointer makes ReadBlocks skip
    // the benchmark.
    if (count > 0)
        io.reset(CUsbIO::Create(&records[0]));
    // The list is freed here with delete[], after Create has used its first record.
    delete[] records;
    return io;
}

void ReadBlocks(benchmark::State &state)
{
    std::unique_ptr<IoObject> io = OpenScanner();
    if (!io) {
        state.SkipWithError("no virtual scanner");
        return;
    }
    std::vector<uint8_t> buffer(kBlock);
    for (auto _ : state) {
        uint32_t read = 0;
        // A failed read skips the benchmark and leaves the loop at once.
        if (!io->ReadImage(nullptr, buffer.data(), nullptr, kBlock, 0x9A, &read)) {
            state.SkipWithError("read failed");
            break;
        }
        vscan_transcript_clear(); // keep the stand-in's own record small
    }
    // Every iteration counts as one whole block.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}

void BM_RawReadLoggingOff(benchmark::State &state)
{
    gdwDebugLevel = 0;
    ReadBlocks(state);
}
BENCHMARK(BM_RawReadLoggingOff)->UseRealTime();

void BM_RawReadLoggingLevel1(benchmark::State &state)
{
    // The log goes to a new folder made by mkdtemp, so parallel or repeated runs do not share a
    // file.
    char folder[] = "/tmp/qtx-usb-bench-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string file = dir + "/KWDrv.txt";
    gdwDebugLevel = 1;
    pDbg = new CDbgPrint(file.c_str(), CDbgPrint::kFlagTime | CDbgPrint::kFlagIds | CDbgPrint::kFlagBuffered, 1);
    ReadBlocks(state);
    // The logger is deleted before its file and folder are removed. The level goes back to 0 so
    // that later benchmarks run with logging off.
    delete pDbg;
    pDbg = nullptr;
    gdwDebugLevel = 0;
    unlink(file.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_RawReadLoggingLevel1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
