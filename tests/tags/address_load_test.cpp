// Loading the tag tables: a damaged data file is refused with a message that says what and where, and a
// refused load leaves the tables as they were.
#include "tags/Address_Unit.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace scada;

namespace {

using scada::test::readFile;
using scada::test::writeFile;

// Each test starts from the built-in tag tables. SetUp loads them and keeps the resource file's
// text in good_, and each test damages that text one line at a time.
class TagLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QString error;
        // Loading here first gives every test a loaded state to compare against after a refused
        // load.
        ASSERT_TRUE(LoadTagTables(&error)) << error.toStdString();
        QFile f(TagTablesResourcePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good_ = QString::fromUtf8(f.readAll());
        ASSERT_FALSE(good_.isEmpty());
    }

    // The good file with one line replaced (the first line that starts with the given text).
    QString withLine(const QString &startsWith, const QString &replacement) const
    {
        // Only the first matching line is replaced. A prefix with no match fails the test and
        // returns the good text unchanged.
        QStringList lines = good_.split(QLatin1Char('\n'));
        for (QString &l : lines)
            if (l.startsWith(startsWith)) {
                l = replacement;
                return lines.join(QLatin1Char('\n'));
            }
        ADD_FAILURE() << "no line " << startsWith.toStdString();
        return good_;
    }

    // The first data line that starts with the text, split into its fields.
    QStringList fieldsOf(const QString &startsWith) const
    {
        // The fields are separated by tabs; the refusal cases expect 17 of them on a channel line.
        for (const QString &l : good_.split(QLatin1Char('\n')))
            if (l.startsWith(startsWith))
                return l.split(QLatin1Char('\t'));
        ADD_FAILURE() << "no line " << startsWith.toStdString();
        return {};
    }

    // Loads the text from a file; returns the refusal message, or empty when the load succeeded.
    QString load(const QByteArray &bytes)
    {
        // The same file name is overwritten on every load, which is why each refusal message can
        // be checked for "tags.tsv".
        const QString path = dir_.filePath(QStringLiteral("tags.tsv"));
        writeFile(path, bytes);
        QString error;
        const bool ok = LoadTagTablesFrom(path, &error);
        // Each load must agree with itself: success comes with an empty message and a refusal with
        // a non-empty one.
        EXPECT_EQ(ok, error.isEmpty()) << error.toStdString();
        return error;
    }
    QString load(const QString &text) { return load(text.toUtf8()); }

    QTemporaryDir dir_;
    QString good_;
};

QString tab(const QStringList &fields) { return fields.join(QLatin1Char('\t')); }

} // namespace

TEST_F(TagLoadTest, TheBuiltInFileLoadsAndAFileCopyLoadsTheSame)
{
    // A copy of one channel is taken before the reload; a reload of identical text, with either
    // kind of line end, must leave it equal.
    const TChenRec before = Contur_K4[TContur_A::Pump_Ev + TPump_Ev::Set_Power_UZ];
    EXPECT_TRUE(load(good_).isEmpty());
    EXPECT_EQ(Contur_K4[TContur_A::Pump_Ev + TPump_Ev::Set_Power_UZ], before);
    // Windows line ends are read as well.
    QString crlf = good_;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_TRUE(load(crlf).isEmpty());
    EXPECT_EQ(Contur_K4[TContur_A::Pump_Ev + TPump_Ev::Set_Power_UZ], before);
}

TEST_F(TagLoadTest, RefusalsSayWhatAndWhere)
{
    // Every case damages this line, position 54 of Contur_K2, in one field at a time. As the
    // expected messages show, column 0 is the table, 1 the position, 2 the name, 3 the word.bit
    // address, 4 the kind, 5 the format, 7 the scale, 8 the access level, 9 the minimum, 11 the
    // flags and 16 the description.
    QStringList f = fieldsOf(QStringLiteral("Contur_K2\t54\t"));
    ASSERT_EQ(f.size(), 17);
    auto changed = [&](int column, const QString &value) {
        QStringList g = f;
        g[column] = value;
        return withLine(QStringLiteral("Contur_K2\t54\t"), tab(g));
    };
    struct Case {
        const char *what;
        QString text;
        QString message;
    };
    // The address cases show the accepted shape, word.bit with two bit digits. "51.16" parses and
    // is refused for its range, while "51", "51.3" and "-1.00" are refused as malformed.
    const Case cases[] = {
        {"word above 1999", changed(3, QStringLiteral("2000.00")), QStringLiteral("слово 2000 больше 1999")},
        {"bit above 15", changed(3, QStringLiteral("51.16")), QStringLiteral("бит 16 больше 15")},
        {"address without bit", changed(3, QStringLiteral("51")), QStringLiteral("адрес \"51\"")},
        {"one-digit bit", changed(3, QStringLiteral("51.3")), QStringLiteral("адрес \"51.3\"")},
        {"negative word", changed(3, QStringLiteral("-1.00")), QStringLiteral("адрес \"-1.00\"")},
        {"unknown table", changed(0, QStringLiteral("Contur_K5")), QStringLiteral("неизвестная таблица \"Contur_K5\"")},
        {"position out of order", changed(1, QStringLiteral("55")), QStringLiteral("позиция 55 вместо 54")},
        {"unparsable position", changed(1, QStringLiteral("5x")), QStringLiteral("позиция \"5x\"")},
        {"unparsable scale", changed(7, QStringLiteral("ten")), QStringLiteral("масштаб \"ten\"")},
        {"zero scale", changed(7, QStringLiteral("0")), QStringLiteral("масштаб \"0\"")},
        {"access above 2", changed(8, QStringLiteral("3")), QStringLiteral("уровень допуска 3 вне диапазона 0..2")},
        {"unparsable minimum", changed(9, QStringLiteral("8OO")), QStringLiteral("минимум \"8OO\"")},
        {"minimum above maximum", changed(9, QStringLiteral("1001")), QStringLiteral("минимум 1001 больше максимума 1000")},
        {"unknown flag", changed(11, QStringLiteral("VRX")), QStringLiteral("флаги \"VRX\"")},
        {"doubled flag", changed(11, QStringLiteral("VRR")), QStringLiteral("флаги \"VRR\"")},
        {"unknown kind", changed(4, QStringLiteral("Ustavka")), QStringLiteral("неизвестный тип канала \"Ustavka\"")},
        {"unknown format", changed(5, QStringLiteral("Integer")), QStringLiteral("неизвестный формат \"Integer\"")},
        {"empty name", changed(2, QString()), QStringLiteral("пустое поле: имя")},
        {"empty description", changed(16, QStringLiteral(" ")), QStringLiteral("пустое поле: описание")},
        {"missing field", withLine(QStringLiteral("Contur_K2\t54\t"), tab(f.mid(0, 16))),
         QStringLiteral("16 полей вместо 17")},
        {"extra field", withLine(QStringLiteral("Contur_K2\t54\t"), tab(f) + QStringLiteral("\tx")),
         QStringLiteral("18 полей вместо 17")},
    };
    // The line number counts the newlines before the damaged line and adds one, because lines
    // count from 1. With three lines before it, the message must say "строка 4:".
    const int lineNo = good_.left(good_.indexOf(QStringLiteral("Contur_K2\t54\t"))).count(QLatin1Char('\n')) + 1;
    for (const Case &c : cases) {
        const QString error = load(c.text);
        EXPECT_TRUE(error.contains(c.message)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("строка %1:").arg(lineNo))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("tags.tsv"))) << c.what;
    }
}

