/*
 * Implements the record panel's deferred list request. A click stores the panel's screen rectangle
 * and sets ListRequested. The next SetArrayDat call then opens the tag list with the current
 * caption and the records passed to it.
 */
#include "display/panels/PanelBase.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/Label.h"

#include <QMouseEvent>

namespace scada {

RecordPanel::RecordPanel(CaptionOrder order, QWidget *parent) : QWidget(parent), order_(order)
{
    Label_Caption = new Label(this);
    Label_Caption->setObjectName(QStringLiteral("Label_Caption"));
}

void RecordPanel::SetCaption(const QString &caption)
{
    WriteIfChanged(Label_Caption, caption, &Label::text, &Label::setText);
}

void RecordPanel::SetArrayDat(std::span<const TChenRec> list)
{
    if (!ListRequested)
        return;
    // The flag is cleared before the list opens, so one click opens at most one list, and none
    // when no popup is attached.
    ListRequested = false;
    if (tagList_)
        tagList_->openTagList(ElemRect, Label_Caption->text(), list, order_);
}

void RecordPanel::Key_ListClick(QObject *sender)
{
    if (!qobject_cast<QWidget *>(sender))
        return;
    SetLastAction(qobject_cast<QWidget *>(sender));
    ElemRect = QRect(mapToGlobal(QPoint(0, 0)), size());
    ListRequested = true;
}

void RecordPanel::bindClicks()
{
    // Only the instruments that exist when bindClicks runs are connected.
    for (Instrument *w : findChildren<Instrument *>())
        connect(w, &Instrument::pressed, this, guarded(w, [this, w] { Key_ListClick(w); }));
}

void RecordPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Key_ListClick(this);
    // The base handler still runs after the request, for any button.
    QWidget::mousePressEvent(event);
}

} // namespace scada
