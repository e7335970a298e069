// The memory editor on a large memory.txt: shown and loaded, shown again after
// another window, one search (a hit near the start and one near the end, and
// one right after an edit), Sort, and Save and Exit, at 100k and 1M generated
// records, with the resident set while it is open and after it is closed, and
// its peak during opening, Sort and Save; and the longest stand-still of the
// event loop while it opens, up to 10M records. The window runs on the
// offscreen platform.

#include "knowledge/data_files.h"
#include "memory_generator.h"
#include "windows/form2.h"
#include "windows/memory_editor_box.h"

#include <QAction>
#include <QApplication>
#include <QChar>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSeed = 20261214;

// memory.txt of `records` generated records in a fresh data directory, which
// becomes the working directory (the program's data directory).
class EditorData {
public:
    explicit EditorData(std::size_t records) : records_(records) {
        fs::current_path(dir_.path());
        rewrite();
    }
    ~EditorData() { fs::current_path(fs::temp_directory_path()); }
    void rewrite() const {
        ilvea::bench::writeDialogueMemory(ilvea::dataFile(ilvea::kMemoryFile), records_, kSeed);
    }

private:
    ilvea::bench::TemporaryDirectory dir_;
    std::size_t records_;
};

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Shown and answering: the window appears, memory.txt fills the box, the
// pending events (the activation among them) run.
void openEditor(ilvea::TForm2& form) {
    form.show();
    form.FormActivate();
    settle();
    // A large memory loads aside; the box is ready once it is in.
    while (form.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
}

double megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Starts the peak of the resident set (VmHWM) afresh from the set now.
void resetResidentPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double residentPeak() {
    return megabytes(ilvea::bench::statusBytes("VmHWM:"));
}

void BM_Open(benchmark::State& state) {
    const EditorData data(static_cast<std::size_t>(state.range(0)));
    double openResident = 0, closedResident = 0, peakResident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetResidentPeak();
        state.ResumeTiming();
        ilvea::TForm2 form;
        openEditor(form);
        state.PauseTiming();
        openResident = megabytes(ilvea::bench::statusBytes("VmRSS:"));
        peakResident = std::max(peakResident, residentPeak());
        form.close();
        settle();
        closedResident = megabytes(ilvea::bench::statusBytes("VmRSS:"));
        state.ResumeTiming();
    }
    state.counters["rss_open_MB"] = openResident;
    state.counters["rss_closed_MB"] = closedResident;
    state.counters["rss_peak_MB"] = peakResident;
}

// The longest the event loop (and with it the main window) stood still while
// the editor opened: a timer on it notes the gaps between its ticks.
void BM_OpenFreeze(benchmark::State& state) {
    const EditorData data(static_cast<std::size_t>(state.range(0)));
    double longest = 0, loaded = 0;
    for (auto _ : state) {
        ilvea::TForm2 form;
        QElapsedTimer clock;
        qint64 last = 0, gap = 0;
        QTimer ping;
        ping.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ping, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gap = std::max(gap, now - last);
            last = now;
        });
        ping.start(5);
        clock.start();
        openEditor(form);
        const qint64 now = clock.nsecsElapsed();
        gap = std::max(gap, now - last);
        longest = std::max(longest, static_cast<double>(gap) / 1e6);
        loaded = static_cast<double>(now) / 1e6;
        state.PauseTiming();
        form.close();
        settle();
        state.ResumeTiming();
    }
    state.counters["longest_freeze_ms"] = longest;
    state.counters["loaded_ms"] = loaded;
}

// Back from another of the program's windows, memory.txt unchanged.
void BM_ActivateAgain(benchmark::State& state) {
    const EditorData data(static_cast<std::size_t>(state.range(0)));
    ilvea::TForm2 form;
    openEditor(form);
    for (auto _ : state) {
        form.FormActivate();
        settle();
    }
    state.counters["lines"] = static_cast<double>(form.Memo1->lineCount());
}

// The text of line `line` of the box, which the search then looks for.
QString lineText(const ilvea::TForm2& form, qsizetype line) {
    return form.Memo1->lineText(line);
}

void searchOnce(ilvea::TForm2& form, const QString& what) {
    form.Memo2->setPlainText(what);
    form.CURPOS = 1;
    QChar enter(QLatin1Char('\r'));
    form.Memo2KeyPress(enter);
}

// state.range(1): 0 searches for a line near the start, 1 for one near the end,
// 2 for one near the end right after a character was typed at the box's start
// (every line then moves), 3 the same after typing at its end.
void BM_Search(benchmark::State& state) {
    const EditorData data(static_cast<std::size_t>(state.range(0)));
    ilvea::TForm2 form;
    openEditor(form);
    const qsizetype lines = form.Memo1->lineCount();
    const QString what = lineText(form, state.range(1) == 0 ? 10 : lines - 10);
    for (auto _ : state) {
        if (state.range(1) >= 2) {
            state.PauseTiming();
            if (state.range(1) == 3)
                form.Memo1->moveCursorToEnd();
            else
                form.Memo1->moveCursorToStart();
            form.Memo1->insertPlainText(QStringLiteral("x"));
            state.ResumeTiming();
        }
        searchOnce(form, what);
        settle();
    }
    const qsizetype found = form.CURPOS - 1;
    if (found <= 0)
        state.SkipWithError("the search found nothing");
    state.counters["hit_at"] = static_cast<double>(found);
}

// "Sort" on an unsorted memory: save the box, sort the file, load it again.
void BM_Sort(benchmark::State& state) {
    EditorData data(static_cast<std::size_t>(state.range(0)));
    ilvea::TForm2 form;
    double peakResident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.rewrite();
        openEditor(form);
        resetResidentPeak();
        state.ResumeTiming();
        form.MenuItem1Click();
        settle();
        state.PauseTiming();
        peakResident = std::max(peakResident, residentPeak());
        state.ResumeTiming();
    }
    state.counters["lines_after"] = static_cast<double>(form.Memo1->lineCount());
    state.counters["rss_peak_MB"] = peakResident;
}

// "Save and Exit" after an edit at the end.
void BM_SaveAndExit(benchmark::State& state) {
    const EditorData data(static_cast<std::size_t>(state.range(0)));
    ilvea::TForm2 form;
    double peakResident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        openEditor(form);
        form.Memo1->moveCursorToEnd();
        form.Memo1->insertPlainText(QStringLiteral("x"));
        resetResidentPeak();
        state.ResumeTiming();
        form.MenuItem2Click();
        settle();
        state.PauseTiming();
        peakResident = std::max(peakResident, residentPeak());
        state.ResumeTiming();
    }
    state.counters["rss_peak_MB"] = peakResident;
    state.counters["file_MB"] = megabytes(fs::file_size(ilvea::dataFile(ilvea::kMemoryFile)));
}

void sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

void searchSizes(benchmark::internal::Benchmark* bench) {
    for (const int at : {0, 1, 2, 3})
        bench->Args({100'000, at})->Args({1'000'000, at});
    bench->ArgNames({"lines", "hit"})->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_Open)->Apply(sizes);
BENCHMARK(BM_OpenFreeze)->Apply(sizes);
BENCHMARK(BM_OpenFreeze)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ActivateAgain)->Apply(sizes);
BENCHMARK(BM_Search)->Apply(searchSizes);
BENCHMARK(BM_Sort)->Apply(sizes);
BENCHMARK(BM_SaveAndExit)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    // No display needed: the windows are drawn offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return ilvea::bench::runBenchmarks(argc, argv);
}
