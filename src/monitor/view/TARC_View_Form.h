#pragma once
// The archive table window "Архив (Таблица)": one archive load as a horizontal or vertical grid (the model
// computes every cell when it is shown), with its text and HTML export. Created once, shown on demand.
#include "monitor/archive/ArcTableModel.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace scada {

class TARC_View_Form : public QWidget {
    Q_OBJECT
public:
    explicit TARC_View_Form(QWidget *parent = nullptr);

    ArcTableModel &model() { return model_; }
    // Key_ARC_TabClick's part here: the captions and the grid of the load.
    void showTable(ArcTableData data);

    // Handlers, public for tests.
    void TabTypeClick(int item);
    // ButExportListClick with the file the dialog gave: HTML for ".htm"/".html", the text lines otherwise. False
    // (after saying so) when the file could not be written.
    bool exportTo(const QString &fileName);
    void ButExportListClick();

    QLabel *LabelCaptionForm = nullptr, *LabelParForm = nullptr;
    QComboBox *TabType = nullptr, *BoxCh = nullptr;
    QTableView *StGrid_ARC = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *ButExportList = nullptr, *SpButClose = nullptr;

private:
    ArcTableModel model_;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TARC_View_Form *ARC_View_Form;

} // namespace scada
