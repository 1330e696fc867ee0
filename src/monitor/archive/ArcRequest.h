#pragma once
// How the archive viewers reach the command interpreter: in process for this workstation's own archive (local
// route), or as the queued script line "CallST TransBuffer " + request, which the protocol script carries over the
// PLC link to another station and whose answer it leaves in the PLC manager's reply field (remote route).
#include "plc/manager/ArcLink.h"
#include "plc/server/ArcQueries.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace scada {

// The two items of the route box `ComboBoxARC`.
enum class ArcRoute { Local = 0, Remote = 1 };

// What the requests left, as the archive viewers show it (their fields `Edit_mess_ARC` and `Edit_Info_ARC`).
struct ArcRequestView {
    ArcRoute route = ArcRoute::Local;
    QByteArray Edit_mess_ARC; // the request last sent, without route prefix
    QByteArray lineSent;      // the whole line sent (client name or route prefix included)
    QByteArray Edit_Info_ARC; // the reply text last read
    int refusals = 0;         // lines the queue refused since the last send

    bool operator==(const ArcRequestView &) const = default;
};

// `ARC_Request` and the reading of its reply. The reply field is emptied before every request, so that an
// answer read afterwards was written after the request left. A line that the engine's queue refuses is kept and
// offered again at each retry() until the queue takes it.
class ArcRequester {
public:
    static constexpr char kRemotePrefix[] = "CallST TransBuffer ";

    explicit ArcRequester(ArcLink &link) : link_(link) {}

    // The route of the requests from now on (the route box `ComboBoxARC`).
    void setRoute(ArcRoute route) { view_.route = route; }
    ArcRoute route() const { return view_.route; }
    // The local route's requests go out under the first client of the command server's list instead of the
    // program's reserved id. False when the list is empty: such a request would have no one to answer it.
    bool nameFirstListedClient();

    // Sends one request (without client name or route prefix). False when the remote line waits for the queue.
    bool send(const QByteArray &request);
    // While on, the local route's requests share one listing of the archive folders: the many requests of a
    // load list each folder once. Switching it on starts a fresh listing.
    void keepListing(bool on);
    // A remote line still refused: offered again. True when it is (now) in the queue or nothing waits.
    bool retry();
    bool waitingForQueue() const { return !pendingLine_.isEmpty(); }
    // The reply text as the viewer reads it (`Edit_Info_ARC`): on the remote route the engine's reply field,
    // copied afresh at each read.
    const QByteArray &read();

    const ArcRequestView &view() const { return view_; }

private:
    ArcLink &link_;
    ArcRequestView view_;
    // The client name of the local route: the program's reserved id unless a viewer names another.
    QByteArray localClient_;
    QByteArray pendingLine_;
    std::optional<ArcListing> listing_;
};

// The text that the viewers show while a refused line waits for the engine's queue.
QString ArcQueueNote();

} // namespace scada
