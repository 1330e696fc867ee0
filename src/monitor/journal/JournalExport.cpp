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
    if (csv && suffix == QLatin1String("csv"))
        return ListViewToCSV(list, fileName);
    return WriteExportText(fileName, JournalLines(list, subItems));
}

QString AskExportFile(const QString &title, const QString &name)
{
    QString file = Prompts::instance().saveFileName(
        title, PathExe + name,
        QStringLiteral("Текстовый файл (*.txt);;HTML-документ (*.htm);;Excel-документ (*.csv);;Все файлы (*)"));
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    return file;
}

} // namespace scada
