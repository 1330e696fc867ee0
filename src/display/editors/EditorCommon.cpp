/*
 * Works out what a flag or setpoint editor shows for one channel: whether the operator may change
 * it, the window caption, the property grid rows, and the command prefix that reaches the
 * channel's device. Every function reads the channel record and program-wide state (operator,
 * manual control, the station table) and returns plain values, so the editors can compare a new
 * result with the last one and refresh only the widgets whose part changed.
 */
#include "display/editors/EditorCommon.h"

#include "platform/Diagnostics.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"

#include <cmath>

namespace scada {

EditorAccess CheckEditorAccess(const TChenRec &c)
{
    EditorAccess a;
    // OK is shown only under manual control, whatever the operator's rights, so a visible OK key
    // can still be disabled.
    a.OkVisible = ManualControl;
    a.CanEdit = OperatorLevel >= c.Access;
    // LevelTooLow is taken before the no-operator check. With nobody logged in, CanEdit ends
    // false, yet LevelTooLow stays false when the level alone would pass, so only the no-operator
    // warning shows.
    a.LevelTooLow = !a.CanEdit;
    a.NoOperator = !OperatorAccess || OperatorName.isEmpty();
    if (a.NoOperator)
        a.CanEdit = false;
    return a;
}

QString OperatorCaption()
{
    // A negative level stands for no operator. Level 3, for example, gives the caption ` Оператор:
    // "<name>" допуск: 3`.
    if (OperatorLevel < 0)
        return QStringLiteral(" Оператор не определен. Допуск ограничен.");
    return QStringLiteral(" Оператор: \"") + OperatorName + QStringLiteral("\" допуск: ")
           + QString::number(OperatorLevel);
}

QList<QPair<QString, QString>> ChannelPropertyRows(const TChenRec &c, bool wordOnly)
{
    const auto yesNo = [](bool on) { return on ? QStringLiteral("Да") : QStringLiteral("Нет"); };
    QString addr = QString::number(c.Word);
    // The bit is appended only when it is not negative and the caller wants it. Word 12 and bit 5
    // show "12.5"; with wordOnly, or bit -1, they show "12".
    if (!wordOnly && c.Bit >= 0)
        addr += QLatin1Char('.') + QString::number(c.Bit);
    return {
        {QStringLiteral("Индекс в списке"), QString::number(c.Id)},
        {QStringLiteral("Имя элемента"), c.Name},
        {QStringLiteral("Коментарий"), c.Description},
        {QStringLiteral("Тип канала"), c.Kind},
        {QStringLiteral("Сервер"), c.Server},
        {QStringLiteral("Доп. адрес устройства"), c.ExtAddr},
        {QStringLiteral("Адрес в дампе"), addr},
        {QStringLiteral("Размерность"), c.Unit},
        {QStringLiteral("Смещение"), QString::number(c.Offset)},
        {QStringLiteral("Масштаб"), QString::number(double(c.Scale))},
        {QStringLiteral("Функция доп. обработки"), c.Func},
        {QStringLiteral("Контроль"), yesNo(c.Flags.Control)},
        {QStringLiteral("Максимум"), QString::number(c.Max)},
        {QStringLiteral("Минимум"), QString::number(c.Min)},
        {QStringLiteral("Уровень допуска"), QString::number(c.Access)},
        {QStringLiteral("Минимальное Время опроса"), QString::number(c.PollMin)},
        {QStringLiteral("Максимальное Время опроса"), QString::number(c.PollMax)},
        {QStringLiteral("Визуализация канала"), yesNo(c.Flags.Visual)},
        {QStringLiteral("Регистрация канала"), yesNo(c.Flags.Register)},
        {QStringLiteral("защита редактирования"), yesNo(c.Flags.Register)},
    };
}

namespace {

// True for a non-empty ASCII name of letters, underscores and digits that does not start with a
// digit. "Drv_2" passes; "2Drv", "" and Cyrillic letters fail.
bool isIdentifier(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s.at(i).unicode();
        const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_';
        if (!letter && !(i > 0 && ch >= u'0' && ch <= u'9'))
            return false;
    }
    return true;
}

bool nonNegativeInt(const QString &s, int &out)
{
    // Spaces around the number are ignored, so " 7 " gives 7. Negative, empty or non-numeric text
    // returns false and leaves `out` untouched.
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (!ok || v < 0)
        return false;
    out = v;
    return true;
}

} // namespace

