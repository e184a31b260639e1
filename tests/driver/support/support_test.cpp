// Byte order, numeric helpers, thread wrappers and file-name sanitising.
#include "support/ByteOrder.h"
#include "support/KWObj.h"
#include "support/KwThread.h"
#include "support/TrustedPath.h"
#include "support/Utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <numeric>
#include <random>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

TEST(ByteOrder, ReversesWordsBothWays)
{
    // Each conversion reverses the bytes, so applying it twice gives back the value.
    EXPECT_EQ(DeviceToHostWORD(0x1234), 0x3412);
    EXPECT_EQ(DeviceToHostDWORD(0x12345678u), 0x78563412u);
    EXPECT_EQ(DeviceToHostWORD(DeviceToHostWORD(0xBEEF)), 0xBEEF);
    EXPECT_EQ(DeviceToHostDWORD(DeviceToHostDWORD(0xCAFEF00Du)), 0xCAFEF00Du);

    // In place, at an odd address inside a byte buffer.
    uint8_t buffer[11] = {0xAA, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 5, 6};
    // The bytes 12 34 56 78 are reversed in place, and the value 0x12345678 is returned, even at
    // an unaligned address.
    EXPECT_EQ(DeviceToHostDWORDPtr(buffer + 1), 0x12345678u);
    EXPECT_EQ(std::memcmp(buffer + 1, "\x78\x56\x34\x12", 4), 0);
    // Bytes 1 and 2 are swapped in place, and 0x0102 is returned.
    EXPECT_EQ(DeviceToHostWORDPtr(buffer + 5), 0x0102);
    EXPECT_EQ(buffer[5], 2);
    EXPECT_EQ(buffer[6], 1);

    uint8_t q[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The eight-byte form reverses in place and returns the pointer it was given.
    EXPECT_EQ(DeviceToHostQWORDPtr(q), q);
    const uint8_t reversed[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(q, reversed, 8), 0);
}

TEST(ByteOrder, BigEndianFieldHelpers)
{
    uint8_t b[9] = {};
    // The Put helpers write the most significant byte first, the 24-bit one in three bytes; the
    // Get helpers read the same layout back.
    PutDeviceWORD(b, 0x1234);
    PutDevice24(b + 2, 0xABCDEF);
    PutDeviceDWORD(b + 5, 0x01020304);
    const uint8_t expected[9] = {0x12, 0x34, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(b, expected, 9), 0);
    EXPECT_EQ(GetDeviceWORD(b), 0x1234);
    EXPECT_EQ(GetDevice24(b + 2), 0xABCDEFu);
    EXPECT_EQ(GetDeviceDWORD(b + 5), 0x01020304u);
}

TEST(Utility, TrimmedMean)
{
    struct Case {
        std::vector<uint16_t> samples;
        uint32_t mean;
    };
    std::vector<uint16_t> oneToSixteen(16);
    std::iota(oneToSixteen.begin(), oneToSixteen.end(), 1);
    std::shuffle(oneToSixteen.begin(), oneToSixteen.end(), std::mt19937(7));
    // With 16 samples, 2 at the bottom and 3 at the top are dropped: the mean of 3 to 13 is 88 /
    // 11 = 8. Four samples drop the 100, an empty list gives 0, and seven samples of 65535 still
    // give 65535.
    const Case cases[] = {
        {oneToSixteen, 8},         // 2 smallest and 3 largest set aside: mean of 3..13
        {{7, 100, 7, 7}, 7},       // t = 1: the 100 is set aside
        {{}, 0},
        {{42}, 42},
        {{5, 9, 1}, 5},            // 1 to 3 samples: nothing set aside
        {{65535, 65535, 65535, 65535, 65535, 65535, 65535}, 65535},
    };
    for (const Case &c : cases) {
        std::vector<uint16_t> samples = c.samples;
        // The count is passed as uint8_t, so at most 255 samples can be given.
        EXPECT_EQ(BubbleSort(samples.data(), static_cast<uint8_t>(samples.size())), c.mean)
            << "samples: " << c.samples.size();
    }

    // The smallest ones end up in front, ascending; then the largest, descending.
    std::vector<uint16_t> s = oneToSixteen;
    // After the call the front holds the two smallest, ascending, then the three largest,
    // descending: 1, 2, 16, 15, 14.
    BubbleSort(s.data(), 16);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 2);
    EXPECT_EQ(s[2], 16);
    EXPECT_EQ(s[3], 15);
    EXPECT_EQ(s[4], 14);
}

