// The page-ready pipe's pacer on a pipe of its own, with short times: a
// front-end that leaves the level readable and does not read sees it
// withdrawn and offered again, one that reads, however slowly, finds it
// standing; a read, new data, the end of the page and a cancel are never
// kept waiting.
#include "ReadinessPacer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const ReadinessPacer::Timing kQuickPacing = {milliseconds(40), milliseconds(160), milliseconds(120),
                                             milliseconds(10)};

class PacerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        readEnd_ = ends[0];
        writeEnd_ = ends[1];
        pacer_.reset(new ReadinessPacer(readEnd_, writeEnd_, cancel_, kQuickPacing));
    }
    void TearDown() override
    {
        pacer_.reset();
        close(readEnd_);
        close(writeEnd_);
    }
    bool Readable() const
    {
        struct pollfd ready = {readEnd_, POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    }
    // Readable, as the front-end sees it. Keeps its last look that found
    // the level withdrawn, or after which it could have missed a withdrawal
    // (a gap as long as the shortest one: a front-end held up on a busy
    // machine), and, once a later look finds the level, that it was offered
    // after that look.
    bool Look()
    {
        const auto looked = Clock::now();
        if (looked - lastLook_ >= kQuickPacing.backOff / 4)
            lastWithdrawn_ = lastLook_;
        lastLook_ = looked;
        const bool readable = Readable();
        if (!readable)
            lastWithdrawn_ = looked;
        else if (lastWithdrawn_ != Clock::time_point())
            offeredAfter_ = lastWithdrawn_;
        return readable;
    }
    // The front-end reads, and what it saw of the level before no longer
    // counts. Returns whether the pacer certainly took the read for one of
    // a front-end waiting for the level: it found the level standing and
    // never saw it withdrawn since its last read; or it saw it offered again
    // and read within the re-offer's window of then, before a third
    // re-offer after the withdrawal could come. A read held up on a busy
    // machine may be taken for one back from away.
    bool ReadCountsAsWaiting()
    {
        Look();
        const auto reading = Clock::now();
        pacer_->NoteRead();
        const auto read = Clock::now();
        const auto reofferWindow = 2 * kQuickPacing.reoffer;
        const auto thirdReofferAtTheEarliest = kQuickPacing.idle + kQuickPacing.backOff * 7 / 4;
        const bool counts =
            lastWithdrawn_ == Clock::time_point() ||
            (offeredAfter_ != Clock::time_point() && read - offeredAfter_ <= reofferWindow &&
             read - previousRead_ < thirdReofferAtTheEarliest);
        previousRead_ = reading;
        lastLook_ = read;
        lastWithdrawn_ = Clock::time_point();
        offeredAfter_ = Clock::time_point();
        return counts;
    }
    // Samples the level every 2 ms for `span`, as the front-end looks at
    // it: the share of samples that found it readable, how often it turned
    // readable again, and how long it stayed withdrawn the first time
    // (max: never offered again).
    struct Samples {
        double readableShare = 0;
        int offeredAgain = 0;
        milliseconds firstWithdrawal = milliseconds::max();
    };
    Samples Sample(milliseconds span)
    {
        Samples samples;
        int count = 0, readable = 0;
        bool last = Look();
        Clock::time_point withdrawn;
        for (const auto end = Clock::now() + span; Clock::now() < end; ++count) {
            const bool now = Look();
            readable += now;
            if (!now && last && withdrawn == Clock::time_point())
                withdrawn = Clock::now();
            if (now && !last && withdrawn != Clock::time_point() &&
                samples.firstWithdrawal == milliseconds::max())
                samples.firstWithdrawal =
                    std::chrono::duration_cast<milliseconds>(Clock::now() - withdrawn);
            samples.offeredAgain += now && !last;
            last = now;
            if (now) {
                usleep(2000);
            } else {
                // Waits in poll, which sees a short offer as it comes.
                struct pollfd ready = {readEnd_, POLLIN, 0};
                poll(&ready, 1, 2);
            }
        }
        samples.readableShare = count > 0 ? static_cast<double>(readable) / count : 0;
        return samples;
    }
    // Waits up to two seconds for the level to be withdrawn, or offered.
    bool ReachedWithin2s(bool readable) const
    {
        for (const auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;) {
            if (Readable() == readable)
                return true;
            usleep(1000);
        }
        return false;
    }

    // Waits up to two seconds for the level in poll, as a front-end that
    // selects on it does: it wakes as the level is offered. The waits are
    // short, so that the front-end knows it saw the level withdrawn until
    // just before the offer.
    bool SelectsWithin2s()
    {
        for (const auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;) {
            if (Look())
                return true;
            struct pollfd ready = {readEnd_, POLLIN, 0};
            poll(&ready, 1, 2);
        }
        return false;
    }

    // A front-end that reads without selecting, while the level is
    // withdrawn and well away from a re-offer: after one has ended, half
    // a back-off before the next.
    void ReadAwayFromReoffer() const
    {
        ASSERT_TRUE(ReachedWithin2s(true));
        ASSERT_TRUE(ReachedWithin2s(false));
        usleep(static_cast<useconds_t>(kQuickPacing.backOff.count()) * 1000 / 2);
    }

    std::atomic<bool> cancel_{false};
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<ReadinessPacer> pacer_;
    // When the front-end's last read was noted at the earliest, its last
    // look at the level since, the last one that found the level withdrawn
    // or could have missed it, and the last such look the level was found
    // offered after (unset: none).
    Clock::time_point previousRead_;
    Clock::time_point lastLook_;
    Clock::time_point lastWithdrawn_;
    Clock::time_point offeredAfter_;
};

