#pragma once

// The floor of the server benchmarks: libpq alone, without the engine layer. Header only,
// for the benchmarks that link libpq themselves.

#include "BenchServer.h"
#include "DbError.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <initializer_list>
#include <vector>

// A connection to database on the benchmarks' server; with ourSettings, set as the
// program's own connection sets its dates and numbers.
inline PGconn* BareConnect(const QString& database, bool ourSettings = true)
{
    const QByteArray host = BenchServerFolder().toUtf8(), db = database.toUtf8(), pw = BenchServerPassword().toUtf8();
    const char* keys[] = {"host", "dbname", "user", "password", "options", nullptr};
    const char* values[] = {host.constData(), db.constData(), "kestrova_test", pw.constData(),
                            ourSettings ? "-c DateStyle=ISO,YMD -c extra_float_digits=3" : nullptr, nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        throw DbError(why);
    }
    return conn;
}

// One statement with text parameters; gives the first row's values, if any.
inline std::vector<QByteArray> BareRun(PGconn* conn, const char* sql, std::initializer_list<QByteArray> params = {})
{
    std::vector<const char*> values;
    for (const QByteArray& p : params)
        values.push_back(p.constData());
    PGresult* r = PQexecParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        throw DbError(why);
    }
    std::vector<QByteArray> first;
    for (int c = 0; PQntuples(r) > 0 && c < PQnfields(r); ++c)
        first.emplace_back(PQgetvalue(r, 0, c));
    PQclear(r);
    return first;
}
