/*
 * Shows an event archive as a thin view over ArcEventsCore, which searches, loads, sorts and
 * exports. The core's event model reaches the list through the Colors proxy, which colours each
 * row by its icon. The two timers run only while the core switches them on, each tick calling back
 * into the core. Every change the core reports is redrawn through apply, and the buttons and
 * combos call core methods directly. The day list is the only control whose state the window
 * writes back, and filling_ keeps the list's own refills from being sent back.
 */
#include "monitor/view/TARC_Events_Form.h"

#include "monitor/view/ListViews.h"
#include "monitor/view/MonitorIcons.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Prompts.h"
#include "platform/widgets/Named.h"
#include "platform/WindowGeometry.h"
#include "platform/widgets/ApplyChanged.h"
#include "tags/StationTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

TARC_Events_Form *ARC_Events_Form = nullptr;

// All cells of a row take the colour chosen by the icon number in column 0, so a row is coloured
// as a whole. An invalid colour returns an empty QVariant, which leaves the default background.
// Column 0 also draws its icon from the same image index, and every other role passes through
// unchanged.
QVariant TARC_Events_Form::Colors::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole) {
        const int icon = QIdentityProxyModel::data(index.siblingAtColumn(0), ListModel::ImageIndexRole).toInt();
        const QColor c = ArcEventRowColor(icon);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    if (role == Qt::DisplayRole && index.column() == 0)
        return QString::number(index.row()); // the caption is the row's position as drawn
    if (role == Qt::DecorationRole && index.column() == 0)
        return ProjectTreeIcon(QIdentityProxyModel::data(index, ListModel::ImageIndexRole).toInt());
    return QIdentityProxyModel::data(index, role);
}

TARC_Events_Form::TARC_Events_Form(QWidget *parent) : QWidget(parent, Qt::Window), core_(link_)
{
    setObjectName(QStringLiteral("ARC_Events_Form"));
    setWindowTitle(ArcEventsCore::caption());
    resize(1200, 700);
    colors_.setSourceModel(&core_.events());
    ListViewEventsARC = MakeListView("ListViewEventsARC", &colors_);
    // Header clicks are handed to the core's sortByColumn; the view does no sorting of its own.
    ListViewEventsARC->header()->setSectionsClickable(true);
    QHeaderView *header = ListViewEventsARC->header();
    connect(header, &QHeaderView::sectionClicked, this,
            guarded(header, [this](int column) { core_.sortByColumn(column); }));
    auto *root = new QVBoxLayout(this);
    root->addWidget(buildTop());
    root->addWidget(ListViewEventsARC, 1);

    Timer_Info_ARC.setInterval(ArcEventsCore::kTickMs);
    Timer_Load_ARC.setInterval(ArcEventsCore::kTickMs);
    connect(&Timer_Info_ARC, &QTimer::timeout, this, guarded(&Timer_Info_ARC, [this] { core_.tickInfo(); }));
    connect(&Timer_Load_ARC, &QTimer::timeout, this, guarded(&Timer_Load_ARC, [this] { core_.tickLoad(); }));
    connect(&core_, &ArcEventsCore::infoTimerSwitched, this, guarded(&core_, [this](bool on) {
        // The timers run only between the core's on and off signals, and both tick at kTickMs.
        on ? Timer_Info_ARC.start() : Timer_Info_ARC.stop();
    }));
    connect(&core_, &ArcEventsCore::loadTimerSwitched, this, guarded(&core_, [this](bool on) {
        on ? Timer_Load_ARC.start() : Timer_Load_ARC.stop();
    }));
    connect(&core_, &ArcEventsCore::changed, this, guarded(&core_, this, &TARC_Events_Form::showState));
    // The first showState draws the core's starting view before any change signal arrives.
    showState();
}

