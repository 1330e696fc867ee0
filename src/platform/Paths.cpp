/*
 * Maps the system's backslash relative paths onto the local file system and vets names used as
 * file names. findPath walks the relative path one component at a time. For each component it
 * takes the exact name when it exists, else the first entry matching without regard to case.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace scada {

QString nativeRelative(const QString &windowsRelative)
{
    QString r = windowsRelative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r;
}

QString findPath(const QString &dir, const QString &relative)
{
    QString base = dir;
    // Trailing slashes go so joins do not double them; a lone "/" stays as the root.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Empty parts are dropped, so "\INI" or "a\\b" add no empty components.
    const QStringList parts = nativeRelative(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = base;
    for (const QString &part : parts) {
        const QString exact = cur + QLatin1Char('/') + part;
        if (QFileInfo::exists(exact)) {
            cur = exact;
            continue;
        }
        QString found;
        // Hidden entries are listed too; the first match in listing order wins when several differ
        // only in case.
        const QStringList entries = QDir(cur).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &e : entries)
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        // An unmatched part is kept as written; the later parts then find no folder to list and
        // are joined as written.
        cur += QLatin1Char('/') + (found.isEmpty() ? part : found);
    }
    return cur;
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A drive letter or a control character is as much a way out of the folder (or a trap) as a separator.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    return true;
}

QString correctedFileName(const QString &text, QChar c)
{
    // "." is replaced as well, so no extension or ".." survives in the result.
    static const QString kBad = QStringLiteral("\\/:*.?\"<>|");
    QString result = text;
    for (QChar &ch : result)
        if (kBad.contains(ch))
            ch = c;
    return result;
}

QString refusedFileNameText(const QString &what, const QString &name)
{
    return QStringLiteral("Имя файла ") + what + QStringLiteral(" \"") + name
           + QStringLiteral("\" отвергнуто: оно выводит за пределы папки проекта.");
}

} // namespace scada
