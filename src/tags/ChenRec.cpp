/*
 * Turns channel records into shown values and texts, reads their raw words from a station image,
 * and writes bits and words of the live image. ChenToString and ChenToVal go through
 * convertFromImage, which reads either two words for ChenRecDWordToVal or one word through PLC_Rd
 * for ChenRecToVal. ChenRecToVal then picks its text by the kind tests, the format and the value
 * form. Most routines record their own name with SetLastProc; every kind test overwrites that
 * name, so several callers of kind tests record their name again before returning.
 */
#include "tags/ChenRec.h"

#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "tags/ChenKinds.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QStringView>

namespace scada {

// Built once by an immediately invoked lambda during static initialization; fields not set here
// keep TChenRec's defaults, so the channel points at station 0, word 0, bit 0 with no offset.
const TChenRec NilChen = [] {
    TChenRec c;
    c.Name = QStringLiteral("Nil_Chenl");
    c.Description = QStringLiteral("Пустой канал");
    c.Reserved = -1;
    c.Kind = QStringLiteral("T In");
    c.Format = QStringLiteral("Int");
    c.Unit = QStringLiteral("C");
    c.Flags = {true, true, false, false};
    c.Scale = 1;
    c.Id2 = 34;
    c.ImageIndex = 8;
    c.Server = QStringLiteral("ModBusASCII\\PLC1_H0..H99");
    c.PollMin = 1;
    c.PollMax = 1;
    c.Access = 0;
    c.Func = QStringLiteral("-");
    return c;
}();

bool ChenNameIsNil(const QString &name)
{
    // Compared exactly: "NIL", or "nil" with blanks around it, is not a nil name.
    return name.isEmpty() || name == QLatin1String("nil") || name == QLatin1String("Nil");
}

namespace {

// Any scale below 1, zero and negatives included, counts as 1, so the divisions below never divide
// by zero; 0.5 divides by 1.
long double effectiveScale(const TChenRec &c) { return c.Scale < 1 ? 1.0L : c.Scale; }

// Scale 10 gives 1 decimal, 250 gives 2, 9999 gives 3, and anything from 10000 up gives 4.
int decimalsForScale(long double s)
{
    if (s >= 10000) return 4;
    if (s >= 1000) return 3;
    if (s >= 100) return 2;
    if (s >= 10) return 1;
    return 0;
}

// The value texts after the first ";" of a description ending with ")": "(n:text; n:text ...)".
bool enumerationText(const QString &description, int v, QString &text)
{
    const QStringView d = QStringView(description).trimmed();
    const qsizetype semi = d.indexOf(QLatin1Char(';'));
    // Without a ";" or a final ")" there is no list; false lets ChenRecToVal try its other
    // conversions.
    if (semi < 0 || !d.endsWith(QLatin1Char(')')))
        return false;
    const QStringView rest = d.mid(semi + 1).trimmed();
    qsizetype i = 1; // from the second character on, past the "("
    // Each pass reads one "n:text" entry. For "Mode; (0:Stop; 1:Run)" and v 1, rest is "(0:Stop;
    // 1:Run)": the first pass reads key 0 and stops at the ";" at 7, and the second starts at 8,
    // reads key 1 and returns "Run".
    while (i < rest.size()) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'), i);
        if (colon < 0)
            break;
        bool ok = false;
        const int n = rest.mid(i, colon - i).trimmed().toInt(&ok);
        qsizetype end = colon + 1;
        while (end < rest.size() && rest[end] != QLatin1Char(';') && rest[end] != QLatin1Char(')'))
            ++end;
        if (ok && n == v) {
            text = rest.mid(colon + 1, end - colon - 1).trimmed().toString();
            return true;
        }
        i = end + 1;
    }
    // A list without an entry for v still counts as handled, and the text is the plain number.
    text = QString::number(v);
    return true;
}

// Off and on texts of a discrete channel: "(0:off; 1:on)" after the first ";" of the description.
void discreteTexts(const QString &description, QString &off, QString &on)
{
    off = QStringLiteral("нет");
    on = QStringLiteral("Да");
    const qsizetype semi = description.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return;
    const QStringView part = QStringView(description).mid(semi + 1).trimmed();
    // Unless the part is wrapped in parentheses and longer than four characters, the two defaults
    // stay.
    if (part.size() <= 4 || !part.startsWith(QLatin1Char('(')) || !part.endsWith(QLatin1Char(')')))
        return;
    const qsizetype inner = part.indexOf(QLatin1Char(';'));
    if (inner < 0)
        return;
    // Drops the one-digit key and its ":" from a trimmed entry, so "0:Off" gives "Off"; an entry
    // of two characters or fewer is kept whole.
    auto strip = [](QStringView t) {
        t = t.trimmed();
        return (t.size() > 2 ? t.mid(2) : t).toString();
    };
    // For "Pump; (0:Off; 1:On)" part is "(0:Off; 1:On)" with its ";" at 6; the off entry is
    // "0:Off", the on entry " 1:On", giving "Off" and "On".
    off = strip(part.mid(1, inner - 1));
    on = strip(part.mid(inner + 1, part.size() - inner - 2));
}

// A kind test of the record: it records its own name (a literal) as the routine last entered.
bool recordKindIs(const TChenRec &c, const char *test, std::span<const QStringView> words)
{
    SetLastProc(test);
    return MatchesAnyCase(c.Kind, words);
}

} // namespace

