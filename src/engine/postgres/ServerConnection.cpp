#include "ServerConnection.h"

#include "Catalogue.h"
#include "DbError.h"
#include "Dialect.h"
#include "private/CellSinks.h"

#include "LibPq.h"

#include <QDate>
#include <QHash>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// Type numbers of the server's built-in types; they never change.
constexpr Oid boolType = 16, int8Type = 20, int2Type = 21, int4Type = 23, oidType = 26, float4Type = 700,
              float8Type = 701, numericType = 1700, dateType = 1082;

enum class Kind { Text, Integer, Real, Boolean, Date };

Kind kindOf(Oid type)
{
    switch (type) {
    case boolType:
        return Kind::Boolean;
    case int8Type:
    case int2Type:
    case int4Type:
    case oidType:
        return Kind::Integer;
    case float4Type:
    case float8Type:
    case numericType:
        return Kind::Real;
    case dateType:
        return Kind::Date;
    default:
        return Kind::Text;
    }
}

// The server folds unquoted names to lower case; a column of the schema keeps the letter
// case the data file gives it, so "select *" names its fields alike on both engines.
QString fieldName(const char* name)
{
    static const QHash<QString, QString> schemaNames = [] {
        QHash<QString, QString> names;
        for (const ShopTable& t : ShopTables())
            for (const QString& column : t.columns)
                names.insert(column.toLower(), column);
        return names;
    }();
    const QString folded = QString::fromUtf8(name);
    return schemaNames.value(folded, folded);
}

struct Field {
    QStringList names;
    std::vector<Kind> kinds;
};

Field fieldsOf(const PGresult* r)
{
    Field f;
    for (int i = 0; i < PQnfields(r); ++i) {
        f.names << fieldName(PQfname(r, i));
        f.kinds.push_back(kindOf(PQftype(r, i)));
    }
    return f;
}

// Hands one cell, in the server's text form, to sink in its own type, as the data file's
// reader does.
template <class Sink> void readCellText(const char* text, int bytes, Kind kind, Sink& sink)
{
    switch (kind) {
    case Kind::Integer: {
        qint64 v = 0;
        if (std::from_chars(text, text + bytes, v).ec == std::errc())
            return sink.integer(v);
        break;
    }
    case Kind::Real: {
        double v = 0;
        if (std::from_chars(text, text + bytes, v).ec == std::errc())
            return sink.real(v);
        break;
    }
    case Kind::Boolean:
        return sink.boolean(text[0] == 't');
    case Kind::Date:
        if (const std::optional<QDate> date = IsoDateForm(text, bytes); date && date->isValid())
            return sink.date(*date);
        break;
    case Kind::Text:
        break;
    }
    sink.text(text, bytes);
}

template <class Sink> void readCell(const PGresult* r, int col, Kind kind, Sink& sink)
{
    if (PQgetisnull(r, 0, col))
        return sink.null();
    readCellText(PQgetvalue(r, 0, col), PQgetlength(r, 0, col), kind, sink);
}

// COPY's text form: a backslash starts an escape; \N alone is null.
void unescapeCopyField(const char* from, const char* to, std::string& out)
{
    out.clear();
    for (const char* p = from; p < to; ++p) {
        if (*p != '\\' || p + 1 == to) {
            out.push_back(*p);
            continue;
        }
        const char c = *++p;
        switch (c) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        case 'x': {
            int v = 0, n = 0;
            while (n < 2 && p + 1 < to && std::isxdigit(static_cast<unsigned char>(p[1]))) {
                const char h = *++p;
                v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                ++n;
            }
            out.push_back(char(v));
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0';
                for (int n = 1; n < 3 && p + 1 < to && p[1] >= '0' && p[1] <= '7'; ++n)
                    v = v * 8 + (*++p - '0');
                out.push_back(char(v));
            } else {
                out.push_back(c);
            }
        }
    }
}

