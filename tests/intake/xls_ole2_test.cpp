/*
 * Tests the compound-file reader against files that build_cfb makes in memory and against one real
 * fixture. Every test first calls ole2::open, then lists or reads streams through the object it
 * returns. read_stream returns an optional that is empty when no stream matches the name. The
 * damage cases change header, FAT or directory bytes at offsets that Cfb reports, then check
 * whether the file still opens and how many bytes of the stream come back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "intake/ole2.hpp"
#include "xls_build.hpp"

namespace ole2 = hj::intake::ole2;
using xlstest::build_cfb;
using xlstest::put_u32;

namespace {

// Opens the file in binary mode so that no bytes are translated on the way in, then reads all of
// it into one string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(HJ_TEST_DIR) + "/fixtures/xls/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Byte i is seed + 7·i wrapped to 8 bits, so seed 'a' (97) gives 97, 104, 111 and so on; because 7
// is odd, the pattern repeats only every 256 bytes.
std::string pattern(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
    return s;
}

}  // namespace

// The 1300 bytes fill three 512-byte sectors, so the stream is read along a FAT chain; the loop
// runs with the FAT listed in the header and again with it reached through a DIFAT sector.
TEST(Ole2, ReadsStreamsByNameWithoutRegardToCase) {
    const std::string a = pattern(1300, 'a'), b = pattern(10, 'b');
    for (bool via_difat : {false, true}) {
        auto c = build_cfb({{"Workbook", a}, {"Other", b}, {"Empty", ""}}, via_difat);
        auto cf = ole2::open(c.bytes);
        ASSERT_TRUE(cf) << "via DIFAT sector: " << via_difat;
        EXPECT_EQ(ole2::stream_names(*cf), (std::vector<std::string>{"Workbook", "Other", "Empty"}));
        EXPECT_EQ(ole2::read_stream(*cf, "WORKBOOK"), a);
        EXPECT_EQ(ole2::read_stream(*cf, "Other"), b);
        EXPECT_EQ(ole2::read_stream(*cf, "Empty"), "");
        // A stream of size zero reads as an empty string, but a name that is not in the directory
        // gives an empty optional.
        EXPECT_FALSE(ole2::read_stream(*cf, "Book"));
    }
}

// build_cfb sets the mini-stream cut-off to 0 and never uses the mini-stream, so only a real file
// exercises that path.
TEST(Ole2, ReadsSmallStreamsFromTheMiniStreamOfARealFile) {
    std::string bytes = fixture("xls_merged_cells.xls");
    auto cf = ole2::open(bytes);
    ASSERT_TRUE(cf);
    auto names = ole2::stream_names(*cf);
    EXPECT_NE(std::find(names.begin(), names.end(), "Workbook"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "\x05SummaryInformation"), names.end());
    auto summary = ole2::read_stream(*cf, "\x05SummaryInformation");
    ASSERT_TRUE(summary);
    ASSERT_GE(summary->size(), 2u);
    // The first two bytes of the stream are the little-endian 0xFFFE mark.
    EXPECT_EQ(summary->substr(0, 2), "\xFE\xFF");  // property-set byte order mark
}

// Damaged files: each must fail or come out short, never hang or read out of bounds.
TEST(Ole2, DamagedFilesFailOrComeOutShort) {
    // The stream takes sectors 0–3, the directory sector 4 and the FAT sector 5; the 512-byte
    // header comes first, so sector n starts at (n+1)·512.
    const std::string data = pattern(2048, 'x');  // four sectors
    struct Case {
        const char* what;
        void (*damage)(xlstest::Cfb&);
        bool opens;
        bool stream_reads;
        // The number of leading bytes of data that the read is expected to return.
        std::size_t stream_size;
    };
    // Offset +120 in a directory entry is the stream size and +72 is the right sibling. In the
    // header, byte 30 is the sector shift and offset 44 is the FAT sector count. The cut at
    // 512+1024+100 leaves the header, two sectors and 100 more bytes.
    const Case cases[] = {
        {"intact", [](xlstest::Cfb&) {}, true, true, 2048},
        {"chain loops back", [](xlstest::Cfb& c) { c.set_fat(2, 1); }, true, false, 0},
        {"chain points past the file", [](xlstest::Cfb& c) { c.set_fat(1, 5000); }, true, false, 0},
        {"size claims more than the chain", [](xlstest::Cfb& c) { put_u32(c.bytes, c.dir_entry_offset(1) + 120, 0x7FFFFFFF); },
         true, true, 2048},
        {"size smaller than the chain", [](xlstest::Cfb& c) { put_u32(c.bytes, c.dir_entry_offset(1) + 120, 700); }, true,
         true, 700},
        {"directory chain loops", [](xlstest::Cfb& c) { c.set_fat(c.dir_sector, c.dir_sector); }, false, false, 0},
        {"FAT count lies", [](xlstest::Cfb& c) { put_u32(c.bytes, 44, 0x7FFFFFFF); }, true, true, 2048},
        {"sibling points at itself", [](xlstest::Cfb& c) { put_u32(c.bytes, c.dir_entry_offset(1) + 72, 1); }, true,
         true, 2048},
        {"root has a stream's type", [](xlstest::Cfb& c) { c.bytes[c.dir_entry_offset(0) + 66] = 2; }, false, false, 0},
        {"sector size out of range", [](xlstest::Cfb& c) { c.bytes[30] = 30; }, false, false, 0},
        {"bad signature", [](xlstest::Cfb& c) { c.bytes[0] = 'P'; }, false, false, 0},
        {"cut inside the header", [](xlstest::Cfb& c) { c.bytes.resize(300); }, false, false, 0},
        {"cut inside the stream", [](xlstest::Cfb& c) { c.bytes.resize(512 + 1024 + 100); }, false, false, 0},
    };
    for (const Case& k : cases) {
        // Each case damages a fresh file, so that damage from one case never carries into the
        // next.
        auto c = build_cfb({{"Workbook", data}});
        k.damage(c);
        auto cf = ole2::open(c.bytes);
        ASSERT_EQ(cf.has_value(), k.opens) << k.what;
        if (!cf) continue;
        // The result is discarded; the call only walks the damaged directory, such as a sibling
        // link that points at itself.
        ole2::stream_names(*cf);
        auto s = ole2::read_stream(*cf, "Workbook");
        ASSERT_EQ(s.has_value(), k.stream_reads) << k.what;
        if (s) {
            EXPECT_EQ(*s, data.substr(0, k.stream_size)) << k.what;
        }
    }
}

TEST(Ole2, DifatSectorThatPointsAtItselfEnds) {
    auto c = build_cfb({{"Workbook", pattern(600, 'q')}}, true);
    // build_cfb places the DIFAT sector right after the FAT sector. Its last four bytes (4·127)
    // hold the link to the next DIFAT sector.
    std::uint32_t difat = c.fat_sector + 1;
    put_u32(c.bytes, (difat + 1) * 512 + 4 * 127, difat);  // next DIFAT sector: itself
    // Header offsets 44 and 72 hold the FAT and DIFAT sector counts. The read must still return
    // all 600 bytes, so the walk has to stop at the self-link.
    put_u32(c.bytes, 44, 100000);  // and far more FAT sectors claimed than exist
    put_u32(c.bytes, 72, 100000);
    auto cf = ole2::open(c.bytes);
    ASSERT_TRUE(cf);
    EXPECT_EQ(ole2::read_stream(*cf, "Workbook"), pattern(600, 'q'));
}
