// The first "Справка" with a help text at the window's capacity, against the same window with a
// help text of one short line: the time from the press to the first paint of the text, and the
// memory that the text takes, in a fresh process each.
//
//   bench_help --once SHAPE BYTES   writes kelto.ref of that shape and size in a scratch folder,
//                                   builds the help window as at start-up, shows it; prints one
//                                   line: show_seconds create_seconds rss_before_kb peak_rss_kb
//   bench_help --capacity           prints the capacity in bytes
// SHAPE: line (one line of letters), ends (line ends only), words (short words, no line end),
// long-words (words of a thousand letters), text (Russian lines of 60 letters, CR LF).
// bench/bench_help.sh runs it over every shape and prints the figures.

#include "controls/Look.h"
#include "forms/_sprav.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray helpText(const QByteArray& shape, qsizetype bytes) {
    QByteArray unit;
    if (shape == "line")
        unit = "x";
    else if (shape == "ends")
        unit = "\n";
    else if (shape == "words")
        unit = "abcd ";
    else if (shape == "long-words")
        unit = QByteArray(1000, 'w') + ' ';
    else if (shape == "text")
        // "Проверка " in Windows-1251, six times and a line end: 60 letters a line.
        unit = QByteArray("\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 ").repeated(6) +
               "\xE7\xED\xE0\xED\xE8\xE9\r\n";
    else
        return {};
    QByteArray text = unit.repeated(bytes / unit.size() + 1);
    text.truncate(bytes);
    return text;
}

long currentRssKb() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Counts the paints of the text box's area.
class PaintSeen : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

int once(int argc, char** argv, const QByteArray& shape, qsizetype bytes) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyLook(app);
    QTemporaryDir dir;
    const QByteArray text = helpText(shape, bytes);
    if (!dir.isValid() || (bytes > 0 && text.isEmpty()))
        return 2;
    {
        QFile file(dir.filePath(QStringLiteral("kelto.ref")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 2;
    }
    QDir::setCurrent(dir.path());
    // The program's own memory: Qt, the fonts, one window shown and painted.
    QWidget warm;
    warm.show();
    app.processEvents();
    const long before = currentRssKb();
    QElapsedTimer clock;
    clock.start();
    TForm5 help;
    const double created = double(clock.nsecsElapsed()) / 1e9;
    PaintSeen seen;
    help.Memo1->viewport()->installEventFilter(&seen);
    clock.restart();
    help.show();
    while (!seen.painted)
        app.processEvents(QEventLoop::AllEvents, 10);
    const double shown = double(clock.nsecsElapsed()) / 1e9;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %.6f %ld %ld %lld\n", shown, created, before, long(usage.ru_maxrss),
                static_cast<long long>(help.Memo1->document()->characterCount()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--capacity") == 0) {
        std::printf("%lld\n", static_cast<long long>(kMemoCapacity));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0)
        return once(argc, argv, QByteArray(argv[2]), qsizetype(std::atoll(argv[3])));
    std::fputs("usage: bench_help --once line|ends|words|long-words|text BYTES | --capacity\n",
               stderr);
    return 2;
}
