// t_WindowImage at every bit depth, the view's draw logic, the picture and the screen text.
#include "render_fixture.h"
#include "tests/support/page_faults.h"
#include "toolbox/render/glyph.h"
#include "toolbox/render/image.h"
#include "toolbox/windows/changes.h"

#include <random>

using namespace rendertest;

namespace {

void writeBytes(std::uint8_t n, std::int64_t offset, std::initializer_list<std::uint8_t> bytes)
{
    change(n, [&](t_Window& w) { std::copy(bytes.begin(), bytes.end(), VideoMemory.begin() + w.MemoryStart + offset); });
}

struct ImageCase {
    const char* what;
    std::int64_t depth;
    std::initializer_list<std::uint8_t> bytes; // written at the start of the graphic block
    std::vector<std::uint32_t> pixels;         // the first pixels of the image
};

TEST_F(RenderTest, ImageConvertsEveryDepth)
{
    const ImageCase cases[] {
        { "1 bit: set bits white, clear bits black", 1, { 0xA1 },
          { 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF } },
        { "4 bit: palette, high nibble first", 4, { 0x5F, 0x1C }, { 0xFF545454, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00 } },
        { "8 bit: grey", 8, { 0x80, 0x01 }, { 0xFF808080, 0xFF010101 } },
        { "16 bit: the second byte is the grey", 16, { 0x12, 0x80, 0xFF, 0x03 }, { 0xFF808080, 0xFF030303 } },
        { "24 bit: red, green, blue", 24, { 0x10, 0x20, 0x30, 0xFE, 0x00, 0x01 }, { 0xFF102030, 0xFFFE0001 } },
        { "32 bit: the first byte is not shown", 32, { 0x00, 0x10, 0x20, 0x30, 0x77, 0x40, 0x50, 0x60 },
          { 0xFF102030, 0xFF405060 } },
    };
    for (const ImageCase& c : cases) {
        makeWindow(4, c.depth);
        writeBytes(4, 0, c.bytes);
        const std::optional<platform::Image> image = t_WindowImage(4);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width, 32);
        EXPECT_EQ(image->height, 32);
        ASSERT_EQ(image->pixels.size(), 32u * 32u);
        const std::vector<std::uint32_t> first(image->pixels.begin(), image->pixels.begin() + static_cast<std::ptrdiff_t>(c.pixels.size()));
        EXPECT_EQ(first, c.pixels) << c.what;
    }
}

