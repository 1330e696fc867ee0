/*
 * Builds the server tab's controls, lays them out and wires them so that the operator's edits go
 * straight into the CommandServer, the ClientList and the ServerLog, while changes coming from the
 * server are written back into the controls. The server's settingsChanged redraws everything
 * through showSettings; processesChanged and statusChanged go to applyView, which writes only the
 * parts of the server's view that differ from what shown_ last saw. The log pane follows the
 * ServerLog through a timer that compares its revision. filling_ keeps the page's own refill of
 * the client list from being taken for an operator edit.
 */
#include "plc/server/CommandServerPage.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/Named.h"
#include "plc/server/ClientList.h"
#include "plc/server/CommandServer.h"
#include "plc/server/ServerLists.h"
#include "plc/server/ServerLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace scada {

// Every control is created with the page as its Qt parent, so the page deletes them; named() gives
// each the object name used across the PLC manager.
CommandServerPage::CommandServerPage(CommandServer &server, ClientList &clients, ServerLog &log, QWidget *parent)
    : QWidget(parent), server_(server), clientList_(clients), serverLog_(log), ipServer_(named(new QLineEdit(this), "IP_Server")),
      serverPort_(named(new QLineEdit(this), "ServerPort")),
      connectCheck_(named(new QCheckBox(QStringLiteral("Разрешение связи"), this), "ConnectCheck")),
      clients_(named(new QListWidget(this), "CheckListClients")),
      start_(named(new QPushButton(QStringLiteral("Старт"), this), "btnStartServer")),
      stop_(named(new QPushButton(QStringLiteral("Стоп"), this), "btnStopServer")),
      processes_(named(new QListWidget(this), "lbProcesses")), status_(named(new QLabel(this), "StatusBarTCP")),
      checkLog_(named(new QCheckBox(QStringLiteral("Протокол"), this), "CheckLog")),
      log_(named(new QPlainTextEdit(this), "MemoLog")), editComand_(named(new QLineEdit(this), "EditComand")),
      ipList_(named(new QListWidget(this), "lbIP")), ports_(named(new QComboBox(this), "cboPorts")),
      logTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("TabServer"));
    log_->setReadOnly(true);
    auto *test = named(new QPushButton(QStringLiteral("Тест"), this), "Button4");
    auto *out = named(new QPushButton(QStringLiteral("Out"), this), "Button5");
    auto *clear = named(new QPushButton(QStringLiteral("Очистить"), this), "Button6");

    // In rows that the PLC manager's least width holds: address and port; the switch and its keys; the client,
    // connection and address lists; the test command; the log.
    auto *address = new QGridLayout;
    address->addWidget(new QLabel(QStringLiteral("IP"), this), 0, 0);
    address->addWidget(ipServer_, 0, 1);
    address->addWidget(new QLabel(QStringLiteral("Порт"), this), 0, 2);
    address->addWidget(serverPort_, 0, 3);
    address->addWidget(connectCheck_, 1, 0, 1, 2);
    address->addWidget(start_, 1, 2);
    address->addWidget(stop_, 1, 3);
    auto *addresses = new QVBoxLayout;
    addresses->addWidget(ipList_, 1);
    addresses->addWidget(ports_);
    auto *lists = new QHBoxLayout;
    lists->addWidget(clients_);
    lists->addWidget(processes_);
    lists->addLayout(addresses);
    auto *command = new QHBoxLayout;
    command->addWidget(checkLog_);
    command->addWidget(editComand_, 1);
    command->addWidget(test);
    command->addWidget(out);
    auto *state = new QHBoxLayout;
    state->addWidget(clear);
    state->addWidget(status_, 1);
    auto *grid = new QVBoxLayout(this);
    grid->addLayout(address);
    grid->addLayout(lists, 1);
    grid->addLayout(command);
    grid->addWidget(log_, 1);
    grid->addLayout(state);

    // textEdited fires only for the operator's typing, never when applyView writes the field, so
    // showing the server's address or port does not feed back into the server.
    connect(ipServer_, &QLineEdit::textEdited, this,
            guarded(ipServer_, [this](const QString &t) { server_.setAddress(t); }));
    connect(serverPort_, &QLineEdit::textEdited, this,
            guarded(serverPort_, [this](const QString &t) { server_.setPortText(t); }));
    connect(connectCheck_, &QCheckBox::toggled, this,
            guarded(connectCheck_, [this](bool on) { server_.setConnectEnabled(on); }));
    // itemChanged also fires while showSettings adds items and sets their check states, which is
    // why clientsEdited looks at filling_.
    connect(clients_, &QListWidget::itemChanged, this,
            guarded(clients_, [this](QListWidgetItem *) { clientsEdited(); }));
    connect(start_, &QPushButton::clicked, this, guarded(start_, this, &CommandServerPage::btnStartServerClick));
    connect(stop_, &QPushButton::clicked, this, guarded(stop_, this, &CommandServerPage::btnStopServerClick));
    connect(checkLog_, &QCheckBox::toggled, this, guarded(checkLog_, [this](bool on) { serverLog_.setEnabled(on); }));
    connect(test, &QPushButton::clicked, this, guarded(test, [this] { server_.testRequest(editComand_->text()); }));
    connect(out, &QPushButton::clicked, this, guarded(out, [this] { server_.sendToLastClient(); }));
    connect(clear, &QPushButton::clicked, this, guarded(clear, [this] { serverLog_.clear(); }));
    // The settings are read after the window is built, and the page shows them whenever they are applied.
    connect(&server_, &CommandServer::settingsChanged, this,
            guarded(&server_, this, &CommandServerPage::showSettings));
    // Both signals go to the same applyView, which reads the whole view, so either one brings the
    // status and the process list up to date.
    connect(&server_, &CommandServer::processesChanged, this, guarded(&server_, this, &CommandServerPage::applyView));
    connect(&server_, &CommandServer::statusChanged, this, guarded(&server_, this, &CommandServerPage::applyView));
    connect(logTimer_, &QTimer::timeout, this, guarded(logTimer_, this, &CommandServerPage::tickLog));
    // shownRevision_ starts at ~0ull, so the first tick fills the pane unless the log's revision
    // is that very value.
    logTimer_->start(kLogPollMs);

    // Shows whatever settings the server holds now; settingsChanged repeats this after each
    // applySettings.
    showSettings();
}

