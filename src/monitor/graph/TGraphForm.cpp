/*
 * A trend window: a plot fed by a `GraphCore` that owns the channel data, next to a panel holding
 * the graph's property table and a checkable channel list. The property table is read back into
 * `GraphProps` by `props()`. Its `Place` value is the folder that building, reloading, saving and
 * `WinSet` work in. `Timer_Plot` drives sampling between Start and Stop, and each tick updates the
 * recording lamp and reports channel faults. Toolbar keys and the plot's context menu toggle
 * titles, markers, master input and colour schemes on the plot model. A Y-axis double click goes
 * through `AxisForDoubleClick` to an `AxisEditor`, and the result is applied with `ApplyAxisLook`.
 * The window closes only through its "Закрыть" key and is then deleted.
 */
#include "monitor/graph/TGraphForm.h"

#include "monitor/graph/TFormAxisSeting.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/ExceptionLine.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ModalRunner.h"
#include "platform/OleDate.h"
#include "platform/Prompts.h"
#include "platform/WindowGeometry.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/Named.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

TGraphForm *GraphForm = nullptr;


namespace {

// Seconds; the timer takes milliseconds, hence the `* 1000` wherever it is started.
constexpr int kDefaultInterval = 3;
constexpr int kSidePanelWidth = 430;

// Headings of the channel list's columns, in the order the list model uses.
const QStringList &channelColumns()
{
    static const QStringList c{QStringLiteral("Канал"),  QStringLiteral("Адрес"),    QStringLiteral("Тип"),
                               QStringLiteral("Размерность"), QStringLiteral("Мин."), QStringLiteral("Макс."),
                               QStringLiteral("Смещение"), QStringLiteral("Коэфф.")};
    return c;
}

// Same fill and outline give a solid colour swatch.
void setShapeColor(ShapeOutline *s, const QColor &c)
{
    s->setBrushColor(c);
    s->setPenColor(c);
}

} // namespace

TGraphForm::TGraphForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    SetCurrent("GraphForm", "FormCreate");
    setObjectName(QStringLiteral("GraphForm"));
    // Deleted when a close is accepted, and `closeEvent` accepts only after `SpButCloseClick`.
    setAttribute(Qt::WA_DeleteOnClose);
    channels_.setColumns(channelColumns());
    channels_.setCheckable(true);

    XYPlot = makeNamed<PlotWidget>("XYPlot");
    // The core works on the plot's own model, so `XYPlot` must exist before it.
    core_ = std::make_unique<GraphCore>(XYPlot->model());
    PlotXAxis x = XYPlot->model().xAxis();
    x.labelFormat = QStringLiteral("d MMM hh:mm:ss");
    XYPlot->model().setXAxis(x);
    PlotBackground bg = XYPlot->model().background();
    bg.gradient = true;
    // Equal gradient ends give a flat black background. `SetDarkPlot` then sets the matching ink,
    // in line with `DarkPlot` starting ticked in `buildMenu`.
    bg.gradientStart = bg.gradientStop = Qt::black;
    XYPlot->model().setBackground(bg);
    SetDarkPlot();

    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(XYPlot);
    split->addWidget(buildSidePanel());
    split->setStretchFactor(0, 1);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(buildToolBar());
    root->addWidget(split, 1);
    // Must follow the creation of `XYPlot`, whose context menu it sets up.
    buildMenu();

    Timer_Plot.setInterval(kDefaultInterval * 1000);
    connect(&Timer_Plot, &QTimer::timeout, this, guarded(&Timer_Plot, this, &TGraphForm::Timer_PlotTimer));
    connect(XYPlot, &PlotWidget::yAxisClicked, this, guarded(XYPlot, this, &TGraphForm::XYPlotClickYAxis));
    connect(XYPlot, &PlotWidget::channelFocused, this, guarded(XYPlot, this, &TGraphForm::XYPlotGotFocusChannel));
    connect(XYPlot, &PlotWidget::dataPointClicked, this, guarded(XYPlot, this, &TGraphForm::XYPlotClickDataPoint));
    connect(XYPlot, &PlotWidget::yAxisDoubleClicked, this, guarded(XYPlot, this, &TGraphForm::XYPlotDblClickYAxis));
    connect(XYPlot, &PlotWidget::printRequested, this, guarded(XYPlot, [this] { SpBut_PrintClick(); }));
    printer_.setPageOrientation(QPageLayout::Landscape);
    XYPlot->setPrintHeading([this] {
        PlotPrintHeading h{windowTitle(), printStation_, {}};
        // One bit per valid station number. Example: channels on stations 1 and 3 → 0b1010 = 10,
        // passed to `StationNames` only when no station was given for printing.
        unsigned stations = 0;
        for (int i = 0; i < core_->channelCount(); ++i)
            if (validStation(core_->chen(i).Plc))
                stations |= 1u << core_->chen(i).Plc;
        if (h.station.isEmpty())
            h.station = StationNames(stations);
        // The legend shows the rows' captions cut short; the key on paper names them whole.
        const PlotModel &m = XYPlot->model();
        for (int k = 0; k < m.channelCount(); ++k) {
            const QString caption = k < channels_.count() ? channels_.item(k).Caption : QString();
            // One entry per plot channel. The full caption goes in only when the legend shows its
            // shortened form; otherwise the entry is empty.
            h.channels << (GraphCore::ShortTitle(caption) == m.channel(k).title() ? caption : QString());
        }
        return h;
    });
    // Made here rather than in `buildSidePanel` together with the other list wiring.
    connect(ListViewChenGraph, &QTreeView::doubleClicked, this,
            guarded(ListViewChenGraph, [this] { ListViewChenGraphDblClick(); }));
    resize(1279, 932);
}

