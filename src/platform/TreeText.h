#pragma once
// The ".tre" tree files of the network configuration and of the projects: one node per line in depth-first order,
// each leading blank or TAB adding one level, the rest of the line the node's caption. A line ends at CR LF, LF or
// CR alone; a line of blanks and TABs only carries no node. What the nodes mean (which is a station, which a
// channel, which depths may follow which) is the readers' business; this is the one place that splits the text.
//
// A tree file holds no more nodes than its kind can use: the reader asks for at most `maxNodes`, and the node lines
// after them are only counted, so that a file of a few MiB of short lines costs no more than its bytes.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace scada {

struct TreeTextLine {
    int depth = 0;
    QString caption; // at most kMaxCaptionLength characters
    int lineNo = 0;  // from 1, counting every line of the file
};

struct TreeText {
    std::vector<TreeTextLine> nodes; // at most the nodes asked for, in file order
    qsizetype more = 0;              // node lines after them: counted, not read
    int cutCaptions = 0;             // captions longer than kMaxCaptionLength, taken up to it
};

// Windows-1251 bytes of a tree file.
TreeText SplitTreeText(QByteArrayView bytes, qsizetype maxNodes);

struct TreeTextFile {
    bool read = false; // the file was there and was read
    TreeText text;
    // What reading it says once, each naming the file: not read (not a file, over `cap`, an error), 0 bytes, a NUL
    // tail, an encoding other than Windows-1251, captions cut. The nodes beyond `maxNodes` are the caller's to say.
    QStringList notes;
};

// Reads a tree file of at most `cap` bytes; a missing file gives no nodes and no note.
TreeTextFile ReadTreeText(const QString &path, qint64 cap, qsizetype maxNodes);

} // namespace scada
