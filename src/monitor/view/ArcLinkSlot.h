#pragma once
// The archive routes of a monitor window, which exists before it is handed the real routes: until then (and in
// tests of the window alone), and once they are gone, nothing is answered and nothing is queued.
#include "monitor/archive/ArcRequest.h"

#include <QPointer>

namespace scada {

class ArcLinkSlot final : public ArcLink {
public:
    void attach(ArcLink *link)
    {
        if (link_)
            disconnect(link_, nullptr, this, nullptr);
        link_ = link;
        if (link_)
            connect(link_, &ArcLink::replyArrived, this, &ArcLink::replyArrived);
    }
    QByteArray translate(const QByteArray &line, ArcListing *listing) override
    {
        return link_ ? link_->translate(line, listing) : QByteArray();
    }
    bool queueLine(const QByteArray &line) override { return link_ && link_->queueLine(line); }
    QByteArray transReply() const override { return link_ ? link_->transReply() : QByteArray(); }
    void clearTransReply() override
    {
        if (link_)
            link_->clearTransReply();
    }
    QString firstClient() const override { return link_ ? link_->firstClient() : QString(); }

private:
    QPointer<ArcLink> link_;
};

} // namespace scada
