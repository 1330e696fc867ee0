/*
 * Converts text between QString and the byte forms Windows-1251, UTF-8 and UTF-16, and guesses
 * which form a file's bytes use. Windows-1251 goes through two tables built once through iconv.
 * TextEncodingProbe checks UTF-8 well-formedness across any number of feed() calls and keeps the
 * first three bytes for byte order marks. decodeFileText and fileTextAsCp1251 chain detection,
 * skipping the mark and conversion.
 */
#include "platform/Codec1251.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <unordered_map>

namespace scada {

namespace {

// The code page is single-byte: one decode table built once through iconv, and its inverse, make both directions
// a table look-up (the panels convert hundreds of texts three times a second).
struct Tables {
    // Each byte maps to one UTF-16 unit; U+FFFD stands where iconv failed or did not yield exactly
    // one unit.
    std::array<char16_t, 256> decode{};
    // Holds only bytes that decoded; emplace keeps the first byte if two ever decode to the same
    // character.
    std::unordered_map<char16_t, char> encode;

    Tables()
    {
        // If the converter cannot be opened, every entry stays U+FFFD and encode stays empty, so
        // every character at or above 0x80 later becomes '?'.
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[4] = {};
            char *pin = &in;
            char *pout = out;
            size_t inLeft = 1, outLeft = sizeof out;
            char16_t ch = 0xFFFD;
            // outLeft == 2 means exactly two of the four output bytes were written: a single
            // little-endian unit.
            if (cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1)
                && outLeft == 2)
                ch = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
            decode[b] = ch;
            if (ch != 0xFFFD)
                encode.emplace(ch, static_cast<char>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

// A function-local static is built on first use, and C++ makes that initialisation thread-safe.
const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString fromCp1251(QByteArrayView bytes)
{
    const auto &t = tables();
    // A single-byte code page gives one QChar per byte, and every byte has an entry, so decoding
    // cannot fail.
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *d = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(t.decode[static_cast<unsigned char>(bytes[i])]);
    return s;
}

QByteArray toCp1251(QStringView text, bool *ok)
{
    const auto &t = tables();
    QByteArray out(text.size(), Qt::Uninitialized);
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Below 0x80 this code page matches ASCII, so those characters skip the map look-up.
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
            continue;
        }
        auto it = t.encode.find(c);
        if (it == t.encode.end()) {
            // The output keeps one byte per UTF-16 unit, so a surrogate pair becomes two '?' and
            // clears *ok.
            out[i] = '?';
            all = false;
        } else {
            out[i] = it->second;
        }
    }
    if (ok)
        *ok = all;
    return out;
}

bool fitsCp1251(QStringView text)
{
    bool ok = true;
    toCp1251(text, &ok);
    return ok;
}

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

constexpr char kUtf16LeBom[] = "\xFF\xFE";
constexpr char kUtf16BeBom[] = "\xFE\xFF";

QString fromUtf16Bytes(QByteArrayView bytes, bool bigEndian)
{
    // A trailing odd byte is dropped by the division.
    QString s(bytes.size() / 2, Qt::Uninitialized);
    QChar *d = s.data();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < s.size(); ++i, p += 2)
        d[i] = QChar(char16_t(bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8)));
    return s;
}

QByteArray toUtf16Bytes(QStringView text, bool bigEndian)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *d = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *d++ = char(bigEndian ? u >> 8 : u & 0xFF);
        *d++ = char(bigEndian ? u & 0xFF : u >> 8);
    }
    return out;
}

} // namespace

TextEncoding detectTextEncoding(QByteArrayView bytes)
{
    TextEncodingProbe probe;
    probe.feed(bytes);
    return probe.result();
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) with at least one character outside
// ASCII is taken for UTF-8. Windows-1251 text of Russian words never is: its lower-case letters are bytes E0..FF,
// which in UTF-8 lead three- and four-byte forms or are not allowed at all, and two of them stand side by side in
// almost every word.
void TextEncodingProbe::feed(QByteArrayView bytes)
{
    // Only the first three bytes ever fed are kept, even when they arrive over several small
    // feeds.
    if (head_.size() < 3)
        head_ += bytes.first(std::min<qsizetype>(3 - head_.size(), bytes.size()));
    // more_, lo_ and hi_ persist between calls, so a character split across two chunks is still
    // checked whole; scanning stops at the first fault.
    for (qsizetype i = 0; i < bytes.size() && valid_; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (more_ > 0) {
            // Only the first continuation byte has a narrowed range (set for E0, ED, F0, F4),
            // rejecting overlong forms, surrogates and code points above U+10FFFF; later ones
            // allow 80..BF.
            valid_ = c >= lo_ && c <= hi_;
            lo_ = 0x80;
            hi_ = 0xBF;
            --more_;
            continue;
        }
        if (c < 0x80)
            continue;
        beyond_ = true;
        // C0, C1, F5..FF and a stray continuation byte all fall to the else branch. For bytes E4
        // E0, E4 asks for a continuation in 80..BF and E0 fails it.
        if (c >= 0xC2 && c <= 0xDF) {
            more_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more_ = 2;
            lo_ = c == 0xE0 ? 0xA0 : 0x80;
            hi_ = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more_ = 3;
            lo_ = c == 0xF0 ? 0x90 : 0x80;
            hi_ = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            valid_ = false;
        }
    }
}

