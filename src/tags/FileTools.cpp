/*
 * Cleans file names and empties or removes folders. CorrectFileName hands the text to
 * correctedFileName, AllDelDir walks a folder depth first, and DelDir empties a folder through
 * AllDelDir before removing it.
 */
#include "tags/FileTools.h"

#include "platform/Diagnostics.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scada {

namespace {

QString withoutTrailingSeparator(const QString &folder)
{
    // Drops one trailing slash or backslash, so "logs/" and "logs" name the same folder.
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder.chopped(1);
    return folder;
}

} // namespace

void CorrectFileName(const QString &text, QChar c, QString &result)
{
    SetLastProc("CorrectFileName");
    result = correctedFileName(text, c);
}

void AllDelDir(const QString &folder)
{
    SetLastProc("AllDelDir");
    QDir dir(withoutTrailingSeparator(folder));
    if (!dir.exists())
        return;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        // A link is removed itself, never followed: emptying a folder must not reach outside it.
        if (e.isDir() && !e.isSymLink()) {
            // Emptied first because rmdir removes only an empty folder.
            AllDelDir(e.absoluteFilePath());
            QDir().rmdir(e.absoluteFilePath());
        } else {
            QFile f(e.absoluteFilePath());
            if (!e.isSymLink())
                f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
            f.remove();
        }
    }
}

bool DelDir(const QString &folder)
{
    SetLastProc("DelDir");
    const QString f = withoutTrailingSeparator(folder);
    if (!QFileInfo(f).isDir())
        return false;
    AllDelDir(f);
    return QDir().rmdir(f);
}

} // namespace scada
