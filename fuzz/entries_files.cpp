/*
 * Gives the process one temporary folder and writes each fuzz input there as a named file.
 */
#include "entries_files.h"

#include <QFile>
#include <QTemporaryDir>

namespace scada::fuzz {

QString fuzzFolder()
{
    // Static: every run shares one folder.
    static QTemporaryDir dir;
    return dir.path();
}

QString fuzzFile(const QString &name, const QByteArray &bytes)
{
    const QString path = fuzzFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fault();
    f.write(bytes);
    return path;
}

} // namespace scada::fuzz
