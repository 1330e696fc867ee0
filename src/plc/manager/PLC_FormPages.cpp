// The PLC manager's service, dump and server pages, and the handlers they share with the start-up sequencer.
#include "plc/manager/PLC_Form.h"

#include "platform/Paths.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/OleDate.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/SevenSegmentClock.h"
#include "plc/archive/ArchivePage.h"
#include "plc/link/ExchangeTrace.h"
#include "plc/manager/ValueDump.h"
#include "plc/modbus/MdbForm.h"
#include "plc/modbus/MdbService.h"
#include "plc/server/CommandServerPage.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"
#include "platform/WindowGeometry.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace scada {

namespace {

// Between the manager and the Modbus window beside it.
constexpr int kBesideGap = 10;

// Returns a read-only line edit made through makeNamed; the pages use it for fields that show
// values and take no typing.
QLineEdit *shown(const char *name)
{
    auto *e = makeNamed<QLineEdit>(name);
    e->setReadOnly(true);
    return e;
}

// Makes a named push button; the tooltip is set only for a non-empty hint.
QPushButton *button(const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = makeNamed<QPushButton>(name, caption);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Writes a word as four upper-case hex digits padded with zeros on the left: 0x2a becomes "002A"
// and 0xFFFF stays "FFFF".
QString hex4Text(uint16_t v) { return QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0')); }

} // namespace

// Builds the clock and counters page: the station combo chooses whose PLC clock is shown, the PC
// and PLC clocks with their calendars sit side by side, a grid shows the raw PLC clock and
// power-off fields, and three keys send service commands. The widgets are created empty here;
// showSynPage fills them.
QWidget *TPLC_Form::buildSynPage()
{
    auto *page = makeNamed<QWidget>("PLCSyn");
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("для PLC :")));
    ComboBoxPLCSyn = makeNamed<QComboBox>("ComboBoxPLCSyn");
    top->addWidget(ComboBoxPLCSyn, 1);
    OutDump = makeNamed<IntegerOutput>("OutDump");
    OutDump->setFixedWidth(50);
    top->addWidget(new QLabel(QStringLiteral("Dump:")));
    top->addWidget(OutDump);
    v->addLayout(top);

    // Every seven-segment clock on this page shows seconds and gets the same least size.
    auto clock = [](const char *name) {
        auto *c = makeNamed<SevenSegmentClock>(name);
        c->setShowSeconds(true);
        c->setMinimumSize(150, 40);
        return c;
    };
    auto *pc = makeNamed<QGroupBox>("GroupPC", QStringLiteral(" ПК "));
    auto *pcl = new QVBoxLayout(pc);
    Displ_ClockPC = clock("Displ_ClockPC");
    CalendarPC = makeNamed<QCalendarWidget>("CalendarPC");
    // The calendars are disabled, so clicks cannot change them and they show only the dates set by
    // showSynPage.
    CalendarPC->setEnabled(false);
    pcl->addWidget(Displ_ClockPC);
    pcl->addWidget(CalendarPC);
    auto *plc = makeNamed<QGroupBox>("GroupPLC", QStringLiteral(" PLC "));
    auto *plcl = new QVBoxLayout(plc);
    Displ_ClockPLC = clock("Displ_ClockPLC");
    CalendarPLC = makeNamed<QCalendarWidget>("CalendarPLC");
    CalendarPLC->setEnabled(false);
    plcl->addWidget(Displ_ClockPLC);
    plcl->addWidget(CalendarPLC);
    auto *clocks = new QHBoxLayout;
    clocks->addWidget(pc);
    clocks->addWidget(plc);
    v->addLayout(clocks);

    // The raw row holds the PLC's time, day, month and year. The power-off row has no year field.
    auto *raw = new QGridLayout;
    Displ_PLC_Time = clock("Displ_PLC_Time");
    Displ_PLC_Date = shown("Displ_PLC_Date");
    Displ_PLC_Month = shown("Displ_PLC_Month");
    Displ_PLC_Year = shown("Displ_PLC_Year");
    raw->addWidget(new QLabel(QStringLiteral("Часы PLC:")), 0, 0);
    raw->addWidget(Displ_PLC_Time, 0, 1);
    raw->addWidget(Displ_PLC_Date, 0, 2);
    raw->addWidget(Displ_PLC_Month, 0, 3);
    raw->addWidget(Displ_PLC_Year, 0, 4);
    Displ_PoverPLC = clock("Displ_PoverPLC");
    Displ_PoverPLC_Date = shown("Displ_PoverPLC_Date");
    Displ_PoverPLC_Month = shown("Displ_PoverPLC_Month");
    raw->addWidget(new QLabel(QStringLiteral("Отключение питания:")), 1, 0);
    raw->addWidget(Displ_PoverPLC, 1, 1);
    raw->addWidget(Displ_PoverPLC_Date, 1, 2);
    raw->addWidget(Displ_PoverPLC_Month, 1, 3);
    v->addLayout(raw);

