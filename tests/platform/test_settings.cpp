// The settings' one place: the command line, the test folder's kelto.ini, the user's and the
// system's kelto.conf, the first that sets a key winning; paths taken from the place that set
// them; the flags' spellings.

#include "platform/Settings.h"

#include "../TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using platform::SettingOrigin;
using platform::Settings;

namespace {

// The places of one case: which of them set journal/folder, and to what.
struct Places {
    // The fields run from the strongest place to the weakest. An empty string is not the same as
    // "-": it is a value that was set, and it wins over the places below it.
    QString commandLine; // "-" for not set
    QString testFolder;
    QString user;
    QString system1;
    QString system2;
};

// For "-" the file still exists and can be read, but holds only another group, so a place is
// passed over for lack of the key and not for lack of the file. For "/t" it holds folder=/t and
// askName=true under [journal]; for an empty value the folder key is there with nothing after the
// equals sign.
QByteArray iniWith(const QString& value) {
    return value == u"-" ? QByteArray("[other]\nkey=1\n")
                         : "[journal]\nfolder=" + value.toUtf8() + "\naskName=true\n";
}

} // namespace
// Lets the type be a column of a test table. The macro must stand at global scope, after the type
// is known and before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(SettingOrigin)

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // The test folder that the cases hand to Settings::load. It is one folder for the whole run,
    // so a kelto.ini written by one case stays there until another case overwrites it.
    QString m_tests;
    // The environment as it was before initTestCase changed it, kept for cleanupTestCase.
    QByteArray m_oldConfigHome;
    QByteArray m_oldConfigDirs;

    // Writes all four files each time, those without the key too, so that no value of an earlier
    // row is left to win. The command line is not a file: the caller hands it to Settings::load as
    // options.
    void writePlaces(const Places& places) {
        const QString root = m_root.path();
        testfiles::writeFile(m_tests + QStringLiteral("/kelto.ini"), iniWith(places.testFolder));
        testfiles::writeFile(root + QStringLiteral("/user/kelto/kelto.conf"), iniWith(places.user));
        // The names sys1 and sys2 must match the list that initTestCase puts into XDG_CONFIG_DIRS.
        testfiles::writeFile(root + QStringLiteral("/sys1/kelto/kelto.conf"),
                             iniWith(places.system1));
        testfiles::writeFile(root + QStringLiteral("/sys2/kelto/kelto.conf"),
                             iniWith(places.system2));
    }

