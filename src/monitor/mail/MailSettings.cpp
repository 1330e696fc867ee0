#include "monitor/mail/MailSettings.h"

#include "monitor/mail/MailMessage.h"
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/IniFile.h"

namespace scada {

namespace {

const QString kSmtp = QStringLiteral("Smtp");
const QString kEmail = QStringLiteral("Email");

// A value the file cannot keep as typed: a line break would start a new line of the file, a character without a
// Windows-1251 form would be lost.
QString unstorable(const QString &caption, const QString &value)
{
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        return caption + QStringLiteral(": перевод строки недопустим.");
    if (!fitsCp1251(value))
        return caption + QStringLiteral(": символы вне кодовой страницы Windows-1251.");
    return {};
}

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
    if (!ValidSmtpHost(in.ServerName.trimmed()))
        return QStringLiteral("Неверное имя SMTP сервера: \"%1\".").arg(in.ServerName);
    QStringList addresses;
    QString error;
    for (const QString *list : {&in.ToEmail, &in.CopyEmail})
        if (!ParseAddressList(*list, &addresses, &error))
            return error + QLatin1Char('.');
    if (!ParseSenderAddress(in.PersonalEmail, nullptr, &error))
        return error + QLatin1Char('.');
    return {};
}

} // namespace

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
    const IniFile ini(path);
    s.MailServerName = ini.readString(kSmtp, QStringLiteral("ServerName"), s.MailServerName);
    const QString port = ini.readString(kSmtp, QStringLiteral("ServerPort"), QString::number(kDefaultSmtpPort));
    if (!ParsePort(port, &s.MailServerPort))
        r.warning = QStringLiteral("Файл %1: порт SMTP сервера \"%2\" неверен (допустимо 1..65535), "
                                   "используется порт %3.")
                        .arg(QString::fromLatin1(kMailIniName), port)
                        .arg(kDefaultSmtpPort);
    s.MailServerUser = ini.readString(kSmtp, QStringLiteral("ServerUser"), s.MailServerUser);
    s.MailServerPassword = ini.readString(kSmtp, QStringLiteral("ServerPassword"), s.MailServerPassword);
    s.MailAuthType = ini.readInteger(kSmtp, QStringLiteral("SMTPAuthenticationType"), 0);
    const QString security = ini.readString(kSmtp, QStringLiteral("Security"), QString::number(kSecurityTls));
    bool numeric = false;
    const int choice = security.trimmed().toInt(&numeric);
    if (numeric && choice >= kSecurityPlain && choice < kSecurityChoices) {
        s.MailSecurity = choice;
    } else {
        const QString why = QStringLiteral("Файл %1: защита соединения \"%2\" неверна (допустимо 0..%3), "
                                           "используется шифрование.")
                                .arg(QString::fromLatin1(kMailIniName), security)
                                .arg(kSecurityChoices - 1);
        r.warning = r.warning.isEmpty() ? why : r.warning + QLatin1Char('\n') + why;
    }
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
    IniFile ini(path);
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
