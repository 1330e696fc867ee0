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

} // namespace scada
