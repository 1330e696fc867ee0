#pragma once
// Shared pieces of the monitor's tests: a clean monitor state, project files written into a temporary folder and a
// copy of the default site.
#include "monitor/project/ProjectGlobals.h"
#include "platform/Codec1251.h"
#include "platform/Paths.h"
#include "plc/manager/NetConfig.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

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
    // The default site copied into the folder, as the monitor meets it at start-up: the tag tables loaded, the path
    // globals on the copy, and the station table filled from its network configuration, as the PLC manager fills it
    // first. Call under ASSERT_NO_FATAL_FAILURE.
    void useSiteCopy()
    {
        ASSERT_TRUE(LoadTagTables(nullptr));
        ASSERT_TRUE(CopySite(dir.path()));
        SetPathGlobals(dir.path());
        LoadNetConfig(findPath(PathProject, QStringLiteral("NETCONFIG.CFG")));
    }
    QTemporaryDir dir;
};

} // namespace scada::test
