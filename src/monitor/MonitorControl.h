#pragma once
// The real-time monitor `TViewTegForm` as the main window drives it: the start-up steps that load its project, its
// PLC event list, its placement and the operator journal, the shutdown steps that save them and stop its timers, and
// the toolbar's "Проект" button. TViewTegForm implements it; the program entry hands it to the main window once
// (src/app/AppWindows.h). The numbers are the main window's sequencer steps.
#include <QString>

namespace scada {

class ListModel;

class MonitorControl {
public:
    virtual ~MonitorControl() = default;

    // Start-up 1: close mode on (`CloseMode`(true)), caption "Монитор удаленного доступа", `BaseCaption`
    // "Server OnLine monitor "; the alarms seen from now on until startUpFinished() stood at start-up.
    virtual void prepareStart() = 0;
    // Start-up 32, before the project: the stored mail switch ([ViewTegForm] CheckMail of windowIni), so that it
    // holds from the alarm table's first tick on; the rest of the placement waits for step 36.
    virtual void applyMailSwitch(const QString &windowIni) = 0;
    // Start-up 32: `Panel_Keys` hidden, `PageControl` on page 0, `ProjectPLCLoad`(0).
    virtual void loadFirstProject() = 0;
    // Start-up 35: `PageControl` on page 1, `Key_NewListEvClick`; the object list focused when shown with entries.
    virtual void readEventList() = 0;
    // Start-up 36: `FormLoadINI`(windowIni); `EvListFile` and `OperListFile`, when empty, under PathARC + "/LST".
    virtual void loadPlacement(const QString &windowIni) = 0;
    // Start-up 38: the operator journal `ListViewOperator` loaded from `OperListFile`.
    virtual void loadOperatorJournal() = 0;
    // Start-up 50: `PageControl` on page 0.
    virtual void showFirstPage() = 0;
    // Start-up 68 and shutdown 3.
    virtual void hideWindow() = 0;
    // Start-up 70: the start-up is over; an alarm seen from now on has its own start time (once its station's
    // image has been read in).
    virtual void startUpFinished() = 0;

    // Shutdown 1: `FormSaveINI`(windowIni), before the PLC manager writes its own section.
    virtual void savePlacement(const QString &windowIni) = 0;
    // Shutdown 13: the archive client's `Timer_Info_ARC` off.
    virtual void stopArchiveClient() = 0;
    // Shutdown 15: the live-value timer `TimerDump` off, then the journals written whatever their timers last saved,
    // so that a stop loses none of their rows.
    virtual void stopLiveValues() = 0;
    virtual void saveJournals() = 0;

    // The toolbar's `Key_TegsClick`: caption "Терминал", `Key_NewListEvClick`, shown.
    virtual void showTerminal() = 0;
    // The report page's `ButOpenOperListClick`: caption "Терминал", `Key_NewListEvClick`, `PageControl` on page 2,
    // shown.
    virtual void showEventPage() = 0;
    // The operator journal `ListViewOperator`, which the report page copies.
    virtual const ListModel &operatorJournal() = 0;
};

} // namespace scada
