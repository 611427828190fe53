// Font files: LZW, the loader's every rejection, the fonts we ship, t_WindowFont and t_InitTextWindow.
#include "render_fixture.h"
#include "toolbox/render/font.h"
#include "toolbox/render/glyph.h"
#include "tools/mkfont/fontmaker.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace rendertest;
namespace fs = std::filesystem;

namespace {

TEST(LZW, DecodesTheCodes)
{
    struct Case {
        const char* what;
        std::vector<std::int64_t> codes;
        Bytes expected;
    };
    // The first row traced: 65 and 66 come out as they are and define 256 as (65, 66). Code 256
    // gives 65, 66 and defines 257. Code 258 is not complete yet, so it stands for the previous
    // string plus that string's first byte: 65, 66, 65. In the fourth row 257 is the code being
    // defined, so 258 is one too far, and the two bytes already decoded are dropped as well.
    const Case cases[] {
        { "nothing", {}, {} },
        { "a code that is being defined", { 65, 66, 256, 258 }, { 65, 66, 65, 66, 65, 66, 65 } },
        { "the first code keeps its low 8 bits", { 0x141, 66 }, { 65, 66 } },
        { "a code beyond the next free one empties everything", { 65, 66, 258 }, {} },
        { "a negative code is corrupt too", { 65, -1 }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(t_DecodeLZW(c.codes), c.expected) << c.what;
}

// The second argument caps the output. Going over it counts as failure and gives an empty result,
// not a shortened one.
TEST(LZW, StopsAtTheLimitInsteadOfGrowingWithoutBound)
{
    // Every code is the one being defined: the strings grow by one byte each.
    std::vector<std::int64_t> codes { 0 };
    // Code 256 + i is the one being defined at step i, so its string is the previous one plus its
    // own first byte. With the single 0 in front that makes 101 strings of 1 to 101 bytes.
    for (std::int64_t i = 0; i < 100; ++i)
        codes.push_back(256 + i);
    EXPECT_EQ(t_DecodeLZW(codes, 100000).size(), 5151u); // 1 + 2 + ... + 101
    // One byte less than the full 5151 is enough to lose everything.
    EXPECT_TRUE(t_DecodeLZW(codes, 5150).empty());
}

TEST(LZW, UnpacksCodesMostSignificantBitFirst)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::int64_t width;
        std::vector<std::int64_t> expected;
    };
    // In the first row the 24 bits split as 100000001, 100000000 and 111111. The last six cannot
    // fill a 9-bit code and must not appear as a third value. In the last row 72 bits hold one
    // 70-bit code, and 2 bits are left over.
    const Case cases[] {
        { "9 bits in 3 bytes: two codes, 6 bits ignored", { 0b10000000, 0b11000000, 0b0011'1111 }, 9, { 257, 256 } },
        { "width 0 yields nothing", { 0xFF, 0xFF }, 0, {} },
        { "8 bits are the bytes", { 1, 2, 3 }, 8, { 1, 2, 3 } },
        { "1 bit", { 0b10100000 }, 1, { 1, 0, 1, 0, 0, 0, 0, 0 } },
        { "a code wider than 63 bits saturates", Bytes(9, 0xFF), 70, { INT64_MAX } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(t_UnpackBitCodes(c.bytes, c.width), c.expected) << c.what;
}

TEST(LZW, FirstCodeWiderThan63BitsKeepsItsLowByte)
{
    // 2^71 + 0x41 in 72 bits: the first output byte is the code's low 8 bits, 65.
    const Bytes first { 0x80, 0, 0, 0, 0, 0, 0, 0, 0x41 };
    // The decoder sees just the 64-bit value from the unpacking, so a code too wide for it must
    // stay huge and still keep its own low byte. A code of all ones fits both rules as INT64_MAX,
    // whose low byte is 0xFF; here the low byte has to be 0x41.
    EXPECT_EQ(t_DecodeLZW(t_UnpackBitCodes(first, 72)), Bytes { 65 });
    // A code that wide after the first is never in the dictionary: the data is corrupt.
    const Bytes twoCodes { 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x41 };
    // If the unpacking simply dropped the high bits, the second code would read as 65 and the
    // result would be 65, 65 instead of nothing.
    EXPECT_TRUE(t_DecodeLZW(t_UnpackBitCodes(twoCodes, 72)).empty());
}

TEST(LZW, ReadsBigEndianWords)
{
    const Bytes bytes { 0x12, 0x34, 0x56, 0x78, 0x9A };
    EXPECT_EQ(t_ReadUInt32BE(bytes, 0), 0x12345678);
    // Offset 1 is the last one with four bytes left in a five-byte buffer. Offset 2 would need a
    // sixth byte, so it gives 0, as a negative offset does.
    EXPECT_EQ(t_ReadUInt32BE(bytes, 1), 0x3456789A);
    EXPECT_EQ(t_ReadUInt32BE(bytes, 2), 0);
    EXPECT_EQ(t_ReadUInt32BE(bytes, -1), 0);
    EXPECT_EQ(t_ReadUInt32BE(Bytes { 0xFF, 0xFF, 0xFF, 0xFF }, 0), 0xFFFFFFFF);
}

// The font maker's encoder and our decoder agree, also on the runs that define a code as they use it.
TEST(LZW, MakerRoundTrips)
{
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(3);
    // 5000 equal bytes drive the encoder into codes used at the moment they are defined. The
    // single byte is the shortest input tried here.
    std::vector<Bytes> samples { Bytes(5000, 0), Bytes { 1 } };
    Bytes mixed;
    // About three bytes in four are 0 and the rest are random, which mixes long matches with
    // strings that break off early.
    for (int i = 0; i < 20000; ++i)
        mixed.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0));
    samples.push_back(mixed);
    for (const Bytes& data : samples) {
        // The encoder picks the code width, and the same number has to go to both the packing and
        // the unpacking.
        const mkfont::Codes codes = mkfont::encodeLZW(data);
        const Bytes packed = mkfont::packCodes(codes.values, codes.width);
        EXPECT_EQ(t_DecodeLZW(t_UnpackBitCodes(packed, codes.width)), data) << data.size() << " bytes";
    }
}

// Builds 16 bytes: header size, four identifier bytes, format, a big-endian size of 0x00010203,
// first code 32, last code 126, width 4, height 2 and the reserved word 0xABCD. The result stays
// 16 bytes long whatever headerSize says, so a test can make the two disagree.
Bytes header(std::uint8_t headerSize, std::uint8_t format, const char* id = "mxfn")
{
    return { headerSize, static_cast<std::uint8_t>(id[0]), static_cast<std::uint8_t>(id[1]),
             static_cast<std::uint8_t>(id[2]), static_cast<std::uint8_t>(id[3]), format,
             0x00, 0x01, 0x02, 0x03, 32, 126, 4, 2, 0xAB, 0xCD };
}

// The left operand is taken by value and extended, so sums can be chained, as in header + width
// byte + codes, without changing a named operand.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives each test an empty bundle directory on disk and points the loader at it. Tests put font
// files there with write and then load them by bare name.
class FontFileTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's files.
        m_bundle = fs::temp_directory_path() / ("render-fonts-" + std::to_string(::getpid()));
        fs::create_directories(m_bundle / "Contents" / "Resources");
        platform::setBundlePathForTesting(m_bundle.string());
    }
    // Tests in one process share the directory name, so the tree has to go before the next one
    // starts.
    void TearDown() override { fs::remove_all(m_bundle); }

    // Opening the stream truncates, so a second write under a name replaces the file, and empty
    // bytes leave a file of length 0. The stream closes on return, so a load that follows sees the
    // whole content.
    void write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(m_bundle / "Contents" / "Resources" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path m_bundle;
};

TEST_F(FontFileTest, RejectsWhatIsNoFont)
{
    struct Case {
        const char* what;
        Bytes file; // empty: not written at all
        std::string log;
        // What the font still reports after the refusal: byte 0 of the file when there is one,
        // otherwise the default of 16.
        std::int64_t headerSize;
        Bytes identifier;
    };
    const Bytes mxfn { 'm', 'x', 'f', 'n' };
    // The second file has 26 bytes but claims a header of 40. The third has 10, which satisfies
    // its own header size of 4 but not the 14 bytes up to the height. The fourth ends inside the
    // identifier, so the default mxfn stays. The last shows that the comparison is case-sensitive
    // and that the foreign identifier is kept in the font.
    const Case cases[] {
        { "missing", {}, "t_LoadFontResource: Could not load file \u201Ex.font\u201C", 16, mxfn },
        { "shorter than its header size", header(40, 2) + Bytes(10, 1), "t_LoadFontResource: Invalid header size", 40, mxfn },
        { "too short for the fixed fields", Bytes { 4, 'm', 'x', 'f', 'n', 2, 0, 0, 0, 0 },
          "t_LoadFontResource: Invalid header size", 4, mxfn },
        { "a header size of 0 does not excuse it", Bytes { 0, 'm', 'x', 'f' }, "t_LoadFontResource: Invalid header size", 0, mxfn },
        { "another identifier", header(16, 2, "MXFN") + Bytes(8, 1), "t_LoadFontResource: Invalid file type", 16,
          { 'M', 'X', 'F', 'N' } },
    };
    for (const Case& c : cases) {
        // Nothing is written for the missing case, so a file left by another row would be loaded
        // in its place.
        fs::remove(m_bundle / "Contents" / "Resources" / "x.font");
        if (!c.file.empty())
            write("x.font", c.file);
        LogCapture log;
        const t_Font font = t_LoadFontResource("x.font");
        EXPECT_EQ(log.lines("t_LoadFontResource"), std::vector<std::string> { c.log }) << c.what;
        EXPECT_TRUE(font.Data.empty()) << c.what;
        EXPECT_EQ(font.HeaderSize, c.headerSize) << c.what;
        EXPECT_EQ(font.Identifier, c.identifier) << c.what;
        // The headers name format 2 and width 4, so zeros here show that a refused file hands over
        // none of the fields behind the identifier.
        EXPECT_EQ(font.Format, 0) << c.what;
        EXPECT_EQ(font.Width, 0) << c.what;
    }
    // A file that exists but has no bytes is reported like one that is absent.
    write("empty.font", {});
    LogCapture log;
    EXPECT_TRUE(t_LoadFontResource("empty.font").Data.empty());
    EXPECT_EQ(log.lines("t_LoadFontResource"),
              std::vector<std::string> { "t_LoadFontResource: Could not load file \u201Eempty.font\u201C" });
}

TEST_F(FontFileTest, LoadsHeaderFieldsAndData)
{
    // 65, 66, 256, 258 in 9 bits: 36 bits, 4 bits left over.
    const Bytes lzw { 9, 0b00100000, 0b10010000, 0b10100000, 0b00010000, 0b00100000 };
    struct Case {
        const char* what;
        Bytes file;
        std::int64_t format;
        Bytes data;
        std::int64_t reserved;
    };
    // In a compressed file the first data byte is the code width, here 9, and the codes follow.
    // Loading takes 100 off the format: 102 becomes 2 and 100 becomes 0, even when the codes are
    // corrupt or absent. With a header size of 20, four more bytes are skipped before the data.
    // The last row has more than kMaxFontData one-bit codes of one byte each, so decoding would
    // pass the limit.
    const Case cases[] {
        { "plain grey", header(16, 2) + Bytes { 7, 8, 9 }, 2, { 7, 8, 9 }, 0xABCD },
        { "16 header bytes and nothing else", header(16, 2), 2, {}, 0xABCD },
        { "a longer header is skipped", header(20, 2) + Bytes { 1, 1, 1, 1, 5 }, 2, { 5 }, 0xABCD },
        { "a 14-byte file has no reserved field", Bytes { 14, 'm', 'x', 'f', 'n', 2, 0, 1, 2, 3, 32, 126, 4, 2 }, 2, {}, 0 },
        { "compressed grey becomes grey", header(16, 102) + lzw, 2, { 65, 66, 65, 66, 65, 66, 65 }, 0xABCD },
        { "compressed plain becomes plain", header(16, 100) + lzw, 0, { 65, 66, 65, 66, 65, 66, 65 }, 0xABCD },
        { "compressed and empty", header(16, 102), 2, {}, 0xABCD },
        { "corrupt codes (65, 300) keep the header, not the data", header(16, 102) + Bytes { 9, 0x20, 0xCB, 0x00 }, 2, {}, 0xABCD },
        { "an unknown format is left as it is", header(16, 5) + lzw, 5, lzw, 0xABCD },
        { "more 1-bit codes than any font holds", header(16, 102) + Bytes { 1 } + Bytes(kMaxFontData / 8 + 1, 0), 2, {}, 0xABCD },
    };
    for (const Case& c : cases) {
        write("f.font", c.file);
        LogCapture log;
        const t_Font font = t_LoadFontResource("f.font");
        // Corrupt or oversized data is no loading error: nothing is logged, and an empty Data is
        // the sole sign of it.
        EXPECT_EQ(log.text(), "") << c.what;
        EXPECT_EQ(font.Format, c.format) << c.what;
        EXPECT_EQ(font.Data, c.data) << c.what;
        EXPECT_EQ(font.Identifier, (Bytes { 'm', 'x', 'f', 'n' })) << c.what;
        EXPECT_EQ(font.Size, 0x00010203) << c.what;
        EXPECT_EQ(font.Start, 32) << c.what;
        EXPECT_EQ(font.End, 126) << c.what;
        EXPECT_EQ(font.Width, 4) << c.what;
        EXPECT_EQ(font.Height, 2) << c.what;
        EXPECT_EQ(font.Reserved, c.reserved) << c.what;
        EXPECT_EQ(font.HeaderSize, c.file[0]) << c.what;
    }
}

TEST_F(FontFileTest, ReadsTheFileAnewEachTime)
{
    write("f.font", header(16, 2) + Bytes { 1 });
    const t_Font first = t_LoadFontResource("f.font");
    const t_Font again = t_LoadFontResource("f.font");
    EXPECT_EQ(first.Data, again.Data);
    EXPECT_EQ(first.Reserved, again.Reserved);
    // The new file has the same name and length, so a cache keyed on those would still return 1.
    write("f.font", header(16, 2) + Bytes { 2 });
    EXPECT_EQ(t_LoadFontResource("f.font").Data, Bytes { 2 });
}

TEST_F(FontFileTest, PrefetchedFontIsTakenOnceAndFailuresLogWhenLoaded)
{
    // 65, 66, 256, 258 in 9 bits, compressed grey.
    write("p.font", header(16, 102) + Bytes { 9, 0b00100000, 0b10010000, 0b10100000, 0b00010000, 0b00100000 });
    write("bad.font", header(16, 2, "MXFN"));
    {
        LogCapture quiet;
        // One good file, one with a wrong identifier and one that does not exist go in together.
        // The two failures must not spoil the good one.
        prefetchFontResources({ "p.font", "bad.font", "absent.font" });
        const t_Font first = t_LoadFontResource("p.font");
        EXPECT_EQ(first.Format, 2);
        // The prefetched font arrives unpacked and with its header fields read, just as a direct
        // load would give it.
        EXPECT_EQ(first.Data, (Bytes { 65, 66, 65, 66, 65, 66, 65 }));
        EXPECT_EQ(first.Width, 4);
        EXPECT_EQ(first.Reserved, 0xABCD);
        // Only the first load takes the prefetched font; the next reads the file anew.
        write("p.font", header(16, 2) + Bytes { 9 });
        EXPECT_EQ(t_LoadFontResource("p.font").Data, Bytes { 9 });
        // By now both failures have been prefetched too, and still nothing was logged.
        EXPECT_EQ(quiet.text(), "");
    }
    // What the prefetch could not load logs only when it is loaded, as without the prefetch.
    LogCapture log;
    EXPECT_TRUE(t_LoadFontResource("bad.font").Data.empty());
    EXPECT_TRUE(t_LoadFontResource("absent.font").Data.empty());
    EXPECT_EQ(log.lines("t_LoadFontResource"),
              (std::vector<std::string> { "t_LoadFontResource: Invalid file type",
                                          "t_LoadFontResource: Could not load file \u201Eabsent.font\u201C" }));
}

TEST_F(FontFileTest, TextWindowNeedsFontData)
{
    // A header without data loads with no complaint, so the window code has to notice the empty
    // Data itself.
    write("hollow.font", header(16, 2));
    LogCapture log;
    t_InitTextWindow(0, 24, 80, 25, 16, "hollow.font");
    t_InitTextWindow(0, 24, 80, 25, 16, "absent.font");
    // The lines are picked by the window function's name, because the loader adds a message of its
    // own for the absent file.
    EXPECT_EQ(log.lines("t_InitWindow"), (std::vector<std::string> { "t_InitWindow: Font 'hollow.font' not found.",
                                                                    "t_InitWindow: Font 'absent.font' not found." }));
    // The refused calls leave the memory set up, but window 0 must not count as a usable window.
    EXPECT_TRUE(MemoryInitDone);
    EXPECT_FALSE(entry(0).Initialized);
}

TEST_F(FontFileTest, WindowFontSwapsOnlyTheFont)
{
    makeWindow(0, 8, 64, 32);
    t_Font other = tinyFont();
    other.Width = 8;
    other.Height = 8;
    // Four glyphs of 64 bytes each, as many codes as the tiny font holds, so Data matches the new
    // cell size.
    other.Data.assign(8 * 8 * 4, 255);
    {
        LogCapture log;
        t_WindowFont(0, other);
        t_WindowFont(8, other);
        t_WindowFont(6, other);
        // The first call succeeds silently. Number 8 names no graphic window, while 6 is a
        // possible number whose window was not made; the two get different messages.
        EXPECT_EQ(log.text(), "t_WindowFont: Window is not a graphic window.\n"
                              "t_WindowFont: Window #6 not initialized.\n");
    }
    const t_Window w = entry(0);
    EXPECT_EQ(w.Font.Width, 8);
    EXPECT_EQ(w.Font.Data, other.Data);
    // The grid stays at 64 / 4 by 32 / 2 cells from the old font. Working it out again for 8 x 8
    // cells would give 8 by 4.
    EXPECT_EQ(w.TextWidth, 16);
    EXPECT_EQ(w.TextHeight, 16);
    EXPECT_FALSE(entry(6).Initialized);
}

// The two fonts the build makes, loaded from the bundle as the program loads them.
class ShippedFontTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    }
    // Sums the grey levels in a rectangle of one glyph; x1 and y1 are excluded. A glyph takes 16 *
    // 32 = 512 bytes, row by row, and the code indexes the data directly. There is no bounds
    // check, so the font must hold 16 x 32 cells up to that code.
    static std::int64_t ink(const t_Font& f, int code, int x0, int y0, int x1, int y1)
    {
        std::int64_t sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += f.Data[static_cast<std::size_t>(code * 512 + y * 16 + x)];
        return sum;
    }
};

