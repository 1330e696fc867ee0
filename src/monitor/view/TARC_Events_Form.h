#pragma once
// The event archive viewer "Архив (Список событий)": the days of a station's event log, the checked days loaded
// and decoded against the monitor's project tree into one sorted, coloured list, and its export. The window binds
// its controls to its core (ArcEventsCore); its two timers run the core's day-list and load ticks while on.
#include "monitor/archive/ArcEvents.h"
#include "monitor/view/ArcLinkSlot.h"
#include "platform/widgets/ApplyChanged.h"

#include <QIdentityProxyModel>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace scada {

class TARC_Events_Form : public QWidget {
    Q_OBJECT
public:
    explicit TARC_Events_Form(QWidget *parent = nullptr);

    // The archive routes the viewer's requests take (the real-time monitor's); none: nothing is answered.
    void attachArcLink(ArcLink *link) { link_.attach(link); }

    ArcEventsCore &core() { return core_; }
    // The monitor's `SpeedButton4Click`: its stations, the banner when no project is loaded, the window shown.
    void showFor(const QStringList &stations, bool projectLoaded);

    // Handlers, public for tests. The export returns the line for the monitor's log (empty: nothing written).
    QString ButExportListClick();

    QComboBox *ComboBoxARC = nullptr, *ComBoxPLC_Dat_ARC = nullptr;
    QPushButton *But_Info_ARC = nullptr, *But_Load_ARC = nullptr, *ButExportList = nullptr, *SpButClose = nullptr;
    QLabel *Label_StartArc = nullptr, *Label_EndArc = nullptr, *Label_ErrArcLoad = nullptr, *Label_MessPro = nullptr;
    QLineEdit *EditErr = nullptr;
    QProgressBar *Progress_Info_ARC = nullptr;
    QWidget *PanelLoad = nullptr;
    QListWidget *CheckListFileArc = nullptr;
    QTreeView *ListViewEventsARC = nullptr;
    QTimer Timer_Info_ARC, Timer_Load_ARC;

signals:
    // A line for the monitor's log `Memo_Log`.
    void logLine(const QString &line);

private:
    QWidget *buildTop();
    void showState();
    void apply(const ArcEventsCore::View &v);
    void showDays(const ArcEventsCore::View &v);

    // The rows' background by their icons.
    class Colors : public QIdentityProxyModel {
    public:
        using QIdentityProxyModel::QIdentityProxyModel;
        QVariant data(const QModelIndex &index, int role) const override;
    };

    ArcLinkSlot link_; // before the core that holds it
    ArcEventsCore core_;
    Colors colors_;
    bool filling_ = false;
    ShownView<ArcEventsCore::View> shown_;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TARC_Events_Form *ARC_Events_Form;

} // namespace scada
