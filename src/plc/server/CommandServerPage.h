#pragma once
// The command server's page of the PLC manager: address, port and switch, the client list, start and stop, the
// process list and status, the log pane with its switch and clear button, the test request and the information
// lists. Binds to a CommandServer, the client list it admits and its log; the log pane follows the log by polling
// it (tickLog), so connection threads never wait for the window.
#include "platform/widgets/ApplyChanged.h"
#include "plc/server/CommandServer.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace scada {

class ClientList;
class ServerLog;

class CommandServerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLogPollMs = 200;

    CommandServerPage(CommandServer &server, ClientList &clients, ServerLog &log, QWidget *parent = nullptr);

    // Shows the server's settings and client list in the controls (after the settings are read).
    void showSettings();
    // Brings the log pane up to date with the server log.
    void tickLog();
    // `FillServerLists`.
    void FillServerLists();

private:
    void btnStartServerClick();
    void btnStopServerClick();
    // The server's view, written where it differs from what the page last showed.
    void applyView();
    void clientsEdited();

    CommandServer &server_;
    ClientList &clientList_;
    ServerLog &serverLog_;
    QLineEdit *ipServer_;
    QLineEdit *serverPort_;
    QCheckBox *connectCheck_;
    QListWidget *clients_;
    QPushButton *start_;
    QPushButton *stop_;
    QListWidget *processes_;
    QLabel *status_;
    QCheckBox *checkLog_;
    QPlainTextEdit *log_;
    QLineEdit *editComand_;
    QListWidget *ipList_;
    QComboBox *ports_;
    QTimer *logTimer_;
    ShownView<CommandServerView> shown_;
    quint64 shownRevision_ = ~0ull;
    bool filling_ = false;
};

} // namespace scada
