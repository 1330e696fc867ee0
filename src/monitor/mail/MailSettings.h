#pragma once
// The notifier's settings and their file "Mail.ini" in the INI folder. The file holds the SMTP password, so it is
// always written whole and readable by its owner only.
#include <QString>

namespace scada {

inline constexpr int kDefaultSmtpPort = 25;
inline constexpr int kMaxTcpPort = 65535;
inline constexpr char kMailIniName[] = "Mail.ini";
// The connection's protection (`cbxSecurity`), stored in "Mail.ini" by its number: 0 plain, 1 to 4 TLS from the
// start of the connection. The four keep their captions "SSL-2", "SSL-3", "SSL авто" and "TLS-1", so that a
// stored number shows as it always has; all four negotiate TLS 1.2 or later.
inline constexpr int kSecurityPlain = 0;
inline constexpr int kSecurityTls = 4;
inline constexpr int kSecurityChoices = 5;
// [Smtp] SMTPAuthenticationType: 0 no login, 1 user name and password.
inline constexpr int kAuthTypeChoices = 2;

// The mail globals, as the settings file and the OK buttons leave them.
struct MailSettings {
    QString MailServerName = QStringLiteral("smtp.example.com");
    int MailServerPort = kDefaultSmtpPort;
    QString MailServerUser = QStringLiteral("your_login");
    QString MailServerPassword = QStringLiteral("smtp_secret_k");
    int MailAuthType = 0; // 0 no login, 1 user name and password
    int MailSecurity = kSecurityTls; // [Smtp] Security
    QString MailFromName;
    QString MailToEmail;
    QString MailCopyEmail;
    QString MailPersonalEmail = QStringLiteral("scada@example.com");
    QString MailSubject = QStringLiteral("Mail TEST SCADA Message");
    // [Smtp] CAFile: an extra certificate authority (PEM) trusted beside the system's; the window never writes it.
    QString MailCAFile;

    bool operator==(const MailSettings &) const = default;
};

// What the window's two settings pages hold when OK is pressed; the port as typed.
struct MailSettingsInput {
    QString ServerName;
    QString ServerPort;
    QString ServerUser;
    QString ServerPassword;
    int AuthType = 0;
    int Security = kSecurityTls;
    QString PersonalEmail;
    QString FromName;
    QString ToEmail;
    QString CopyEmail;
    QString Subject;
};

struct MailSettingsLoad {
    MailSettings settings;
    // Empty, or why a value was not taken (the rest of the file is read all the same).
    QString warning;
};

// Reads the file; a missing file or key gives the defaults, a port that is not 1..65535 gives 25 and a warning, a
// security choice outside 0..4 gives TLS and a warning. A file that cannot be read (not a regular file, too large
// for one of settings, refused by the system), is empty, holds binary data or lacks its [Smtp] or [Email] section
// gives the defaults for what it does not hold, and a warning that says so.
MailSettingsLoad LoadMailSettings(const QString &path);

// Checks the input and writes it, keeping the file's other lines. A file that could not be read or held binary
// data is first kept aside (".bad"). On refusal nothing is written and *error says why. On success *out (when given) holds the new settings, the CA file carried over from `current`.
bool SaveMailSettings(const QString &path, const MailSettingsInput &input, const MailSettings &current,
                      MailSettings *out, QString *error);

// 1..65535 from the text, or nothing.
bool ParsePort(const QString &text, int *port);

} // namespace scada
