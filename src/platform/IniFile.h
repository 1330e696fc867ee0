#pragma once
// INI files with the rules of the system's own files: sections and keys compared without regard to case, values
// as written (trimmed), unknown lines and the order of lines kept on rewrite, Windows-1251 on disk.
// A file is read through the platform's reader (a regular file within its cap) and one that is there but was not
// read is never saved over. A line ends at CR LF, LF or CR alone, and keeps its own end. A file written in UTF-8 or
// in UTF-16 (with its byte-order mark) is read and rewritten in its encoding; a line is taken up to a NUL byte (the
// tail a crash can leave); a value is taken up to kMaxIniValueLength characters. notes() says each of these once.
// A line the program does not change keeps its bytes. A file read as damaged (NUL bytes, half a UTF-16 character)
// is copied aside, byte for byte, before its first save, which then writes what was read.
//
// Whatever a file holds under its byte cap, reading it costs no more than its bytes: its lines are found in one pass,
// a run of blank lines is kept as one piece, a file takes no more lines than its kind can use (the lines after them
// are not read, said once naming the file, and kept as they are by a save, after the lines the program writes), and
// sections and keys are found through an index, not by a walk over the lines.
#include "platform/Codec1251.h"
#include "platform/FileRead.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace scada {

// The most lines (besides blank ones) that a settings file of the system can use: the largest, a graph's "Plot.ini"
// with its annotations or a "PLCM.ini" with a thousand clients, holds a small part of it.
inline constexpr qsizetype kIniMaxLines = 65536;

class IniFile {
public:
    IniFile() = default;
    // Reads the file when it exists; a missing file gives an empty document bound to the path, and so does one that
    // could not be read (not a regular file, over `cap`, an error): that one is never saved over. At most `maxLines`
    // lines are read.
    explicit IniFile(const QString &path, qint64 cap = kSettingsFileCap, qsizetype maxLines = kIniMaxLines);

    static IniFile fromBytes(const QByteArray &bytes, qsizetype maxLines = kIniMaxLines);
    // Reads the bytes once and keeps none of their lines: each key line goes to `key` as it comes, with its section
    // (names trimmed, as written; the section empty before the first one) and its value trimmed and whole. For the
    // readers of files of many thousands of sections, which take what they need as they go. Returns what notes()
    // would say of the bytes read from `path`.
    using KeyLine = std::function<void(QStringView section, QStringView key, QStringView value)>;
    static QStringList scanKeys(const QByteArray &bytes, const QString &path, qsizetype maxLines, const KeyLine &key);
    // The same for the file at `path` within `cap`, read in pieces and never held whole: what its keys become is all
    // that it costs. *read says whether it was read (a missing file gives no keys and no notes; one refused, its
    // reason).
    static QStringList scanFile(const QString &path, qint64 cap, qsizetype maxLines, const KeyLine &key,
                                FileBytes *read);
    // The same for bytes read from `path` by the caller: notes() names that file.
    static IniFile fromBytes(const QByteArray &bytes, const QString &path, qsizetype maxLines = kIniMaxLines);
    QByteArray toBytes() const;

