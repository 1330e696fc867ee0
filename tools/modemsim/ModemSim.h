#pragma once
// A Hayes modem on the master side of a pseudo-terminal. In command mode it answers AT commands line by line;
// once a dial (ATD) or an answer (ATA) connects, it is in data mode and carries every byte both ways between the
// pseudo-terminal and a TCP peer, until "+++" framed by the guard time returns it to command mode, the peer
// goes away or the test drops the carrier.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>

class QSocketNotifier;
class QTcpSocket;

namespace modemsim {

// What the next ATD gets: a connection, a refusal of the network, or nothing at all.
enum class DialOutcome { Connect, Busy, NoCarrier, Error, NoDialtone, NoAnswer, Silent };

class ModemSim : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultGuardMs = 1000; // S12: silence around "+++"
    static constexpr int kDefaultConnectMs = 200; // from ATD or ATA to CONNECT
    static constexpr qsizetype kMaxCommandLine = 256;

    ModemSim(QHostAddress peer, quint16 peerPort, QObject *parent = nullptr);
    ~ModemSim() override;

    bool start(QString *ptyPath, QString *error);
    // Every line heard in command mode ("cmd ATZ"), every piece of data carried up ("data ..."), every escape
    // ("escape +++") goes to `path`, one line each as it comes, control characters written as \r, \n or \xHH.
    bool openLog(const QString &path, QString *error);
    // One control command ("dial busy", "line nodialtone", "drop", "ring", "silent on", "state"...); its reply.
    QString command(const QString &line);

    int guardMs = kDefaultGuardMs;
    int connectMs = kDefaultConnectMs;

private:
    enum class Mode { Command, Dialling, Data, OnlineCommand };
    // After one command of a line: go on with the line, answer ERROR, or stop (the command said its result).
    enum class Step { Next, Error, Said };

    void onPty();
    void onCommandBytes(const QByteArray &bytes);
    void onDataBytes(const QByteArray &bytes);
    void runCommandLine(const QByteArray &line);
    Step runCommand(QByteArray &rest);
    void dial(bool pulseTestOnly);
    void connectPeer();
    void onPeerConnected();
    void onPeerData();
    void dropCarrier();
    void escapeChecked();
    void say(const QByteArray &result);
    void writePty(const QByteArray &bytes);
    void heard(const char *kind, const QByteArray &bytes);

    QHostAddress peer_;
    quint16 peerPort_;
    int master_ = -1, keep_ = -1;
    std::FILE *log_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    QTcpSocket *tcp_ = nullptr;
    Mode mode_ = Mode::Command;
    bool echo_ = true;
    bool silent_ = false;
    bool ringing_ = false;
    DialOutcome dialOutcome_ = DialOutcome::Connect;
    bool lineDialtone_ = true;
    QByteArray line_;
    QByteArray pendingPlus_;  // "+++" held back until the guard time tells an escape from data
    QElapsedTimer lastData_;  // time of the last byte from the pseudo-terminal in data mode
    QTimer escapeTimer_;
    int dials_ = 0, connects_ = 0, hangups_ = 0;
    qint64 bytesUp_ = 0, bytesDown_ = 0;
};

} // namespace modemsim
