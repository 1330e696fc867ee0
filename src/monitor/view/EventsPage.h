#pragma once
// The monitor's page "События": above, the PLC event journal of the loaded project's station with its refresh
// button, gauge and automatic refresh; below, the operator-action journal with its export and the button that
// opens it in the operator-list viewer. The page owns both journals (EventJournal, OperJournal) and runs them on
// the monitor's ticks and on its own two timers (Timer_Events, TimerDisk).
#include "monitor/journal/EventJournal.h"
#include "monitor/journal/OperJournal.h"
#include "monitor/view/IconListProxy.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/HandedWindow.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace scada {

class TFormOperList;
class ViewTegCore;

// A journal's rows with their icons, the first column showing each row's current position.
class PositionListProxy : public IconListProxy {
public:
    using IconListProxy::IconListProxy;
    QVariant data(const QModelIndex &index, int role) const override;
};

// The event journal's rows with the background of their kind.
class EventListProxy : public PositionListProxy {
public:
    using PositionListProxy::PositionListProxy;
    QVariant data(const QModelIndex &index, int role) const override;
};

class EventsPage : public QWidget {
    Q_OBJECT
public:
    explicit EventsPage(ViewTegCore &core, QWidget *parent = nullptr);
    ~EventsPage() override;

    EventJournal &events() { return events_; }
    OperJournal &journal() { return journal_; }
    TFormOperList &viewer();
    void attachViewer(TFormOperList *w);

    // TimerDisk runs from the moment the journal was loaded, so that no save can replace the file before.
    void loadJournal();
    void startDiskTimer() { TimerDisk.start(); }

    // Handlers, public for tests.
    void Key_NewListEvClick();
    void ListViewEventsDblClick();
    void ButOpenOperListClick();
    // The exports with the file the dialog gave (the buttons ask for it).
    void exportEvents(const QString &fileName);
    void exportOperList(const QString &fileName);

    QPushButton *Key_NewListEv, *SpeedButton4, *ButExportList;
    QProgressBar *Progress_Events;
    QCheckBox *Check_NewListEv;
    QLabel *LabNamePLC;
    QTreeView *ListViewEvents;
    QMenu *PopupEvents;
    QTreeView *ListViewOperator;
    QPushButton *ButExportOperList, *ButOpenOperList;
    QPushButton *Open, *Button3, *Button4, *Button5; // hidden test buttons: Load, Save, ADDtoList, Clr
    QTimer Timer_Events;
    QTimer TimerDisk;

signals:
    // A node of the project tree was selected from an event row: show the page "Структура".
    void nodeShown(int node);
    // "Из архива": the event archive viewer.
    void archiveAsked();

private:
    QWidget *buildEvents();
    QWidget *buildJournal();
    QPushButton *button(const char *name, const QString &caption, void (EventsPage::*click)());
    void bind();
    void showProgress();
    void showTexts();
    void log(const QString &line);
    void ButExportListClick();
    void ButExportOperListClick();
    void OpenClick();
    void Button3Click();
    void Button4Click();
    void Button5Click();

    ViewTegCore &core_;
    EventJournal events_;
    OperJournal journal_;
    EventListProxy eventsView_;
    ShownView<EventJournalView> progressShown_;
    PositionListProxy journalView_;
    HandedWindow<TFormOperList> viewer_;
};

} // namespace scada
