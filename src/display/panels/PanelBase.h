#pragma once
// The record-driven panel: a frame on a page of the main window, fed by the refresh cycle. A click anywhere on it
// only asks for its tag list; the next refresh tick opens the list next to the panel.
#include "display/panels/RefreshPanel.h"

#include <QRect>
#include <QWidget>
#include <functional>

namespace scada {

class Label;

class RecordPanel : public QWidget, public IRefreshPanel {
    Q_OBJECT
public:
    // How the popup's caption meets an empty list (see the tag-list popup).
    enum class CaptionOrder { KeepEmptySuffix, OverwriteSuffix };
    // Opens the tag-list popup: the panel's rectangle on the screen, the caption, the channels.
    using OpenListFn = std::function<void(const QRect &, const QString &, std::span<const TChenRec>, CaptionOrder)>;
    // The program sets this once to the tag-list popup; tests set their own. Nothing opens while it is empty.
    static OpenListFn openList;

    RecordPanel(CaptionOrder order, QWidget *parent = nullptr);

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
};

} // namespace scada
