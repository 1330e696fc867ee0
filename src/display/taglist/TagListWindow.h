#pragma once
// What the two tag-list popups share (the plant items' TListTegForm and the setpoint list TListTeg_PT_Form): the
// channels of one plant item with live values, opened next to the panel that asked for them; a double click opens
// the flag or setpoint editor (ChannelEditors, handed over by the program) on a copy of the chosen channel. Each
// popup has its own rows, drag state and ElemRect.
#include "display/panels/TagListOpener.h"
#include "display/taglist/ListTegCore.h"
#include "platform/widgets/ApplyChanged.h"

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <span>

class QPushButton;
class QTreeWidget;

namespace scada {

class ChannelEditors;

class TagListWindow : public QWidget, public TagListOpener {
    Q_OBJECT
public:
    static constexpr int kClientHeight = 656;
    static constexpr int kValueWidth = 90;

    // Screen coordinates of the panel that asked for the list; panels write it on a click.
    QRect ElemRect;

    // What a panel's SetArrayDat does when its list was asked for: caption, rows, place, show (not modal).
    void OpenList(const QString &caption, std::span<const TChenRec> list, CaptionOrder order);
    // For panels that open their popup at once.
    void OpenListAt(const QRect &panelGlobalRect, const QString &caption, std::span<const TChenRec> list,
                    CaptionOrder order);
    // TagListOpener: a panel's list, as OpenListAt.
    void openTagList(const QRect &panelRect, const QString &caption, std::span<const TChenRec> list,
                     CaptionOrder order) override;
    // The editors a chosen channel opens in; nothing opens without them.
    void attachEditors(ChannelEditors *editors) { editors_ = editors; }

    void ShowList(std::span<const TChenRec> list);
    void SetFormPosition();
    void SetPar(const TChenRec &c);
    // Timer1: live values and the drag's cursor check; runs every second.
    void tickTimer();

    // Handlers, public for the tests.
    void ListDblClick();
    void SpBut_SetClick();
    void ListChange();
    void ListMouseDown(const QPoint &p);
    void ListMouseMove(const QPoint &p);
    void ListMouseUp(const QPoint &p);

    const scada::ListTegCore &core() const { return core_; }
    // The screen size used for placement (the primary screen unless set, for tests).
    QSize screenSize() const;

    QTreeWidget *List;
    QPushButton *SpBut_Set, *SpeedButton9;
    QTimer Timer1;

protected:
    // module: the window's class name for the diagnostics; name: its objectName; listMargin: how much narrower
    // than the window the list is.
    TagListWindow(const char *module, const char *name, int clientWidth, int listMargin, QWidget *parent);
    ~TagListWindow() override;

    // The timer's own steps: at its start, and between the cursor test and the live values.
    virtual void timerFirstStep() {}
    virtual void timerBeforeValues() {}

    // A control in the row under the list, at x; it follows the list's bottom edge.
    QPushButton *addButton(const char *name, const QString &text, int x);
    void addBottomControl(QWidget *w);

    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The core's view on the list: the rows rebuilt when they changed, else only the value texts that did.
    void applyView();
    void fillRows();
    void paintRows();
    // The window as wide as the longest name and value need (at least its minimum, at most half the screen), and
    // the address column shown only when the rows carry addresses.
    void fitWidth();
    int selectedRow() const;

    friend void PairTagLists(TagListWindow &a, TagListWindow &b);

    scada::ListTegCore core_;
    ShownView<ListTegView> shown_;
    ChannelEditors *editors_ = nullptr;
    TagListWindow *twin_ = nullptr; // hidden when this one is shown
    const char *module_;
    int listMargin_ = 0;
    std::vector<QWidget *> bottom_;
};

// Makes two popups exclude each other: showing either hides the other.
void PairTagLists(TagListWindow &a, TagListWindow &b);

} // namespace scada
