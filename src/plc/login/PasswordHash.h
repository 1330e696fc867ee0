#pragma once
// An operator's password is kept only as a salted PBKDF2-SHA256 key, never as its text.
#include <QByteArray>
#include <QString>
#include <optional>

namespace scada {

// Work factor for new passwords. A verification costs about 20 ms on the site computers, so that checking
// a password against a list of a few dozen operators stays well under a second.
inline constexpr int kPasswordIterations = 100000;
// Stored work factors outside this range are treated as damaged: a huge one would freeze the login.
inline constexpr int kMaxPasswordIterations = 10000000;
inline constexpr int kPasswordSaltBytes = 16;
inline constexpr int kPasswordKeyBytes = 32;
// Passwords are decimal numbers of at most eight digits.
inline constexpr int kMaxPasswordDigits = 8;

// Whether the text can be a password at all: one to eight decimal digits. Anything else never matches.
bool isPasswordText(QStringView text);

class PasswordHash {
public:
    // A new random salt; nullopt when the text is not a password or the random source failed.
    static std::optional<PasswordHash> make(QStringView password, int iterations = kPasswordIterations);
    // "pbkdf2-sha256:ITERATIONS:SALTHEX:KEYHEX"; nullopt when the text is not exactly that.
    static std::optional<PasswordHash> fromText(QByteArrayView text);

    QByteArray toText() const;
    // Compares in constant time; text that is not a password never matches.
    bool matches(QStringView password) const;
    int iterations() const { return iterations_; }

private:
    PasswordHash(int iterations, QByteArray salt, QByteArray key);
    static QByteArray derive(QStringView password, const QByteArray &salt, int iterations);

    int iterations_;
    QByteArray salt_;
    QByteArray key_;
};

} // namespace scada
