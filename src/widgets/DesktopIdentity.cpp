#include "DesktopIdentity.h"

#include "ProjectDetails.h"

#include <QGuiApplication>
#include <QIcon>

void ShowAsShopProgram()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProjectAppId));
    // Built in, so that a portable copy shows it too; the files are read only when a window
    // is first shown. The sizes task bars and Alt-Tab ask for.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/kestrova/kestrova-%1.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
}
