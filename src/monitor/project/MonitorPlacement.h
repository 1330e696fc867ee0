#pragma once
// Where the monitor window stands: the placement at creation ("ViewTeg.ini" [SCREEN] or the default by screen
// height) and the caller's placement file section [ViewTegForm]. The window bounds both by its screen when it
// applies them (platform/WindowGeometry).
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace scada {

// FormCreate step 5: [SCREEN] X, Y, W, H of "ViewTeg.ini" when the file exists (defaults 100, 63, 1279, 932),
// else left 1, top 63, 1279 x 932 on a screen higher than 1000 pixels, or left 1, top 45, the full width and 750
// high on a lower one.
QRect InitialPlacement(const QString &viewTegIni, QSize screen);

struct ViewTegPlacement {
    QRect geometry;
    bool visible = false;
    bool checkListEv = false; // Check_NewListEv
    bool checkMail = false;   // CheckBoxMail
};
// FormLoadINI: [ViewTegForm] Left, Top, Height, Width, Visible (defaults: the current values), CheckListEv,
// CheckMail (default False). False, changing nothing, when the file does not exist. *notes gets what reading the
// file says (its encoding, damage).
bool ReadViewTegPlacement(const QString &file, ViewTegPlacement &p, QStringList *notes = nullptr);
// FormSaveINI: writes the section only into an existing file. False when the file does not exist or cannot be
// written.
bool WriteViewTegPlacement(const QString &file, const ViewTegPlacement &p);

} // namespace scada