// Front-ends told apart by how they read. One that reads a piece, works on
// it and comes back, even later than the pacer's idle time, finds the level
// standing every time, also once it has become slower, and after a few
// late ones while it alternates quick and slow pieces; one that keeps the
// descriptor in its read set and stops reading (a daemon whose client
// paused) sees it withdrawn and offered again at the back-off, whatever its
// reads were before, so it is readable a small share of the time and never
// left withdrawn. Each row starts with a pacer of its own: what it learnt
// of a front-end lasts as long as the handle.
TEST_F(PacerTest, AFrontEndIsJudgedByHowItReads)
{
    enum class Level { kStands, kWithdrawn, kEither };
    struct Stay {
        milliseconds away;  // from one read to the next
        Level level;        // meanwhile
        // Then waits for the level before it reads, as a select does, and
        // reads this long after it finds it.
        bool selects = false;
        milliseconds readsAfter{0};
    };
    struct FrontEnd {
        std::string name;
        std::vector<Stay> stays;
        bool pausesAfter;  // then selects without reading
    };
    const milliseconds idle = kQuickPacing.idle;
    const Stay quick = {milliseconds(1), Level::kStands};
    const Stay slow = {idle * 3 / 2, Level::kStands};
    // A read now and then during a pause, while the level is withdrawn
    // (its connection drained a little): the level was withdrawn nearly all
    // the time.
    const Stay trickle = {idle * 8, Level::kWithdrawn};
    // Longer even than a front-end whose rhythm is not known is given.
    const Stay slower = {kQuickPacing.firstStay * 5 / 4, Level::kStands};
    std::vector<Stay> slowsDown = {quick, quick};
    slowsDown.insert(slowsDown.end(), ReadinessPacer::kStaysKept, {slower.away, Level::kEither});
    slowsDown.insert(slowsDown.end(), 3, slower);
    // Takes its first pieces at once, then works a little longer than the
    // allowance those gave it on every piece, selecting in between: it is
    // late, and comes back at the re-offers, twice before its new rhythm
    // is known.
    const milliseconds work = idle * 6 / 5;
    std::vector<Stay> showsNewRhythm = {quick, quick, quick, quick};
    showsNewRhythm.insert(showsNewRhythm.end(), 2, {work, Level::kEither, true});
    showsNewRhythm.insert(showsNewRhythm.end(), ReadinessPacer::kStaysKept,
                          {work, Level::kStands, true});
    // Each stay longer than the one before, but within twice the longest
    // yet: the level stands for twice the rhythm, not once.
    const milliseconds step = idle * 3 / 2;
    // clang-format off
    const std::vector<Stay> growing = {
        {step, Level::kStands}, {step, Level::kStands}, {step, Level::kStands},
        {step * 3 / 2, Level::kStands}, {step * 13 / 6, Level::kStands}, {step * 10 / 3, Level::kStands}};
    // clang-format on
    // Alternates pieces it takes at once with slow ones, selecting in
    // between: the slow ones may be late while its reads at the re-offers
    // show that it waits, `lateRounds` times, then the level stands for
    // them, however few they are among the quick ones.
    const auto alternating = [&](size_t quickPieces, milliseconds slowWork, size_t lateRounds,
                                 milliseconds readsAfter) {
        std::vector<Stay> stays;
        for (size_t round = 0; round < lateRounds + 4; ++round) {
            stays.insert(stays.end(), quickPieces, quick);
            stays.push_back(
                {slowWork, round < lateRounds ? Level::kEither : Level::kStands, true, readsAfter});
        }
        return stays;
    };
    const milliseconds atOnce(1);
    const std::vector<FrontEnd> frontEnds = {
        {"never reads", {}, true},
        {"reads at once, then pauses", {quick, quick, quick, quick, quick, quick}, true},
        {"works longer than the idle time on every piece",
         {slow, slow, slow, slow, slow, slow, slow, slow},
         false},
        {"works longer than the idle time, then pauses", {slow, slow, slow, slow}, true},
        // Its stays past a withdrawal, read away from the re-offers, are no
        // rhythm: they neither keep the next ones of its pause standing nor
        // the pause after.
        {"pauses, reading a little while withdrawn, reads at once, pauses again",
         {quick, quick, trickle, trickle, trickle, trickle, quick, quick},
         true},
        // Late every time of late: its new rhythm is learnt.
        {"reads at once, then works longer than the first stay", slowsDown, false},
        {"reads five pieces at once, then works longer than its allowance on every piece",
         showsNewRhythm, false},
        {"the same, then stops", showsNewRhythm, true},
        {"works longer on every piece, within twice its longest stay", growing, false},
        {"alternates a piece at once and a slow one", alternating(1, idle * 5 / 4, 2, atOnce),
         false},
        {"takes two pieces at once, then a slow one", alternating(2, idle * 5 / 4, 2, atOnce),
         false},
        {"alternates a piece at once and one twice the idle time",
         alternating(1, idle * 2, 3, atOnce), false},
        // Held up a little after each re-offer before it reads: still well
        // within the re-offer's window (two more rounds leave room for a
        // read held up past it on a busy machine).
        {"the same, reading 5 ms after the level comes back",
         alternating(1, idle * 2, 5, milliseconds(5)), false},
    };
    // A read held up on a busy machine may land where the pacer takes it
    // for one back from away and drops what it learnt; the front-end then
    // starts its stays over (a few times at most), so that each stay is
    // judged on the reads the pacer saw.
    const size_t startsOverAtMost = 4;
    for (const FrontEnd& frontEnd : frontEnds) {
        pacer_.reset(new ReadinessPacer(readEnd_, writeEnd_, cancel_, kQuickPacing));
        pacer_->Clear();  // the pipe as the last row's pacer left it
        pacer_->Raise();
        EXPECT_TRUE(Readable()) << frontEnd.name;
        ASSERT_TRUE(pacer_->Pace());
        ReadCountsAsWaiting();
        size_t startsOver = 0;
        for (size_t next = 0; next < frontEnd.stays.size();) {
            const size_t i = next++;
            const Stay& stay = frontEnd.stays[i];
            const Samples samples = Sample(stay.away);
            if (stay.level == Level::kStands) {
                EXPECT_EQ(samples.readableShare, 1.0)
                    << frontEnd.name << ", stay " << i << ", started over " << startsOver;
            } else if (stay.level == Level::kWithdrawn) {
                // About a fifth; a level kept standing reads 1. The bound
                // leaves room for a sampler held up on a busy machine,
                // whose missed samples fall where the level is withdrawn.
                EXPECT_LT(samples.readableShare, 0.6) << frontEnd.name << ", stay " << i;
            }
            if (stay.selects) {
                ASSERT_TRUE(SelectsWithin2s()) << frontEnd.name << ", stay " << i;
                std::this_thread::sleep_for(stay.readsAfter);
            } else if (stay.level == Level::kWithdrawn)
                ReadAwayFromReoffer();
            const bool counts = ReadCountsAsWaiting();
            const bool meantToWait = stay.selects || stay.level == Level::kStands;
            if (meantToWait && !counts && startsOver < startsOverAtMost) {
                next = 0;
                ++startsOver;
            }
            EXPECT_TRUE(Readable()) << frontEnd.name << ", after stay " << i;
        }
        if (!frontEnd.pausesAfter)
            continue;
        // Offered again after a quarter of a back-off, so that one back
        // soon waits little, then after twice as long each time, up to two
        // back-offs: seven offers of 10 ms in a second and a half.
        const milliseconds pause(1500);
        const Samples samples = Sample(pause);
        EXPECT_LT(samples.readableShare, 0.35) << frontEnd.name;
        EXPECT_GE(samples.offeredAgain, 4) << frontEnd.name;
        EXPECT_LE(samples.offeredAgain, 2 + pause / (2 * kQuickPacing.backOff)) << frontEnd.name;
        EXPECT_LT(samples.firstWithdrawal.count(), (kQuickPacing.backOff / 2).count())
            << frontEnd.name;
    }
}