// One line of COPY's text form into row's values, each of its column's kind.
void readCopyLine(const char* line, int bytes, const std::vector<Kind>& kinds, std::vector<std::string>& texts,
                  std::vector<RowValue>& row)
{
    const char* end = line + bytes;
    if (end > line && end[-1] == '\n')
        --end;
    const char* p = line;
    for (size_t c = 0; c < kinds.size(); ++c) {
        const char* fieldEnd = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
        if (!fieldEnd)
            fieldEnd = end;
        RowValueSink sink{&row[c]};
        if (fieldEnd - p == 2 && p[0] == '\\' && p[1] == 'N') {
            sink.null();
        } else if (std::memchr(p, '\\', size_t(fieldEnd - p))) {
            unescapeCopyField(p, fieldEnd, texts[c]);
            readCellText(texts[c].data(), int(texts[c].size()), kinds[c], sink);
        } else {
            readCellText(p, int(fieldEnd - p), kinds[c], sink);
        }
        p = fieldEnd < end ? fieldEnd + 1 : end;
    }
}


[[noreturn]] void refuseNul()
{
    throw DbError(QStringLiteral("输入中含有 NUL 字符 (\\0), 数据库服务器的文本不能保存它; 没有执行。"));
}

std::optional<QByteArray> parameterText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return std::nullopt;
    case QMetaType::Bool:
        return v.toBool() ? QByteArray("true") : QByteArray("false");
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QByteArray("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArray("Infinity") : QByteArray("-Infinity");
        return QByteArray::number(d, 'g', 17);
    }
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return std::nullopt;
        return v.toDate().toString(Qt::ISODate).toLatin1();
    default: {
        const QString text = v.toString();
        if (text.contains(QChar(u'\0')))
            refuseNul();
        return text.toUtf8();
    }
    }
}

// Parameters as text: the server gives each the type its place in the statement asks for.
class Bound {
public:
    explicit Bound(const Params& params)
    {
        texts_.reserve(size_t(params.size()));
        for (const QVariant& p : params)
            texts_.push_back(parameterText(p));
        for (const std::optional<QByteArray>& t : texts_)
            pointers_.push_back(t ? t->constData() : nullptr);
    }
    int count() const { return int(pointers_.size()); }
    const char* const* values() const { return pointers_.data(); }

private:
    std::vector<std::optional<QByteArray>> texts_;
    std::vector<const char*> pointers_;
};

// What a failure the server reports means, by its SQLSTATE.
DbError::Kind kindOf(const QByteArray& sqlState)
{
    if (sqlState.startsWith("28")) // a role or password that does not open the database
        return DbError::Kind::NotADatabase;
    if (sqlState == "XX001" || sqlState == "XX002")
        return DbError::Kind::Damaged;
    if (sqlState == "40001" || sqlState == "40P01") // a serialization failure or a deadlock
        return DbError::Kind::Retry;
    if (sqlState == "55P03") // a lock not granted at once
        return DbError::Kind::Busy;
    return DbError::Kind::Other;
}

DbError serverError(const QString& text, const QByteArray& sqlState)
{
    return DbError(text, kindOf(sqlState), 0, 0, sqlState);
}