TEST_F(ShippedFontTest, BothFontsHaveEveryCodeIn16x32Cells)
{
    for (const char* name : { "MenloBold 16x32.font", "MenloRegular 16x32.font" }) {
        const t_Font f = t_LoadFontResource(name);
        // This has to stop the test on failure, because ink reads Data up to code 255 unchecked.
        ASSERT_EQ(f.Data.size(), 256u * 16u * 32u) << name;
        EXPECT_EQ(f.Format, 2) << name;
        EXPECT_EQ(f.Width, 16);
        EXPECT_EQ(f.Height, 32);
        EXPECT_EQ(f.Start, 0);
        EXPECT_EQ(f.End, 255);
        EXPECT_EQ(ink(f, ' ', 0, 0, 16, 32), 0) << name;
        for (int code = 33; code < 256; ++code)
            EXPECT_GT(ink(f, code, 0, 0, 16, 32), 0) << name << " code " << code;
        // Umlauts: the same letter below, dots above it.
        for (const auto& [plain, umlaut] : { std::pair { 'a', 0xE4 }, { 'o', 0xF6 }, { 'u', 0xFC } }) {
            // The top 12 rows must hold more than the plain letter by at least four full pixels,
            // 1020 in grey levels.
            EXPECT_GT(ink(f, umlaut, 0, 0, 16, 12), ink(f, plain, 0, 0, 16, 12) + 255 * 4) << name << " " << plain;
            // From row 14 down the sums may differ by three full pixels, 765. Rows 12 and 13
            // belong to neither comparison.
            EXPECT_NEAR(ink(f, umlaut, 0, 14, 16, 32), ink(f, plain, 0, 14, 16, 32), 255 * 3) << name << " " << plain;
        }
        // The rule under headings spans the cell so that a row of them is one line.
        int fullRows = 0;
        // A row counts when all 16 pixels are at 255, a sum of 4080; one softened pixel at the
        // edge would leave a gap between neighbours.
        for (int y = 0; y < 32; ++y)
            fullRows += ink(f, 156, 0, y, 16, y + 1) == 255 * 16 ? 1 : 0;
        EXPECT_GE(fullRows, 2) << name;
        EXPECT_EQ(ink(f, 127, 0, 0, 16, 32), 255 * 512) << name << ": the full block";
    }
}

