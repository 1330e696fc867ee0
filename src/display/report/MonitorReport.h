#pragma once
// The report page " Отчет  " of the main window: the alarm journal with its count and delete button, the copy of
// the operator journal, and the message report with its content list, presets, save and print buttons. It is the
// refresh cycle's AlarmList and MessageReport: the alarm lines of each tick, the item sections of a rebuild, the
// journal copy.
#include "display/refresh/RefreshParts.h"
#include "display/report/AlarmListModel.h"
#include "display/report/ReportCore.h"
#include "tags/ListView.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class QTreeView;

namespace scada {

class MonitorControl;
class ReportHost;
class ReportPrintout;

class MonitorReport : public QObject, public AlarmList, public MessageReport {
    Q_OBJECT
public:
    // Builds the page's controls on the main window; a child of the main window.
    explicit MonitorReport(ReportHost &host);

    // The report and the copy of the operator journal, as tests read them.
    const scada::ReportCore &core() const { return core_; }
    const scada::ListModel &operatorCopy() const { return operatorCopy_; }

    // The refresh whose next tick writes a rebuild's item sections; without one a rebuild shows its head only.
    void attachRefresh(ReportSections *refresh) { refresh_ = refresh; }

    // The real-time monitor's operator journal (ListViewOperator) that MonitorListViewOperator copies.
    void attachOperatorJournal(const scada::ListModel *journal) { journal_ = journal; }
    // The print form the print button previews the report in; the button does nothing without one.
    void attachPrintout(ReportPrintout *form) { printout_ = form; }
    // The real-time monitor whose event page "Список событий" opens; the key does nothing without one.
    void attachMonitor(MonitorControl *monitor) { monitor_ = monitor; }

    // "Отчет_ZUQ_" and today's short date, with the characters a file name cannot hold replaced.
    static QString DefaultFileName(const QDate &today);

    // AlarmList.
    void SynListErrors(const QStringList &lines) override;
    // MessageReport.
    bool ReportListChek(const QString &caption) const override;
    void ReportDraw(const QString &caption, std::span<const TChenRec> list, const ImageSource &image) override;
    void scrollToTop() override;
    void ReportOut() override;
    void SynListEvents() override;

    // Handlers, public for the tests.
    void ReportListSelectSelect(int preset);
    void BtnDelErrosClick();
    void ButGornSaveClick();
    void ButGornPrintClick();
    void ButOpenOperListClick();

private:
    void buildPage(QWidget *page);
    void showReport();
    void syncChecks();
    void ReportListItemChanged(QListWidgetItem *item);

    ReportSections *refresh_ = nullptr;
    QTreeView *MonitorListViewAllarms = nullptr;
    QLabel *Lab_ErrCount = nullptr;
    QPushButton *BtnDelErros = nullptr;
    QTreeView *MonitorListViewOperator = nullptr;
    QPushButton *ButOpenOperList = nullptr;
    QTextEdit *RichEdit_Mess = nullptr;
    QPushButton *BitBtn_Mess = nullptr;
    QCheckBox *CheckBox_AddErr = nullptr;
    QPushButton *ButGornSave = nullptr, *ButGornPrint = nullptr;
    QListWidget *ReportList = nullptr;
    QComboBox *ReportListSelect = nullptr;
    MonitorControl *monitor_ = nullptr;
    scada::AlarmListModel alarms_;
    scada::ListModel operatorCopy_;
    scada::ReportCore core_;
    const scada::ListModel *journal_ = nullptr;
    ReportPrintout *printout_ = nullptr;
    bool syncing_ = false;
};

} // namespace scada