TEST_F(TagLoadTest, WrongCountsAndMissingTablesAreRefused)
{
    // One channel short.
    QString shortK2 = withLine(QStringLiteral("Contur_K2\t80\t"), QStringLiteral("# removed"));
    EXPECT_TRUE(load(shortK2).contains(QStringLiteral("в таблице Contur_K2 80 каналов вместо 81")));

    // One channel too many.
    const QString extra = tab(fieldsOf(QStringLiteral("UPS_List\t3\t"))).replace(QStringLiteral("UPS_List\t3\t"),
                                                                                  QStringLiteral("UPS_List\t4\t"));
    EXPECT_TRUE(load(good_ + extra + QLatin1Char('\n')).contains(QStringLiteral("в таблице UPS_List больше 4 каналов")));

    // A whole table missing.
    QStringList lines;
    // Every Sys_Fire_List line is dropped, so the table is absent rather than short.
    for (const QString &l : good_.split(QLatin1Char('\n')))
        if (!l.startsWith(QStringLiteral("Sys_Fire_List\t")))
            lines << l;
    EXPECT_TRUE(load(lines.join(QLatin1Char('\n'))).contains(QStringLiteral("нет таблицы Sys_Fire_List")));

    // An empty file and a file that does not exist.
    EXPECT_TRUE(load(QByteArray()).contains(QStringLiteral("нет таблицы CJ")));
    QString error;
    EXPECT_FALSE(LoadTagTablesFrom(dir_.filePath(QStringLiteral("none.tsv")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("файл не найден"))) << error.toStdString();
    // A null error pointer must be accepted and must still give false.
    EXPECT_FALSE(LoadTagTablesFrom(dir_.filePath(QStringLiteral("none.tsv")), nullptr));
}

TEST_F(TagLoadTest, TextThatIsNotUtf8IsRefused)
{
    // The same file in Windows-1251 bytes: the Russian texts are not UTF-8.
    QByteArray bytes = good_.toUtf8();
    // Only the kind word is swapped for bytes that are not UTF-8. The file is otherwise the good
    // one, so the refusal can come only from the encoding.
    const QByteArray kind = QStringLiteral("Уставка").toUtf8();
    bytes.replace(kind, QByteArray("\xD3\xF1\xF2\xE0\xE2\xEA\xE0"));
    EXPECT_TRUE(load(bytes).contains(QStringLiteral("UTF-8")));
}

TEST_F(TagLoadTest, ARefusedLoadChangesNothing)
{
    const TChenRec before = Drycooler_3[TContur_5_Drycooler::Com_En];
    // A good first half: the refusal comes at the last line.
    QString text = good_;
    // The extra line is appended after the whole good text, so the refusal comes only at the end,
    // after every earlier line has been read, including the changed Com_En address.
    text += QStringLiteral("Sys_H2O_List\t6\tGet_X\t1.00\tФлаг\tBit\t-\t1\t0\t0\t0\tV\t59\t1\t1\tPLC_13\tЛишний\n");
    // The text moves Com_En from bit 14 to bit 13. After the refusal the table must still hold bit
    // 14, which shows nothing from the rejected text was applied.
    text.replace(QStringLiteral("Drycooler_3\t0\tCom_En\t206.14"), QStringLiteral("Drycooler_3\t0\tCom_En\t206.13"));
    EXPECT_FALSE(load(text).isEmpty());
    EXPECT_EQ(Drycooler_3[TContur_5_Drycooler::Com_En], before);
    EXPECT_EQ(Drycooler_3[TContur_5_Drycooler::Com_En].Bit, 14);
    // The load made in SetUp stays in force after the refusal.
    EXPECT_TRUE(TagTablesLoaded());
}
