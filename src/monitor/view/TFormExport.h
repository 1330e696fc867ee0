#pragma once
// The window "Export": the parameter table of the checked channels with its CSV, TXT and HTML buttons.
#include "monitor/lists/ChenExport.h"

#include <QWidget>

class QPushButton;
class QTreeView;

namespace scada {

class TFormExport : public QWidget {
    Q_OBJECT
public:
    explicit TFormExport(QWidget *parent = nullptr);

    ChenExport &core() { return core_; }

    QTreeView *ListExport = nullptr;
    QPushButton *BtnCreateThePNU = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr, *SpButClose = nullptr;

private:
    ChenExport core_;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TFormExport *FormExport;

} // namespace scada
