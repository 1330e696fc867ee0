/*
 * Derives, stores and checks operator password keys with OpenSSL's PBKDF2-HMAC-SHA256. `make()`
 * draws a fresh salt and derives a key, and `toText()` and `fromText()` convert a hash to and from
 * its colon-separated record. `matches()` derives again from the stored salt and work factor and
 * compares the two keys. `make()` and `matches()` first reject text that `isPasswordText()`
 * refuses, so `derive()` only sees ASCII digits.
 */
#include "plc/login/PasswordHash.h"

#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace scada {

namespace {
const QByteArray kScheme = QByteArrayLiteral("pbkdf2-sha256");

// Both letter cases pass, as `QByteArray::fromHex` accepts both; `toText()` writes lowercase.
bool isHex(QByteArrayView s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}
} // namespace

// Only ASCII '0' to '9' count: "0042" passes, while "" and "123456789" fail.
bool isPasswordText(QStringView text)
{
    if (text.isEmpty() || text.size() > kMaxPasswordDigits)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

PasswordHash::PasswordHash(int iterations, QByteArray salt, QByteArray key)
    : iterations_(iterations), salt_(std::move(salt)), key_(std::move(key))
{
}

QByteArray PasswordHash::derive(QStringView password, const QByteArray &salt, int iterations)
{
    // `toLatin1` loses nothing here because only ASCII digits reach it.
    const QByteArray pass = password.toLatin1(); // digits only, checked by the callers
    QByteArray key(kPasswordKeyBytes, '\0');
    // An OpenSSL failure gives an empty array, which both callers treat as failure.
    if (PKCS5_PBKDF2_HMAC(pass.constData(), static_cast<int>(pass.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kPasswordKeyBytes, reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        return {};
    return key;
}

std::optional<PasswordHash> PasswordHash::make(QStringView password, int iterations)
{
    if (!isPasswordText(password) || iterations < 1 || iterations > kMaxPasswordIterations)
        return std::nullopt;
    QByteArray salt(kPasswordSaltBytes, '\0');
    // A failed random source gives no hash at all rather than an unsalted one.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kPasswordSaltBytes) != 1)
        return std::nullopt;
    QByteArray key = derive(password, salt, iterations);
    if (key.isEmpty())
        return std::nullopt;
    return PasswordHash(iterations, std::move(salt), std::move(key));
}

std::optional<PasswordHash> PasswordHash::fromText(QByteArrayView text)
{
    // There must be exactly four parts, for example "pbkdf2-sha256:100000:" followed by 32 hex
    // digits, ":" and 64 hex digits; one extra colon makes five parts and is rejected.
    const QList<QByteArray> parts = text.toByteArray().split(':');
    if (parts.size() != 4 || parts[0] != kScheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxPasswordIterations)
        return std::nullopt;
    // The lengths are 2 × 16 = 32 and 2 × 32 = 64 characters. The hex check is needed because
    // `QByteArray::fromHex` skips characters that are not hex instead of failing.
    if (parts[2].size() != 2 * kPasswordSaltBytes || parts[3].size() != 2 * kPasswordKeyBytes || !isHex(parts[2])
        || !isHex(parts[3]))
        return std::nullopt;
    return PasswordHash(iterations, QByteArray::fromHex(parts[2]), QByteArray::fromHex(parts[3]));
}

QByteArray PasswordHash::toText() const
{
    // The layout is the one `fromText()` parses, so a stored hash reads back unchanged.
    return kScheme + ':' + QByteArray::number(iterations_) + ':' + salt_.toHex() + ':' + key_.toHex();
}

bool PasswordHash::matches(QStringView password) const
{
    if (!isPasswordText(password))
        return false;
    const QByteArray key = derive(password, salt_, iterations_);
    // Sizes are compared first because `derive()` can return an empty array, and `CRYPTO_memcmp`
    // reads `key.size()` bytes from both buffers.
    return key.size() == key_.size() && CRYPTO_memcmp(key.constData(), key_.constData(), key.size()) == 0;
}

} // namespace scada