QString UnitText(const QString &unit) { return unit == QLatin1String("-") ? QString() : unit; }

QString ChenUnitText(const TChenRec &c) { return UnitText(c.Unit); }

QString ValueAndUnit(const QString &text, const QString &unit, QStringView separator)
{
    if (unit.isEmpty())
        return text;
    // The hours form writes its own blank whatever `separator` is; toLongLong rejects "30.2",
    // which falls through to the plain join.
    if (unit == u"x10ч" || unit == u"x10 ч") {
        bool whole = false;
        const qlonglong tens = text.toLongLong(&whole);
        if (whole)
            return QString::number(tens * 10) + QStringLiteral(" ч");
    }
    QString shown = text;
    shown += separator;
    shown += unit;
    return shown;
}

bool TypeSetChen(const TChenRec &c) { return recordKindIs(c, "TypeSetChen", kSetpointWords); }
bool TypeComChen(const TChenRec &c) { return recordKindIs(c, "TypeComChen", kCommandWords); }
bool TypeFlgChen(const TChenRec &c) { return recordKindIs(c, "TypeFlgChen", kFlagWords); }
bool TypeTempChen(const TChenRec &c) { return recordKindIs(c, "TypeTempChen", kTemperatureWords); }
bool TypePrmChen(const TChenRec &c) { return recordKindIs(c, "TypePrmChen", kParameterWords); }
bool TypeErrChen(const TChenRec &c) { return recordKindIs(c, "TypeErrChen", kAlarmWords); }
bool TypeDangChen(const TChenRec &c) { return recordKindIs(c, "TypeDangChen", kWarningWords); }

bool KnownChenKind(const QString &kind)
{
    TChenRec c;
    c.Kind = kind;
    // A temporary record with only Kind set; the tests stop at the first that matches.
    const bool known = DiscretChen(c) || AnalogChen(c) || TypeDangChen(c) || ValueFormOf(kind) != ChenValueForm::Plain;
    SetLastProc("KnownChenKind");
    return known;
}

bool DiscretChen(const TChenRec &c)
{
    SetLastProc("DiscretChen");
    if (MatchesExactly(c.Kind, kModuleBitCodes))
        return true;
    const bool r = TypeComChen(c) || TypeDangChen(c) || TypeFlgChen(c) || TypeErrChen(c);
    // Recorded again because the kind tests just overwrote it.
    SetLastProc("DiscretChen");
    return r;
}

bool AnalogChen(const TChenRec &c)
{
    SetLastProc("AnalogChen");
    if (MatchesAnyCase(c.Kind, kAnalogCodes))
        return true;
    const bool r = TypePrmChen(c) || TypeSetChen(c);
    SetLastProc("AnalogChen");
    return r;
}

