// The page cache: a JPEG page seen again is served from the cache, byte for
// byte the stream the scanner makes without it, and a page that differs
// (another sheet of the pattern, another source) is encoded anew.
#include "ScanHost.h"

namespace vscantest {
namespace {

constexpr uint32_t kCachePixels = 160;
constexpr uint32_t kCacheLines = 120;

// Sheets 1 and 2 show the pattern (their numbers differ), 3 and 4 the same
// flat grey; duplex rears are all white.
const char* const kSheets = "[sheet 1]\nfront = pattern\nrear = flat:255\n"
                            "[sheet 2]\nfront = pattern\nrear = flat:255\n"
                            "[sheet 3]\nfront = flat:90\nrear = flat:255\n"
                            "[sheet 4]\nfront = flat:90\nrear = flat:255\n";

struct SheetPages {
    std::vector<Bytes> sides;  // front (then rear)
    std::string reserveNote;
};

class PageCacheTest : public VscanTest {
protected:
    // Scans every sheet of the profile (arrangement 4 when duplex).
    std::vector<SheetPages> ScanAll(bool cache, bool duplex)
    {
        Open(std::string("[scanner]\nsheets = 4\nduplex-arrangement = 4\npage-cache = ") +
             (cache ? "yes" : "no") + "\n" + kSheets);
        ScanHost host(link());
        WindowSpec w;
        w.pixels = kCachePixels;
        w.lines = kCacheLines;
        w.method = duplex ? 4 : 1;
        host.StartJob(w, FlatTables(8));
        std::vector<SheetPages> sheets;
        for (int sheet = 1; sheet <= 4; ++sheet) {
            SheetPages s;
            const size_t before = vscan_exchange_count();
            EXPECT_EQ(host.Reserve(0), 0);
            const std::vector<vscan_exchange> all = Exchanges();
            for (size_t i = before; i < all.size(); ++i)
                s.reserveNote += all[i].note;
            for (int side = 0; side < (duplex ? 2 : 1); ++side) {
                const std::vector<Transfer> page = host.ReadPage(1000);
                EXPECT_FALSE(page.empty());
                if (page.empty())
                    return sheets;
                EXPECT_EQ(page.back().code(), 0x8004);
                s.sides.push_back(PageBytes(page));
                EXPECT_EQ(host.Release(0), 0);
            }
            sheets.push_back(s);
        }
        return sheets;
    }
};

qtxtest::RawImage Decode(const Bytes& entropy)
{
    const qtxtest::JpegDecodeResult r =
        qtxtest::DecodeJpeg(WrapEntropy(entropy, FlatTables(8), kCachePixels, kCacheLines, false));
    EXPECT_TRUE(r.ok) << r.error;
    return r.image;
}

bool FromCache(const SheetPages& s)
{
    return s.reserveNote.find("from the cache") != std::string::npos;
}

TEST_F(PageCacheTest, ServesARepeatedPageUnchangedAndEncodesANewOneAnew)
{
    for (bool duplex : {false, true}) {
        SCOPED_TRACE(duplex ? "duplex" : "simplex");
        const std::vector<SheetPages> plain = ScanAll(false, duplex);
        const std::vector<SheetPages> cached = ScanAll(true, duplex);
        ASSERT_EQ(plain.size(), 4u);
        ASSERT_EQ(cached.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FALSE(FromCache(plain[i])) << "sheet " << i + 1;
            EXPECT_EQ(cached[i].sides, plain[i].sides) << "sheet " << i + 1;
        }
        // Sheet 1 is new; sheet 2 is another page of the pattern (its number
        // drawn on it), made anew unless its white rear was seen before.
        EXPECT_FALSE(FromCache(cached[0]));
        EXPECT_NE(cached[1].sides[0], cached[0].sides[0]);
        EXPECT_EQ(FromCache(cached[1]), duplex);
        EXPECT_GT(qtxtest::Psnr(Decode(cached[1].sides[0]), Expected(2, 0, kCachePixels, kCacheLines, false)),
                  25.0);
        // Sheet 3's flat grey is new, sheet 4's is the same page again.
        EXPECT_EQ(FromCache(cached[2]), duplex);
        EXPECT_TRUE(FromCache(cached[3]));
        EXPECT_EQ(cached[3].sides, cached[2].sides);
    }
}

}  // namespace
}  // namespace vscantest
