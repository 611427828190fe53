// The real bundle on a Wayland compositor: weston's headless back end at 1366 x 768 with its desktop
// shell, whose panel takes the top of the output and which gives clients no work area. The program
// runs there natively, shows its whole bordered screen below the panel at its aspect ratio, and
// names itself by its desktop entry's id. (The session's X server stands by, as XWayland would.)
#include "xvfb_session.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

constexpr int kOutputWidth = 1366;
constexpr int kOutputHeight = 768;
// The graphic window's image and border in its own pixels.
constexpr int kImageWidth = 1280;
constexpr int kImageHeight = 800;
constexpr int kBorder = 16;

struct Found {
    bool ok { false };
    std::string why;
    int panelBottom { 0 };
    QRect image;             // the screen's image, without its border
    int border[4] { };       // border (and letterbox) seen left, top, right, bottom
};

std::string describe(const Found& f)
{
    std::ostringstream out;
    out << f.why << "; panel ends at " << f.panelBottom << ", image " << f.image.x() << "," << f.image.y() << " "
        << f.image.width() << "x" << f.image.height() << ", border " << f.border[0] << " " << f.border[1] << " "
        << f.border[2] << " " << f.border[3];
    return out.str();
}

// Finds the image of the text screen in a screenshot: black paper inside a border of one colour.
Found findScreen(const QImage& shot)
{
    Found f;
    if (shot.width() != kOutputWidth || shot.height() != kOutputHeight) {
        f.why = "no screenshot of the output";
        return f;
    }
    const auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFFu; };
    // The panel: the dark strip at the top.
    while (f.panelBottom < shot.height() && qMax(qMax(qRed(at(0, f.panelBottom)), qGreen(at(0, f.panelBottom))),
                                                 qBlue(at(0, f.panelBottom)))
               < 0x40)
        ++f.panelBottom;
    // Down the middle: the first black pixel is the image's top; the colour above it the border's.
    const int middle = shot.width() / 2;
    int top = 0;
    while (top < shot.height() && at(middle, top) != 0)
        ++top;
    if (top == 0 || top >= shot.height()) {
        f.why = "no image down the middle";
        return f;
    }
    const QRgb border = at(middle, top - 1);
    // From an edge inwards along a line: past what is not the border, through the border, to the image.
    const auto inwards = [&](int from, int step, int limit, auto pixel, int& run) {
        int i = from;
        while (i != limit && pixel(i) != border)
            i += step;
        run = 0;
        while (i != limit && pixel(i) == border) {
            i += step;
            ++run;
        }
        return i;
    };
    const int bottom = inwards(shot.height() - 1, -1, -1, [&](int y) { return at(middle, y); }, f.border[3]);
    for (int y = top - 1; y >= 0 && at(middle, y) == border; --y)
        ++f.border[1];
    const int row = (top + bottom) / 2;
    const int left = inwards(0, 1, shot.width(), [&](int x) { return at(x, row); }, f.border[0]);
    const int right = inwards(shot.width() - 1, -1, -1, [&](int x) { return at(x, row); }, f.border[2]);
    f.image = QRect(QPoint(left, top), QPoint(right, bottom));
    if (f.image.width() < shot.width() / 2) {
        f.why = "the image is too small";
        return f;
    }
    f.ok = true;
    return f;
}

TEST(WaylandUnderWeston, TheWholeBorderedScreenBelowThePanelAtItsAspectRatioAndTheDesktopEntrysAppId)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    const std::string runtime = session.folder() + "/wayland";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const std::vector<std::string> wayland { "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=kl-wayland" };
    // No fading in: a screenshot shows the colours as drawn.
    const std::string config = session.folder() + "/weston.ini";
    ASSERT_TRUE(static_cast<bool>(std::ofstream(config) << "[shell]\nstartup-animation=none\nanimation=none\n"));
    // Headless with the pixel renderer, so that a screenshot shows what is there (--debug lets the
    // screenshot client in).
    ASSERT_GT(session.startHelper({ "weston", "--backend=headless-backend.so", "--use-pixman",
                                    "--width=" + std::to_string(kOutputWidth),
                                    "--height=" + std::to_string(kOutputHeight), "--shell=desktop-shell.so",
                                    "--socket=kl-wayland", "--idle-time=0", "--config=" + config, "--debug" },
                                  "weston.out", wayland),
              0);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(runtime + "/kl-wayland"); }))
        << session.folderFile("weston.out.err");

    for (const std::string& variable : wayland)
        session.setApplicationEnvironment(variable.substr(0, variable.find('=')), variable.substr(variable.find('=') + 1));
    // A Wayland session as the desktop announces it; the requests the program sends, on its standard error.
    session.setApplicationEnvironment("XDG_SESSION_TYPE", "wayland");
    session.setApplicationEnvironment("WAYLAND_DEBUG", "client");
    ASSERT_TRUE(session.startApplication());
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();

    const std::string shot = session.folder() + "/shot";
    ASSERT_EQ(::mkdir(shot.c_str(), 0700), 0);
    Found found;
    QImage image;
    const bool seen = eventually(
        [&] {
            std::error_code ignored;
            std::filesystem::remove_all(shot, ignored);
            std::filesystem::create_directory(shot, ignored);
            std::vector<std::string> take { "env" };
            take.insert(take.end(), wayland.begin(), wayland.end());
            take.insert(take.end(), { "sh", "-c", "cd '" + shot + "' && weston-screenshooter" });
            if (session.run(take) != 0)
                return false;
            for (const auto& entry : std::filesystem::directory_iterator(shot, ignored))
                image = QImage(QString::fromStdString(entry.path().string()));
            found = findScreen(image);
            // The panel is drawn by a client of its own that may come after the program.
            return found.ok && found.panelBottom > 0;
        },
        30s);
    if (!image.isNull())
        image.save(QStringLiteral(KL_E2E_OUTPUT_DIR "/wayland-1366x768.png"));
    ASSERT_TRUE(seen) << describe(found) << "\n" << session.errorOutput().substr(0, 2000);

    const double scale = double(found.image.width()) / kImageWidth;
    EXPECT_NEAR(double(found.image.width()) / found.image.height(), double(kImageWidth) / kImageHeight, 0.015)
        << describe(found);
    EXPECT_LE(scale, 1.0) << describe(found);
    for (const int side : found.border)
        EXPECT_GE(side, kBorder * scale - 1.5) << "a side of the border is off the output: " << describe(found);
    EXPECT_GE(found.image.top() - found.border[1], found.panelBottom) << "under the panel: " << describe(found);

    // Natively on Wayland, known by the desktop entry's id.
    const std::string requests = session.errorOutput();
    EXPECT_NE(requests.find("xdg_toplevel@"), std::string::npos) << requests.substr(0, 2000);
    EXPECT_NE(requests.find("set_app_id(\"de.kennenlernen.Kennenlernen\")"), std::string::npos);
}

} // namespace
