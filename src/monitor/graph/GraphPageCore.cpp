/*
 * Keeps the graph page's state without widgets. It holds a ListModel of graph folders, with each
 * folder path in a row's first sub-item, a ListModel of the selected graph's channels, and a
 * GraphPageView that the page mirrors. Reading the list clears the selection. Selecting a row
 * loads the channel file, the property file and the picture path from that row's folder. Channel
 * edits only set Changed, and saveGraph writes both files. newGraph checks the name, makes a
 * folder, saves the graph and selects it; deleteGraph removes a row and, where allowed, its
 * folder. Notes from reading files accumulate until takeNotes.
 */
#include "monitor/graph/GraphPageCore.h"

#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "tags/FileTools.h"
#include "tags/ListEvents.h"

#include <QDir>
#include <QFileInfo>

namespace scada {

namespace {

QString folderFile(const QString &folder, const char *file)
{
    // Joins a folder and a file name. For example, "C:/sys/Chart/g1" with a file name gives
    // "C:/sys/Chart/g1/" followed by that name.
    return QDir(folder).filePath(QString::fromLatin1(file));
}

bool askYesNo(const QString &text)
{
    // Only Yes returns true. No, or any other answer, gives false.
    return Prompts::instance().message(PromptKind::Confirmation, text, {}, Yes | No) == Yes;
}

void say(const QString &text) { Prompts::instance().warning(text); }

// A folder the page deletes must be one of the graph folder's own.
bool insideFolder(const QString &folder, const QString &parent)
{
    // An empty canonical path, as when `parent` does not exist, refuses every folder.
    const QString p = QFileInfo(parent).canonicalFilePath();
    // Only the canonical path of the folder's parent directory is compared, so only direct
    // children pass. "C:/sys/Chart/g1" is accepted under "C:/sys/Chart", but "C:/sys/Chart/a/g1"
    // is not.
    return !p.isEmpty() && QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath() == p;
}

} // namespace

GraphPageCore::GraphPageCore()
{
    // Each graph row has a caption and two sub-items: the folder path and "-" in the window
    // column.
    graphs_.setColumns({QStringLiteral("График"), QStringLiteral("Папка"), QStringLiteral("Окно")});
    channels_.setColumns({QStringLiteral("Канал"), QStringLiteral("Адрес"), QStringLiteral("Тип"),
                                  QStringLiteral("Размерность"), QStringLiteral("Мин."), QStringLiteral("Макс."),
                                  QStringLiteral("Смещение"), QStringLiteral("Коэфф.")});
}

QString GraphPageCore::stateText() const
{
    return view_.Changed ? QStringLiteral("Выбранный график : [изменен!]") : QStringLiteral("Выбранный график :");
}

// Preview, Selected and the folder path are left alone, and callers clear them as they need.
void GraphPageCore::clearSelection()
{
    view_.ValueGraphList.clear();
    view_.Edit_NameGrapf.clear();
    channels_.clear();
}

void GraphPageCore::readGraphList(const QString &chartFolder)
{
    // While the flag is off, selectGraph ignores selection reports from the list being emptied and
    // refilled.
    graphListReady_ = false;
    graphs_.clear();
    view_.Selected = -1;
    view_.GraphButtons = false;
    std::vector<GraphFolderInfo> graphs;
    // When the folders cannot be listed, the list stays empty and nothing selected. The previous
    // name, properties, channels and preview are kept as they were.
    if (!ListGraphFolders(chartFolder, &graphs)) {
        graphListReady_ = true;
        return;
    }
    for (const GraphFolderInfo &g : graphs) {
        // Each folder's notes are added to `notes_` for the page to take through takeNotes.
        notes_ << g.notes;
        ListRow row;
        row.Caption = g.name;
        row.ImageIndex = kGraphIcon;
        row.SubItems = {g.folder, QStringLiteral("-")};
        graphs_.add(row);
    }
    clearSelection();
    view_.Preview.clear();
    graphListReady_ = true;
}

void GraphPageCore::loadSelected(const QString &folder)
{
    // A graph just read from disk is unchanged.
    view_.Changed = false;
    // A graph without its files shows none of the previous graph's channels or properties.
    channels_.clear();
    view_.ValueGraphList.clear();
    const QString lst = folderFile(folder, graphfile::kChannels);
    // A missing channel file leaves the channel list empty.
    if (QFileInfo::exists(lst))
        LoadListViewLVF(channels_, lst);
    view_.ValueGraphList.load(folderFile(folder, graphfile::kProps), &notes_);
    // Place is overwritten with the folder actually read, whatever the property file says.
    view_.ValueGraphList.set(graphkey::Place, folder);
    // The shown name comes from the property file, not from the list row's caption.
    view_.Edit_NameGrapf = view_.ValueGraphList.value(graphkey::Name);
    const QString jpg = folderFile(folder, graphfile::kPicture);
    view_.Preview = QFileInfo::exists(jpg) ? jpg : QString();
    view_.GraphButtons = true;
}

bool GraphPageCore::selectGraph(int row, const QDateTime &now)
{
    // An out-of-range row, or a list being rebuilt, returns true without changing anything.
    if (!graphListReady_ || row < 0 || row >= graphs_.count())
        return true;
    if (view_.Changed) {
        const int answer = Prompts::instance().message(
            PromptKind::Confirmation, QStringLiteral("    Выбранный график был изменен! Сохранить изменения ?   "),
            {}, Yes | No | Cancel);
        // On Cancel, Selected and the loaded graph stay as they were, and the page puts the list
        // selection back on that row. No discards the edits, because loadSelected reloads from
        // disk.
        if (answer == Cancel)
            return false;
        if (answer == Yes)
            saveGraph(now);
    }
    view_.Selected = row;
    // The folder comes from the row's first sub-item, and value(0) gives an empty string if the
    // row has none.
    view_.Edit_PathGrapf = graphs_.item(row).SubItems.value(0);
    // When the folder is missing, only GraphButtons is switched off and the other fields keep
    // their previous values.
    if (QFileInfo(view_.Edit_PathGrapf).isDir())
        loadSelected(view_.Edit_PathGrapf);
    else
        view_.GraphButtons = false;
    return true;
}

void GraphPageCore::saveGraph(const QDateTime &now)
{
    // Changed, the change time and the channel count are updated in memory even when there is no
    // folder to write to. For example, three channels set Channels to "3".
    view_.Changed = false;
    view_.ValueGraphList.set(graphkey::Changed, formatPointTime(now));
    view_.ValueGraphList.set(graphkey::Channels, QString::number(channels_.count()));
    if (view_.Edit_PathGrapf.isEmpty() || !QFileInfo(view_.Edit_PathGrapf).isDir())
        return;
    QString error;
    // Each file is reported separately, so a failed channel write still lets the property file be
    // written.
    if (!SaveListViewLVF(channels_, folderFile(view_.Edit_PathGrapf, graphfile::kChannels), &error))
        Prompts::instance().error(folderFile(view_.Edit_PathGrapf, graphfile::kChannels) + QStringLiteral(": ") + error);
    if (!view_.ValueGraphList.save(folderFile(view_.Edit_PathGrapf, graphfile::kProps), &error))
        Prompts::instance().error(folderFile(view_.Edit_PathGrapf, graphfile::kProps) + QStringLiteral(": ") + error);
}

void GraphPageCore::deleteGraph(const QString &chartFolder)
{
    // While the flag is off, selection reports caused by removing the row are ignored.
    graphListReady_ = false;
    // The folder path is cleared whatever the answer, even when no row was selected.
    view_.Edit_PathGrapf.clear();
    if (view_.Selected >= 0 && view_.Selected < graphs_.count()) {
        // The row is copied, so its caption and folder are still available after removal.
        const ListRow row = graphs_.item(view_.Selected);
        if (askYesNo(QStringLiteral("Удалить график : ( ") + row.Caption + QStringLiteral(" ) из списка ?"))) {
            graphs_.remove(view_.Selected);
            const QString folder = row.SubItems.value(0);
            // The folder is deleted only when it exists and its parent is the chart folder.
            // Otherwise, only the list row goes.
            if (QFileInfo(folder).isDir() && insideFolder(folder, chartFolder))
                DelDir(folder);
            view_.Preview.clear();
            clearSelection();
            view_.Selected = -1;
            view_.GraphButtons = false;
            view_.Changed = false;
        }
    }
    graphListReady_ = true;
}

bool GraphPageCore::newGraph(const QString &systemFolder, const QString &name, Fill fill, const ListModel *userList,
                             const QDateTime &now)
{
    // On any failure below, the folder path stays empty.
    view_.Edit_PathGrapf.clear();
    // Names are compared exactly with QString ==, so a case difference counts as a new name.
    for (const ListRow &r : graphs_.items())
        if (r.Caption == name) {
            say(QStringLiteral("График ") + name + QStringLiteral(" уже существует. Измените название."));
            return false;
        }
    if (!QFileInfo(systemFolder).isDir()) {
        say(QStringLiteral("Системная папка ") + systemFolder
            + QStringLiteral(" отсутствует. Дальнейшие действия невозможны."));
        return false;
    }
    // The system folder exists at this point, so mkpath only has to create "Chart" itself.
    const QString chart = QDir(systemFolder).filePath(QStringLiteral("Chart"));
    if (!QFileInfo(chart).isDir()) {
        say(QStringLiteral("Системная папка ") + chart + QStringLiteral(" отсутствует. (будет создана)."));
        if (!QDir().mkpath(chart)) {
            say(QStringLiteral("Папка: ") + chart + QStringLiteral(" не может быть создана. Дальнейшие действия невозможны."));
            return false;
        }
    }
    QString why;
    const QString folderName = GraphFolderName(name, &why);
    // GraphFolderName returns an empty folder name when it refuses the graph name, and `why` holds
    // the message shown.
    if (folderName.isEmpty()) {
        say(why);
        return false;
    }
    const QString folder = QDir(chart).filePath(folderName);
    // This refuses a folder that already exists, for example one that another name turned into the
    // same folder name.
    if (QFileInfo::exists(folder)) {
        say(QStringLiteral("Имя папки для сохранения графика [") + folderName + QStringLiteral("]")
            + QStringLiteral(" образована из названия (") + name + QStringLiteral(")")
            + QStringLiteral(" и уже существует.") + QStringLiteral("\n\r")
            + QStringLiteral("Измените название графика так, чтобы не было совпадений."));
        return false;
    }
    if (!QDir().mkdir(folder)) {
        say(QStringLiteral("Папка: ") + folder + QStringLiteral(" не может быть создана. Дальнейшие действия невозможны."));
        return false;
    }
    view_.Edit_PathGrapf = folder;
    view_.Edit_NameGrapf = name;
    view_.ValueGraphList.clear();
    view_.ValueGraphList.set(graphkey::Name, name);
    view_.ValueGraphList.set(graphkey::Created, formatPointTime(now));
    view_.ValueGraphList.set(graphkey::Changed, QString());
    // This is the previous channel list's count, because the list is cleared only below. saveGraph
    // recounts it after filling.
    view_.ValueGraphList.set(graphkey::Channels, QString::number(channels_.count()));
    view_.ValueGraphList.set(graphkey::Place, folder);
    channels_.clear();
    // With a null list or Fill::None, the graph starts with no channels. Fill::All copies every
    // row, and Fill::Checked copies only the checked ones.
    if (userList && fill != Fill::None)
        for (int i = 0; i < userList->count(); ++i)
            if (fill == Fill::All || userList->item(i).Checked)
                MOVChenGr(channels_, *userList, i);
    // saveGraph resets Changed to false and writes both files, provided the folder exists.
    view_.Changed = true;
    saveGraph(now);
    view_.Preview.clear();
    ListRow row;
    row.Caption = name;
    row.ImageIndex = kGraphIcon;
    row.SubItems = {folder, QStringLiteral("-")};
    // add returns the new row's index. With Changed now false, selectGraph asks no question and
    // loads the graph from the files just written.
    const int at = graphs_.add(row);
    selectGraph(at, now);
    return true;
}

void GraphPageCore::markChanged() { view_.Changed = true; }

void GraphPageCore::moveChannelUp(int row)
{
    // For example, with three channels, row 0 is refused, while row 2 swaps with row 1 and the
    // focus moves to row 1.
    if (channels_.count() < 2 || row < 1 || row >= channels_.count())
        return;
    ExchangeListItems(channels_, row, row - 1);
    channels_.setFocused(row - 1);
    markChanged();
}

void GraphPageCore::moveChannelDown(int row)
{
    // The last row cannot move down, so with three channels only rows 0 and 1 are accepted.
    if (channels_.count() < 2 || row < 0 || row >= channels_.count() - 1)
        return;
    ExchangeListItems(channels_, row, row + 1);
    channels_.setFocused(row + 1);
    markChanged();
}

void GraphPageCore::deleteChannel(int row)
{
    if (row < 0 || row >= channels_.count())
        return;
    // The question names the channel by its caption, and No leaves the graph unchanged.
    if (!askYesNo(QStringLiteral("Удалить канал : ( ") + channels_.item(row).Caption +
                  QStringLiteral(" ) из списка ?")))
        return;
    channels_.remove(row);
    markChanged();
}

void GraphPageCore::deleteAllChannels()
{
    // With no channels, no question is asked.
    if (channels_.count() == 0 || !askYesNo(QStringLiteral("Удалить все каналы из списка ?")))
        return;
    channels_.clear();
    markChanged();
}

void GraphPageCore::addCheckedChannels(const ListModel &userList)
{
    // With no graph selected or made, as shown by an empty name, nothing is added and nothing is
    // marked changed.
    if (view_.Edit_NameGrapf.isEmpty())
        return;
    // Checked rows are appended in the user list's order through MOVChenGr.
    for (int i = 0; i < userList.count(); ++i)
        if (userList.item(i).Checked)
            MOVChenGr(channels_, userList, i);
    // The graph is marked changed even when no row was checked.
    markChanged();
}

void GraphPageCore::addChannel(const ListModel &userList, int userRow)
{
    // A row outside the user list, such as -1 when nothing has focus, adds nothing.
    if (view_.Edit_NameGrapf.isEmpty() || userRow < 0 || userRow >= userList.count())
        return;
    MOVChenGr(channels_, userList, userRow);
    markChanged();
}

} // namespace scada
