#pragma once

#include <QString>

// Converts the data file of the installation in folder, once and only on request, from the
// 3.x format to the engine's own (SQLCipher 4's): it then reads faster there, but never
// again on SQLCipher 3. First a backup in the old format (its name is returned), then the
// converted file is written beside, checked and renamed into place in one step; until then
// config.dll is left as it was. Throws DbError or SettingsError with the reason.
QString ConvertDataFileFormat(const QString& folder);

// Where the conversion keeps the data file as it was: beside it, a backup like any other.
QString BeforeConversionPath(const QString& folder);