TGraphForm::~TGraphForm() = default;

QPushButton *TGraphForm::addButton(const char *name, const QString &caption, void (TGraphForm::*click)())
{
    auto *b = makeNamed<QPushButton>(name, caption);
    // Keys do not take focus away from the plot or the channel list.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, guarded(b, [this, b, click] {
        SetLastAction(b);
        // A null handler leaves only the last-action record. The caller connects its own slot, as
        // for print, whose handler returns `bool`, and minimise, which is a `QWidget` slot.
        if (click)
            (this->*click)();
    }));
    return b;
}

QWidget *TGraphForm::buildToolBar()
{
    auto *bar = makeNamed<QWidget>("PanelTools");
    // Two rows: the recording and data keys with the window's own, then the look and print keys; in one row
    // they are wider than the window.
    auto *rows = new QVBoxLayout(bar);
    rows->setContentsMargins(2, 2, 2, 2);
    auto *row = new QHBoxLayout;
    auto *look = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(look);
    Key_Plot_Start = addButton("Key_Plot_Start", QStringLiteral("Пуск"), &TGraphForm::Key_Plot_StartClick);
    Key_Plot_Stop = addButton("Key_Plot_Stop", QStringLiteral("Стоп"), &TGraphForm::Key_Plot_StopClick);
    // Start and Stop share one place; only one of them is shown at a time.
    Key_Plot_Stop->hide();
    ShapeKey = makeNamed<ShapeOutline>("ShapeKey");
    ShapeKey->setFixedSize(14, 14);
    setShapeColor(ShapeKey, palette().color(QPalette::Button));
    SpInterval = makeNamed<QSpinBox>("SpInterval");
    // The same bounds clamp a stored interval in `WinSet`.
    SpInterval->setRange(kMinInterval, kMaxInterval);
    SpInterval->setValue(kDefaultInterval);
    SpInterval->setSuffix(QStringLiteral(" с"));
    RecLamp = makeNamed<QLabel>("RecLamp", QStringLiteral("R"));
    RecLamp->setAlignment(Qt::AlignCenter);
    RecLamp->setFixedSize(20, 20);
    RecLamp->hide();
    SpeedButton1 = addButton("SpeedButton1", QStringLiteral("Заполнить"), &TGraphForm::CreateGraph);
    SpeedButton5 = addButton("SpeedButton5", QStringLiteral("Загрузить данные"), &TGraphForm::SpeedButton5Click);
    SpBut_PlotSave = addButton("SpBut_PlotSave", QStringLiteral("Сохранить"), &TGraphForm::SpBut_PlotSaveClick);
    SpBut_PlotSaveARC = addButton("SpBut_PlotSaveARC", QStringLiteral("Сохранить"), &TGraphForm::SpBut_PlotSaveARCClick);
    SpBut_PlotSaveARC->hide();
    Key_Plot_DelAll = addButton("Key_Plot_DelAll", QStringLiteral("Удалить все данные"), &TGraphForm::Key_Plot_DelAllClick);
    SpBut_HintCh = addButton("SpBut_HintCh", QStringLiteral("Названия каналов"), &TGraphForm::SpBut_HintChClick);
    SpBut_MarkerCh = addButton("SpBut_MarkerCh", QStringLiteral("Точки"), &TGraphForm::SpBut_MarkerChClick);
    SpButDark = addButton("SpButDark", QStringLiteral("Темный"), &TGraphForm::SetDarkPlot);
    SpButLight = addButton("SpButLight", QStringLiteral("Светлый"), &TGraphForm::SetLightPlot);
    SpBut_Print = addButton("SpBut_Print", QStringLiteral("Печать"), nullptr);
    connect(SpBut_Print, &QPushButton::clicked, this, guarded(SpBut_Print, [this] { SpBut_PrintClick(); }));
    SpBut_PrintSetup = addButton("SpBut_PrintSetup", QStringLiteral("Принтер"), &TGraphForm::SpBut_PrintSetupClick);
    Key_FormBorder_None = addButton("Key_FormBorder_None", QStringLiteral("Без рамки"), &TGraphForm::Key_FormBorder_NoneClick);
    Key_FormBorder_Single = addButton("Key_FormBorder_Single", QStringLiteral("Рамка"), &TGraphForm::Key_FormBorder_SingleClick);
    Key_FormBorder_Single->hide();
    SpButMinimase = addButton("SpButMinimase", QStringLiteral("Свернуть"), nullptr);
    connect(SpButMinimase, &QPushButton::clicked, this, &QWidget::showMinimized);
    SpButClose = addButton("SpButClose", QStringLiteral("Закрыть"), &TGraphForm::SpButCloseClick);
    for (QWidget *w : std::initializer_list<QWidget *>{Key_Plot_Start, Key_Plot_Stop, ShapeKey, SpInterval, RecLamp,
                                                       SpeedButton1, SpeedButton5, SpBut_PlotSave, SpBut_PlotSaveARC,
                                                       Key_Plot_DelAll})
        row->addWidget(w);
    for (QWidget *w : std::initializer_list<QWidget *>{SpBut_HintCh, SpBut_MarkerCh, SpButDark, SpButLight,
                                                       SpBut_Print, SpBut_PrintSetup})
        look->addWidget(w);
    look->addStretch();
    // The stretch pushes the border, minimise and close keys to the right end of the first row.
    row->addStretch();
    for (QWidget *w : {Key_FormBorder_None, Key_FormBorder_Single, SpButMinimase, SpButClose})
        row->addWidget(w);
    return bar;
}