long double ChenRecToVal(uint16_t raw, const TChenRec &c, QString &text, QString &unit)
{
    SetLastProc("ChenRecToVal");
    // The raw word read as signed 16-bit: 0xFFFF gives -1.
    const int v = static_cast<int16_t>(raw);
    text.clear();
    unit = ChenUnitText(c);
    const ChenValueForm form = ValueFormOf(c.Kind);
    const long double s = effectiveScale(c);
    // Raw 1234 with Offset 0 and Scale 10 gives 123.4.
    long double value = (v + static_cast<long double>(c.Offset)) / s;
    const bool on = BitEnabled(raw, c.Bit);

    // Only parameter and setpoint kinds or the Word form look for a list; they match the signed
    // value and return the scaled number while the text is the list entry.
    if ((TypePrmChen(c) || TypeSetChen(c) || form == ChenValueForm::Word)
        && enumerationText(c.Description, v, text))
        return value;
    // Alarm and warning channels show one of two texts chosen by kind, or the off text, with no
    // unit; the bit comes back on the raw scale: on with Scale 10 and Offset 2 gives 12, off gives
    // 2.
    if (TypeErrChen(c) || TypeDangChen(c)) {
        unit.clear();
        text = on ? (TypeErrChen(c) ? QStringLiteral("Авария") : QStringLiteral("Внимание!")) : QStringLiteral("нет");
        return (on ? 1 : 0) * s + c.Offset;
    }
    if (DiscretChen(c)) {
        unit.clear();
        QString off, onText;
        discreteTexts(c.Description, off, onText);
        text = on ? onText : off;
        return (on ? 1 : 0) * s + c.Offset;
    }
    // "UInt" is unsigned like "Word": the running hours of a pump pass 32767 without turning negative.
    if (MatchesLatinAnyCase(c.Format, {u"WORD", u"UINT"})) {
        // Unsigned here, so 0xFFFF is 65535 instead of -1.
        value = raw;
        text = QString::number(raw);
        // This early return is the only path where the raw-number text survives; every later path
        // writes the text again.
        if (s == 1 || form == ChenValueForm::Word || form == ChenValueForm::Direct)
            return value;
        // 40000 with Scale 10 gives 4000.
        value = (raw + static_cast<long double>(c.Offset)) / s;
    }
    switch (form) {
    case ChenValueForm::Hex:
        // Four upper-case digits, 0xAF as "00AF"; the raw word is returned unscaled.
        text = QStringLiteral("%1").arg(raw, 4, 16, QLatin1Char('0')).toUpper();
        return raw;
    case ChenValueForm::PercentOf4000:
        // Scale and offset are ignored: 4000 is 100 percent, and 2010 gives 50.25, shown as "50".
        value = raw / 40.0L;
        text = QString::number(scada::roundHalfEven(value));
        return value;
    case ChenValueForm::PercentOfFFFF:
        value = raw / 655.35L;
        text = QString::number(scada::roundHalfEven(value));
        return value;
    case ChenValueForm::Plain:
    case ChenValueForm::Word:
    case ChenValueForm::Direct:
        break;
    }
    // Scale 1 uses the general format; otherwise width 6 with decimalsForScale digits, so raw 1234
    // with Scale 100 shows 12.34, and Scale 2 shows no decimals.
    text = s == 1 ? scada::formatGeneral(value) : scada::formatFixed(value, 6, decimalsForScale(s));
    return value;
}

long double ChenRecDWordToVal(uint32_t raw, const TChenRec &c, QString &text, QString &unit)
{
    SetLastProc("ChenRecDWordToVal");
    unit = ChenUnitText(c);
    text.clear();
    // Any other format returns 0 with an empty text, the unit already set.
    if (!MatchesLatinAnyCase(c.Format, {u"DWORD"}))
        return 0;
    const long double s = effectiveScale(c);
    const long double value = (raw + static_cast<long double>(c.Offset)) / s;
    text = scada::formatFixed(value, 12, decimalsForScale(s));
    return value;
}

namespace {

bool readsDWord(const TChenRec &c)
{
    // Word must be below MaxDumpWord - 1 so that Word + 1 is still in the image; otherwise one
    // word goes through ChenRecToVal.
    return c.Word < MaxDumpWord - 1 && QStringView(c.Format).trimmed().compare(u"DWORD", Qt::CaseInsensitive) == 0;
}

long double convertFromImage(const TChenRec &c, const ImageSource &img, QString &text, QString &unit)
{
    if (readsDWord(c)) {
        uint16_t w[2];
        img.words(c.Plc, c.Word, 2, w);
        // The first word is the high half: 0x0001 and 0x0002 make 65538.
        return ChenRecDWordToVal((static_cast<uint32_t>(w[0]) << 16) | w[1], c, text, unit);
    }
    return ChenRecToVal(PLC_Rd(c, img), c, text, unit);
}

} // namespace

QString ChenToString(const TChenRec &c, QString &text, QString &unit)
{
    return ChenToString(c, LiveImage(), text, unit);
}

QString ChenToString(const TChenRec &c, const ImageSource &img, QString &text, QString &unit)
{
    SetLastProc("ChenToString");
    // Only text and unit are used; the number is dropped.
    convertFromImage(c, img, text, unit);
    return ValueAndUnit(text, unit);
}

long double ChenToVal(const TChenRec &c, QString &text, QString &unit) { return ChenToVal(c, LiveImage(), text, unit); }

long double ChenToVal(const TChenRec &c, const ImageSource &img, QString &text, QString &unit)
{
    SetLastProc("ChenToVal");
    return convertFromImage(c, img, text, unit);
}

