#pragma once
// The archive plot window of an earlier layout. The program still makes it with its other windows, in their fixed
// order, but never shows it: archive plots open in trend windows of their own (TGraphForm).
#include <QWidget>

namespace scada {

class TARC_View_Plot_Form : public QWidget {
    Q_OBJECT
public:
    explicit TARC_View_Plot_Form(QWidget *parent = nullptr);
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TARC_View_Plot_Form *ARC_View_Plot_Form;

} // namespace scada
