// Fourier transforms and spectra: known transforms, the two transforms
// against each other and against a direct sum in long double computed
// here, the caller-kept blocks, and the spectra's scaling.
#include "ZTtrackedFixture.h"

#include "frame/ZTfourier.h"
#include "frame/ZTresources.h"

#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

using Complexes = std::vector<ZTComplex>;

// Checks the FFT (ZT1DFFT, length 2^log2n) and the direct transform (ZTDFT, length n) against
// known results and against DirectSum, a long-double sum computed here. The cases show the two use
// different conventions: the FFT scales both directions by 1/sqrt(n), forward with e^(-i...),
// while ZTDFT's forward uses e^(+i...) with 1/n and its inverse has no scale. Optional cosine,
// sine and work pointers let a caller keep tables between calls, and the tracking counters show
// what each path allocates and frees. ThreadHoldsKey walks the tracking records to show that
// temporaries leave none. The spectrum tests check magnitudes and scaling to a reference value.
constexpr double kTolerance = 1e-12;

// The fixed seed gives the same inputs on every run; values lie in [-1, 1).
std::vector<double> SeededValues(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = value(random);
    return v;
}

// sum x_m e^(sign i 2 pi m k / n) x factor, in long double.
Complexes DirectSum(const std::vector<double>& pairs, double sign, double factor)
{
    // pairs holds n interleaved re, im values, so n is half its size.
    const size_t n = pairs.size() / 2;
    const long double pi = std::acos(-1.0L);
    Complexes out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        for (size_t m = 0; m < n; ++m) {
            // Reducing m*k modulo n gives the same angle modulo 2 pi but keeps it within one turn;
            // for n = 16, m = 5, k = 7, 35 % 16 = 3 and the angle is sign * 2 pi * 3 / 16.
            const long double a = sign * 2 * pi * static_cast<long double>((m * k) % n) / n;
            sum += std::complex<long double>(pairs[2 * m], pairs[2 * m + 1]) * std::polar(1.0L, a);
        }
        // Scaled in long double, then rounded once to double for the comparison.
        out[k] = {static_cast<double>(sum.real() * factor),
                  static_cast<double>(sum.imag() * factor)};
    }
    return out;
}

void ExpectNear(const ZTComplex* actual, const Complexes& expected, const char* what)
{
    for (size_t k = 0; k < expected.size(); ++k) {
        // kTolerance is an absolute bound on each part, not a relative one.
        EXPECT_NEAR(actual[k].re, expected[k].re, kTolerance) << what << " k=" << k;
        EXPECT_NEAR(actual[k].im, expected[k].im, kTolerance) << what << " k=" << k;
    }
}

// True when the calling thread holds a record under pKey.
bool ThreadHoldsKey(const void* pKey)
{
    // Walks process records, keeping this process only, then its thread records for the calling
    // thread, then that thread's function records, matching on the key pointer.
    for (const MM_Pid_Node* p = g_zt_sp_MM_Pid_Node; p != nullptr; p = p->pNext) {
        if (p->pid != getpid())
            continue;
        for (const MM_Thread_Node* t = p->pFirstThread; t != nullptr; t = t->pNext) {
            if (!pthread_equal(t->thread, pthread_self()))
                continue;
            for (const MM_Func_Node* f = t->pFirstFunc; f != nullptr; f = f->pNext)
                if (f->pKey == pKey)
                    return true;
        }
    }
    return false;
}

using Fourier = ZTTrackedFixture;

