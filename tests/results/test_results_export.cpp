// The teacher's exports over a class's journal (several computers, a torn line, a repeat, a
// record of a later version, an abandoned attempt, a stranger's file): the attempts CSV and the
// question analysis compared with what this test computes from the attempts it wrote, and the
// command line of the real program (its CSV, its report on stderr, its PDF read back by
// poppler's tools).

#include "journal/FolderSource.h"
#include "journal/JournalReader.h"
#include "results/core/Analysis.h"
#include "results/core/Csv.h"
#include "tests/results/ClassJournal.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

namespace {

// Writes a sample class journal into a temporary folder, reads it back and compares the exports
// with figures worked out again from the attempts as written. The expected values come from the
// written attempts, not from the store, so a mistake in reading or in analysis shows as a
// difference. One group of tests calls the export functions directly; another starts the real
// program and checks its output, exit codes and files. This fixed time is the base for the sample
// records, so no result depends on the day of the run.
const std::int64_t kNow = 1798272000; // 2026-12-26T06:40:00Z

// The journal and tests folders are siblings under dir, so files that a test writes straight into
// dir never count as journal files. dir removes the whole tree when the Journal goes out of scope,
// so the paths must not be used after that.
struct Journal {
    QTemporaryDir dir;
    QString folder, tests;
    sample::ClassJournal written;
    Journal() {
        folder = dir.filePath(QStringLiteral("journal"));
        tests = dir.filePath(QStringLiteral("tests"));
        QDir().mkpath(folder);
        QDir().mkpath(tests);
        written = sample::writeClassJournal(folder, tests, kNow);
        // An answer whose attempt never started.
        journal::AnswerRecord stray{
            QString(32, u'e'), sample::rfc3339(kNow, 0), 1, 1, 1, 1, true, 1};
        // The record goes into a file of its own, which adds one to the number of journal files
        // and accounts for the single record of an unknown attempt in the program's report.
        sample::append(folder, QStringLiteral("pc09-x.jsonl"), journal::toJsonLine(stray) + '\n');
    }
};

// QVERIFY returns from a void function and cannot be used in one that returns a store, so a failed
// read ends the whole test program with the reader's message.
journal::JournalStore read(const QString& folder) {
    journal::FolderSource source(folder);
    journal::JournalStore store;
    QString error;
    if (!journal::readJournal(source, store, {journal::UnfinishedLines::Take, 0}, error))
        qFatal("%s", qPrintable(error));
    return store;
}

// The offset is in minutes and QTimeZone takes seconds: 180 becomes 10800, and second 0 is shown
// as 03:00:00 on 1970-01-01. The attempt's own offset is used, so the time zone of the test
// machine plays no part.
QString localText(std::int64_t utc, int offset, const char* format) {
    return QDateTime::fromSecsSinceEpoch(utc, QTimeZone(offset * 60))
        .toString(QString::fromLatin1(format));
}

// The CSV's fields of one line, undoing the quoting.
QStringList fields(const QString& line) {
    QStringList out;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and the extra step of i skips its
            // second half. The text "a""b";c therefore gives the fields a"b and c. A quote not
            // followed by another closes the quoted part.
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No separator follows the last field, so it is added here. A line ending in a semicolon thus
    // gives a final empty field.
    out << field;
    return out;
}

double number(const QString& text) {
    return QString(text).replace(u',', u'.').toDouble();
}

// Runs the program to its end and returns its standard output, with the exit code in status and
// standard error in errors if asked for. The fresh home folder keeps the developer's settings and
// last opened folder out of the result. A program that cannot start, or runs longer than a minute,
// ends the test program.
QByteArray run(const QStringList& args, int& status, QByteArray* errors = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir home;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KELTO_RESULTS_EXE), args);
    if (!process.waitForFinished(60000))
        qFatal("kelto-results did not end");
    status = process.exitCode();
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

} // namespace