QWidget *TARC_Events_Form::buildTop()
{
    auto *top = new QWidget;
    ComboBoxARC = makeNamed<QComboBox>("ComboBoxARC");
    ComboBoxARC->addItems(ArcEventsCore::ComboBoxARCItems());
    ComBoxPLC_Dat_ARC = makeNamed<QComboBox>("ComBoxPLC_Dat_ARC");
    But_Info_ARC = makeNamed<QPushButton>("But_Info_ARC", QStringLiteral("Поиск"));
    But_Info_ARC->setToolTip(QStringLiteral("Размер архива"));
    Label_StartArc = makeNamed<QLabel>("Label_StartArc");
    Label_EndArc = makeNamed<QLabel>("Label_EndArc");
    Progress_Info_ARC = makeNamed<QProgressBar>("Progress_Info_ARC");
    Progress_Info_ARC->setMaximum(ArcEventsCore::kProgressMax);
    Label_MessPro = makeNamed<QLabel>("Label_MessPro", QStringLiteral("Структура не загружена !"));
    Label_MessPro->setStyleSheet(QStringLiteral("color: red;"));
    ButExportList = makeNamed<QPushButton>("ButExportList", QStringLiteral("Экспорт"));
    SpButClose = makeNamed<QPushButton>("SpButClose", QStringLiteral("Закрыть"));

    PanelLoad = makeNamed<QWidget>("PanelLoad");
    CheckListFileArc = makeNamed<QListWidget>("CheckListFileArc");
    CheckListFileArc->setMaximumHeight(150);
    But_Load_ARC = makeNamed<QPushButton>("But_Load_ARC", QStringLiteral("Загрузить"));
    But_Load_ARC->setToolTip(QStringLiteral("Загрузка архива"));
    Label_ErrArcLoad = makeNamed<QLabel>("Label_ErrArcLoad");
    EditErr = makeNamed<QLineEdit>("EditErr");
    EditErr->setReadOnly(true);
    auto *load = new QHBoxLayout(PanelLoad);
    load->setContentsMargins(0, 0, 0, 0);
    load->addWidget(CheckListFileArc, 1);
    auto *loadKeys = new QVBoxLayout;
    loadKeys->addWidget(But_Load_ARC);
    loadKeys->addWidget(Label_ErrArcLoad);
    loadKeys->addWidget(EditErr);
    loadKeys->addStretch();
    load->addLayout(loadKeys, 1);

    // activated fires only on the operator's choice, not on the index changes apply makes, so
    // apply's updates are never sent back to setRoute or setStation.
    connect(ComboBoxARC, &QComboBox::activated, this, guarded(ComboBoxARC, [this](int i) { core_.setRoute(i); }));
    connect(ComBoxPLC_Dat_ARC, &QComboBox::activated, this,
            guarded(ComBoxPLC_Dat_ARC, [this](int i) { core_.setStation(i); }));
    connect(CheckListFileArc, &QListWidget::itemChanged, this, guarded(CheckListFileArc, [this](QListWidgetItem *item) {
        // QListWidget emits itemChanged for each check state set while refilling. filling_ keeps
        // those from reaching setDayChecked, so only the operator's ticks reach the core.
        if (!filling_)
            core_.setDayChecked(CheckListFileArc->row(item), item->checkState() == Qt::Checked);
    }));
    // Each button records itself as the last action for the diagnostics and then runs its handler.
    const auto click = [this](QPushButton *b, auto f) {
        connect(b, &QPushButton::clicked, this, guarded(b, [b, f] {
            SetLastAction(b);
            f();
        }));
    };
    click(But_Info_ARC, [this] { core_.searchArchive(); });
    click(But_Load_ARC, [this] { core_.loadEvents(); });
    // The returned line is not used here; ButExportListClick itself emits it through logLine.
    click(ButExportList, [this] { ButExportListClick(); });
    click(SpButClose, [this] { close(); });

    auto *row = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBoxARC, ComBoxPLC_Dat_ARC, But_Info_ARC, Label_StartArc,
                                                       Label_EndArc, Progress_Info_ARC, Label_MessPro})
        row->addWidget(w);
    row->addStretch();
    row->addWidget(ButExportList);
    row->addWidget(SpButClose);
    auto *col = new QVBoxLayout(top);
    col->setContentsMargins(0, 0, 0, 0);
    col->addLayout(row);
    col->addWidget(PanelLoad);
    return top;
}

