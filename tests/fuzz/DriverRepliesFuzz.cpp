// The driver's I/O thread against a hostile device: a job of the input's
// geometry, scan method and settings, whose every exchange (image reads,
// page-end and error sense blocks, media checks, end-of-page lists, sends)
// is answered by the input's next reply (data of any length, a check
// condition with any sense block, a failed transfer, a forced status). When
// the script runs out the device has no paper; after a bound on the
// exchanges every transfer fails. The job must end (a job-end packet) with
// nothing read or written out of bounds.
#include <cstdint>
#include <vector>

#include "DeviceScript.h"
#include "FuzzSupport.h"
#include "IoThreadTestDevice.h"

namespace {

// The job's bound: exchanges before the device stops answering.
constexpr uint32_t kMostExchanges = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qtxfuzz::ByteReader in(data, size);
    static const uint16_t kMethods[] = {kScanMethodFlatbed, kScanMethodFeederFront,
                                        kScanMethodFeederRear, kScanMethodDuplex};
    const uint16_t method = kMethods[in.Take<uint8_t>() % 4];
    const uint32_t pixels = in.Range(1, 2048);
    const uint32_t lines = in.Range(1, 512);
    const uint32_t extParam0 = in.Take<uint32_t>();
    const uint16_t ctrlMode = in.Take<uint16_t>();

    IoThreadTestJob job;
    job.Request(method, pixels, lines, extParam0);
    job.SetCtrlMode(ctrlMode);
    uint32_t exchanges = 0;
    job.answerFirst = [&](const ScriptedIo::Exchange& e, ScriptedIo::Reply* r) {
        if (++exchanges > kMostExchanges) {
            r->transportFails = true;
            return true;
        }
        return qtxfuzz::ReplyFromInput(in, e, 4 * IoThreadTestJob::kTransfer, r);
    };
    job.Run();
    const std::vector<TestPacket> packets = IoThreadTestJob::Packets(job.front.get());
    bool ended = false;
    for (const TestPacket& p : packets)
        ended = ended || (p.Type() == PIPE_PACKET_END_JOB && p.header.blJobEnd);
    FUZZ_REQUIRE(ended);
    return 0;
}
