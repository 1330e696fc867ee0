#pragma once
// The command interpreter: one request line in, one reply line out (Windows-1251 bytes both ways). Remote
// monitors and other stations reach it through the command server; the engine, the archive viewers and the PLC
// manager call it in process.
//
// Threads: translate() may run on the GUI thread or on a connection thread. Station images are read through the
// locked accessors; the client list and the log lock themselves; anything that touches the engine's queue, the
// operator-action list or the message pane goes through the caller's GuiCall. Archive queries read files and the
// station table's start-up settings only.
#include "plc/engine/ProtocolEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

namespace scada {

class ArcListing;
class ClientList;
class GuiCall;
class ServerLog;
struct ClientEntry;

// The reserved id of the program's own calls.
inline constexpr char kReservedClientId[] = "SYS457306";

// Replies of LISTCOM when the line was not queued.
inline constexpr char kListcomNotCall[] = "ERR_NOTCALL";     // not a CALL or CALLST line
inline constexpr char kListcomNoLabel[] = "ERR_NOLABEL";     // the loaded script has no such label
inline constexpr char kListcomParams[] = "ERR_PARAMS";       // the parameters its procedure reads are missing
inline constexpr char kListcomNoEnd[] = "ERR_NOEND";         // not ended by ";", or text after it
inline constexpr char kListcomQueueFull[] = "ERR_QUEUEFULL"; // the engine's queue refused it
inline constexpr char kListcomNoEngine[] = "ERR_NOENGINE";   // no engine to take it
inline constexpr char kListcomStopped[] = "ERR_STOPPED";     // the server stopped before the line was handed over
// Reply to a request line that holds a NUL byte.
inline constexpr char kLineNulReply[] = "ERR_LINE_NUL";

// Operator-action entries of a LISTCOM line: accepted, and refused (with the code and icon of a refused access, so
// that the journal tells a refusal from a command at a glance).
inline constexpr int kListcomActionCode = 19;
inline constexpr int kListcomRefusedActionCode = 34;
inline const QString kListcomRefusedCategory = QStringLiteral("Отказ");

struct TranslatorCaller {
    enum class Kind {
        Internal, // the program itself: the only caller whose reserved id is honoured
        Socket,   // a command-server connection
        PlcLink,  // text received over the PLC link
    };
    Kind kind = Kind::Internal;
    // Where the request came from, for the operator-action list ("127.0.0.1:50123").
    QString peer;
    // Set when translate() runs on a thread other than the GUI thread.
    GuiCall *gui = nullptr;
    // The archive folders as a caller lists them across its requests (an archive client's load); none: each
    // archive query lists what it needs afresh.
    ArcListing *arcListing = nullptr;
};

class Translator {
public:
    struct Hooks {
        // `Add_ComandList` for a line from outside the program: the engine checks it against its script and
        // queues it, or says why not. Called on the GUI thread.
        std::function<QueueOffer(const QByteArray &line)> addComandList;
        // A line for the PLC manager's message pane (`MemoMessage`). Called on the GUI thread.
        std::function<void(const QString &line)> message;
    };

    Translator(ClientList &clients, ServerLog &log);

    // Set on the GUI thread; used only there.
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    const Hooks &hooks() const { return hooks_; }

    // The data-archive period in seconds that ARCLENG reports (`SpinEdit_TimeDatSave_ARC`).
    void setDatInterval(int seconds) { datInterval_.store(seconds, std::memory_order_relaxed); }
    int datInterval() const { return datInterval_.load(std::memory_order_relaxed); }

    // `Translator`. `admitted`, when given, tells whether the request came from an admitted client (a ticked entry
    // of the list, or the reserved id from inside the program): the requests whose answers count as a connection's
    // activity. A whole-line command comes from none.
    QByteArray translate(const QByteArray &request, const TranslatorCaller &caller = {}, bool *admitted = nullptr);
    // Whether translate() would take a request line from outside the program as an admitted client's. Any thread.
    bool fromAdmittedClient(QByteArrayView request) const;

    // The client list replaced (the settings' [TCP_SERVER] clients). Any thread.
    void setClients(const QList<ClientEntry> &entries);
    // The first client's name, the id the program's own archive requests go out under; empty when none.
    QString firstClient() const;
    // A line for the server log, kept while logging is on. Any thread.
    void log(const QString &line);
    void log(const QByteArray &line);
    bool logging() const;

private:
    friend class TranslatorRequest;
    QByteArray listcom(const QByteArray &line, const QByteArray &client, const TranslatorCaller &caller);
    void message(const QString &line, const TranslatorCaller &caller);

    ClientList &clients_;
    ServerLog &log_;
    Hooks hooks_;
    std::atomic<int> datInterval_{10};
};

// Decimal with an optional sign; `def` when the text is not such a number or does not fit.
int strToIntDef(const QByteArray &s, int def);

} // namespace scada
