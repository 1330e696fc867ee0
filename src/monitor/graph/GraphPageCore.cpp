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
    return QDir(folder).filePath(QString::fromLatin1(file));
}

bool askYesNo(const QString &text)
{
    return Prompts::instance().message(PromptKind::Confirmation, text, {}, Yes | No) == Yes;
}

void say(const QString &text) { Prompts::instance().warning(text); }

// A folder the page deletes must be one of the graph folder's own.
bool insideFolder(const QString &folder, const QString &parent)
{
    const QString p = QFileInfo(parent).canonicalFilePath();
    return !p.isEmpty() && QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath() == p;
}

} // namespace

GraphPageCore::GraphPageCore()
{
    ListGraphView.setColumns({QStringLiteral("График"), QStringLiteral("Папка"), QStringLiteral("Окно")});
    ListViewChenGraph.setColumns({QStringLiteral("Канал"), QStringLiteral("Адрес"), QStringLiteral("Тип"),
                                  QStringLiteral("Размерность"), QStringLiteral("Мин."), QStringLiteral("Макс."),
                                  QStringLiteral("Смещение"), QStringLiteral("Коэфф.")});
}

QString GraphPageCore::stateText() const
{
    return Changed ? QStringLiteral("Выбранный график : [изменен!]") : QStringLiteral("Выбранный график :");
}

void GraphPageCore::clearSelection()
{
    ValueGraphList.clear();
    Edit_NameGrapf.clear();
    ListViewChenGraph.clear();
}

void GraphPageCore::Key_OpenGraphListClick(const QString &chartFolder)
{
    GraphListReady = false;
    ListGraphView.clear();
    Selected = -1;
    GraphButtons = false;
    std::vector<GraphFolderInfo> graphs;
    if (!ListGraphFolders(chartFolder, &graphs)) {
        GraphListReady = true;
        return;
    }
    for (const GraphFolderInfo &g : graphs) {
        notes_ << g.notes;
        ListRow row;
        row.Caption = g.name;
        row.ImageIndex = kGraphIcon;
        row.SubItems = {g.folder, QStringLiteral("-")};
        ListGraphView.add(row);
    }
    clearSelection();
    Preview.clear();
    GraphListReady = true;
}

void GraphPageCore::loadSelected(const QString &folder)
{
    Changed = false;
    // A graph without its files shows none of the previous graph's channels or properties.
    ListViewChenGraph.clear();
    ValueGraphList.clear();
    const QString lst = folderFile(folder, graphfile::kChannels);
    if (QFileInfo::exists(lst))
        LoadListViewLVF(ListViewChenGraph, lst);
    ValueGraphList.load(folderFile(folder, graphfile::kProps), &notes_);
    ValueGraphList.set(graphkey::Place, folder);
    Edit_NameGrapf = ValueGraphList.value(graphkey::Name);
    const QString jpg = folderFile(folder, graphfile::kPicture);
    Preview = QFileInfo::exists(jpg) ? jpg : QString();
    GraphButtons = true;
}

bool GraphPageCore::ListGraphViewSelectItem(int row, const QDateTime &now)
{
    if (!GraphListReady || row < 0 || row >= ListGraphView.count())
        return true;
    if (Changed) {
        const int answer = Prompts::instance().message(
            PromptKind::Confirmation, QStringLiteral("    Выбранный график был изменен! Сохранить изменения ?   "),
            {}, Yes | No | Cancel);
        if (answer == Cancel)
            return false;
        if (answer == Yes)
            SpBut_SaveListGrClick(now);
    }
    Selected = row;
    Edit_PathGrapf = ListGraphView.item(row).SubItems.value(0);
    if (QFileInfo(Edit_PathGrapf).isDir())
        loadSelected(Edit_PathGrapf);
    else
        GraphButtons = false;
    return true;
}

void GraphPageCore::SpBut_SaveListGrClick(const QDateTime &now)
{
    Changed = false;
    ValueGraphList.set(graphkey::Changed, formatPointTime(now));
    ValueGraphList.set(graphkey::Channels, QString::number(ListViewChenGraph.count()));
    if (Edit_PathGrapf.isEmpty() || !QFileInfo(Edit_PathGrapf).isDir())
        return;
    QString error;
    if (!SaveListViewLVF(ListViewChenGraph, folderFile(Edit_PathGrapf, graphfile::kChannels), &error))
        Prompts::instance().error(folderFile(Edit_PathGrapf, graphfile::kChannels) + QStringLiteral(": ") + error);
    if (!ValueGraphList.save(folderFile(Edit_PathGrapf, graphfile::kProps), &error))
        Prompts::instance().error(folderFile(Edit_PathGrapf, graphfile::kProps) + QStringLiteral(": ") + error);
}

