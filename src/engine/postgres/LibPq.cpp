/*
 * Loads libpq at run time and gathers the addresses of its listed functions into one table that
 * all callers share.
 */
#define KESTROVA_LIBPQ_LOADER
#include "LibPq.h"

#include "DbError.h"

#include <QLibrary>

namespace {

LibPq load()
{
#ifdef Q_OS_WIN
    QLibrary library(QStringLiteral("libpq"));
#else
    // Version 5 asks for libpq.so.5 on Linux, a name that needs no development package.
    QLibrary library(QStringLiteral("pq"), 5);
#endif
    if (!library.load())
        throw DbError(QStringLiteral("无法载入 PostgreSQL 的客户端库 (libpq), 连接不到数据库服务器: %1")
                          .arg(library.errorString()));
    LibPq api;
    bool complete = true;
#define KESTROVA_LIBPQ_RESOLVE(name)                                                                      \
    api.name = reinterpret_cast<decltype(api.name)>(library.resolve(#name));                              \
    complete = complete && api.name;
    KESTROVA_LIBPQ_FUNCTIONS(KESTROVA_LIBPQ_RESOLVE)
#undef KESTROVA_LIBPQ_RESOLVE
    if (!complete)
        throw DbError(QStringLiteral("PostgreSQL 的客户端库 %1 太旧, 缺少本程序要用的函数。").arg(library.fileName()));
    return api; // the library stays loaded: QLibrary does not unload on destruction
}

} // namespace

const LibPq& Pq()
{
    // A load that throws leaves this uninitialised, so the next call tries again; simultaneous
    // first calls wait for one load.
    static const LibPq api = load();
    return api;
}
