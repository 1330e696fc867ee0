#pragma once
// The monitor window's command row: the setpoint transfer, the separate graph viewer, the PLC manager and the
// operator access (both hidden: the main window's keys open them), and "Закрыть".
#include <QWidget>

class QPushButton;
class QTreeView;

namespace scada {

class ChenListCore;
class PlcWindowControl;

// Starts the separate graph-viewer program without a shell: the name from Options.ini [PLOT] GraphViewer (default
// "graph-viewer", as the program read the file at its start), next to the program. A name that is not a plain file name is refused. False, with the reason,
// when it could not be started.
bool StartGraphViewer(QString *error);

class MonitorCommands : public QWidget {
    Q_OBJECT
public:
    MonitorCommands(ChenListCore &chen, QTreeView &projectTree, QWidget *parent = nullptr);

    QPushButton *SpeedButton1 = nullptr, *SpButtOpenGraph = nullptr, *Key_PLC = nullptr, *SpBut_Dop = nullptr,
                *SpeedButton9 = nullptr;
    PlcWindowControl *plc = nullptr;

    void SpeedButton1Click();
    void SpButtOpenGraphClick();
    void Key_PLCClick();
    void SpBut_DopClick();
    void SpButCloseClick();

private:
    ChenListCore &chen_;
    QTreeView &tree_;
};

} // namespace scada
