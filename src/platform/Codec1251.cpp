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

} // namespace scada