// What one pixel of graphic memory shows, read the plain way.
std::uint32_t shown(const std::uint8_t* m, std::int64_t depth, std::int64_t width, std::int64_t px, std::int64_t py)
{
    constexpr std::uint32_t palette[16] { 0xFF000000, 0xFFFF0000, 0xFF000080, 0xFFFF00FF, 0xFF008000, 0xFF545454,
                                          0xFF0000FF, 0xFF0080FF, 0xFF804000, 0xFFFF8000, 0xFFA8A8A8, 0xFFFF8080,
                                          0xFF00FF00, 0xFFFFFF00, 0xFF00FFFF, 0xFFFFFFFF };
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; };
    switch (depth) {
    case 1: return (m[py * (width / 8) + px / 8] >> (7 - px % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    case 4: {
        const std::uint8_t byte = m[py * (width / 2) + px / 2];
        return palette[px % 2 ? byte & 0x0F : byte >> 4];
    }
    case 8: return rgb(m[py * width + px], m[py * width + px], m[py * width + px]);
    case 16: return rgb(m[2 * (py * width + px) + 1], m[2 * (py * width + px) + 1], m[2 * (py * width + px) + 1]);
    case 24: return rgb(m[3 * (py * width + px)], m[3 * (py * width + px) + 1], m[3 * (py * width + px) + 2]);
    case 32: return rgb(m[4 * (py * width + px) + 1], m[4 * (py * width + px) + 2], m[4 * (py * width + px) + 3]);
    }
    return 0;
}

// The row loops (whole bytes, four pixels per shuffle at 24 bits, the tails) against the plain reading,
// with random memory and widths whose rows do not end on a whole step.
TEST_F(RenderTest, ImageMatchesTheMemoryEverywhere)
{
    struct Case {
        std::int64_t depth;
        std::int64_t width;
    };
    std::mt19937 random(7);
    for (const Case c : { Case { 1, 40 }, Case { 4, 36 }, Case { 8, 33 }, Case { 16, 35 }, Case { 24, 32 },
                          Case { 24, 33 }, Case { 24, 37 }, Case { 32, 33 } }) {
        makeWindow(0, c.depth, c.width, 35);
        change(0, [&](t_Window& w) {
            for (std::int64_t a = w.MemoryStart; a <= w.MemoryEnd; ++a)
                VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(random());
        });
        platform::Image image;
        ASSERT_TRUE(t_WindowImage(0, image));
        ASSERT_EQ(image.width, c.width);
        const t_Window w = entry(0);
        for (std::int64_t py = 0; py < 35; ++py)
            for (std::int64_t px = 0; px < c.width; ++px)
                ASSERT_EQ(image.pixels[static_cast<std::size_t>(py * c.width + px)],
                          shown(VideoMemory.data() + w.MemoryStart, c.depth, c.width, px, py))
                    << "depth " << c.depth << " width " << c.width << " pixel " << px << ", " << py;
    }
}

// A part built into the kept image against the whole build: inside the part the pixels of the new
// memory, outside it those of the old, at every depth, for parts at the edges and corners, of odd
// sizes and positions inside a byte, and parts reaching beyond the window.
TEST_F(RenderTest, APartOfTheImageIsBuiltExactlyAsTheWholeAndNothingElseChanges)
{
    struct Case {
        std::int64_t depth;
        std::int64_t width;
    };
    const platform::ImageRect parts[] {
        { 0, 0, 1, 1 },     { 0, 0, 37, 1 },   { 0, 32, 37, 1 },  { 35, 0, 1, 33 }, { 3, 5, 7, 9 },
        { 1, 1, 13, 2 },    { 5, 0, 9, 33 },   { 30, 27, 7, 6 },  { 29, 30, 20, 20 }, { -4, -3, 10, 8 },
        { 0, 0, 48, 33 },   { 8, 4, 16, 11 },  { 7, 3, 1, 1 },    { 11, 12, 0, 5 },  { 50, 40, 5, 5 },
    };
    std::mt19937 random(11);
    auto scramble = [&random] {
        change(0, [&](t_Window& w) {
            for (std::int64_t a = w.MemoryStart; a <= w.MemoryEnd; ++a)
                VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(random());
        });
    };
    // Widths whose rows end off the four-pixel step at 24 bits; the parts begin and end inside bytes.
    for (const Case c : { Case { 1, 40 }, Case { 1, 48 }, Case { 4, 36 }, Case { 4, 44 }, Case { 8, 37 },
                          Case { 16, 37 }, Case { 24, 37 }, Case { 24, 36 }, Case { 32, 37 } }) {
        makeWindow(0, c.depth, c.width, 33);
        for (const platform::ImageRect& part : parts) {
            scramble();
            platform::Image image;
            ASSERT_TRUE(t_WindowImage(0, image));
            const platform::Image before = image;
            scramble();
            const std::optional<platform::Image> whole = t_WindowImage(0);
            ASSERT_TRUE(whole);
            ASSERT_TRUE(t_WindowImage(0, image, part));
            ASSERT_EQ(image.width, c.width);
            ASSERT_EQ(image.pixels.size(), whole->pixels.size());
            for (std::int64_t py = 0; py < 33; ++py)
                for (std::int64_t px = 0; px < c.width; ++px) {
                    const bool inside = px >= part.x && px < part.x + part.width && py >= part.y && py < part.y + part.height;
                    const auto i = static_cast<std::size_t>(py * c.width + px);
                    ASSERT_EQ(image.pixels[i], inside ? whole->pixels[i] : before.pixels[i])
                        << "depth " << c.depth << " width " << c.width << " part " << part.x << "," << part.y << " "
                        << part.width << "x" << part.height << " pixel " << px << ", " << py;
                }
        }
    }
}

// An image of another size keeps nothing: it is built whole whatever the part.
TEST_F(RenderTest, AnImageOfAnotherSizeIsBuiltWhole)
{
    makeWindow(0, 24, 40, 36);
    change(0, [](t_Window& w) {
        for (std::int64_t a = w.MemoryStart; a <= w.MemoryEnd; ++a)
            VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 7);
    });
    const std::optional<platform::Image> whole = t_WindowImage(0);
    ASSERT_TRUE(whole);
    for (const platform::Image& kept : { platform::Image {}, platform::Image { 36, 40, platform::Pixels(1440) },
                                         platform::Image { 40, 36, platform::Pixels(10) } }) {
        platform::Image image = kept;
        ASSERT_TRUE(t_WindowImage(0, image, platform::ImageRect { 2, 2, 3, 3 }));
        EXPECT_EQ(image.width, 40);
        EXPECT_EQ(image.height, 36);
        EXPECT_EQ(image.pixels, whole->pixels);
    }
}

