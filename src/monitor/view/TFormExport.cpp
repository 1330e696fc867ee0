/*
 * Builds the export window around its ChenExport core. The tree view shows the core's model
 * directly, so it holds no rows of its own. Each format button records itself as the last action
 * and then asks the core for one format: CSV, TXT or HTML. The close button only hides the window,
 * so the same instance and its core stay alive between showings.
 */
#include "monitor/view/TFormExport.h"

#include "platform/widgets/ColumnFit.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/Named.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

TFormExport *FormExport = nullptr;

TFormExport::TFormExport(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormExport"));
    setWindowTitle(QStringLiteral("Export"));
    resize(1100, 600);
    ListExport = makeNamed<QTreeView>("ListExport");
    // The model is set before the columns are fitted, so the fit has headers and rows to measure.
    ListExport->setModel(core_.model());
    ListExport->setRootIsDecorated(false);
    ListExport->setUniformRowHeights(true);
    FitColumnsToContents(ListExport);
    BtnCreateThePNU = makeNamed<QPushButton>("BtnCreateThePNU", QStringLiteral("CSV"));
    BitBtn1 = makeNamed<QPushButton>("BitBtn1", QStringLiteral("TXT"));
    BitBtn2 = makeNamed<QPushButton>("BitBtn2", QStringLiteral("HTML"));
    auto *bar = new QHBoxLayout;
    // The three format keys come first. The stretch then pushes the close key to the far right of
    // the bar.
    for (QPushButton *b : {BtnCreateThePNU, BitBtn1, BitBtn2})
        bar->addWidget(b);
    bar->addStretch();
    // A key of its own: without a window manager the window has no other way to be closed.
    SpButClose = makeNamed<QPushButton>("SpButClose", QStringLiteral("Закрыть"));
    connect(SpButClose, &QPushButton::clicked, this, guarded(SpButClose, [this] {
        SetLastAction(SpButClose);
        hide();
    }));
    bar->addWidget(SpButClose);
    auto *v = new QVBoxLayout(this);
    // With stretch factor 1 the list takes all spare height, and the button bar keeps its natural
    // height.
    v->addWidget(ListExport, 1);
    v->addLayout(bar);
    connect(BtnCreateThePNU, &QPushButton::clicked, this, guarded(BtnCreateThePNU, [this] {
        SetLastAction(BtnCreateThePNU);
        core_.exportCsv();
    }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(BitBtn1, [this] {
        SetLastAction(BitBtn1);
        core_.exportText();
    }));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(BitBtn2, [this] {
        SetLastAction(BitBtn2);
        core_.exportHtml();
    }));
}

} // namespace scada
