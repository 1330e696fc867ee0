// The alarm e-mail's wire form: RFC 2047 words, addresses, and the whole message.
#include "monitor/mail/MailMessage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace scada;

// Each case pairs a text with the exact encoded words expected for it. The empty text must give an
// empty string, so no words at all.
TEST(MailEncodeMimeHeader, WordsOfWindows1251Base64)
{
    struct Case {
        QString text;
        QString words;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Авария"), QStringLiteral("=?Windows-1251?B?wOLg8Oj/?=")},
        {QStringLiteral("Mail TEST SCADA Message"),
         QStringLiteral("=?Windows-1251?B?TWFpbCBURVNUIFNDQURBIE1lc3NhZ2U=?=")},
        {QStringLiteral("Авария на объекте — контур 1"),
         QStringLiteral("=?Windows-1251?B?wOLg8Oj/IO3gIO7h+uXq8uUglyDq7u3y8/AgMQ==?=")},
        // 43 letters: 42 bytes fill one word of 75 characters, the last byte starts a second one.
        {QString(43, QChar(0x0416)),
         QStringLiteral("=?Windows-1251?B?xsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbG?= "
                        "=?Windows-1251?B?xg==?=")},
    };
    // A full word is 75 characters: the 17-character prefix "=?Windows-1251?B?", 56 base64
    // characters for 42 bytes, and the closing "?=". The loop checks that every word, not just the
    // 43-letter case, keeps within kMaxEncodedWord.
    for (const Case &c : cases) {
        const QString got = EncodeMimeHeader(c.text);
        EXPECT_EQ(got, c.words) << c.text.toStdString();
        // SkipEmptyParts makes the empty case produce no words, so its length loop checks nothing.
        for (const QString &w : got.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_LE(w.size(), kMaxEncodedWord);
    }
}

TEST(MailEncodeMimeHeader, LongSubjectSplitsIntoWordsThatRejoinToTheText)
{
    // The prefix "Авария: " is 8 characters, each one byte in Windows-1251, so 8 + 200 = 208
    // bytes. That is four words of 42 bytes and a fifth of 40.
    const QString subject = QStringLiteral("Авария: ") + QString(200, QChar(0x042F));
    const QStringList words = EncodeMimeHeader(subject).split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 5); // 208 bytes, 42 per word
    QByteArray bytes;
    for (const QString &w : words) {
        ASSERT_TRUE(w.startsWith(QStringLiteral("=?Windows-1251?B?")) && w.endsWith(QStringLiteral("?=")));
        EXPECT_LE(w.size(), kMaxEncodedWord);
        // mid(17, size - 19) keeps only the base64 between the prefix and "?=". Every word holds
        // whole bytes, so the decoded parts rejoin to the text only if no byte is lost or repeated
        // at a boundary.
        bytes += QByteArray::fromBase64(w.mid(17, w.size() - 19).toLatin1());
    }
    EXPECT_EQ(bytes, QByteArray("\xC0\xE2\xE0\xF0\xE8\xFF: ") + QByteArray(200, '\xDF'));
}

// Blank items between commas are skipped. A later address differing only in case is dropped in
// favour of the first spelling. Line breaks, spaces, angle brackets, a missing '@' and non-ASCII
// local parts all fail the whole list.
TEST(MailAddresses, ListsAreTrimmedDeduplicatedAndRefuseInjection)
{
    struct Case {
        QString text;
        bool ok;
        QStringList addresses;
    } cases[] = {
        {QString(), true, {}},
        {QStringLiteral(" , ,"), true, {}},
        {QStringLiteral("op@site.test"), true, {QStringLiteral("op@site.test")}},
        {QStringLiteral(" a@b.test ,, c@d.test,A@B.TEST "), true, {QStringLiteral("a@b.test"), QStringLiteral("c@d.test")}},
        {QStringLiteral("a@b.test\r\nRCPT TO:<x@evil.test>"), false, {}},
        {QStringLiteral("a@b.test\nx@y.test"), false, {}},
        {QStringLiteral("two words@b.test"), false, {}},
        {QStringLiteral("<a@b.test>"), false, {}},
        {QStringLiteral("без-собаки"), false, {}},
        {QStringLiteral("no-at-sign"), false, {}},
        {QStringLiteral("ящик@site.test"), false, {}},
    };
    for (const Case &c : cases) {
        // The list starts non-empty, so a successful parse must replace it, even with an empty
        // list. On failure only a non-empty error is required, not the list's contents.
        QStringList got{QStringLiteral("stale")};
        QString error;
        EXPECT_EQ(ParseAddressList(c.text, &got, &error), c.ok) << c.text.toStdString();
        if (c.ok)
            EXPECT_EQ(got, c.addresses) << c.text.toStdString();
        else
            EXPECT_FALSE(error.isEmpty());
    }
    QString sender;
    // A null error pointer is accepted, and the surrounding spaces are trimmed away.
    EXPECT_TRUE(ParseSenderAddress(QStringLiteral(" scada@site.test "), &sender, nullptr));
    EXPECT_EQ(sender, QStringLiteral("scada@site.test"));
    // A sender must be exactly one address: empty text, a list of two, or a trailing line break is
    // refused.
    for (const char *bad : {"", "a@b.test, c@d.test", "a@b.test\r\n"})
        EXPECT_FALSE(ParseSenderAddress(QString::fromLatin1(bad), &sender, nullptr)) << bad;
}