int ImIndexChen(const TChenRec &c)
{
    SetLastProc("ImIndexChen");
    struct UnitIcons {
        std::initializer_list<const char16_t *> units;
        int parameter;
        int setpoint; // -1: unchanged
    };
    // The first icon is for parameters, the second for setpoints; -1 keeps the icon already
    // chosen.
    static const UnitIcons table[] = {
        {{u"x10ч", u"x10 ч", u"ч"}, 132, 135},
        {{u"сек", u"сек.", u"c", u"с"}, 130, 133},
        {{u"мин", u"мин."}, 131, 134},
        {{u"м3/ч"}, 157, -1},
        {{u"м3"}, 156, -1},
        {{u"%"}, 137, 138},
        {{u"°C"}, 140, 141},
        {{u"bar", u"бар"}, 144, 145},
        {{u"А", u"A"}, 146, 147},
        {{u"В", u"V"}, 148, 149},
        {{u"Гц", u"Hz"}, 150, 151},
        {{u"ВА", u"VA"}, 152, 152},
        {{u"Ват", u"W", u"кВат", u"kW", u"МВат", u"MW"}, 154, 155},
    };
    auto lookup = [&](int current, bool setpoint) {
        for (const auto &row : table)
            for (const char16_t *u : row.units)
                if (c.Unit == QStringView(u)) {
                    const int icon = setpoint ? row.setpoint : row.parameter;
                    return icon < 0 ? current : icon;
                }
        return current;
    };
    // The record's own index comes back when no test matches; a later match overrides an earlier
    // one, so a kind that is both flag and command ends at 143.
    int icon = c.ImageIndex;
    if (TypeFlgChen(c))
        icon = 59;
    if (TypeComChen(c))
        icon = 143;
    if (TypeTempChen(c))
        icon = 140;
    if (TypePrmChen(c))
        icon = lookup(icon, false);
    if (TypeSetChen(c))
        icon = lookup(icon, true);
    SetLastProc("ImIndexChen");
    return icon;
}

uint16_t PLC_Rd(const TChenRec &c) { return PLC_Rd(c, LiveImage()); }

uint16_t PLC_Rd(const TChenRec &c, const ImageSource &img)
{
    SetLastProc("PLC_Rd");
    // A Word past the image reads the station's word 0 instead.
    return img.word(c.Plc, c.Word > MaxDumpWord - 1 ? 0 : c.Word);
}

int PLCtoInt(const TChenRec &c) { return PLCtoInt(c, LiveImage()); }

int PLCtoInt(const TChenRec &c, const ImageSource &img)
{
    SetLastProc("PLCtoInt");
    // An out-of-range station or word gives 0, the same as a zero word.
    if (c.Plc < 0 || c.Plc >= MaxPLC || c.Word < 0 || c.Word >= MaxDumpWord)
        return 0;
    const int r = WordToInteger(img.word(c.Plc, c.Word));
    SetLastProc("PLCtoInt");
    return r;
}

uint16_t PLCtoWord(const TChenRec &c)
{
    SetLastProc("PLCtoWord");
    // Only the station is checked, and this form always reads the live images.
    if (c.Plc < 0 || c.Plc >= MaxPLC)
        return 0;
    return ImageWord(c.Plc, c.Word);
}

bool FlagEnabled(const TChenRec &c) { return FlagEnabled(c, LiveImage()); }

bool FlagEnabled(const TChenRec &c, const ImageSource &img)
{
    SetLastProc("FlagEnabled");
    if (ChenNameIsNil(c.Name) || c.Plc > MaxPLC - 1 || c.Word > MaxDumpWord - 1 || c.Bit > 15)
        return false;
    return BitEnabled(img.word(c.Plc, c.Word), c.Bit);
}

namespace {
bool channelInImage(const TChenRec &c, bool needBit)
{
    // Bit is checked only for bit writes; a word write ignores it.
    return c.Plc >= 0 && c.Plc < MaxPLC && c.Word >= 0 && c.Word < MaxDumpWord
           && (!needBit || (c.Bit >= 0 && c.Bit <= 15));
}
} // namespace

void SetBitChenPC(const TChenRec &c)
{
    SetLastProc("SetBitChenPC");
    // An out-of-range channel changes nothing and reports nothing.
    if (channelInImage(c, true))
        SetImageBit(c.Plc, c.Word, c.Bit, true);
}

void ClrBitChenPC(const TChenRec &c)
{
    SetLastProc("ClrBitChenPC");
    if (channelInImage(c, true))
        SetImageBit(c.Plc, c.Word, c.Bit, false);
}

void SetWordChenPC(const TChenRec &c, uint16_t v)
{
    SetLastProc("SetWordChenPC");
    if (channelInImage(c, false))
        SetImageWord(c.Plc, c.Word, v);
}

} // namespace scada
