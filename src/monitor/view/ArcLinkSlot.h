#pragma once
// The archive routes of the monitor window, which exists before the PLC manager hands it the real routes: until
// then (and in tests of the window alone) nothing is answered and nothing is queued.
#include "monitor/archive/ArcRequest.h"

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
    ArcLink *link_ = nullptr;
};

} // namespace scada
