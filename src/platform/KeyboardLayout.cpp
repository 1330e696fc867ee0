/*
 * Asks the X server which keyboard layout is active. XKB is enabled on the connection, the core
 * keyboard's current group is read, and that group indexes the comma-separated layouts in the root
 * window's _XKB_RULES_NAMES. The chosen layout name then maps to a language. Any failed request
 * gives no answer.
 */
#include "platform/KeyboardLayout.h"

#include "platform/Xkb.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdlib>
#include <memory>

namespace scada {

namespace {

// xcb replies are allocated with malloc and are the caller's to free, so Reply holds them with
// std::free as deleter.
struct FreeReply {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Negotiates the XKB version; the server expects this request before it answers other XKB requests
// on the connection, so it comes first.
bool xkbReady(xcb_connection_t *c)
{
    const Reply<xcb_xkb_use_extension_reply_t> r(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    return r && r->supported;
}

// The layouts field of _XKB_RULES_NAMES (rules, model, layouts, variants, options, each ended by a NUL).
std::optional<QStringList> ruleLayouts(xcb_connection_t *c)
{
    static constexpr char kName[] = "_XKB_RULES_NAMES";
    // only_if_exists is 1, so an absent atom is not created and comes back as XCB_ATOM_NONE.
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!atom || atom->atom == XCB_ATOM_NONE || !screen)
        return std::nullopt;
    // Up to 1024 32-bit units (4096 bytes) of a STRING; format 8 is required because the value is
    // taken as bytes.
    const Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!prop || prop->format != 8)
        return std::nullopt;
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(prop.get())),
                           xcb_get_property_value_length(prop.get()));
    const QList<QByteArray> fields = value.split('\0');
    // "evdev\0pc105\0us,ru\0..." gives fields[2] "us,ru" and the list {"us", "ru"}; with fewer
    // fields there is no layouts field.
    if (fields.size() < 3)
        return std::nullopt;
    return QString::fromLatin1(fields[2]).split(QLatin1Char(','));
}

} // namespace

std::optional<QString> ActiveXkbLayout(xcb_connection_t *c)
{
    if (!c || xcb_connection_has_error(c) || !xkbReady(c))
        return std::nullopt;
    const Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    const std::optional<QStringList> layouts = ruleLayouts(c);
    if (!state || !layouts)
        return std::nullopt;
    // A group past the configured layouts wraps, as the server's own group arithmetic does.
    const int group = state->group % static_cast<int>(layouts->size());
    return layouts->at(group).trimmed();
}

std::optional<QLocale::Language> ActiveKeyboardLanguage()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return std::nullopt;
    const std::optional<QString> layout = ActiveXkbLayout(x11->connection());
    if (!layout)
        return std::nullopt;
    return XkbLayoutLanguage(*layout);
}

QLocale::Language XkbLayoutLanguage(const QString &layout)
{
    if (layout == QLatin1String("us"))
        return QLocale::English;
    if (layout == QLatin1String("ru"))
        return QLocale::Russian;
    return QLocale::AnyLanguage;
}

} // namespace scada
