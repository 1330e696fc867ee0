#include "display/shell/AppWindows.h"

TMdbForm *MdbForm = nullptr;
scada::TPassWorgDlg *PassWorgDlg = nullptr;
