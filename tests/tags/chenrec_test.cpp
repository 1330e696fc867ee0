/*
 * Checks the channel-record helpers: the kind tests, ChenRecToVal turning a raw word into a value,
 * text and unit, the DWord and image readers, ValueAndUnit, the icon choice and NilChen. Records
 * come from chan and are read through convert, which returns all three outputs of ChenRecToVal
 * together. Tests that go through ChenToString or ChenToVal first store their words with
 * SetImageWord. Expected texts use a decimal comma, as the Russian locale member of the fixture
 * writes them.
 */
#include "support/TestSupport.h"
#include "tags/My_SCADA_ToolsUnit.h"

using namespace scada;

namespace {

class ChenRecTest : public scada::test::GlobalsFixture {
protected:
    scada::test::RussianLocale ru;

    // Builds a channel named T on PLC_1. By default the format is Int, the scale 1 and the unit
    // "-", which the tests expect to show as no unit.
    static TChenRec chan(const char *kind, const char *format = "Int", long double scale = 1, const char *unit = "-")
    {
        TChenRec c;
        c.PlcName = QStringLiteral("PLC_1");
        c.Name = QStringLiteral("T");
        c.Kind = QString::fromUtf8(kind);
        c.Format = QString::fromUtf8(format);
        c.Scale = scale;
        c.Unit = QString::fromUtf8(unit);
        return c;
    }

