#pragma once

#include <QString>
#include <QStringList>

// Starts outside programs and opens web addresses without waiting for them.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool startProgram(const QString& path, const QStringList& arguments = {}) = 0;
    virtual bool openAddress(const QString& address) = 0;
};

class DesktopLauncher : public Launcher {
public:
    bool startProgram(const QString& path, const QStringList& arguments = {}) override;
    bool openAddress(const QString& address) override;
};
