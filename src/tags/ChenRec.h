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
// Reads the raw value from the station image: value text followed directly by the unit text. The forms without a
// source read the live images.
QString ChenToString(const TChenRec &c, QString &text, QString &unit);
QString ChenToString(const TChenRec &c, const ImageSource &img, QString &text, QString &unit);
long double ChenToVal(const TChenRec &c, QString &text, QString &unit);
long double ChenToVal(const TChenRec &c, const ImageSource &img, QString &text, QString &unit);

int ImIndexChen(const TChenRec &c);

} // namespace scada
