#pragma once
// The simulator's transports (Modbus RTU over UDP, Modbus ASCII over TCP and over a pseudo-terminal) and its
// control channel (standard input and, optionally, a loopback TCP port; one command per line).
#include "SimCore.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace plcsim {

class SimServer : public QObject {
    Q_OBJECT
public:
    explicit SimServer(SimCore &core, QObject *parent = nullptr);
    ~SimServer() override;

    bool startUdp(const QHostAddress &bind, quint16 port, QString *error);
    bool startTcp(const QHostAddress &bind, quint16 port, QString *error);
    bool startPty(QString *path, QString *error);
    bool startControl(quint16 port, QString *error);
    void startStdinControl();
    void startPlant(int periodMs);

    quint16 udpPort() const;
    quint16 tcpPort() const;
    quint16 controlPort() const;

    // One control command; the reply line (without the line end).
    QString command(const QString &line);

private:
    enum class Framing { Rtu, Ascii };
    // Applies the next fault to a reply frame and sends it with `send` (possibly later, possibly never); the request
    // payload serves a stray frame.
    template <typename Send>
    void deliver(QByteArray frame, Framing framing, const QByteArray &request, Send send, Send sendOther);
    // The reply frame to a request frame; `payload` gets the request's payload.
    QByteArray replyFor(const QByteArray &request, Framing framing, QByteArray *payload);
    // A frame nobody asked for, as long as the reply to `request`: the reply to the same request kStrayWords on.
    QByteArray strayFor(const QByteArray &request, Framing framing);

    void onUdp();
    void onTcpConnection();
    void onTcpData(QTcpSocket *s);
    void onPty();
    void onStdin();
    void onControlConnection();

    SimCore &core_;
    QUdpSocket *udp_ = nullptr;
    QUdpSocket *udpOther_ = nullptr;
    QTcpServer *tcp_ = nullptr;
    QTcpServer *control_ = nullptr;
    int ptyMaster_ = -1;
    int ptySlave_ = -1;
    QByteArray ptyBuffer_;
    QSocketNotifier *ptyNotifier_ = nullptr;
    QSocketNotifier *stdinNotifier_ = nullptr;
    QByteArray stdinBuffer_;
    QTimer plantTimer_;
};

} // namespace plcsim