// A network daemon whose client has just stopped reads once at a re-offer
// while its connection drains, then takes nothing more: the level stands
// for it no longer than before, where a second such read would double it.
TEST_F(PacerTest, OneReadAtAReofferLengthensNothing)
{
    pacer_->Raise();
    ASSERT_TRUE(pacer_->Pace());
    pacer_->NoteRead();
    usleep(2000);
    pacer_->NoteRead();  // a quick stay: the idle time is its allowance
    // Away past the withdrawal and the first re-offer, back for the second.
    ASSERT_TRUE(ReachedWithin2s(false));
    ASSERT_TRUE(ReachedWithin2s(true));
    ASSERT_TRUE(ReachedWithin2s(false));
    ASSERT_TRUE(SelectsWithin2s());
    pacer_->NoteRead();
    const auto read = Clock::now();
    ASSERT_TRUE(ReachedWithin2s(false));
    // The idle time, with room for a busy machine; doubled, twice that.
    const auto stood = std::chrono::duration_cast<milliseconds>(Clock::now() - read);
    EXPECT_LT(stood.count(), (kQuickPacing.idle * 3 / 2).count());
}

// The next read, new data or the page's end offers a withdrawn level at
// once; a read before anything waits offers nothing.
TEST_F(PacerTest, AReadNewDataAndTheEndOfferAtOnce)
{
    const std::vector<std::pair<std::string, std::function<void(ReadinessPacer&)>>> offers = {
        {"a read", [](ReadinessPacer& pacer) { pacer.NoteRead(); }},
        {"new data", [](ReadinessPacer& pacer) { pacer.Raise(); }},
        {"the end of the page", [](ReadinessPacer& pacer) { pacer.Settle(); }},
    };
    for (const auto& offer : offers) {
        pacer_->Clear();
        EXPECT_FALSE(Readable()) << offer.first;
        pacer_->NoteRead();
        EXPECT_FALSE(Readable()) << offer.first << ": a read before anything waits";
        pacer_->Raise();
        ASSERT_TRUE(pacer_->Pace());
        ASSERT_TRUE(ReachedWithin2s(false)) << offer.first;
        offer.second(*pacer_);
        EXPECT_TRUE(Readable()) << offer.first;
    }
}

