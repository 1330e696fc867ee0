#pragma once
// The archive controls of the PLC manager's "ARC" page: the data-archive timer, period and progress of the chosen
// station, and the event-log timer, interval and "write now" button. The page binds to the two archive cores it
// is handed; each control has its fixed name as objectName().
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace scada {

class DataArchive;
class EventArchive;
class IntegerOutput;
class Led;

class ArchivePage : public QWidget {
    Q_OBJECT
public:
    ArchivePage(DataArchive &data, EventArchive &events, QWidget *parent = nullptr);

    // Fills both station boxes from the loaded stations (after the network configuration is read).
    void reloadStations();
    // ComBoxPLC_Dat_ARCChange and ComBoxPLC_Ev_ARCChange.
    void refreshData();
    void refreshEvents();
    // The lamps follow the timers; the status cycle calls this.
    void refreshLamps();

private:
    void buildData();
    void buildEvents();

    DataArchive &data_;
    EventArchive &events_;

    QComboBox *comBoxPlcDat_ = nullptr;
    QSpinBox *spinDat_ = nullptr;
    QCheckBox *checkDat_ = nullptr;
    QPushButton *butTimer_ = nullptr;
    Led *ledDat_ = nullptr;
    QProgressBar *progBar_ = nullptr;
    QLabel *labBlock_ = nullptr;
    IntegerOutput *outBlockNo_ = nullptr;
    IntegerOutput *outRecIndex_ = nullptr;
    IntegerOutput *outDumpStart_ = nullptr;
    IntegerOutput *outDumpEnd_ = nullptr;
    QLineEdit *editDat_ = nullptr;

    QComboBox *comBoxPlcEv_ = nullptr;
    QSpinBox *spinEv_ = nullptr;
    QCheckBox *checkEv_ = nullptr;
    QPushButton *keyWriteEv_ = nullptr;
    Led *ledEv_ = nullptr;
    IntegerOutput *outEvIndex_ = nullptr;
    QLineEdit *editEv_ = nullptr;
};

} // namespace scada
