/*
 * Shows one archive load in a table through ArcTableModel. showTable puts the load's captions in
 * the labels and hands its data to the model, and TabTypeClick switches the model between its
 * horizontal and vertical views. Export asks for a file and writes HTML or separated text by its
 * suffix, with a progress bar shown only while the text is written. After each new load or view
 * change, the first two columns are reset to fixed widths.
 */
#include "monitor/view/TARC_View_Form.h"

#include "platform/widgets/ColumnFit.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Prompts.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"
#include "tags/StationTable.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace scada {

TARC_View_Form *ARC_View_Form = nullptr;

TARC_View_Form::TARC_View_Form(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ARC_View_Form"));
    setWindowTitle(QStringLiteral("Архив (Таблица)"));
    resize(1100, 700);
    LabelCaptionForm = makeNamed<QLabel>("LabelCaptionForm");
    LabelParForm = makeNamed<QLabel>("LabelParForm");
    TabType = makeNamed<QComboBox>("TabType");
    TabType->addItems({QStringLiteral("горизонтальная"), QStringLiteral("вертикальная")});
    TabType->setToolTip(QStringLiteral(" Вид таблицы "));
    BoxCh = makeNamed<QComboBox>("BoxCh");
    BoxCh->addItems(ArcSeparatorItems());
    BoxCh->setToolTip(QStringLiteral(" Разделитель "));
    ButExportList = makeNamed<QPushButton>("ButExportList", QStringLiteral("Экспорт"));
    SpButClose = makeNamed<QPushButton>("SpButClose", QStringLiteral("Закрыть"));
    ProgressBar = makeNamed<QProgressBar>("ProgressBar");
    ProgressBar->hide();
    StGrid_ARC = makeNamed<QTableView>("StGrid_ARC");
    StGrid_ARC->setModel(&model_);
    StGrid_ARC->verticalHeader()->hide();
    FitColumnsToContents(StGrid_ARC);

    auto *keys = new QHBoxLayout;
    keys->addWidget(new QLabel(QStringLiteral("Вид таблицы:")));
    keys->addWidget(TabType);
    keys->addWidget(new QLabel(QStringLiteral("Разделитель:")));
    keys->addWidget(BoxCh);
    keys->addWidget(ButExportList);
    keys->addWidget(ProgressBar, 1);
    keys->addStretch();
    keys->addWidget(SpButClose);
    auto *root = new QVBoxLayout(this);
    root->addWidget(LabelCaptionForm);
    root->addWidget(LabelParForm);
    root->addLayout(keys);
    root->addWidget(StGrid_ARC, 1);

    connect(TabType, &QComboBox::activated, this, guarded(TabType, [this](int item) {
        SetLastAction(TabType);
        TabTypeClick(item);
    }));
    connect(ButExportList, &QPushButton::clicked, this, guarded(ButExportList, [this] {
        SetLastAction(ButExportList);
        ButExportListClick();
    }));
    // Close is connected directly and, unlike the other keys, records no last action.
    connect(SpButClose, &QPushButton::clicked, this, &QWidget::close);
}

void TARC_View_Form::showTable(ArcTableData data)
{
    LabelCaptionForm->setText(data.LabelCaptionForm);
    LabelParForm->setText(data.LabelParForm);
    // The captions are read before the data is moved into the model.
    model_.setData(std::move(data));
    // These widths are set after setData so that they apply to the new load's columns.
    StGrid_ARC->setColumnWidth(0, 120);
    StGrid_ARC->setColumnWidth(1, 40);
}

void TARC_View_Form::TabTypeClick(int item)
{
    SetCurrent("ARC_View", "TabTypeClick");
    // Keeps the combo in step when TabTypeClick is called directly, since activated fires only on
    // the operator's choice. Item 1 gives the vertical view and any other value the horizontal
    // one.
    setChangedIndex(TabType, item);
    model_.setView(item == 1 ? ArcTableModel::View::Vertical : ArcTableModel::View::Horizontal);
    StGrid_ARC->setColumnWidth(0, 120);
    StGrid_ARC->setColumnWidth(1, 40);
}

bool TARC_View_Form::exportTo(const QString &fileName)
{
    SetCurrent("ARC_View", "ButExportListClick");
    // The suffix is lowercased, so "A.HTM" exports as HTML.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    bool ok = false;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        ok = model_.exportHtml(fileName);
    } else {
        // The bar counts gridColumns() - 3 steps, with a floor of 1: 10 columns give 7 steps, and
        // 3 or fewer give 1, so the maximum is never zero or negative. The callback moves it to
        // each count of steps done.
        ProgressBar->setMaximum(std::max(1, model_.gridColumns() - 3));
        ProgressBar->show();
        ok = model_.exportText(fileName, BoxCh->currentIndex(), [this](int done) { ProgressBar->setValue(done); });
        ProgressBar->hide();
    }
    if (!ok)
        Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл не записан: ") + fileName);
    return ok;
}

void TARC_View_Form::ButExportListClick()
{
    const QString file = Prompts::instance().saveFileName(
        QStringLiteral(" Файл экспорта "), PathExe + QStringLiteral("TabARC_.txt"),
        QStringLiteral("Текстовый файл (*.txt);;HTML-документ (*.htm);;Все файлы (*.*)"));
    // An empty file name means no export and no warning.
    if (!file.isEmpty())
        exportTo(file);
}

} // namespace scada