TEST_F(RenderTest, OneBitImageIsBlackAndWhiteWhateverTheTextColours)
{
    makeWindow(1, 1);
    t_PrintSymbol(1, 2, 0x0E, 1, 1); // black on cyan: the paper averages 170, the full ink 0
    t_PrintSymbol(1, 2, 0xE0, 2, 1); // cyan on black
    const std::optional<platform::Image> image = t_WindowImage(1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels[0], 0xFF000000u);
    EXPECT_EQ(image->pixels[4], 0xFFFFFFFFu);
}

TEST_F(RenderTest, NoImageWithoutAShownWindow)
{
    {
        LogCapture log;
        EXPECT_FALSE(t_WindowImage(0)); // before memory start-up
        EXPECT_EQ(log.text(), "");
    }
    makeWindow(0, 24);
    change(0, [](t_Window& w) { w.Visible = false; });
    LogCapture log;
    EXPECT_FALSE(t_WindowImage(0));
    EXPECT_FALSE(t_WindowImage(3));
    EXPECT_FALSE(t_WindowImage(8));
    EXPECT_EQ(log.text(), "t_WindowImage: Graphic window #3 not initialized.\n");
}

TEST_F(RenderTest, NoImageOfADepthNoWindowHas)
{
    makeWindow(0, 8);
    change(0, [](t_Window& w) { w.BitDepth = 2; });
    platform::Image image;
    LogCapture log;
    EXPECT_FALSE(t_WindowImage(0, image));
    EXPECT_EQ(log.text(), "t_WindowImage: Illegal bit depth.\n");
    EXPECT_TRUE(image.pixels.empty());
}

TEST_F(RenderTest, ImageSetsTheTimingFields)
{
    makeWindow(0, 24);
    const double before = platform::absoluteTime();
    ASSERT_TRUE(t_WindowImage(0));
    const double after = platform::absoluteTime();
    const t_Window w = entry(0);
    EXPECT_GE(w.UpdateFinished, static_cast<std::int64_t>(before * 1000));
    EXPECT_LE(w.UpdateFinished, static_cast<std::int64_t>(after * 1000));
    EXPECT_GE(w.UpdateDuration, 0);
    EXPECT_LE(w.UpdateDuration, static_cast<std::int64_t>((after - before) * 1e6) + 1);
}