// Box lines meet the cell edges where their neighbours do, so frames close.
TEST_F(ShippedFontTest, BoxLinesJoinTheirNeighbours)
{
    const t_Font f = t_LoadFontResource("MenloBold 16x32.font");
    auto column = [&](int code, int x) { return ink(f, code, x, 0, x + 1, 32); };
    auto row = [&](int code, int y) { return ink(f, code, 0, y, 16, y + 1); };
    // The edge helpers return the pixels themselves, not a sum, so two edges match only if
    // position, thickness and grey levels all agree.
    auto leftEdge = [&](int code) { std::vector<int> v; for (int y = 0; y < 32; ++y) v.push_back(f.Data[static_cast<std::size_t>(code * 512 + y * 16)]); return v; };
    auto rightEdge = [&](int code) { std::vector<int> v; for (int y = 0; y < 32; ++y) v.push_back(f.Data[static_cast<std::size_t>(code * 512 + y * 16 + 15)]); return v; };
    auto topEdge = [&](int code) { return Bytes(f.Data.begin() + code * 512, f.Data.begin() + code * 512 + 16); };
    auto bottomEdge = [&](int code) { return Bytes(f.Data.begin() + code * 512 + 31 * 16, f.Data.begin() + code * 512 + 32 * 16); };
    // Horizontal line 140 continues into the corners and tees that reach left or right.
    EXPECT_EQ(leftEdge(140), rightEdge(140));
    // These codes stand to the right of the line and reach left. The next list stands to its left
    // and reaches right; 144, 145 and 146 do both and so are in each list.
    for (int code : { 135, 137, 143, 144, 145, 146 })
        EXPECT_EQ(rightEdge(140), leftEdge(code)) << code;
    for (int code : { 134, 136, 142, 144, 145, 146 })
        EXPECT_EQ(rightEdge(code), leftEdge(140)) << code;
    // Vertical line 138 continues into everything reaching up or down.
    for (int code : { 134, 135, 142, 143, 144, 146 })
        EXPECT_EQ(topEdge(138), bottomEdge(code)) << code;
    // Here the code stands below the line, so its top row is compared. Code 146 is in all four
    // lists because it reaches in each direction.
    for (int code : { 136, 137, 142, 143, 145, 146 })
        EXPECT_EQ(bottomEdge(138), topEdge(code)) << code;
    // Double lines likewise.
    for (int code : { 147, 149, 151, 153 })
        EXPECT_EQ(rightEdge(code), leftEdge(159)) << code;
    for (int code : { 148, 150, 152, 153 })
        EXPECT_EQ(rightEdge(159), leftEdge(code)) << code;
    for (int code : { 147, 148, 151, 152, 153 })
        EXPECT_EQ(topEdge(157), bottomEdge(code)) << code;
    // Solid blocks would pass the edge comparisons above. These two sums rule that out: the
    // vertical line stays off the left column and the horizontal one off the top row.
    EXPECT_EQ(column(138, 0), 0);
    EXPECT_EQ(row(140, 0), 0);
}

