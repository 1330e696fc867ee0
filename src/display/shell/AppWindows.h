#pragma once

namespace scada {

// The windows created once at program start, named after their instances. Each exists from its creation in the
// program entry until the program ends; nullptr before that (and in tests that do not create it).
class TMdbForm;
class TPassWorgDlg;

extern TMdbForm *MdbForm;
extern scada::TPassWorgDlg *PassWorgDlg;

} // namespace scada