TEST_F(RenderTest, ViewImageFillsTheViewAndOnlyViewZeroTouchesVerticalBlank)
{
    platform::Image image;
    platform::Rect rect;
    EXPECT_FALSE(t_ViewImage(0, image, {}, rect, 100, 100)); // before memory start-up

    makeWindow(0, 24);
    makeWindow(1, 8);
    writeBytes(1, 0, { 0x42 });
    change(1, [](t_Window& w) { w.VerticalBlank = false; });
    ASSERT_TRUE(t_ViewImage(1, image, {}, rect, 64, 48));
    EXPECT_EQ(image.pixels[0], 0xFF424242u);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 64);
    EXPECT_EQ(rect.height, 48);
    EXPECT_EQ(entry(1).DrawingRect.Width, 64);
    EXPECT_FALSE(entry(1).VerticalBlank); // view 1 leaves it alone

    change(0, [](t_Window& w) { w.Visible = false; });
    EXPECT_FALSE(t_ViewImage(0, image, {}, rect, 64, 48));
    EXPECT_TRUE(entry(0).VerticalBlank); // raised again also when no image was made
    EXPECT_FALSE(t_ViewImage(8, image, {}, rect, 64, 48));
}

TEST_F(RenderTest, PictureNeedsAViewAndAnImage)
{
    auto* ui = new platform::RecordingBackend; // window 3 without its view
    platform::setBackend(ui);
    for (int n : { 0, 1, 2, 8, 9, 10 })
        ui->addWindow(n);
    makeWindow(0, 8);
    writeBytes(0, 0, { 0x10 });
    const std::optional<platform::Image> picture = t_WindowPicture(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->pixels[0], 0xFF101010u);
    EXPECT_FALSE(t_WindowPicture(3));
    EXPECT_FALSE(t_WindowPicture(8));
    change(0, [](t_Window& w) { w.Visible = false; });
    EXPECT_FALSE(t_WindowPicture(0));
}

// An 80 x 25 text screen from the tiny font: 320 x 50 pixels.
class ScreenTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        makeWindow(0, 8, 320, 50);
    }
    static void put(std::int64_t x, std::int64_t y, const std::string& latin1)
    {
        for (std::size_t i = 0; i < latin1.size(); ++i)
            t_PrintSymbol(0, static_cast<std::uint8_t>(latin1[i]), 0xC0, x + static_cast<std::int64_t>(i), y);
    }
};

TEST_F(ScreenTest, TidiesWithALineEnd)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::string>> lines; // line number, text at column 1
        std::string expected;
    };
    const Case cases[] {
        { "a blank screen", {}, "" },
        { "one word", { { 1, "Hallo" } }, "Hallo" },
        { "inner empty lines stay, trailing ones go", { { 1, "ab" }, { 4, "  c" } }, "ab\r\r\r  c" },
        { "the last line", { { 25, "Ende" } }, std::string(24, '\r') + "Ende" },
        { "Latin-1 letters become UTF-8", { { 1, "Gr\xFC\xDF" "e" } }, "Gr\xC3\xBC\xC3\x9F" "e" },
    };
    for (const Case& c : cases) {
        SetUp();
        for (const auto& [line, text] : c.lines)
            put(1, line, text);
        EXPECT_EQ(t_GetScreen(0, "\r"), c.expected) << c.what;
    }
}

TEST_F(ScreenTest, WithoutALineEndEveryCellComesBack)
{
    put(1, 1, "Hallo");
    const std::string screen = t_GetScreen(0, "");
    ASSERT_EQ(screen.size(), 2000u);
    EXPECT_EQ(screen.substr(0, 6), "Hallo ");
    EXPECT_EQ(screen.find_first_not_of(' ', 5), std::string::npos);
}

TEST_F(ScreenTest, RefusesWindowsWithoutText)
{
    makeWindow(1, 8, 32, 32, emptyFont());
    LogCapture log;
    EXPECT_EQ(t_GetScreen(1, "\r"), "");
    EXPECT_EQ(t_GetScreen(2, "\r"), "");
    EXPECT_EQ(t_GetScreen(9, "\r"), "");
    EXPECT_EQ(log.text(), "t_GetScreen: Window #1 not initialized.\n"
                          "t_GetScreen: Window #2 not initialized.\n"
                          "t_GetScreen: Window is not a graphic window.\n");
}

} // namespace

