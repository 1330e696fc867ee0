/*
 * Shows the lines of an ExchangeTrace in a read-only pane, with switches that set what the trace
 * records, and provides a grid that displays a loaded span of a 16-bit image in a chosen format.
 * attachTrace binds one trace at a time: it copies the trace's settings into the switches, tells
 * the trace whether the window is shown and makes it the current trace. While the window is
 * visible, a timer calls refresh, which compares the trace's serial and its added and dropped
 * totals with those last shown, then trims and appends lines or rebuilds the pane. ImageGrid fills
 * ImageGridCells through StringGridLoad and writes them into its table.
 */
#include "plc/link/TFormList.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace scada {

TFormList *FormList = nullptr;

namespace {
// One switch per trace kind, with its object name and caption. kKindBoxes gives the order of the
// row, and kindBoxes_ is indexed by kind.
struct KindBox {
    ExchangeTrace::Kind kind;
    const char *name;
    const char *caption;
};
constexpr KindBox kKindBoxes[] = {{ExchangeTrace::TX, "CheckSend", "Запросы"},
                                  {ExchangeTrace::RX, "CheckResive", "Ответы"},
                                  {ExchangeTrace::StX, "CheckOperand", "Операнды"},
                                  {ExchangeTrace::Com, "CheckComand", "Команды"},
                                  {ExchangeTrace::Err, "CheckErr", "Ошибки"}};
} // namespace

TFormList::TFormList(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormList"));
    setWindowTitle(QStringLiteral("Listing"));
    auto *root = new QVBoxLayout(this);
    MemoList = new QPlainTextEdit(this);
    MemoList->setObjectName(QStringLiteral("MemoList"));
    MemoList->setReadOnly(true);
    // The pane holds what the trace holds, trimmed as the trace is (refresh()); a read-only pane needs no undo
    // history, which would keep every line ever shown.
    MemoList->setUndoRedoEnabled(false);
    root->addWidget(MemoList, 1);
    auto *row = new QHBoxLayout;
    CheckRec = new QCheckBox(QStringLiteral("Запись"), this);
    CheckRec->setObjectName(QStringLiteral("CheckRec"));
    // toggled also fires on setChecked, so when attachTrace copies the trace's settings into the
    // switches, the same values are written back to the trace.
    connect(CheckRec, &QCheckBox::toggled, this, guarded(CheckRec, [this](bool on) {
                if (trace_)
                    trace_->setRecordChecked(on);
            }));
    row->addWidget(CheckRec);
    for (const KindBox &k : kKindBoxes) {
        auto *box = new QCheckBox(QString::fromUtf8(k.caption), this);
        box->setObjectName(QLatin1String(k.name));
        // Checked until a trace is attached; attachTrace then sets each box from the trace.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, guarded(box, [this, kind = k.kind](bool on) {
                    if (trace_)
                        trace_->admit(kind, on);
                }));
        kindBoxes_[k.kind] = box;
        row->addWidget(box);
    }
    row->addStretch(1);
    auto *clear = new QPushButton(QStringLiteral("Очистить"), this);
    clear->setObjectName(QStringLiteral("KeyMemoErrClear"));
    clear->setToolTip(QStringLiteral("Очистить список"));
    // Clears the trace and refreshes at once, so the emptied trace shows without waiting for the
    // timer.
    connect(clear, &QPushButton::clicked, this, guarded(clear, [this, clear] {
                SetLastAction(clear);
                if (trace_)
                    trace_->clear();
                refresh();
            }));
    row->addWidget(clear);
    // A key of its own: without a window manager the window has no other way to be closed.
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("SpButClose"));
    connect(close, &QPushButton::clicked, this, guarded(close, [this, close] {
                SetLastAction(close);
                hide();
            }));
    row->addWidget(close);
    root->addLayout(row);
    // Started in showEvent and stopped in hideEvent, so the pane is polled only while the window
    // is visible.
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, guarded(timer_, this, &TFormList::refresh));
}

// Detaching tells the trace that the window is gone and clears the current trace if it is this
// one.
TFormList::~TFormList() { attachTrace(nullptr); }

void TFormList::attachTrace(ExchangeTrace *trace)
{
    if (trace_) {
        trace_->setWindowShown(false);
        // The old trace stops being the current trace only if it still is; a current trace set
        // elsewhere is left alone.
        if (CurrentTrace() == trace_)
            SetCurrentTrace(nullptr);
    }
    trace_ = trace;
    // With the counters zeroed and the pane empty, the first refresh takes the rebuild path: shown
    // is 0, so no dropped count can be below it.
    shownSerial_ = shownAdded_ = shownDropped_ = 0;
    MemoList->clear();
    if (!trace_)
        return;
    CheckRec->setChecked(trace_->recordChecked());
    for (int k = 0; k < ExchangeTrace::KindCount; ++k)
        kindBoxes_[k]->setChecked(trace_->admits(ExchangeTrace::Kind(k)));
    // Passes isVisible() rather than true, so a trace attached to a hidden window is told that it
    // is not shown.
    trace_->setWindowShown(isVisible());
    SetCurrentTrace(trace_);
    refresh();
}

void TFormList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (trace_)
        trace_->setWindowShown(true);
    timer_->start();
    refresh();
}