TEST_F(Fourier, ConstantSequenceHasOnlyADcTermAndComesBack)
{
    // log2 n = 3 gives eight ones; scaled by 1/sqrt(8), the sum of 8 at k = 0 becomes 8 / sqrt(8)
    // = sqrt(8), and every other bin is 0.
    const std::vector<double> ones(8, 1.0);
    ZTComplex* spectrum = nullptr;
    ASSERT_EQ(ZT1DFFT(ones.data(), &spectrum, 3, ZT_FT_FORWARD, ZT_FT_REAL, nullptr, nullptr,
                      nullptr, ZT_KEY_UNTRACKED),
              ZT_OK);
    Complexes expected(8, ZTComplex{0.0, 0.0});
    expected[0] = {std::sqrt(8.0), 0.0};
    ExpectNear(spectrum, expected, "forward");

    ZTComplex* back = nullptr;
    // The spectrum is read back as interleaved doubles and fed in as complex input; the inverse
    // must restore eight ones.
    ASSERT_EQ(ZT1DFFT(reinterpret_cast<const double*>(spectrum), &back, 3, ZT_FT_INVERSE,
                      ZT_FT_COMPLEX, nullptr, nullptr, nullptr, ZT_KEY_UNTRACKED),
              ZT_OK);
    ExpectNear(back, Complexes(8, ZTComplex{1.0, 0.0}), "inverse");
    FreeMemory(spectrum);
    FreeMemory(back);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Fourier, DirectTransformIsTheConjugateOfTheFftOverRootN)
{
    const std::vector<double> x = SeededValues(128, 11);
    ZTComplex* fft = nullptr;
    ZTComplex* dft = nullptr;
    ASSERT_EQ(ZT1DFFT(x.data(), &fft, 7, ZT_FT_FORWARD, ZT_FT_REAL, nullptr, nullptr, nullptr,
                      ZT_KEY_UNTRACKED),
              ZT_OK);
    ASSERT_EQ(ZTDFT(x.data(), &dft, 128, ZT_FT_FORWARD, ZT_FT_REAL, ZT_KEY_UNTRACKED), ZT_OK);
    // ZTDFT forward uses the opposite sign and 1/n, so for real input it is the conjugate of the
    // FFT (already scaled by 1/sqrt(128)) divided by one more sqrt(128), which makes 1/128 in all.
    const double root = std::sqrt(128.0);
    Complexes expected(128);
    for (size_t k = 0; k < 128; ++k)
        expected[k] = {fft[k].re / root, -fft[k].im / root};
    ExpectNear(dft, expected, "dft");
    FreeMemory(fft);
    FreeMemory(dft);
}

TEST_F(Fourier, ComplexInputMatchesTheDirectSumInBothDirections)
{
    // Sixteen complex values, stored as 32 interleaved doubles.
    const std::vector<double> x = SeededValues(2 * 16, 5);
    const double root = std::sqrt(16.0);
    struct Case {
        const char* what;
        bool fft;
        int direction;
        double sign, factor;
    };
    // The sign and factor DirectSum needs to match each call: FFT forward -1 with 1/4, FFT inverse
    // +1 with 1/4, DFT forward +1 with 1/16, DFT inverse -1 unscaled.
    const Case cases[] = {
        {"fft forward", true, ZT_FT_FORWARD, -1.0, 1.0 / root},
        {"fft inverse", true, ZT_FT_INVERSE, +1.0, 1.0 / root},
        {"dft forward", false, ZT_FT_FORWARD, +1.0, 1.0 / 16.0},
        {"dft inverse", false, ZT_FT_INVERSE, -1.0, 1.0},
    };
    for (const Case& c : cases) {
        ZTComplex* out = nullptr;
        const int result =
            c.fft ? ZT1DFFT(x.data(), &out, 4, c.direction, ZT_FT_COMPLEX, nullptr, nullptr,
                            nullptr, ZT_KEY_UNTRACKED)
                  : ZTDFT(x.data(), &out, 16, c.direction, ZT_FT_COMPLEX, ZT_KEY_UNTRACKED);
        ASSERT_EQ(result, ZT_OK) << c.what;
        ExpectNear(out, DirectSum(x, c.sign, c.factor), c.what);
        FreeMemory(out);
    }
}

TEST_F(Fourier, LengthOneIsTheValueItself)
{
    const double x = 2.5;
    ZTComplex* out = nullptr;
    // log2 n = 0 means one value; a factor of 1/sqrt(1) leaves it exact, so exact equality is
    // checked.
    ASSERT_EQ(ZT1DFFT(&x, &out, 0, ZT_FT_FORWARD, ZT_FT_REAL, nullptr, nullptr, nullptr,
                      ZT_KEY_UNTRACKED),
              ZT_OK);
    EXPECT_EQ(out[0].re, 2.5);
    EXPECT_EQ(out[0].im, 0.0);
    FreeMemory(out);
}

