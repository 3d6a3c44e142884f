#pragma once

#include <libpq-fe.h>

// The PostgreSQL client library, loaded at the first connection to a server. A shop on a
// data file never loads it, nor the two dozen libraries it brings (TLS, Kerberos, LDAP, SASL),
// which every start would otherwise pay for.
//
// Included by ServerConnection.cpp alone, after <libpq-fe.h>: the defines at the end send
// its calls, under libpq's own names, through the loaded library. A function used there but
// missing from the list fails to link, since nothing links libpq itself.

#define KESTROVA_LIBPQ_FUNCTIONS(X) \
    X(PQcancel) \
    X(PQclear) \
    X(PQcmdTuples) \
    X(PQconnectdbParams) \
    X(PQconnectionUsedPassword) \
    X(PQerrorMessage) \
    X(PQexec) \
    X(PQexecParams) \
    X(PQfinish) \
    X(PQfname) \
    X(PQfreeCancel) \
    X(PQfreemem) \
    X(PQftype) \
    X(PQgetCopyData) \
    X(PQgetCancel) \
    X(PQgetResult) \
    X(PQgetisnull) \
    X(PQgetlength) \
    X(PQgetvalue) \
    X(PQnfields) \
    X(PQprepare) \
    X(PQputCopyData) \
    X(PQputCopyEnd) \
    X(PQreset) \
    X(PQresultErrorField) \
    X(PQresultErrorMessage) \
    X(PQresultStatus) \
    X(PQsendQueryParams) \
    X(PQsendQueryPrepared) \
    X(PQsetNoticeProcessor) \
    X(PQsetSingleRowMode) \
    X(PQstatus) \
    X(PQtransactionStatus)

struct LibPq {
#define KESTROVA_LIBPQ_POINTER(name) decltype(&::name) name = nullptr;
    KESTROVA_LIBPQ_FUNCTIONS(KESTROVA_LIBPQ_POINTER)
#undef KESTROVA_LIBPQ_POINTER
};

// The loaded library; throws DbError saying what is missing when it cannot be loaded.
const LibPq& Pq();

#ifndef KESTROVA_LIBPQ_LOADER // the loader itself names the real functions
#define PQcancel Pq().PQcancel
#define PQclear Pq().PQclear
#define PQcmdTuples Pq().PQcmdTuples
#define PQconnectdbParams Pq().PQconnectdbParams
#define PQconnectionUsedPassword Pq().PQconnectionUsedPassword
#define PQerrorMessage Pq().PQerrorMessage
#define PQexec Pq().PQexec
#define PQexecParams Pq().PQexecParams
#define PQfinish Pq().PQfinish
#define PQfname Pq().PQfname
#define PQfreeCancel Pq().PQfreeCancel
#define PQfreemem Pq().PQfreemem
#define PQftype Pq().PQftype
#define PQgetCopyData Pq().PQgetCopyData
#define PQgetCancel Pq().PQgetCancel
#define PQgetResult Pq().PQgetResult
#define PQgetisnull Pq().PQgetisnull
#define PQgetlength Pq().PQgetlength
#define PQgetvalue Pq().PQgetvalue
#define PQnfields Pq().PQnfields
#define PQprepare Pq().PQprepare
#define PQputCopyData Pq().PQputCopyData
#define PQputCopyEnd Pq().PQputCopyEnd
#define PQreset Pq().PQreset
#define PQresultErrorField Pq().PQresultErrorField
#define PQresultErrorMessage Pq().PQresultErrorMessage
#define PQresultStatus Pq().PQresultStatus
#define PQsendQueryParams Pq().PQsendQueryParams
#define PQsendQueryPrepared Pq().PQsendQueryPrepared
#define PQsetNoticeProcessor Pq().PQsetNoticeProcessor
#define PQsetSingleRowMode Pq().PQsetSingleRowMode
#define PQstatus Pq().PQstatus
#define PQtransactionStatus Pq().PQtransactionStatus
#endif