// Levels that are never withdrawn: a page not paced (a blocking front-end
// never gets the descriptor), an ended page, and a cancel requested before
// or while the level is withdrawn (seen within two back-offs).
TEST_F(PacerTest, EndsCancelsAndUnpacedPagesStayReadable)
{
    const std::vector<
        std::pair<std::string, std::function<void(ReadinessPacer&, std::atomic<bool>&)>>>
        cases = {
            {"not paced", [](ReadinessPacer& pacer, std::atomic<bool>&) { pacer.Raise(); }},
            {"ended",
             [](ReadinessPacer& pacer, std::atomic<bool>&) {
                 pacer.Raise();
                 pacer.Pace();
                 pacer.Settle();
             }},
            {"cancel before",
             [](ReadinessPacer& pacer, std::atomic<bool>& cancel) {
                 cancel = true;
                 pacer.Raise();
                 pacer.Pace();
             }},
            {"cancel while withdrawn",
             [this](ReadinessPacer& pacer, std::atomic<bool>& cancel) {
                 pacer.Raise();
                 pacer.Pace();
                 ASSERT_TRUE(ReachedWithin2s(false));
                 cancel = true;
                 ASSERT_TRUE(ReachedWithin2s(true));
             }},
        };
    for (const auto& level : cases) {
        cancel_ = false;
        pacer_->Clear();
        level.second(*pacer_, cancel_);
        const Samples samples = Sample(milliseconds(400));
        EXPECT_EQ(samples.readableShare, 1.0) << level.first;
    }
}

}  // namespace
