/*
 * Keeps the operator-journal viewer's state: a list model with the journal's columns, the project
 * and station texts, and the current sort column and direction. showCopy fills the list, and
 * sortByColumn reorders it using the sort state kept between calls. exportTo writes the rows in
 * the format the filter entry picks, and openList replaces them with a stored list file.
 */
#include "monitor/journal/OperListViewer.h"

#include "monitor/journal/JournalExport.h"
#include "monitor/journal/OperJournal.h"
#include "platform/Diagnostics.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "tags/StationTable.h"

namespace scada {

OperListViewer::OperListViewer() { list_.setColumns(OperJournal::Columns()); }

// The rows are moved in, and they replace whatever the list held before.
void OperListViewer::showCopy(std::vector<ListRow> journal, const QString &project, const QString &station)
{
    list_.setRows(std::move(journal));
    view_.Edit_nProject = project;
    view_.CBoxPLC = station;
}

void OperListViewer::sortByColumn(int column)
{
    SetCurrent("FormOperList", "ListViewOperatorColumnClick");
    // sort_ remembers the last column and direction, so the click decides the new order;
    // SortJournalList then reorders the rows in place.
    sort_.click(column);
    SortJournalList(list_, sort_.column, sort_.dir);
}

QString OperListViewer::exportFilter()
{
    return QStringLiteral("Текстовый файл (*.txt);;HTML-документ (*.htm);;Все файлы (*)");
}

bool OperListViewer::exportTo(const QString &fileName, const QString &filterEntry)
{
    SetCurrent("FormOperList", "ButExportOperListClick");
    // An empty list or an empty file name (a cancelled dialog) writes nothing and shows no
    // message; only a failed write warns.
    if (list_.isEmpty() || fileName.isEmpty())
        return false;
    const QString file = ExportFileForType(fileName, filterEntry);
    if (ExportJournal(list_, file, kExportSubItems, view_.Edit_nProject, false))
        return true;
    Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл не записан: ") + file);
    return false;
}

LvfStatus OperListViewer::openList(const QString &fileName)
{
    SetCurrent("FormOperList", "SpBut_OpenListClick");
    // An empty name is reported as Missing, and the current rows are left untouched.
    if (fileName.isEmpty())
        return LvfStatus::Missing;
    return LoadListViewLVF(list_, fileName);
}

QString OperListViewer::openFolder()
{
    // With no system path set, an empty string is returned instead of a folder.
    if (PathSystem.isEmpty())
        return {};
    return findPath(PathARC, QStringLiteral("List")) + QLatin1Char('/');
}

} // namespace scada
