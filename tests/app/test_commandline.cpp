// The command line: where the program starts, which test it selects, and the messages for bad
// input, over a small folder of fixtures.

#include "app/CommandLine.h"
#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Each case hands parseCommandLine() a list of arguments and compares the StartRequest it returns
// field by field. The fixtures are made once, in initTestCase(), and the working folder is moved
// among them, so a row may name a file by a relative path or by $ROOT, the placeholder for the
// temporary folder.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set in initTestCase(); args() and the expected values both put it in place of $ROOT, so it
    // must be filled before any row is run.
    std::string m_root;

    // Turns a row's arguments into the strings the parser takes: with a root of /tmp/x,
    // "$ROOT/tests" becomes "/tmp/x/tests", and an argument without $ROOT passes unchanged.
    std::vector<std::string> args(const QStringList& list) {
        std::vector<std::string> result;
        // Each argument is copied because replace() changes the string in place and the list is
        // const.
        for (QString arg : list)
            result.push_back(
                arg.replace(QStringLiteral("$ROOT"), QString::fromStdString(m_root)).toStdString());
        return result;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path().toStdString();
        testfiles::writeFile(m_dir.filePath(QStringLiteral("tests/a.klt")), "A\r\n");
        testfiles::writeFile(m_dir.filePath(QStringLiteral("tests/B.KLT")), "B\r\n");
        testfiles::writeFile(m_dir.filePath(QStringLiteral("tests/-x.klt")), "X\r\n");
        testfiles::writeFile(m_dir.filePath(QStringLiteral("tests/notes.txt")), "text\r\n");
        // A folder with the extension of a test: the name alone must not decide what an argument
        // is.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tests/d.klt")));
        // A FIFO without a writer blocks an ordinary open for reading, so a parser that opened its
        // argument to look at it would hang on this one.
        QCOMPARE(::mkfifo((m_root + "/tests/pipe.klt").c_str(), 0600), 0);
        // Relative arguments such as a.klt, -x.klt and the journal folder "results" are resolved
        // from here.
        QVERIFY(QDir::setCurrent(m_dir.filePath(QStringLiteral("tests"))));
    }

    void places_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("askFolder");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("testFile");

        QTest::newRow("nothing: the working folder") << QStringList{} << false << ""
                                                     << "";
        QTest::newRow("ask-folder alone asks") << QStringList{"--ask-folder"} << true << ""
                                               << "";
        QTest::newRow("a folder") << QStringList{"$ROOT/tests"} << false << "$ROOT/tests"
                                  << "";
        // The folder is kept as it was typed, its last slash included.
        QTest::newRow("a folder with a slash")
            << QStringList{"$ROOT/tests/"} << false << "$ROOT/tests/"
            << "";
        QTest::newRow("a folder named like a test is a folder")
            << QStringList{"$ROOT/tests/d.klt"} << false << "$ROOT/tests/d.klt"
            << "";
        QTest::newRow("a test file: its folder, the test selected")
            << QStringList{"$ROOT/tests/a.klt"} << false << "$ROOT/tests"
            << "a.klt";
        // The extension is compared without regard to case, but the name in the request keeps its
        // own letters.
        QTest::newRow("the extension in any letter case")
            << QStringList{"$ROOT/tests/B.KLT"} << false << "$ROOT/tests"
            << "B.KLT";
        // A bare file name has no folder part; the request then says ".", while the empty string
        // is left for the case of no place given.
        QTest::newRow("a test file of the working folder") << QStringList{"a.klt"} << false << "."
                                                           << "a.klt";
        // The flag is reported as given and is not cleared by the file, so the request carries
        // both.
        QTest::newRow("a file given from the desktop does not ask")
            << QStringList{"--ask-folder", "$ROOT/tests/a.klt"} << true << "$ROOT/tests"
            << "a.klt";
        QTest::newRow("after -- a dash starts a name")
            << QStringList{"--", "-x.klt"} << false << "."
            << "-x.klt";
    }

    void places() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, askFolder);
        QFETCH(QString, folder);
        QFETCH(QString, testFile);
        const StartRequest request = parseCommandLine(args(arguments));
        // Compared first, so that a row that fails to parse shows the parser's own message instead
        // of a puzzling difference in a later field.
        QCOMPARE(QString::fromStdString(request.error), QString());
        QVERIFY(request.print.empty());
        QCOMPARE(request.askFolder, askFolder);
        QCOMPARE(QString::fromStdString(request.folder),
                 folder.replace(QStringLiteral("$ROOT"), QString::fromStdString(m_root)));
        QCOMPARE(QString::fromStdString(request.testFile), testFile);
    }

    void badInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");

        QTest::newRow("a missing folder")
            << QStringList{"$ROOT/none"} << "$ROOT/none: no such folder or test file";
        // Here a.klt is a file in the middle of the path, which the system reports differently
        // from a missing name; the message is the same for both.
        QTest::newRow("a path through a file")
            << QStringList{"$ROOT/tests/a.klt/x"}
            << "$ROOT/tests/a.klt/x: no such folder or test file";
        // An empty argument counts as a place that does not exist, unlike no argument at all,
        // which is accepted.
        QTest::newRow("an empty argument") << QStringList{""} << ": no such folder or test file";
        QTest::newRow("a file that is not a test file")
            << QStringList{"$ROOT/tests/notes.txt"}
            << "$ROOT/tests/notes.txt: not a test file (*.klt)";
        // The name has the right extension, so it is the kind of file that turns it down.
        QTest::newRow("a pipe named like a test")
            << QStringList{"$ROOT/tests/pipe.klt"}
            << "$ROOT/tests/pipe.klt: not a test file (*.klt)";
        // Both files exist, so only their number can be the error.
        QTest::newRow("two places")
            << QStringList{"a.klt", "B.KLT"}
            << "Too many arguments: give one folder or one test file (kelto --help)";
        // --ask is the beginning of --ask-folder: shortened options are not accepted.
        QTest::newRow("an unknown option")
            << QStringList{"--ask", "a.klt"}
            << "Unknown option: --ask (kelto --help lists the options)";
        // The file is there in the working folder, yet the dash makes it an option; the row with
        // -- in places_data() is its counterpart.
        QTest::newRow("a single-dash name without --")
            << QStringList{"-x.klt"} << "Unknown option: -x.klt (kelto --help lists the options)";
    }

    void badInput() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const StartRequest request = parseCommandLine(args(arguments));
        QCOMPARE(QString::fromStdString(request.error),
                 error.replace(QStringLiteral("$ROOT"), QString::fromStdString(m_root)));
        // A request with an error names no place, so a caller cannot start from a half-read
        // command line.
        QVERIFY(request.folder.empty());
        QVERIFY(request.testFile.empty());
    }

    void unreadableFolder() {
        // The superuser passes over permission bits, so mode 0 would not keep the folder from
        // being read.
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        const std::string locked = m_root + "/locked";
        QCOMPARE(::mkdir(locked.c_str(), 0), 0);
        // The result is stored and the mode put back before anything is compared, because a
        // failing QCOMPARE leaves the function at once.
        const StartRequest request = parseCommandLine({locked});
        ::chmod(locked.c_str(), 0700);
        QCOMPARE(
            QString::fromStdString(request.error),
            QString::fromStdString(locked + ": the folder cannot be read (Permission denied)"));
        // The same folder passes once its mode is restored, which shows that the error came from
        // the permissions alone.
        QCOMPARE(QString::fromStdString(checkFolder(locked)), QString());
    }

    void helpAndVersionWinAnywhere_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        const QString usage = QStringLiteral("Usage: kelto [--ask-folder] [FOLDER | FILE.klt]");
        QTest::newRow("--help") << QStringList{"--help"} << usage;
        // Two arguments before -h are already wrong, in place and in number, so the parser cannot
        // stop at the first error it meets.
        QTest::newRow("-h after bad input") << QStringList{"$ROOT/none", "x", "-h"} << usage;
        // KELTO_TEST_VERSION must be a string literal, since it is joined to the text before it at
        // compile time.
        QTest::newRow("--version") << QStringList{"--version"} << "kelto " KELTO_TEST_VERSION;
        QTest::newRow("--version before an unknown option")
            << QStringList{"--version", "--what"} << "kelto " KELTO_TEST_VERSION;
    }

    void helpAndVersionWinAnywhere() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const StartRequest request = parseCommandLine(args(arguments));
        QVERIFY(request.error.empty());
        const QString text = QString::fromStdString(request.print);
        // Only the first line is fixed by the rows; the rest of the help may change freely, as
        // long as it ends with a newline.
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), firstLine);
        QVERIFY(text.endsWith(QLatin1Char('\n')));
    }

    // Unset and empty are different results here: "-" means that the key is absent from the
    // settings, while an empty folder is a value, the one that --no-journal stores.
    void journalOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");  // journal/folder; "-" for not set
        QTest::addColumn<QString>("askName"); // journal/askName; "-" for not set
        QTest::addColumn<bool>("status");
        QTest::addColumn<QString>("place"); // the folder of tests, as given
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringList{} << "-"
                              << "-" << false << ""
                              << "";
        // No fixture has this name, so a journal folder need not exist when the command line is
        // read.
        QTest::newRow("a relative folder becomes absolute")
            << QStringList{"--journal", "results"} << "$ROOT/tests/results"
            << "-" << false << ""
            << "";
        QTest::newRow("with =, absolute, and a test folder")
            << QStringList{"--journal=/srv/r", "$ROOT/tests"} << "/srv/r"
            << "-" << false << "$ROOT/tests"
            << "";
        // As a path it would have become $ROOT/tests/local; this one word is passed on unchanged.
        QTest::newRow("local stays a word") << QStringList{"--journal", "local"} << "local"
                                            << "-" << false << ""
                                            << "";
        QTest::newRow("--no-journal") << QStringList{"--no-journal"} << ""
                                      << "-" << false << ""
                                      << "";
        QTest::newRow("the later wins: --no-journal")
            << QStringList{"--journal", "/r", "--no-journal"} << ""
            << "-" << false << ""
            << "";
        QTest::newRow("the later wins: --journal")
            << QStringList{"--no-journal", "--journal", "/r"} << "/r"
            << "-" << false << ""
            << "";
        QTest::newRow("--ask-name") << QStringList{"--ask-name"} << "-"
                                    << "true" << false << ""
                                    << "";
        QTest::newRow("--journal-status with a folder")
            << QStringList{"--journal-status", "$ROOT/tests"} << "-"
            << "-" << true << "$ROOT/tests"
            << "";
        QTest::newRow("--journal without a folder") << QStringList{"--journal"} << "-"
                                                    << "-" << false << ""
                                                    << "--journal needs a folder (kelto --help)";
        QTest::newRow("--journal with an empty folder")
            << QStringList{"--journal", ""} << "-"
            << "-" << false << ""
            << "--journal needs a folder (kelto --help)";
        // After -- the option loses its meaning and is looked up as a place, hence the other
        // message.
        QTest::newRow("after --, a name") << QStringList{"--", "--journal"} << "-"
                                          << "-" << false << ""
                                          << "--journal: no such folder or test file";
    }

    void journalOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QString, askName);
        QFETCH(bool, status);
        QFETCH(QString, place);
        QFETCH(QString, error);
        const auto expand = [this](QString text) {
            return text.replace(QStringLiteral("$ROOT"), QString::fromStdString(m_root))
                .toStdString();
        };
        const StartRequest request = parseCommandLine(args(arguments));
        QCOMPARE(QString::fromStdString(request.error), QString::fromStdString(expand(error)));
        // The remaining columns of a row with an error are only fillers, so they are not compared.
        if (!error.isEmpty())
            return;
        // Looks the key up with find(), because the request is const and a missing key has to come
        // out as "-".
        const auto setting = [&](const char* key) {
            const auto it = request.settings.find(key);
            return it == request.settings.end() ? std::string("-") : it->second;
        };
        QCOMPARE(QString::fromStdString(setting("journal/folder")),
                 QString::fromStdString(folder == u"-" ? "-" : expand(folder)));
        QCOMPARE(QString::fromStdString(setting("journal/askName")), askName);
        QCOMPARE(request.journalStatus, status);
        QCOMPARE(QString::fromStdString(request.folder), QString::fromStdString(expand(place)));
    }

    // The search for help that wins over everything else must itself stop at --.
    void helpAfterDoubleDashIsAName() {
        const StartRequest request = parseCommandLine({"--", "--help"});
        QVERIFY(request.print.empty());
        QCOMPARE(QString::fromStdString(request.error),
                 QStringLiteral("--help: no such folder or test file"));
    }
};

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
