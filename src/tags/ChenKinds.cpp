#include "tags/ChenKinds.h"

namespace scada {

namespace {

// The text without leading and trailing white space. Kinds hardly ever have any, and most end in Cyrillic letters,
// for which QChar::isSpace takes its slow path; those ends are settled here first.
QStringView trimmedKind(QStringView s)
{
    auto plain = [](QChar ch) {
        const char16_t u = ch.unicode();
        return (u > 0x20 && u < 0x7f) || (u >= 0x400 && u <= 0x4ff);
    };
    if (s.isEmpty() || (plain(s.front()) && plain(s.back())))
        return s;
    return s.trimmed();
}

// `word` is written with its Latin letters in capitals.
bool latinAnyCaseEqual(QStringView s, QStringView word)
{
    if (s.size() != word.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char16_t ch = s[i].unicode();
        if (ch >= u'a' && ch <= u'z')
            ch = static_cast<char16_t>(ch - 32);
        if (ch != word[i].unicode())
            return false;
    }
    return true;
}

} // namespace

bool MatchesExactly(QStringView text, std::span<const QStringView> words)
{
    for (QStringView w : words)
        if (text == w)
            return true;
    return false;
}

// Without building a new string: the record's kind tests run for every shown channel three times a second.
bool MatchesAnyCase(QStringView text, std::span<const QStringView> words)
{
    const QStringView t = trimmedKind(text);
    // Texts of different lengths never compare equal (the fold is one UTF-16 unit for one): most words are
    // passed over without a look at their letters.
    for (QStringView w : words)
        if (t.size() == w.size() && t.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool MatchesLatinAnyCase(QStringView text, std::span<const QStringView> words)
{
    const QStringView t = trimmedKind(text);
    for (QStringView w : words)
        if (latinAnyCaseEqual(t, w))
            return true;
    return false;
}

ChenValueForm ValueFormOf(QStringView kind)
{
    static constexpr struct {
        ChenValueForm form;
        std::span<const QStringView> words;
    } forms[] = {
        {ChenValueForm::Word, kWordFormWords},
        {ChenValueForm::Direct, kDirectFormWords},
        {ChenValueForm::Hex, kHexFormWords},
        {ChenValueForm::PercentOf4000, kPercentOf4000FormWords},
        {ChenValueForm::PercentOfFFFF, kPercentOfFFFFFormWords},
    };
    for (const auto &f : forms)
        if (MatchesAnyCase(kind, f.words))
            return f.form;
    return ChenValueForm::Plain;
}

bool D_Chen(const QString &kind)
{
    return MatchesExactly(kind, kProjectBitKinds) || MatchesAnyCase(kind, kCommandWords)
           || MatchesAnyCase(kind, kFlagWords);
}

} // namespace scada
