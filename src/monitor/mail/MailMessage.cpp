/*
 * Turns an alarm message into the bytes that go on the wire and checks the operator's address text
 * before it reaches SMTP commands. Header texts and the body are converted to Windows-1251 and
 * Base64 encoded: header texts as RFC 2047 encoded words, the body as 76-character lines. The
 * address parsers reject any entry that could break a header or a command line, and the sender
 * parser reuses the list parser's rules. BuildMailMessage joins the headers, a blank line and the
 * body, all with CR LF line ends.
 */
#include "monitor/mail/MailMessage.h"

#include "platform/Codec1251.h"

#include <QHostAddress>
#include <QRandomGenerator>

#include <algorithm>

namespace scada {

namespace {

const QString kWordStart = QStringLiteral("=?Windows-1251?B?");
const QString kWordEnd = QStringLiteral("?=");
// "=?Windows-1251?B?" and "?=" around the Base64 text, which turns each 3 bytes into 4 characters.
constexpr int kWordOverhead = 19;
// (75 - 19) / 4 * 3 = 42 bytes, whose 56 Base64 characters plus the 19 around them make exactly
// one 75-character word.
constexpr int kBytesPerWord = (kMaxEncodedWord - kWordOverhead) / 4 * 3;
constexpr int kBodyLineChars = 76;

bool isAddressChar(QChar c)
{
    // Printable ASCII except the blank, "<", ">" and ",", so one entry can neither split into two
    // nor close an angle bracket early.
    return c.unicode() > 0x20 && c.unicode() < 0x7F && c != QLatin1Char('<') && c != QLatin1Char('>')
           && c != QLatin1Char(',');
}

QByteArray header(const char *name, const QString &value)
{
    // toLatin1 turns any character outside Latin-1 into "?", so values must already be ASCII or
    // encoded.
    return QByteArray(name) + ": " + value.toLatin1() + "\r\n";
}

QByteArray bodyBase64(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += toCp1251(line) + "\r\n";
    // The whole text is encoded once and only then cut, so every body line but the last holds
    // exactly 76 characters.
    const QByteArray b64 = text.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += kBodyLineChars)
        out += b64.mid(i, kBodyLineChars) + "\r\n";
    return out;
}

// The right side of a msg-id is a dot-atom: labels of letters, digits and "-", separated by single dots.
bool isDotAtomDomain(const QString &d)
{
    if (d.isEmpty())
        return false;
    for (const QString &label : d.split(QLatin1Char('.'))) {
        if (label.isEmpty())
            return false;
        for (QChar c : label)
            if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('-'))))
                return false;
    }
    return true;
}

} // namespace

QString NewMessageId(const QString &senderAddress, const QDateTime &date)
{
    // Without "@", section returns the whole text, which is why the domain is used only when an
    // "@" is present too.
    const QString domain = senderAddress.section(QLatin1Char('@'), -1);
    // 64 random bits, as 16 hexadecimal digits with zero padding, keep two identifiers of the same
    // second apart.
    const quint64 random = QRandomGenerator::system()->generate64();
    return QLatin1Char('<') + date.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.')
           + QString::number(random, 16).rightJustified(16, QLatin1Char('0')) + QLatin1Char('@')
           + (senderAddress.contains(QLatin1Char('@')) && isDotAtomDomain(domain) ? domain : QStringLiteral("localhost"))
           + QLatin1Char('>');
}

QString EncodeMimeHeader(const QString &text)
{
    const QByteArray bytes = toCp1251(text);
    QStringList words;
    // A 100-byte text gives words of 42, 42 and 16 bytes; an empty text gives no words and an
    // empty join.
    for (qsizetype i = 0; i < bytes.size(); i += kBytesPerWord)
        words << kWordStart + QString::fromLatin1(bytes.mid(i, kBytesPerWord).toBase64()) + kWordEnd;
    return words.join(QLatin1Char(' '));
}

QString SenderHeader(const QString &name, const QString &address)
{
    if (name.isEmpty())
        return address;
    return EncodeMimeHeader(name) + QStringLiteral(" <") + address + QLatin1Char('>');
}

bool ParseAddressList(const QString &text, QStringList *addresses, QString *error)
{
    // A line break anywhere would end an SMTP command early, even one that trimming would drop.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        if (error)
            *error = QStringLiteral("Перевод строки в адресе почты: \"%1\"").arg(text.simplified());
        return false;
    }
    QStringList out;
    // "a@x, ,b@y" yields two entries: the blank one is trimmed to nothing and skipped.
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString a = part.trimmed();
        if (a.isEmpty())
            continue;
        const bool clean = std::all_of(a.begin(), a.end(), isAddressChar);
        if (!clean || !a.contains(QLatin1Char('@'))) {
            if (error)
                *error = QStringLiteral("Неверный адрес почты: \"%1\"").arg(a.simplified());
            return false;
        }
        // The first spelling of a repeated address is kept; "A@x" then "a@x" leaves "A@x".
        if (!out.contains(a, Qt::CaseInsensitive))
            out << a;
    }
    *addresses = out;
    return true;
}

bool ParseSenderAddress(const QString &text, QString *address, QString *error)
{
    QStringList list;
    if (!ParseAddressList(text, &list, error))
        return false;
    // An empty or all-blank text parses to zero addresses and is refused here as well.
    if (list.size() != 1) {
        if (error)
            *error = QStringLiteral("Адрес отправителя должен быть один: \"%1\"").arg(text.simplified());
        return false;
    }
    if (address)
        *address = list.first();
    return true;
}

bool ValidSmtpHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    // A colon can only stand in an IPv6 literal, which the URL builder puts in square brackets.
    if (host.contains(QLatin1Char(':')))
        return QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    return std::all_of(host.begin(), host.end(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('.') || c == QLatin1Char('-')
               || c == QLatin1Char('_');
    });
}

QByteArray BuildMailMessage(const MailContent &m)
{
    QByteArray out;
    out += header("From", SenderHeader(m.fromName, m.fromAddress));
    if (!m.to.isEmpty())
        out += header("To", m.to.join(QStringLiteral(", ")));
    if (!m.cc.isEmpty())
        out += header("Cc", m.cc.join(QStringLiteral(", ")));
    if (!m.replyTo.isEmpty())
        out += header("Reply-To", m.replyTo);
    // Several encoded words go on folded lines of their own.
    if (!m.subject.isEmpty())
        out += header("Subject", EncodeMimeHeader(m.subject).replace(QLatin1Char(' '), QStringLiteral("\r\n ")));
    out += header("Date", m.date.toString(Qt::RFC2822Date));
    if (!m.messageId.isEmpty())
        out += header("Message-ID", m.messageId);
    out += "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=windows-1251\r\n"
           "Content-Transfer-Encoding: base64\r\n";
    // The priority is clamped to 0..4 and shifted to X-Priority 1..5: the default 2 gives 3, and
    // -1 gives 1.
    out += "X-Priority: " + QByteArray::number(std::clamp(m.priority, 0, 4) + 1) + "\r\n";
    // The empty line ends the headers; everything after it is the body.
    out += "\r\n";
    out += bodyBase64(m.bodyLines);
    return out;
}

} // namespace scada
