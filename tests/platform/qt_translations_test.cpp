// Qt's own dialog texts speak Russian like the program, whatever the machine's locale (the tests run in C.UTF-8).
#include "platform/QtTranslations.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Strips the '&' accelerator marks so the checks compare only the visible words. box.button(b) is
// dereferenced directly, so callers pass only standard buttons the box was built with.
QString caption(QMessageBox &box, QMessageBox::StandardButton b) { return box.button(b)->text().remove(u'&'); }

TEST(QtTranslations, StandardButtonsOfAQuestionAreRussian)
{
    {
        // This box is built before any translator is installed, so its English caption is the
        // baseline. A Russian caption later can then only come from the install. ASSERT stops the
        // test if the baseline is already wrong.
        QMessageBox box(QMessageBox::Warning, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        ASSERT_EQ(caption(box, QMessageBox::Yes), QStringLiteral("Yes")) << "no translator before the call";
    }
    {
        // The returned translator lives only to the end of this block, and the last check depends
        // on its destruction there.
        const auto translator = InstallQtTranslations();
        ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is installed by scripts/deps";
        QMessageBox box(QMessageBox::Warning, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(caption(box, QMessageBox::Yes), QStringLiteral("Да"));
        EXPECT_EQ(caption(box, QMessageBox::No), QStringLiteral("Нет"));
        EXPECT_EQ(caption(box, QMessageBox::Cancel), QStringLiteral("Отмена"));
    }
    // A fresh box made after the block shows English again. This proves the translations go away
    // when the object returned by InstallQtTranslations is destroyed.
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Yes);
    EXPECT_EQ(caption(box, QMessageBox::Yes), QStringLiteral("Yes")) << "the translator leaves with its owner";
}

} // namespace
