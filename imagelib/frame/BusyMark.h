// BusyMark - a module's busy mark: a second caller waits in a sleep loop
// until the first one is done, logging one "Waiting..." line.
//
//     static LFBusyMark g_decoderBusy;
//     void jpgDecoderRun() { g_decoderBusy.Take("JPGJpeg", __LINE__, __func__, 5); }
//     void jpgDecoderStop() { g_decoderBusy.Release(); }
//
// Release on every path out of the marked section.
#pragma once

#include <atomic>

class LFBusyMark {
public:
    // sleepMicros: the poll step (5 for the codecs, 10 for the crop engine).
    void Take(const char* pUnit, int nLine, const char* pFunction, unsigned sleepMicros);
    void Release() { busy_.store(false, std::memory_order_release); }
    bool IsSet() const { return busy_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> busy_{false};
};
