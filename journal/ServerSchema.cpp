#include "journal/ServerSchema.h"

#include "journal/ServerAddress.h"
#include "journal/ServerConnection.h"

#include <libpq-fe.h>

namespace journal {
namespace {

// Step 1. Each record keeps its line exactly as written (json, not jsonb, keeps the text) beside
// the columns that the views query; seq, from one sequence for the three tables, is the order
// in which records arrived, and received when (the readers' margin for transactions still open).
// The key of a record, (attempt, type, position), is each table's primary key, the type being
// the table; a repeat does nothing.
constexpr const char* kStep1 = R"sql(
CREATE SCHEMA IF NOT EXISTS kelto;
CREATE TABLE kelto.version (
    version integer NOT NULL PRIMARY KEY,
    upgraded timestamptz NOT NULL DEFAULT now()
);
CREATE SEQUENCE kelto.record_seq;
CREATE TABLE kelto.attempts (
    attempt text NOT NULL PRIMARY KEY,
    started timestamptz NOT NULL,
    host text NOT NULL,
    login text NOT NULL,
    learner text NOT NULL,
    learner_class text NOT NULL,
    file text NOT NULL,
    title text NOT NULL,
    sha256 text NOT NULL,
    questions integer NOT NULL,
    seq bigint NOT NULL DEFAULT nextval('kelto.record_seq'),
    received timestamptz NOT NULL DEFAULT clock_timestamp(),
    record json NOT NULL
);
CREATE TABLE kelto.answers (
    attempt text NOT NULL,
    position integer NOT NULL,
    answered timestamptz NOT NULL,
    question integer NOT NULL,
    chosen integer NOT NULL,
    right_option integer NOT NULL,
    correct boolean NOT NULL,
    seconds double precision NOT NULL,
    seq bigint NOT NULL DEFAULT nextval('kelto.record_seq'),
    received timestamptz NOT NULL DEFAULT clock_timestamp(),
    record json NOT NULL,
    PRIMARY KEY (attempt, position)
);
CREATE TABLE kelto.finishes (
    attempt text NOT NULL PRIMARY KEY,
    finished timestamptz NOT NULL,
    correct integer NOT NULL,
    percent integer NOT NULL,
    grade integer NOT NULL,
    clock text NOT NULL,
    seq bigint NOT NULL DEFAULT nextval('kelto.record_seq'),
    received timestamptz NOT NULL DEFAULT clock_timestamp(),
    record json NOT NULL
);
-- The lines of a batch, one record each, separated by line feeds (a record's JSON holds none),
-- added in their order; returns how many were new. Lines of a type it does not know are left
-- out: a later version's reader may want them, but these tables have no place for them.
CREATE FUNCTION kelto.add_records(lines text) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
    line text;
    r json;
    added integer := 0;
    n integer;
BEGIN
    FOREACH line IN ARRAY string_to_array(lines, E'\n') LOOP
        r := line::json;
        CASE r->>'type'
        WHEN 'start' THEN
            INSERT INTO kelto.attempts (attempt, started, host, login, learner, learner_class,
                                        file, title, sha256, questions, record)
            VALUES (r->>'attempt', (r->>'time')::timestamptz, r->>'host', r->>'user',
                    r->>'learner', r->>'class', r->>'file', r->>'title', r->>'sha256',
                    (r->>'count')::integer, r)
            ON CONFLICT DO NOTHING;
        WHEN 'answer' THEN
            INSERT INTO kelto.answers (attempt, position, answered, question, chosen,
                                       right_option, correct, seconds, record)
            VALUES (r->>'attempt', (r->>'position')::integer, (r->>'time')::timestamptz,
                    (r->>'question')::integer, (r->>'chosen')::integer,
                    (r->>'right')::integer, (r->>'correct')::boolean,
                    (r->>'seconds')::double precision, r)
            ON CONFLICT DO NOTHING;
        WHEN 'finish' THEN
            INSERT INTO kelto.finishes (attempt, finished, correct, percent, grade, clock, record)
            VALUES (r->>'attempt', (r->>'time')::timestamptz, (r->>'correct')::integer,
                    (r->>'percent')::integer, (r->>'grade')::integer, r->>'clock', r)
            ON CONFLICT DO NOTHING;
        ELSE
            CONTINUE;
        END CASE;
        GET DIAGNOSTICS n = ROW_COUNT;
        added := added + n;
    END LOOP;
    RETURN added;
END
$fn$;
REVOKE ALL ON FUNCTION kelto.add_records(text) FROM PUBLIC;
)sql";

// Step 2. The «Сейчас» view asks for the attempts started in the last two hours, «Попытки» for
// the newest first: both walk attempts_started. Reading what is new walks seq. The
// notification is per statement, and the server sends one per transaction and channel.
constexpr const char* kStep2 = R"sql(
CREATE INDEX attempts_started ON kelto.attempts (started, attempt);
CREATE INDEX attempts_seq ON kelto.attempts (seq);
CREATE INDEX answers_seq ON kelto.answers (seq);
CREATE INDEX finishes_seq ON kelto.finishes (seq);
CREATE FUNCTION kelto.notify_records() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
    PERFORM pg_notify('kelto_records', '');
    RETURN NULL;
END
$fn$;
CREATE TRIGGER attempts_notify AFTER INSERT ON kelto.attempts
    FOR EACH STATEMENT EXECUTE FUNCTION kelto.notify_records();
CREATE TRIGGER answers_notify AFTER INSERT ON kelto.answers
    FOR EACH STATEMENT EXECUTE FUNCTION kelto.notify_records();
CREATE TRIGGER finishes_notify AFTER INSERT ON kelto.finishes
    FOR EACH STATEMENT EXECUTE FUNCTION kelto.notify_records();
)sql";

constexpr const char* kSteps[] = {kStep1, kStep2};
static_assert(std::size(kSteps) == kServerSchemaVersion);

// Creating an index on a server that already holds years of records takes longer than a batch
// of records may; the teacher waits for it.
constexpr int kUpgradeTimeoutMs = 30 * 60 * 1000;

} // namespace

