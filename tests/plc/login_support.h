#pragma once
// Operator file tests: a quick key derivation, the duty operator of the test files, and files compared without
// their keys.
#include <QByteArray>
#include <QString>

namespace scada::test {

// Key derivation rounds of the test files: far fewer than an installation's, so that a test stays quick.
inline constexpr int kFastIterations = 1000;

// The operator (level 2) that the test files hold beside the administrator.
inline const QString kDuty = QStringLiteral("Дежурный");

// The file without its key fields: random salts and keys may hold any run of digits by chance.
inline QByteArray withoutKeys(const QByteArray &bytes)
{
    QByteArray out;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype h = line.indexOf(".H=pbkdf2-sha256:");
        out += (h < 0 ? line : line.left(h)) + '\n';
    }
    return out;
}

} // namespace scada::test
