#pragma once

#include "AppContext.h"
#include "ScriptedDialogs.h"

#include <QTemporaryDir>
#include <memory>

// A fresh installation in a temporary folder, opened as the program opens it, with
// scripted dialogs and a fake launcher. The administrator is "admin" with password "pw".
class TestShop {
public:
    explicit TestShop(bool demo = false);

    QString folder() const { return dir_.path(); }
    const Database& db() const { return ctx.database(); }

    // Adds an operator with the given password (digested as the program does).
    void addOperator(const QString& name, const QString& password, bool admin);
    // Adds a goods row; returns its ID.
    qint64 addGoods(const QString& no, double num, double price, const QString& name = QStringLiteral("T恤"));

    AppContext ctx;
    ScriptedDialogs dialogs;
    FakeLauncher launcher;

private:
    QTemporaryDir dir_;
};

// Pins the things tests depend on: the offscreen platform is set by CTest; here the
// locale (zh_CN) and Qt's Chinese translations.
void PinTestLocale();