    BitBtnSynxroPLC = button("BitBtnSynxroPLC", QStringLiteral("Синхронизация PLC с ПК"));
    v->addWidget(BitBtnSynxroPLC);
    auto *breaks = makeNamed<QGroupBox>("GroupBreak", QStringLiteral("  Количество прерываний подачи питания  "));
    auto *bl = new QHBoxLayout(breaks);
    Displ_BreakPLC = makeNamed<IntegerOutput>("Displ_BreakPLC");
    SpButtonDBreak = button("SpButtonDBreak", QStringLiteral("Сбросить"));
    bl->addWidget(Displ_BreakPLC, 1);
    bl->addWidget(SpButtonDBreak);
    v->addWidget(breaks);
    auto *res = makeNamed<QGroupBox>("GroupRessurs", QStringLiteral(" Общее время работы "));
    auto *rl = new QHBoxLayout(res);
    Displ_RessursPLC = makeNamed<IntegerOutput>("Displ_RessursPLC");
    SpButClearTimerRes = button("SpButClearTimerRes", QStringLiteral("Сбросить"));
    rl->addWidget(Displ_RessursPLC, 1);
    rl->addWidget(new QLabel(QStringLiteral("х 10 часов")));
    rl->addWidget(SpButClearTimerRes);
    v->addWidget(res);
    v->addStretch();

    // The station index is read inside the lambda, so each key acts on the station selected at the
    // moment of the press, not at build time.
    auto run = [this](QPushButton *b, ServiceCommand c) {
        onKey(b, [this, c] { core_.serviceCommand(c, ComboBoxPLCSyn->currentIndex()); });
    };
    run(BitBtnSynxroPLC, ServiceCommand::SyncClock);
    run(SpButtonDBreak, ServiceCommand::ResetBreaks);
    run(SpButClearTimerRes, ServiceCommand::ResetRunningTime);
    return page;
}

