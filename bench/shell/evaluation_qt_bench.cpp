// Esc to clipboard with the real Qt backend on the offscreen platform: the shell's own windows and
// views, the program on its own thread as the launch sequence starts it, window 0 as the program
// builds it, and the result handed to the Qt clipboard (where it is kept as UTF-16).
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "app/shell/app_delegate.h"
#include "bench/program/evaluation_measure.h"
#include "bench/program/generated_participants.h"
#include "platform/qt/qt_backend.h"
#include "store/store.h"
#include "toolbox/render/font.h"
#include "toolbox/text/area.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The participant table filled with `count` participants, as the entry loop leaves it.
void storeParticipants(int count)
{
    d_DeleteTableRecords(ParticipantTable);
    for (const Participant& p : generatedParticipants(count)) {
        const std::int64_t record = d_CreateRecord(ParticipantTable);
        d_SetData(ParticipantTable, record, NameField, p.Name);
        d_SetData(ParticipantTable, record, AttributeField, p.Answers);
    }
    ParticipantCount = d_RecordsInTable(ParticipantTable);
}

void BM_EvaluateParticipantsQt(benchmark::State& state)
{
    storeParticipants(static_cast<int>(state.range(0)));
    evaluationbench::measureEvaluation(state);
}

} // namespace

BENCHMARK(BM_EvaluateParticipantsQt)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    platform::qt::QtBackend backend;
    platform::setBackend(&backend);
    AppDelegate delegate(backend);
    delegate.loadInterface();
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&delegate] {
        delegate.applicationDidFinishLaunching([] {
            t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
            t_Area(0, 1, 3, 80, 25);
            DataFilePath = "/nonexistent/Kennenlernen-Daten.txt";
            SetUpQuestionnaire();
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            std::fflush(stdout);
            // The toolbox's threads and globals are still in use: end here, as the program does.
            std::_Exit(0);
        });
    });
    application.exec();
    return 0;
}
