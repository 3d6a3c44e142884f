/*
 * Runs one statement directly on the engine's C interface and reads its whole result, while check
 * turns an unexpected result code into a DbError.
 */
#include "EngineFloor.h"

#include "DbError.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

namespace {

volatile double readSink = 0; // keeps the reads from being optimised away

} // namespace

void check(sqlite3* db, int rc, int expected)
{
    if (rc != expected)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

long long StepEverything(sqlite3* db, const QByteArray& sql, const std::vector<QByteArray>& params)
{
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr), SQLITE_OK);
    // SQLite numbers parameters from 1. SQLITE_STATIC makes it use the bytes in params without
    // copying, so params must stay unchanged until the statement is finalized.
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, int(i + 1), params[i].constData(), int(params[i].size()), SQLITE_STATIC);
    const int columns = sqlite3_column_count(st);
    long long seen = 0;
    double sum = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++seen;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += double(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                sum += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                // Reading the first byte works for empty text too, which yields its terminating
                // zero.
                sum += sqlite3_column_text(st, c)[0] + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    // Finalized before the check, so a failed step does not leak the statement when check throws.
    sqlite3_finalize(st);
    check(db, rc, SQLITE_DONE);
    readSink = sum;
    return seen;
}