DeviceAddress ConvertAdrInDev(const TChenRec &c, bool wordCommand)
{
    SetLastProc("ConvertAdrInDev");
    DeviceAddress r;
    QString a = c.ExtAddr.trimmed();
    // An extra address of "0" counts as none.
    if (a == QLatin1String("0"))
        a.clear();
    r.Shown = a;
    // A PLC index outside the table leaves the procedure empty and the net address and node at 0.
    // Otherwise the station's set-word or set-bit procedure and its address are the defaults the
    // extra address may override.
    if (c.Plc >= 0 && c.Plc < MaxPLC) {
        const TRecordNet &n = PLCNet[static_cast<size_t>(c.Plc)];
        r.Procedure = wordCommand ? n.SetWordDump : n.SetBitDump;
        r.NetAddr = n.NetAddr;
        r.Node = n.Node;
    }
    r.CmdWord = c.Word;
    r.CmdBit = c.Bit;

    if (!a.isEmpty()) {
        QString addressPart = a;
        const qsizetype blank = a.indexOf(QLatin1Char(' '));
        // A leading identifier followed by a blank names a driver procedure. "Drv 5:..." runs Drv
        // on the rest. For "12 34", whose first word is not an identifier, the whole text stays
        // the address.
        if (blank > 0 && isIdentifier(a.left(blank).trimmed())) {
            r.Procedure = a.left(blank).trimmed();
            r.Driver = true;
            addressPart = a.mid(blank + 1).trimmed();
            // "@" followed by text makes the rest the literal parameters, as in "Drv @01 02"
            // giving "01 02". A lone "@" is not literal and is passed on as an address.
            if (addressPart.startsWith(QLatin1Char('@')) && addressPart.size() > 1) {
                r.Literal = true;
                r.LiteralText = addressPart.mid(1);
                r.NodeFieldsEnabled = false;
            }
        }
        if (!r.Literal) {
            QString address = addressPart;
            const qsizetype colon = addressPart.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                r.NodeText = addressPart.left(colon).trimmed();
                int node = 0;
                // A number before the colon replaces the station's node. Text that is not a number
                // only marks the node invalid, and the station node stays.
                if (nonNegativeInt(r.NodeText, node)) {
                    r.Node = node;
                    r.AddrNode = node;
                } else {
                    r.NodeInvalid = true;
                }
                address = addressPart.mid(colon + 1);
            }
            int word = 0, bit = 0;
            // When the address does not convert, the channel's own word and bit are kept. A
            // setpoint command never takes the bit from the address.
            if (AddrConvert(address, word, bit)) {
                r.CmdWord = word;
                if (!wordCommand)
                    r.CmdBit = bit;
            }
        }
    }

    QString parameters;
    // Literal text goes in as it is. A driver gets the node and word each formatted by CommandHex
    // with 4. A station procedure gets net address, node and word.
    if (r.Literal)
        parameters = r.LiteralText;
    else if (r.Driver)
        parameters = CommandHex(r.Node, 4) + QLatin1Char(' ') + CommandHex(r.CmdWord, 4);
    else
        parameters = CommandStationWord(r.NetAddr, r.Node, r.CmdWord);
    QString p = CommandHead(r.Procedure, parameters);
    // The bit field is added only to bit commands that are not literal, and the value field is
    // appended later by the editor.
    if (!r.Literal && !wordCommand)
        p += CommandBitField(r.CmdBit);
    r.CmdPrefix = p;
    return r;
}

} // namespace scada
