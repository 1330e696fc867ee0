#pragma once
// The monitor's reading of the ".tre" tree files of the project and the network configuration (split as
// platform/TreeText.h says): the first line is the root.
//
// Decided here: a line more than one level deeper than the line before, or a first line that is not at level 0,
// ends the reading with an error and the nodes before it stay.
#include "tags/ListView.h"

#include <limits>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace scada {

struct TreeLine {
    int level = 0;
    QString caption;
    bool operator==(const TreeLine &) const = default;
};

struct TreeFileResult {
    QList<TreeLine> lines;  // the nodes read, in file order
    QString error;          // empty when the whole file was read
    int errorLine = 0;      // 1-based line of the file that ended the reading
    int cutCaptions = 0;    // captions longer than kMaxCaptionLength characters, taken up to it
    qsizetype more = 0;     // node lines after the most nodes asked for: counted, not read
    QStringList notes;      // what reading the file says once: not read, its encoding, captions cut
};

inline constexpr qsizetype kAllTreeNodes = std::numeric_limits<qsizetype>::max();

// Windows-1251 bytes of a tree file to its nodes, at most `maxNodes` of them.
TreeFileResult ParseTreeFile(const QByteArray &bytes, qsizetype maxNodes = kAllTreeNodes);
// Reads a tree file of at most `cap` bytes and `maxNodes` nodes; a missing file gives no nodes and no error, one
// that could not be read no nodes and a note. The error names the file.
TreeFileResult ReadTreeFile(const QString &path, qint64 cap, qsizetype maxNodes);

// Clears `tree` and builds it from the lines. Returns every node in tree order (index = absolute index).
std::vector<TreeNode *> BuildTree(TreeModel &tree, const QList<TreeLine> &lines);

} // namespace scada
