/*
 * Loads and saves the mail notifier's settings in an INI file, first sorting the file as read into
 * missing, text, unreadable, empty or binary. LoadMailSettings builds an IniFile only from text
 * and reads each key against its default. Every problem is gathered into one warning, one problem
 * per line. SaveMailSettings checks the operator's input before touching the disk, then re-reads
 * the file so its other lines survive. It moves a binary or unreadable file aside, writes every
 * key and replaces the file whole with owner-only permissions. It fills *out only after that write
 * succeeds.
 */
#include "monitor/mail/MailSettings.h"

#include "monitor/mail/MailMessage.h"
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace scada {

namespace {

const QString kSmtp = QStringLiteral("Smtp");
const QString kEmail = QStringLiteral("Email");
// A settings file of a dozen lines; anything far larger is not one.
constexpr qint64 kMaxMailIniBytes = 64 * 1024;

// The file as read, and what is wrong with it.
struct MailIniRead {
    // The default Missing is left in place only when the read reports the path missing and the
    // path is not a symbolic link.
    enum State { Missing, Text, Unreadable, Empty, NotText } state = Missing;
    QByteArray bytes;
    QString why; // Unreadable: the reason
};

// Control characters have no place in a text of keys and values; a file that holds them was not written as one.
bool looksBinary(const QByteArray &bytes)
{
    // Tab, CR and LF pass, and so do bytes 0x80 and up, so Windows-1251 letters pass. A NUL or an
    // ESC byte makes the file binary, and so does 0x7F.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F;
    });
}

MailIniRead readMailIni(const QString &path)
{
    MailIniRead r;
    // Through the platform's reader: a pipe or a device of its name is never waited on.
    const FileBytes f = ReadFileBytes(path, kMaxMailIniBytes);
    // A dangling symbolic link also reads as missing, but it falls through and is reported as
    // unreadable rather than silently giving the defaults.
    if (f.status == ReadStatus::Missing && !QFileInfo(path).isSymLink())
        return r;
    // Set before the read check, so every return past this point other than Empty, NotText or Text
    // reports Unreadable.
    r.state = MailIniRead::Unreadable;
    if (!f.read()) {
        const bool notAFile = f.status == ReadStatus::Missing || f.status == ReadStatus::NotAFile;
        r.why = notAFile ? QStringLiteral("не является файлом") : f.reason;
        return r;
    }
    r.bytes = f.bytes;
    // Emptiness is tested first, so a file of only spaces and line breaks counts as Empty, not
    // Text.
    r.state = r.bytes.trimmed().isEmpty() ? MailIniRead::Empty
              : looksBinary(r.bytes)      ? MailIniRead::NotText
                                          : MailIniRead::Text;
    return r;
}

// Why the file gives the defaults, or an empty text when it is a settings file with both its sections.
QString fileProblem(const MailIniRead &r, const IniFile &ini)
{
    // A missing file gives an empty text and so no warning, because the defaults are expected
    // then.
    const QString name = QString::fromLatin1(kMailIniName);
    switch (r.state) {
    case MailIniRead::Missing:
        return {};
    case MailIniRead::Unreadable:
        return QStringLiteral("Файл %1 не читается (%2): используются настройки почты по умолчанию.").arg(name, r.why);
    case MailIniRead::Empty:
        return QStringLiteral("Файл %1 пуст: используются настройки почты по умолчанию.").arg(name);
    case MailIniRead::NotText:
        return QStringLiteral("Файл %1 не является текстовым файлом настроек (в нём двоичные данные): используются "
                              "настройки почты по умолчанию.")
            .arg(name);
    case MailIniRead::Text:
        break;
    }
    // When both sections are absent, both reasons share one line, joined by "; ".
    QStringList missing;
    if (!ini.sectionExists(kSmtp))
        missing << QStringLiteral("нет раздела [Smtp] (сервер, порт, вход на сервер)");
    if (!ini.sectionExists(kEmail))
        missing << QStringLiteral("нет раздела [Email] (отправитель, получатели, тема)");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("Файл %1: %2: используются значения по умолчанию.").arg(name, missing.join(QStringLiteral("; ")));
}

void addWarning(QString &warning, const QString &line)
{
    // Starting from "", adding "A" gives "A"; adding "B" then gives "A\nB".
    warning = warning.isEmpty() ? line : warning + QLatin1Char('\n') + line;
}