void CommandServerPage::showSettings()
{
    filling_ = true;
    // Applied whole: the operator may have typed over the fields since they last showed the settings.
    shown_.forget();
    applyView();
    // setChecked fires toggled, which writes the log's own state back to it through the connection
    // above.
    checkLog_->setChecked(serverLog_.enabled());
    // The list is rebuilt from the ClientList; each item is made checkable for admission and
    // editable so the operator can rename it.
    clients_->clear();
    for (const ClientEntry &e : clientList_.entries()) {
        auto *item = new QListWidgetItem(e.name, clients_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(e.admitted ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void CommandServerPage::btnStartServerClick()
{
    SetLastAction(start_);
    // startAndReport does nothing while the server switch is off and puts the outcome into the
    // process list, which reaches the page through processesChanged.
    server_.startAndReport();
}

void CommandServerPage::btnStopServerClick()
{
    SetLastAction(stop_);
    server_.stopAndReport();
}

void CommandServerPage::clientsEdited()
{
    // Without this, each item added by showSettings would write back a client list holding only
    // the items added so far.
    if (filling_)
        return;
    // Every item is read, name and check state, and the whole list replaces the ClientList's
    // entries, so a rename and a tick both go through here.
    QList<ClientEntry> entries;
    for (int i = 0; i < clients_->count(); ++i)
        entries.append({clients_->item(i)->text(), clients_->item(i)->checkState() == Qt::Checked});
    clientList_.setEntries(entries);
}

void CommandServerPage::applyView()
{
    const CommandServerView v = server_.view();
    // Nothing is written while shown_ reports the view as already shown; after shown_.forget() in
    // showSettings every part counts as changed.
    if (!shown_.stale(v))
        return;
    auto changed = [&](auto part) { return shown_.changed(v, part); };
    using V = CommandServerView;
    if (changed(&V::IP_Server))
        setChangedText(ipServer_, v.IP_Server);
    if (changed(&V::ServerPort))
        setChangedText(serverPort_, v.ServerPort);
    if (changed(&V::ConnectCheck))
        setChangedChecked(connectCheck_, v.ConnectCheck);
    if (changed(&V::StatusBarTCP))
        setChangedText(status_, v.StatusBarTCP);
    if (changed(&V::lbProcesses)) {
        // The process list has no per-line comparison: when it differs at all it is cleared and
        // refilled whole.
        processes_->clear();
        processes_->addItems(v.lbProcesses);
    }
    // Remembered only after writing, so the next call compares against what the controls now hold.
    shown_.remember(v);
}

void CommandServerPage::tickLog()
{
    const quint64 revision = serverLog_.revision();
    // The revision lets the 200 ms tick do nothing while the log is unchanged.
    if (revision == shownRevision_)
        return;
    shownRevision_ = revision;
    // The pane is rewritten whole from the log's lines on each change rather than appended to.
    log_->setPlainText(serverLog_.lines().join(QLatin1Char('\n')));
}

void CommandServerPage::FillServerLists()
{
    // Both information lists are replaced, not merged, on each call.
    ipList_->clear();
    ipList_->addItems(FillIPList());
    ports_->clear();
    ports_->addItems(FillPortList());
}

} // namespace scada
