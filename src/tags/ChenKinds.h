#pragma once
// The channel-kind rules: every place that decides something on a channel's kind text takes its rule from here.
//
// A kind is a text. The plant's tag tables write one of seven words, each exactly so (kTableKinds); projects,
// channel lists and a graph's channel list carry whatever their author wrote. A rule compares the kind with a set of
// words in one of two ways:
//   exactly         as stored, case and blanks included;
//   in any case     trimmed, and without regard to case (Cyrillic letters included).
// (A channel's format text, not a kind, is compared a third way, MatchesLatinAnyCase: trimmed, its Latin letters
// without regard to case, every other letter as written; the words are written with their Latin letters in
// capitals.)
//
// The rules differ on purpose, and each says below whom it serves and why its set is what it is. On the seven words
// of the tables they all agree; they part only on texts the tables do not write (English codes, other cases, the
// I/O-module codes, a warning). Where a rule decides what a saved file means or what is written to the plant, its set
// stays as it is, so that no saved project, list or graph changes its meaning.
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <span>

namespace scada {

// ---- The comparisons.

bool MatchesExactly(QStringView text, std::span<const QStringView> words);
bool MatchesAnyCase(QStringView text, std::span<const QStringView> words);
bool MatchesLatinAnyCase(QStringView text, std::span<const QStringView> words);
inline bool MatchesAnyCase(QStringView text, std::initializer_list<QStringView> words)
{
    return MatchesAnyCase(text, std::span(words.begin(), words.size()));
}
inline bool MatchesLatinAnyCase(QStringView text, std::initializer_list<QStringView> words)
{
    return MatchesLatinAnyCase(text, std::span(words.begin(), words.size()));
}

// ---- The vocabulary.

// The kinds the plant's tag tables write; a table line with any other kind is refused when the tables are read.
inline constexpr QStringView kTableKinds[] = {u"Авария", u"Параметр", u"Флаг", u"Команда", u"Уставка", u"T_In", u"Word"};

// The words of the channel record's kind tests (TypeSetChen ... TypeDangChen), compared in any case: the tables'
// word and its English code. These tests decide how a value is shown, which lamp of a panel it lights and which
// rows of a tag list it fills; taking every spelling costs nothing there, and an alarm spelled "ERR" or "авария"
// still lights its lamp.
inline constexpr QStringView kSetpointWords[] = {u"Уставка", u"SET"};
inline constexpr QStringView kCommandWords[] = {u"Команда", u"COM"};
inline constexpr QStringView kFlagWords[] = {u"Флаг", u"FLG"};
inline constexpr QStringView kTemperatureWords[] = {u"T_In"};
inline constexpr QStringView kParameterWords[] = {u"Параметр", u"PRM"};
inline constexpr QStringView kAlarmWords[] = {u"Авария", u"ERR"};
inline constexpr QStringView kWarningWords[] = {u"Предупреждение", u"DANG"};

// The bit codes of the I/O modules, compared exactly: a discrete channel besides command, warning, flag and alarm
// (DiscretChen), and a bit in every rule below that takes them.
inline constexpr QStringView kModuleBitCodes[] = {u"D_In", u"D In", u"D_Out", u"D Out", u"Bit"};
// An analog channel besides parameter and setpoint (AnalogChen), compared in any case.
inline constexpr QStringView kAnalogCodes[] = {u"A_In", u"A_Out", u"Channel", u"Word", u"T_In", u"T In"};

// ---- The value forms: what a kind says of how a word's value reads. One rule for every reader that shows a value
// (the channel conversion ChenRecToVal behind the tag lists and panels, and a trend), compared in any case: the
// tag lists write these kinds in capitals ("HEX"), a graph's channel list in the words' own case ("Hex",
// "Процент от 4000"), and both name the same form.
enum class ChenValueForm {
    Plain,         // no form of its own: the value reads as the format, offset and scale say
    Word,          // unsigned and unscaled where nothing else says how to read it (a trend has no format; the
                   // conversion reads a word of the format Word so); a Word channel's description may list the
                   // texts of its values
    Direct,        // "Прямое значение": as Word, without a list of texts
    Hex,           // the raw word as four upper-case hexadecimal digits
    PercentOf4000, // the raw word / 40
    PercentOfFFFF, // the raw word / 655.35
};
inline constexpr QStringView kWordFormWords[] = {u"Word"};
inline constexpr QStringView kDirectFormWords[] = {u"Прямое значение"};
inline constexpr QStringView kHexFormWords[] = {u"BCD", u"Hex"};
inline constexpr QStringView kPercentOf4000FormWords[] = {u"Процент от 4000"};
inline constexpr QStringView kPercentOfFFFFFormWords[] = {u"Процент от FFFFh"};
ChenValueForm ValueFormOf(QStringView kind);

// ---- The rules of the readers that keep a set of their own. Each compares exactly unless it says otherwise.

// A project's channel is a bit (the node's DiscretOK): decided once per node when a project or channel list is
// read; it says whether the channel's address carries a bit and whether the flag or the setpoint editor opens. The
// module codes, "Флаг" and "Авария" exactly, and the command and flag words in any case. A warning is a word here,
// and an alarm only as the tables spell it, so that a saved project's addresses read as they always have.
inline constexpr QStringView kProjectBitKinds[] = {u"D_In", u"D In", u"D_Out", u"D Out", u"Флаг", u"Bit", u"Авария"};
bool D_Chen(const QString &kind);

// The two readers of the PLC's event area look a recorded event up in the project tree: a channel whose kind is in
// the reader's set is matched by word and bit, any other by its word alone. Both take the module codes in their
// underscore spelling only. They differ in "Предупреждение" alone, a kind no table writes: the event archive viewer
// (EventWordToText) takes a warning's event as a bit, the live event journal (Tree_Find) as a word; each keeps the
// rows it has always listed.
inline constexpr QStringView kArchiveEventBitKinds[] = {u"D_In",  u"D_Out",  u"Bit",           u"Команда",
                                                        u"Флаг", u"Авария", u"Предупреждение"};
inline constexpr QStringView kJournalEventBitKinds[] = {u"D_In", u"D_Out", u"Bit", u"Команда", u"Флаг", u"Авария"};
inline bool ArchiveEventBitKind(QStringView kind) { return MatchesExactly(kind, kArchiveEventBitKinds); }
inline bool JournalEventBitKind(QStringView kind) { return MatchesExactly(kind, kJournalEventBitKinds); }

// The tables' alarm word. The alarm table watches, lists and mails only such channels; an event journal row of one is
// an alarm row (no value shown); a trend of one plots its bit as "Авария". An alarm is a plant fault the operator
// must answer, so these take the project's alarm channels as the tables mark them, and nothing that only resembles
// one; an alarm of another spelling still lights its panel lamp (kAlarmWords).
inline bool TableAlarmKind(QStringView kind) { return kind == u"Авария"; }

// A trend plots its channel as a bit ("Да"/"нет"). A graph's channel list keeps the kind as its "Тип" column showed
// it, which may be "Дискретный сигнал" and may carry a note in brackets (the caller cuts it off). An alarm has a rule
// of its own (TableAlarmKind), and a warning is plotted as a number.
inline constexpr QStringView kTrendBitKinds[] = {u"Дискретный сигнал", u"D_In", u"D In", u"D_Out", u"D Out",
                                                 u"Флаг",              u"Bit",  u"Команда"};
inline bool TrendBitKind(QStringView kind) { return MatchesExactly(kind, kTrendBitKinds); }

// A setpoint or command the operator may change. The setpoint editor opens its keys, and the setpoint transfer takes
// a row or a node, only for a kind spelled as the tables spell it (a setpoint also all in lower case); the flag
// editor likewise for a command. Outside service mode, the editor of a channel of any other spelling (an English
// code, blanks, another case) shows its value and writes nothing: a write changes the plant, and is offered only
// where the kind is beyond doubt.
inline constexpr QStringView kWritableSetpointKinds[] = {u"Уставка", u"уставка"};
inline constexpr QStringView kWritableCommandKinds[] = {u"Команда"};
inline bool WritableSetpointKind(QStringView kind) { return MatchesExactly(kind, kWritableSetpointKinds); }
inline bool WritableCommandKind(QStringView kind) { return MatchesExactly(kind, kWritableCommandKinds); }

} // namespace scada
