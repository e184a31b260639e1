// VectorChoice - whether a module runs its AVX2 paths. The processor is
// asked once; a module's tests may switch its paths off to compare them
// with the scalar references byte for byte.
//
//     static LFVectorChoice g_vectors;
//     bool jpgVectorPathsOn() { return g_vectors.On(); }
//     void jpgAllowVectorPaths(bool allow) { g_vectors.Allow(allow); }
#pragma once

#include <atomic>

// True when the processor has AVX2.
bool LFProcessorHasAvx2();

class LFVectorChoice {
public:
    // On when the processor has AVX2 and the paths are not switched off.
    bool On() const { return LFProcessorHasAvx2() && allowed_.load(std::memory_order_relaxed); }
    // Tests: false runs every scalar reference, true goes back to the choice.
    void Allow(bool allow) { allowed_.store(allow, std::memory_order_relaxed); }

private:
    std::atomic<bool> allowed_{true};
};