void TFormList::hideEvent(QHideEvent *event)
{
    if (trace_)
        trace_->setWindowShown(false);
    timer_->stop();
    QWidget::hideEvent(event);
}

void TFormList::refresh()
{
    // An unchanged serial means nothing happened since the last pass.
    if (!trace_ || shownSerial_ == trace_->serial())
        return;
    // Lines appended to and removed from the trace since the last pass, taken from its running
    // totals.
    const uint64_t added = trace_->addedTotal() - shownAdded_;
    const uint64_t dropped = trace_->droppedTotal() - shownDropped_;
    const QStringList &lines = trace_->lines();
    // The pane follows the trace: the lines the trace dropped go from its top in one edit, the new ones are added
    // in one. After a clear, or when more arrived than the pane keeps, it is rebuilt.
    const bool empty = MemoList->document()->isEmpty();
    // An empty document still has one block, so it is counted as 0 lines.
    const qsizetype shown = empty ? 0 : MemoList->document()->blockCount();
    // The incremental path needs every serial step since the last pass to be an added line, all
    // added lines still held by the trace, and fewer lines dropped than the pane shows. For
    // example, with a 100-line pane, 5 dropped and 8 added, it removes blocks 0 to 4 and appends
    // the last 8 lines.
    if (trace_->serial() - shownSerial_ == added && added <= uint64_t(lines.size()) && dropped < uint64_t(shown)) {
        if (dropped > 0) {
            // Selected by position: stepping through the blocks one by one costs as much as the removal ten times.
            QTextCursor top(MemoList->document());
            // The selection runs from the start of the document to the first kept block, number
            // dropped; for example, dropped 5 removes blocks 0 to 4 together with their line
            // breaks.
            top.setPosition(MemoList->document()->findBlockByNumber(int(dropped)).position(), QTextCursor::KeepAnchor);
            top.removeSelectedText();
        }
        // The last added lines of the trace, joined into one append; appendPlainText starts them
        // on a line of their own.
        MemoList->appendPlainText(QStringList(lines.end() - qsizetype(added), lines.end()).join(QLatin1Char('\n')));
    } else {
        MemoList->setPlainText(lines.join(QLatin1Char('\n')));
    }
    // Records what the pane now matches, which the next pass compares against.
    shownSerial_ = trace_->serial();
    shownAdded_ = trace_->addedTotal();
    shownDropped_ = trace_->droppedTotal();
}

// ---- Image grid ---------------------------------------------------------------------------------------------

ImageGrid::ImageGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageGrid"));
    auto *root = new QVBoxLayout(this);
    // Starts with the initial row count; show() then resizes the table to the cells' row count.
    grid_ = new QTableWidget(ImageGridCells::kInitialRows, ImageGridCells::kColumns, this);
    grid_->setObjectName(QStringLiteral("StringGrid_Dump"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setVisible(false);
    grid_->verticalHeader()->setVisible(false);
    root->addWidget(grid_, 1);
    auto *row = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    struct Button {
        const char *name;
        const char *caption;
        int format; // -1: selects no format of the grid
    };
    // Real and Bin carry -1 and are not connected, so choosing either leaves format_ as it was.
    const Button buttons[] = {{"RadButHex", "Hex", int(GridFormat::Hex)}, {"RadButDec", "Dec", int(GridFormat::Dec)},
                              {"RadButInt", "Int", int(GridFormat::Int)}, {"RadButChar", "Char", int(GridFormat::Char)},
                              {"RadButReal", "Real", -1},                 {"RadButBin", "Bin", -1}};
    for (const Button &b : buttons) {
        auto *r = new QRadioButton(QString::fromLatin1(b.caption), this);
        r->setObjectName(QLatin1String(b.name));
        // Dec starts checked, and the button group keeps the buttons exclusive.
        r->setChecked(b.format == int(GridFormat::Dec));
        group->addButton(r);
        if (b.format >= 0)
            connect(r, &QRadioButton::toggled, this, guarded(r, [this, f = b.format](bool on) {
                        if (on)
                            format_ = GridFormat(f);
                    }));
        row->addWidget(r);
    }
    row->addStretch(1);
    root->addLayout(row);
}

void ImageGrid::StringGridLoad(const uint16_t *image, int imageSize, int start, int first, int last)
{
    // Fills cells_ from image, with imageSize, start, first and last passed through, in the format
    // current at the call; a later format change takes effect at the next load.
    scada::StringGridLoad(cells_, image, imageSize, start, first, last, format_);
    show(cells_);
}

void ImageGrid::show(const ImageGridCells &cells)
{
    // The row count is changed only when it differs from the cells'.
    if (grid_->rowCount() != cells.rowCount)
        grid_->setRowCount(cells.rowCount);
    for (int r = 0; r < cells.rowCount; ++r) {
        for (int c = 0; c < ImageGridCells::kColumns; ++c) {
            const QString &text = cells.cells[size_t(r)][size_t(c)];
            QTableWidgetItem *item = grid_->item(r, c);
            if (!item) {
                // An empty cell with no item gets none, so blank cells create no items. An
                // existing item is always given its text, so a cell whose text became empty gets
                // that empty text.
                if (text.isEmpty())
                    continue;
                item = new QTableWidgetItem;
                grid_->setItem(r, c, item);
            }
            setChangedText(item, text);
        }
    }
}

} // namespace scada