struct ClearResult {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

QString hostOf(const QString& server, QString* port)
{
    const bool socketFolder = server.startsWith(u'/') || server.contains(u'\\') || (server.size() > 1 && server[1] == u':');
    if (socketFolder)
        return server;
    if (server.startsWith(u'[')) {
        const qsizetype end = server.indexOf(u']');
        if (end > 0 && server.mid(end + 1).startsWith(u':'))
            *port = server.mid(end + 2);
        return server.mid(1, end > 0 ? end - 1 : -1);
    }
    if (server.count(u':') == 1) {
        *port = server.section(u':', 1);
        return server.section(u':', 0, 0);
    }
    return server;
}

bool isLocalSocket(const QString& host)
{
    return host.startsWith(u'/');
}

// No encryption on a local socket (it never leaves the machine); over the network the
// server's certificate is checked against the root certificate given. Without one a till
// cannot tell the shop's server from any other that answers, and would hand it the role's
// password: refused, unless the settings name a mode on purpose.
QString sslModeOf(const ServerAddress& a, const QString& host)
{
    if (!a.sslMode.isEmpty())
        return a.sslMode;
    if (isLocalSocket(host))
        return QStringLiteral("disable");
    if (a.sslRootCert.isEmpty())
        throw DbError(QStringLiteral("不连接数据库服务器 %1: 它经网络连接, 而设置文件 kestrova.ini 中没有 databaseSslRootCert "
                                     "(签发服务器证书的根证书), 本程序无法确认对方就是本店的服务器, 不会把密码发给它。"
                                     "请在 kestrova.ini 中写上 databaseSslRootCert=根证书文件; 确实不核对证书时 "
                                     "(只在可信的店内网络中), 请写明 databaseSslMode=require。")
                          .arg(a.describe()));
    return QStringLiteral("verify-full");
}

// Over TLS the password goes only into SCRAM bound to that TLS link: a server in the middle
// can neither ask for it in plain text nor pass the exchange on.
const char* channelBindingOf(const QString& sslMode, const QString& host)
{
    if (isLocalSocket(host))
        return "prefer";
    return sslMode == u"require" || sslMode == u"verify-ca" || sslMode == u"verify-full" ? "require" : "prefer";
}

constexpr int keepaliveIdleSeconds = 30;

// Dates as YYYY-MM-DD, numbers to the last bit, whatever the server's defaults. A till
// stopped inside its transaction (a hung program, a laptop gone to sleep) would hold its
// locks for ever: the server ends such a transaction once it has been idle for a while, and
// no till waits for a lock longer than a few seconds meanwhile. The statistics group the
// sales by goods in memory, about 10 MB for 50,000 goods: under the server's default of
// 4 MB they spilled to disk files. The limit is only a limit; no till's statement nears it.
QByteArray sessionOptions()
{
    return "-c DateStyle=ISO,YMD -c extra_float_digits=3 -c work_mem=64MB -c lock_timeout="
        + QByteArray::number(ServerLockWaitSeconds)
        + "s -c idle_in_transaction_session_timeout=" + QByteArray::number(ServerIdleInTransactionSeconds)
        + "s -c tcp_keepalives_idle="
        + QByteArray::number(keepaliveIdleSeconds) + " -c tcp_keepalives_interval=10 -c tcp_keepalives_count=3";
}

// What the operator can do about a connection that failed, before libpq's own text.
QString connectionAdvice(const QString& why, bool passwordRefused)
{
    if (passwordRefused)
        return QStringLiteral("服务器不接受设置文件 kestrova.ini 中的用户名 (databaseUser) 或密码 (databasePassword), 请检查这两项。");
    if (why.contains(QStringLiteral("channel binding")))
        return QStringLiteral("服务器没有用带通道绑定的 SCRAM 核对密码, 本程序不把密码交给它: "
                              "请让管理员在 pg_hba.conf 中为本店的用户设 scram-sha-256, 并开启 TLS (ssl = on)。");
    if (why.contains(QStringLiteral("certificate")) || why.contains(QStringLiteral("SSL")))
        return QStringLiteral("加密连接没有建立, 或服务器的证书没有通过核对: 请检查 kestrova.ini 中的服务器地址 "
                              "(databaseServer, 须与证书上的名称一致) 和根证书 (databaseSslRootCert)。");
    return QStringLiteral("请检查服务器是否已开启、网络是否连通, 以及设置文件 kestrova.ini 中的服务器地址 (databaseServer) "
                          "和数据库名 (databaseName)。");
}

// A sentence saying what failed and what to do, before the server's own (English) text.
QString failureLead(const QByteArray& sqlState, const QString& server)
{
    if (sqlState == "55P03")
        return QStringLiteral("其他收银台正在使用这些数据, 等了 %1 秒仍未轮到; 这一步没有完成, 请稍后再试。").arg(ServerLockWaitSeconds);
    if (sqlState.startsWith("40"))
        return QStringLiteral("数据库服务器 %1 因为其他收银台同时在改同一些数据而撤销了这一步; 请再试一次。").arg(server);
    if (sqlState.startsWith("23"))
        return QStringLiteral("数据库服务器 %1 拒绝保存: 数据不合数据表的规定 (例如名称重复、为空或过长); 这一步没有完成, "
                              "请检查输入后再试。").arg(server);
    if (sqlState.startsWith("22"))
        return QStringLiteral("数据库服务器 %1 拒绝了其中的一个值 (超出范围或形式不对); 这一步没有完成, 请检查输入后再试。").arg(server);
    if (sqlState.startsWith("53"))
        return QStringLiteral("数据库服务器 %1 的资源不足 (磁盘已满或内存不够); 这一步没有完成, 请告诉服务器的管理员。").arg(server);
    if (sqlState.startsWith("57"))
        return QStringLiteral("数据库服务器 %1 中止了这一步 (服务器正在关闭, 或管理员取消了它); 请稍后再试。").arg(server);
    if (sqlState.startsWith("42"))
        return QStringLiteral("数据库服务器 %1 上的数据表与本程序不符, 或本店的用户没有所需的权限; 这一步没有完成, "
                              "请告诉管理员。").arg(server);
    return QStringLiteral("数据库服务器 %1 没有完成这一步 (代码 %2); 请再试一次, 问题仍在时请把下面的原文告诉管理员。")
        .arg(server, sqlState.isEmpty() ? QStringLiteral("无") : QString::fromLatin1(sqlState));
}

bool isRollback(const QString& sql)
{
    return sql.trimmed().compare(QStringLiteral("ROLLBACK"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::unique_ptr<ServerConnection> ServerConnection::open(const ServerAddress& address, const QString& password)
{
    QString port;
    const QString host = hostOf(address.server, &port);
    const QString sslMode = sslModeOf(address, host);
    std::vector<std::pair<const char*, QByteArray>> settings = {
        {"host", host.toUtf8()},
        {"dbname", address.database.toUtf8()},
        {"user", address.user.toUtf8()},
        {"password", password.toUtf8()},
        {"sslmode", sslMode.toUtf8()},
        {"channel_binding", channelBindingOf(sslMode, host)},
        {"connect_timeout", "10"},
        {"application_name", "Kestrova"},
        {"client_encoding", "UTF8"},
        // A link that goes silent (a pulled cable, a sleeping laptop) is noticed by both
        // ends within about a minute, here and by the server.
        {"keepalives", "1"},
        {"keepalives_idle", QByteArray::number(keepaliveIdleSeconds)},
        {"keepalives_interval", "10"},
        {"keepalives_count", "3"},
        {"tcp_user_timeout", "60000"},
        {"options", sessionOptions()},
    };
    if (!port.isEmpty())
        settings.push_back({"port", port.toUtf8()});
    if (!address.sslRootCert.isEmpty())
        settings.push_back({"sslrootcert", address.sslRootCert.toUtf8()});
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [key, value] : settings) {
        keywords.push_back(key);
        values.push_back(value.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    const QString name = address.describe();
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        const bool refused = PQconnectionUsedPassword(conn) && why.contains(QStringLiteral("password authentication"));
        PQfinish(conn);
        const QString text = QStringLiteral("无法连接数据库服务器 %1。%2\n%3").arg(name, connectionAdvice(why, refused), why);
        if (refused)
            throw serverError(text, "28P01");
        throw DbError(text, DbError::Kind::ConnectionLost);
    }
    // Notices (a rollback after a lost link finds no transaction) are no failures: not printed.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return std::unique_ptr<ServerConnection>(new ServerConnection(conn, name));
}

ServerConnection::~ServerConnection()
{
    PQfinish(conn_);
}

void ServerConnection::fail(const QByteArray& sqlState, const QString& text)
{
    if (PQstatus(conn_) != CONNECTION_OK) {
        lostInTransaction_ = lostInTransaction_ || wasInTransaction_;
        throw DbError(QStringLiteral("与数据库服务器 %1 的连接已断开, 这一步没有完成%2; 下一步会重新连接。\n%3")
                                      .arg(name_,
                                           lostInTransaction_ ? QStringLiteral(", 服务器已撤销其中已做的部分")
                                                              : QString(),
                                           text),
                      DbError::Kind::ConnectionLost, 0, 0, sqlState);
    }
    throw serverError(failureLead(sqlState, name_) + u'\n' + text, sqlState);
}

namespace {

QString errorText(const PGresult* r, PGconn* conn)
{
    if (!r)
        return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    if (!primary)
        return QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    QString text = QString::fromUtf8(primary);
    if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
        text += u'\n' + QString::fromUtf8(detail);
    return text;
}

QByteArray sqlStateOf(const PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QByteArray(state) : QByteArray();
}

} // namespace

// Before every statement: a link that went between actions is made again; inside a
// transaction it is not, since the server has rolled back what the transaction did.
void ServerConnection::ready(const QString& sql)
{
    if (PQstatus(conn_) == CONNECTION_OK)
        return;
    if (lostInTransaction_ && !isRollback(sql))
        throw DbError(QStringLiteral("与数据库服务器 %1 的连接在这一步之前已断开, 服务器已撤销它; 没有执行。").arg(name_),
                      DbError::Kind::ConnectionLost);
    lostInTransaction_ = false;
    wasInTransaction_ = false;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK)
        throw DbError(QStringLiteral("无法重新连接数据库服务器 %1。\n%2")
                          .arg(name_, QString::fromUtf8(PQerrorMessage(conn_)).trimmed()),
                      DbError::Kind::ConnectionLost);
}

void ServerConnection::noteOutcome()
{
    switch (PQtransactionStatus(conn_)) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
        wasInTransaction_ = true;
        break;
    case PQTRANS_UNKNOWN:
        lostInTransaction_ = lostInTransaction_ || wasInTransaction_;
        break;
    default:
        wasInTransaction_ = false;
    }
}

bool ServerConnection::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return lostInTransaction_ || status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

namespace {

// Reads what the statement just sent gives, one row at a time: fields once (also for no
// rows), then row for each until it returns false. Every reply is read to its end, so the
// link is ready for the next statement even after a failure.
template <class OnFields, class OnRow> void receive(PGconn* conn, OnFields onFields, OnRow onRow, Result* failure)
{
    PQsetSingleRowMode(conn);
    bool described = false;
    bool stopped = false;
    std::exception_ptr thrown;
    while (PGresult* raw = PQgetResult(conn)) {
        Result r(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            if (stopped || *failure)
                continue;
            try {
                if (!described) {
                    onFields(raw);
                    described = true;
                }
                if (status == PGRES_SINGLE_TUPLE && !onRow(raw))
                    stopped = true;
            } catch (...) {
                thrown = std::current_exception();
                stopped = true;
            }
            if (stopped) { // the rest is not wanted
                if (PGcancel* cancel = PQgetCancel(conn)) {
                    char why[256];
                    PQcancel(cancel, why, sizeof why);
                    PQfreeCancel(cancel);
                }
            }
        } else if (status != PGRES_COMMAND_OK && !stopped && !*failure) {
            *failure = std::move(r);
        }
    }
    if (thrown)
        std::rethrow_exception(thrown);
    if (stopped)
        failure->reset(); // the cancel's own failure
}

} // namespace

ResultSet ServerConnection::receiveResult()
{
    ResultSet result;
    std::vector<Kind> kinds;
    Result failure;
    receive(
        conn_,
        [&](const PGresult* r) {
            Field f = fieldsOf(r);
            result = ResultSet(f.names);
            kinds = std::move(f.kinds);
        },
        [&](const PGresult* r) {
            ResultSink sink{result};
            for (size_t i = 0; i < kinds.size(); ++i)
                readCell(r, int(i), kinds[i], sink);
            return true;
        },
        &failure);
    noteOutcome();
    if (failure || PQstatus(conn_) != CONNECTION_OK)
        fail(sqlStateOf(failure.get()), errorText(failure.get(), conn_));
    return result;
}

// A booking runs the same few texts over and over; translating one costs as much as the
// server's own parse. Texts made with their values written in are many and rarely come
// again, so the store is kept small.
QByteArray ServerConnection::serverText(const QString& sql)
{
    const auto known = texts_.constFind(sql);
    if (known != texts_.cend())
        return *known;
    if (texts_.size() >= 256)
        texts_.clear();
    return *texts_.insert(sql, ServerStatementText(sql).toUtf8());
}

ResultSet ServerConnection::query(const QString& sql, const Params& params)
{
    ready(sql);
    return run(serverText(sql), params);
}

ResultSet ServerConnection::run(const QByteArray& text, const Params& params)
{
    const Bound bound(params);
    if (!PQsendQueryParams(conn_, text.constData(), bound.count(), nullptr, bound.values(), nullptr, nullptr, 0))
        fail({}, errorText(nullptr, conn_));
    return receiveResult();
}

void ServerConnection::forEachRow(const QString& sql, const Params& params,
                                  const std::function<void(const QStringList&)>& names,
                                  const std::function<bool(RowValues)>& row)
{
    ready(sql);
    const Bound bound(params);
    const QByteArray text = serverText(sql);
    if (!PQsendQueryParams(conn_, text.constData(), bound.count(), nullptr, bound.values(), nullptr, nullptr, 0))
        fail({}, errorText(nullptr, conn_));
    std::vector<Kind> kinds;
    std::vector<RowValue> values;
    Result failure;
    receive(
        conn_,
        [&](const PGresult* r) {
            Field f = fieldsOf(r);
            kinds = std::move(f.kinds);
            values.resize(kinds.size());
            names(f.names);
        },
        [&](const PGresult* r) {
            RowValueSink sink;
            for (size_t i = 0; i < kinds.size(); ++i) {
                sink.value = &values[i];
                readCell(r, int(i), kinds[i], sink);
            }
            return row(values);
        },
        &failure);
    noteOutcome();
    if (failure || PQstatus(conn_) != CONNECTION_OK)
        fail(sqlStateOf(failure.get()), errorText(failure.get(), conn_));
}

int ServerConnection::exec(const QString& sql, const Params& params)
{
    ready(sql);
    const Bound bound(params);
    const QByteArray text = serverText(sql);
    const Result r(PQexecParams(conn_, text.constData(), bound.count(), nullptr, bound.values(), nullptr, nullptr, 0));
    noteOutcome();
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(sqlStateOf(r.get()), errorText(r.get(), conn_));
    return std::atoi(PQcmdTuples(r.get()));
}

// Each set of values is a round trip of its own either way; the server's parse of the
// statement is small beside it.
int ServerConnection::execEach(const QString& sql, const std::function<bool(Params& values)>& next)
{
    Params values;
    int changed = 0;
    while (next(values))
        changed += exec(sql, values);
    return changed;
}

void ServerConnection::beginWrite()
{
    exec(QStringLiteral("BEGIN"), {}); // the server locks row by row
}

// The lock goes after the statement is translated, so that it follows a like's escape.
ResultSet ServerConnection::lockedRead(const QString& sql, const Params& params)
{
    ready(sql);
    return run(LockingStatementText(sql).toUtf8(), params);
}

void ServerConnection::beginSnapshot()
{
    exec(QStringLiteral("BEGIN"), {});
    exec(QStringLiteral("set transaction isolation level repeatable read, read only"), {});
}

// The protocol's limit on a statement's values.
int ServerConnection::mostParameters() const
{
    return 65535;
}

// citext compares by lowering both sides each time, about a microsecond a comparison;
// grouping a million sales by it took longer than reading them. Its text compares as bytes,
// and citext's equality is that of lower().
QString ServerConnection::caseBlindGroupKey(const QString& column) const
{
    return column + QStringLiteral("::text");
}

void ServerConnection::resetIdentity(const QString& table, const QString& key)
{
    query(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%2), 0) + 1, false) from %1")
              .arg(table.toLower(), key.toLower()),
          {});
}

