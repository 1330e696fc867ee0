// scada-admin: creates the administrator of a site, or gives it a new password.
//
//     scada-admin SITE_FOLDER < password
//
// The password (100 ... 99999999, digits only) is read from the standard input, so that it never shows in a
// process list or a shell history. The operator list "System/INI/Admin.sys" of the site is created when missing;
// the other operators in it are kept, and a list in the old scrambled form is written back hashed.
#include "plc/login/OperatorList.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace scada;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr size_t kMaxInputLine = 256;

int fail(const QString &text)
{
    std::fprintf(stderr, "scada-admin: %s\n", text.toUtf8().constData());
    return kExitError;
}

// One line of the standard input; a terminal does not echo it.
std::string readPassword()
{
    const bool tty = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (tty) {
        std::fprintf(stderr, "Пароль администратора: ");
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line.size() > kMaxInputLine ? std::string() : line;
}

// The same rule as the editor of the operator list, without its silent dropping of leading zeros: what is typed
// here is what the administrator will type at the login.
bool acceptable(const QString &password)
{
    return isPasswordText(password) && !password.startsWith(QLatin1Char('0')) && password.toInt() >= 100;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: scada-admin SITE_FOLDER < password\n"
                             "Creates the operator \"Администратор\" (level 5) of the site, or resets its password.\n");
        return kExitUsage;
    }
    const QString site = QFile::decodeName(argv[1]);
    if (!QFileInfo(site).isDir())
        return fail(QStringLiteral("no site folder %1").arg(site));

    const QString password = QString::fromStdString(readPassword());
    if (!acceptable(password))
        return fail(QStringLiteral("the password must be a number from 100 to 99999999 without leading zeros"));

    const QString ini = findPath(QDir(site).absolutePath(), QStringLiteral("System\\INI"));
    if (!QDir().mkpath(ini))
        return fail(QStringLiteral("cannot create %1").arg(ini));
    const QString path = findPath(ini, QStringLiteral("Admin.sys"));

    OperatorList list;
    const AdminLoadResult loaded = list.load(path);
    if (loaded.status == AdminLoadResult::Status::Unreadable)
        return fail(QStringLiteral("cannot read %1: %2").arg(path, loaded.error));
    if (loaded.damaged)
        return fail(QStringLiteral("%1 is damaged; remove it to start a new list").arg(path));

    int admin = list.findByName(kAdministratorName);
    if (list.passwordInUse(password, admin))
        return fail(QStringLiteral("another operator has this password"));
    const bool created = admin < 0;
    if (created) {
        OperatorEntry e;
        e.Name = kAdministratorName;
        list.entries().insert(list.entries().begin(), e);
        admin = 0;
        for (int i = 0; i < list.size(); ++i)
            list.entries()[static_cast<size_t>(i)].Number = i + 1;
    }
    OperatorEntry &e = list.entries()[static_cast<size_t>(admin)];
    e.Password = list.hash(password);
    e.Level = QString::number(kAdministratorLevel);
    if (!e.Password)
        return fail(QStringLiteral("no random numbers for the salt"));

    QString error;
    if (!list.save(path, &error))
        return fail(error);
    std::printf("%s: %s\n", created ? "administrator created" : "administrator password reset",
                QFile::encodeName(path).constData());
    return kExitOk;
}