    const QString &path() const { return path_; }
    bool loaded() const { return loaded_; }
    // Something of that name is there that was not read.
    bool refused() const { return !readError_.isEmpty(); }
    // What a reader says of the file, each once: why it was not read, that it was read as UTF-8 or UTF-16, that it
    // is damaged, which values were cut. Empty for a file read as the system writes it.
    QStringList notes() const;
    TextEncoding encoding() const { return encoding_; }
    bool readAsUtf8() const { return encoding_ == TextEncoding::Utf8; }
    // Read with NUL bytes or with half a UTF-16 character: the next save keeps a copy of the file first.
    bool damaged() const { return !damagedBytes_.isNull(); }
    // The copy a save kept of the damaged file it replaced (empty when none was needed).
    const QString &keptAside() const { return keptAside_; }
    // Lines past the most the file's kind can use: not read, and kept as they are by a save.
    bool cut() const { return cutAt_ > 0; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // A name or text bounded where it is read: the value cut to `max` characters. When it was longer, *notes gets
    // one sentence naming the file, section and key (and notes() no longer says it was cut).
    QString readBounded(const QString &section, const QString &key, const QString &def, int max,
                        QStringList *notes) const;
    // Decimal, or hexadecimal after "$" or "0x"; the default when absent or unreadable.
    int readInteger(const QString &section, const QString &key, int def) const;
    // True when the value reads as a non-zero integer.
    bool readBool(const QString &section, const QString &key, bool def) const;
    // Accepts "." or "," as the decimal separator.
    double readFloat(const QString &section, const QString &key, double def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // Replaces the file atomically (a damaged file is copied aside first). Returns false and fills *error when it
    // cannot.
    bool save(QString *error = nullptr) const;
    bool saveAs(const QString &path, QString *error = nullptr) const;

private:
    struct Line {
        enum Kind { Section, Key, Other } kind = Other;
        // As on disk (in the file's encoding), without the line's end. A run of blank lines is one Line whose bytes
        // hold every line of the run and the ends between them; the lines not read are one Line too.
        QByteArray bytes;
        QByteArray eol;   // the line's own end as on disk, so that a rewrite keeps mixed or missing line ends
        QString name;     // section or key as first written
        QString value;    // keys only, trimmed
        bool blank = false;
        bool unread = false; // the lines past the most the file's kind can use
        int fullLength = 0; // keys only: the value's length as written, when it was cut to kMaxIniValueLength
    };
    static IniFile parse(const QByteArray &bytes, qsizetype maxLines);
    // The lines of the bytes, each once, to `sink` (the document's lines, or a reader's keys); what the bytes say of
    // themselves (encoding, mark, damage, line end, lines not read) goes into this document.
    template <typename Sink> void splitLines(const QByteArray &bytes, qsizetype maxLines, Sink &sink);
    // What a reading has come to between the pieces of a file.
    struct SplitState {
        bool eolSeen = false;
        int lineNo = 0;
        qsizetype taken = 0; // lines read besides blank ones
        bool done = false;   // no more lines are read
    };
    // The mark at the start of the bytes noted; where the text begins.
    qsizetype startBody(QByteArrayView bytes);
    // The lines of `body` (text from the start of a line) to `sink`. Unless `last`, a line whose end is not in the
    // body yet is left: returns where the lines left begin.
    template <typename Sink>
    qsizetype splitBody(QByteArrayView body, bool last, qsizetype maxLines, SplitState &state, Sink &sink);
    struct DocumentLines;
    struct KeyLines;
    // A blank line joins the run of blank lines before it: false when the line before is no blank one.
    bool addBlank(QByteArrayView bytes, QByteArrayView eol);
    void addLine(QStringView text, QByteArray bytes, QByteArray eol);
    Line madeLine(Line::Kind kind, const QString &name, const QString &text) const;
    void insertLine(size_t at, Line line);
    // Where new lines go at the end: before the lines not read.
    size_t endOfRead() const;
    QString cutText(size_t line, int max) const;
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;
    // The index of sections and keys, built on the first lookup after the lines moved.
    void buildIndex() const;
    void linesMoved() { indexed_ = false; }

    QString path_;
    bool loaded_ = false;
    QString readError_;
    TextEncoding encoding_ = TextEncoding::Cp1251;
    QByteArray bom_;          // the byte-order mark the file began with
    int nulLine_ = 0;         // the first line that held a NUL byte, from 1
    bool tornUnit_ = false;   // UTF-16 of an odd length
    QByteArray damagedBytes_; // the file as read, when it was read as damaged
    mutable QString keptAside_;
    bool empty_ = false;    // read from a file of 0 bytes
    // The lines of values cut to kMaxIniValueLength that no reader has said yet.
    mutable std::vector<size_t> cutLines_;
    QByteArray eol_ = "\r\n"; // for lines the program adds: the file's first line end, else CR LF
    qsizetype cutAt_ = 0;     // the most lines read, when the file held more
    std::vector<Line> lines_;

    // Sections by their case-folded name (the first of equal ones), keys by their section's line and case-folded
    // name (the first of equal ones in that section), and where each section ends.
    mutable bool indexed_ = false;
    mutable QHash<QString, int> sectionIndex_;
    mutable QHash<std::pair<int, QString>, int> keyIndex_;
    mutable QHash<int, int> sectionEnds_;
};

} // namespace scada