// Builds the dump page. A station combo and its PLC address and dump slot sit at the top, then the
// number-base buttons and the word grid. Below them are the detail fields for one clicked word
// with its write key, and the file keys with their progress bar.
QWidget *TPLC_Form::buildDumpPage()
{
    auto *page = makeNamed<QWidget>("Dump");
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    ComboBoxGrid = makeNamed<QComboBox>("ComboBoxGrid");
    iIntOutPLC = makeNamed<IntegerOutput>("iIntOutPLC");
    iIntOutDump = makeNamed<IntegerOutput>("iIntOutDump");
    for (IntegerOutput *o : {iIntOutPLC, iIntOutDump})
        o->setFixedWidth(60);
    top->addWidget(ComboBoxGrid, 1);
    top->addWidget(new QLabel(QStringLiteral("PLC:")));
    top->addWidget(iIntOutPLC);
    top->addWidget(new QLabel(QStringLiteral("Dump:")));
    top->addWidget(iIntOutDump);
    v->addLayout(top);
    // The number bases on a row of their own: beside the station's fields they exceed the window's least width.
    top = new QHBoxLayout;
    RadButHex = makeNamed<QRadioButton>("RadButHex", QStringLiteral("Hex"));
    RadButDec = makeNamed<QRadioButton>("RadButDec", QStringLiteral("Dec"));
    RadButInt = makeNamed<QRadioButton>("RadButInt", QStringLiteral("Int"));
    RadButChar = makeNamed<QRadioButton>("RadButChar", QStringLiteral("Char"));
    // Dec starts checked, matching the fitDumpColumns(Dec) call below, so the first columns
    // already fit the first format shown.
    RadButDec->setChecked(true);
    for (QRadioButton *r : {RadButHex, RadButDec, RadButInt, RadButChar}) {
        top->addWidget(r);
        // A change of base toggles two buttons, one off and one on. Only the "on" signal redraws,
        // so showDumpGrid runs once per change.
        connect(r, &QRadioButton::toggled, this, guarded(r, [this](bool on) {
                    if (on)
                        showDumpGrid();
                }));
    }
    top->addStretch();
    v->addLayout(top);

    // The grid starts with 100 rows and 11 columns. Column 0 holds row headings and columns 1 to
    // 10 hold the ten words of a row; row 0 holds the column headings. showDumpGrid later sets the
    // row count to fit the station's words.
    StringGrid_Dump = makeNamed<QTableWidget>("StringGrid_Dump", 100, 11);
    StringGrid_Dump->horizontalHeader()->hide();
    StringGrid_Dump->verticalHeader()->hide();
    StringGrid_Dump->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_Dump->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_Dump->verticalHeader()->setDefaultSectionSize(20);
    // Row 0 shows the offsets "+ 0" to "+ 9" within a row of ten. fitDumpColumns measures these
    // items, so they must exist before it is called.
    StringGrid_Dump->setItem(0, 0, new QTableWidgetItem);
    for (int c = 1; c < 11; ++c)
        StringGrid_Dump->setItem(0, c, new QTableWidgetItem(QStringLiteral("+ ") + QString::number(c - 1)));
    fitDumpColumns(int(GridFormat::Dec));
    v->addWidget(StringGrid_Dump, 1);
    connect(StringGrid_Dump, &QTableWidget::cellClicked, this,
            guarded(StringGrid_Dump, this, &TPLC_Form::StringGrid_DumpClick));

    auto *detail = new QGridLayout;
    iIntOutAdr = makeNamed<IntegerOutput>("iIntOutAdr");
    EditVal = shown("EditVal");
    StDec = shown("StDec");
    StInt = shown("StInt");
    StHex = shown("StHex");
    StBin = shown("StBin");
    iIntegerRec = makeNamed<QSpinBox>("iIntegerRec");
    // The range is that of an unsigned 16-bit word, so the casts to uint16_t in the write path
    // never cut a value.
    iIntegerRec->setRange(0, 0xFFFF);
    SpButRec = button("SpButRec", QStringLiteral("Запись"));
    // The write key starts disabled. Operator edits of iIntegerRec enable it; a grid click or a
    // successful write disables it again.
    SpButRec->setEnabled(false);
    detail->addWidget(new QLabel(QStringLiteral("Адрес:")), 0, 0);
    detail->addWidget(iIntOutAdr, 0, 1);
    detail->addWidget(EditVal, 0, 2);
    detail->addWidget(iIntegerRec, 0, 3);
    detail->addWidget(SpButRec, 0, 4);
    detail->addWidget(new QLabel(QStringLiteral("Dec")), 1, 0);
    detail->addWidget(StDec, 1, 1);
    detail->addWidget(new QLabel(QStringLiteral("Int")), 1, 2);
    detail->addWidget(StInt, 1, 3);
    detail->addWidget(new QLabel(QStringLiteral("Hex")), 1, 4);
    detail->addWidget(StHex, 1, 5);
    detail->addWidget(new QLabel(QStringLiteral("Bin")), 2, 0);
    detail->addWidget(StBin, 2, 1, 1, 5);
    EditRdDumpMacros = shown("EditRdDumpMacros");
    EditWrDumpMacros = shown("EditWrDumpMacros");
    detail->addWidget(new QLabel(QStringLiteral("Чтение:")), 3, 0);
    detail->addWidget(EditRdDumpMacros, 3, 1, 1, 5);
    detail->addWidget(new QLabel(QStringLiteral("Запись:")), 4, 0);
    detail->addWidget(EditWrDumpMacros, 4, 1, 1, 5);
    v->addLayout(detail);

    auto *files = new QHBoxLayout;
    SpBut_SaveDump = button("SpBut_SaveDump", QStringLiteral("Сохранить"), QStringLiteral("Сохранить дамп"));
    SpBut_LoadDump = button("SpBut_LoadDump", QStringLiteral("Загрузить"), QStringLiteral("Загрузить дамп"));
    ImageLoadDumps = button("ImageLoadDumps", QStringLiteral("Демо"), QStringLiteral("Загрузить все дампы"));
    ImageLoadDumps->setFlat(true);
    ImageLoadDumps->setVisible(false); // demonstration mode only
    ProgressBarDump = makeNamed<QProgressBar>("ProgressBarDump");
    ProgressBarDump->setVisible(false);
    files->addWidget(SpBut_SaveDump);
    files->addWidget(SpBut_LoadDump);
    files->addWidget(ImageLoadDumps);
    files->addWidget(ProgressBarDump, 1);
    v->addLayout(files);

    connect(ComboBoxGrid, &QComboBox::activated, this, guarded(ComboBoxGrid, this, &TPLC_Form::ComboBoxGridChange));
    connect(iIntegerRec, &QSpinBox::valueChanged, this, guarded(iIntegerRec, [this] {
                // iIntegerRecChangeUser: only the operator's edits arm the write button.
                if (settingRec_)
                    return;
                SpButRec->setEnabled(true);
                // Each operator edit also shows the write macro for the new value, so the macro
                // field follows the spin box before any write is sent.
                EditWrDumpMacros->setText(core_.dump().writeMacro(static_cast<uint16_t>(iIntegerRec->value())));
            }));
    onKey(SpButRec, [this] { SpButRecClick(); });
    onKey(SpBut_SaveDump, [this] { SpBut_SaveDumpClick(); });
    onKey(ImageLoadDumps, [this] { ImageLoadDumpsClick(); });
    onKey(SpBut_LoadDump, [this] { SpBut_LoadDumpClick(); });
    return page;
}