    struct Shown {
        long double value;
        QString text, unit;
    };
    static Shown convert(uint16_t raw, const TChenRec &c)
    {
        Shown s;
        s.value = ChenRecToVal(raw, c, s.text, s.unit);
        return s;
    }
};

TEST_F(ChenRecTest, KindTests)
{
    // Each row gives the expected result of every kind test for one kind text. Blanks and case do
    // not matter for "set", "флаг" or "АВАРИЯ". Yet "d_in" is not discrete while "D_In" is, and "T
    // In" with a blank is analog but not a temperature.
    struct {
        const char *kind;
        bool set, com, flg, temp, prm, err, dang, discret, analog;
    } cases[] = {
        {"Уставка", 1, 0, 0, 0, 0, 0, 0, 0, 1},  {" set ", 1, 0, 0, 0, 0, 0, 0, 0, 1},
        {"Команда", 0, 1, 0, 0, 0, 0, 0, 1, 0},  {"флаг", 0, 0, 1, 0, 0, 0, 0, 1, 0},
        {"T_In", 0, 0, 0, 1, 0, 0, 0, 0, 1},     {"T In", 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"Параметр", 0, 0, 0, 0, 1, 0, 0, 0, 1}, {"АВАРИЯ", 0, 0, 0, 0, 0, 1, 0, 1, 0},
        {"Предупреждение", 0, 0, 0, 0, 0, 0, 1, 1, 0}, {"D_In", 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {"d_in", 0, 0, 0, 0, 0, 0, 0, 0, 0},     {"Bit", 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {"Word", 0, 0, 0, 0, 0, 0, 0, 0, 1},     {"a_out", 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"Другое", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const TChenRec r = chan(c.kind);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(TypeSetChen(r), c.set);
        EXPECT_EQ(TypeComChen(r), c.com);
        EXPECT_EQ(TypeFlgChen(r), c.flg);
        EXPECT_EQ(TypeTempChen(r), c.temp);
        EXPECT_EQ(TypePrmChen(r), c.prm);
        EXPECT_EQ(TypeErrChen(r), c.err);
        EXPECT_EQ(TypeDangChen(r), c.dang);
        EXPECT_EQ(DiscretChen(r), c.discret);
        EXPECT_EQ(AnalogChen(r), c.analog);
    }
    // A kind test leaves its own name in LastProc.
    TypeErrChen(chan("x"));
    EXPECT_STREQ(LastProc.load(), "TypeErrChen");
}

TEST_F(ChenRecTest, EnumerationOfAParameter)
{
    TChenRec c = chan("Параметр");
    c.Description = QStringLiteral("Режим работы; (0:Стоп; 1:Ручной; 2:Авто)");
    // The part of the description after the semicolon, "(value:text; ...)", lists texts by value.
    // A listed value shows its text and an unlisted one its decimal number.
    EXPECT_EQ(convert(2, c).text, QStringLiteral("Авто"));
    EXPECT_EQ(convert(0, c).text, QStringLiteral("Стоп"));
    EXPECT_EQ(convert(5, c).text, QStringLiteral("5"));
    EXPECT_EQ(convert(0xFFFF, c).text, QStringLiteral("-1")) << "the raw value is read signed";
    c.Kind = QStringLiteral("Word");
    c.Scale = 10;
    // With kind Word and scale 10, raw 1 still picks entry 1, while the value comes out as 1/10.
    const auto s = convert(1, c);
    EXPECT_EQ(s.text, QStringLiteral("Ручной"));
    EXPECT_DOUBLE_EQ(static_cast<double>(s.value), 0.1) << "value stays scaled";
    c.Description = QStringLiteral("Режим работы; (0:Стоп; плохо)");
    c.Kind = QStringLiteral("Параметр");
    c.Scale = 1;
    EXPECT_EQ(convert(3, c).text, QStringLiteral("3")) << "a malformed enumeration gives the decimal value";
}

TEST_F(ChenRecTest, DiscreteTexts)
{
    // Bit 4 selects the mask 0x10. A flag drops its unit, here °C, as the empty off.unit shows.
    TChenRec flag = chan("Флаг", "Bit", 1, "°C");
    flag.Bit = 4;
    flag.Description = QStringLiteral("Статус вводного автомата; (0:включен; 1:отключен)");
    EXPECT_EQ(convert(0x10, flag).text, QStringLiteral("отключен"));
    const auto off = convert(0, flag);
    EXPECT_EQ(off.text, QStringLiteral("включен"));
    EXPECT_TRUE(off.unit.isEmpty());
    flag.Description = QStringLiteral("Насос");
    // Without an enumeration, a flag shows "Да" when its bit is set and "нет" when it is clear.
    EXPECT_EQ(convert(0x10, flag).text, QStringLiteral("Да"));
    EXPECT_EQ(convert(0, flag).text, QStringLiteral("нет"));

    TChenRec alarm = chan("Авария", "Bit", 10);
    alarm.Bit = 15;
    // Bit 15 is the mask 0x8000, and a set alarm bit yields the scale, 10, as its value.
    const auto a = convert(0x8000, alarm);
    EXPECT_EQ(a.text, QStringLiteral("Авария"));
    EXPECT_DOUBLE_EQ(static_cast<double>(a.value), 10);
    EXPECT_EQ(convert(0, alarm).text, QStringLiteral("нет"));

    TChenRec warn = chan("Предупреждение", "Bit");
    warn.Offset = 3;
    // Bit 0 set gives 1, and adding Offset 3 yields 4.
    const auto w = convert(1, warn);
    EXPECT_EQ(w.text, QStringLiteral("Внимание!"));
    EXPECT_DOUBLE_EQ(static_cast<double>(w.value), 4);
}

TEST_F(ChenRecTest, AnalogFormats)
{
    // Worked rows: Int reads 0xFFFF as -1, and /10 gives -0.1. Word reads it as 65535, and with
    // offset 5 and scale 10 gives 6554, shown "6554,0". HEX and bcd show the raw hex digits
    // whatever the scale. Scale 0 acts like 1. (1000-50)/100 = 9.5 shows two decimals for scale
    // 100. Percent of 4000 turns 2020 into 50.5 but shows "50".
    struct {
        const char *kind, *format;
        long double scale;
        int offset;
        uint16_t raw;
        double value;
        const char *text;
    } cases[] = {
        {"A_In", "Int", 10, 0, 0xFFFF, -0.1, "-0,1"},
        {"A_In", "Word", 1, 0, 0xFFFF, 65535, "65535"},
        {"A_In", "Word", 10, 5, 0xFFFF, 6554, "6554,0"},
        {"Word", "Word", 10, 0, 1234, 1234, "1234"},
        {"HEX", "Int", 100, 0, 0xBEEF, 0xBEEF, "BEEF"},
        {"bcd", "Int", 1, 0, 0x0123, 0x0123, "0123"},
        {"A_In", "Int", 0, 0, 7, 7, "7"},
        {"A_In", "Int", 1, 0, 0xFFF6, -10, "-10"},
        {"A_In", "Int", 1000, 0, 12345, 12.345, "12,345"},
        {"A_In", "Int", 100, -50, 1000, 9.5, "9,50"},
        {"Процент от 4000", "Int", 1, 0, 2000, 50, "50"}, // as a graph's channel list writes it
        {"ПРОЦЕНТ ОТ 4000", "Int", 1, 0, 2020, 50.5, "50"},
        {"ПРОЦЕНТ ОТ FFFFh", "Int", 1, 0, 0xFFFF, 100, "100"},
        {"ПРЯМОЕ ЗНАЧЕНИЕ", "Word", 10, 0, 40000, 40000, "40000"},
        {"Параметр", "UInt", 1, 0, 40000, 40000, "40000"}, // unsigned, like Word
        {"A_In", "uint", 10, 0, 0xFFFF, 6553.5, "6553,5"},
    };
    for (const auto &c : cases) {
        TChenRec r = chan(c.kind, c.format, c.scale);
        r.Offset = c.offset;
        const auto s = convert(c.raw, r);
        SCOPED_TRACE(std::string(c.kind) + " raw " + std::to_string(c.raw));
        // Values are compared within 1e-9, since scaled long doubles need not be exact.
        EXPECT_NEAR(static_cast<double>(s.value), c.value, 1e-9);
        EXPECT_EQ(s.text, QString::fromUtf8(c.text));
    }
}

TEST_F(ChenRecTest, UnitsAndDWord)
{
    TChenRec c = chan("A_In", "Int", 1, "bar");
    EXPECT_EQ(convert(3, c).unit, QStringLiteral("bar"));
    c.Unit = QStringLiteral("-");
    // The unit "-" comes back empty.
    EXPECT_TRUE(convert(3, c).unit.isEmpty());

    TChenRec d = chan("Параметр", "DWord", 10, "кВт*ч");
    d.Word = 100;
    // A DWord takes its high word from Word and its low word from Word+1: 0x0001, 0x0002 gives
    // 65538, and /10 gives 6553.8.
    SetImageWord(0, 100, 0x0001);
    SetImageWord(0, 101, 0x0002);
    QString text, unit;
    EXPECT_EQ(ChenToString(d, text, unit), QStringLiteral("6553,8кВт*ч")) << "high word first: 65538 / 10";
    EXPECT_DOUBLE_EQ(static_cast<double>(ChenToVal(d, text, unit)), 6553.8);
    d.Word = 1999;
    SetImageWord(0, 1999, 42);
    // Here 42 read alone gives 42/10 = 4.2.
    EXPECT_EQ(ChenToString(d, text, unit), QStringLiteral("4,2кВт*ч")) << "a DWord at the last word reads 16 bits";

    d.Format = QStringLiteral("Int");
    // Given a record whose format is not DWord, ChenRecDWordToVal returns 0 and leaves the text
    // empty.
    EXPECT_DOUBLE_EQ(static_cast<double>(ChenRecDWordToVal(5, d, text, unit)), 0);
    EXPECT_TRUE(text.isEmpty());
}

// A value counted in tens of hours reads in hours wherever it is shown, with or without a blank before its unit;
// every other unit follows its value as the place asks.
TEST_F(ChenRecTest, OneFormForAValueWithItsUnit)
{
    // Each row gives text, unit, separator and expected result. A whole number with a
    // tens-of-hours unit is multiplied by 10 and followed by " ч", so 302 gives "3020 ч". Text
    // that is not a whole number, such as "12,5" or "***", keeps its unit as given, joined by the
    // separator.
    const struct {
        const char *text, *unit, *separator, *shown;
    } cases[] = {
        {"302", "x10 ч", " ", "3020 ч"}, {"302", "x10 ч", "", "3020 ч"}, {"1202", "x10ч", "", "12020 ч"},
        {"0", "x10ч", "", "0 ч"},          {"-3", "x10ч", "", "-30 ч"},  {"12,5", "x10ч", " ", "12,5 x10ч"},
        {"***", "x10 ч", " ", "*** x10 ч"}, {"21,5", "°C", "", "21,5°C"}, {"21,5", "°C", " ", "21,5 °C"},
        {"5", "", " ", "5"},                {"2", "ч", "", "2ч"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValueAndUnit(QString::fromUtf8(c.text), QString::fromUtf8(c.unit), QString::fromUtf8(c.separator)),
                  QString::fromUtf8(c.shown))
            << c.text << " " << c.unit;

    TChenRec hours = chan("Параметр", "Int", 1, "x10ч");
    hours.Word = 20;
    SetImageWord(0, 20, 302);
    QString text, unit;
    EXPECT_EQ(ChenToString(hours, text, unit), QStringLiteral("3020 ч")) << "never \"302x10ч\"";
    EXPECT_EQ(text, QStringLiteral("302")) << "the value itself stays what the PLC counts";
}

TEST_F(ChenRecTest, IconsByKindAndUnit)
{
    // Each row gives kind, unit, the record's ImageIndex and the expected icon. The Cyrillic and
    // Latin spellings of "с" and "А" pick the same icon. An unknown unit, or an A_In with "%",
    // keeps the record's own ImageIndex.
    struct {
        const char *kind, *unit;
        int image, icon;
    } cases[] = {
        {"Флаг", "-", 3, 59},     {"Команда", "-", 3, 143},     {"T_In", "°C", 3, 140},
        {"Параметр", "с", 3, 130}, {"Параметр", "c", 3, 130},   {"Уставка", "сек.", 3, 133},
        {"Уставка", "м3/ч", 3, 3}, {"Параметр", "м3/ч", 3, 157}, {"Уставка", "°C", 3, 141},
        {"Параметр", "A", 3, 146}, {"Параметр", "А", 3, 146},   {"Уставка", "VA", 3, 152},
        {"Параметр", "kW", 3, 154}, {"Параметр", "furlong", 3, 3}, {"A_In", "%", 7, 7},
    };
    for (const auto &c : cases) {
        TChenRec r = chan(c.kind, "Int", 1, c.unit);
        r.ImageIndex = c.image;
        EXPECT_EQ(ImIndexChen(r), c.icon) << c.kind << " " << c.unit;
    }
}

TEST_F(ChenRecTest, NilChenIsTheEmptyChannel)
{
    // The expected fields of the shared empty channel record.
    EXPECT_EQ(NilChen.Name, QStringLiteral("Nil_Chenl"));
    EXPECT_EQ(NilChen.Description, QStringLiteral("Пустой канал"));
    EXPECT_EQ(NilChen.Id2, 34);
    EXPECT_EQ(NilChen.ImageIndex, 8);
    EXPECT_TRUE(NilChen.Flags.Visual && NilChen.Flags.Register && !NilChen.Flags.Control);
    EXPECT_EQ(NilChen.Server, QStringLiteral("ModBusASCII\\PLC1_H0..H99"));
}

} // namespace