TextEncoding TextEncodingProbe::result() const
{
    // A UTF-16 mark first: FF FE and FE FF begin no UTF-8 text, and in Windows-1251 ("яю", "юя") no word.
    if (head_.startsWith(QByteArrayView(kUtf16LeBom, 2)))
        return TextEncoding::Utf16LE;
    if (head_.startsWith(QByteArrayView(kUtf16BeBom, 2)))
        return TextEncoding::Utf16BE;
    // A character cut short at the end is no well-formed UTF-8.
    if (head_.startsWith(QByteArrayView(kUtf8Bom, 3)) || (valid_ && beyond_ && more_ == 0))
        return TextEncoding::Utf8;
    // Reached for invalid bytes, for pure ASCII (read the same either way) and for empty input.
    return TextEncoding::Cp1251;
}

// Counts the mark only when it is really there: UTF-8 recognised by its validity alone gives 0.
qsizetype byteOrderMarkSize(QByteArrayView bytes, TextEncoding e)
{
    switch (e) {
    case TextEncoding::Cp1251:
        return 0;
    case TextEncoding::Utf8:
        return bytes.startsWith(QByteArrayView(kUtf8Bom, 3)) ? 3 : 0;
    case TextEncoding::Utf16LE:
        return bytes.startsWith(QByteArrayView(kUtf16LeBom, 2)) ? 2 : 0;
    case TextEncoding::Utf16BE:
        return bytes.startsWith(QByteArrayView(kUtf16BeBom, 2)) ? 2 : 0;
    }
    // Only reached for a value outside the enumerators.
    return 0;
}

QString decodeText(QByteArrayView bytes, TextEncoding e)
{
    switch (e) {
    case TextEncoding::Cp1251:
        return fromCp1251(bytes);
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return fromUtf16Bytes(bytes, e == TextEncoding::Utf16BE);
    }
    return {};
}

QByteArray encodeText(QStringView text, TextEncoding e, bool *ok)
{
    // Only the Windows-1251 branch can fail; toCp1251 overwrites the flag there.
    if (ok)
        *ok = true;
    switch (e) {
    case TextEncoding::Cp1251:
        return toCp1251(text, ok);
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return toUtf16Bytes(text, e == TextEncoding::Utf16BE);
    }
    return {};
}

QString decodeFileText(QByteArrayView bytes, TextEncoding *encoding)
{
    const TextEncoding e = detectTextEncoding(bytes);
    if (encoding)
        *encoding = e;
    return decodeText(bytes.sliced(byteOrderMarkSize(bytes, e)), e);
}

// unicode is true for every encoding other than Windows-1251.
QString decodeFileText(QByteArrayView bytes, bool *unicode)
{
    TextEncoding e = TextEncoding::Cp1251;
    QString text = decodeFileText(bytes, &e);
    if (unicode)
        *unicode = e != TextEncoding::Cp1251;
    return text;
}

QByteArray fileTextAsCp1251(const QByteArray &bytes, TextEncoding *encoding)
{
    // Text in the system's code page is taken as it is: a project of tens of MiB is not decoded for nothing.
    const TextEncoding e = detectTextEncoding(bytes);
    if (encoding)
        *encoding = e;
    // Returned as is, with no copy or conversion.
    if (e == TextEncoding::Cp1251)
        return bytes;
    // Characters that the code page lacks become '?'; that loss is not reported to the caller.
    return toCp1251(decodeText(QByteArrayView(bytes).sliced(byteOrderMarkSize(bytes, e)), e));
}

QByteArray fileTextAsCp1251(const QByteArray &bytes, bool *unicode)
{
    TextEncoding e = TextEncoding::Cp1251;
    QByteArray text = fileTextAsCp1251(bytes, &e);
    if (unicode)
        *unicode = e != TextEncoding::Cp1251;
    return text;
}

QLatin1String textEncodingName(TextEncoding e)
{
    switch (e) {
    case TextEncoding::Cp1251: return QLatin1String("Windows-1251");
    case TextEncoding::Utf8: return QLatin1String("UTF-8");
    case TextEncoding::Utf16LE:
    // Both byte orders share one name.
    case TextEncoding::Utf16BE: return QLatin1String("UTF-16");
    }
    return QLatin1String("?");
}

QString textEncodingNote(const QString &path, TextEncoding e)
{
    if (e == TextEncoding::Cp1251)
        return {};
    return QStringLiteral("Файл %1 записан в кодировке %2, а не Windows-1251: прочитан как %2.")
        .arg(path, textEncodingName(e));
}

// "a\r\nb\n" gives "a", "b", ""; an empty text gives one empty line, and a lone CR also ends a
// line.
QStringList splitTextLines(QStringView text)
{
    QStringList lines;
    for (qsizetype pos = 0;;) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines << text.mid(pos, end - pos).toString();
        if (end == text.size())
            return lines;
        // CR followed by LF is consumed as one break, advancing two positions.
        pos = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
}

QString utf8FileNote(const QString &path) { return textEncodingNote(path, TextEncoding::Utf8); }

} // namespace scada
