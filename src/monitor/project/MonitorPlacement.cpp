/*
 * Reads and writes window placement kept in INI files. The first window's rectangle comes from a
 * SCREEN section when the file exists, otherwise from one of two fixed choices picked by screen
 * height. The tag view window's rectangle, visibility and two check flags are read from its
 * ViewTegForm section and written back to it. Reading and writing both require the file to be an
 * existing regular file; when it is not, they return false and create nothing.
 */
#include "monitor/project/MonitorPlacement.h"

#include "platform/IniFile.h"
#include "platform/WindowGeometry.h"

#include <QFileInfo>

namespace scada {

QRect InitialPlacement(const QString &viewTegIni, QSize screen)
{
    if (QFileInfo(viewTegIni).isFile()) {
        const IniFile ini(viewTegIni);
        const QString s = QStringLiteral("SCREEN");
        return StoredRect(ini.readInteger(s, QStringLiteral("X"), 100), ini.readInteger(s, QStringLiteral("Y"), 63),
                          ini.readInteger(s, QStringLiteral("W"), 1279), ini.readInteger(s, QStringLiteral("H"), 932));
    }
    // A 1920×1080 screen gives (1, 63, 1279, 932); a 1366×768 screen gives (1, 45, 1366, 750).
    if (screen.height() > 1000)
        return QRect(1, 63, 1279, 932);
    return QRect(1, 45, screen.width(), 750);
}

bool ReadViewTegPlacement(const QString &file, ViewTegPlacement &p, QStringList *notes)
{
    if (!QFileInfo(file).isFile())
        return false;
    const IniFile ini(file);
    if (notes)
        *notes << ini.notes();
    const QString s = QStringLiteral("ViewTegForm");
    // The defaults are p's current values, so absent keys leave the rectangle and visibility as
    // they were. The two check flags fall back to false instead.
    const int left = ini.readInteger(s, QStringLiteral("Left"), p.geometry.left());
    const int top = ini.readInteger(s, QStringLiteral("Top"), p.geometry.top());
    const int height = ini.readInteger(s, QStringLiteral("Height"), p.geometry.height());
    const int width = ini.readInteger(s, QStringLiteral("Width"), p.geometry.width());
    p.geometry = StoredRect(left, top, width, height);
    p.visible = ini.readBool(s, QStringLiteral("Visible"), p.visible);
    p.checkListEv = ini.readBool(s, QStringLiteral("CheckListEv"), false);
    p.checkMail = ini.readBool(s, QStringLiteral("CheckMail"), false);
    return true;
}

bool WriteViewTegPlacement(const QString &file, const ViewTegPlacement &p)
{
    if (!QFileInfo(file).isFile())
        return false;
    IniFile ini(file);
    const QString s = QStringLiteral("ViewTegForm");
    ini.writeInteger(s, QStringLiteral("Left"), p.geometry.left());
    ini.writeInteger(s, QStringLiteral("Top"), p.geometry.top());
    ini.writeInteger(s, QStringLiteral("Height"), p.geometry.height());
    ini.writeInteger(s, QStringLiteral("Width"), p.geometry.width());
    ini.writeBool(s, QStringLiteral("Visible"), p.visible);
    ini.writeBool(s, QStringLiteral("CheckListEv"), p.checkListEv);
    ini.writeBool(s, QStringLiteral("CheckMail"), p.checkMail);
    // The result of save is returned as the outcome of the write.
    return ini.save();
}

} // namespace scada