// A value the file cannot keep as typed: a line break would start a new line of the file, a character without a
// Windows-1251 form would be lost.
QString unstorable(const QString &caption, const QString &value)
{
    // A line break is tested before the code page, so a value that fails both reports the line
    // break.
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        return caption + QStringLiteral(": перевод строки недопустим.");
    if (!fitsCp1251(value))
        return caption + QStringLiteral(": символы вне кодовой страницы Windows-1251.");
    return {};
}

// Returns the first problem found, or an empty text. The order is port, security choice, each
// field's storability in the order of the table, host name, the To list and then the Copy list,
// and last the sender. *port is written only when the port parses.
QString checkInput(const MailSettingsInput &in, int *port)
{
    if (!ParsePort(in.ServerPort, port))
        return QStringLiteral("Порт SMTP сервера должен быть числом от 1 до 65535: \"%1\".").arg(in.ServerPort);
    if (in.Security < kSecurityPlain || in.Security >= kSecurityChoices)
        return QStringLiteral("Не выбрана защита соединения.");
    const std::pair<const char *, const QString *> fields[] = {
        {"SMTP сервер", &in.ServerName},   {"Аккуант на сервере", &in.ServerUser},
        {"Пароль", &in.ServerPassword},    {"Адрес отправителя", &in.PersonalEmail},
        {"От кого", &in.FromName},         {"Кому", &in.ToEmail},
        {"Копия", &in.CopyEmail},          {"Тема письма", &in.Subject},
    };
    for (const auto &[caption, value] : fields)
        if (QString why = unstorable(QString::fromUtf8(caption), *value); !why.isEmpty())
            return why;
    // The host is checked trimmed because it is saved trimmed.
    if (!ValidSmtpHost(in.ServerName.trimmed()))
        return QStringLiteral("Неверное имя SMTP сервера: \"%1\".").arg(in.ServerName);
    QStringList addresses;
    QString error;
    // The address lists are parsed only to learn whether they parse; the parser's error gets a
    // closing full stop.
    for (const QString *list : {&in.ToEmail, &in.CopyEmail})
        if (!ParseAddressList(*list, &addresses, &error))
            return error + QLatin1Char('.');
    if (!ParseSenderAddress(in.PersonalEmail, nullptr, &error))
        return error + QLatin1Char('.');
    return {};
}

} // namespace

// The text is trimmed first, so " 587 " gives 587. "0", "65536" and "abc" return false and leave
// *port untouched.
bool ParsePort(const QString &text, int *port)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 1 || v > kMaxTcpPort)
        return false;
    *port = v;
    return true;
}

MailSettingsLoad LoadMailSettings(const QString &path)
{
    MailSettingsLoad r;
    MailSettings &s = r.settings;
    const MailIniRead file = readMailIni(path);
    // A file in any state other than Text gives an empty IniFile, so every read below falls back
    // to its default.
    const IniFile ini = file.state == MailIniRead::Text ? IniFile::fromBytes(file.bytes) : IniFile();
    r.warning = fileProblem(file, ini);
    // When the IniFile read the bytes as UTF-8, the note from utf8FileNote is added as one more
    // warning line.
    if (ini.readAsUtf8())
        addWarning(r.warning, utf8FileNote(path));
    // Each default passed here is the struct's own initial value, so a missing key leaves that
    // field as constructed.
    s.MailServerName = ini.readString(kSmtp, QStringLiteral("ServerName"), s.MailServerName);
    // The port is read as text so that a bad value can be quoted. When ParsePort fails,
    // MailServerPort keeps its initial 25.
    const QString port = ini.readString(kSmtp, QStringLiteral("ServerPort"), QString::number(kDefaultSmtpPort));
    if (!ParsePort(port, &s.MailServerPort))
        addWarning(r.warning, QStringLiteral("Файл %1: порт SMTP сервера \"%2\" неверен (допустимо 1..65535), "
                                   "используется порт %3.")
                        .arg(QString::fromLatin1(kMailIniName), port)
                        .arg(kDefaultSmtpPort));
    s.MailServerUser = ini.readString(kSmtp, QStringLiteral("ServerUser"), s.MailServerUser);
    s.MailServerPassword = ini.readString(kSmtp, QStringLiteral("ServerPassword"), s.MailServerPassword);
    // Taken as stored, with no range check.
    s.MailAuthType = ini.readInteger(kSmtp, QStringLiteral("SMTPAuthenticationType"), 0);
    const QString security = ini.readString(kSmtp, QStringLiteral("Security"), QString::number(kSecurityTls));
    bool numeric = false;
    // "9" is numeric but outside 0..4, and "abc" is not numeric. Both give a warning and leave
    // MailSecurity at kSecurityTls from the struct's initializer.
    const int choice = security.trimmed().toInt(&numeric);
    if (numeric && choice >= kSecurityPlain && choice < kSecurityChoices) {
        s.MailSecurity = choice;
    } else {
        const QString why = QStringLiteral("Файл %1: защита соединения \"%2\" неверна (допустимо 0..%3), "
                                           "используется шифрование.")
                                .arg(QString::fromLatin1(kMailIniName), security)
                                .arg(kSecurityChoices - 1);
        addWarning(r.warning, why);
    }
    // These four keys default to an empty text.
    s.MailCAFile = ini.readString(kSmtp, QStringLiteral("CAFile"));
    s.MailFromName = ini.readString(kEmail, QStringLiteral("FromName"));
    s.MailToEmail = ini.readString(kEmail, QStringLiteral("ToEmail"));
    s.MailCopyEmail = ini.readString(kEmail, QStringLiteral("CopyEmail"));
    s.MailPersonalEmail = ini.readString(kEmail, QStringLiteral("PersonalEmail"), s.MailPersonalEmail);
    s.MailSubject = ini.readString(kEmail, QStringLiteral("Subject"), s.MailSubject);
    return r;
}

