// The server's setting as the program takes it: a URI, libpq's key=value form or a service's
// name; a password in it is refused, and no status text shows one.

#include "journal/ServerAddress.h"

#include <QRegularExpression>
#include <QTest>

// Runs journal::ServerAddress::parse over tables of settings, with no server needed. Qt Test calls
// each _data slot first, then runs the slot of the same name once per row. Accepted rows check the
// description and the spool name; refused rows check that parse gives nothing and that its error
// text helps the user.
class ServerAddressTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("described");
        // The description keeps user, host, port and database; the scheme and the query after ?
        // are left out.
        QTest::newRow("URI") << "postgresql://lab@db.school.example:5433/kelto?sslmode=require"
                             << "lab@db.school.example:5433/kelto";
        QTest::newRow("short URI") << "postgres://db/kelto"
                                   << "db/kelto";
        QTest::newRow("key=value") << "host=db dbname=kelto user=lab"
                                   << "lab@db/kelto";
        QTest::newRow("service") << "school"
                                 << "служба school";
        QTest::newRow("service with spaces around") << "  school-2 "
                                                    << "служба school-2";
        // passfile only names a file, so it is accepted where password= is refused, and its path
        // stays out of the description.
        QTest::newRow("password file named")
            << "postgresql://lab@db/kelto?passfile=/etc/kelto.pgpass"
            << "lab@db/kelto";
    }
    void accepted() {
        QFETCH(QString, setting);
        QFETCH(QString, described);
        QString error;
        const auto address = journal::ServerAddress::parse(setting, error);
        QVERIFY2(address, qPrintable(error));
        QCOMPARE(address->describe(), described);
        // The spool's name for it: stable, different for another setting, safe as a file name.
        QCOMPARE(address->spoolName(), journal::ServerAddress::parse(setting, error)->spoolName());
        // The x extends the last value, so user=lab becomes user=labx. A new row must still parse
        // with it, because the result is dereferenced unchecked.
        QVERIFY(address->spoolName() !=
                journal::ServerAddress::parse(setting + QStringLiteral("x"), error)->spoolName());
        // The + also rules out an empty name; slashes, dots and Cyrillic letters fail the match.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$"))
                    .match(address->spoolName())
                    .hasMatch());
    }

    // why is a fragment the error must contain, not its whole text. Rows with a password must use
    // the word secret, since refused() searches the error for exactly that.
    void refused_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("why");
        QTest::newRow("password in the URI") << "postgresql://lab:secret@db/kelto"
                                             << "~/.pgpass";
        QTest::newRow("password as a parameter") << "postgresql://lab@db/kelto?password=secret"
                                                 << "~/.pgpass";
        QTest::newRow("password in key=value") << "host=db password=secret"
                                               << "pg_service.conf";
        // Spaces alone count as no setting.
        QTest::newRow("empty") << "  "
                               << "не задан";
        // Without a scheme, the slash keeps this from passing as a service name.
        QTest::newRow("neither URI nor service") << "db.school/kelto"
                                                 << "не адрес сервера";
        QTest::newRow("unknown option") << "postgresql://db/kelto?colour=red"
                                        << "colour";
    }
    void refused() {
        QFETCH(QString, setting);
        QFETCH(QString, why);
        QString error;
        QVERIFY(!journal::ServerAddress::parse(setting, error));
        QVERIFY2(error.contains(why), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("secret")), qPrintable(error));
    }
};

// Needs no display: the application object is a QCoreApplication.
QTEST_GUILESS_MAIN(ServerAddressTest)
#include "test_server_address.moc"