class TestResultsExport : public QObject {
    Q_OBJECT
private slots:
    void attemptsCsvHoldsEveryAttemptAsWritten() {
        Journal j;
        const journal::JournalStore store = read(j.folder);
        const QByteArray csv = results::attemptsCsv(store);
        // The byte order mark takes three bytes, which the mid(3) below removes so that the first
        // column's name compares equal.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(csv.endsWith("\r\n"));
        QVERIFY(!csv.contains("\n\n"));
        // Skipping empty parts drops the piece after the final line break, which leaves the header
        // and one line for each attempt.
        const QStringList lines =
            QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines[0], QStringLiteral("Дата;Время;Компьютер;Пользователь;Ученик;Класс;Тест;"
                                          "Файл;SHA-256;Вопросов;Правильных;Процент;Оценка;"
                                          "Время теста;Состояние"));
        // Expected: every attempt written, by its start, then computer.
        std::vector<const sample::Attempt*> attempts;
        for (const auto& a : j.written.attempts)
            attempts.push_back(&a);
        // Attempts equal in both start and computer keep the order in which they were written.
        std::stable_sort(attempts.begin(), attempts.end(), [](auto* x, auto* y) {
            return x->startUtc != y->startUtc ? x->startUtc < y->startUtc
                                              : x->start.host < y->start.host;
        });
        // The count is compared before the loop, so a missing line fails here instead of being
        // indexed past the end.
        QCOMPARE(lines.size() - 1, qsizetype(attempts.size()));
        int abandoned = 0;
        for (size_t i = 0; i < attempts.size(); ++i) {
            const sample::Attempt& a = *attempts[i];
            int right = 0;
            for (const auto& answer : a.answers)
                right += answer.correct;
            QStringList expected{localText(a.startUtc, a.offsetMinutes, "yyyy-MM-dd"),
                                 localText(a.startUtc, a.offsetMinutes, "HH:mm:ss"),
                                 a.start.host,
                                 a.start.user,
                                 a.start.learner,
                                 a.start.group,
                                 a.start.title,
                                 a.start.file,
                                 a.start.sha256,
                                 QString::number(a.start.count),
                                 QString::number(right)};
            // An attempt without a finish has its percent, grade and clock empty, not zero, but
            // still reports the right answers given before it stopped.
            if (a.finish) {
                expected << QString::number(a.finish->percent) << QString::number(a.finish->grade)
                         << a.finish->clock << QStringLiteral("завершён");
            } else {
                expected << QString() << QString() << QString() << QStringLiteral("прерван");
                ++abandoned;
            }
            QCOMPARE(fields(lines[int(i) + 1]), expected);
        }
        // Makes sure that the sample really exercised the branch for unfinished attempts.
        QCOMPARE(abandoned, 3);
    }

    void analysisAgreesWithTheAttemptsWritten() {
        Journal j;
        const journal::JournalStore store = read(j.folder);
        const QStringList lines = QString::fromUtf8(results::itemsCsv(store).mid(3))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines[0], QStringLiteral("Тест;SHA-256;Вопрос;Ответов;Правильных;Доля "
                                          "правильных;Выбрали 1;Выбрали 2;Выбрали 3;Выбрали 4;"
                                          "Среднее время, с;Различение"));
        // Row 0 is the header. The counter runs on across the tests, one row per question, so a
        // row too many or too few shifts all that follow.
        int row = 1;
        // Tests by title, as the export orders them.
        std::vector<sample::Test> tests = j.written.tests;
        std::sort(tests.begin(), tests.end(), [](const auto& x, const auto& y) {
            return QString::compare(x.title, y.title) < 0;
        });
        std::set<std::pair<QString, int>> flagged;
        for (const sample::Test& test : tests) {
            // Only finished attempts enter the analysis, and they are matched by the test file's
            // hash, not by its title.
            std::vector<const sample::Attempt*> finished;
            for (const auto& a : j.written.attempts)
                if (a.finish && a.start.sha256 == test.sha256)
                    finished.push_back(&a);
            auto score = [](const sample::Attempt* a) {
                int s = 0;
                for (const auto& answer : a->answers)
                    s += answer.correct;
                return s;
            };
            // The better half: the higher scores, the earlier start among equals.
            std::vector<const sample::Attempt*> ranked = finished;
            std::stable_sort(ranked.begin(), ranked.end(), [&](auto* x, auto* y) {
                return score(x) != score(y) ? score(x) > score(y) : x->startUtc < y->startUtc;
            });
            // An odd number rounds up: of five attempts three are the better half, of four two.
            ranked.resize((ranked.size() + 1) / 2);
            for (int q = 1; q <= test.key.size(); ++q, ++row) {
                int answers = 0, right = 0;
                // Options are numbered from 1, so the arrays have five places and the chosen
                // number serves as the index.
                int chose[5] = {};
                std::int64_t milliseconds = 0;
                double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
                for (const sample::Attempt* a : finished)
                    for (const auto& answer : a->answers) {
                        if (answer.question != q)
                            continue;
                        ++answers;
                        right += answer.correct;
                        ++chose[answer.chosen];
                        milliseconds += std::llround(answer.seconds * 1000);
                        // The answer itself is taken out of the score, so that a question is not
                        // correlated with its own point. With a score of 7, a right answer gives x
                        // = 1 and y = 6, a wrong one x = 0 and y = 7.
                        const double x = answer.correct, y = score(a) - x;
                        sx += x;
                        sy += y;
                        sxx += x * x;
                        syy += y * y;
                        sxy += x * y;
                    }
                int betterRight = 0, betterWrong[5] = {};
                for (const sample::Attempt* a : ranked)
                    for (const auto& answer : a->answers)
                        if (answer.question == q)
                            (answer.correct ? betterRight : betterWrong[answer.chosen]) += 1;
                // A question is flagged when one wrong option was chosen in the better half
                // strictly more often than the right one. Three choices of option 2 against two
                // right answers flag it; two against two do not. The set keeps one entry even if
                // several options qualify.
                for (int k = 1; k <= 4; ++k)
                    if (betterWrong[k] > betterRight)
                        flagged.insert({test.title, q});

                const QStringList f = fields(lines[row]);
                QCOMPARE(f.size(), 12);
                QCOMPARE(f[0], test.title);
                QCOMPARE(f[1], test.sha256);
                QCOMPARE(f[2], QString::number(q));
                QCOMPARE(f[3], QString::number(answers));
                QCOMPARE(f[4], QString::number(right));
                QVERIFY(QRegularExpression(QStringLiteral("^\\d,\\d\\d$")).match(f[5]).hasMatch());
                // Rounding to two decimals moves a value by at most 0.005, and the rest is slack
                // for floating point: 2/3 is written 0,67. A question without answers would give
                // 0/0 here and fail, so the sample must have a finished answer for each question.
                QVERIFY(std::abs(number(f[5]) - double(right) / answers) <= 0.0051);
                for (int k = 1; k <= 4; ++k)
                    QCOMPARE(f[5 + k], QString::number(chose[k]));
                // The mean time has one decimal, so its tolerance is ten times wider.
                QVERIFY(std::abs(number(f[10]) - milliseconds / 1000.0 / answers) <= 0.051);
                const double n = answers;
                // These are the variances multiplied by n squared. If everyone was right, or
                // everyone wrong, vx is 0: five right answers give 5 * 5 - 25. The correlation
                // would then divide by zero, so the column has to be empty. The sums are whole
                // numbers, so comparing with zero is exact.
                const double vx = n * sxx - sx * sx, vy = n * syy - sy * sy;
                if (vx <= 0 || vy <= 0) {
                    QCOMPARE(f[11], QString());
                } else {
                    // Pearson's correlation between the answer and the rest of the score. For x =
                    // 1, 1, 0 and y = 3, 2, 1 it is (15 - 12) / sqrt(2 * 6), about 0.87.
                    const double r = (n * sxy - sx * sy) / std::sqrt(vx * vy);
                    QVERIFY2(std::abs(number(f[11]) - r) <= 0.0051,
                             qPrintable(QStringLiteral("%1 against %2").arg(f[11]).arg(r)));
                    QVERIFY(QRegularExpression(QStringLiteral("^-?\\d,\\d\\d$"))
                                .match(f[11])
                                .hasMatch());
                }
            }
        }
        // The counter has passed the last line, so the export holds no rows beyond the questions
        // of these tests.
        QCOMPARE(row, lines.size());
        // The key that the journal was written with a wrong one for, and no other.
        QCOMPARE(flagged, (std::set<std::pair<QString, int>>{{QStringLiteral("Дроби"), 4}}));
        // The same flags are now gathered from analyze itself, which ties its checkKey to the rule
        // recomputed above and not just to the exported numbers.
        std::set<std::pair<QString, int>> marked;
        for (const results::TestKey& test : results::testsOf(store))
            for (const auto& q : results::analyze(store, test).questions)
                if (q.checkKey)
                    marked.insert({store.text(test.title), q.question});
        QCOMPARE(marked, flagged);
        // The grades of the mis-keyed test, from its finishes.
        for (const results::TestKey& test : results::testsOf(store)) {
            // This runs for each test found in the store. The grade is used directly as an index,
            // so it has to lie between 0 and 5. Unfinished attempts count neither in the total nor
            // in the grades.
            const results::TestAnalysis analysis = results::analyze(store, test);
            std::array<int, 6> grades{};
            int finished = 0;
            for (const auto& a : j.written.attempts)
                if (a.finish && a.start.sha256 == store.text(test.sha256)) {
                    ++grades[size_t(a.finish->grade)];
                    ++finished;
                }
            QCOMPARE(analysis.attempts, finished);
            QCOMPARE(analysis.grades, grades);
        }
    }

    void decimalsUseAComma_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("share") << 0.666666 << 2 << "0,67";
        QTest::newRow("negative") << -0.25 << 2 << "-0,25";
        // Plain rounding would leave a minus sign before the zero; the expected text has none.
        QTest::newRow("a negative that rounds to none") << -0.001 << 2 << "0,00";
        QTest::newRow("seconds") << 12.34 << 1 << "12,3";
    }
    void decimalsUseAComma() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(results::decimalComma(value, decimals), text);
    }

    void textFieldsAreQuotedAndNeverFormulas() {
        QTemporaryDir dir;
        // The fixed seed makes the generated attempt the same on each run.
        std::mt19937_64 random(1);
        const sample::Test test{QStringLiteral("Тест; \"первый\""), QStringLiteral("a.klt"),
                                QString(64, u'f'), QStringLiteral("1")};
        sample::writeAll(dir.path(), {sample::makeAttempt(random, test, QStringLiteral("pc1"),
                                                          QStringLiteral("u"),
                                                          QStringLiteral("=HYPERLINK(\"x\")"),
                                                          QStringLiteral("+7"), kNow, 0, 1)});
        const QStringList lines = QString::fromUtf8(results::attemptsCsv(read(dir.path())).mid(3))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // A spreadsheet may evaluate text that begins with = or +, so an apostrophe is put before
        // it. The first value also contains quotes, so it is enclosed and its quotes are doubled;
        // +7 needs only the apostrophe.
        QVERIFY(lines[1].contains(QStringLiteral(";\"'=HYPERLINK(\"\"x\"\")\";'+7;")));
        QVERIFY(lines[1].contains(QStringLiteral(";\"Тест; \"\"первый\"\"\";")));
        const QStringList f = fields(lines[1]);
        // Undoing the quoting does not remove the apostrophe, because it is part of the field's
        // content. The title begins with a letter and comes back unchanged.
        QCOMPARE(f[4], QStringLiteral("'=HYPERLINK(\"x\")"));
        QCOMPARE(f[6], QStringLiteral("Тест; \"первый\""));
    }

    void commandLineExportsAndReports() {
        Journal j;
        const journal::JournalStore store = read(j.folder);
        int status = -1;
        QByteArray errors;
        // Standard output must equal the library's export byte for byte, mark and line ends
        // included. The report therefore has to stay on standard error, or it would end up inside
        // a redirected CSV.
        QCOMPARE(run({QStringLiteral("--csv"), j.folder}, status, &errors),
                 results::attemptsCsv(store));
        // Lines that had to be skipped are reported but do not make the export fail.
        QCOMPARE(status, 0);
        const QString report = QString::fromUtf8(errors);
        QVERIFY2(report.contains(QStringLiteral("записей новой версии: 1")), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("повторов: 1")));
        QVERIFY(report.contains(QStringLiteral("записей неизвестных попыток: 1")));
        QVERIFY(report.contains(QStringLiteral("других файлов: 1")));
        QVERIFY(report.contains(QStringLiteral("pc01-ucenik1.jsonl, строка ")));

        const QString items = j.dir.filePath(QStringLiteral("items.csv"));
        // With -o the data goes to the file and nothing to standard output. The file lies beside
        // the journal folder, so it does not disturb the count of files below.
        QVERIFY(run({QStringLiteral("--items"), j.folder, QStringLiteral("-o"), items}, status)
                    .isEmpty());
        QCOMPARE(status, 0);
        QFile file(items);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), results::itemsCsv(store));

        run({QStringLiteral("--csv"), j.dir.filePath(QStringLiteral("missing"))}, status, &errors);
        // A folder that cannot be read ends with 1 and a wrong option, below, with 2, so a calling
        // script can tell them apart.
        QCOMPARE(status, 1);
        QVERIFY(QString::fromUtf8(errors).contains(QStringLiteral("нельзя прочитать")));

        QVERIFY(QString::fromUtf8(run({QStringLiteral("--help")}, status))
                    .contains(QStringLiteral("--pdf ФАЙЛ")));
        QCOMPARE(status, 0);
        QCOMPARE(run({QStringLiteral("--version")}, status),
                 QByteArray("kelto-results " KELTO_TEST_VERSION "\n"));
        run({QStringLiteral("--bogus")}, status);
        QCOMPARE(status, 2);
        // The journal folder is only read.
        QStringList after = QDir(j.folder).entryList(QDir::Files);
        // The nine files include the stray record's own. The count shows that no file was added or
        // removed; it does not compare their contents.
        QCOMPARE(after.size(), 9);
    }

    void pdfSummaryRendersAndHoldsTheNames() {
        Journal j;
        // The Cyrillic name also checks that a path outside ASCII reaches the program and the PDF
        // writer intact.
        const QString pdf = j.dir.filePath(QStringLiteral("сводка.pdf"));
        int status = -1;
        run({QStringLiteral("--pdf"), pdf, j.folder}, status);
        QCOMPARE(status, 0);
        QProcess text;
        // The dash sends the extracted text to standard output. The poppler tools must be on the
        // PATH: if one cannot be started, waitForFinished returns false and the test fails.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString layer = QString::fromUtf8(text.readAllStandardOutput());
        // The last text names question 4, the same one that the analysis test expects to be
        // flagged for its key.
        for (const QString& name :
             {QStringLiteral("Иванова Анна"), QStringLiteral("Попов Егор"), QStringLiteral("gost"),
              QStringLiteral("Дроби"), QStringLiteral("Распределение оценок"),
              QStringLiteral("Проверьте ключ вопросов: 4")})
            QVERIFY2(layer.contains(name), qPrintable(name));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(60000));
        const QString about = QString::fromUtf8(info.readAllStandardOutput());
        // A4 measures 595.28 by 841.89 points, so the pattern accepts a height printed as 841 with
        // decimals or rounded to 842.
        QVERIFY2(about.contains(QRegularExpression(QStringLiteral(
                     "Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(about));
        QProcess render;
        // At 40 dots per inch an A4 page is only about 331 by 468 pixels, which keeps the scan
        // below short. The tool adds the page number to the given prefix, hence the wildcard when
        // the pages are listed.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf,
                      j.dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(render.exitCode(), 0);
        const QStringList pages =
            QDir(j.dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files);
        QVERIFY(!pages.isEmpty());
        QImage first(j.dir.filePath(pages.first()));
        QVERIFY(!first.isNull());
        // Something is drawn: the page is not all white.
        bool drawn = false;
        // Both loops stop at the first pixel that is not white.
        for (int y = 0; y < first.height() && !drawn; ++y)
            for (int x = 0; x < first.width() && !drawn; ++x)
                drawn = first.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(drawn);
    }
};

// No window system is needed: QImage loads and reads pixels without a GUI application object.
QTEST_GUILESS_MAIN(TestResultsExport)
#include "test_results_export.moc"