// Builds the server page around serverPage_ and adds a Modbus/TCP group with a state LED, start
// and stop keys, and a key that shows the Modbus window.
QWidget *TPLC_Form::buildServerPage()
{
    auto *page = makeNamed<QWidget>("TCPServer");
    auto *v = new QVBoxLayout(page);
    v->addWidget(serverPage_, 1);
    auto *mdb = makeNamed<QGroupBox>("GroupMdb", QStringLiteral(" Modbus/TCP сервер "));
    auto *h = new QHBoxLayout(mdb);
    btnStartMdbServer = button("btnStartMdbServer", QStringLiteral("&СТАРТ"));
    btnStopMdbServer = button("btnStopMdbServer", QStringLiteral("С&ТОП"));
    SpBut_Modbus = button("SpBut_Modbus", QStringLiteral("Modbus"), QStringLiteral("Окно Modbus сервера"));
    Led_Mdb = makeNamed<LedRound>("Led_Mdb");
    Led_Mdb->setActiveColor(Qt::green);
    Led_Mdb->setFixedSize(16, 16);
    for (QWidget *w : std::initializer_list<QWidget *>{Led_Mdb, btnStartMdbServer, btnStopMdbServer, SpBut_Modbus})
        h->addWidget(w);
    h->addStretch();
    v->addWidget(mdb);
    // attachModbus enables only the window key. The start and stop keys are enabled later by
    // showSyn from the server's own view.
    for (QPushButton *b : {btnStartMdbServer, btnStopMdbServer, SpBut_Modbus})
        b->setEnabled(false); // until the Modbus window is attached
    // With a Modbus window attached, the key forwards to it. In every case showSyn then refreshes
    // the LED and the keys from the server's state.
    onKey(btnStartMdbServer, [this] {
        if (mdb_)
            mdb_->btnStartServerClick();
        showSyn();
    });
    onKey(btnStopMdbServer, [this] {
        if (mdb_)
            mdb_->btnStopServerClick();
        showSyn();
    });
    onKey(SpBut_Modbus, [this] { SpBut_ModbusClick(); });
    return page;
}

// Builds the archive page around archivePage_ and adds a box for the archive's state: start and
// end labels, an info line, a progress bar and a time plot.
QWidget *TPLC_Form::buildArcPage()
{
    auto *page = makeNamed<QWidget>("ARC");
    auto *v = new QVBoxLayout(page);
    v->addWidget(archivePage_);
    auto *info = makeNamed<QGroupBox>("GroupBox_Info_ARC", QStringLiteral(" Состояние архива "));
    auto *g = new QGridLayout(info);
    But_Info_ARC = button("But_Info_ARC", QStringLiteral("Информация"), QStringLiteral("Состояние архива данных"));
    Label_Info_ARC = makeNamed<QLabel>("Label_Info_ARC");
    Label_StartArc = makeNamed<QLabel>("Label_StartArc");
    Label_EndArc = makeNamed<QLabel>("Label_EndArc");
    Edit_Info_ARC = shown("Edit_Info_ARC");
    Progress_Info_ARC = makeNamed<QProgressBar>("Progress_Info_ARC");
    // The bar's range runs from 0 to ArcExtentDisplay::kLastStep; showArcInfo clamps each step
    // into that range.
    Progress_Info_ARC->setRange(0, ArcExtentDisplay::kLastStep);
    Progress_Info_ARC->setVisible(false);
    Plot_Time = makeNamed<PlotWidget>("Plot_Time");
    Plot_Time->model().addChannel(QStringLiteral("Архив"), Qt::yellow);
    Plot_Time->setMinimumHeight(120);
    // The print heading names the station chosen in the archive page's "ComBoxPLC_Dat_ARC" combo.
    // StationNames gets a mask with only that station's bit set, so station 3 gives 1u << 3 = 8. A
    // missing combo uses index 0, and an invalid index gives an empty station name.
    Plot_Time->setPrintHeading([this] {
        const auto *box = archivePage_ ? archivePage_->findChild<QComboBox *>(QStringLiteral("ComBoxPLC_Dat_ARC"))
                                       : nullptr;
        const int station = box ? box->currentIndex() : 0;
        return PlotPrintHeading{.name = QStringLiteral("Архив данных"),
                                .station = validStation(station) ? StationNames(1u << station) : QString()};
    });
    g->addWidget(But_Info_ARC, 0, 0);
    g->addWidget(Label_Info_ARC, 0, 1, 1, 2);
    auto *extent = new QHBoxLayout;
    extent->addWidget(new QLabel(QStringLiteral("Начало:")));
    extent->addWidget(Label_StartArc, 1);
    extent->addWidget(new QLabel(QStringLiteral("Конец:")));
    extent->addWidget(Label_EndArc, 1);
    g->addLayout(extent, 1, 0, 1, 3);
    g->addWidget(Edit_Info_ARC, 2, 0, 1, 3);
    g->addWidget(Progress_Info_ARC, 3, 0, 1, 3);
    g->addWidget(Plot_Time, 4, 0, 1, 3);
    v->addWidget(info, 1);
    onKey(But_Info_ARC, [this] {
        // A missing combo falls back to station 0 with an empty name.
        const auto *box = archivePage_->findChild<QComboBox *>(QStringLiteral("ComBoxPLC_Dat_ARC"));
        core_.askArcExtent(box ? box->currentIndex() : 0, box ? box->currentText() : QString());
    });
    return page;
}

