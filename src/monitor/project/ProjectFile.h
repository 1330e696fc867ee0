#pragma once
// The project file ".pro" and its tree file ".tre": the [RootPro] header read with the settings-file rules, the
// [Item_i] sections read as text. The system reads these files and never writes them.
#include "tags/ItemRec.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace scada {

// LoadSectionValues: the lines of [section] in `source`, searched from SectionCursor on (exact header line, in
// that case, without blanks), each line trimmed of blanks and control characters, up to the next line that
// begins with "[". SectionCursor is left where copying stopped.
void LoadSectionValues(const QString &section, const QStringList &source, QStringList &result);

// The most nodes a project tree holds, the root included, and so the most [Item_i] sections a project file has. A
// project describes the channels of one station's image (2,000 words, each a word channel and 16 bit channels:
// 34,000 addresses) in branches, some channels shown in more than one; the site's project has 999 nodes, and the
// largest the program is sized for (80,000 channels in 400 branches, 25 MiB, within the project files' cap) about
// 80,400. A file with more is no project: it is refused before it costs the start-up seconds and hundreds of MiB.
inline constexpr int kMaxProjectNodes = 100000;

// A project file read in one pass over its bytes: where each section begins is noted, and a section's lines are
// taken as views of the bytes when asked for, so that a project of tens of thousands of channels is not split
// into millions of strings. A file's lines end in LF, CR LF or CR alone; the last line needs no line end. Equal to LoadSectionValues with the cursor at 0.
class ProjectSections {
public:
    explicit ProjectSections(QByteArray bytes);
    // The first section whose header line is exactly "[" + name + "]", its lines trimmed; empty when there is
    // none.
    QStringList section(const QString &name) const;
    // The same for [Item_i], found by its number; the lines are views of the file's bytes.
    void item(int i, std::vector<QByteArrayView> &lines) const;
    // The first section named `name` without regard to case (the settings-file rule), as its raw lines; blank
    // lines left out.
    QStringList iniSection(const QString &name) const;

    // A section gives no more than kMaxSectionLines lines (an item section holds 25 keys, the header a dozen):
    // those past them are not read. How many sections asked for so far held more.
    static constexpr size_t kMaxSectionLines = 1024;
    size_t cutSections() const { return cutSections_; }

private:
    struct Header {
        qsizetype begin;     // where its line begins
        QByteArrayView line; // without its line end
        qsizetype body;      // where the line after it begins
        qsizetype end;       // where the next line that begins a section begins, or the end of the file
    };
    // Sections besides the items that are kept: a project file's header and a few of its own.
    static constexpr size_t kMaxOtherSections = 1000;
    // The line at `pos` without its line end, and the position of the next line: one look at each byte up to the
    // first CR or LF.
    QByteArrayView lineAt(qsizetype pos, qsizetype *next) const;
    enum class Lines { Trimmed, TrimmedNotBlank, RawNotBlank };
    void linesOf(size_t header, Lines kind, std::vector<QByteArrayView> &lines) const;

    // Notes [Item_i] at headers_[header]; false when it is not kept (a second one, or past kMaxProjectNodes).
    bool noteItem(int i, size_t header);

    QByteArray bytes_;
    std::vector<Header> headers_; // the kept lines that begin a section, in file order
    // i -> 1 + the first [Item_i] in headers_ (0: none), for the numbers a file of its size can count up to; a
    // project numbers its items from 1, and the loader asks for them in order.
    std::vector<size_t> items_;
    size_t denseLimit_ = 0;
    QHash<int, size_t> farItems_; // i -> the first [Item_i] in headers_, for numbers beyond
    mutable size_t cutSections_ = 0;
};

// Fills the nodes' records from the lines of their [Item_i] sections (keys without regard to case; the first of
// two equal keys counts; a line without "=" is skipped, so an empty line neither ends the section nor adds a key).
// A text equal to the same key's text of the record before shares its storage: a project's channels repeat their
// kinds, formats, units and limits thousands of times.
class ItemSectionReader {
public:
    ItemSectionReader();
    void read(const std::vector<QByteArrayView> &lines, TItemRec &r);
    // Texts are taken up to kMaxCaptionLength characters: how many were longer, and the key of the first.
    int cutValues() const { return cut_; }
    QString firstCutKey() const { return firstCutKey_; }

private:
    QString text(int key, QByteArrayView bytes);
    int cut_ = 0;
    QString firstCutKey_;

    struct Last {
        QByteArrayView bytes;
        QString text;
    };
    std::vector<Last> last_; // by key
};

struct RootProHeader {
    QString Name, Caption;
    bool Protect = false;
    int IPRO = 0, ServerCount = 0, ItemsCount = 0, IndxDumpSCADA = 0;
    int StateIndex = -1, ImageIndex = -1, SelectedIndex = -1;
};
// [RootPro] with the settings-file rules (a missing or malformed integer gives the default).
RootProHeader ReadRootPro(const ProjectSections &file);

// The tree file of a project file: the same name with the extension ".tre" (found without regard to case).
QString ProjectTreeFileName(const QString &proFile);

} // namespace scada
