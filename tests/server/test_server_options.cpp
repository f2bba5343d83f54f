// The server's setting from the command line and the settings' places: --journal-server and
// [journal] server= add the server beside the folder, --no-journal turns both off, and a
// setting that is no usable address still names a destination whose records wait.

#include "app/CommandLine.h"
#include "app/ResultsJournal.h"
#include "journal/Destinations.h"
#include "journal/ServerAddress.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <libpq-fe.h>
#include <unistd.h>

// Checks how a server setting travels from the command line or kelto.ini to the journal's
// destinations, with no server running. Two slots compare parseCommandLine's settings map and the
// descriptions from makeDestinations with rows of expected values; another compares the spool
// names that a raw setting and its parsed address give. The last slot starts the built kelto with
// libpq hidden and reads its output. Slots with rows take them from the slot of the same name
// ending in _data. destinations() changes the process's environment, and the change stays for the
// slots after it.
class ServerOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("server"); // the setting, "(unset)" when none
        // "(unset)" means the key is absent from the settings, an empty string that it is present
        // with an empty value.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("error"); // part of the error, empty for none
        const QString uri = QStringLiteral("postgresql://lab@db/kelto");
        QTest::newRow("option and value")
            << QStringList{"--journal-server", uri} << uri << "(unset)" << QString();
        QTest::newRow("option=value")
            << QStringList{"--journal-server=" + uri} << uri << "(unset)" << QString();
        QTest::newRow("a service's name") << QStringList{"--journal-server", "school"} << "school"
                                          << "(unset)" << QString();
        // Both keys are expected to be present and empty, although each option before had given
        // its key a value.
        QTest::newRow("--no-journal turns both off")
            << QStringList{"--journal", "/srv/j", "--journal-server", uri, "--no-journal"} << ""
            << "" << QString();
        // Options apply in order: --no-journal empties both keys, then --journal-server replaces
        // the server's alone, so the folder stays empty.
        QTest::newRow("the later wins")
            << QStringList{"--no-journal", "--journal-server", uri} << uri << "" << QString();
        // In a row with an error the two "(unset)" values only fill the columns: the test returns
        // before comparing them.
        QTest::newRow("no value") << QStringList{"--journal-server"} << "(unset)"
                                  << "(unset)"
                                  << "--journal-server: укажите адрес сервера";
        QTest::newRow("an empty value") << QStringList{"--journal-server", ""} << "(unset)"
                                        << "(unset)"
                                        << "--journal-server: укажите адрес сервера";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, server);
        QFETCH(QString, folder);
        QFETCH(QString, error);
        std::vector<std::string> argv;
        for (const QString& arg : args)
            argv.push_back(arg.toStdString());
        const StartRequest request = parseCommandLine(argv);
        // An empty expected text is contained in every string, so this line passes for the rows
        // without an error; the next one catches an error they should not have.
        QCOMPARE(QString::fromStdString(request.error).contains(error), true);
        QCOMPARE(request.error.empty(), error.isEmpty());
        if (!error.isEmpty())
            return;
        // find keeps an absent key apart from an empty value, the difference the rows for
        // --no-journal rest on.
        const auto setting = [&](const char* key) {
            const auto it = request.settings.find(key);
            return it == request.settings.end() ? QStringLiteral("(unset)")
                                                : QString::fromStdString(it->second);
        };
        QCOMPARE(setting("journal/server"), server);
        QCOMPARE(setting("journal/folder"), folder);
    }

    void destinations_data() {
        QTest::addColumn<QString>("ini");
        // One beginning of describe() for each destination, in the order they are made: the folder
        // comes before the server.
        QTest::addColumn<QStringList>("described");
        QTest::newRow("none") << "" << QStringList{};
        QTest::newRow("the server alone") << "server=postgresql://lab@db.school/kelto"
                                          << QStringList{"сервер lab@db.school/kelto"};
        // An empty value makes no destination at all, unlike a refused one, which still makes one
        // that carries the reason.
        QTest::newRow("an empty server") << "server=" << QStringList{};
        QTest::newRow("folder and server")
            << "folder=results\nserver=school" << QStringList{"папка", "сервер служба school"};
        QTest::newRow("a password in the setting")
            << "server=postgresql://lab:pw@db/kelto"
            << QStringList{"сервер (настройка [journal] server не годится: пароль"};
    }
    void destinations() {
        QFETCH(QString, ini);
        QFETCH(QStringList, described);
        QTemporaryDir tests;
        QFile file(tests.filePath(QStringLiteral("kelto.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[journal]\n" + ini.toUtf8() + '\n');
        // Closing flushes the buffered text, so the file is complete before startSettings is given
        // its folder.
        file.close();
        // Both variables name a folder that does not exist, to keep the settings of the machine
        // running the test out of the result. They have to be set before startSettings is called.
        qputenv("XDG_CONFIG_HOME", tests.filePath(QStringLiteral("none")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", tests.filePath(QStringLiteral("none")).toUtf8());
        const auto destinations =
            journal::makeDestinations(startSettings(StartRequest{}, tests.path()));
        // A wrong count ends the test here, which keeps described[i] in range in the loop below.
        QCOMPARE(destinations.size(), size_t(described.size()));
        for (size_t i = 0; i < destinations.size(); ++i)
            QVERIFY2(destinations[i]->describe().startsWith(described[int(i)]),
                     qPrintable(destinations[i]->describe()));
        // Each destination has a spool of its own.
        if (destinations.size() == 2)
            QVERIFY(destinations[0]->spoolName() != destinations[1]->spoolName());
    }

    // A setting refused for now keeps its records in the spool that the same setting sends from
    // once it can be used.
    void spoolOfARefusedSetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::newRow("a URI") << "postgresql://lab@db.school/kelto";
        QTest::newRow("key=value") << "host=db.school dbname=kelto user=lab";
        QTest::newRow("a service") << "school";
    }
    void spoolOfARefusedSetting() {
        QFETCH(QString, setting);
        QString error;
        const auto address = journal::ServerAddress::parse(setting, error);
        QVERIFY2(address, qPrintable(error));
        // The left side works from the raw text, the right side from the parsed address. If the
        // names differed, records kept under one would not be found under the other.
        QCOMPARE(journal::ServerAddress::spoolNameOf(setting), address->spoolName());
    }

    // The program loads libpq only when a server is used: without the library it starts, keeps
    // the journal in its folder, and says which package the server needs.
    void withoutLibpq() {
        if (::geteuid() != 0)
            QSKIP("hiding the library takes a mount namespace of root's");
        Dl_info info{};
        // dladdr gives the path of the library that PQfinish was loaded from in this process, so
        // the test hides the file really in use here and needs no fixed path.
        QVERIFY(::dladdr(reinterpret_cast<void*>(&PQfinish), &info) && info.dli_fname);
        QTemporaryDir home;
        QProcess kelto;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.filePath(QStringLiteral("none")));
        kelto.setProcessEnvironment(env);
        // sh takes the library's path as $0 and kelto with its arguments as "$@". The bind mount
        // puts /dev/null over the library, which then cannot be loaded; unshare -m keeps that
        // mount to this process and its children. A failed mount stops before kelto, and exec
        // makes the exit code kelto's own.
        kelto.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind /dev/null \"$0\" && exec \"$@\""),
                     QString::fromLocal8Bit(info.dli_fname),
                     QCoreApplication::applicationDirPath() + QStringLiteral("/kelto"),
                     QStringLiteral("--journal"), home.filePath(QStringLiteral("journal")),
                     QStringLiteral("--journal-server"),
                     QStringLiteral("postgresql://lab@127.0.0.1:1/kelto"),
                     QStringLiteral("--journal-status"),
                     QStringLiteral(KELTO_SOURCE_DIR "/examples")});
        QVERIFY(kelto.waitForFinished(30000));
        const QString out = QString::fromUtf8(kelto.readAllStandardOutput());
        // The exit code means something only after a normal exit. Zero is expected although the
        // server cannot be used: the missing library is told in the text.
        QVERIFY2(kelto.exitStatus() == QProcess::NormalExit && kelto.exitCode() == 0,
                 qPrintable(out + QString::fromUtf8(kelto.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("папка")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("установите пакет libpq5")), qPrintable(out));
    }
};

// Makes a QCoreApplication without a GUI, which applicationDirPath() above relies on.
QTEST_GUILESS_MAIN(ServerOptionsTest)
#include "test_server_options.moc"
