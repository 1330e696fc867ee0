#pragma once
// Exports of the journal lists and of the operator-list viewer: the rows as TAB-separated text lines, an HTML
// table or CSV, chosen by the file's extension.
#include "tags/ListView.h"

#include <QString>

namespace scada {

// Caption and the first `subItems` sub-items of every row, joined by TAB, one line per row (CR LF); a cell the row
// lacks is empty.
QString JournalLines(const ListModel &list, int subItems);
// HTML for ".htm" and ".html" (titled `title`), CSV for ".csv" when csv is allowed, the text lines otherwise.
bool ExportJournal(const ListModel &list, const QString &fileName, int subItems, const QString &title, bool csv);
// The file an export writes, from the name given in the save dialog and the filter entry chosen there. The format
// goes by the extension, so a type ("Текстовый файл (*.txt)", "HTML-документ (*.htm)", "Excel-документ (*.csv)")
// gives a name that has none of its own extensions the type's (".htm" and ".html" are both HTML): the type decides
// format and extension. With "Все файлы" or no entry the name is kept, ".txt" added when it has no extension.
QString ExportFileForType(const QString &file, const QString &filterEntry);
// The monitor's export save dialog: `title`, the default name `name` in the program folder, the text, HTML, CSV and
// all-files entries; the file as ExportFileForType makes it. Empty when cancelled.
QString AskExportFile(const QString &title, const QString &name);

} // namespace scada