// The maker's plain and compressed output hold the same glyphs; bad arguments make nothing.
TEST_F(FontFileTest, MakerWritesBothFormats)
{
    const fs::path resources = m_bundle / "Contents" / "Resources";
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    // The single quotes keep paths with spaces in one argument, and the tool's error output is
    // dropped because some of the calls below are meant to fail.
    auto run = [](const std::string& arguments) { return std::system((std::string("'") + KL_MKFONT + "' " + arguments + " 2>/dev/null").c_str()); };
    // If the tool fails, the test has to end here: asking for the size of a file that was not made
    // would throw.
    ASSERT_EQ(run(face + " 26 '" + (resources / "plain.font").string() + "' --uncompressed"), 0);
    ASSERT_EQ(run(face + " 26 '" + (resources / "packed.font").string() + "'"), 0);
    EXPECT_EQ(fs::file_size(resources / "plain.font"), 16u + 256u * 512u);
    // The plain file has 131088 bytes, so the packed one must stay below 43696.
    EXPECT_LT(fs::file_size(resources / "packed.font"), fs::file_size(resources / "plain.font") / 3);
    const t_Font plain = t_LoadFontResource("plain.font");
    const t_Font packed = t_LoadFontResource("packed.font");
    EXPECT_EQ(plain.Format, 2);
    EXPECT_EQ(packed.Format, 2);
    EXPECT_EQ(plain.Data, packed.Data);
    EXPECT_EQ(plain.Size, 131072);

    EXPECT_NE(run(face + " 26"), 0);
    EXPECT_NE(run("/nonexistent.ttf 26 '" + (resources / "none.font").string() + "'"), 0);
    EXPECT_NE(run(face + " 0 '" + (resources / "none.font").string() + "'"), 0);
    // Neither failed call may leave an output file behind.
    EXPECT_FALSE(fs::exists(resources / "none.font"));
}