void ServerConnection::clearTables(const QStringList& tables)
{
    exec(QStringLiteral("truncate %1").arg(tables.join(u',')), {});
}

// Each entry of a goods number (citext) compares without letter case: kept up row by row
// for a million sales such indexes make a replacement three times as long; built once over
// the rows in place they take seconds. Those a constraint needs stay.
QStringList ServerConnection::setIndexesAside(const QStringList& tables)
{
    QStringList tableNames;
    for (const QString& t : tables)
        tableNames << t.toLower();
    const ResultSet rs = query(
        QStringLiteral("select indexname, indexdef from pg_indexes i where schemaname = current_schema() "
                       "and tablename = any(?::text[]) and not exists (select 1 from pg_constraint c "
                       "where c.conindid = format('%I.%I', i.schemaname, i.indexname)::regclass)"),
        {u'{' + tableNames.join(u',') + u'}'});
    exec(QStringLiteral("set local maintenance_work_mem = '256MB'"), {}); // each made again in one sort
    QStringList remake;
    for (int r = 0; r < rs.recordCount(); ++r) {
        exec(QStringLiteral("drop index \"%1\"").arg(rs.value(r, 0).toString()), {});
        remake << rs.value(r, 1).toString();
    }
    return remake;
}

bool ServerConnection::holdsTable(const QString& table)
{
    return query(QStringLiteral("select to_regclass(?) is not null"), {table.toLower()}).value(0, 0).toBool();
}

