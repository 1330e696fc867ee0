#pragma once
// The channel (tag) record: one bit or one word of a station image with everything needed to show, log,
// monitor and change it, and the one conversion from a raw image word to a shown value and text.
#include <QString>
#include <cstdint>

namespace scada {

class ImageSource;

struct ChenFlags {
    bool Visual = false;   // show the channel
    bool Register = false; // log it
    bool Control = false;  // monitor it for alarms
    bool Spare = false;
    bool operator==(const ChenFlags &) const = default;
};

struct TChenRec {
    QString PlcName;
    int32_t Plc = 0;
    int32_t Id = 0;
    QString Name;
    int32_t Word = 0;
    int32_t Bit = 0;
    QString ExtAddr;
    QString Description;
    int32_t Reserved = -1;
    QString Kind;
    QString Format;
    QString Unit;
    ChenFlags Flags;
    int32_t Max = 0;
    int32_t Min = 0;
    int32_t Offset = 0;
    long double Scale = 1;
    int32_t Id2 = 0;
    int32_t ImageIndex = 0;
    QString Server;
    int32_t PollMin = 1;
    int32_t PollMax = 1;
    int32_t Access = 0;
    QString Func;

    bool operator==(const TChenRec &) const = default;
};

// The empty channel that editors and the monitor copy to clear a channel field.
extern const TChenRec NilChen;

// Whether a channel name means "no channel" (empty, "nil" or "Nil").
bool ChenNameIsNil(const QString &name);

// Kind tests; their words, and the rules of the readers that decide otherwise, are in tags/ChenKinds.h.
bool TypeSetChen(const TChenRec &c);
bool TypeComChen(const TChenRec &c);
bool TypeFlgChen(const TChenRec &c);
bool TypeTempChen(const TChenRec &c);
bool TypePrmChen(const TChenRec &c);
bool TypeErrChen(const TChenRec &c);
// Whether a kind text is one of the vocabulary the kind tests and the conversion name (any case, blanks around).
// A kind from a file that is none of them (a misspelling, text in the wrong code page) is said when the file is read
// and its channel shows no value.
bool KnownChenKind(const QString &kind);
bool TypeDangChen(const TChenRec &c);
bool DiscretChen(const TChenRec &c);
bool AnalogChen(const TChenRec &c);

// The unit written after a value: the unit as given, or nothing for "-" (no unit).
QString UnitText(const QString &unit);
// The channel's unit written after its value.
QString ChenUnitText(const TChenRec &c);
// Conversions. text and unit are written; the value is returned.
long double ChenRecToVal(uint16_t raw, const TChenRec &c, QString &text, QString &unit);
long double ChenRecDWordToVal(uint32_t raw, const TChenRec &c, QString &text, QString &unit);
// A value text with its unit, as every list, panel and report shows it: the unit follows the value after
// `separator` (none in the tag lists and on the panels, a blank in the monitor's lists). A value counted in tens of
// hours (unit "x10ч" or "x10 ч") reads in hours everywhere, "302" as "3020 ч", so that no list shows "0x10ч" (which
// reads as a hexadecimal number) beside a panel's hours; a text that is not a whole number keeps its unit.
QString ValueAndUnit(const QString &text, const QString &unit, QStringView separator = {});
// Reads the raw value from the station image and returns the value text with its unit (ValueAndUnit). The forms
// without a source read the live images.
QString ChenToString(const TChenRec &c, QString &text, QString &unit);
QString ChenToString(const TChenRec &c, const ImageSource &img, QString &text, QString &unit);
long double ChenToVal(const TChenRec &c, QString &text, QString &unit);
long double ChenToVal(const TChenRec &c, const ImageSource &img, QString &text, QString &unit);

int ImIndexChen(const TChenRec &c);

// Image reads and writes of a channel. The forms without a source read the live images.
uint16_t PLC_Rd(const TChenRec &c);
uint16_t PLC_Rd(const TChenRec &c, const ImageSource &img);
int PLCtoInt(const TChenRec &c);
int PLCtoInt(const TChenRec &c, const ImageSource &img);
uint16_t PLCtoWord(const TChenRec &c);
bool FlagEnabled(const TChenRec &c);
bool FlagEnabled(const TChenRec &c, const ImageSource &img);
void SetBitChenPC(const TChenRec &c);
void ClrBitChenPC(const TChenRec &c);
void SetWordChenPC(const TChenRec &c, uint16_t v);

} // namespace scada
