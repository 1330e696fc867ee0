#pragma once
// The Modbus server's behaviour behind its window: settings, map loading, start and stop, the status tick, the
// live values of the map list, and the hand-over of connection-thread events to the GUI thread.
#include "plc/modbus/MdbCore.h"
#include "plc/modbus/MdbServer.h"
#include "tags/ListView.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace scada {

struct PlcmSettings;

// PLCM.ini [TCP_MDB_SERVER], as the PLC manager reads it.
struct MdbSettings {
    bool ConnectEnable = false;                      // ConnectCheck "Разрешение связи"
    QString Port = QStringLiteral("502");            // ServerPort
    QString Ip = QStringLiteral("127.0.0.1");        // IP_Server, shown only: the server listens on every interface
    QString PnuSdb = QStringLiteral("TubPNU.sdb");   // Lab_PNUSDB, the map file in the program folder
    bool StartServer = false;                        // AutoStartCheck "Автозапуск сервера"
    bool CheckIndicators = false;                    // "Разрешение индикации"
    bool CheckWrieReg = false;                       // "Разрешение записи"

    static MdbSettings fromPlcm(const scada::PlcmSettings &plcm);
};

struct MdbServiceView {
    bool active = false;       // Led_TCP; the stop key is enabled
    bool startEnabled = false; // btnStartServer: stopped, and connections allowed
    bool indicators = false;   // CheckIndicators: the read counter and the last requests are shown
    uint64_t readCount = 0;    // StNormRead
    uint64_t writeCount = 0;   // StNormWrite
    uint64_t errorCount = 0;   // StComandBag

    bool operator==(const MdbServiceView &) const = default;
};

class MdbService : public QObject {
    Q_OBJECT
public:
    static constexpr int kErrorLogLimit = 100; // the error pane takes lines while it holds at most this many
    static constexpr int kWriteActionCode = 33;
    // A server whose port is taken tries again this often until it listens.
    static constexpr int kListenRetryMs = 3000;

    explicit MdbService(QObject *parent = nullptr);
    ~MdbService() override;

    // ListViewChenal: the map rows as read from the map file, with their live values.
    const ListModel &mapList() const { return list_; }
    QAbstractItemModel &mapModel() { return list_; }
    // The map built from those rows.
    std::shared_ptr<const MdbMap> map() const { return core_.map(); }
    // The protocol's one entry, as a connection thread calls it: a request PDU in, the reply PDU out.
    QByteArray handle(const MdbRequest &request) { return core_.handle(request); }
    // The last served read and write (the request fields and data of the first page).
    MdbLastRequest lastRead() const { return core_.lastRead(); }
    MdbLastRequest lastWrite() const { return core_.lastWrite(); }

    const MdbSettings &settings() const { return settings_; }
    void applySettings(const MdbSettings &s);
    void setWritesEnabled(bool on);
    bool writesEnabled() const { return core_.writesEnabled(); }
    void setIndicators(bool on) { settings_.CheckIndicators = on; }
    void setConnectEnable(bool on) { settings_.ConnectEnable = on; }
    void setAutoStart(bool on) { settings_.StartServer = on; }
    void setPort(const QString &port) { settings_.Port = port; }

    // The interface the server listens on: "0.0.0.0", every interface, unless set (tests listen on 127.0.0.1).
    void setListenAddress(const QString &address) { ListenAddress_ = address; }

    // Reads the map file named by the settings from the program folder and builds the map.
    void LoadMdbMap(const QString &programFolder);
    // Reads another map file into the list and rebuilds the map.
    LvfStatus openList(const QString &fileName);
    void AutoStartServer();
    // A start whose listen fails for a reason that may pass (the port taken) keeps trying: the status tick tries
    // again every kListenRetryMs until the server listens or is stopped. A port that is no number of 1..65535 is
    // refused for good.
    bool startServer();
    // A start is waiting for its port.
    bool listenPending() const { return retrying_; }
    // What was said last of the server's listening (empty when nothing): for a log attached after the start.
    const QString &listenNote() const { return listenNote_; }
    // Stops the server and takes in the journal entries of every write it acknowledged.
    void stopServer();
    // Stops the server's threads without a word, for a window that is going: they post to this object.
    void shutDown() { server_.stop(); }
    bool isActive() const { return server_.isActive(); }
    // The port listened on, 0 when stopped.
    uint16_t listeningPort() const { return server_.isActive() ? server_.port() : 0; }
    // Carries out a requested stop or start, or the next try of a start waiting for its port; returns true when it
    // did (the tick then ends).
    bool tickPending();
    // Rewrites the "Значение" cells of the map rows from the image.
    void refreshLiveValues();
    // Image words 0..1000 of stations 0 and 1 := their own word numbers (a test aid).
    void tub();
    // Forgets how many lines the error pane holds (it was cleared).
    void errorLogCleared() { errorLines_ = 0; }

    // Connections accepted since the server started (the log's "Connection: N").
    int connCount() const { return ConnCount_; }
    // A stop or a start for the next status tick to carry out; asked for both, the tick stops first and the next
    // one starts.
    void requestStop();
    void requestStart();
    // Resets of the request counters ("0" beside each).
    void resetReadCount() { core_.resetReadCount(); }
    void resetWriteCount() { core_.resetWriteCount(); }
    void resetErrorCount() { core_.resetErrorCount(); }

    // What the window shows of the service, read afresh: the counters move on the connection threads.
    MdbServiceView view() const;

    // Texts of the window.
    static QString liveValueText(const TMdbMapRec &e, uint16_t value);
    static QString rdEditDataText(const std::vector<uint16_t> &values);
    static QString wrEditDataText(const MdbRequest &req);
    static QString errorLineText(const MdbRequest &req, uint8_t code);
    // The operator column of a write's journal row: "Modbus/TCP" and the master's address.
    static QString writerName(const QString &peer);

signals:
    void logLine(const QString &text);   // MemoLog
    void errorLine(const QString &text); // mmoErrorLog
    void connCountChanged(int count); // the connections open now (Lab_Conn)
    void serverStateChanged(bool active);
    // Said once for each new reason the server cannot listen, and when it listens: for the PLC manager's log (the
    // standard error has it too).
    void listenSaid(const QString &line);

private:
    // An accepted write into the operator-action list.
    static void journalWrite(const MdbWriteEvent &w);
    void postErrorLine(const QString &text);
    // Listens on the settings' port; the note of a start or of a failure that was not said yet.
    bool listen(uint16_t port);
    bool retryListen();
    void sayListen(const QString &line);

    // Carried out by the next status ticks, a stop before a start.
    enum class Pending { None, Stop, Start, StopThenStart };

    MdbSettings settings_;
    QString ListenAddress_ = QStringLiteral("0.0.0.0");
    int ConnCount_ = 0;
    Pending pending_ = Pending::None;
    bool retrying_ = false;
    int64_t nextTryMs_ = 0;
    QString lastListenError_; // said already: a try that fails alike says nothing
    QString listenNote_;
    MdbCore core_;
    MdbServer server_;
    ListModel list_;
    std::atomic<int> errorLines_{0};
};

} // namespace scada
