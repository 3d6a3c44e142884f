#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The calculator and the text editor of 实用工具: the program the settings name when it can
// be run, else the desktop's own, looked for when the entry is chosen.

enum class DesktopTool { Calculator, TextEditor };

struct ToolCommand {
    QString program;
    QStringList arguments;
};

// The configured program (a path, or a name on PATH) when it is there. Else: for the text
// editor, the desktop's default for text files (mimeapps.list); then the usual programs,
// those of the desktop that runs (XDG_CURRENT_DESKTOP) first. Nothing when none is installed.
std::optional<ToolCommand> FindTool(DesktopTool tool, const QString& configured);

// What to do when no such program is found: which to install, which setting names one.
QString MissingToolText(DesktopTool tool);
