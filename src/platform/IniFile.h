#pragma once
// INI files with the rules of the system's own files: sections and keys compared without regard to case, values
// as written (trimmed), unknown lines and the order of lines kept on rewrite, Windows-1251 on disk.
// A file is read through the platform's reader (a regular file within its cap) and one that is there but was not
// read is never saved over. A file written in UTF-8 is read as UTF-8; a line is taken up to a NUL byte (the tail a
// crash can leave); a value is taken up to kMaxIniValueLength characters. notes() says each of these once.
#include "platform/FileRead.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace scada {

class IniFile {
public:
    IniFile() = default;
    // Reads the file when it exists; a missing file gives an empty document bound to the path, and so does one that
    // could not be read (not a regular file, over `cap`, an error): that one is never saved over.
    explicit IniFile(const QString &path, qint64 cap = kSettingsFileCap);

    static IniFile fromBytes(const QByteArray &bytes);
    // The same for bytes read from `path` by the caller: notes() names that file.
    static IniFile fromBytes(const QByteArray &bytes, const QString &path);
    QByteArray toBytes() const;

    const QString &path() const { return path_; }
    bool loaded() const { return loaded_; }
    // Something of that name is there that was not read.
    bool refused() const { return !readError_.isEmpty(); }
    // What a reader says of the file, each once: why it was not read, that it was read as UTF-8, that a line held
    // NUL bytes, which values were cut. Empty for a file read as the system writes it.
    QStringList notes() const;
    bool readAsUtf8() const { return utf8_; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // A name or text bounded where it is read: the value cut to `max` characters. When it was longer, *notes gets
    // one sentence naming the file, section and key (and notes() no longer says it was cut).
    QString readBounded(const QString &section, const QString &key, const QString &def, int max,
                        QStringList *notes) const;
    // Every key line in file order with its section (as written; empty before the first section): one pass over
    // the file, for readers of files with thousands of sections.
    void forEachKey(const std::function<void(const QString &section, const QString &key, const QString &value)> &f) const;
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

    // Replaces the file atomically. Returns false and fills *error when it cannot.
    bool save(QString *error = nullptr) const;
    bool saveAs(const QString &path, QString *error = nullptr) const;

private:
    struct Line {
        enum Kind { Section, Key, Other } kind = Other;
        QString raw;   // as read, for lines kept unchanged
        QString name;  // section or key as first written
        QString value; // keys only, trimmed
        QString eol;   // the line's own terminator, so that a rewrite keeps mixed or missing line ends
        int fullLength = 0; // keys only: the value's length as written, when it was cut to kMaxIniValueLength
    };
    void insertLine(size_t at, Line line);
    QString cutText(size_t line, int max) const;
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QString path_;
    bool loaded_ = false;
    QString readError_;
    bool utf8_ = false;
    int nulLine_ = 0;       // the first line that held a NUL byte, from 1
    bool empty_ = false;    // read from a file of 0 bytes
    // The lines of values cut to kMaxIniValueLength that no reader has said yet.
    mutable std::vector<size_t> cutLines_;
    QString eol_ = QStringLiteral("\r\n");
    std::vector<Line> lines_;
};

} // namespace scada