QWidget *TGraphForm::buildSidePanel()
{
    auto *side = makeNamed<QWidget>("PanelChannels");
    side->setMinimumWidth(kSidePanelWidth);
    auto *col = new QVBoxLayout(side);
    col->setContentsMargins(2, 2, 2, 2);
    Edit_NameGrapf = makeNamed<QLineEdit>("Edit_NameGrapf");
    Edit_NameGrapf->setReadOnly(true);
    // Key in column 0, value in column 1, as `props()` reads them.
    ValueGraphList = makeNamed<QTableWidget>("ValueGraphList", 0, 2);
    ValueGraphList->setHorizontalHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение")});
    ValueGraphList->verticalHeader()->hide();
    FitColumnsToContents(ValueGraphList);
    ValueGraphList->setMaximumHeight(190);
    ListViewChenGraph = makeNamed<QTreeView>("ListViewChenGraph");
    ListViewChenGraph->setRootIsDecorated(false);
    ListViewChenGraph->setModel(&channels_);
    FitColumnsToContents(ListViewChenGraph);
    auto *ticks = new QHBoxLayout;
    SpBut_Chek = addButton("SpBut_Chek", QStringLiteral("Отметить все"), &TGraphForm::SpBut_ChekClick);
    SpBut_UnChek = addButton("SpBut_UnChek", QStringLiteral("Снять отметки"), &TGraphForm::SpBut_UnChekClick);
    SpBut_ReChek = addButton("SpBut_ReChek", QStringLiteral("Обновить"), &TGraphForm::SpBut_ReChekClick);
    for (QWidget *w : {SpBut_Chek, SpBut_UnChek, SpBut_ReChek})
        ticks->addWidget(w);
    LabelCaptionForm = makeNamed<QLabel>("LabelCaptionForm");
    ShapeChenColor = makeNamed<ShapeOutline>("ShapeChenColor");
    ShapePointColor = makeNamed<ShapeOutline>("ShapePointColor");
    for (ShapeOutline *s : {ShapeChenColor, ShapePointColor})
        s->setFixedSize(24, 14);
    Label_X_Point = makeNamed<QLabel>("Label_X_Point");
    Label_Y_Point = makeNamed<QLabel>("Label_Y_Point");
    auto *chen = new QHBoxLayout;
    chen->addWidget(ShapeChenColor);
    chen->addWidget(LabelCaptionForm, 1);
    auto *point = new QHBoxLayout;
    point->addWidget(ShapePointColor);
    point->addWidget(Label_X_Point, 1);
    point->addWidget(Label_Y_Point);
    Panel_Arc = makeNamed<QWidget>("Panel_Arc");
    auto *arc = new QHBoxLayout(Panel_Arc);
    arc->addWidget(new QLabel(QStringLiteral("Архив")));
    Label_Err = makeNamed<QLabel>("Label_Err");
    arc->addWidget(Label_Err, 1);
    Panel_Arc->hide();
    col->addWidget(Edit_NameGrapf);
    col->addWidget(ValueGraphList);
    col->addWidget(Panel_Arc);
    col->addWidget(ListViewChenGraph, 1);
    col->addLayout(ticks);
    col->addLayout(chen);
    col->addLayout(point);
    return side;
}

