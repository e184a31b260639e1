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
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return lo + static_cast<int>(Next() % span);
}

int FixtureRandom::Noise(int amplitude)
{
    return amplitude <= 0 ? 0 : Uniform(-amplitude, amplitude);
}

uint64_t SubSeed(uint64_t seed, uint64_t stream)
{
    FixtureRandom r(seed ^ (stream * 0xD1B54A32D192ED03ull));
    return r.Next();
}

}  // namespace qtxtest
