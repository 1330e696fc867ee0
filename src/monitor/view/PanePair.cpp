/*
 * Builds a caption bar with two small arrow buttons that show or hide a given pane. Only one arrow
 * is visible at a time, starting with ▼, which hides the pane.
 */
#include "monitor/view/PanePair.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/Named.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace scada {

PanePair MakePanePair(const char *dopName, const char *dopClick, const char *noDopName, const char *noDopClick,
                      QWidget *pane, const QString &caption)
{
    PanePair p;
    p.bar = new QWidget;
    p.Dop = makeNamed<QPushButton>(dopName, QStringLiteral("▲"));
    p.NoDop = makeNamed<QPushButton>(noDopName, QStringLiteral("▼"));
    auto *h = new QHBoxLayout(p.bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(caption), 1);
    for (QPushButton *b : {p.Dop, p.NoDop}) {
        b->setFixedSize(22, 14);
        h->addWidget(b);
    }
    p.Dop->hide();
    // Copied to locals so the lambdas capture the button pointers by value instead of the returned
    // PanePair.
    QPushButton *dop = p.Dop, *noDop = p.NoDop;
    // Connected with pane as the context, so the connections end when the pane is destroyed. Each
    // click records the action, then swaps the pane's visibility and which arrow shows.
    QObject::connect(dop, &QPushButton::clicked, pane, guarded(dop, [=] {
        SetCurrent("ViewTeg", dopClick);
        SetLastAction(dop);
        pane->show();
        dop->hide();
        noDop->show();
    }));
    QObject::connect(noDop, &QPushButton::clicked, pane, guarded(noDop, [=] {
        SetCurrent("ViewTeg", noDopClick);
        SetLastAction(noDop);
        pane->hide();
        noDop->hide();
        dop->show();
    }));
    return p;
}

} // namespace scada
