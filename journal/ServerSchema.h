#pragma once
// The journal's tables on a PostgreSQL server, in the schema "kelto": made by the teacher's
// program and upgraded in place, one numbered step after another, each step recorded in
// kelto.version. Learners' programs only call kelto.add_records, so a newer schema serves
// older programs unchanged.

#include <QString>

namespace journal {

class ServerAddress;
class ServerConnection;

// The schema's steps: 1, the tables of records with their keys and kelto.add_records; 2, the
// indexes of the teacher's views and the notification of new records.
inline constexpr int kServerSchemaVersion = 2;

// Makes the schema, or brings an older one up to upTo, keeping every record. false with error
// when the server cannot be reached, refuses, or holds a newer schema than this program knows.
bool initServer(const ServerAddress& address, QString& error, int upTo = kServerSchemaVersion);

// The schema's version on the server: 0 when there is none, -1 with error when it cannot be
// read.
int serverSchemaVersion(ServerConnection& connection, QString& error);

// The channel that the server notifies after records are added.
inline constexpr const char* kServerChannel = "kelto_records";

} // namespace journal
