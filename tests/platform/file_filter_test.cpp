// File dialog filters: the Windows form the program writes ("text|patterns|...") and Qt's form both reach the
// dialog as entries that show their files; what the dialog offers is read back from the dialog itself.
#include "platform/Prompts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scada;

// Each Windows "text|patterns" pair becomes one "text (patterns)" entry. For example,
// "Изображения|*.bmp;*.png; *.jpg" gives "Изображения (*.bmp *.png *.jpg)": the ';' separators
// become spaces and the stray space goes. "*.*" becomes "*" in either form, a text with an empty
// pattern is offered as "(*)", and a trailing bar adds no entry.
TEST(FileFilter, EveryFormReachesTheDialogAsEntriesThatShowTheirFiles)
{
    const struct {
        const char *what;
        QString filter;
        // The first entry is the one the dialog must have selected.
        QStringList offered; // the dialog's entries
    } cases[] = {
        {"Windows form, one pattern each", QStringLiteral("Файл спмска каналов|*.lst|Все файлы|*.*"),
         {QStringLiteral("Файл спмска каналов (*.lst)"), QStringLiteral("Все файлы (*)")}},
        {"Windows form, patterns joined by ';'", QStringLiteral("Изображения|*.bmp;*.png; *.jpg|Все файлы|*.*"),
         {QStringLiteral("Изображения (*.bmp *.png *.jpg)"), QStringLiteral("Все файлы (*)")}},
        {"Windows form, four entries", QStringLiteral("Текстовый файл|*.txt|HTML-документ|*.htm|Excel-документ|*.csv|Все файлы|*.*"),
         {QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("HTML-документ (*.htm)"),
          QStringLiteral("Excel-документ (*.csv)"), QStringLiteral("Все файлы (*)")}},
        {"Windows form, a text without patterns and a trailing bar", QStringLiteral("Файл|*.dat|Любой||"),
         {QStringLiteral("Файл (*.dat)"), QStringLiteral("Любой (*)")}},
        {"Qt form kept", QStringLiteral("Файл PDF (*.pdf);;Все файлы (*)"),
         {QStringLiteral("Файл PDF (*.pdf)"), QStringLiteral("Все файлы (*)")}},
        {"Qt form: '*.*' is every file there too", QStringLiteral("Дамп (*.dmp);;Все файлы (*.*)"),
         {QStringLiteral("Дамп (*.dmp)"), QStringLiteral("Все файлы (*)")}},
        {"no filter: every file", QString(), {QStringLiteral("All Files (*)")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Open and save dialogs must offer the same entries.
        for (bool save : {false, true}) {
            const auto dialog = QtPrompts::fileDialog(QStringLiteral("caption"), QString(), c.filter, save);
            EXPECT_EQ(dialog->nameFilters(), c.offered);
            EXPECT_EQ(dialog->selectedNameFilter(), c.offered.front());
        }
    }
}

// The dialog opens in the folder of a proposed file, with its name filled in.
TEST(FileFilter, AProposedFileOpensInItsFolder)
{
    const QString folder = QDir::tempPath();
    // The proposed file is a full path, folder plus name, passed where a starting folder would go.
    const auto dialog = QtPrompts::fileDialog(QString(), folder + QStringLiteral("/ObjList_ .ols"),
                                              QStringLiteral("Файл спмска объектов|*.ols|Все файлы|*.*"), true);
    // Canonical paths resolve links and separators, so a temp folder reached through a link still
    // compares equal.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder).canonicalPath());
    // The last argument asks for a save dialog.
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
}

// The column of types names folders and files in Russian, a file by the filter entry that takes it.
TEST(FileFilter, TheDialogNamesTheTypesOfItsFilesInRussian)
{
    QTemporaryDir dir;
    // Lowercase and uppercase PDF names, a name with no suffix, and a suffix that no entry names
    // apart from "every file".
    for (const char *name : {"plot.pdf", "OLD.PDF", "README", "trend.dat"})
        scada::test::writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    const auto dialog = QtPrompts::fileDialog(QStringLiteral(" Сохранение в файл PDF "), dir.path(),
                                              QStringLiteral("Файл PDF (*.pdf);;Все файлы (*)"), true);
    // Asserted first so that the loop never calls through a null provider.
    const QAbstractFileIconProvider *types = dialog->iconProvider();
    ASSERT_NE(types, nullptr);
    const struct {
        QString path;
        QString type;
    } cases[] = {
        {dir.path(), QStringLiteral("Папка")},
        {dir.filePath(QStringLiteral("plot.pdf")), QStringLiteral("Файл PDF")},
        {dir.filePath(QStringLiteral("OLD.PDF")), QStringLiteral("Файл PDF")},
        {dir.filePath(QStringLiteral("README")), QStringLiteral("Файл")},
        {dir.filePath(QStringLiteral("trend.dat")), QStringLiteral("Файл DAT")},
    };
    // Expected: OLD.PDF is named by the PDF entry whatever its case, README is a plain file, and
    // trend.dat, taken only by "Все файлы (*)", is named by its suffix in capitals. The values are
    // compared as std::string so that a mismatch prints as readable text.
    for (const auto &c : cases)
        EXPECT_EQ(types->type(QFileInfo(c.path)).toStdString(), c.type.toStdString()) << c.path.toStdString();
}