TEST(Utility, GreatestCommonDivisorAndLeastCommonMultiple)
{
    const struct {
        uint32_t a, b, gcd, lcm;
    } cases[] = {
        {6, 4, 2, 12}, {8, 2, 2, 8}, {7, 0, 7, 0}, {0, 9, 9, 0}, {0, 0, 0, 0},
        {600, 8, 8, 600}, {65536, 65536, 65536, 65536}, {0x80000000u, 2, 2, 0x80000000u},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetGCD(c.a, c.b), c.gcd) << c.a << "," << c.b;
        EXPECT_EQ(GetLCM(c.a, c.b), c.lcm) << c.a << "," << c.b;
    }
}

TEST(Utility, DriverGlobals)
{
    // DetectCPUSpeed leaves fCPUSpeed at 100.0, the driver path is empty, and the tick count is
    // never negative.
    DetectCPUSpeed();
    EXPECT_EQ(fCPUSpeed, 100.0);
    EXPECT_STREQ(GetDriverPath(), "");
    EXPECT_GE(MyGetTickCount(), 0.0);
}

TEST(KWObj, ErrorTableRowsAndTerminator)
{
    // Row 0 is the OK row and row 12 is -3101; the last row, code 65535 with empty text, ends the
    // table, and each row is 36 bytes.
    EXPECT_EQ(KWObj::ErrorTable[0].lCode, 0);
    EXPECT_STREQ(KWObj::ErrorTable[0].szText, "OK");
    EXPECT_EQ(KWObj::ErrorTable[12].lCode, -3101);
    EXPECT_STREQ(KWObj::ErrorTable[12].szText, "Multiple feed");
    EXPECT_EQ(KWObj::ErrorTable[KWObj::kErrorTableRows - 1].lCode, 65535);
    EXPECT_STREQ(KWObj::ErrorTable[KWObj::kErrorTableRows - 1].szText, "");
    EXPECT_EQ(sizeof(KWObj::ErrorTableRow), 36u);

    KWObj object;
    // A new object reports 0, and SetLastStatus stores the value GetLastStatus returns.
    EXPECT_EQ(object.GetLastStatus(), 0);
    object.SetLastStatus(-2023);
    EXPECT_EQ(object.GetLastStatus(), -2023);
}

namespace {

// Open is guarded by the mutex; running is atomic because the test reads it without the lock.
struct Gate {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    bool open = false;
    std::atomic<bool> running{false};
};

void *WaitAtGate(void *argument)
{
    Gate *gate = static_cast<Gate *>(argument);
    gate->running = true;
    LockKwMutex(&gate->mutex);
    // The loop waits again after any wakeup that comes before open is set.
    while (!gate->open)
        WaitKwCondition(&gate->condition, &gate->mutex);
    UnlockKwMutex(&gate->mutex);
    return nullptr;
}

} // namespace

TEST(KwThread, CreateWaitAndHandleMarks)
{
    Gate gate;
    ASSERT_TRUE(CreateKwMutex(&gate.mutex));
    ASSERT_TRUE(CreateKwCondition(&gate.condition));

    pthread_t thread;
    // A handle marked invalid is reported invalid before any thread is made.
    InitialInvalidKwThread(&thread);
    EXPECT_FALSE(IsValidKwThread(&thread));
    unsigned long threadId = 12345;
    ASSERT_TRUE(CreateKwThread(&thread, WaitAtGate, &gate, &threadId));
    // The id given back is 0; the 12345 written beforehand shows that it was overwritten.
    EXPECT_EQ(threadId, 0u);
    EXPECT_TRUE(IsValidKwThread(&thread));

    // Forgetting the handle does not stop the thread.
    pthread_t copy = thread;
    EXPECT_TRUE(DestroyKwThread(&thread));
    EXPECT_FALSE(IsValidKwThread(&thread));

    // Open is set under the mutex before the signal, so the worker cannot miss it between its
    // check and its wait.
    LockKwMutex(&gate.mutex);
    gate.open = true;
    SignalKwCondition(&gate.condition);
    UnlockKwMutex(&gate.mutex);
    EXPECT_TRUE(WaitKwThread(&copy));
    EXPECT_TRUE(gate.running);

    EXPECT_TRUE(DestroyKwCondition(&gate.condition));
    EXPECT_TRUE(DestroyKwMutex(&gate.mutex));
    EXPECT_EQ(GetCurrentKwProcessId(), static_cast<int>(getpid()));
    EXPECT_NE(GetCurrentKwThreadId(), 0u);
}

namespace {

// The signal mask a thread started through the wrapper runs with.
void *KeepOwnMask(void *argument)
{
    // With a null set, pthread_sigmask changes nothing and only stores the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, static_cast<sigset_t *>(argument));
    return nullptr;
}

sigset_t CurrentMask()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

// A sigset_t cannot be compared with ==, so membership is checked one signal at a time.
bool SameMasks(const sigset_t &a, const sigset_t &b)
{
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&a, signal) != sigismember(&b, signal))
            return false;
    }
    return true;
}

// The thread that ran the handler; 0 means no thread has run it yet.
std::atomic<unsigned long> g_signalTakenBy{0};