// The view's whole build shows what changed up to then, so the update loop does not have the view
// paint it a second time; a part, or an image built for anyone else, shows nothing on the screen by
// itself and leaves the change to the loop.
TEST_F(RenderTest, OnlyTheViewsWholeBuildTakesAPendingChangeAsShown)
{
    makeWindow(0, 24, 40, 32);
    const platform::ImageRect whole { 0, 0, 40, 32 };
    platform::Image image;
    platform::Rect drawing;
    noteWindowChange(0, 3, 4, 5, 6);
    ASSERT_TRUE(t_ViewImage(0, image, { 0, 0, 10, 10 }, drawing, 40, 32)); // a new image is built whole
    EXPECT_FALSE(windowChanged(0));

    noteWindowChange(0, 3, 4, 5, 6);
    ASSERT_TRUE(t_ViewImage(0, image, { 0, 0, 10, 10 }, drawing, 40, 32));
    EXPECT_TRUE(windowChanged(0)) << "a part of the kept image";
    platform::Image copy;
    ASSERT_TRUE(t_WindowImage(0, copy, whole));
    EXPECT_TRUE(windowChanged(0)) << "an image for someone else";
    ASSERT_TRUE(t_ViewImage(0, image, whole, drawing, 40, 32));
    EXPECT_FALSE(windowChanged(0)) << "the whole kept image";

    // What changes after the build is the loop's again.
    noteWindowChange(0, 1, 1, 1, 1);
    EXPECT_TRUE(windowChanged(0));
}

// A whole screen's image is built fresh in a window's first paint, in a mapping of its own and in
// plain pages: on a virtual machine that returns free large pages to its host, a large page is backed
// anew at its first touch, which cost the start 20-40 ms for the video memory alone.
TEST_F(RenderTest, AWholeScreenImageIsAMappingOfItsOwnInPlainPages)
{
    makeWindow(0, 24, 1280, 800);
    const std::optional<platform::Image> image = t_WindowImage(0);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixels.size(), 1280u * 800u);
    const std::string flags = screentest::mappingFlags(image->pixels.data());
    ASSERT_NE(flags, "");
    EXPECT_NE(flags.find(" nh "), std::string::npos) << flags;
    EXPECT_NE(flags.find(" dc "), std::string::npos) << flags;
    EXPECT_NE(screentest::mappingFlags(VideoMemory.data()).find(" nh "), std::string::npos);
    // Copied, shrunk below a mapping's size and grown again: each block goes back the way it came
    // (the sanitizer build checks the frees).
    platform::Image copy = *image;
    EXPECT_EQ(copy.pixels, image->pixels);
    copy.pixels.resize(10);
    copy.pixels.shrink_to_fit();
    copy.pixels.resize(1280u * 800u, 0xFF123456u);
    EXPECT_EQ(copy.pixels[10], 0xFF123456u);
    EXPECT_NE(screentest::mappingFlags(copy.pixels.data()).find(" nh "), std::string::npos);
}

// A window's first paint builds its whole image: initializing the window has a helper map and touch
// storage of that size, and the image takes it without a page fault of its own.
TEST_F(RenderTest, AWholeImageTakesStorageTouchedAheadByTheWindowsInitialization)
{
    constexpr std::size_t bytes = 1280u * 800u * sizeof(std::uint32_t);
    // The writing loop's own first faults (its code, this stack) out of the way.
    {
        platform::Pixels warm(1024);
        screentest::faultsWritingEveryPage(warm.data(), warm.size() * sizeof(std::uint32_t));
    }
    void* fresh = platform::allocateMappedBlock(bytes);
    const long freshFaults = screentest::faultsWritingEveryPage(fresh, bytes);
    platform::freeMappedBlock(fresh, bytes);

    makeWindow(0, 24, 1280, 800);
    void* ahead = platform::allocateMappedBlock(bytes); // waits for the helper if it is still at work
    const long aheadFaults = screentest::faultsWritingEveryPage(ahead, bytes);
    platform::freeMappedBlock(ahead, bytes);

    if (screentest::kShadowFaults)
        GTEST_SKIP() << "page faults are not this program's own under a sanitizer";
    EXPECT_GE(freshFaults, 500) << "a fresh block faults once per page";
    EXPECT_EQ(aheadFaults, 0);
}
