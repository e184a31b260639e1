// The driver log's cost: DbgPrintf with logging off (it runs on every
// export, exchange and pipe operation), and buffered-mode throughput with
// several threads logging at once into a file in a temporary folder.
#include "support/DbgPrint.h"
#include "support/DebugLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void BM_DbgPrintfLoggingOff(benchmark::State &state)
{
    gdwDebugLevel = 0;
    int sum = 0;
    for (auto _ : state)
        sum += DbgPrintf(1, "=> KWStartScan -------> HDevice = %d", 1);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbgPrintfLoggingOff);

std::string g_folder;

void BM_DbgPrintfBuffered(benchmark::State &state)
{
    if (state.thread_index() == 0) {
        char folder[] = "/tmp/qtx-log-bench-XXXXXX";
        g_folder = mkdtemp(folder);
        const std::string file = g_folder + "/KWDrv.txt";
        gdwDebugLevel = 2;
        pDbg = new CDbgPrint(file.c_str(),
                             CDbgPrint::kFlagTime | CDbgPrint::kFlagIds | CDbgPrint::kFlagBuffered, 2);
    }
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += DbgPrintf(2, "IO total need to receive data %d bytes, page %d", 0x40000, 7);
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete pDbg; // drains the ring
        pDbg = nullptr;
        gdwDebugLevel = 0;
        unlink((g_folder + "/KWDrv.txt").c_str());
        rmdir(g_folder.c_str());
    }
}
BENCHMARK(BM_DbgPrintfBuffered)->Threads(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
