/*
 * Implements the splitmix64 step that the header names, and integer-only draws built on it: a
 * range, a symmetric noise, a near-normal noise from one 64-bit draw, and derived seeds.
 */
#include "FixtureRandom.h"

namespace qtxtest {

uint64_t FixtureRandom::Next()
{
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int FixtureRandom::Uniform(int lo, int hi)
{
    // The span is formed in 64 bits so hi - lo cannot overflow int; Uniform(-20, 20) has span 41.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return lo + static_cast<int>(Next() % span);
}

int FixtureRandom::Noise(int amplitude)
{
    return amplitude <= 0 ? 0 : Uniform(-amplitude, amplitude);
}

int FixtureRandom::NormalNoise(double sigma)
{
    // Sigma is rounded to hundredths: 3.0 becomes 300, and anything under 0.005 gives 0.
    const int64_t sigma100 = static_cast<int64_t>(sigma * 100.0 + 0.5);
    if (sigma100 <= 0)
        return 0;
    // Four draws 2u - 65535 (u uniform in 0..65535) sum to a spread of
    // sqrt(4 (65536^2 - 1) / 3) = 75674.3.
    constexpr int64_t kSumSpread = 75674;
    const uint64_t bits = Next();
    int64_t sum = 0;
    for (int k = 0; k < 4; ++k)
        sum += 2 * static_cast<int64_t>((bits >> (16 * k)) & 0xFFFF) - 0xFFFF;
    const int64_t num = sum * sigma100;
    const int64_t den = kSumSpread * 100;
    // Rounds half away from zero on both signs, so the noise stays symmetric about 0.
    return static_cast<int>(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

uint64_t SubSeed(uint64_t seed, uint64_t stream)
{
    FixtureRandom r(seed ^ (stream * 0xD1B54A32D192ED03ull));
    return r.Next();
}

}  // namespace qtxtest
