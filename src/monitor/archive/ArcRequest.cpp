/*
 * Sends archive requests and reads their replies. send() first empties the previous reply, the
 * pending line and the refusal count. On the local route it translates the line in process under a
 * client name, and the reply is already in the view when send() returns. On the remote route it
 * hands a prefixed line to the link's queue, and the line stays in pendingLine_ until retry() gets
 * it queued. read() refreshes the reply from the link only on the remote route.
 */
#include "monitor/archive/ArcRequest.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "plc/server/Translator.h"
#include "tags/ListEvents.h"

namespace scada {

bool ArcRequester::nameFirstListedClient()
{
    localClient_ = toCp1251(link_.firstClient());
    return !localClient_.isEmpty();
}

bool ArcRequester::send(const QByteArray &request)
{
    SetLastProc("ARC_Request");
    view_.Edit_Info_ARC.clear();
    link_.clearTransReply();
    pendingLine_.clear();
    view_.refusals = 0;
    view_.Edit_mess_ARC = request;
    if (view_.route == ArcRoute::Local) {
        const QByteArray client = localClient_.isEmpty() ? QByteArray(kReservedClientId) : localClient_;
        view_.lineSent = client + '.' + request;
        // The listing is passed only while keepListing(true) holds one; otherwise each translation
        // gets null.
        view_.Edit_Info_ARC = link_.translate(view_.lineSent, listing_ ? &*listing_ : nullptr);
        return true;
    }
    view_.lineSent = kRemotePrefix + request;
    pendingLine_ = view_.lineSent;
    return retry();
}

void ArcRequester::keepListing(bool on)
{
    listing_.reset();
    if (on)
        listing_.emplace();
}

bool ArcRequester::retry()
{
    if (pendingLine_.isEmpty())
        return true;
    // Emptied once more as the line enters the queue: an answer that came in while it waited is not its answer.
    link_.clearTransReply();
    if (!link_.queueLine(pendingLine_)) {
        ++view_.refusals;
        return false;
    }
    pendingLine_.clear();
    return true;
}

const QByteArray &ArcRequester::read()
{
    if (view_.route == ArcRoute::Remote)
        view_.Edit_Info_ARC = link_.transReply();
    return view_.Edit_Info_ARC;
}

QString ArcQueueNote() { return QStringLiteral("Очередь команд занята: запрос будет повторён"); }

} // namespace scada
