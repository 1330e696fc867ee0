/*
 * Splits a tree file's Windows-1251 bytes into nodes: ReadTreeText reads the file up to `cap`,
 * collects notes on its encoding through TextFileAsCp1251, hands the text to SplitTreeText and
 * adds one note for any cut captions. SplitTreeText walks line by line with lineAt, measures each
 * line's indent as its depth, and once `maxNodes` nodes are taken lets countNodeLines count the
 * rest without building them.
 */
#include "platform/TreeText.h"

#include "platform/Codec1251.h"
#include "platform/FileRead.h"

namespace scada {

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isIndent(char c) { return c == ' ' || c == '\t'; }

// From `pos` on: the line there (without its end) and where the next one begins.
QByteArrayView lineAt(QByteArrayView bytes, qsizetype &pos)
{
    const qsizetype from = pos;
    while (pos < bytes.size() && !isLineEnd(bytes[pos]))
        ++pos;
    const QByteArrayView line = bytes.sliced(from, pos - from);
    if (pos < bytes.size())
        pos += bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
    return line;
}

// Node lines from `pos` to the end: lines with something besides blanks and TABs.
qsizetype countNodeLines(QByteArrayView bytes, qsizetype pos)
{
    qsizetype count = 0;
    bool inNode = false;
    for (; pos < bytes.size(); ++pos) {
        const char c = bytes[pos];
        if (isLineEnd(c))
            inNode = false;
        else if (!inNode && !isIndent(c)) {
            inNode = true;
            ++count;
        }
    }
    return count;
}

} // namespace

TreeText SplitTreeText(QByteArrayView bytes, qsizetype maxNodes)
{
    TreeText t;
    int lineNo = 0;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // Checked before the next line is taken, so `more` counts only the node lines after the
        // last node kept; with `maxNodes` 0 every node line is counted.
        if (qsizetype(t.nodes.size()) >= maxNodes) {
            t.more = countNodeLines(bytes, pos);
            break;
        }
        const QByteArrayView line = lineAt(bytes, pos);
        ++lineNo;
        qsizetype depth = 0;
        while (depth < line.size() && isIndent(line[depth]))
            ++depth;
        // A line of blanks and TABs only gives no node, but its number is still counted.
        if (depth == line.size())
            continue;
        QByteArrayView caption = line.sliced(depth);
        if (caption.size() > kMaxCaptionLength) {
            // Windows-1251 has one byte per character, so cutting bytes cuts characters.
            caption = caption.first(kMaxCaptionLength);
            ++t.cutCaptions;
        }
        t.nodes.push_back({int(depth), fromCp1251(caption), lineNo});
    }
    return t;
}

TreeTextFile ReadTreeText(const QString &path, qint64 cap, qsizetype maxNodes)
{
    TreeTextFile r;
    FileBytes f = ReadFileBytes(path, cap);
    if (!f.read()) {
        // Only a refused read adds a note; any other failed read returns with no nodes and no
        // note.
        if (f.refused())
            r.notes << f.error;
        return r;
    }
    r.read = true;
    r.text = SplitTreeText(TextFileAsCp1251(std::move(f.bytes), path, &r.notes), maxNodes);
    if (r.text.cutCaptions > 0)
        r.notes << QStringLiteral("Файл %1: названий длиннее %2 символов: %3, взяты их первые %2 символов.")
                       .arg(path)
                       .arg(kMaxCaptionLength)
                       .arg(r.text.cutCaptions);
    return r;
}

} // namespace scada
