#pragma once
// The exchange trace window "Listing" and the image grid of the PLC manager's image page.
#include "plc/link/ExchangeTrace.h"

#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace scada {

class TFormList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 200;

    explicit TFormList(QWidget *parent = nullptr);
    ~TFormList() override;

    // The trace the window shows and records into, owned by the PLC manager's window, which hands it over and
    // outlives the window; the window makes it the process-wide trace. Nothing is shown without one.
    void attachTrace(ExchangeTrace *trace);
    // Shows the lines recorded since the last call.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ExchangeTrace *trace_ = nullptr;
    QPlainTextEdit *MemoList = nullptr;
    QCheckBox *CheckRec = nullptr;
    QCheckBox *kindBoxes_[ExchangeTrace::KindCount] = {};
    QTimer *timer_ = nullptr;
    uint64_t shownSerial_ = 0, shownAdded_ = 0, shownDropped_ = 0;
};

// The image grid StringGrid_Dump with its format buttons.
class ImageGrid : public QWidget {
    Q_OBJECT
public:
    explicit ImageGrid(QWidget *parent = nullptr);

    GridFormat format() const { return format_; }
    void setFormat(GridFormat f) { format_ = f; }
    // Fills the grid (StringGridLoad) and shows it.
    void StringGridLoad(const uint16_t *image, int imageSize, int start, int first, int last);
    const ImageGridCells &cells() const { return cells_; }
    QTableWidget *grid() const { return grid_; }

private:
    void show(const ImageGridCells &cells);
    GridFormat format_ = GridFormat::Dec;
    ImageGridCells cells_;
    QTableWidget *grid_ = nullptr;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TFormList *FormList;

} // namespace scada