void TARC_Events_Form::showFor(const QStringList &stations, bool projectLoaded)
{
    // The core takes the stations and the project flag, and its changed signal redraws the window.
    // BringToFront only raises it.
    core_.showFor(stations, projectLoaded);
    BringToFront(this);
}

void TARC_Events_Form::showState() { apply(core_.view()); }

void TARC_Events_Form::apply(const ArcEventsCore::View &v)
{
    if (!shown_.stale(v))
        return;
    setChangedIndex(ComboBoxARC, v.ComboBoxARC);
    setChangedItems(ComBoxPLC_Dat_ARC, v.ComBoxPLC_Dat_ARC, v.ComBoxPLC_Dat_ARCIndex);
    setChangedText(Label_StartArc, v.Label_StartArc);
    setChangedText(Label_EndArc, v.Label_EndArc);
    setChangedText(Label_ErrArcLoad, v.Label_ErrArcLoad);
    setChangedText(EditErr, v.EditErr);
    EditErr->setVisible(v.EditErrVisible);
    PanelLoad->setVisible(v.PanelLoad);
    Label_MessPro->setVisible(v.Label_MessPro);
    But_Info_ARC->setEnabled(v.But_Info_ARC);
    But_Load_ARC->setEnabled(v.But_Load_ARC);
    Progress_Info_ARC->setVisible(v.Progress_Info_ARC_visible);
    // Values outside the bar's range are clamped: -5 shows as 0, and anything above kProgressMax
    // shows as full.
    Progress_Info_ARC->setValue(std::clamp(v.Progress_Info_ARC, 0, ArcEventsCore::kProgressMax));
    showDays(v);
    shown_.remember(v);
}

// The day list refilled when its texts differ; the operator's ticks stay in the list between refills.
void TARC_Events_Form::showDays(const ArcEventsCore::View &v)
{
    // The list is compared by count and then by text. If both match, it is left alone, so the
    // operator's ticks are kept. Example: the list holds days A and B; a view with A and B changes
    // nothing, while a view with A, B and C clears the list and rebuilds it with the view's check
    // states.
    bool same = CheckListFileArc->count() == v.CheckListFileArc.size();
    for (int i = 0; same && i < CheckListFileArc->count(); ++i)
        same = CheckListFileArc->item(i)->text() == v.CheckListFileArc[i];
    if (same)
        return;
    filling_ = true;
    CheckListFileArc->clear();
    for (int i = 0; i < v.CheckListFileArc.size(); ++i) {
        auto *item = new QListWidgetItem(v.CheckListFileArc[i], CheckListFileArc);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // value(i) gives false when the view's checked list is shorter than its day list, so such
        // days start unticked.
        item->setCheckState(v.CheckListFileArcChecked.value(i) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

QString TARC_Events_Form::ButExportListClick()
{
    // With no events there is no dialog, and the empty return means nothing is logged.
    if (core_.events().isEmpty())
        return {};
    const QString file = Prompts::instance().saveFileName(
        QStringLiteral(" Файл экспорта "), PathExe + QStringLiteral("List_.txt"),
        QStringLiteral("Текстовый файл (*.txt);;HTML-документ (*.htm);;Все файлы (*.*)"));
    // The dialog's result goes to exportList as it is, cancelled or not; an empty line back means
    // nothing was written and nothing is logged.
    const QString line = core_.exportList(file);
    if (!line.isEmpty())
        emit logLine(line);
    return line;
}

} // namespace scada