TEST_F(Fourier, KeptBlocksMakeTheNextTransformAllocateNothing)
{
    const std::vector<double> x = SeededValues(128, 3);
    double* cosines = nullptr;
    double* sines = nullptr;
    ZTComplex* work = nullptr;
    ZTComplex* first = nullptr;
    const int keyOwner = 0;
    // With all three table pointers null, the first call allocates the tables under keyOwner along
    // with the output.
    ASSERT_EQ(
        ZT1DFFT(x.data(), &first, 7, ZT_FT_FORWARD, ZT_FT_REAL, &cosines, &sines, &work, &keyOwner),
        ZT_OK);
    ASSERT_NE(cosines, nullptr);
    ASSERT_NE(sines, nullptr);
    ASSERT_NE(work, nullptr);
    const Complexes firstResult(first, first + 128);

    Complexes second(128);
    // The second call gets a caller-supplied output and the kept tables; Allocations() must not
    // change and the results must match bit for bit.
    ZTComplex* out = second.data();
    const int before = Allocations();
    ASSERT_EQ(
        ZT1DFFT(x.data(), &out, 7, ZT_FT_FORWARD, ZT_FT_REAL, &cosines, &sines, &work, &keyOwner),
        ZT_OK);
    EXPECT_EQ(Allocations(), before);
    for (size_t k = 0; k < 128; ++k) {
        EXPECT_EQ(second[k].re, firstResult[k].re) << k;
        EXPECT_EQ(second[k].im, firstResult[k].im) << k;
    }
    // Everything the first call allocated belongs to the caller's key.
    EXPECT_EQ(LiveBlocks(), 4u);
    ZTFreeMemoryAllocatedInASpecifiedFunction(&keyOwner);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Fourier, TemporaryBlocksLeaveNoRecordOnAnyPath)
{
    const std::vector<double> x = SeededValues(32, 9);
    const int keyOwner = 0;
    ZTComplex* out = nullptr;
    ASSERT_EQ(
        ZT1DFFT(x.data(), &out, 5, ZT_FT_FORWARD, ZT_FT_REAL, nullptr, nullptr, nullptr, &keyOwner),
        ZT_OK);
    EXPECT_EQ(LiveBlocks(), 1u);  // the output alone
    // The lookup uses ZT1DFFT's own address as the key; false means this thread holds no record
    // under that key after the call.
    EXPECT_FALSE(ThreadHoldsKey(reinterpret_cast<const void*>(&ZT1DFFT)));
    ZTFreeMemoryAllocatedInASpecifiedFunction(&keyOwner);

    // Three temporaries, then the output: each failure leaves nothing.
    for (int k = 1; k <= 4; ++k) {
        ZTComplex* failed = nullptr;
        // k picks which allocation fails, 1 through 4 in turn.
        FailAllocation(k);
        EXPECT_EQ(ZT1DFFT(x.data(), &failed, 5, ZT_FT_FORWARD, ZT_FT_REAL, nullptr, nullptr,
                          nullptr, &keyOwner),
                  ZT_NO_MEMORY)
            << k;
        EXPECT_EQ(failed, nullptr) << k;
        EXPECT_EQ(LiveBlocks(), 0u) << k;
    }
}

TEST_F(Fourier, DirectTransformReleasesItsTablesOnAnyPath)
{
    const std::vector<double> x = SeededValues(8, 2);
    const int keyOwner = 0;
    // Two tables, then the output.
    for (int k = 1; k <= 3; ++k) {
        ZTComplex* out = nullptr;
        // k picks which of the three allocations fails; each time no block and no record under
        // ZTDFT's address may remain.
        FailAllocation(k);
        EXPECT_EQ(ZTDFT(x.data(), &out, 8, ZT_FT_FORWARD, ZT_FT_REAL, &keyOwner), ZT_NO_MEMORY)
            << k;
        EXPECT_EQ(LiveBlocks(), 0u) << k;
        EXPECT_FALSE(ThreadHoldsKey(reinterpret_cast<const void*>(&ZTDFT))) << k;
    }
}

