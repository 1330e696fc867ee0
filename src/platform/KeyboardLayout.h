#pragma once
// The active keyboard layout as the X server reports it: the XKB group of the core keyboard, named by the layouts
// the server's keymap was made from (the root window's _XKB_RULES_NAMES, as setxkbmap leaves them: "us,ru" and
// group 1 give "ru"). Off X11 (the offscreen platform) or on a server without XKB there is no answer.
#include <QLocale>
#include <QString>
#include <optional>

struct xcb_connection_t;

namespace scada {

// The layout of the active group through an X connection; nothing when the server cannot tell.
std::optional<QString> ActiveXkbLayout(xcb_connection_t *connection);
// The input language of the active layout through the program's own X connection: English for "us", Russian for
// "ru", AnyLanguage for any other layout; nothing off X11 or without XKB.
std::optional<QLocale::Language> ActiveKeyboardLanguage();
// The input language of a layout name, as above.
QLocale::Language XkbLayoutLanguage(const QString &layout);

} // namespace scada
