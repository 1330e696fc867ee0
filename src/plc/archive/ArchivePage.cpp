/*
 * Builds the PLC manager's archive page from two groups, one for the data archive and one for the
 * event archive. Each group is created by its build method, fetched by object name and stacked in
 * the page layout. User actions go directly to the DataArchive and EventArchive held by reference.
 * Archive signals come back as refreshes: every data step refreshes both groups, every event write
 * refreshes the event index, and each day's write shows its path. reloadStations alone fills the
 * station boxes and selects station 0 in both archives, so it has to run again whenever the
 * station table changes.
 */
#include "plc/archive/ArchivePage.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/Named.h"

#include "platform/widgets/Leds.h"
#include "platform/widgets/NumberDisplays.h"
#include "plc/archive/DataArchive.h"
#include "plc/archive/EventArchive.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace scada {

namespace {


// Creates an IntegerOutput with the given object name.
IntegerOutput *output(const char *name, QWidget *parent) { return named(new IntegerOutput(parent), name); }

// A read-only line that shows a folder or file path.
QLineEdit *readOnlyField(const char *name, QWidget *parent)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

} // namespace

ArchivePage::ArchivePage(DataArchive &data, EventArchive &events, QWidget *parent)
    : QWidget(parent), data_(data), events_(events)
{
    setObjectName(QStringLiteral("TabSheet_ARC"));
    auto *layout = new QVBoxLayout(this);
    // Both build methods parent their group boxes to the page, so findChild can fetch them by
    // name. They must run before the two addWidget calls below, or those calls would receive null.
    buildData();
    buildEvents();
    layout->addWidget(findChild<QGroupBox *>(QStringLiteral("GroupBox_Dat_ARC")));
    layout->addWidget(findChild<QGroupBox *>(QStringLiteral("GroupBox_Ev_ARC")));
    layout->addStretch();

    // Event indexes are refreshed on each data step as well, not only when events are written.
    connect(&data_, &DataArchive::stepFinished, this, guarded(&data_, [this] {
        refreshData();
        refreshEvents();
    }));
    connect(&events_, &EventArchive::written, this, guarded(&events_, this, &ArchivePage::refreshEvents));
    // The path of the day's write goes into the event line; the int argument is not used.
    connect(&events_, &EventArchive::dayWritten, this,
            guarded(&events_, [this](int, const QString &path) { editEv_->setText(path); }));
    // Fills the station boxes from whatever station table is loaded at construction time.
    reloadStations();
}