TEST_F(ShippedFontTest, TextWindowFromTheBoldFont)
{
    LogCapture log;
    t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
    const t_Window w = entry(0);
    EXPECT_TRUE(w.Initialized);
    EXPECT_TRUE(w.AutoUpdate);
    // 80 columns of 16 pixels and 25 rows of 32; the border of 16 is kept apart and not added.
    EXPECT_EQ(w.Width, 1280);
    EXPECT_EQ(w.Height, 800);
    EXPECT_EQ(w.TextWidth, 80);
    EXPECT_EQ(w.TextHeight, 25);
    EXPECT_EQ(w.BorderWidth, 16);
    EXPECT_EQ(w.BorderHeight, 16);
    EXPECT_EQ(w.Font.Data.size(), 131072u);
    // 1280 * 800 * 3 bytes are 3072000, which is 3000 K of 1024 bytes. The dot groups thousands
    // and the comma marks the decimals.
    EXPECT_EQ(log.lines("t_InitWindow: GraphicWindow #0 = ").at(0),
              "t_InitWindow: GraphicWindow #0 = 1280 x 800 pixel x 24 bit = 3.000,00K video-memory = $00D12000.");
    // And a letter drawn from it reaches the screen.
    t_PrintSymbol(0, 'K', 0xF0, 1, 1);
    // Reads one byte in three, the red channel, which is enough because white ink on black paper
    // gives equal channels. More than 30 of the cell's 512 pixels have to be bright.
    std::int64_t lit = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            lit += VideoMemory[static_cast<std::size_t>(w.MemoryStart + 3 * (y * 1280 + x))] > 128;
    EXPECT_GT(lit, 30);
}

} // namespace
