#pragma once
// The protocol script table: labelled lines loaded from a text file, row 0 holding the column titles.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstring>
#include <vector>

namespace scada {

struct ProtocolRow {
    QByteArray Label;
    QByteArray Operand;
};

class ProtocolScript {
public:
    // The table shown before any script is loaded.
    ProtocolScript();

    // One row per line of the text: the label is the text before the first "=", the operand the rest.
    // Lines end with LF or CR LF; nothing else is interpreted.
    static ProtocolScript fromText(const QByteArray &text);

    // Rows including the title row.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const ProtocolRow &row(int r) const { return rows_[static_cast<size_t>(r)]; }

    // First row that carries the label (letter case ignored, ASCII only); 0 when none does.
    int findLabel(const QByteArray &label) const;
    // The operand the engine runs for row r: the operand of the first row that carries r's label.
    const QByteArray &operandFor(int r) const;

private:
    void indexLabels();

    std::vector<ProtocolRow> rows_;
    QHash<QByteArray, int> firstRow_; // upper-cased label -> first row
};

// ASCII-only upper-casing: Windows-1251 letters above 0x7F are left as they are.
void UpperAscii(QByteArray &s);
QByteArray UpperAsciiCopy(QByteArray s);

// A token compared with a literal: the length first, so that most comparisons cost one integer test.
template <size_t N>
inline bool is(const QByteArray &t, const char (&lit)[N])
{
    return t.size() == static_cast<qsizetype>(N - 1) && std::memcmp(t.constData(), lit, N - 1) == 0;
}

} // namespace scada