// The version is kept as the one row of a table of its own.
int ServerConnection::schemaVersion()
{
    if (!holdsTable(QStringLiteral("kestrova_schema")))
        return 0;
    const ResultSet rs = query(QStringLiteral("select count(*), min(version) from kestrova_schema"), {});
    const qint64 rows = rs.value(0, 0).toLongLong();
    if (rows != 1)
        throw DbError(QStringLiteral("数据库服务器 %1 上的数据: 版本表 kestrova_schema 中有 %2 行, 应当正好一行; "
                                     "数据可能被改动过或不完整, 本程序没有做任何改动。请用一份备份恢复, 或请管理员检查。")
                          .arg(name_)
                          .arg(rows));
    return rs.value(0, 1).toInt();
}

void ServerConnection::setSchemaVersion(int version)
{
    if (exec(QStringLiteral("update kestrova_schema set version = ?"), {version}) == 0)
        exec(QStringLiteral("insert into kestrova_schema (version) values (?)"), {version});
}

qint64 ServerConnection::lastInsertId()
{
    return query(QStringLiteral("select lastval()"), {}).value(0, 0).toLongLong();
}

namespace {

// A statement the server has parsed and planned under its own name, read later.
class PreparedSource : public Query::Source {
public:
    PreparedSource(ServerConnection& connection, QByteArray name, Params params)
        : connection_(connection), name_(std::move(name)), params_(std::move(params))
    {
    }
    ResultSet read() override { return connection_.readPrepared(name_, params_); }

private:
    ServerConnection& connection_;
    QByteArray name_;
    Params params_;
};

} // namespace

