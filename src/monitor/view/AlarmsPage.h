#pragma once
// The monitor's page "Аварии": the alarm list with start and end times, the alarm channels of the loaded project,
// the alarm counts, the switches of automatic removal and of the alarm e-mail, and below them the window's log
// `Memo_Log`. The page owns the alarm table (AlarmTable) and runs it inside the monitor's 500 ms tick.
#include "monitor/alarms/AlarmTable.h"
#include "monitor/view/IconListProxy.h"
#include "monitor/view/PanePair.h"
#include "platform/widgets/ApplyChanged.h"

#include <QWidget>

class QCheckBox;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace scada {

class ViewTegCore;

class AlarmsPage : public QWidget {
    Q_OBJECT
public:
    explicit AlarmsPage(ViewTegCore &core, QWidget *parent = nullptr);

    AlarmTable &table() { return table_; }
    // The notifier that the alarm tick writes into, and its window (`Key_MailServis` shows it modally).
    void attachMail(AlarmMailSink *sink, QDialog *mailForm);

    // ADDListAllarms over the loaded project, with the monitor's name options as they stand.
    void ADDListAllarms();
    // The alarms' share of the monitor's 500 ms tick (the table's tickAlarms), then the labels.
    void tickAlarms();
    // Handlers, public for tests.
    void ListViewAllarmsChange(int row);
    void ListViewAllarmsDblClick();
    void Key_MailServisClick();

    int SelectedAllarmNode = -1;

    QTreeView *ListViewAllarms = nullptr, *ListAllarmsAll = nullptr;
    QLabel *Lab_CT_Err = nullptr, *Lab_ErrCount = nullptr, *LabFullNode = nullptr;
    QCheckBox *CheckBoxAllarms = nullptr, *CheckBoxMail = nullptr, *CheckBox1 = nullptr;
    QPushButton *SpButAllarmsReset = nullptr, *BitBtn2 = nullptr, *Key_MailServis = nullptr, *Button1 = nullptr;
    QPlainTextEdit *Memo_Log = nullptr;
    QPushButton *ButAllarmsListExport = nullptr;
    // SpBut_DopErrList/SpBut_NoDopErrList over the list of all alarm channels and the run-time panel below it.
    PanePair ErrListPair;
    // Panel_Time: the run times of the monitor's two ticks, written while the panel is showing.
    QWidget *Panel_Time = nullptr;
    QLabel *CT_Syn = nullptr, *CT_Dump = nullptr;
    void showRunTimes();

    // Exports the list of every alarm channel (captions) to `fileName`; nothing for an empty list or name.
    void exportAllAlarms(const QString &fileName);
    void ButAllarmsListExportClick();
    // The log pane's pop-up menu "PopupMenuMemo_Log": select all, copy, save, clear.
    void saveLog(const QString &fileName);

signals:
    // The double click on an alarm row selected its node: the window shows it on the page "Структура".
    void nodeShown(int node);

private:
    QWidget *buildControls();
    QWidget *buildLists();
    QWidget *buildRunTimes();
    void buildLogMenu();
    QPushButton *button(const char *name, const QString &caption, void (AlarmsPage::*click)());
    void showState();

    ViewTegCore &core_;
    AlarmTable table_;
    ShownView<AlarmTableView> shown_;
    IconListProxy alarmsView_, allView_;
    QDialog *mailForm_ = nullptr;
};

} // namespace scada
