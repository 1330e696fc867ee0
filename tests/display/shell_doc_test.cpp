// "Инфо" opens the documents folder of the installation; the default site has one, with the operator's guide.
#include "display/Monitor_Unit.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"
#include "url_catcher.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using namespace scada;
using namespace scada::test;

namespace {

// click sets the program folder and enables Key_Doc before pressing it, because a disabled button
// ignores click(). UrlCatcher takes "file" URLs instead of opening them.
class DocFolderTest : public GlobalsFixture {
protected:
    void click(const QString &programFolder)
    {
        PathExe = programFolder;
        monitor.Key_Doc->setEnabled(true);
        monitor.Key_Doc->click();
    }
    TMonitor monitor;
    ScriptedPromptsScope prompts;
    UrlCatcher shell{QStringLiteral("file")};
};

TEST_F(DocFolderTest, TheDefaultSiteOpensItsGuide)
{
    const QString site = QStringLiteral(SCADA_SOURCE_DIR "/site/");
    click(site);
    // On the default site no message is shown, and exactly one URL is opened: the Doc folder.
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join(u'|').toStdString();
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(QDir(shell.opened[0].toLocalFile()), QDir(site + QStringLiteral("Doc")));

    // The folder holds exactly one HTML guide. Its declared windows-1251 charset is checked before
    // the text is decoded and searched for its section captions.
    const QStringList guides = QDir(site + QStringLiteral("Doc")).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_EQ(guides.size(), 1);
    QFile f(site + QStringLiteral("Doc/") + guides[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("charset=\"windows-1251\"")) << "the guide says how it is written";
    const QString text = fromCp1251(bytes);
    for (const char *caption : {"Установка", "Оператор", "Инженерные системы", "Отчет", "АВАРИЯ", "Допуск", "PLC Net"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;
}

TEST_F(DocFolderTest, AFolderWithoutDocumentsSaysSo)
{
    QTemporaryDir dir;
    click(dir.path() + QLatin1Char('/'));
    // In an empty folder nothing is opened, and one message names the missing Doc path.
    EXPECT_TRUE(shell.opened.isEmpty());
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text, QStringLiteral(" Указаный путь не найден.\n\r") + dir.path() + QStringLiteral("/Doc"));
}

} // namespace