void TGraphForm::buildMenu()
{
    PopupMenuPlot = new QMenu(this);
    PopupMenuPlot->setObjectName(QStringLiteral("PopupMenuPlot"));
    const auto item = [this](const char *name, const QString &caption, void (TGraphForm::*click)()) {
        QAction *a = PopupMenuPlot->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, guarded(a, this, click));
        return a;
    };
    CheckMaster = item("CheckMaster", QStringLiteral("     Мастер"), &TGraphForm::CheckMasterClick);
    // Qt toggles a checkable action's tick before `triggered`, which `CheckMasterClick` relies on.
    CheckMaster->setCheckable(true);
    PopupMenuPlot->addSeparator();
    BuckGroundColor = item("BuckGroundColor", QStringLiteral("Цвет фона"), &TGraphForm::BuckGroundColorClick);
    GridColor = item("GridColor", QStringLiteral("Цвет сетки"), &TGraphForm::GridColorClick);
    PopupMenuPlot->addSeparator();
    DarkPlot = item("DarkPlot", QStringLiteral("Темный экран"), &TGraphForm::DarkPlotClick);
    LightPlot = item("LightPlot", QStringLiteral("Светлый экран"), &TGraphForm::LightPlotClick);
    for (QAction *a : {DarkPlot, LightPlot})
        a->setCheckable(true);
    // Matches the dark scheme the constructor applied.
    DarkPlot->setChecked(true);
    XYPlot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(XYPlot, &QWidget::customContextMenuRequested, this,
            guarded(XYPlot, [this](const QPoint &pos) { PopupMenuPlot->popup(XYPlot->mapToGlobal(pos)); }));
}

// ---- the graph's lists ------------------------------------------------------------------------------------

GraphProps TGraphForm::props() const
{
    GraphProps p;
    for (int r = 0; r < ValueGraphList->rowCount(); ++r) {
        const QTableWidgetItem *k = ValueGraphList->item(r, 0);
        const QTableWidgetItem *v = ValueGraphList->item(r, 1);
        // A missing cell counts as an empty key or value.
        p.set(k ? k->text() : QString(), v ? v->text() : QString());
    }
    return p;
}

void TGraphForm::setProps(const GraphProps &p) { showPropsFrom(p); }

