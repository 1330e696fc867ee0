/*
 * Builds the report page's widgets and keeps them in step with a ReportCore, which holds the entry
 * checks and the report lines. ReportOut has the core write the header, alarms and journal,
 * renders those lines into RichEdit_Mess, then asks the attached refresh for the item sections.
 * Sections added later through ReportDraw show up only when scrollToTop renders again. The content
 * list, the journal check box and the preset combo all write into the core, and syncChecks copies
 * the core back into both widgets. The syncing_ flag stops that copy-back from being taken for
 * user edits.
 */
#include "display/report/MonitorReport.h"

#include "display/refresh/RefreshParts.h"
#include "display/report/RtfWriter.h"
#include "display/report/ReportPrint.h"
#include "platform/ExceptionLine.h"
#include "monitor/MonitorControl.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/Named.h"
#include "tags/FileTools.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <map>
#include <tuple>

namespace scada {

namespace {

// `wrapping`: the column whose texts wrap so that the others stay in view, -1 for none.
QTreeView *reportStyleList(const char *name, QAbstractItemModel *model, int wrapping = -1)
{
    auto *v = makeNamed<QTreeView>(name);
    v->setModel(model);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    // The report tables are read-only views that select whole rows.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setAllColumnsShowFocus(true);
    // With a column given, that column is the one passed to FitColumnsToContents.
    if (wrapping >= 0)
        FitColumnsToContents(v, wrapping);
    else
        FitColumnsToContents(v);
    return v;
}

QPushButton *reportButton(const char *name, const QString &text, QObject *context, std::function<void()> click)
{
    auto *b = makeNamed<QPushButton>(name, text);
    // The button is recorded as the last action before its click handler runs.
    QObject::connect(b, &QPushButton::clicked, context, guarded(b, [b, click = std::move(click)] {
                         SetLastAction(b);
                         click();
                     }));
    return b;
}

} // namespace

// Parented to the main window, so Qt deletes this object with that window.
MonitorReport::MonitorReport(ReportHost &host) : QObject(host.mainWindow())
{
    // The copy's six columns are set before buildPage puts a view on the model.
    operatorCopy_.setColumns({QStringLiteral(" "), QStringLiteral("Дата Время"), QStringLiteral("Тип"),
                              QStringLiteral("Значение"), QStringLiteral("Оператор"),
                              QStringLiteral("Действие оператора")});
    QWidget *reportPage = host.reportPage();
    buildPage(reportPage);
    // setCurrentIndex does not emit QComboBox::activated, so the preset is applied to the core
    // directly here. That call also syncs the checks.
    ReportListSelect->setCurrentIndex(ReportCore::PresetAlarmsJournal);
    ReportListSelectSelect(ReportCore::PresetAlarmsJournal);
    // TabSheet2Show: the report is rebuilt whenever its page comes up.
    QTabWidget *pages = host.workPages();
    // The report is rebuilt only when its own page becomes current, not when any other tab is
    // shown.
    connect(pages, &QTabWidget::currentChanged, this, guarded(pages, [this, pages, reportPage] {
                if (pages->currentWidget() == reportPage)
                    ReportOut();
            }));
}

void MonitorReport::buildPage(QWidget *page)
{
    // An alarm's times beside its text, whatever its length: the text wraps.
    MonitorListViewAllarms = reportStyleList("MonitorListViewAllarms", &alarms_, 0);
    // The label starts with the "no active alarms" text.
    Lab_ErrCount = makeNamed<QLabel>("Lab_ErrCount", QStringLiteral("нет активных аварий"));
    BtnDelErros = reportButton("BtnDelErros", QStringLiteral("Удалить неактивные аварии"), this,
                         [this] { BtnDelErrosClick(); });
    MonitorListViewOperator = reportStyleList("MonitorListViewOperator", &operatorCopy_);
    ButOpenOperList = reportButton("ButOpenOperList", QStringLiteral("Список событий"), this,
                             [this] { ButOpenOperListClick(); });
    ButOpenOperList->setToolTip(QStringLiteral("Открыть список событий PLC"));

    RichEdit_Mess = makeNamed<QTextEdit>("RichEdit_Mess");
    RichEdit_Mess->setReadOnly(true);
    RichEdit_Mess->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit_Mess->setUndoRedoEnabled(false);
    RichEdit_Mess->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    BitBtn_Mess = reportButton("BitBtn_Mess", QStringLiteral("Отчет:"), this, [this] { ReportOut(); });
    CheckBox_AddErr = makeNamed<QCheckBox>("CheckBox_AddErr", QStringLiteral("Добавить журнал оператора к отчету ->>"));
    // QCheckBox::clicked fires only on user action, not on the setChecked in syncChecks, so this
    // handler cannot loop.
    connect(CheckBox_AddErr, &QCheckBox::clicked, this, guarded(CheckBox_AddErr, [this] {
                SetLastAction(CheckBox_AddErr);
                core_.SetChecked(ReportCore::EntryJournal, CheckBox_AddErr->isChecked());
                syncChecks();
                ReportOut();
            }));
    ButGornSave = reportButton("ButGornSave", QStringLiteral("Сохранить отчет"), this, [this] { ButGornSaveClick(); });
    ButGornPrint = reportButton("ButGornPrint", QStringLiteral("Печать"), this, [this] { ButGornPrintClick(); });
    ReportList = makeNamed<QListWidget>("ReportList");
    // Items are added in Entries() order, so a row number equals the core's entry index. They
    // start unchecked until the constructor's preset sync sets them.
    for (const QString &e : ReportCore::Entries()) {
        auto *item = new QListWidgetItem(e, ReportList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // As wide as its longest entry: the rest of the row is the report's.
    ReportList->setFixedWidth(ReportList->sizeHintForColumn(0) + 2 * ReportList->frameWidth() + 8);
    // itemChanged also fires on programmatic setCheckState; ReportListItemChanged ignores those
    // calls while syncing_ is set.
    connect(ReportList, &QListWidget::itemChanged, this,
            guarded(ReportList, this, &MonitorReport::ReportListItemChanged));
    ReportListSelect = makeNamed<QComboBox>("ReportListSelect");
    ReportListSelect->addItems(ReportCore::Presets());
    // activated, unlike currentIndexChanged, fires only on user choice, so a preset picked by the
    // user both re-checks entries and rebuilds.
    connect(ReportListSelect, &QComboBox::activated, this, guarded(ReportListSelect, [this] {
                SetLastAction(ReportListSelect);
                ReportListSelectSelect(ReportListSelect->currentIndex());
                ReportOut();
            }));

    auto *alarmBar = new QHBoxLayout;
    alarmBar->addWidget(Lab_ErrCount, 1);
    alarmBar->addWidget(BtnDelErros);
    auto *left = new QVBoxLayout;
    left->addWidget(MonitorListViewAllarms, 3);
    left->addLayout(alarmBar);
    left->addWidget(MonitorListViewOperator, 2);
    left->addWidget(ButOpenOperList, 0, Qt::AlignLeft);

    auto *reportBar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{BitBtn_Mess, ReportListSelect, CheckBox_AddErr})
        reportBar->addWidget(w);
    reportBar->addStretch();
    reportBar->addWidget(ButGornSave);
    reportBar->addWidget(ButGornPrint);
    auto *content = new QVBoxLayout;
    content->addWidget(ReportList);
    auto *reportBody = new QHBoxLayout;
    reportBody->addLayout(content);
    reportBody->addWidget(RichEdit_Mess, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(reportBar);
    right->addLayout(reportBody, 1);

    // Installing the layout on the page makes the page the parent of every widget built above.
    auto *root = new QHBoxLayout(page);
    // The report takes the larger part: its 14-point lines, the alarm's channel first, read whole at 1920 pixels.
    root->addLayout(left, 4);
    root->addLayout(right, 5);
}

bool MonitorReport::ReportListChek(const QString &caption) const { return core_.ReportListChek(caption); }

void MonitorReport::ReportDraw(const QString &caption, std::span<const TChenRec> list, const ImageSource &image)
{
    core_.ReportDraw(caption, list, image);
}

// The rebuild ends: the whole report shown from its top.
void MonitorReport::scrollToTop()
{
    // ReportDraw only appends to the core, so the render here brings in the sections added since
    // ReportOut.
    showReport();
    RichEdit_Mess->verticalScrollBar()->setValue(0);
    RichEdit_Mess->horizontalScrollBar()->setValue(0);
}

void MonitorReport::ReportOut()
{
    SetCurrent("Monitor", "ReportOut");
    // Both sources point at this object's own models, so the alarm rows and journal copy are read
    // as currently shown.
    core_.ReportOut(Clock::instance().now(), OperatorName, {&alarms_.core(), &operatorCopy_});
    showReport();
    // Without an attached refresh the report stays at its header, alarms and journal.
    if (refresh_)
        refresh_->requestReportSections();
}

void MonitorReport::showReport()
{
    QTextDocument *doc = RichEdit_Mess->document();
    // The document is rebuilt from scratch on every render; the edit block groups the inserts into
    // one change.
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    const QString family = RichEdit_Mess->font().family();
    // Formats are cached by size, bold and colour, so each distinct style is built once per
    // render. A fresh map entry lacks a point size, which is how an unbuilt format is spotted.
    // Example: Rgb 0x800000 gives QColor(128, 0, 0).
    std::map<std::tuple<int, bool, uint32_t>, QTextCharFormat> formats;
    bool first = true;
    for (const ReportLine &l : core_.Mess()) {
        QTextCharFormat &f = formats[{l.Style.Size, l.Style.Bold, l.Style.Rgb}];
        if (!f.hasProperty(QTextFormat::FontPointSize)) {
            f.setFontFamilies({family});
            f.setFontPointSize(l.Style.Size);
            f.setFontWeight(l.Style.Bold ? QFont::Bold : QFont::Normal);
            f.setForeground(QColor(int(l.Style.Rgb >> 16) & 0xFF, int(l.Style.Rgb >> 8) & 0xFF, int(l.Style.Rgb) & 0xFF));
        }
        // A block separator goes before every line but the first, so the document ends without an
        // empty block.
        if (!first)
            cursor.insertBlock();
        first = false;
        // The pane shows the lines as they are printed: their TABs expanded to their stops in the fixed-pitch font.
        cursor.insertText(ExpandTabs(l.Text, l.Tabs), f);
    }
    cursor.endEditBlock();
}

void MonitorReport::ReportListSelectSelect(int preset)
{
    SetCurrent("Monitor", "ReportListSelectSelect");
    core_.ReportListSelectSelect(preset);
    syncChecks();
}

// The content list and the journal check box show the core's entries; "Журнал" and the check box are one setting.
void MonitorReport::syncChecks()
{
    // Set for the whole loop so the itemChanged signals raised by the check-state updates are
    // ignored.
    syncing_ = true;
    for (int i = 0; i < ReportList->count(); ++i) {
        const Qt::CheckState s = core_.Checked(i) ? Qt::Checked : Qt::Unchecked;
        setChanged(ReportList->item(i), s, &QListWidgetItem::checkState, &QListWidgetItem::setCheckState);
    }
    // setChecked does not emit clicked, so mirroring "Журнал" here triggers no rebuild.
    CheckBox_AddErr->setChecked(core_.Checked(ReportCore::EntryJournal));
    syncing_ = false;
}

void MonitorReport::ReportListItemChanged(QListWidgetItem *item)
{
    // Changes made by syncChecks itself are not user edits.
    if (syncing_)
        return;
    SetLastAction(ReportList);
    // Rows map one-to-one onto core entries. The following syncChecks mirrors a "Журнал" change
    // into the check box.
    core_.SetChecked(ReportList->row(item), item->checkState() == Qt::Checked);
    syncChecks();
}

void MonitorReport::SynListErrors(const QStringList &lines) { alarms_.SynListErrors(lines, Clock::instance().now()); }

void MonitorReport::SynListEvents()
{
    // With no journal attached the copy keeps whatever rows it has.
    if (journal_)
        scada::SynListEvents(*journal_, operatorCopy_);
}

void MonitorReport::BtnDelErrosClick()
{
    SetCurrent("Monitor", "BtnDelErrosClick");
    // Only the alarm model changes; the report text keeps its earlier alarm rows until the next
    // ReportOut.
    alarms_.DeleteInactive();
}

QString MonitorReport::DefaultFileName(const QDate &today)
{
    QString name;
    // CorrectFileName writes the result into `name`, using '_' as the replacement character.
    CorrectFileName(QStringLiteral("Отчет_ZUQ_") + formatShortDate(today), QLatin1Char('_'), name);
    return name;
}

void MonitorReport::ButGornSaveClick()
{
    SetCurrent("Monitor", "ButGornSaveClick");
    const QString folder = PathExe + QStringLiteral("Архив Оператора");
    // A failed mkpath only warns, and the save dialog still opens with that folder in its default
    // path.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        Prompts::instance().warning(QStringLiteral("Не удалось создать папку ") + folder);
    QString file = Prompts::instance().saveFileName(
        QStringLiteral(" Сохранение отчета "),
        folder + QLatin1Char('/') + DefaultFileName(Clock::instance().now().date()) + QStringLiteral(".rtf"),
        QStringLiteral("Файл отчета (*.rtf);;Все файлы (*.*)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // The suffix is added only when there is none: "report" becomes "report.rtf", while
    // "report.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".rtf");
    QString error;
    // The saved file holds the lines as last built by the core, including any sections ReportDraw
    // added.
    if (!SaveReportRtf(file, core_.Mess(), &error))
        Prompts::instance().error(QStringLiteral("Отчет не сохранен: ") + file + QStringLiteral("\n") + error);
}

void MonitorReport::ButGornPrintClick()
{
    SetCurrent("Monitor", "ButGornPrintClick");
    // With no print form attached the button does nothing.
    if (printout_)
        printout_->previewReport(core_.Mess(), QStringLiteral("Холодильное оборудование"), OperatorName);
}

void MonitorReport::ButOpenOperListClick()
{
    SetCurrent("Monitor", "ButOpenOperListClick");
    // With no monitor attached the button does nothing.
    if (monitor_)
        monitor_->showEventPage();
}

} // namespace scada
