// The fixture kit's own pseudo-random numbers (splitmix64). Every recipe
// here is integer arithmetic on the generator's output, so a seed gives the
// same pictures with every compiler and standard library; nothing draws on
// std distributions, time or threads.
#pragma once

#include <cstdint>

namespace qtxtest {

class FixtureRandom {
public:
    explicit FixtureRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next();
    // A whole number in [lo, hi], both included (lo <= hi).
    int Uniform(int lo, int hi);
    // A whole number in [-amplitude, amplitude]; 0 when amplitude <= 0.
    int Noise(int amplitude);
    // A whole number spread near-normally about 0 with standard deviation
    // sigma (taken in hundredths): the rounded, scaled sum of four 16-bit
    // uniform draws from one number, so never beyond 3.47 sigma; 0 when
    // sigma <= 0.
    int NormalNoise(double sigma);

private:
    uint64_t state_;
};

// A seed derived from a base seed and a stream number, so that the parts of
// one fixture (paper, content, noise) draw independent numbers.
uint64_t SubSeed(uint64_t seed, uint64_t stream);

}  // namespace qtxtest
