#pragma once
// The record-driven panel: a frame on a page of the main window, fed by the refresh cycle. A click anywhere on it
// only asks for its tag list; the next refresh tick opens the list next to the panel.
#include "display/panels/RefreshPanel.h"
#include "display/panels/TagListOpener.h"

#include <QRect>
#include <QWidget>

namespace scada {

class Label;

class RecordPanel : public QWidget, public IRefreshPanel {
    Q_OBJECT
public:
    using CaptionOrder = TagListOpener::CaptionOrder;

    RecordPanel(CaptionOrder order, QWidget *parent = nullptr);

    // The popup the panel's list opens in; nothing opens without one.
    void setTagList(TagListOpener *popup) { tagList_ = popup; }

    void SetCaption(const QString &caption) override;
    void SetArrayDat(std::span<const TChenRec> list) override;

    // A click on the panel or one of its elements.
    void Key_ListClick(QObject *sender);

    bool ListRequested = false;
    scada::Label *Label_Caption = nullptr;
    // Screen rectangle of the panel at the click that asked for the list.
    QRect ElemRect;

protected:
    // Every instrument below the panel asks for the list when pressed.
    void bindClicks();
    void mousePressEvent(QMouseEvent *event) override;

private:
    CaptionOrder order_;
    TagListOpener *tagList_ = nullptr;
};

} // namespace scada
