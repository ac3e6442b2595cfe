// The window's resident memory when it is idle, before and after one intersections run of the
// whole grid with this machine's worker count: what the run allocated must go back to the system
// once its workers are gone, not stay in their malloc arenas.

#include "platform/services.h"
#include "support/quiet_services.h"
#include "ui/application.h"
#include "ui/form_main.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>

using namespace ui;

namespace {

double Resident_Megabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

void Window_Resident_Memory_Around_Intersections_Run(benchmark::State& state)
{
    const platform::cScoped_Services quiet(Quiet_Services());
    for (auto _ : state) {
        double before = 0.0;
        double after = 0.0;
        int argc = 1;
        char name[] = "window_memory_bench";
        char* argv[] = {name, nullptr};
        Application_Main(argc, argv, [&](TForm_Main& form) {
            QTimer::singleShot(200, &form, [&] {
                before = Resident_Megabytes();
                form.RadioButton_Intersections->setChecked(true);
                form.Button_Start->click(); // returns when the run is over
                QCoreApplication::processEvents();
                after = Resident_Megabytes();
                form.close();
            });
        });
        state.counters["rss_before_MB"] = before;
        state.counters["rss_after_MB"] = after;
        state.counters["rss_growth_MB"] = after - before;
    }
}

BENCHMARK(Window_Resident_Memory_Around_Intersections_Run)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
