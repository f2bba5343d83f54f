#pragma once
// libpq, PostgreSQL's client library, loaded when a server is first used rather than with the
// program: the learner's program then starts without it and the libraries it brings (TLS,
// Kerberos, LDAP), and a machine without the package still keeps its journal in a folder.

#include <QString>

#include <libpq-fe.h>

namespace journal {

// Every libpq function the program calls.
#define KELTO_LIBPQ_FUNCTIONS(F)                                                                   \
    F(PQclear)                                                                                     \
    F(PQconnectPoll)                                                                               \
    F(PQconnectStartParams)                                                                        \
    F(PQconninfoFree)                                                                              \
    F(PQconninfoParse)                                                                             \
    F(PQconsumeInput)                                                                              \
    F(PQerrorMessage)                                                                              \
    F(PQfinish)                                                                                    \
    F(PQflush)                                                                                     \
    F(PQfreemem)                                                                                   \
    F(PQgetResult)                                                                                 \
    F(PQgetlength)                                                                                 \
    F(PQgetvalue)                                                                                  \
    F(PQisBusy)                                                                                    \
    F(PQnotifies)                                                                                  \
    F(PQntuples)                                                                                   \
    F(PQresultErrorField)                                                                          \
    F(PQresultErrorMessage)                                                                        \
    F(PQresultStatus)                                                                              \
    F(PQsendPrepare)                                                                               \
    F(PQsendQuery)                                                                                 \
    F(PQsendQueryParams)                                                                           \
    F(PQsendQueryPrepared)                                                                         \
    F(PQsetNoticeProcessor)                                                                        \
    F(PQsetnonblocking)                                                                            \
    F(PQsocket)                                                                                    \
    F(PQstatus)

struct LibPq {
#define KELTO_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    KELTO_LIBPQ_FUNCTIONS(KELTO_LIBPQ_MEMBER)
#undef KELTO_LIBPQ_MEMBER
};

// The library, loaded once, on the first call from any thread; nullptr when it cannot be
// loaded or lacks a function.
const LibPq* libPq();

// Why a server cannot be used without it, naming the package to install.
QString libPqMissing();

} // namespace journal
