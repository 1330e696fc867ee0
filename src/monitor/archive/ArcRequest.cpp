#include "monitor/archive/ArcRequest.h"

#include "platform/Diagnostics.h"
#include "plc/server/Translator.h"
#include "tags/ListEvents.h"

namespace scada {

bool ArcRequester::send(const QByteArray &request)
{
    SetLastProc("ARC_Request");
    Edit_Info_ARC.clear();
    link_.clearTransReply();
    pendingLine_.clear();
    refusals = 0;
    Edit_mess_ARC = request;
    if (route == ArcRoute::Local) {
        const QByteArray client = localClient.isEmpty() ? QByteArray(kReservedClientId) : localClient;
        lineSent = client + '.' + request;
        Edit_Info_ARC = link_.translate(lineSent, listing_ ? &*listing_ : nullptr);
        return true;
    }
    lineSent = kRemotePrefix + request;
    pendingLine_ = lineSent;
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
        ++refusals;
        return false;
    }
    pendingLine_.clear();
    return true;
}

const QByteArray &ArcRequester::read()
{
    if (route == ArcRoute::Remote)
        Edit_Info_ARC = link_.transReply();
    return Edit_Info_ARC;
}

QString ArcQueueNote() { return QStringLiteral("Очередь команд занята: запрос будет повторён"); }

} // namespace scada
