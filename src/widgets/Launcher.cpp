#include "Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

bool DesktopLauncher::startProgram(const QString& path, const QStringList& arguments)
{
    // The path is run as one program without a shell, so no text of it is interpreted.
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

bool DesktopLauncher::openAddress(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address);
    return url.isValid() && QDesktopServices::openUrl(url);
}