Query ServerConnection::prepare(const QString& sql, const Params& params)
{
    ready(sql);
    const Bound bound(params); // a NUL is refused before anything is sent
    const QByteArray name = "kestrova_" + QByteArray::number(++prepared_);
    const QByteArray text = serverText(sql);
    const Result r(PQprepare(conn_, name.constData(), text.constData(), 0, nullptr));
    noteOutcome();
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        fail(sqlStateOf(r.get()), errorText(r.get(), conn_));
    return Query(std::make_unique<PreparedSource>(*this, name, params));
}

ResultSet ServerConnection::readPrepared(const QByteArray& statement, const Params& params)
{
    ready({});
    const Bound bound(params);
    if (!PQsendQueryPrepared(conn_, statement.constData(), bound.count(), bound.values(), nullptr, nullptr, 0))
        fail({}, errorText(nullptr, conn_));
    ResultSet result = receiveResult();
    PQclear(PQexec(conn_, ("DEALLOCATE " + statement).constData()));
    return result;
}

namespace {

void cancelStatement(PGconn* conn)
{
    if (PGcancel* cancel = PQgetCancel(conn)) {
        char why[256];
        PQcancel(cancel, why, sizeof why);
        PQfreeCancel(cancel);
    }
}

// The results after a COPY ends: its first failure, if any.
Result copyOutcome(PGconn* conn)
{
    Result failure;
    while (PGresult* raw = PQgetResult(conn)) {
        Result r(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && !failure)
            failure = std::move(r);
    }
    return failure;
}

// One value in COPY's text form.
void appendCopyValue(QByteArray& out, const RowValue& v)
{
    char number[40];
    switch (v.type) {
    case RowValue::Type::Null:
        out += "\\N";
        return;
    case RowValue::Type::Integer:
        out.append(number, std::to_chars(number, number + sizeof number, v.integer).ptr - number);
        return;
    case RowValue::Type::Real:
        if (std::isnan(v.real))
            out += "NaN";
        else if (std::isinf(v.real))
            out += v.real > 0 ? "Infinity" : "-Infinity";
        else
            out.append(number, std::to_chars(number, number + sizeof number, v.real).ptr - number);
        return;
    case RowValue::Type::Boolean:
        out += v.integer ? 't' : 'f';
        return;
    case RowValue::Type::Date: {
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(v.integer).getDate(&y, &m, &d);
        out.append(number, std::snprintf(number, sizeof number, "%04d-%02d-%02d", y, m, d));
        return;
    }
    case RowValue::Type::Text:
    case RowValue::Type::Blob:
        break;
    }
    if (std::memchr(v.bytes.data(), '\0', size_t(v.bytes.size())))
        refuseNul();
    for (const char c : v.bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

} // namespace

void ServerConnection::readAll(const QString& sql, const std::function<void(RowValues)>& row)
{
    ready(sql);
    const QByteArray text = serverText(sql);
    std::vector<Kind> kinds; // COPY's rows say nothing of their types: the statement's description does
    {
        const Result described(PQexec(conn_, "select * from (" + text + ") as described limit 0"));
        noteOutcome();
        if (!described || PQresultStatus(described.get()) != PGRES_TUPLES_OK)
            fail(sqlStateOf(described.get()), errorText(described.get(), conn_));
        kinds = fieldsOf(described.get()).kinds;
    }
    const Result started(PQexec(conn_, "COPY (" + text + ") TO STDOUT"));
    if (!started || PQresultStatus(started.get()) != PGRES_COPY_OUT) {
        noteOutcome();
        fail(sqlStateOf(started.get()), errorText(started.get(), conn_));
    }
    std::vector<std::string> texts(kinds.size());
    std::vector<RowValue> values(kinds.size());
    std::exception_ptr thrown;
    for (;;) {
        char* line = nullptr;
        const int bytes = PQgetCopyData(conn_, &line, 0);
        if (bytes < 0)
            break; // the end, or a failure the outcome says
        if (!thrown) {
            try {
                readCopyLine(line, bytes, kinds, texts, values);
                row(values);
            } catch (...) {
                thrown = std::current_exception();
                cancelStatement(conn_); // the rest is not wanted
            }
        }
        PQfreemem(line);
    }
    const Result failure = copyOutcome(conn_);
    noteOutcome();
    if (thrown)
        std::rethrow_exception(thrown);
    if (failure || PQstatus(conn_) != CONNECTION_OK)
        fail(sqlStateOf(failure.get()), errorText(failure.get(), conn_));
}

// Rows go to the server in COPY's text form, some hundred kilobytes a message.
class CopyIn : public RowWriter {
public:
    explicit CopyIn(ServerConnection& connection) : c_(connection) { buffer_.reserve(sendAt + 4096); }
    ~CopyIn() override
    {
        if (open_) { // a failure on the way: the server drops what it took
            PQputCopyEnd(c_.conn_, "abandoned");
            copyOutcome(c_.conn_);
            c_.noteOutcome();
        }
    }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    void add(RowValues row) override
    {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                buffer_ += '\t';
            appendCopyValue(buffer_, row[i]);
        }
        buffer_ += '\n';
        if (buffer_.size() >= sendAt)
            send();
    }
    void finish() override
    {
        send();
        open_ = false;
        const bool ended = PQputCopyEnd(c_.conn_, nullptr) == 1;
        const Result failure = copyOutcome(c_.conn_);
        c_.noteOutcome();
        if (!ended || failure || PQstatus(c_.conn_) != CONNECTION_OK)
            c_.fail(sqlStateOf(failure.get()), errorText(failure.get(), c_.conn_));
    }

private:
    static constexpr qsizetype sendAt = 256 * 1024;
    void send()
    {
        if (!buffer_.isEmpty() && PQputCopyData(c_.conn_, buffer_.constData(), int(buffer_.size())) != 1) {
            open_ = false;
            copyOutcome(c_.conn_);
            c_.noteOutcome();
            c_.fail({}, errorText(nullptr, c_.conn_));
        }
        buffer_.clear();
    }

    ServerConnection& c_;
    QByteArray buffer_;
    bool open_ = true;
};

std::unique_ptr<RowWriter> ServerConnection::writeRows(const QString& table, const QStringList& columns)
{
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(u','));
    ready(sql);
    const Result started(PQexec(conn_, sql.toUtf8().constData()));
    if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN) {
        noteOutcome();
        fail(sqlStateOf(started.get()), errorText(started.get(), conn_));
    }
    return std::make_unique<CopyIn>(*this);
}