// Copies the core's archive-extent view into the widgets. arcShown_ holds what was last shown:
// when nothing is stale the method returns at once, and otherwise only the parts that differ are
// written. This keeps texts from being reset and the plot from being rebuilt on every call.
// remember runs last, so a part counts as shown only after it has been written.
void TPLC_Form::showArcInfo()
{
    const ArcExtentView &v = core_.arcExtent().view();
    if (!arcShown_.stale(v))
        return;
    auto changed = [&](auto part) { return arcShown_.changed(v, part); };
    using V = ArcExtentView;
    if (changed(&V::Label_Info_ARC))
        Label_Info_ARC->setText(v.Label_Info_ARC);
    if (changed(&V::Label_StartArc))
        Label_StartArc->setText(v.Label_StartArc);
    if (changed(&V::Label_EndArc))
        Label_EndArc->setText(v.Label_EndArc);
    if (changed(&V::Edit_Info_ARC))
        Edit_Info_ARC->setText(fromCp1251(v.Edit_Info_ARC));
    if (changed(&V::But_Info_ARC))
        But_Info_ARC->setEnabled(v.But_Info_ARC);
    if (changed(&V::Progress_Info_ARC_visible))
        Progress_Info_ARC->setVisible(v.Progress_Info_ARC_visible);
    if (changed(&V::Progress_Info_ARC))
        Progress_Info_ARC->setValue(std::clamp(v.Progress_Info_ARC, 0, Progress_Info_ARC->maximum()));
    // The plot is rebuilt whole. Each archive time becomes an OLE-date x at y 0, so the records
    // appear as points along one line. beginUpdate and endUpdate bracket the clear and refill.
    if (changed(&V::plotPoints)) {
        PlotChannel &ch = Plot_Time->model().channel(0);
        Plot_Time->beginUpdate();
        ch.clear();
        for (const QDateTime &t : v.plotPoints)
            ch.addXY(toOleDate(t), 0);
        Plot_Time->endUpdate();
    }
    arcShown_.remember(v);
}

// Applies the Modbus settings taken from the core's plcm, loads the map from the program folder
// and lets the window auto-start its server. Only then is the window attached, so the showSyn
// inside attachModbus already sees the server's state after the start.
void TPLC_Form::setUpModbus(TMdbForm *form)
{
    form->applySettings(MdbSettings::fromPlcm(core_.plcm()));
    form->LoadMdbMap(core_.view().ProgramFolder);
    form->AutoStartServer();
    attachModbus(form);
}

void TPLC_Form::attachModbus(TMdbForm *form)
{
    // A null form detaches the window. The window key then turns off, and showSyn switches the LED
    // off.
    mdb_ = form;
    SpBut_Modbus->setEnabled(form != nullptr);
    showSyn();
    if (!form)
        return;
    // The Modbus server's listening is said in this log too; what it said before it was attached is said now.
    MdbService *service = &form->service();
    // Later listen notes reach the core's message log through the signal. The note already held is
    // logged once below, so nothing said before attaching is lost.
    connect(service, &MdbService::listenSaid, this, guarded(service, &core_, &PlcManager::message));
    if (!service->listenNote().isEmpty())
        core_.message(service->listenNote());
}

// Places the Modbus window beside this form's frame, kBesideGap pixels away, and raises it.
// Without a window the key does nothing.
void TPLC_Form::SpBut_ModbusClick()
{
    if (!mdb_)
        return;
    PlaceBeside(mdb_, frameGeometry(), kBesideGap);
    BringToFront(mdb_);
}