void ArchivePage::buildData()
{
    auto *box = named(new QGroupBox(QStringLiteral("Архив данных"), this), "GroupBox_Dat_ARC");
    auto *form = new QFormLayout(box);

    comBoxPlcDat_ = named(new QComboBox(box), "ComBoxPLC_Dat_ARC");
    form->addRow(QStringLiteral("Станция :"), comBoxPlcDat_);

    spinDat_ = named(new QSpinBox(box), "SpinEdit_TimeDatSave_ARC");
    // The range matches clampDatInterval (1..100 s), so setPeriod never has to alter a value
    // coming from the spin box.
    spinDat_->setRange(kDatIntervalMin, kDatIntervalMax);
    // Set before the valueChanged connection is made, so this initial value is not sent back to
    // the archive.
    spinDat_->setValue(data_.period());
    spinDat_->setSuffix(QStringLiteral(" с"));
    form->addRow(QStringLiteral("Период записи :"), spinDat_);

    checkDat_ = named(new QCheckBox(QStringLiteral("Запись архива"), box), "CheckBox_DatSave_ARC");
    butTimer_ = named(new QPushButton(QStringLiteral("Пуск / стоп"), box), "But_TimerARC");
    ledDat_ = named(new LedRound(box), "Led_Dat_ARC");
    ledDat_->setFixedSize(20, 20);
    auto *row = new QHBoxLayout;
    row->addWidget(checkDat_);
    row->addWidget(butTimer_);
    row->addWidget(ledDat_);
    form->addRow(row);

    progBar_ = named(new QProgressBar(box), "ProgBar_ARC");
    // A range of 0..0 shows a busy indicator until refreshData sets a real range.
    progBar_->setRange(0, 0);
    labBlock_ = named(new QLabel(QStringLiteral("0"), box), "Lab_Block");
    auto *prog = new QHBoxLayout;
    prog->addWidget(progBar_, 1);
    prog->addWidget(labBlock_);
    form->addRow(QStringLiteral("Блок :"), prog);

    outBlockNo_ = output("IntOut_Nom_ARC_Rec", box);
    outRecIndex_ = output("IntOut_Buff_ARC_Indx", box);
    outDumpStart_ = output("IntOut_DumpStart", box);
    outDumpEnd_ = output("IntOut_DumpEnd", box);
    // Two values a row: the PLC manager's page holds both archives and the archive state at its least height.
    auto *counts = new QGridLayout;
    counts->addWidget(new QLabel(QStringLiteral("Номер блока :"), box), 0, 0);
    counts->addWidget(outBlockNo_, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("Запись в блоке :"), box), 0, 2);
    counts->addWidget(outRecIndex_, 0, 3);
    counts->addWidget(new QLabel(QStringLiteral("Слова дампа с :"), box), 1, 0);
    counts->addWidget(outDumpStart_, 1, 1);
    counts->addWidget(new QLabel(QStringLiteral("по :"), box), 1, 2);
    counts->addWidget(outDumpEnd_, 1, 3);
    counts->setColumnStretch(1, 1);
    counts->setColumnStretch(3, 1);
    form->addRow(counts);
    editDat_ = readOnlyField("Edit_ARC_Dat", box);
    form->addRow(editDat_);

    // An emptied box reports index -1; std::max maps it to station 0.
    connect(comBoxPlcDat_, &QComboBox::currentIndexChanged, this, guarded(comBoxPlcDat_, [this](int i) {
                SetLastAction(comBoxPlcDat_);
                data_.setChosenStation(std::max(i, 0));
                refreshData();
            }));
    // For the data archive, a changed period restarts the schedule when the timer is on.
    connect(spinDat_, &QSpinBox::valueChanged, this, guarded(spinDat_, [this](int v) { data_.setPeriod(v); }));
    // clicked fires only on user action, so the setChecked calls in refreshLamps do not come back
    // here.
    connect(checkDat_, &QCheckBox::clicked, this, guarded(checkDat_, [this](bool on) {
                SetLastAction(checkDat_);
                data_.setTimerOn(on);
                refreshLamps();
            }));
    // Toggles the timer; refreshLamps then brings the checkbox and lamp in line with the new
    // state.
    connect(butTimer_, &QPushButton::clicked, this, guarded(butTimer_, [this] {
                SetLastAction(butTimer_);
                data_.toggleTimer();
                refreshLamps();
            }));
}