void TGraphForm::showPropsFrom(const GraphProps &p)
{
    // Rows are rebuilt from scratch, so keys no longer in `p` disappear.
    ValueGraphList->setRowCount(p.count());
    int r = 0;
    for (const auto &[key, value] : p.items()) {
        ValueGraphList->setItem(r, 0, new QTableWidgetItem(key));
        ValueGraphList->setItem(r, 1, new QTableWidgetItem(value));
        ++r;
    }
}

GraphWindowSettings TGraphForm::windowSettings() const
{
    GraphWindowSettings s;
    s.x = x();
    s.y = y();
    s.h = height();
    s.w = width();
    // True when the frameless flag is off.
    s.border = !(windowFlags() & Qt::FramelessWindowHint);
    s.hintsCh = hintsCh_;
    s.markers = markers_;
    s.interval = SpInterval->value();
    return s;
}

// ---- building and placing ---------------------------------------------------------------------------------

void TGraphForm::CreateGraph()
{
    QStringList errors;
    // Uses the folder in the `Place` property. Each error gets its own message box, and a format
    // error adds one more.
    const GraphCore::Build b = core_->CreateGraph(channels_, props().value(graphkey::Place), markers_,
                                                  CheckMaster->isChecked(), &errors);
    for (const QString &e : errors)
        Prompts::instance().error(e);
    if (b == GraphCore::Build::FormatError)
        Prompts::instance().error(GraphCore::FormatErrorText());
    // The plot resumes whatever the build result was.
    XYPlot->resume();
}

void TGraphForm::WinSet()
{
    const QString path = QDir(props().value(graphkey::Place)).filePath(QString::fromLatin1(graphfile::kIni));
    // The first time, the current window state is written with the border forced on, and nothing
    // is applied. The file is saved only if its folder already exists.
    if (!QFileInfo::exists(path)) {
        IniFile ini(path);
        GraphWindowSettings s = windowSettings();
        s.border = true;
        const QString screen = QStringLiteral("SCREEN"), plot = QStringLiteral("PLOT");
        ini.writeInteger(screen, QStringLiteral("X"), s.x);
        ini.writeInteger(screen, QStringLiteral("Y"), s.y);
        ini.writeInteger(screen, QStringLiteral("H"), s.h);
        ini.writeInteger(screen, QStringLiteral("W"), s.w);
        ini.writeInteger(screen, QStringLiteral("Bord"), 1);
        ini.writeBool(plot, QStringLiteral("HintsCh"), s.hintsCh);
        ini.writeBool(plot, QStringLiteral("Markers"), s.markers);
        if (QFileInfo(path).absoluteDir().exists())
            ini.save();
        return;
    }
    // Values missing from the file fall back to the current window state.
    const GraphWindowSettings s = ReadGraphWindowSettings(IniFile(path), windowSettings());
    // These handlers also switch which border key is shown.
    if (s.border)
        Key_FormBorder_SingleClick();
    else
        Key_FormBorder_NoneClick();
    hintsCh_ = s.hintsCh;
    markers_ = s.markers;
    // A stored interval outside the spin box range is pulled to its nearest bound.
    SpInterval->setValue(std::clamp(s.interval, kMinInterval, kMaxInterval));
    ApplyStoredGeometry(this, QPoint(s.x, s.y), QSize(s.w, s.h));
}

void TGraphForm::SpButCloseClick()
{
    closeAllowed_ = true;
    close();
}

void TGraphForm::closeEvent(QCloseEvent *event)
{
    if (closeAllowed_)
        event->accept();
    else
        event->ignore(); // the title bar's close does nothing: only "Закрыть" ends the window
}

void TGraphForm::Key_FormBorder_NoneClick()
{
    const bool shown = isVisible();
    // Changing window flags hides a visible window in Qt, so it is shown again only if it was
    // visible before.
    setWindowFlag(Qt::FramelessWindowHint, true);
    Key_FormBorder_Single->show();
    if (shown)
        show();
}

void TGraphForm::Key_FormBorder_SingleClick()
{
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, false);
    Key_FormBorder_Single->hide();
    if (shown)
        show();
}

// ---- sampling ---------------------------------------------------------------------------------------------

