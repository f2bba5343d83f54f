-- The two roles of the kelto journal on a PostgreSQL server. Run it as the database's owner
-- (or a superuser) in the journal's database, after `kelto-results --init-server URI`, and again
-- after an upgrade of the schema; running it twice does no harm:
--
--     psql "postgresql://admin@server/kelto" -f roles.sql
--
-- kelto_learner: what the learners' machines log in as. It may only add records, through
-- kelto.add_records; it can read no results table, so a learner's account cannot see the
-- class's results, and it can change or delete no record.
-- kelto_teacher: what the teacher's program logs in as. It reads every record.
--
-- Neither role logs in itself: give each login its own role in one of them, with a password
-- kept in that machine's ~/.pgpass or pg_service.conf, never in kelto.ini:
--
--     CREATE ROLE lab LOGIN PASSWORD '...' IN ROLE kelto_learner;
--     CREATE ROLE teacher LOGIN PASSWORD '...' IN ROLE kelto_teacher;

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kelto_learner') THEN
        CREATE ROLE kelto_learner NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kelto_teacher') THEN
        CREATE ROLE kelto_teacher NOLOGIN;
    END IF;
END
$$;

-- Nothing in the schema for anyone else.
REVOKE ALL ON SCHEMA kelto FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA kelto FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA kelto FROM PUBLIC;

GRANT USAGE ON SCHEMA kelto TO kelto_learner, kelto_teacher;

-- The learner: adding records only. The insert takes each record's number from the sequence.
REVOKE ALL ON ALL TABLES IN SCHEMA kelto FROM kelto_learner;
GRANT INSERT ON kelto.attempts, kelto.answers, kelto.finishes TO kelto_learner;
GRANT USAGE ON SEQUENCE kelto.record_seq TO kelto_learner;
GRANT EXECUTE ON FUNCTION kelto.add_records(text) TO kelto_learner;

-- The teacher: reading everything, changing nothing.
REVOKE ALL ON ALL TABLES IN SCHEMA kelto FROM kelto_teacher;
GRANT SELECT ON ALL TABLES IN SCHEMA kelto TO kelto_teacher;