void GraphPageCore::Key_Plot_DelClick(const QString &chartFolder)
{
    GraphListReady = false;
    Edit_PathGrapf.clear();
    if (Selected >= 0 && Selected < ListGraphView.count()) {
        const ListRow row = ListGraphView.item(Selected);
        if (askYesNo(QStringLiteral("Удалить график : ( ") + row.Caption + QStringLiteral(" ) из списка ?"))) {
            ListGraphView.remove(Selected);
            const QString folder = row.SubItems.value(0);
            if (QFileInfo(folder).isDir() && insideFolder(folder, chartFolder))
                DelDir(folder);
            Preview.clear();
            clearSelection();
            Selected = -1;
            GraphButtons = false;
            Changed = false;
        }
    }
    GraphListReady = true;
}

bool GraphPageCore::NewGraph(const QString &systemFolder, const QString &name, Fill fill, const ListModel *userList,
                             const QDateTime &now)
{
    Edit_PathGrapf.clear();
    for (const ListRow &r : ListGraphView.items())
        if (r.Caption == name) {
            say(QStringLiteral("График ") + name + QStringLiteral(" уже существует. Измените название."));
            return false;
        }
    if (!QFileInfo(systemFolder).isDir()) {
        say(QStringLiteral("Системная папка ") + systemFolder
            + QStringLiteral(" отсутствует. Дальнейшие действия невозможны."));
        return false;
    }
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
    if (folderName.isEmpty()) {
        say(why);
        return false;
    }
    const QString folder = QDir(chart).filePath(folderName);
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
    Edit_PathGrapf = folder;
    Edit_NameGrapf = name;
    ValueGraphList.clear();
    ValueGraphList.set(graphkey::Name, name);
    ValueGraphList.set(graphkey::Created, formatPointTime(now));
    ValueGraphList.set(graphkey::Changed, QString());
    ValueGraphList.set(graphkey::Channels, QString::number(ListViewChenGraph.count()));
    ValueGraphList.set(graphkey::Place, folder);
    ListViewChenGraph.clear();
    if (userList && fill != Fill::None)
        for (int i = 0; i < userList->count(); ++i)
            if (fill == Fill::All || userList->item(i).Checked)
                MOVChenGr(ListViewChenGraph, *userList, i);
    Changed = true;
    SpBut_SaveListGrClick(now);
    Preview.clear();
    ListRow row;
    row.Caption = name;
    row.ImageIndex = kGraphIcon;
    row.SubItems = {folder, QStringLiteral("-")};
    const int at = ListGraphView.add(row);
    ListGraphViewSelectItem(at, now);
    return true;
}

void GraphPageCore::markChanged() { Changed = true; }

void GraphPageCore::SpBut_UpListGrClick(int row)
{
    if (ListViewChenGraph.count() < 2 || row < 1 || row >= ListViewChenGraph.count())
        return;
    ExchangeListItems(ListViewChenGraph, row, row - 1);
    ListViewChenGraph.setFocused(row - 1);
    markChanged();
}

void GraphPageCore::SpBut_DnListGrClick(int row)
{
    if (ListViewChenGraph.count() < 2 || row < 0 || row >= ListViewChenGraph.count() - 1)
        return;
    ExchangeListItems(ListViewChenGraph, row, row + 1);
    ListViewChenGraph.setFocused(row + 1);
    markChanged();
}

void GraphPageCore::SpBut_DelGrClick(int row)
{
    if (row < 0 || row >= ListViewChenGraph.count())
        return;
    if (!askYesNo(QStringLiteral("Удалить канал : ( ") + ListViewChenGraph.item(row).Caption +
                  QStringLiteral(" ) из списка ?")))
        return;
    ListViewChenGraph.remove(row);
    markChanged();
}

void GraphPageCore::SpBut_DelAllGrClick()
{
    if (ListViewChenGraph.count() == 0 || !askYesNo(QStringLiteral("Удалить все каналы из списка ?")))
        return;
    ListViewChenGraph.clear();
    markChanged();
}

void GraphPageCore::SpBut_AddAllChenGrClick(const ListModel &userList)
{
    if (Edit_NameGrapf.isEmpty())
        return;
    for (int i = 0; i < userList.count(); ++i)
        if (userList.item(i).Checked)
            MOVChenGr(ListViewChenGraph, userList, i);
    markChanged();
}

void GraphPageCore::SpBut_AddChenGrClick(const ListModel &userList, int userRow)
{
    if (Edit_NameGrapf.isEmpty() || userRow < 0 || userRow >= userList.count())
        return;
    MOVChenGr(ListViewChenGraph, userList, userRow);
    markChanged();
}

} // namespace scada
