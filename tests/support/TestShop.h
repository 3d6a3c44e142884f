#pragma once

#include "AppContext.h"
#include "ScriptedDialogs.h"

#include <QTemporaryDir>

// A fresh installation in a temporary folder, opened as the program opens it (settings,
// shared connection), with scripted dialogs and a fake launcher. The
// administrator is "admin" with password "pw".
class TestShop {
public:
    explicit TestShop(bool demo = false);
    ~TestShop();
    TestShop(const TestShop&) = delete;
    TestShop& operator=(const TestShop&) = delete;

    // True when the tests run against the test server (KESTROVA_TEST_ENGINE=server): each
    // shop is then a fresh database on it, dropped at the end.
    static bool onServer();

    QString folder() const { return dir_.path(); }
    Database& db() { return ctx.database(); }

    // Signs the operator of that name in without a password: the session a sign-in gives.
    void signIn(const QString& name);
    // Adds an operator with the given password, as the program does.
    void addOperator(const QString& name, const QString& password, bool admin);
    // Adds the values to the three parameter lists, each list in the order given, as the
    // parameter window adds them.
    void addListValues(const QStringList& categories, const QStringList& units = {}, const QStringList& brands = {});
    // Adds a goods row; returns its ID.
    qint64 addGoods(const QString& no, double num, double price, const QString& name = QStringLiteral("T恤"));
    // The first value of a statement's first row, for checking what was stored.
    QVariant scalar(const QString& sql, const Params& params = {});

    // What each engine says of a table that is not there.
    static QString missingTableText(const QString& table);
    // The engine's own text in a failure shown: all of it from a data file; from a server,
    // what follows the sentence that leads it.
    static QString engineText(const QString& shown);
    // Makes every write of event (INSERT, UPDATE, DELETE) on table fail with "boom", until
    // allowWrites; the way a test makes the engine refuse a step.
    void refuseWrites(const QString& table, const QString& event);
    void allowWrites(const QString& table);
    // Rows this shop's connections have written so far.
    qint64 rowsWritten();

    AppContext ctx;
    ScriptedDialogs dialogs;
    FakeLauncher launcher;

private:
    QTemporaryDir dir_;
    QString database_; // on the server
};

// The throwaway server the test command started (KESTROVA_TEST_SERVER: its socket folder,
// which holds the role's password), and a connection to one of its databases.
ServerAddress TestServer(const QString& database);
QString TestServerPassword();

// Pins the things tests depend on: the offscreen platform is set by CTest; here the
// locale (zh_CN) and Qt's Chinese translations.
void PinTestLocale();
