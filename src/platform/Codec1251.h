#pragma once
// Windows-1251, the code page of every file, frame and mail the system exchanges.
#include <QByteArray>
#include <QString>

namespace scada {

// Bytes in Windows-1251 to text. Every byte maps to a character (0x98 maps to U+FFFD).
QString fromCp1251(QByteArrayView bytes);

// Text to Windows-1251. A character without a Windows-1251 form becomes '?'; *ok is then false.
QByteArray toCp1251(QStringView text, bool *ok = nullptr);

// Whether every character of the text has a Windows-1251 form.
bool fitsCp1251(QStringView text);

// The text of a file that the system writes in Windows-1251. A file that begins with the UTF-8 byte-order mark, or
// that is valid UTF-8 and holds characters outside ASCII, was written in UTF-8 (by an editor of today) and is read
// as UTF-8, without its mark; any other is Windows-1251. *utf8 says which.
QString decodeFileText(QByteArrayView bytes, bool *utf8 = nullptr);
// The same as Windows-1251 bytes, for readers that keep bytes (the protocol script): UTF-8 text is converted.
QByteArray fileTextAsCp1251(const QByteArray &bytes, bool *utf8 = nullptr);
// What a reader says, once, of a file it read as UTF-8.
QString utf8FileNote(const QString &path);

} // namespace scada