int serverSchemaVersion(ServerConnection& connection, QString& error) {
    ServerResult result;
    if (!connection.run("SELECT to_regclass('kelto.version') IS NOT NULL", {}, error, &result))
        return -1;
    if (firstColumn(result).at(0) != "t")
        return 0;
    if (!connection.run("SELECT coalesce(max(version), 0) FROM kelto.version", {}, error, &result))
        return -1;
    return firstColumn(result).at(0).toInt();
}

bool initServer(const ServerAddress& address, QString& error, int upTo) {
    auto connection = ServerConnection::open(address.connectionString(), error);
    if (!connection)
        return false;
    connection->setTimeoutMs(kUpgradeTimeoutMs);
    // One transaction, under a lock of its own: two teachers upgrading at once, or a step that
    // fails half-way, leave the schema as it was.
    if (!connection->runScript("SET statement_timeout = 0; BEGIN; "
                               "SELECT pg_advisory_xact_lock(hashtext('kelto schema'))",
                               error))
        return false;
    const int current = serverSchemaVersion(*connection, error);
    if (current < 0)
        return false;
    if (current > kServerSchemaVersion) {
        error = QStringLiteral("на сервере схема журнала версии %1, новее этой программы "
                               "(она знает версии до %2): обновите kelto")
                    .arg(current)
                    .arg(kServerSchemaVersion);
        return false;
    }
    for (int step = current + 1; step <= upTo; ++step) {
        if (!connection->runScript(kSteps[step - 1], error) ||
            !connection->run("INSERT INTO kelto.version (version) VALUES ($1)",
                             {QByteArray::number(step)}, error)) {
            error = QStringLiteral("схема журнала, шаг %1: %2").arg(step).arg(error);
            return false;
        }
    }
    return connection->runScript("COMMIT", error);
}

} // namespace journal