// Reloads the station names into both combos and selects the first one, or none (-1) when the list
// is empty. It then reloads the archive page's stations and reselects the dump station, so the
// dump page follows the new list.
void TPLC_Form::fillStationBoxes()
{
    const QStringList names = core_.net().stationNames;
    for (QComboBox *b : {ComboBoxPLCSyn, ComboBoxGrid}) {
        b->clear();
        b->addItems(names);
        b->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    if (archivePage_)
        archivePage_->reloadStations();
    ComboBoxGridChange(ComboBoxGrid->currentIndex());
}

// Runs from the combo's activated signal and from direct calls. On a direct call with a different
// in-range index, the combo is moved to match. The core then selects the dump station, and the PLC
// address, slot, read macro and write macro are refreshed from it. A slot outside 0..MaxPLC-1
// leaves the write macro empty, and showDumpGrid then draws nothing.
void TPLC_Form::ComboBoxGridChange(int station)
{
    SetCurrent("PLC_Form", "ComboBoxGridChange");
    if (station != ComboBoxGrid->currentIndex() && station >= 0 && station < ComboBoxGrid->count())
        ComboBoxGrid->setCurrentIndex(station);
    core_.selectDumpStation(station);
    iIntOutPLC->setValue(core_.dump().plcAddress());
    iIntOutDump->setValue(core_.dump().slot);
    EditRdDumpMacros->setText(core_.dump().readMacro());
    EditWrDumpMacros->setText(core_.dump().slot >= 0 && core_.dump().slot < MaxPLC
                                  ? PLCNet[static_cast<size_t>(core_.dump().slot)].SetWordDump
                                  : QString());
    showDumpGrid();
}

// Redraws the grid for the core's current dump slot in the checked base, and returns untouched for
// an invalid slot. The word count is clamped to 0..MaxDumpWord, and the words are read from the
// image in one call.
void TPLC_Form::showDumpGrid()
{
    const int slot = core_.dump().slot;
    if (slot < 0 || slot >= MaxPLC)
        return;
    const GridFormat f = RadButHex->isChecked()   ? GridFormat::Hex
                         : RadButInt->isChecked()  ? GridFormat::Int
                         : RadButChar->isChecked() ? GridFormat::Char
                                                   : GridFormat::Dec;
    fitDumpColumns(int(f));
    const int count = std::clamp(PLCNet[static_cast<size_t>(slot)].Count, 0, MaxDumpWord);
    std::vector<uint16_t> words(static_cast<size_t>(count));
    if (count > 0)
        ReadImageWords(slot, 0, count, words.data());
    // Ten words to a row; row 0 and column 0 hold the headings. Words that do not fill a row stay off the grid.
    const int rows = count / 10 + 1;
    // Repaints are held off while the cells change, so the grid repaints once.
    StringGrid_Dump->setUpdatesEnabled(false);
    if (StringGrid_Dump->rowCount() != rows)
        StringGrid_Dump->setRowCount(rows);
    // An existing item is given its new text through setChangedText. A missing item, such as one
    // in a row just added by setRowCount, is created.
    auto set = [this](int r, int c, const QString &t) {
        QTableWidgetItem *it = StringGrid_Dump->item(r, c);
        if (!it)
            StringGrid_Dump->setItem(r, c, new QTableWidgetItem(t));
        else
            setChangedText(it, t);
    };
    for (int r = 1; r < rows; ++r) {
        set(r, 0, QLatin1Char(' ') + QString::number(10 * (r - 1)));
        for (int c = 1; c <= 10; ++c)
            set(r, c, GridCellText(words[static_cast<size_t>((r - 1) * 10 + c - 1)], f));
    }
    StringGrid_Dump->setUpdatesEnabled(true);
}

namespace {

// The room a cell of the grid takes to show `text` whole, as its items measure themselves, and its grid line.
int gridCellWidth(const QTableView *view, const QString &text)
{
    // The option is filled as an item view fills it for its own items, so sizeFromContents gives
    // the width the style lays out for that text, margins included.
    QStyleOptionViewItem o;
    o.initFrom(view);
    o.font = view->font();
    o.fontMetrics = QFontMetrics(o.font);
    o.features = QStyleOptionViewItem::HasDisplay;
    o.text = text;
    o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // One pixel is added when grid lines are drawn, since the line takes room from the cell.
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), view).width() + (view->showGrid() ? 1 : 0);
}

} // namespace

// Sizes the columns for a format and the grid's font, and caches both: a second call with the same
// format and font returns at once. Column 0 is sized for the widest row heading up to MaxDumpWord.
// Each word column gets the larger of the widest word text and its own heading.
void TPLC_Form::fitDumpColumns(int format)
{
    // The columns are as wide as the widest text they can show, not as the words they show now: the plant's
    // values change under the operator's eyes and would make the grid wider than its view from one tick to the
    // next. Where the widest texts of a format need more room than the view has, the grid scrolls.
    QTableWidget *grid = StringGrid_Dump;
    // Polishing first applies the style's font, so the font compared and measured is the one the
    // grid draws with.
    grid->ensurePolished();
    if (format == dumpColumnsFormat_ && grid->font() == dumpColumnsFont_)
        return;
    dumpColumnsFormat_ = format;
    dumpColumnsFont_ = grid->font();
    const QFontMetrics fm(grid->font());
    // Each character's advance in the grid font goes to WidestGridCellText and
    // WidestGridRowHeading, which choose their widest text by that measure.
    const auto width = [&fm](QChar c) { return fm.horizontalAdvance(c); };
    const int word = gridCellWidth(grid, WidestGridCellText(GridFormat(format), width));
    QHeaderView *header = grid->horizontalHeader();
    // With stretching off, column 10 keeps its computed width instead of filling the view.
    header->setStretchLastSection(false);
    header->resizeSection(0, gridCellWidth(grid, WidestGridRowHeading(MaxDumpWord, width)));
    for (int c = 1; c < grid->columnCount(); ++c) {
        const QTableWidgetItem *heading = grid->item(0, c);
        header->resizeSection(c, std::max(word, gridCellWidth(grid, heading ? heading->text() : QString())));
    }
}

