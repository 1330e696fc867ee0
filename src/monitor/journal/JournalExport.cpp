/*
 * Writes a journal list to a file whose format follows the file's extension, and turns a
 * save-dialog name and chosen filter into that file name. ExportJournal picks HTML, CSV or the
 * TAB-separated lines that JournalLines builds. AskExportFile runs the dialog and passes its
 * answer through ExportFileForType, so the type chosen there sets the extension, and through it
 * the format.
 */
#include "monitor/journal/JournalExport.h"

#include "platform/Prompts.h"
#include "tags/StationTable.h"

#include <QFileInfo>
#include <QStringList>

namespace scada {

QString JournalLines(const ListModel &list, int subItems)
{
    QString text;
    for (const ListRow &r : list.items()) {
        QStringList f{r.Caption};
        for (int k = 0; k < subItems; ++k)
            f.append(r.SubItems.value(k));
        text += TextExportLine(f);
    }
    return text;
}

bool ExportJournal(const ListModel &list, const QString &fileName, int subItems, const QString &title, bool csv)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return ListViewToHTML(list, fileName, title, false);
    // CSV is taken only when the caller allows it; otherwise a ".csv" name gets the text lines.
    if (csv && suffix == QLatin1String("csv"))
        return ListViewToCSV(list, fileName);
    return WriteExportText(fileName, JournalLines(list, subItems));
}

QString ExportFileForType(const QString &file, const QString &filterEntry)
{
    if (file.isEmpty())
        return file;
    // The entry's patterns: "Текстовый файл (*.txt)" gives "txt"; "*" is every file.
    QStringList exts;
    const qsizetype open = filterEntry.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filterEntry.lastIndexOf(QLatin1Char(')'));
    // No parentheses, or a ")" before the last "(", means the entry names no patterns, so it
    // counts as every file.
    bool anyFile = open < 0 || close < open;
    if (!anyFile) {
        for (const QString &pattern : filterEntry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
                anyFile = true;
            else if (pattern.startsWith(QLatin1String("*.")))
                exts << pattern.mid(2).toLower();
        }
    }
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (anyFile || exts.isEmpty())
        return suffix.isEmpty() ? file + QStringLiteral(".txt") : file;
    // With "*.htm" chosen, a name already ending in ".html" is kept instead of getting ".htm"
    // added.
    if (exts.contains(QLatin1String("htm")) && !exts.contains(QLatin1String("html")))
        exts << QStringLiteral("html");
    // With "*.htm" chosen, "report.txt" becomes "report.txt.htm": an extension that is not of the
    // type is kept, and the type's first extension is appended.
    return exts.contains(suffix) ? file : file + QLatin1Char('.') + exts.first();
}

QString AskExportFile(const QString &title, const QString &name)
{
    const Prompts::SaveChoice c = Prompts::instance().saveFile(
        title, PathExe + name,
        QStringLiteral("Текстовый файл (*.txt);;HTML-документ (*.htm);;Excel-документ (*.csv);;Все файлы (*)"));
    return ExportFileForType(c.file, c.filter);
}

} // namespace scada
