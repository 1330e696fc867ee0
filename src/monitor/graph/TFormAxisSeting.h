#pragma once
// The Y-axis dialog of a trend window ("Настройка графика "): the axis title's font and colour, the channel's line
// width and point size. The window reads the axis into the dialog, shows it modally and applies it when accepted.
#include "platform/plot/PlotModel.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace scada {

class ListModel;
class ShapeOutline;

// What the dialog edits of one axis and its channel (the channel of the same position).
struct AxisLook {
    QString title;
    PlotFont titleFont;
    int lineWidth = 1;
    int pointSize = 3;
    friend bool operator==(const AxisLook &, const AxisLook &) = default;
};
AxisLook AxisLookOf(const PlotModel &plot, int axis);
// The title font, the label font's colour and the channel's colour, line width and point size.
void ApplyAxisLook(PlotModel &plot, int axis, const AxisLook &look);
// The axis a double click edits: the clicked one, or when it is hidden the first ticked row's (when the plot has
// an axis there); -1 for none.
int AxisForDoubleClick(const PlotModel &plot, int clicked, const ListModel &rows);

// The axis dialog as a trend window opens it: the program's one dialog, handed to the trend windows by the program
// (through the pages that open them).
class AxisEditor {
public:
    virtual ~AxisEditor() = default;
    // Shows `look` over the plot's `background` modally, at `at`; the look the operator accepted, or none.
    virtual std::optional<AxisLook> editAxis(const AxisLook &look, const QColor &background, const QPoint &at) = 0;
};

class TFormAxisSeting : public QDialog, public AxisEditor {
    Q_OBJECT
public:
    static constexpr int kSampleCentreY = 32;

    explicit TFormAxisSeting(QWidget *parent = nullptr);

    // Fills the controls; `background` is the plot's background colour.
    void setLook(const AxisLook &look, const QColor &background);
    AxisLook look() const;
    bool accepted() const { return accepted_; }
    // AxisEditor.
    std::optional<AxisLook> editAxis(const AxisLook &look, const QColor &background, const QPoint &at) override;

    // The sample shapes' geometry for a line width and a point size.
    static QRect lineSampleRect(int lineWidth, int width);
    static QRect pointSampleRect(int pointSize, int left);

    // Handlers, public for tests.
    void SpeedButton1Click(); // font dialog
    void ColorBoxChange();
    void SpeedButton4Click(); // colour dialog
    void SpinEdit_LinChange();
    void SpinEdit_PointChange();
    void SpButt_OKClick();

    QLineEdit *Edit_NameGrapf = nullptr;
    QComboBox *ColorBox = nullptr;
    QSpinBox *SpinEdit_Lin = nullptr, *SpinEdit_Point = nullptr;
    ShapeOutline *Shape_Lin = nullptr, *Shape_Point = nullptr, *Shape_Fon = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpButt_OK = nullptr,
                *SpBut_DelGr = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;

private:
    void setFontColor(const QColor &c);
    void showTitleFont();

    PlotFont font_;
    QColor background_;
    bool accepted_ = false;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TFormAxisSeting *FormAxisSeting;

} // namespace scada