TEST_F(Fourier, DirectTransformWithAnotherDirectionClearsTheOutput)
{
    const std::vector<double> x = SeededValues(8, 4);
    Complexes mine(8, ZTComplex{7.0, -7.0});
    ZTComplex* out = mine.data();
    // Direction 3 is neither forward nor inverse; the call still returns ZT_OK, writes zeros over
    // the caller's eight values and allocates nothing.
    EXPECT_EQ(ZTDFT(x.data(), &out, 8, 3, ZT_FT_REAL, ZT_KEY_UNTRACKED), ZT_OK);
    for (const ZTComplex& c : mine) {
        EXPECT_EQ(c.re, 0.0);
        EXPECT_EQ(c.im, 0.0);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Fourier, RefusedArguments)
{
    const std::vector<double> x(8, 1.0);
    ZTComplex* out = nullptr;
    struct Case {
        const char* what;
        int result, expected;
    };
    // Each call runs while the array is built, before any check; afterwards out must still be null
    // and nothing may have been allocated in any case.
    const Case cases[] = {
        {"fft negative length",
         ZT1DFFT(x.data(), &out, -1, 1, 1, nullptr, nullptr, nullptr, ZT_KEY_UNTRACKED),
         ZT_BAD_ARGUMENT},
        {"fft no output pointer",
         ZT1DFFT(x.data(), nullptr, 3, 1, 1, nullptr, nullptr, nullptr, ZT_KEY_UNTRACKED),
         ZT_BAD_ARGUMENT},
        {"fft input kind 3",
         ZT1DFFT(x.data(), &out, 3, 1, 3, nullptr, nullptr, nullptr, ZT_KEY_UNTRACKED),
         ZT_BAD_ARGUMENT},
        // 2^27 complex values are 2 GiB, past the tracked allocator's int.
        {"fft log2 n 27",
         ZT1DFFT(x.data(), &out, 27, 1, 1, nullptr, nullptr, nullptr, ZT_KEY_UNTRACKED),
         ZT_NO_MEMORY},
        {"fft log2 n 40",
         ZT1DFFT(x.data(), &out, 40, 1, 1, nullptr, nullptr, nullptr, ZT_KEY_UNTRACKED),
         ZT_NO_MEMORY},
        {"dft no output pointer", ZTDFT(x.data(), nullptr, 8, 1, 1, ZT_KEY_UNTRACKED),
         ZT_BAD_ARGUMENT},
        {"dft negative count", ZTDFT(x.data(), &out, -8, 1, 1, ZT_KEY_UNTRACKED), ZT_BAD_ARGUMENT},
        {"dft count 0", ZTDFT(x.data(), &out, 0, 1, 1, ZT_KEY_UNTRACKED), ZT_EMPTY_INPUT},
        {"dft 2^27 values", ZTDFT(x.data(), &out, 1 << 27, 1, 1, ZT_KEY_UNTRACKED), ZT_NO_MEMORY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Allocations(), 0);
}

TEST_F(Fourier, NormalizedSpectrumScalesToTheFirstValue)
{
    // 256 doubles read as 128 complex values.
    const std::vector<double> pairs = SeededValues(2 * 128, 17);
    const auto* values = reinterpret_cast<const ZTComplex*>(pairs.data());
    double* spectrum = nullptr;
    // With reference 10000, bin 0 maps exactly to 10000 and every other bin to 10000 times its
    // magnitude over bin 0's magnitude.
    ASSERT_EQ(ZTFTNormalizedSpectrum(values, &spectrum, 128, 10000.0, ZT_KEY_UNTRACKED), ZT_OK);
    const double first = std::hypot(values[0].re, values[0].im);
    EXPECT_EQ(spectrum[0], 10000.0);
    for (size_t i = 1; i < 128; ++i)
        EXPECT_NEAR(spectrum[i], 10000.0 * std::hypot(values[i].re, values[i].im) / first, 1e-9)
            << i;
    FreeMemory(spectrum);
}

TEST_F(Fourier, ZeroReferenceLeavesThePlainSpectrum)
{
    // Bin 0 has magnitude 0, so there is nothing to scale against; bins 1 and 2 have magnitudes 5
    // (3, 4) and 13 (5, 12).
    const Complexes values = {{0.0, 0.0}, {3.0, 4.0}, {-5.0, 12.0}};
    std::vector<double> mine(3, -1.0);
    double* out = mine.data();
    // The call reports ZT_ZERO_REFERENCE, yet it has written the unscaled magnitudes into the
    // caller's buffer.
    EXPECT_EQ(ZTFTNormalizedSpectrum(values.data(), &out, 3, 10000.0, ZT_KEY_UNTRACKED),
              ZT_ZERO_REFERENCE);
    EXPECT_EQ(mine, (std::vector<double>{0.0, 5.0, 13.0}));

    // A null output pointer is refused first; a zero count gives ZT_EMPTY_INPUT in both spectrum
    // forms.
    EXPECT_EQ(ZTFTSpectrum(values.data(), nullptr, 3, ZT_KEY_UNTRACKED), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTFTSpectrum(values.data(), &out, 0, ZT_KEY_UNTRACKED), ZT_EMPTY_INPUT);
    EXPECT_EQ(ZTFTNormalizedSpectrum(values.data(), &out, 0, 1.0, ZT_KEY_UNTRACKED),
              ZT_EMPTY_INPUT);
}

}  // namespace
