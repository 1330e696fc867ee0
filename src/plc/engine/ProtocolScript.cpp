/*
 * Holds a protocol script as label and operand rows, with the column titles in row 0, built either
 * as a placeholder table or from text. Each build ends with indexLabels, which findLabel and
 * operandFor rely on to find a label's first row, ignoring ASCII letter case.
 */
#include "plc/engine/ProtocolScript.h"

#include "platform/Codec1251.h"

namespace scada {

void UpperAscii(QByteArray &s)
{
    const char *c = s.constData();
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && !(c[i] >= 'a' && c[i] <= 'z'))
        ++i;
    if (i == n)
        return; // nothing to change: no detach, no copy
    char *p = s.data();
    for (; i < n; ++i) {
        if (p[i] >= 'a' && p[i] <= 'z')
            p[i] = static_cast<char>(p[i] - 'a' + 'A');
    }
}

QByteArray UpperAsciiCopy(QByteArray s)
{
    UpperAscii(s);
    return s;
}

ProtocolScript::ProtocolScript()
{
    rows_.push_back({"Label", "Operand"});
    rows_.push_back({"//", scada::toCp1251(u" ; Протокол не загружен;")});
    rows_.push_back({"01", "PLC 0;"});
    rows_.push_back({"02", "GoTo 01"});
    rows_.push_back({"Prot_End", " End;"});
    indexLabels();
}

ProtocolScript ProtocolScript::fromText(const QByteArray &text)
{
    ProtocolScript s;
    // Keeps only the constructor's title row, so empty text yields that row alone.
    s.rows_.resize(1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // A final LF leaves start equal to the size, so no empty row is added.
        start = end + 1;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            s.rows_.push_back({line, {}});
        else
            s.rows_.push_back({line.left(eq), line.mid(eq + 1)});
    }
    s.indexLabels();
    return s;
}

void ProtocolScript::indexLabels()
{
    firstRow_.clear();
    // Walking downward lets earlier rows overwrite later ones, so a duplicate label maps to its
    // first row; row 0 is skipped, keeping 0 free for not found.
    for (int r = static_cast<int>(rows_.size()) - 1; r >= 1; --r)
        firstRow_.insert(UpperAsciiCopy(rows_[static_cast<size_t>(r)].Label), r);
}

int ProtocolScript::findLabel(const QByteArray &label) const
{
    return firstRow_.value(UpperAsciiCopy(label), 0);
}

const QByteArray &ProtocolScript::operandFor(int r) const
{
    const int first = findLabel(row(r).Label);
    // Rows 3 and 7 both labelled "a" give row 7 the operand of row 3.
    return row(first > 0 ? first : r).Operand;
}

} // namespace scada
