#pragma once
// The ".tre" tree files of the project and the network configuration: one node per line in depth-first order,
// each leading blank or TAB adding one level, the rest of the line the caption; the first line is the root.
//
// Decided here: a line ending in CR LF loses its CR; an empty line (or one of blanks and TABs only) carries no
// node and is skipped; a line more than one level deeper than the line before, or a first line that is not at
// level 0, ends the reading with an error and the nodes before it stay.
#include "tags/ListView.h"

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
    QStringList notes;      // what reading the file says once: not read, read as UTF-8, captions cut
};

// Windows-1251 bytes of a tree file to its nodes.
TreeFileResult ParseTreeFile(const QByteArray &bytes);
// Reads a tree file of at most `cap` bytes; a missing file gives no nodes and no error, one that could not be read
// no nodes and a note.
TreeFileResult ReadTreeFile(const QString &path, qint64 cap);

// Clears `tree` and builds it from the lines. Returns every node in tree order (index = absolute index).
std::vector<TreeNode *> BuildTree(TreeModel &tree, const QList<TreeLine> &lines);

} // namespace scada