void TGraphForm::Key_Plot_StartClick()
{
    Key_Plot_Stop->show();
    Key_Plot_Start->hide();
    // The interval is handed to both the timer and the core. The spin box is locked so the two
    // cannot drift apart while recording.
    Timer_Plot.start(SpInterval->value() * 1000);
    core_->setSampleInterval(SpInterval->value());
    SpInterval->setEnabled(false);
    setShapeColor(ShapeKey, Qt::red);
}

void TGraphForm::Key_Plot_StopClick()
{
    Key_Plot_Start->show();
    Key_Plot_Stop->hide();
    Timer_Plot.stop();
    RecLamp->hide();
    SpInterval->setEnabled(true);
    setShapeColor(ShapeKey, palette().color(QPalette::Button));
}

void TGraphForm::Timer_PlotTimer()
{
    SetCurrent("GraphForm", "Timer_PlotTimer");
    const GraphCore::Tick t = core_->tick(Clock::instance().now());
    // Any lamp state other than red or white is shown grey.
    const char *color = t.lamp == GraphCore::Lamp::Red ? "red" : t.lamp == GraphCore::Lamp::White ? "white" : "grey";
    RecLamp->setStyleSheet(QStringLiteral("background: %1; color: black; font-weight: bold;").arg(QLatin1String(color)));
    RecLamp->setVisible(t.lampVisible);
    // A channel that cannot be sampled is said on the program's exception line (the standard error before the PLC
    // manager takes the lines).
    for (const QString &f : t.faults)
        ScadaApplication::report(this, RangeError().className(), f);
}

// ---- files ------------------------------------------------------------------------------------------------

void TGraphForm::SpeedButton5Click()
{
    QStringList missing, errors;
    // Missing files are reported as information, failures as errors.
    ReloadGraphFolder(XYPlot->model(), props().value(graphkey::Place), &missing, &errors);
    for (const QString &m : missing)
        Prompts::instance().info(m);
    for (const QString &e : errors)
        Prompts::instance().error(e);
}

void TGraphForm::SpBut_PlotSaveClick()
{
    // A copy, so that `SaveGraphFolder` can change the properties. They are shown again when
    // saving worked or reported errors.
    GraphProps p = props();
    GraphSaveRequest r;
    r.plot = &XYPlot->model();
    r.props = &p;
    r.window = windowSettings();
    r.savePicture = [this](const QString &path, QString *error) {
        // JPEG at quality 100.
        return XYPlot->saveImage(path, "JPEG", 100, true, error);
    };
    QStringList errors;
    const bool saved = SaveGraphFolder(r, Clock::instance().now(), &errors);
    if (saved || !errors.isEmpty())
        showPropsFrom(p);
    for (const QString &e : errors)
        Prompts::instance().error(e);
}

