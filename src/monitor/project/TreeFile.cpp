#include "monitor/project/TreeFile.h"

#include "platform/TreeText.h"

namespace scada {

namespace {

// The nodes split from the file, up to the first line that breaks the rule of levels.
TreeFileResult withLevels(TreeText text, const QString &file)
{
    TreeFileResult r;
    r.cutCaptions = text.cutCaptions;
    const QString what = file.isEmpty() ? QStringLiteral("Файл дерева") : QStringLiteral("Файл дерева ") + file;
    int previous = -1; // level of the line before; the first line must be the root at level 0
    for (TreeTextLine &n : text.nodes) {
        if (n.depth > previous + 1) {
            r.error = previous < 0 ? QStringLiteral("%1: первая строка (%2) не корневая").arg(what).arg(n.lineNo)
                                   : QStringLiteral("%1: строка %2 на %3 уровня глубже предыдущей")
                                         .arg(what)
                                         .arg(n.lineNo)
                                         .arg(n.depth - previous);
            r.errorLine = n.lineNo;
            return r;
        }
        r.lines.append({n.depth, std::move(n.caption)});
        previous = n.depth;
    }
    r.more = text.more;
    return r;
}

} // namespace

TreeFileResult ParseTreeFile(const QByteArray &bytes, qsizetype maxNodes)
{
    return withLevels(SplitTreeText(bytes, maxNodes), QString());
}

TreeFileResult ReadTreeFile(const QString &path, qint64 cap, qsizetype maxNodes)
{
    TreeTextFile f = ReadTreeText(path, cap, maxNodes);
    TreeFileResult r = withLevels(std::move(f.text), path);
    r.notes = f.notes;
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
