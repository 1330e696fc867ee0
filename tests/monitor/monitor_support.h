#pragma once
// Shared pieces of the monitor's tests: a clean monitor state and project files written into a temporary folder.
#include "monitor/project/ProjectGlobals.h"
#include "platform/Codec1251.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>

namespace scada::test {

class MonitorFixture : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    // Writes lines joined by CR LF in Windows-1251.
    QString write(const QString &name, const QStringList &lines)
    {
        const QString path = dir.filePath(name);
        writeFile(path, toCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return path;
    }
    QTemporaryDir dir;
};

} // namespace scada::test

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace scada::test {

// Copies the repository's default site into `folder`.
inline bool CopySite(const QString &folder)
{
    const QString site = sourcePath(QStringLiteral("site"));
    QDirIterator it(site, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = folder + QLatin1Char('/') + QDir(site).relativeFilePath(from);
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to))
            return false;
    }
    return true;
}

} // namespace scada::test
