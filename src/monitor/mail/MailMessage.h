#pragma once
// The alarm e-mail as it goes on the wire: RFC 2047 header words and a Windows-1251 text body, with the address
// checks that keep operator text out of the SMTP commands.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace scada {

// The longest encoded word RFC 2047 allows.
inline constexpr int kMaxEncodedWord = 75;

// "=?Windows-1251?B?" + Base64 of the text's Windows-1251 bytes + "?=". A text too long for one word becomes
// several words separated by single blanks; an empty text gives an empty result.
QString EncodeMimeHeader(const QString &text);

// The sender as the From header shows it: the encoded display name and the address in angle brackets, or the
// bare address when the name is empty.
QString SenderHeader(const QString &name, const QString &address);

// Splits a "," separated list: blanks trimmed, empty entries skipped, a repeated address (compared without regard
// to case) kept once. False, with *error, for an entry holding a line break, a blank, "<", ">" or a character
// outside ASCII, or one without "@".
bool ParseAddressList(const QString &text, QStringList *addresses, QString *error);

// Exactly one address by the same rules.
bool ParseSenderAddress(const QString &text, QString *address, QString *error);

// A host name or address that can stand in an SMTP URL: letters, digits, ".", "-", "_", or an IPv6 address.
bool ValidSmtpHost(const QString &host);

// A new message identifier (RFC 5322 msg-id): "<" + the date and time + "." + 64 random bits in hexadecimal + "@" +
// the sender address's domain + ">", the domain replaced by "localhost" when it cannot stand there.
QString NewMessageId(const QString &senderAddress, const QDateTime &date);

struct MailContent {
    QString fromName;
    QString fromAddress;
    QString replyTo;
    QStringList to;
    QStringList cc;
    QString subject;
    QStringList bodyLines;
    int priority = 2; // 0 highest .. 4 lowest
    QDateTime date;
    QString messageId; // with its angle brackets; no header when empty
};

// The whole message: headers, a blank line and the body in Windows-1251, Base64 encoded; CR LF line ends.
QByteArray BuildMailMessage(const MailContent &m);

} // namespace scada
