// One paint of the program's whole 1280 x 800 screen by the real view, unscaled and at the zooms
// 0.75, 1.5 and 2: with a screen unchanged since the last paint (changed 0: idle, the scaled image is
// reused), with one key's worth changed (1: typing) and with every row changed (2: a scroll).
#include "platform/qt/graphic_view.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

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
    QWidget content;
    const QSize area(int(1312 * zoom), int(832 * zoom));
    content.resize(area);
    platform::qt::GraphicView view(&content);
    view.setClient(&client);
    view.setZoomGeometry(area, QSizeF(1312, 832), QRectF(16, 16, 1280, 800), false);
    QImage target(view.size(), QImage::Format_RGB32);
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
    ->Args({ 100, 1 })
    ->Args({ 75, 1 })
    ->Args({ 150, 1 })
    ->Args({ 200, 1 })
    ->Args({ 100, 0 })
    ->Args({ 75, 0 })
    ->Args({ 150, 0 })
    ->Args({ 200, 0 })
    ->Args({ 100, 2 })
    ->Args({ 75, 2 })
    ->Args({ 150, 2 })
    ->Args({ 200, 2 })
    ->Unit(benchmark::kMillisecond);

} // namespace
