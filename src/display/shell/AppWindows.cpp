#include "display/shell/AppWindows.h"

namespace scada {

TMdbForm *MdbForm = nullptr;
scada::TPassWorgDlg *PassWorgDlg = nullptr;

} // namespace scada
