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
    std::array<char16_t, 256> decode{};
    std::unordered_map<char16_t, char> encode;

    Tables()
    {
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[4] = {};
            char *pin = &in;
            char *pout = out;
            size_t inLeft = 1, outLeft = sizeof out;
            char16_t ch = 0xFFFD;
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

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString fromCp1251(QByteArrayView bytes)
{
    const auto &t = tables();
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
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
            continue;
        }
        auto it = t.encode.find(c);
        if (it == t.encode.end()) {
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

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) with at least one character outside
// ASCII. Windows-1251 text of Russian words never is: its lower-case letters are bytes E0..FF, which in UTF-8 lead
// three- and four-byte forms or are not allowed at all, and two of them stand side by side in almost every word.
bool isUtf8BeyondAscii(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    bool beyond = false;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        beyond = true;
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        if (end - p <= more)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += more + 1;
    }
    return beyond;
}

bool writtenInUtf8(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kUtf8Bom, 3)) || isUtf8BeyondAscii(bytes);
}

QString fromUtf8File(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes.startsWith(QByteArrayView(kUtf8Bom, 3)) ? bytes.sliced(3) : bytes);
}

} // namespace

QString decodeFileText(QByteArrayView bytes, bool *utf8)
{
    const bool isUtf8 = writtenInUtf8(bytes);
    if (utf8)
        *utf8 = isUtf8;
    return isUtf8 ? fromUtf8File(bytes) : fromCp1251(bytes);
}

QByteArray fileTextAsCp1251(const QByteArray &bytes, bool *utf8)
{
    // Text in the system's code page is taken as it is: a project of tens of MiB is not decoded for nothing.
    const bool isUtf8 = writtenInUtf8(bytes);
    if (utf8)
        *utf8 = isUtf8;
    return isUtf8 ? toCp1251(fromUtf8File(bytes)) : bytes;
}

QString utf8FileNote(const QString &path)
{
    return QStringLiteral("Файл %1 записан в кодировке UTF-8, а не Windows-1251: прочитан как UTF-8.").arg(path);
}

} // namespace scada
