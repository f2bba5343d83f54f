#pragma once
// Shared by the benchmarks that drive the real windows: the test files they write, the way back
// to the menu between runs, and a reporter that keeps each benchmark's time and counters for
// the ratios printed at the end.

#include "controls/Guard.h"
#include "controls/Look.h"
#include "forms/Startup.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "platform/Cp1251.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace windowbench {

// A file as the teachers write them: Windows-1251, CR LF.
inline void writeLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString& line : lines) {
        file.write(platform::toCp1251(line).c_str());
        file.write("\r\n");
    }
}

// Ten questions, each with the same picture, so that whichever comes first has it.
inline QStringList tenQuestions(const QString& title, const QString& picture) {
    QStringList lines{title};
    QString key;
    for (int q = 1; q <= 10; ++q) {
        lines << QStringLiteral("\\в\\") << QStringLiteral("\\и\\") << picture
              << QStringLiteral("Вопрос номер %1 о том, что изображено на рисунке?").arg(q)
              << QStringLiteral("\\о\\");
        for (int k = 1; k <= 4; ++k)
            lines << QStringLiteral("Ответ %1 на вопрос %2").arg(k).arg(q);
        key += QString::number((q % 4) + 1);
    }
    lines << QStringLiteral("\\к\\") << key;
    return lines;
}

// Headless, unless a platform is asked for; before the application is made.
inline void headlessUnlessAsked() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The windows built as at start-up, in the folder that write(path) fills, which becomes the
// working directory; an error box is counted in errors instead of shown.
template <class Write>
void startWindows(QApplication& app, const QString& folder, const Write& write, int& errors) {
    platform::applyLook(app);
    platform::setErrorSink([&errors](const QString&) { ++errors; });
    write(folder);
    QDir::setCurrent(folder);
    createForms();
}

// Back to the menu with an empty store, as "Вернуться в меню" leaves it.
inline void backToMenu() {
    Form2->setTimer1Enabled(false);
    Form2->hide();
    Form3->Button1Click();
    QCoreApplication::processEvents();
}

// Keeps the real time of every run that did not fail, and the counters, by name.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters)
                counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> counters;
};

} // namespace windowbench
