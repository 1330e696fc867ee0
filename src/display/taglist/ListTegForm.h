#pragma once
// The shared tag-list popup: the channels of one plant item with live values, opened next to the panel that asked
// for it; a double click opens the flag or setpoint editor on a copy of the chosen channel.
#include "display/taglist/ListTegCore.h"

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <span>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace scada {

class TListTegForm : public QWidget {
    Q_OBJECT
public:
    enum class CaptionOrder { KeepEmptySuffix, OverwriteSuffix };
    static constexpr int kClientWidth = 430;
    static constexpr int kClientHeight = 656;

    explicit TListTegForm(QWidget *parent = nullptr);

    // Screen coordinates of the panel that asked for the list; panels write it on a click.
    QRect ElemRect;

    // What a panel's SetArrayDat does when its list was asked for: caption, rows, place, show (not modal).
    void OpenList(const QString &caption, std::span<const TChenRec> list, CaptionOrder order);
    // For panels that open their popup at once.
    void OpenListAt(const QRect &panelGlobalRect, const QString &caption, std::span<const TChenRec> list,
                    CaptionOrder order);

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

    scada::ListTegCore &core() { return core_; }
    // Hides the twin popup of the setpoint list when this one is shown (set by whoever creates that popup).
    std::function<void()> hideTwin;
    // The screen size used for placement (the primary screen unless set, for tests).
    QSize screenSize() const;

    QTreeWidget *List;
    QPushButton *SpBut_Set, *SpeedButton9, *Key_NewListEv, *Key_Plot_Crey, *ButExportList;
    QCheckBox *Check;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillRows();
    void paintRows();
    int selectedRow() const;
    scada::ListTegCore core_;
};

extern TListTegForm *ListTegForm;

} // namespace scada