TEST(MailAddresses, HostsThatCanStandInTheUrl)
{
    // IPv4, names with '-' or '_', and bare IPv6 pass. Each bad entry adds a path, user part,
    // query, space, port, brackets or fragment, and a non-ASCII name fails as well.
    for (const char *good : {"smtp.example.com", "127.0.0.1", "mail-1.site_local", "::1", "fe80::1"})
        EXPECT_TRUE(ValidSmtpHost(QString::fromLatin1(good))) << good;
    for (const char *bad : {"", "evil.test/path", "user@host", "host?x=1", "a b", "host:25", "[::1]", "host#frag"})
        EXPECT_FALSE(ValidSmtpHost(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(ValidSmtpHost(QStringLiteral("почта.рф")));
}

TEST(MailSender, SenderHeaderWithAndWithoutDisplayName)
{
    // Without a display name the header is the bare address. With one, it is the encoded name
    // followed by the address in angle brackets.
    EXPECT_EQ(SenderHeader(QString(), QStringLiteral("scada@site.test")), QStringLiteral("scada@site.test"));
    EXPECT_EQ(SenderHeader(QStringLiteral("Диспетчер СКАДА"), QStringLiteral("scada@site.test")),
              QStringLiteral("=?Windows-1251?B?xOjx7+Xy9+XwINHKwMTA?= <scada@site.test>"));
}

TEST(MailMessageBytes, HeadersThenBase64BodyOfWindows1251Lines)
{
    MailContent m;
    m.fromName = QStringLiteral("Диспетчер СКАДА");
    m.fromAddress = QStringLiteral("scada@site.test");
    m.replyTo = m.fromAddress;
    m.to = QStringList{QStringLiteral("op@site.test")};
    m.cc = QStringList{QStringLiteral("chief@site.test"), QStringLiteral("duty@site.test")};
    m.subject = QStringLiteral("Авария");
    m.bodyLines = QStringList{QStringLiteral("Насос 1"), QStringLiteral("Ж")};
    m.priority = 0;
    // The date and Message-ID are fixed so the bytes can be compared exactly. The Date header
    // keeps the +0300 offset as given, and priority 0 is expected to appear as "X-Priority: 1".
    m.date = QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0), Qt::OffsetFromUTC, 3 * 3600);
    m.messageId = QStringLiteral("<20240115090000.00000000deadbeef@site.test>");
    // "Насос 1\r\nЖ\r\n" in Windows-1251 is CD E0 F1 EE F1 20 31 0D 0A C6 0D 0A.
    const QByteArray expected = "From: =?Windows-1251?B?xOjx7+Xy9+XwINHKwMTA?= <scada@site.test>\r\n"
                                "To: op@site.test\r\n"
                                "Cc: chief@site.test, duty@site.test\r\n"
                                "Reply-To: scada@site.test\r\n"
                                "Subject: =?Windows-1251?B?wOLg8Oj/?=\r\n"
                                "Date: 15 Jan 2024 12:00:00 +0300\r\n"
                                "Message-ID: <20240115090000.00000000deadbeef@site.test>\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: text/plain; charset=windows-1251\r\n"
                                "Content-Transfer-Encoding: base64\r\n"
                                "X-Priority: 1\r\n"
                                "\r\n"
                                "zeDx7vEgMQ0Kxg0K\r\n";
    EXPECT_EQ(BuildMailMessage(m), expected);

    // Without copies, display name or subject the headers are left out; a long subject is folded word by word.
    m.cc.clear();
    m.fromName.clear();
    m.subject = QString(43, QChar(0x0416));
    const QByteArray folded = BuildMailMessage(m);
    EXPECT_TRUE(folded.startsWith("From: scada@site.test\r\nTo: op@site.test\r\nReply-To:"));
    EXPECT_FALSE(folded.contains("Cc:"));
    EXPECT_TRUE(folded.contains("Subject: =?Windows-1251?B?xsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbG?=\r\n"
                                " =?Windows-1251?B?xg==?=\r\n"));
}

// RFC 5322 msg-id: the sender's domain on the right when it is a dot-atom, a new random left side every time.
TEST(MailMessageId, DateRandomPartAndTheSendersDomain)
{
    // 12:00 at +0300 is 09:00 UTC, which is why every id is expected to begin with 20240115090000.
    const QDateTime date(QDate(2024, 1, 15), QTime(12, 0, 0), Qt::OffsetFromUTC, 3 * 3600);
    // The left side is the UTC time, a dot and 16 lowercase hex digits. The captured group is the
    // right side.
    const QRegularExpression form(QStringLiteral("^<20240115090000\\.[0-9a-f]{16}@([^<>@\\s]+)>$"));
    struct Case {
        const char *sender, *domain;
    } cases[] = {{"scada@site.test", "site.test"},   {"a@MAIL-1.site.test", "MAIL-1.site.test"},
                 {"a@[127.0.0.1]", "localhost"},     {"a@site..test", "localhost"},
                 {"a@.site.test", "localhost"},      {"a@site.test.", "localhost"},
                 {"no-address", "localhost"},        {"a@сайт.рф", "localhost"}};
    for (const Case &c : cases) {
        const QString id = NewMessageId(QString::fromUtf8(c.sender), date);
        const QRegularExpressionMatch m = form.match(id);
        ASSERT_TRUE(m.hasMatch()) << c.sender << ": " << id.toStdString();
        EXPECT_EQ(m.captured(1), QString::fromUtf8(c.domain)) << c.sender;
    }
    // The same sender and date called twice must still give different ids, so the random part is
    // drawn anew on each call.
    EXPECT_NE(NewMessageId(QStringLiteral("a@site.test"), date), NewMessageId(QStringLiteral("a@site.test"), date));
}
