// The active keyboard layout as a real X server reports it: two layouts configured, the group switched as a user's
// switch key does, and a server whose keymap carries no layout names.
#include "platform/KeyboardLayout.h"
#include "platform/Xkb.h"
#include "support/XServer.h"

#include <QGuiApplication>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// Only "us" and "ru" map to a language. Other layouts and the empty name give AnyLanguage.
TEST(KeyboardLayout, LanguagesOfLayoutNames)
{
    struct Case {
        const char *layout;
        QLocale::Language language;
    };
    for (const Case &c : {Case{"us", QLocale::English}, Case{"ru", QLocale::Russian}, Case{"gb", QLocale::AnyLanguage},
                          Case{"de", QLocale::AnyLanguage}, Case{"", QLocale::AnyLanguage}})
        EXPECT_EQ(XkbLayoutLanguage(QString::fromLatin1(c.layout)), c.language) << c.layout;
}

// The test must run on a platform other than xcb. There both queries answer nullopt, even when
// given a null connection.
TEST(KeyboardLayout, OffX11ThereIsNoAnswer)
{
    ASSERT_NE(qGuiApp->platformName(), QStringLiteral("xcb"));
    EXPECT_EQ(ActiveKeyboardLanguage(), std::nullopt);
    EXPECT_EQ(ActiveXkbLayout(nullptr), std::nullopt);
}

// SetUp requires the XServer to be up and opens an xcb connection to its display, which TearDown
// closes. layouts() configures the listed layouts through SetXkbMap and leaves any failure text in
// `error`.
class KeyboardLayoutX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        c = xcb_connect(x.display().toLatin1().constData(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(c), 0);
    }
    void TearDown() override { xcb_disconnect(c); }
    bool layouts(const char *names)
    {
        return SetXkbMap(x.display(), {QStringLiteral("-layout"), QString::fromLatin1(names)}, &error);
    }

    XServer x;
    QString error;
    xcb_connection_t *c = nullptr;
};

TEST_F(KeyboardLayoutX, TheActiveGroupNamesItsLayout)
{
    struct Step {
        const char *what;
        std::function<bool()> act;
        const char *layout;
    };
    // Each step acts and then expects the layout of the active group. The group indexes the
    // configured list, so "de,us" with group 1 gives "us".
    const Step steps[] = {
        {"us,ru configured", [&] { return layouts("us,ru"); }, "us"},
        {"switched to the second group", [&] { return LockKeyboardGroup(x.display(), 1); }, "ru"},
        {"switched back", [&] { return LockKeyboardGroup(x.display(), 0); }, "us"},
        {"ru alone", [&] { return layouts("ru"); }, "ru"},
        {"de,us and the second group", [&] { return layouts("de,us") && LockKeyboardGroup(x.display(), 1); }, "us"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(s.act()) << error.toStdString();
        EXPECT_EQ(ActiveXkbLayout(c), std::optional<QString>(QString::fromLatin1(s.layout)));
    }
}

TEST_F(KeyboardLayoutX, AKeymapWithoutLayoutNamesHasNoAnswer)
{
    ASSERT_TRUE(layouts("us,ru")) << error.toStdString();
    // Deleting this property from the root window takes away the layout names the keymap reports.
    static constexpr char kName[] = "_XKB_RULES_NAMES";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    ASSERT_TRUE(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_generic_error_t *e = xcb_request_check(c, xcb_delete_property_checked(c, root, atom->atom));
    // The reply is freed before the assertion, so a failed request does not leak it.
    std::free(atom);
    ASSERT_EQ(e, nullptr);
    EXPECT_EQ(ActiveXkbLayout(c), std::nullopt);
}

} // namespace