// Clicks on row 0 or column 0 land on headings and are ignored. The address is (column - 1) + (row
// - 1) * 10, so row 2, column 4 gives 3 + 10 = 13. The address and cell text are shown even for an
// invalid slot. The detail fields then take the word from the image, not from the cell's text.
void TPLC_Form::StringGrid_DumpClick(int row, int column)
{
    SetCurrent("PLC_Form", "StringGrid_DumpClick");
    if (row < 1 || column < 1)
        return;
    const int address = (column - 1) + (row - 1) * 10;
    core_.selectDumpAddress(address);
    iIntOutAdr->setValue(address);
    const QTableWidgetItem *it = StringGrid_Dump->item(row, column);
    EditVal->setText(it ? it->text() : QString());
    const int slot = core_.dump().slot;
    if (slot < 0 || slot >= MaxPLC || address >= MaxDumpWord)
        return;
    const uint16_t w = ImageWord(slot, address);
    // The flag makes the spin box's valueChanged handler return early, so a value read from the
    // PLC does not arm the write key; the key is disabled just after.
    settingRec_ = true;
    iIntegerRec->setValue(w);
    settingRec_ = false;
    SpButRec->setEnabled(false);
    StDec->setText(QString::number(w));
    StInt->setText(QString::number(WordToInteger(w)));
    StHex->setText(hex4Text(w));
    StBin->setText(WordToBinStr(w, QStringLiteral(" ")));
    EditWrDumpMacros->setText(core_.dump().writeMacro(w));
}

void TPLC_Form::SpButRecClick()
{
    // The macro is shown for the value being written. The key is disabled only when writeDumpWord
    // reports success, so a failed write leaves it armed for another try.
    const uint16_t v = static_cast<uint16_t>(iIntegerRec->value());
    EditWrDumpMacros->setText(core_.dump().writeMacro(v));
    if (core_.writeDumpWord(v, EditVal->text()))
        SpButRec->setEnabled(false);
}

