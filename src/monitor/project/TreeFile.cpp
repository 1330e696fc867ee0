#include "monitor/project/TreeFile.h"

#include "platform/Codec1251.h"
#include "platform/FileRead.h"

namespace scada {

TreeFileResult ParseTreeFile(const QByteArray &bytes)
{
    TreeFileResult r;
    int lineNo = 0;
    int previous = -1; // level of the line before; the first line must be the root at level 0
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line(bytes.constData() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype depth = 0;
        while (depth < line.size() && (line[depth] == ' ' || line[depth] == '\t'))
            ++depth;
        if (depth == line.size())
            continue;
        if (depth > previous + 1) {
            r.error = previous < 0 ? QStringLiteral("Файл дерева: первая строка (%1) не корневая").arg(lineNo)
                                   : QStringLiteral("Файл дерева: строка %1 на %2 уровня глубже предыдущей")
                                         .arg(lineNo)
                                         .arg(depth - previous);
            r.errorLine = lineNo;
            return r;
        }
        QByteArrayView caption = line.sliced(depth);
        if (caption.size() > kMaxCaptionLength) {
            caption = caption.first(kMaxCaptionLength);
            ++r.cutCaptions;
        }
        r.lines.append({static_cast<int>(depth), fromCp1251(caption)});
        previous = static_cast<int>(depth);
    }
    return r;
}

TreeFileResult ReadTreeFile(const QString &path, qint64 cap)
{
    FileBytes f = ReadFileBytes(path, cap);
    if (!f.read()) {
        TreeFileResult r;
        if (f.refused())
            r.notes << f.error;
        return r;
    }
    const QString nul = DropNulTail(f.bytes, path);
    bool utf8 = false;
    TreeFileResult r = ParseTreeFile(fileTextAsCp1251(f.bytes, &utf8));
    if (f.bytes.isEmpty() && nul.isEmpty())
        r.notes << EmptyFileNote(path);
    if (!nul.isEmpty())
        r.notes << nul;
    if (utf8)
        r.notes << utf8FileNote(path);
    if (r.cutCaptions > 0)
        r.notes << QStringLiteral("Файл %1: названий длиннее %2 символов: %3, взяты их первые %2 символов.")
                       .arg(path)
                       .arg(kMaxCaptionLength)
                       .arg(r.cutCaptions);
    return r;
}

std::vector<TreeNode *> BuildTree(TreeModel &tree, const QList<TreeLine> &lines)
{
    tree.clear();
    std::vector<TreeNode *> nodes;
    nodes.reserve(static_cast<size_t>(lines.size()));
    std::vector<TreeNode *> path; // the last node seen at each level
    for (const TreeLine &l : lines) {
        path.resize(static_cast<size_t>(l.level));
        TreeNode *n = l.level == 0 ? tree.addRoot(l.caption) : path.back()->addChild(l.caption);
        path.push_back(n);
        nodes.push_back(n);
    }
    return nodes;
}

} // namespace scada
