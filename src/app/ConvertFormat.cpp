/*
 * Rewrites a shop's data file in the linked SQLCipher engine's own format. The work runs backup,
 * export into a second file, full check of that file, rename; the order matters because the rename
 * is the first step that touches the original. The key stays the same throughout, so the settings
 * file needs no change afterwards.
 */
#include "ConvertFormat.h"

#include "sqlcipher/CipherForm.h"
#include "DataFileCopy.h"
#include "ShopBackup.h"
#include "Database.h"
#include "DbError.h"
#include "FileSync.h"
#include "Refusal.h"
#include "Schema.h"
#include "Settings.h"
#include "sqlcipher/DataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// An empty file, owner-only as the data file is, which the export fills.
void makeEmpty(const QString& path)
{
    QFile::remove(path + QStringLiteral("-journal")); // an abandoned export's, never to be played into the new file
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("无法写入文件 %1: %2").arg(native(path), file.errorString()));
    // Narrowed while the file is still empty, before any shop data goes in.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void moveOver(const QString& from, const QString& to)
{
    std::error_code ec;
    // Unlike QFile::rename, this replaces an existing target, which is what the conversion needs
    // here. The UTF-16 paths keep Chinese folder names intact.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec)
        throw FileError(QStringLiteral("无法把 %1 改名为 %2: %3").arg(native(from), native(to), QString::fromLocal8Bit(ec.message())));
    SyncFolder(QFileInfo(to).absolutePath()); // so a power cut cannot undo the rename
}

} // namespace

QString BeforeConversionPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("config-before-convert.baf"));
}

QString ConvertDataFileFormat(const QString& folder)
{
    // Asked before any file is opened or written, so this refusal has nothing to undo.
    if (CipherMajorVersion() < 4)
        throw Refusal(QStringLiteral("本程序使用 SQLCipher %1, 只能写 3.x 格式; 数据文件没有改动。").arg(CipherMajorVersion()));
    const QDir dir(folder);
    const QString data = dir.filePath(Settings::dataFileName());
    const Settings settings = Settings::loadRequiringPassword(dir.filePath(Settings::fileName()));
    const QString key = settings.databasePassword;
    const QString converted = ConversionCopyPath(data);
    // Declared outside the block so that the hold outlasts the connection and still covers the
    // check and the rename.
    std::optional<StagingFolderHold> atWork; // so that a start meanwhile leaves it alone
    {
        // The block ends this connection before the rename, so the data file is not held open here
        // while it is replaced.
        Database db = OpenDataFile(data, key);
        if (db.dataFile().inEngineOwnFormat())
            throw Refusal(QStringLiteral("%1 已经是 SQLCipher %2 自己的格式, 不必转换。")
                              .arg(native(data), QString::number(CipherMajorVersion())));
        // Comes before the copy is made: if the backup throws, no conversion has begun.
        BackUpShop(db, settings, data, BeforeConversionPath(folder));
        makeEmpty(converted);
        atWork.emplace(converted);
        try {
            db.dataFile().exportInEngineFormat(converted, key);
        } catch (const DbError&) {
            QFile::remove(converted);
            throw;
        }
    }
    // Opened with the key from the settings file, since that key has to open the copy once it is
    // the data file.
    if (const QString problem = DataFileProblem(converted, key, DataFileCheck::Full); !problem.isEmpty()) {
        QFile::remove(converted);
        throw DbError(QStringLiteral("转换后的文件检查未通过, 数据文件没有改动。\n%1").arg(problem));
    }
    moveOver(converted, data);
    return BeforeConversionPath(folder);
}