void NoteSignalTaker(int)
{
    g_signalTakenBy.store(static_cast<unsigned long>(pthread_self()));
}

} // namespace

// Signals sent to the process (a terminal's interrupt, a kill, a timer)
// are blocked in a started thread, the faults it causes itself are not;
// the creator's own mask is left as it was. The creator starts from a mask
// of its own: the one an earlier thread start left would hide a start that
// leaves the caller blocking everything.
TEST(KwThread, StartedThreadsBlockProcessSignals)
{
    const struct {
        int signal;
        bool blocked;
    } cases[] = {
        {SIGINT, true},  {SIGTERM, true},  {SIGHUP, true},   {SIGQUIT, true},   {SIGUSR1, true},
        {SIGUSR2, true}, {SIGALRM, true},  {SIGCHLD, true},  {SIGPIPE, true},   {SIGWINCH, true},
        {SIGIO, true},   {SIGRTMIN, true}, {SIGRTMAX, true}, {SIGSEGV, false},  {SIGBUS, false},
        {SIGFPE, false}, {SIGILL, false},
    };
    sigset_t before, saved;
    // The creator blocks only SIGUSR2, a mask unlike anything a thread start would leave behind.
    sigemptyset(&before);
    sigaddset(&before, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &saved), 0);
    sigset_t seen;
    sigemptyset(&seen);
    pthread_t thread = 0;
    unsigned long threadId = 0;
    const bool started = CreateKwThread(&thread, KeepOwnMask, &seen, &threadId);
    // The mask is read before it is restored, so it shows what CreateKwThread left the creator
    // with.
    const sigset_t after = CurrentMask();
    // The old mask is restored before any assertion can end the test.
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitKwThread(&thread));
    for (const auto &c : cases)
        EXPECT_EQ(sigismember(&seen, c.signal) == 1, c.blocked) << strsignal(c.signal);
    EXPECT_TRUE(SameMasks(after, before)) << "the creator's mask changed";
}

// A signal sent to the process while only a started thread could take it
// waits for the application's own thread.
TEST(KwThread, AProcessSignalLandsOnTheApplicationsThread)
{
    struct sigaction note = {}, previous = {};
    note.sa_handler = NoteSignalTaker;
    sigemptyset(&note.sa_mask);
    // A handler is installed for SIGUSR1 and the signal is unblocked in this thread, so only the
    // started thread's own mask can keep it out.
    ASSERT_EQ(sigaction(SIGUSR1, &note, &previous), 0);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr), 0);

    Gate gate;
    ASSERT_TRUE(CreateKwMutex(&gate.mutex));
    ASSERT_TRUE(CreateKwCondition(&gate.condition));
    pthread_t thread = 0;
    unsigned long threadId = 0;
    ASSERT_TRUE(CreateKwThread(&thread, WaitAtGate, &gate, &threadId));
    // The worker must be running before the signal is sent.
    while (!gate.running)
        sched_yield();

    g_signalTakenBy = 0;
    // With the signal blocked here, only the started thread could take it while it is pending.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, nullptr), 0);
    ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
    // Time for a thread that does not block the signal to take it.
    for (int i = 0; i < 100 && g_signalTakenBy == 0; ++i)
        usleep(1000);
    // After up to about 100 ms it is still pending, so the started thread has it blocked.
    EXPECT_EQ(g_signalTakenBy.load(), 0u) << "a started thread took the signal";
    // Unblocking a pending signal delivers it before pthread_sigmask returns, so the handler has
    // run on this thread.
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr), 0);
    EXPECT_EQ(g_signalTakenBy.load(), static_cast<unsigned long>(pthread_self()));

    LockKwMutex(&gate.mutex);
    gate.open = true;
    SignalKwCondition(&gate.condition);
    UnlockKwMutex(&gate.mutex);
    EXPECT_TRUE(WaitKwThread(&thread));
    DestroyKwCondition(&gate.condition);
    DestroyKwMutex(&gate.mutex);
    // The handler that was in place before the test is put back.
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(TrustedPath, SanitizesDeviceTextForFileNames)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"SN0001", "SN0001"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".hidden", "_hidden"},
        {"a b\tc/d\\e", "a_b_c_d_e"},
        {"ok-1.2_3", "ok-1.2_3"},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9", "__t__"},
    };
    for (const auto &c : cases) {
        char out[65];
        SanitizeFileNamePart(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // At most 64 characters, and never past the output buffer.
    const std::string longSerial(200, 'x');
    char out[100];
    // The name is cut at 64 characters, or at one less than the buffer size, which leaves three
    // characters in a four-byte buffer.
    SanitizeFileNamePart(longSerial.c_str(), out, sizeof out);
    EXPECT_EQ(std::strlen(out), 64u);
    char tiny[4];
    SanitizeFileNamePart(longSerial.c_str(), tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "xxx");
}
