// One paint of the program's whole 1280 x 800 screen by the real view, unscaled and at the zooms
// 0.75, 1.5 and 2: with a screen unchanged since the last paint (changed 0: idle, the scaled image is
// reused), with one key's worth changed (1: typing) and with every row changed (2: a scroll); and the
// repaint of one changed cell alone.
#include "platform/qt/graphic_view.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "view_bench";
    static char* argv[] = { name, nullptr };
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)offscreen;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A screen of text-like pixels: dark paper with a few bright runs, as glyphs make it.
platform::Image screen()
{
    platform::Image image;
    image.width = 1280;
    image.height = 800;
    image.pixels.assign(1280 * 800, 0xFF000000u);
    std::mt19937 random(1);
    for (auto& pixel : image.pixels)
        if (random() % 5 == 0)
            pixel = 0xFFFFFF00u;
    return image;
}

// The view at a zoom in its content area, and an image to render it into.
struct ZoomedView {
    ZoomedView(double zoom, const platform::ViewClient& client)
        : view(&content)
    {
        const QSize area(int(1312 * zoom), int(832 * zoom));
        content.resize(area);
        view.setClient(&client);
        view.setZoomGeometry(area, QSizeF(1312, 832), QRectF(16, 16, 1280, 800), false);
        target = QImage(view.size(), QImage::Format_RGB32);
    }
    QWidget content;
    platform::qt::GraphicView view;
    QImage target;
};

void PaintWholeScreen(benchmark::State& state)
{
    application();
    const double zoom = state.range(0) / 100.0;
    const auto changing = state.range(1);
    platform::Image shown = screen();
    platform::ViewClient client;
    client.image = [&](int, platform::Image& image, const platform::ImageRect&, platform::Rect&, double, double) {
        image = shown;
        return true;
    };
    ZoomedView zoomed(zoom, client);
    platform::qt::GraphicView& view = zoomed.view;
    QImage& target = zoomed.target;
    std::uint32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        if (changing == 1)
            shown.pixels[(tick * 7919) % shown.pixels.size()] ^= 0x00FFFFFFu;
        else if (changing == 2)
            for (std::size_t row = 0; row < 800; ++row)
                shown.pixels[row * 1280 + tick % 1280] ^= 0x00FFFFFFu;
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["zoom"] = zoom;
}
BENCHMARK(PaintWholeScreen)
    ->ArgNames({ "zoom%", "changed" })
    ->ArgsProduct({ { 100, 75, 150, 200 }, { 1, 0, 2 } })
    ->Unit(benchmark::kMillisecond);

// A key's repaint: one 16 x 32 cell changed and only its part of the view painted, by a client that
// builds only the pixels the view asks for (as the toolbox's does).
void PaintOneCell(benchmark::State& state)
{
    application();
    const double zoom = state.range(0) / 100.0;
    platform::Image shown = screen();
    platform::ViewClient client;
    client.image = [&](int, platform::Image& image, const platform::ImageRect& area, platform::Rect&, double, double) {
        if (image.width != shown.width || image.height != shown.height) {
            image = shown;
            return true;
        }
        for (int y = area.y; y < area.y + area.height; ++y)
            std::copy_n(shown.pixels.begin() + y * 1280 + area.x, area.width, image.pixels.begin() + y * 1280 + area.x);
        return true;
    };
    ZoomedView zoomed(zoom, client);
    platform::qt::GraphicView& view = zoomed.view;
    QImage& target = zoomed.target;
    view.render(&target); // the whole view once, as at the first paint
    // Cell (40, 12) of the 80 x 25 grid, in view coordinates with a pixel to spare.
    const QRect cell(int(std::floor(40 * 16 * zoom)) - 1, int(std::floor(12 * 32 * zoom)) - 1, int(std::ceil(16 * zoom)) + 2,
                     int(std::ceil(32 * zoom)) + 2);
    for (auto _ : state) {
        for (int y = 12 * 32; y < 13 * 32; ++y)
            for (int x = 40 * 16; x < 41 * 16; ++x)
                shown.pixels[static_cast<std::size_t>(y * 1280 + x)] ^= 0x00FFFFFFu;
        view.render(&target, cell.topLeft(), QRegion(cell));
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["zoom"] = zoom;
}
BENCHMARK(PaintOneCell)->ArgName("zoom%")->Arg(100)->Arg(75)->Arg(150)->Unit(benchmark::kMicrosecond);

} // namespace
