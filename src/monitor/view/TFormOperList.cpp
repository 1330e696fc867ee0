/*
 * Builds the operator-list window over an OperListViewer core. The core's model reaches the tree
 * view through an IconListProxy, and a click on a header sorts the core rather than the view.
 * showCopy hands a journal copy to the core, copies the core's project and station texts into the
 * two read-only fields, and raises the window. The export and open keys ask for a file through
 * Prompts and pass it to the core. The close key only hides the window.
 */
#include "monitor/view/TFormOperList.h"

#include "monitor/view/ListViews.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Prompts.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"
#include "tags/StationTable.h"
#include "platform/WindowGeometry.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

TFormOperList *FormOperList = nullptr;

TFormOperList::TFormOperList(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormOperList"));
    setWindowTitle(OperListViewer::caption());
    resize(1400, 800);
    // The proxy gets its source before the view is built on it.
    view_.setSourceModel(core_.model());
    ListViewOperator = MakeListView("ListViewOperator", &view_);
    ListViewOperator->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewOperator->header()->setSectionsClickable(true);
    // The header click goes to core_.sortByColumn, so the order is kept in the core's model and
    // not in a view-side sort.
    connect(ListViewOperator->header(), &QHeaderView::sectionClicked, this,
            guarded(ListViewOperator->header(), [this](int c) { core_.sortByColumn(c); }));

    Edit_nProject = makeNamed<QLineEdit>("Edit_nProject");
    CBoxPLC = makeNamed<QLineEdit>("CBoxPLC");
    // Both fields are read-only because they only display what showCopy reads back from the core.
    Edit_nProject->setReadOnly(true);
    CBoxPLC->setReadOnly(true);
    ButExportOperList = makeNamed<QPushButton>("ButExportOperList", QStringLiteral("Экспорт"));
    SpBut_OpenList = makeNamed<QPushButton>("SpBut_OpenList", QStringLiteral("Открыть"));
    SpBut_OpenList->setToolTip(QStringLiteral("Открыть список "));
    SpBut_SaveList = makeNamed<QPushButton>("SpBut_SaveList", QStringLiteral("Сохранить список"));
    // The save key is laid out but hidden, and no handler is connected to it.
    SpBut_SaveList->hide();
    connect(ButExportOperList, &QPushButton::clicked, this,
            guarded(ButExportOperList, this, &TFormOperList::ButExportOperListClick));
    connect(SpBut_OpenList, &QPushButton::clicked, this,
            guarded(SpBut_OpenList, this, &TFormOperList::SpBut_OpenListClick));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Проект:")));
    top->addWidget(Edit_nProject, 1);
    top->addWidget(new QLabel(QStringLiteral("Станция:")));
    top->addWidget(CBoxPLC, 1);
    top->addWidget(SpBut_OpenList);
    top->addWidget(SpBut_SaveList);
    top->addWidget(ButExportOperList);
    // A key of its own: without a window manager the window has no other way to be closed.
    SpButClose = makeNamed<QPushButton>("SpButClose", QStringLiteral("Закрыть"));
    connect(SpButClose, &QPushButton::clicked, this, guarded(SpButClose, [this] {
                SetLastAction(SpButClose);
                hide();
            }));
    top->addWidget(SpButClose);
    auto *root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(ListViewOperator, 1);
}

TFormOperList::~TFormOperList() = default;

void TFormOperList::showCopy(std::vector<ListRow> journal, const QString &project, const QString &station)
{
    core_.showCopy(std::move(journal), project, station);
    // The texts are taken from the core after its showCopy has run, not from the arguments.
    setChangedText(Edit_nProject, core_.view().Edit_nProject);
    setChangedText(CBoxPLC, core_.view().CBoxPLC);
    BringToFront(this);
}

void TFormOperList::ButExportOperListClick()
{
    SetLastAction(ButExportOperList);
    // With an empty journal the save dialog is never opened.
    if (core_.ListViewOperator().isEmpty())
        return;
    const Prompts::SaveChoice c = Prompts::instance().saveFile(
        QStringLiteral(" Файл экспорта "), PathExe + QStringLiteral("OpList_"), OperListViewer::exportFilter());
    // An empty file name leaves nothing to export.
    if (c.file.isEmpty())
        return;
    core_.exportTo(c.file, c.filter);
}

void TFormOperList::SpBut_OpenListClick()
{
    SetLastAction(SpBut_OpenList);
    const QString file = Prompts::instance().openFileName(QStringLiteral(" Открыть список Оператора "),
                                                          OperListViewer::openFolder(),
                                                          QStringLiteral("Файл списка  (*.lst);;Все файлы (*)"));
    // The file name goes to the core even when it is empty, and openList decides what that means.
    core_.openList(file);
}

} // namespace scada
