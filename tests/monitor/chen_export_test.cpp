// The parameter table of the checked channels and its exports: scale texts, limits divided by the scale, CSV fields
// with ";" and quotes quoted, HTML with "<" and "&" escaped, the text export without the value column.
#include "lists_support.h"
#include "monitor/lists/ChenExport.h"

using namespace scada;
using namespace scada::test;

namespace {

class ParamTable : public ListsFixture {
protected:
    ChenExport exp;
};

} // namespace

TEST_F(ParamTable, ScaleTexts)
{
    struct Case {
        const char *kind;
        long double scale;
        const char *text;
    };
    for (const Case &c : {Case{"Параметр", 1, "1 "}, Case{"Параметр", 0, "1 "}, Case{"Параметр", 10, "1/10"},
                          Case{"Параметр", 2.5L, "1/2"}, Case{"Флаг", 10, "-"}}) {
        TChenRec r;
        r.Kind = QString::fromUtf8(c.kind);
        r.Scale = c.scale;
        EXPECT_EQ(ScaleText(r), QString::fromLatin1(c.text)) << c.kind << " " << double(c.scale);
    }
}

TEST_F(ParamTable, CheckedRowsOnlyWithTheirParameters)
{
    EXPECT_FALSE(exp.fillTable(chen.list()));
    chen.addBranch(1); // SP1, FL, T1
    chen.checkRow(0, true);
    chen.checkRow(2, true);
    ASSERT_TRUE(exp.fillTable(chen.list()));
    ASSERT_EQ(exp.ListExport().count(), 2);
    const ListRow &sp = exp.ListExport().item(0), &t1 = exp.ListExport().item(1);
    EXPECT_EQ(sp.Caption, QStringLiteral("1"));
    EXPECT_EQ(t1.Caption, QStringLiteral("2"));
    EXPECT_EQ(sp.SubItems.mid(0, 4), (QStringList{QStringLiteral("SP1"), chen.list().item(0).Caption, QStringLiteral("R/W"),
                                                  QStringLiteral("Уставка")}));
    EXPECT_EQ(sp.SubItems.value(4), QStringLiteral("1 "));
    EXPECT_EQ(sp.SubItems.value(7), QString::number(chen.list().item(0).Data->Prior)); // access of a setpoint
    EXPECT_EQ(t1.SubItems.value(2), QStringLiteral("R"));
    EXPECT_EQ(t1.SubItems.value(4), QStringLiteral("1/10"));
    EXPECT_EQ(t1.SubItems.value(6), QStringLiteral("25"));
    EXPECT_EQ(t1.SubItems.value(7), QStringLiteral("-"));
}

TEST_F(ParamTable, ExportsQuoteAndEscape)
{
    chen.addChannel(2);
    chen.checkAll();
    // The description is the user list's caption of the row.
    ListModel user;
    user.setRows(chen.list().items());
    ListRow r = user.item(0);
    r.Caption = QStringLiteral("a;b \"c\" <d> & e\tf");
    user.setItem(0, r);
    ASSERT_TRUE(exp.fillTable(user));
    const QString csv = dir.filePath(QStringLiteral("x.csv")), txt = dir.filePath(QStringLiteral("x.txt")),
                  htm = dir.filePath(QStringLiteral("x.htm"));
    prompts->answerFile(csv);
    prompts->answerFile(txt);
    prompts->answerFile(htm);
    EXPECT_TRUE(exp.exportCsv());
    EXPECT_TRUE(exp.exportText());
    EXPECT_TRUE(exp.exportHtml());
    const QString c = fromCp1251(readFile(csv));
    EXPECT_TRUE(c.startsWith(QStringLiteral("No;Имя параметра;Описание;R/W;")));
    EXPECT_TRUE(c.contains(QStringLiteral("1;SP1;\"a;b \"\"c\"\" <d> & e\tf\";R/W;")));
    const QStringList t = fromCp1251(readFile(txt)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(t.value(0).split(QLatin1Char('\t')).size(), 9); // the value column is left out; the field's TAB a blank
    EXPECT_TRUE(t.value(0).startsWith(QStringLiteral("1\tSP1\ta;b \"c\" <d> & e f\tR/W\t")));
    const QString h = fromCp1251(readFile(htm));
    EXPECT_TRUE(h.contains(QStringLiteral("<title>HTML: Export</title>")));
    EXPECT_TRUE(h.contains(QStringLiteral("a;b \"c\" &lt;d&gt; &amp; e\tf")));
    EXPECT_EQ(prompts->fileDialogs()[0].caption, QStringLiteral(" экспорт карты каналов в формате: Excel csv"));
    // A file that cannot be written says so.
    prompts->clear();
    writeFile(dir.filePath(QStringLiteral("blocker")), "x");
    prompts->answerFile(dir.filePath(QStringLiteral("blocker/x.csv")));
    EXPECT_FALSE(exp.exportCsv());
    ASSERT_FALSE(prompts->shown().empty());
    EXPECT_TRUE(prompts->texts().last().startsWith(QStringLiteral("Экспорт не выполнен: файл ")));
}
