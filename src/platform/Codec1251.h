#pragma once
// Windows-1251, the code page of every file, frame and mail the system exchanges.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace scada {

// Bytes in Windows-1251 to text. Every byte maps to a character (0x98 maps to U+FFFD).
QString fromCp1251(QByteArrayView bytes);

// Text to Windows-1251. A character without a Windows-1251 form becomes '?'; *ok is then false.
QByteArray toCp1251(QStringView text, bool *ok = nullptr);

// Whether every character of the text has a Windows-1251 form.
bool fitsCp1251(QStringView text);

// The encodings a site's text files come in: Windows-1251 as the system writes them, UTF-8 and UTF-16 as an editor
// of today may save them.
enum class TextEncoding { Cp1251, Utf8, Utf16LE, Utf16BE };

// Which of them `bytes` were written in. UTF-16 is known by its byte-order mark only. A file that begins with the
// UTF-8 mark, or that is valid UTF-8 and holds characters outside ASCII, was written in UTF-8; any other is
// Windows-1251.
TextEncoding detectTextEncoding(QByteArrayView bytes);
// The same for a text read in pieces (a file of tens of MiB that is not held whole): each piece fed in its turn.
class TextEncodingProbe {
public:
    void feed(QByteArrayView bytes);
    TextEncoding result() const;

private:
    QByteArray head_;          // the first bytes, where a byte-order mark stands
    bool valid_ = true;        // well-formed UTF-8 so far
    bool beyond_ = false;      // a character outside ASCII seen
    int more_ = 0;             // continuation bytes the character begun still needs
    unsigned char lo_ = 0x80;  // the range of the next continuation byte
    unsigned char hi_ = 0xBF;
};
// The byte-order mark of that encoding at the start of `bytes`: its length, 0 when there is none.
qsizetype byteOrderMarkSize(QByteArrayView bytes, TextEncoding e);
// Bytes in that encoding (without a mark) to text, and text to bytes. UTF-16 of an odd length loses its last byte,
// which is half a character. A character without a Windows-1251 form becomes '?' there, and *ok is then false.
QString decodeText(QByteArrayView bytes, TextEncoding e);
QByteArray encodeText(QStringView text, TextEncoding e, bool *ok = nullptr);
inline int codeUnitSize(TextEncoding e) { return e == TextEncoding::Utf16LE || e == TextEncoding::Utf16BE ? 2 : 1; }

// The text of a file that the system writes in Windows-1251, in whichever encoding it was written (without its
// byte-order mark). *encoding, or *unicode (anything but Windows-1251), says which.
QString decodeFileText(QByteArrayView bytes, TextEncoding *encoding);
QString decodeFileText(QByteArrayView bytes, bool *unicode = nullptr);
// The same as Windows-1251 bytes, for readers that keep bytes (the protocol script, trees, projects): text in
// another encoding is converted, text in Windows-1251 taken as it is.
QByteArray fileTextAsCp1251(const QByteArray &bytes, TextEncoding *encoding);
QByteArray fileTextAsCp1251(const QByteArray &bytes, bool *unicode = nullptr);
// The encoding's name as messages give it: "Windows-1251", "UTF-8", "UTF-16".
QLatin1String textEncodingName(TextEncoding e);
// What a reader says, once, of a file it read in an encoding other than Windows-1251 (empty for Windows-1251).
QString textEncodingNote(const QString &path, TextEncoding e);
// The lines of a text: a line ends at CR LF, LF or CR alone (the end is not part of it); the text after the last
// line end, empty or not, is the last line.
QStringList splitTextLines(QStringView text);
QString utf8FileNote(const QString &path);

} // namespace scada
