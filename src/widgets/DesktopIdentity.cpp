#include "DesktopIdentity.h"

#include "ProjectDetails.h"

#include <QGuiApplication>
#include <QIcon>
#include <QTimer>

void ShowAsShopProgram()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProjectAppId));
    // Built in, so that a portable copy shows it too. Qt decodes every size when it is added,
    // a few milliseconds: that waits for the event loop, so the first window is up without
    // waiting for it and takes the icon a moment later, as every later window does.
    QTimer::singleShot(0, qApp, [] {
        QIcon icon;
        for (int size : {16, 24, 32, 48, 64, 128})
            icon.addFile(QStringLiteral(":/kestrova/kestrova-%1.png").arg(size), QSize(size, size));
        QGuiApplication::setWindowIcon(icon);
    });
}