private slots:
    // Qt Test runs this once, before the other slots. If a check fails here, they are not run.
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_tests = m_root.path() + QStringLiteral("/tests");
        QVERIFY(QDir().mkpath(m_tests));
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        m_oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
        // From here on the user's and the system's places lie inside the temporary folder, so the
        // settings of the machine that runs the tests cannot change a result.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/user")));
        // The list is parted by colons and its order is the rank: sys1 is asked before sys2.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_root.path() + QStringLiteral("/sys1:") +
                                                     m_root.path() + QStringLiteral("/sys2")));
    }
    void cleanupTestCase() {
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
        qputenv("XDG_CONFIG_DIRS", m_oldConfigDirs);
    }

    // From row to row the strongest place left is taken away, and the next one must win. The
    // values differ by place, so a failure shows which place was taken instead. Both system
    // folders report the same origin; only /s1 and /s2 tell them apart.
    void firstPlaceWins_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("testFolder");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("system1");
        QTest::addColumn<QString>("system2");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<SettingOrigin>("origin");
        QTest::newRow("all set: the command line") << "/c"
                                                   << "/t"
                                                   << "/u"
                                                   << "/s1"
                                                   << "/s2"
                                                   << "/c" << SettingOrigin::CommandLine;
        QTest::newRow("no option: kelto.ini") << "-"
                                              << "/t"
                                              << "/u"
                                              << "/s1"
                                              << "/s2"
                                              << "/t" << SettingOrigin::TestFolder;
        QTest::newRow("nor kelto.ini: the user's") << "-"
                                                   << "-"
                                                   << "/u"
                                                   << "/s1"
                                                   << "/s2"
                                                   << "/u" << SettingOrigin::User;
        QTest::newRow("the system's first folder before its second")
            << "-"
            << "-"
            << "-"
            << "/s1"
            << "/s2"
            << "/s1" << SettingOrigin::System;
        QTest::newRow("the system's second folder") << "-"
                                                    << "-"
                                                    << "-"
                                                    << "-"
                                                    << "/s2"
                                                    << "/s2" << SettingOrigin::System;
        QTest::newRow("an empty value set early still wins (--no-journal)")
            << ""
            << "/t"
            << "/u"
            << "/s1"
            << "/s2"
            << "" << SettingOrigin::CommandLine;
        // Here the file has the line "folder=" with nothing after it. The key counts as set, so /u
        // must not show through.
        QTest::newRow("an empty kelto.ini value over the user's")
            << "-"
            << ""
            << "/u"
            << "/s1"
            << "/s2"
            << "" << SettingOrigin::TestFolder;
    }

    void firstPlaceWins() {
        QFETCH(QString, commandLine);
        QFETCH(QString, testFolder);
        QFETCH(QString, user);
        QFETCH(QString, system1);
        QFETCH(QString, system2);
        QFETCH(QString, expected);
        QFETCH(SettingOrigin, origin);
        writePlaces({commandLine, testFolder, user, system1, system2});
        QMap<QString, QString> options;
        // An empty command line value is inserted like any other; only "-" leaves the key out of
        // the options.
        if (commandLine != u"-")
            options.insert(QStringLiteral("journal/folder"), commandLine);
        const Settings settings = Settings::load(m_tests, options);
        const auto found = settings.find(QStringLiteral("journal/folder"));
        // A failed QVERIFY leaves the slot, so found is not dereferenced below when nothing was
        // found.
        QVERIFY(found);
        QCOMPARE(found->value, expected);
        QCOMPARE(found->origin, origin);
        // In the rows that expect an empty value this shows that text() returns it and does not
        // put the fallback "none" in its place.
        QCOMPARE(settings.text(QStringLiteral("journal/folder"), QStringLiteral("none")), expected);
        // A key that no place sets has its fallback.
        QCOMPARE(settings.text(QStringLiteral("journal/nothing"), QStringLiteral("none")),
                 QStringLiteral("none"));
        QVERIFY(!settings.find(QStringLiteral("journal/nothing")));
    }

    // The four files exist but have no [journal] group, so both the folder and askName are
    // missing. A path that is not set comes back empty, not as the test folder or the working
    // folder.
    void nothingSetIsNotFound() {
        writePlaces({"-", "-", "-", "-", "-"});
        const Settings settings = Settings::load(m_tests);
        QVERIFY(!settings.find(QStringLiteral("journal/folder")));
        QCOMPARE(settings.path(QStringLiteral("journal/folder")), QString());
        QCOMPARE(settings.flag(QStringLiteral("journal/askName"), false), false);
        // Keys are group/name: the other group's key is there.
        QCOMPARE(settings.text(QStringLiteral("other/key")), QStringLiteral("1"));
    }

    void relativePaths_data() {
        QTest::addColumn<QString>("place"); // where the value is set
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // relative to the temporary root
        QTest::newRow("kelto.ini: from the test folder") << "ini"
                                                         << "results"
                                                         << "tests/results";
        QTest::newRow("kelto.ini: up and across") << "ini"
                                                  << "../shared/r"
                                                  << "shared/r";
        QTest::newRow("kelto.ini: ./ and a trailing slash") << "ini"
                                                            << "./r/"
                                                            << "tests/r";
        QTest::newRow("user's file: from the working folder") << "user"
                                                              << "rel"
                                                              << "work/rel";
        QTest::newRow("command line: from the working folder") << "cmd"
                                                               << "rel"
                                                               << "work/rel";
        QTest::newRow("absolute stays") << "ini"
                                        << "/srv/results"
                                        << "/srv/results";
    }

    void relativePaths() {
        QFETCH(QString, place);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The value goes into one file at most, so nothing else can win. For "cmd" both files get
        // "-", and the value is passed as an option further down.
        writePlaces({"-", place == u"ini" ? value : "-", place == u"user" ? value : "-", "-", "-"});
        // A working folder apart from the test folder tells the two bases from each other: "rel"
        // must become work/rel, where the wrong base would give tests/rel.
        const QString work = m_root.path() + QStringLiteral("/work");
        QVERIFY(QDir().mkpath(work));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        QMap<QString, QString> options;
        if (place == u"cmd")
            options.insert(QStringLiteral("journal/folder"), value);
        const Settings settings = Settings::load(m_tests, options);
        // Put back before path() is asked, so a relative value must be bound to the folder that
        // was current during load(). If it were resolved only in path(), "rel" would land under
        // the old working folder. It also keeps a failed comparison from leaving the later cases
        // in the wrong folder.
        QVERIFY(QDir::setCurrent(before));
        // An absolute expectation such as /srv/results is taken as it stands; "shared/r" gets the
        // temporary root in front.
        const QString want = expected.startsWith(u'/') ? expected : m_root.path() + u'/' + expected;
        QCOMPARE(settings.path(QStringLiteral("journal/folder")), QDir::cleanPath(want));
    }

    // The value stands in kelto.ini, where a relative path starts at the test folder; a leading ~
    // must lead to the home folder instead.
    void homeTilde() {
        writePlaces({"-", "~/results", "-", "-", "-"});
        QCOMPARE(Settings::load(m_tests).path(QStringLiteral("journal/folder")),
                 QDir::homePath() + QStringLiteral("/results"));
    }

    // For the spellings that can be read, the fallback is the opposite of the expected value, so a
    // flag() that merely returned its fallback would fail. "maybe" comes with both fallbacks, as
    // one alone could pass by chance.
    void flags_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        // The spelling is also the row's name. The last one has blanks around it, which must not
        // make it unreadable.
        for (const char* yes : {"true", "TRUE", "yes", "On", "1", " true "})
            QTest::newRow(yes) << yes << false << true;
        for (const char* no : {"false", "No", "off", "0"})
            QTest::newRow(no) << no << true << false;
        QTest::newRow("unreadable: the fallback (false)") << "maybe" << false << false;
        QTest::newRow("unreadable: the fallback (true)") << "maybe" << true << true;
        QTest::newRow("empty: the fallback") << "" << true << true;
    }

    // Only kelto.ini is written. It ranks above the other files, so whatever earlier cases left in
    // those does not reach the result.
    void flags() {
        QFETCH(QString, written);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        testfiles::writeFile(m_tests + QStringLiteral("/kelto.ini"),
                             "[journal]\naskName=" + written.toUtf8() + '\n');
        const Settings settings = Settings::load(m_tests);
        QCOMPARE(settings.flag(QStringLiteral("journal/askName"), fallback), expected);
    }

    // Qt's own INI format reads an unquoted comma as the mark between the items of a list. A
    // folder's name may contain one, so the text must come back whole.
    void commaValueIsTheTextAsWritten() {
        testfiles::writeFile(m_tests + QStringLiteral("/kelto.ini"), "[journal]\nfolder=a,b\n");
        QCOMPARE(Settings::load(m_tests).text(QStringLiteral("journal/folder")),
                 QStringLiteral("a,b"));
    }

    // Both functions must read the environment at each call: systemFiles() is asked twice here,
    // with the variable changed in between.
    void placesFollowTheEnvironment() {
        QCOMPARE(Settings::userFile(), m_root.path() + QStringLiteral("/user/kelto/kelto.conf"));
        QCOMPARE(Settings::systemFiles(),
                 (QStringList{m_root.path() + QStringLiteral("/sys1/kelto/kelto.conf"),
                              m_root.path() + QStringLiteral("/sys2/kelto/kelto.conf")}));
        // Relative entries are not places; without any, /etc/xdg.
        const QByteArray dirs = qgetenv("XDG_CONFIG_DIRS");
        // Both entries are relative, so nothing of the list remains and the default folder must
        // take its place.
        qputenv("XDG_CONFIG_DIRS", "relative:also/relative");
        QCOMPARE(Settings::systemFiles(), QStringList{QStringLiteral("/etc/xdg/kelto/kelto.conf")});
        qputenv("XDG_CONFIG_DIRS", dirs);
    }
};

// Makes a core application without a graphical interface, so the tests need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
