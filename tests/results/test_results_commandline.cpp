// kelto-results' command line and the folder it opens: named, else the last opened, else the
// journal folder of the settings ("local" meaning the local journal), else the local journal.

#include "results/core/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using results::ResultsRequest;
using Action = ResultsRequest::Action;

// Checks how program arguments become a request and how the journal and tests folders are found
// when the arguments leave them open. A table of argument lists goes through one parser call,
// while the folder and settings tests call the lookup functions directly. initTestCase has to run
// before the lookups, because it points the configuration and data paths into the temporary m_home
// that the tests share. The metatype declared here lets an Action travel through the table's
// columns.
Q_DECLARE_METATYPE(ResultsRequest::Action)

class TestResultsCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // Opening with WriteOnly truncates, so each call replaces the whole configuration and no key
    // survives from the previous one. The file is closed on return, which flushes it before the
    // caller reads the settings. A failed QVERIFY leaves only this helper; the calling test goes
    // on.
    void writeConf(const QByteArray& text) {
        QDir().mkpath(m_home.filePath(QStringLiteral("config/kelto")));
        QFile conf(m_home.filePath(QStringLiteral("config/kelto/kelto.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(text);
    }

private slots:
    void initTestCase() {
        // The system-wide directories are redirected as well as the user's, so that a
        // configuration installed on the machine cannot change the expected folders.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath(QStringLiteral("system")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        // Settings are read from a kelto.ini in the working folder too: an empty one here.
        QDir::setCurrent(m_home.path());
    }

    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("tests");
        QTest::newRow("the window") << QStringList{} << Action::Window << ""
                                    << ""
                                    << "";
        // --tests takes the word after it, so "t" is the tests folder and only "j" is left as the
        // journal folder.
        QTest::newRow("a folder and the tests")
            << QStringList{"--tests", "t", "j"} << Action::Window << "j"
            << ""
            << "t";
        QTest::newRow("attempts to stdout") << QStringList{"--csv", "j"} << Action::Csv << "j"
                                            << ""
                                            << "";
        QTest::newRow("the folder first")
            << QStringList{"j", "--items", "-o", "x.csv"} << Action::Items << "j"
            << "x.csv"
            << "";
        QTest::newRow("the pdf's file, then the folder")
            << QStringList{"--pdf", "s.pdf", "j"} << Action::Pdf << "j"
            << "s.pdf"
            << "";
        // After "--" a leading dash no longer marks an option, which makes "-j" the folder.
        QTest::newRow("a folder named like an option")
            << QStringList{"--csv", "--", "-j"} << Action::Csv << "-j"
            << ""
            << "";
        // Help wins over an export requested before it: the action is Print, not Csv.
        QTest::newRow("help") << QStringList{"--csv", "-h"} << Action::Print << ""
                              << ""
                              << "";
        QTest::newRow("two exports") << QStringList{"--csv", "--items"} << Action::Error << ""
                                     << ""
                                     << "";
        QTest::newRow("no pdf file") << QStringList{"--pdf"} << Action::Error << ""
                                     << ""
                                     << "";
        QTest::newRow("two folders") << QStringList{"a", "b"} << Action::Error << ""
                                     << ""
                                     << "";
        QTest::newRow("unknown option") << QStringList{"--csvv"} << Action::Error << ""
                                        << ""
                                        << "";
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(Action, action);
        QFETCH(QString, folder);
        QFETCH(QString, output);
        QFETCH(QString, tests);
        // The parser expects the full argument list with the program's name first; without it the
        // first real argument would stand in that place.
        args.prepend(QStringLiteral("kelto-results"));
        const ResultsRequest request = results::parseCommandLine(args);
        QCOMPARE(request.action, action);
        // These two actions carry a message instead of folders, so the test ends here and the
        // empty folder columns of such rows are not compared.
        if (action == Action::Error || action == Action::Print) {
            QVERIFY(!request.text.isEmpty());
            return;
        }
        QCOMPARE(request.folder, folder);
        QCOMPARE(request.output, output);
        QCOMPARE(request.testsFolder, tests);
    }

    void folderChoice() {
        const QString local = m_home.filePath(QStringLiteral("data/kelto/journal"));
        QCOMPARE(results::localJournalFolder(), local);
        const QString last = m_home.filePath(QStringLiteral("last"));
        // The remembered folder has to exist on disk, since a missing one is passed over. The
        // named "/srv/j" is expected back although nothing here creates it.
        QDir().mkpath(last);
        QCOMPARE(results::chooseJournalFolder(QStringLiteral("/srv/j"), last, QStringLiteral("/s")),
                 QStringLiteral("/srv/j"));
        QCOMPARE(results::chooseJournalFolder({}, last, QStringLiteral("/s")), last);
        // A last folder that is gone no longer counts.
        QCOMPARE(
            results::chooseJournalFolder({}, last + QStringLiteral("-gone"), QStringLiteral("/s")),
            QStringLiteral("/s"));
        QCOMPARE(results::chooseJournalFolder({}, {}, {}), local);

        results::rememberOpenedFolder(last);
        QCOMPARE(results::lastOpenedFolder(), last);
        // Kept in a file of its own, never in the settings that the learners' programs read.
        const QString conf = m_home.filePath(QStringLiteral("config/kelto/kelto-results.conf"));
        QVERIFY(QFile::exists(conf));
        // The same folder again leaves the file as it was (a write would put a new file in its
        // place); another one is remembered.
        auto fileId = [&] {
            // The inode shows a file replaced by a new one, and the nanoseconds of the
            // modification time help when the inode number is reused. A failed stat gives the pair
            // 0, 0.
            struct stat info {};
            return ::stat(QFile::encodeName(conf).constData(), &info) == 0
                       ? std::pair(info.st_ino, info.st_mtim.tv_nsec)
                       : std::pair(ino_t(0), long(0));
        };
        const auto before = fileId();
        results::rememberOpenedFolder(last);
        QCOMPARE(fileId(), before);
        results::rememberOpenedFolder(local);
        QCOMPARE(results::lastOpenedFolder(), local);
        QVERIFY(fileId() != before);
    }

    // The configuration is rewritten twice within one process, so a value kept from the first read
    // would fail the later comparisons. A missing key gives an empty string, not the local
    // journal's path; falling back to that path is left to chooseJournalFolder.
    void settings() {
        writeConf("[journal]\nfolder=local\n[results]\ntests=/srv/tests\n");
        QCOMPARE(results::settingJournalFolder(), results::localJournalFolder());
        QCOMPARE(results::settingTestsFolder(), QStringLiteral("/srv/tests"));
        writeConf("[journal]\nfolder=/srv/results\n");
        QCOMPARE(results::settingJournalFolder(), QStringLiteral("/srv/results"));
        QCOMPARE(results::settingTestsFolder(), QString());
        writeConf("");
        QCOMPARE(results::settingJournalFolder(), QString());
    }
};

QTEST_GUILESS_MAIN(TestResultsCommandLine)
#include "test_results_commandline.moc"
