// The journal's schema on a real server, as the teacher's program makes and upgrades it, and
// the two roles of dist/postgresql/roles.sql: a learner's login adds records and reads none.

#include "AttemptLines.h"
#include "PgServer.h"

#include "journal/ServerAddress.h"
#include "journal/ServerDestination.h"
#include "journal/ServerSchema.h"

#include <QFile>
#include <QTest>

// Starts a PostgreSQL server for the test, makes the schema with journal::initServer and examines
// it through SQL: keys, triggers, upgrades and what each login may do. initTestCase prepares the
// shared database, the roles and the logins lab and teacher, which later slots rely on. The slots
// about versions make databases of their own, so the shared one stays at the current version.
// Nothing is emptied between slots, so a new slot needs its own database name or attempt id.
class ServerSchemaTest : public QObject {
    Q_OBJECT

private:
    PgServer m_server;

    // An address that does not parse is a mistake in the test itself, so qFatal ends the whole run
    // and callers get a value they need not check.
    journal::ServerAddress address(const QString& uri) {
        QString error;
        const auto parsed = journal::ServerAddress::parse(uri, error);
        if (!parsed)
            qFatal("%s: %s", qPrintable(uri), qPrintable(error));
        return *parsed;
    }
    QString databaseUri(const char* user, const char* database) const {
        // The slash and the question mark limit the match to the database part: "/kelto?" becomes
        // "/older?". In a URI without the question mark nothing would be replaced, and the slot
        // would work on the shared database.
        return m_server.uri(user).replace(QStringLiteral("/kelto?"),
                                          QStringLiteral("/%1?").arg(QLatin1String(database)));
    }
    // Creates a database and makes the schema there up to a step.
    void freshDatabase(const char* name, int upTo) {
        // CREATE DATABASE cannot run inside a transaction block, so it is sent alone. The name
        // goes in unquoted and PostgreSQL folds it to lower case, while the URI keeps it as
        // written: use lower-case names.
        QVERIFY2(m_server.exec((QByteArray("CREATE DATABASE ") + name).constData()),
                 qPrintable(m_server.log()));
        QString error;
        QVERIFY2(journal::initServer(address(databaseUri("postgres", name)), error, upTo),
                 qPrintable(error));
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_server.init(), qPrintable(m_server.log()));
        // The same names and passwords as in CREATE ROLE below; change them together.
        QVERIFY(m_server.writePasswords({{"lab", "lab-secret"}, {"teacher", "teacher-secret"}}));
        QString error;
        QVERIFY2(journal::initServer(address(m_server.uri("postgres")), error), qPrintable(error));
        QFile roles(QStringLiteral(KELTO_SOURCE_DIR "/dist/postgresql/roles.sql"));
        QVERIFY(roles.open(QIODevice::ReadOnly));
        // Read once and kept, as a second readAll() would start at the end of the file and return
        // nothing.
        const QByteArray script = roles.readAll();
        // Twice: the script may be run again after an upgrade.
        QVERIFY2(m_server.exec(script.constData()), qPrintable(m_server.log()));
        QVERIFY2(m_server.exec(script.constData()), qPrintable(m_server.log()));
        // IN ROLE needs both group roles to exist, so this follows the script. The logins are
        // given no rights of their own here; they get them as members.
        QVERIFY2(m_server.exec("CREATE ROLE lab LOGIN PASSWORD 'lab-secret' IN ROLE kelto_learner;"
                               "CREATE ROLE teacher LOGIN PASSWORD 'teacher-secret' "
                               "IN ROLE kelto_teacher"),
                 qPrintable(m_server.log()));
    }

    void schemaFromInit() {
        QCOMPARE(m_server.value("SELECT max(version) FROM kelto.version"),
                 QString::number(journal::kServerSchemaVersion));
        // Each table's key is the record's (attempt, type, position), the type being the table.
        const auto keys = m_server.exec(
            "SELECT c.conrelid::regclass::text, string_agg(a.attname, ',' ORDER BY k.i) "
            "FROM pg_constraint c, unnest(c.conkey) WITH ORDINALITY k(n, i), pg_attribute a "
            "WHERE c.contype = 'p' AND a.attrelid = c.conrelid AND a.attnum = k.n "
            "AND c.connamespace = 'kelto'::regnamespace GROUP BY 1 ORDER BY 1");
        // Stops before the dereference below if the query failed. WITH ORDINALITY numbers a key's
        // columns and string_agg joins them by that number, so the text shows the key's real
        // order: "attempt,position" is a different key from "position,attempt".
        QVERIFY(keys);
        const std::vector<QStringList> expected{{"kelto.answers", "attempt,position"},
                                                {"kelto.attempts", "attempt"},
                                                {"kelto.finishes", "attempt"},
                                                {"kelto.version", "version"}};
        QCOMPARE(*keys, expected);
        // tgisinternal leaves out the triggers PostgreSQL makes itself for constraints.
        QCOMPARE(m_server.value("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal AND "
                                "tgrelid::regclass::text LIKE 'kelto.%'"),
                 QStringLiteral("3"));
    }

    // An older schema is brought up to date in place, its records kept; a second run changes
    // nothing.
    void upgradeInPlace() {
        // Stops after step 1, which leaves the version at 1 and the index attempts_started not yet
        // made.
        freshDatabase("older", 1);
        const QString uri = databaseUri("postgres", "older");
        journal::ServerDestination destination(address(uri));
        const auto lines = attemptlines::attempt(attemptlines::attemptId(1), 3, true,
                                                 QDateTime::currentDateTimeUtc());
        QString error;
        // The records go in before the upgrade, which shows both that the old schema takes them
        // and, further down, that they survive.
        QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        // One value checks two things: to_regclass gives null for a missing index, and coalesce
        // puts the text in its place. Had the index been there, the result would be
        // "1kelto.attempts_started".
        QCOMPARE(m_server.connect("postgres", "older")
                     .value("SELECT max(version) || coalesce(to_regclass("
                            "'kelto.attempts_started')::text, ' without the views'' index') "
                            "FROM kelto.version"),
                 QStringLiteral("1 without the views' index"));
        for (int run = 0; run < 2; ++run)
            QVERIFY2(journal::initServer(address(uri), error), qPrintable(error));
        PgServer::Connection older = m_server.connect("postgres", "older");
        // Each step leaves a row of its own, so an upgraded database lists 1 and 2, and the second
        // run must add none.
        QCOMPARE(older.value("SELECT string_agg(version::text, ',' ORDER BY version) "
                             "FROM kelto.version"),
                 QStringLiteral("1,2"));
        QCOMPARE(older.value("SELECT count(*) FROM kelto.answers"), QStringLiteral("3"));
        QCOMPARE(older.value("SELECT to_regclass('kelto.attempts_started')::text"),
                 QStringLiteral("kelto.attempts_started"));
    }

    void newerSchemaRefused() {
        freshDatabase("newer", journal::kServerSchemaVersion);
        PgServer::Connection newer = m_server.connect("postgres", "newer");
        // Stands for a schema made by a later program: the tables are the current ones, but the
        // highest version is now 99.
        QVERIFY(newer.exec("INSERT INTO kelto.version (version) VALUES (99)"));
        QString error;
        QVERIFY(!journal::initServer(address(databaseUri("postgres", "newer")), error));
        QVERIFY2(error.contains(QStringLiteral("версии 99")), qPrintable(error));
        QCOMPARE(newer.value("SELECT max(version) FROM kelto.version"), QStringLiteral("99"));
    }

    void learnerAddsAndTeacherReads() {
        journal::ServerDestination destination(address(m_server.uri("lab")));
        const auto lines = attemptlines::attempt(attemptlines::attemptId(7), 2, true,
                                                 QDateTime::currentDateTimeUtc());
        QString error;
        QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        // One start, two answers and one finish make four records.
        QCOMPARE(destination.lastAdded(), 4);
        // The count is taken through the teacher's login, since lab may not read the tables. The
        // attempt's id in the condition keeps other records out of it.
        PgServer::Connection teacher = m_server.connect("teacher");
        QCOMPARE(teacher.value("SELECT count(*) FROM kelto.answers WHERE attempt = '" +
                               attemptlines::attemptId(7).toLatin1() + "'"),
                 QStringLiteral("2"));
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("sql");
        // Three rows for each of the four tables, twelve in all; the table's name in the row's
        // title shows which one failed.
        for (const char* table : {"attempts", "answers", "finishes", "version"}) {
            const QByteArray name = QByteArray("kelto.") + table;
            QTest::addRow("learner reads %s", table)
                << QByteArray("lab") << "SELECT * FROM " + name;
            QTest::addRow("learner deletes %s", table)
                << QByteArray("lab") << "DELETE FROM " + name;
            QTest::addRow("teacher deletes %s", table)
                << QByteArray("teacher") << "DELETE FROM " + name;
        }
        QTest::newRow("learner changes an answer")
            << QByteArray("lab") << QByteArray("UPDATE kelto.answers SET correct = true");
        // Even a bare count needs the right to read the table, so a learner cannot learn how many
        // attempts there are.
        QTest::newRow("learner counts the attempts")
            << QByteArray("lab") << QByteArray("SELECT count(*) FROM kelto.attempts");
        // Columns used only in a condition need the right to read as well, so seq cannot serve to
        // probe for rows.
        QTest::newRow("learner reads through the sequence's numbers")
            << QByteArray("lab") << QByteArray("SELECT attempt FROM kelto.attempts WHERE seq > 0");
        QTest::newRow("learner changes the schema")
            << QByteArray("lab") << QByteArray("CREATE TABLE kelto.mine (x int)");
        QTest::newRow("teacher adds records")
            << QByteArray("teacher") << QByteArray("SELECT kelto.add_records('{}')");
        // Column names and types are resolved before rights are checked, so they must be right
        // here, or the statement would fail with another state.
        QTest::newRow("teacher inserts")
            << QByteArray("teacher")
            << QByteArray("INSERT INTO kelto.finishes (attempt, finished, correct, percent, "
                          "grade, clock, record) VALUES ('x', now(), 1, 1, 2, '', '{}')");
    }
    void refused() {
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, sql);
        PgServer::Connection connection = m_server.connect(login.constData());
        QVERIFY(!connection.exec(sql.constData()));
        // The state matters as much as the failure: a misspelt table would also fail the
        // statement, but with 42P01, and would prove nothing about rights.
        QCOMPARE(connection.lastState(), QByteArray("42501")); // insufficient privilege
    }

    // The other side of refused(): the same four tables can be read by the teacher. An empty table
    // passes too, as count(*) still returns a row.
    void teacherReadsEveryTable() {
        PgServer::Connection teacher = m_server.connect("teacher");
        for (const char* sql :
             {"SELECT count(*) FROM kelto.attempts", "SELECT count(*) FROM kelto.answers",
              "SELECT count(*) FROM kelto.finishes", "SELECT count(*) FROM kelto.version"})
            QVERIFY2(teacher.exec(sql), sql);
    }
};

QTEST_GUILESS_MAIN(ServerSchemaTest)
#include "test_server_schema.moc"