bool SaveMailSettings(const QString &path, const MailSettingsInput &in, const MailSettings &current,
                      MailSettings *out, QString *error)
{
    int port = 0;
    if (QString why = checkInput(in, &port); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    // A file that was not one of settings is kept aside, not carried over line by line or refused for good.
    const MailIniRead file = readMailIni(path);
    IniFile ini = file.state == MailIniRead::Text ? IniFile::fromBytes(file.bytes) : IniFile();
    QString aside;
    QString asideError;
    // Only a binary or an unreadable file is put aside; an empty file is simply written over.
    if (file.state == MailIniRead::NotText) {
        aside = KeepDamagedCopy(path, &file.bytes, &asideError);
        // It may hold the password as the file did.
        if (!aside.isEmpty())
            QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    else if (file.state == MailIniRead::Unreadable)
        aside = MoveUnreadableAside(path, &asideError);
    // If the old file could not be put aside, nothing is written, so its contents are not lost by
    // the replacement.
    if ((file.state == MailIniRead::NotText || file.state == MailIniRead::Unreadable) && aside.isEmpty()) {
        if (error)
            *error = QStringLiteral("прежний файл %1 не сохранён в стороне: %2").arg(path, asideError);
        return false;
    }
    // The server name is stored trimmed and the port normalized, so " 0587 " is stored as "587".
    // The other values are stored as typed.
    ini.writeString(kSmtp, QStringLiteral("ServerName"), in.ServerName.trimmed());
    ini.writeString(kSmtp, QStringLiteral("ServerPort"), QString::number(port));
    ini.writeString(kSmtp, QStringLiteral("ServerUser"), in.ServerUser);
    ini.writeString(kSmtp, QStringLiteral("ServerPassword"), in.ServerPassword);
    ini.writeInteger(kSmtp, QStringLiteral("SMTPAuthenticationType"), in.AuthType);
    ini.writeInteger(kSmtp, QStringLiteral("Security"), in.Security);
    ini.writeString(kEmail, QStringLiteral("PersonalEmail"), in.PersonalEmail);
    ini.writeString(kEmail, QStringLiteral("FromName"), in.FromName);
    ini.writeString(kEmail, QStringLiteral("ToEmail"), in.ToEmail);
    ini.writeString(kEmail, QStringLiteral("CopyEmail"), in.CopyEmail);
    ini.writeString(kEmail, QStringLiteral("Subject"), in.Subject);
    AtomicWriteOptions options;
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // On failure, *error comes from writeFileAtomic.
    if (!writeFileAtomic(path, ini.toBytes(), error, options))
        return false;
    if (out) {
        *out = current;
        out->MailServerName = in.ServerName.trimmed();
        out->MailServerPort = port;
        out->MailServerUser = in.ServerUser;
        out->MailServerPassword = in.ServerPassword;
        out->MailAuthType = in.AuthType;
        out->MailSecurity = in.Security;
        out->MailPersonalEmail = in.PersonalEmail;
        out->MailFromName = in.FromName;
        out->MailToEmail = in.ToEmail;
        out->MailCopyEmail = in.CopyEmail;
        out->MailSubject = in.Subject;
    }
    return true;
}

} // namespace scada