void TGraphForm::SpBut_PlotSaveARCClick()
{
    const QString chosen = Prompts::instance().saveFileName(
        QStringLiteral(" Запись графика архива"), PathSystem + QStringLiteral("/Save"),
        QStringLiteral("Файл графика архива (*.dat);;Все файлы (*)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo f(chosen);
    GraphProps p = props();
    QStringList errors;
    // The chosen name minus its last suffix, in the chosen folder. Example: "/s/x.dat" → "/s/x". A
    // cancelled dialog returns an empty name and nothing is saved.
    SaveArchiveGraph(f.absoluteDir().filePath(f.completeBaseName()), XYPlot->model(), p, channels_,
                     Clock::instance().now(), &errors);
    showPropsFrom(p);
    for (const QString &e : errors)
        Prompts::instance().error(e);
}

void TGraphForm::Key_Plot_DelAllClick()
{
    if (Prompts::instance().message(PromptKind::Confirmation, QStringLiteral("Удалить все данные графика ?"), {},
                                    Yes | No) != Yes)
        return;
    XYPlot->model().clearAllData();
}

// ---- channel list -----------------------------------------------------------------------------------------

int TGraphForm::firstCheckedRow() const
{
    for (int i = 0; i < channels_.count(); ++i)
        if (channels_.item(i).Checked)
            return i;
    return -1;
}

void TGraphForm::setAllTicks(bool on, int from)
{
    // Lists with fewer than two rows are left alone. Unticking starts at row 1, so the first row
    // keeps its tick: with five rows, rows 1–4 are cleared.
    if (channels_.count() < 2)
        return;
    for (int i = from; i < channels_.count(); ++i)
        channels_.setChecked(i, on);
}

void TGraphForm::SpBut_ChekClick() { setAllTicks(true, 0); }

void TGraphForm::SpBut_UnChekClick() { setAllTicks(false, 1); }

void TGraphForm::SpBut_ReChekClick() { core_->ApplyTicks(channels_, CheckMaster->isChecked()); }

void TGraphForm::selectRow(int row)
{
    // Out-of-range rows are ignored, which also covers -1 from `firstCheckedRow`.
    if (row < 0 || row >= channels_.count())
        return;
    ListViewChenGraph->setCurrentIndex(channels_.index(row, 0));
    channels_.setFocused(row);
    LabelCaptionForm->setText(channels_.item(row).Caption);
}

void TGraphForm::ListViewChenGraphDblClick()
{
    // No current index gives row -1, which the check below rejects.
    const int row = ListViewChenGraph->currentIndex().row();
    if (row < 0 || row > core_->channelCount() || row >= XYPlot->model().channelCount())
        return;
    XYPlot->setFocusedChannel(row);
    focused_ = row;
}

// ---- plot switches and schemes ----------------------------------------------------------------------------

void TGraphForm::SpBut_HintChClick()
{
    PlotModel &m = XYPlot->model();
    // With no channels the switch state does not change.
    if (m.channelCount() == 0)
        return;
    hintsCh_ = !hintsCh_;
    m.beginUpdate();
    for (int i = 0; i < m.yAxisCount(); ++i) {
        PlotYAxis a = m.yAxis(i);
        a.titleVisible = hintsCh_;
        m.setYAxis(i, a);
    }
    m.endUpdate();
}

void TGraphForm::SpBut_MarkerChClick()
{
    PlotModel &m = XYPlot->model();
    if (m.channelCount() == 0)
        return;
    // The new state is the opposite of channel 0's, applied to all channels, so mixed marker
    // states become uniform.
    markers_ = !m.channel(0).markersVisible();
    m.beginUpdate();
    for (int i = 0; i < m.channelCount(); ++i)
        m.channel(i).setMarkersVisible(markers_);
    m.endUpdate();
}

void TGraphForm::CheckMasterClick()
{
    PlotModel &m = XYPlot->model();
    // The action toggles its own tick; without channels or with one axis the tick stays as it was.
    if (m.channelCount() == 0 || m.yAxisCount() < 2) {
        CheckMaster->setChecked(!CheckMaster->isChecked());
        return;
    }
    // Only the axis of the first ticked row gets master input, and only while the action is
    // ticked. With no ticked row (-1), or the tick cleared, every axis loses it.
    const int first = firstCheckedRow();
    m.beginUpdate();
    for (int i = 0; i < m.yAxisCount(); ++i) {
        PlotYAxis a = m.yAxis(i);
        a.masterInput = i == first && CheckMaster->isChecked();
        m.setYAxis(i, a);
    }
    m.endUpdate();
}

void TGraphForm::BuckGroundColorClick()
{
    PlotBackground bg = XYPlot->model().background();
    // Starts from the gradient's start colour when a gradient is on. The choice is written to both
    // gradient ends and the plain colour, giving a flat background either way.
    if (auto c = Prompts::instance().color(bg.gradient ? bg.gradientStart : bg.color, QStringLiteral("Цвет фона"))) {
        bg.gradientStart = bg.gradientStop = bg.color = *c;
        XYPlot->model().setBackground(bg);
    }
}

void TGraphForm::GridColorClick()
{
    PlotBackground bg = XYPlot->model().background();
    if (auto c = Prompts::instance().color(bg.gridColor, QStringLiteral("Цвет сетки"))) {
        bg.gridColor = *c;
        XYPlot->model().setBackground(bg);
    }
}

namespace {
// The ink colours the legend font, the X labels and every scale, but not the Y label colours,
// which `ApplyAxisLook` sets per axis.
void applyScheme(PlotModel &m, const QColor &ink, const QColor &paper, const QColor &legendBackground)
{
    m.beginUpdate();
    PlotLegend legend = m.legend();
    legend.font.color = ink;
    legend.backgroundColor = legendBackground;
    m.setLegend(legend);
    PlotXAxis x = m.xAxis();
    x.labelsFont.color = ink;
    x.scaleColor = ink;
    m.setXAxis(x);
    for (int i = 0; i < m.yAxisCount(); ++i) {
        PlotYAxis a = m.yAxis(i);
        a.scaleColor = ink;
        m.setYAxis(i, a);
    }
    PlotBackground bg = m.background();
    bg.gradient = true;
    bg.gradientStart = bg.gradientStop = bg.color = paper;
    m.setBackground(bg);
    m.endUpdate();
}
} // namespace

// White names on the light legend could not be read: on the dark screen the legend lets the background through.
void TGraphForm::SetDarkPlot() { applyScheme(XYPlot->model(), Qt::white, Qt::black, Qt::transparent); }

void TGraphForm::SetLightPlot()
{
    // The legend gets the window's button colour so black names stay readable.
    applyScheme(XYPlot->model(), Qt::black, Qt::white, palette().color(QPalette::Button));
}

void TGraphForm::DarkPlotClick()
{
    SetDarkPlot();
    // The two actions act as a pair: exactly one stays ticked.
    DarkPlot->setChecked(true);
    LightPlot->setChecked(false);
}

void TGraphForm::LightPlotClick()
{
    SetLightPlot();
    LightPlot->setChecked(true);
    DarkPlot->setChecked(false);
}

bool TGraphForm::SpBut_PrintClick() { return XYPlot->printOrOfferPdf(printer_, windowTitle(), windowTitle()); }

void TGraphForm::SpBut_PrintSetupClick() { Prompts::instance().printerSetup(printer_); }

// ---- plot events ------------------------------------------------------------------------------------------

void TGraphForm::XYPlotClickYAxis(int axis)
{
    const PlotModel &m = XYPlot->model();
    if (axis < 0 || axis >= m.yAxisCount())
        return;
    LabelCaptionForm->setText(m.yAxis(axis).title);
    // The swatch changes only when a channel exists at the axis index.
    if (axis < m.channelCount())
        setShapeColor(ShapeChenColor, m.channel(axis).color());
    selectRow(axis);
}

void TGraphForm::XYPlotGotFocusChannel(int channel)
{
    const PlotModel &m = XYPlot->model();
    if (channel < 0 || channel >= m.channelCount())
        return;
    focused_ = channel;
    setShapeColor(ShapeChenColor, m.channel(channel).color());
    selectRow(channel);
}

void TGraphForm::XYPlotClickDataPoint(int channel, int index)
{
    const PlotModel &m = XYPlot->model();
    // Stale channel or point indexes from the plot are ignored.
    if (channel < 0 || channel >= m.channelCount() || index < 0 || index >= m.channel(channel).count())
        return;
    const PlotChannel &ch = m.channel(channel);
    setShapeColor(ShapePointColor, ch.color());
    // X values are stored as OLE dates and turned into times for display.
    Label_X_Point->setText(formatPointTime(fromOleDate(ch.x(index))));
    Label_Y_Point->setText(formatGeneral(ch.y(index)));
}

void TGraphForm::XYPlotDblClickYAxis(int clicked)
{
    PlotModel &m = XYPlot->model();
    const int axis = AxisForDoubleClick(m, clicked, channels_);
    if (axis < 0)
        return;
    // The program's one axis dialog serves every trend window; a window opened alone (a tool, a test) makes one.
    std::unique_ptr<TFormAxisSeting> own;
    AxisEditor *editor = axisEditor_;
    if (!editor) {
        own = std::make_unique<TFormAxisSeting>(this);
        editor = own.get();
    }
    const PlotBackground &bg = m.background();
    // The dialog gets the background colour the plot shows: the gradient start when a gradient is
    // on. It opens 100 right and 110 down from the window's top left.
    const std::optional<AxisLook> look = editor->editAxis(AxisLookOf(m, axis), bg.gradient ? bg.gradientStart : bg.color,
                                                          QPoint(geometry().left() + 100, geometry().top() + 110));
    if (look)
        ApplyAxisLook(m, axis, *look);
}

} // namespace scada