// Proposes "<station>_<slot>" in the dump folder, or "PLC_<slot>" when the name is not a plain
// file name; station "Pump" at slot 2 gives "Pump_2". A cancelled dialog stops here.
void TPLC_Form::SpBut_SaveDumpClick()
{
    SetCurrent("PLC_Form", "SpBut_SaveDumpClick");
    const int slot = core_.dump().slot;
    if (slot < 0 || slot >= MaxPLC)
        return;
    QDir().mkpath(DumpFolder());
    const QString station = ComboBoxGrid->currentText();
    // The station's name is proposed as the file's name only when it names a file in the dump folder.
    const QString proposed = DumpFolder() + QLatin1Char('/') + (isPlainFileName(station) ? station : QStringLiteral("PLC"))
                             + QLatin1Char('_') + QString::number(slot);
    const QString file = Prompts::instance().saveFileName(QStringLiteral("Сохранить дамп"), proposed,
                                                          QStringLiteral("Дамп (*.dmp);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    // std::max keeps the range valid when the station has no words, since Count - 1 would be -1.
    ProgressBarDump->setRange(0, std::max(0, PLCNet[static_cast<size_t>(slot)].Count - 1));
    ProgressBarDump->setVisible(true);
    QString error;
    // A negative progress value hides the bar during the save; a value of zero or more moves it.
    const bool ok = SaveDump(file, station, core_.plcm().netConfig, slot, &error, [this](int at) {
        if (at < 0)
            ProgressBarDump->setVisible(false);
        else
            ProgressBarDump->setValue(at);
    });
    // The bar is hidden whatever the result. A failure throws FileError with SaveDump's message,
    // or with a default message naming the file.
    ProgressBarDump->setVisible(false);
    if (!ok)
        throw FileError((error.isEmpty() ? QStringLiteral("Дамп не записан: ") + file : error).toStdString());
}

// Asks for a dump in the dump folder and passes the current station name, net config and slot as
// they are when the file is chosen. Negative progress is ignored here. The grid is redrawn
// afterwards so it shows the loaded words.
void TPLC_Form::SpBut_LoadDumpClick()
{
    SetCurrent("PLC_Form", "SpBut_LoadDumpClick");
    const QString file = Prompts::instance().openFileName(QStringLiteral("Загрузить дамп"), DumpFolder(),
                                                          QStringLiteral("Дамп (*.dmp);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    const DumpPageState page{ComboBoxGrid->currentText(), core_.plcm().netConfig, core_.dump().slot};
    ProgressBarDump->setVisible(true);
    LoadDumpInteractive(file, page, [this](int at) {
        if (at >= 0)
            ProgressBarDump->setValue(at);
    });
    ProgressBarDump->setVisible(false);
    showDumpGrid();
}

// Loads every dump through the core and redraws the grid; the key for it is hidden when the page
// is built.
void TPLC_Form::ImageLoadDumpsClick()
{
    core_.loadDumps();
    showDumpGrid();
}

// Maps the chosen station to its dump slot through PLCNet[station].Dump. The PC clock and calendar
// are updated even when that slot is invalid, but the PLC fields are filled only for a valid slot.
// Times become seconds of the day: 13:05:09 gives 13*3600 + 5*60 + 9 = 47109.
void TPLC_Form::showSynPage()
{
    const int station = ComboBoxPLCSyn->currentIndex();
    if (station < 0 || station >= MaxPLC)
        return;
    const int slot = PLCNet[static_cast<size_t>(station)].Dump;
    OutDump->setValue(slot);
    const QDateTime now = Clock::instance().now();
    // The date is set only when it differs, so repeated calls do not reset the calendar.
    if (CalendarPC->selectedDate() != now.date())
        CalendarPC->setSelectedDate(now.date());
    Displ_ClockPC->setTime(now.time());
    if (slot < 0 || slot >= MaxPLC)
        return;
    const PlcClockView c = ComputePlcClock(slot);
    Displ_PLC_Time->setSeconds(c.hours * 3600 + c.minutes * 60 + c.seconds);
    Displ_PLC_Date->setText(c.day);
    Displ_PLC_Month->setText(c.month);
    Displ_PLC_Year->setText(QString::number(c.year));
    Displ_PoverPLC->setSeconds(c.powerHours * 3600 + c.powerMinutes * 60 + c.powerSeconds);
    Displ_PoverPLC_Date->setText(c.powerDay);
    Displ_PoverPLC_Month->setText(c.powerMonth);
    Displ_BreakPLC->setValue(c.breaks);
    Displ_RessursPLC->setValue(c.running);
    // The PLC group's clock shows the same seconds as the raw time field.
    Displ_ClockPLC->setSeconds(Displ_PLC_Time->seconds());
    // An impossible date leaves the calendar as it is.
    const QDate d(c.year, c.month.toInt(), c.day.toInt());
    if (d.isValid() && CalendarPLC->selectedDate() != d)
        CalendarPLC->setSelectedDate(d);
}

// Shows the performance frequency divided by 1,000,000 in integer division (3,192,000,000 shows as
// 3192), the time step with three decimals in a width of 15, and Max_Syn. Without a Modbus window
// the LED is switched off and the server keys are left as they are.
void TPLC_Form::showSyn()
{
    Fr_CPU->setText(QString::number(core_.view().PerfFrequency / 1000000));
    IndTimeStep->setText(formatFixed(core_.view().IndTimeStep, 15, 3));
    Max_Syn->setText(QString::number(core_.view().Max_Syn));
    if (!mdb_) {
        Led_Mdb->setActive(false);
        return;
    }
    // The keys are enabled as the Modbus window's own.
    const MdbServiceView v = mdb_->service().view();
    Led_Mdb->setActive(v.active);
    // The start key follows the server's startEnabled flag, and the stop key follows whether the
    // server is active.
    setChangedEnabled(btnStartMdbServer, v.startEnabled);
    setChangedEnabled(btnStopMdbServer, v.active);
}

// Adds one exchange sample at the OLE date of its time: good on channel 0 and failed on channel 1.
// Both points fall inside a single beginUpdate/endUpdate pair.
void TPLC_Form::addPlotPoint(const ExchangePlotPoint &p)
{
    PlotModel &m = Plot->model();
    const double x = toOleDate(p.time);
    m.beginUpdate();
    m.channel(0).addXY(x, p.good);
    m.channel(1).addXY(x, p.failed);
    m.endUpdate();
}

void TPLC_Form::SpButtSaveClick()
{
    SetCurrent("PLC_Form", "SpButtSaveClick");
    // The folder name is added directly to ProgramFolder with no separator between them.
    const QString folder = core_.view().ProgramFolder + QStringLiteral("Архив Оператора");
    QDir().mkpath(folder);
    // The date's slashes become dots, since a slash would be read as a folder separator in the
    // proposed name.
    const QString proposed = folder + QStringLiteral("/PLC_") + formatShortDate(Clock::instance().now().date()).replace(QLatin1Char('/'), QLatin1Char('.'));
    QString file = Prompts::instance().saveFileName(QStringLiteral("Сохранить журнал"), proposed,
                                                    QStringLiteral("Файл отчета (*.rtf);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    // A name typed without a suffix gets ".rtf"; a name with any other suffix keeps it.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".rtf");
    QString error;
    // The log's lines are joined with CRLF, one more CRLF is added at the end, and the text is
    // written as CP1251 through writeFileAtomic. A failure throws FileError with the writer's
    // message.
    if (!writeFileAtomic(file, toCp1251(core_.MemoMessage().lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), &error))
        throw FileError(error.toStdString());
}

QString TPLC_Form::EditTypeConnectMessText() const { return EditTypeConnectMess->text(); }
bool TPLC_Form::LedConnectOn() const { return LedConnect->active(); }

void TPLC_Form::BitBtnTerminalClick() { toggleTerminal(); }

void TPLC_Form::toggleTerminal()
{
    SetCurrent("PLC_Form", "BitBtnTerminalClick");
    // The terminal is toggled only when the core has a link, and it gets this form's y and width.
    if (LinkControl *l = core_.link())
        l->toggleTerminal(y(), width());
}

void TPLC_Form::showPage(int page) { PageControl->setCurrentIndex(page); }

// Selects and scrolls to the first child of the first top-level item, or to that item itself when
// it has no children. An empty tree is left alone.
void TPLC_Form::ScrollToFirstStation()
{
    QTreeWidgetItem *root = TreeViewNet->topLevelItemCount() > 0 ? TreeViewNet->topLevelItem(0) : nullptr;
    QTreeWidgetItem *first = root && root->childCount() > 0 ? root->child(0) : root;
    if (first) {
        TreeViewNet->setCurrentItem(first);
        TreeViewNet->scrollToItem(first);
    }
}

} // namespace scada