void ArchivePage::buildEvents()
{
    auto *box = named(new QGroupBox(QStringLiteral("Архив событий"), this), "GroupBox_Ev_ARC");
    auto *form = new QFormLayout(box);

    comBoxPlcEv_ = named(new QComboBox(box), "ComBoxPLC_Ev_ARC");
    form->addRow(QStringLiteral("Станция :"), comBoxPlcEv_);

    spinEv_ = named(new QSpinBox(box), "SpinEdit_TimeEvSave_ARC");
    spinEv_->setRange(kEvIntervalMin, kEvIntervalMax);
    spinEv_->setValue(events_.intervalHours());
    spinEv_->setSuffix(QStringLiteral(" ч"));
    form->addRow(QStringLiteral("Период записи :"), spinEv_);

    checkEv_ = named(new QCheckBox(QStringLiteral("Запись архива"), box), "CheckBox_EvSave_ARC");
    ledEv_ = named(new LedRound(box), "Led_Ev_ARC");
    ledEv_->setFixedSize(20, 20);
    keyWriteEv_ = named(new QPushButton(QStringLiteral("Записать текущий список"), box), "Key_WriteEv");
    auto *row = new QHBoxLayout;
    row->addWidget(checkEv_);
    row->addWidget(ledEv_);
    row->addWidget(keyWriteEv_);
    form->addRow(row);

    outEvIndex_ = output("IntOut_EvIndx", box);
    form->addRow(QStringLiteral("Индекс споследнего события : "), outEvIndex_);
    editEv_ = readOnlyField("Edit_ARC_Ev", box);
    form->addRow(editEv_);

    connect(comBoxPlcEv_, &QComboBox::currentIndexChanged, this, guarded(comBoxPlcEv_, [this](int i) {
                SetLastAction(comBoxPlcEv_);
                events_.setChosenStation(std::max(i, 0));
                refreshEvents();
            }));
    // The value is in hours, limited to kEvIntervalMin..kEvIntervalMax.
    connect(spinEv_, &QSpinBox::valueChanged, this, guarded(spinEv_, [this](int v) { events_.setIntervalHours(v); }));
    connect(checkEv_, &QCheckBox::clicked, this, guarded(checkEv_, [this](bool on) {
                SetLastAction(checkEv_);
                events_.setTimerOn(on);
                refreshLamps();
            }));
    // The page shows the result only through the written and dayWritten connections made in the
    // constructor.
    connect(keyWriteEv_, &QPushButton::clicked, this, guarded(keyWriteEv_, [this] {
                SetLastAction(keyWriteEv_);
                events_.writeNow();
            }));
}

void ArchivePage::reloadStations()
{
    for (QComboBox *box : {comBoxPlcDat_, comBoxPlcEv_}) {
        // Blocking signals keeps clear, addItem and setCurrentIndex from reaching the archives;
        // station 0 is chosen explicitly below.
        const QSignalBlocker block(box);
        box->clear();
        // The count is clamped to 0..MaxPLC, so a negative count leaves the box empty.
        for (int p = 0; p < std::clamp(PLCNetCount, 0, MaxPLC); ++p)
            box->addItem(PLCNet[static_cast<size_t>(p)].Name);
        // An empty box gets -1, which means no selection.
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
    // Station 0 is chosen even when no stations are loaded.
    data_.setChosenStation(0);
    events_.setChosenStation(0);
    // The spin boxes are resynced to the archives' values. If a value differs, valueChanged writes
    // that same value back to the archive.
    spinDat_->setValue(data_.period());
    spinEv_->setValue(events_.intervalHours());
    refreshData();
    refreshEvents();
    refreshLamps();
}

void ArchivePage::refreshData()
{
    const int p = data_.chosenStation();
    const TArcBuf &a = data_.arcBuf(p);
    const DatArchiveProgress &pr = data_.progress();
    // Until a block has completed its size is unknown; a range of 0..0 would turn the bar into a busy indicator.
    progBar_->setRange(0, std::max({pr.max, pr.position, 1}));
    progBar_->setValue(pr.position);
    labBlock_->setText(QString::number(pr.lastBlock));
    outBlockNo_->setValue(a.BlockNo);
    outRecIndex_->setValue(a.RecIndex);
    outDumpStart_->setValue(a.RecFirst);
    outDumpEnd_->setValue(a.RecLast);
    // The station's folder, or the last block written into it.
    const QString folder = p < PLCNetCount ? PLCNet[static_cast<size_t>(p)].ArcName : QString();
    const QString last = data_.lastFile();
    // The last file is shown only when it lies inside the chosen station's folder. With folder
    // "ARC1", the file "ARC1/day/x.IOM" is shown, while a file from another station falls back to
    // the folder itself.
    editDat_->setText(!folder.isEmpty() && last.startsWith(folder + QLatin1Char('/')) ? last : folder);
}

void ArchivePage::refreshEvents() { outEvIndex_->setValue(events_.lastEventIndex()); }

void ArchivePage::refreshLamps()
{
    // The lamps and checkboxes both follow the timers' actual state; setChecked does not emit
    // clicked.
    ledDat_->setActive(data_.timerOn());
    ledEv_->setActive(events_.timerOn());
    checkDat_->setChecked(data_.timerOn());
    checkEv_->setChecked(events_.timerOn());
}

} // namespace scada
