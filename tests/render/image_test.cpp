// t_WindowImage at every bit depth, the view's draw logic, the picture and the screen text.
#include "render_fixture.h"
#include "toolbox/render/glyph.h"
#include "toolbox/render/image.h"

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

// The fast 24-bit rows against the plain reading of the bytes, with random memory and odd widths so
// the last pixel of every row and of the block is covered.
TEST_F(RenderTest, Image24BitMatchesTheBytesEverywhere)
{
    std::mt19937 random(7);
    for (const std::int64_t width : { 32, 33, 37 }) {
        makeWindow(0, 24, width, 35);
        change(0, [&](t_Window& w) {
            for (std::int64_t a = w.MemoryStart; a <= w.MemoryEnd; ++a)
                VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(random());
        });
        platform::Image image;
        ASSERT_TRUE(t_WindowImage(0, image));
        const t_Window w = entry(0);
        for (std::int64_t i = 0; i < width * 35; ++i) {
            const std::uint8_t* p = VideoMemory.data() + w.MemoryStart + 3 * i;
            const std::uint32_t expected = 0xFF000000u | std::uint32_t { p[0] } << 16 | p[1] << 8 | p[2];
            ASSERT_EQ(image.pixels[static_cast<std::size_t>(i)], expected) << "width " << width << " pixel " << i;
        }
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
    EXPECT_FALSE(t_ViewImage(0, image, rect, 100, 100)); // before memory start-up
    EXPECT_FALSE(t_ViewWantsQuickUpdate(0));

    makeWindow(0, 24);
    makeWindow(1, 8);
    writeBytes(1, 0, { 0x42 });
    change(1, [](t_Window& w) { w.VerticalBlank = false; });
    ASSERT_TRUE(t_ViewImage(1, image, rect, 64, 48));
    EXPECT_EQ(image.pixels[0], 0xFF424242u);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 64);
    EXPECT_EQ(rect.height, 48);
    EXPECT_EQ(entry(1).DrawingRect.Width, 64);
    EXPECT_FALSE(entry(1).VerticalBlank); // view 1 leaves it alone

    change(0, [](t_Window& w) { w.Visible = false; });
    EXPECT_FALSE(t_ViewImage(0, image, rect, 64, 48));
    EXPECT_TRUE(entry(0).VerticalBlank); // raised again also when no image was made
    EXPECT_FALSE(t_ViewImage(8, image, rect, 64, 48));

    EXPECT_TRUE(t_ViewWantsQuickUpdate(0));
    change(0, [](t_Window& w) { w.QuickUpdate = false; });
    EXPECT_FALSE(t_ViewWantsQuickUpdate(0));
    EXPECT_FALSE(t_ViewWantsQuickUpdate(5)); // not initialised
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
