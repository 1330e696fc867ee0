#include "display/report/RtfWriter.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"

#include <algorithm>

namespace scada {

namespace {

// The colour table: entry 0 is the reader's default, the used colours follow in order of first use.
std::vector<uint32_t> colourTable(const ReportDocument &doc)
{
    std::vector<uint32_t> colours;
    for (const ReportLine &l : doc)
        if (std::find(colours.begin(), colours.end(), l.Style.Rgb) == colours.end())
            colours.push_back(l.Style.Rgb);
    return colours;
}

void appendHexByte(QByteArray &out, uint8_t b)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[b >> 4];
    out += digits[b & 15];
}

void appendText(QByteArray &out, const QString &text)
{
    // Windows-1251 maps each character of the basic plane to one byte; where it does not, '?' stands in.
    const QByteArray cp = toCp1251(text);
    const bool positional = cp.size() == text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'\\' || ch == u'{' || ch == u'}') {
            out += '\\';
            out += char(ch);
        } else if (ch == u'\t') {
            out += "\\tab ";
        } else if (ch >= 0x20 && ch < 0x7f) {
            out += char(ch);
        } else if (ch < 0x20) {
            continue; // no other control character belongs in a report line
        } else {
            out += "\\u" + QByteArray::number(int(int16_t(ch)));
            const uint8_t fallback = positional ? uint8_t(cp[i]) : uint8_t('?');
            if (fallback >= 0x80)
                appendHexByte(out, fallback);
            else
                out += char(fallback);
        }
    }
}

} // namespace

QByteArray ReportToRtf(const ReportDocument &doc)
{
    const std::vector<uint32_t> colours = colourTable(doc);
    QByteArray out;
    out.reserve(qsizetype(doc.size()) * 100 + 256);
    out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n";
    out += "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset204 Courier New;}}\r\n";
    out += "{\\colortbl;";
    for (uint32_t c : colours)
        out += "\\red" + QByteArray::number((c >> 16) & 0xFF) + "\\green" + QByteArray::number((c >> 8) & 0xFF)
               + "\\blue" + QByteArray::number(c & 0xFF) + ';';
    out += "}\r\n\\viewkind4\r\n";
    for (const ReportLine &l : doc) {
        const auto cf = std::find(colours.begin(), colours.end(), l.Style.Rgb) - colours.begin() + 1;
        out += "\\pard";
        // Courier New advances 0.6 of its size (in points, 20 twips each) a character.
        for (int column : l.Tabs)
            out += "\\tx" + QByteArray::number(column * l.Style.Size * 12);
        out += "\\plain\\f0\\fs" + QByteArray::number(l.Style.Size * 2) + (l.Style.Bold ? "\\b" : "")
               + "\\cf" + QByteArray::number(cf) + ' ';
        appendText(out, l.Text);
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

bool SaveReportRtf(const QString &path, const ReportDocument &doc, QString *error)
{
    return writeFileAtomic(path, ReportToRtf(doc), error);
}

} // namespace scada
