#pragma once
// The operator list "Admin.sys": who may log in, with which password and at which access level.
//
// The file holds, per operator, a name, a salted PBKDF2-SHA256 key of the password and a level, as lines of
// Windows-1251 text ended by CR LF, written atomically with mode 0600:
//     Format=2
//     Count=n
//     0.N=Оператор / 0.H=Пароль / 0.D=Допуск        (the title row)
//     r.N=name / r.H=pbkdf2-sha256:... / r.D=level    (r = 1 ... n)
// Files of older installations hold the same rows with the password in clear ("r.P="), every line scrambled
// into hexadecimal digits; they are read and written back in the form above on the next save.
#include "plc/login/PasswordHash.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace scada {

inline const QString kAdministratorName = QStringLiteral("Администратор");
inline constexpr int kAdministratorLevel = 5;
// A count above this is damage, not a list: nobody types in a thousand operators.
inline constexpr int kMaxOperators = 1000;

struct OperatorEntry {
    int Number = 0;  // the number shown in the first column; rows are renumbered on save
    QString Name;
    std::optional<PasswordHash> Password; // none: the row can never be logged in with
    QString Level;   // as stored; read as a number, -1 when it is not one

    int levelValue() const;
};

// The scrambling of old operator files. Line L (from 0) of plain Windows-1251 bytes becomes two upper-case hex
// digits per byte c at position p (from 1): ~(c ^ ((L + p) mod 256)).
QByteArray legacyScrambleLine(QByteArrayView plain, int lineNo);
// Unscrambles the lines of an old file; stops before the first empty line or the first pair of digits that is
// not hexadecimal. *stopped tells whether that happened.
QList<QByteArray> legacyUnscramble(const QList<QByteArray> &lines, bool *stopped = nullptr);

// Where "Admin.sys" lies: in PathINI, or in the program's folder when PathINI is empty.
QString adminFilePath();

struct AdminLoadResult {
    enum class Status { Missing, Loaded, Unreadable };
    Status status = Status::Missing;
    bool legacy = false;  // the file was in the old scrambled form
    bool damaged = false; // some of it could not be read; what was read is in the list
    QString error;
};

class OperatorList {
public:
    explicit OperatorList(int iterations = kPasswordIterations) : iterations_(iterations) {}

    AdminLoadResult load(const QString &path);
    // The contents of a file; `status` is Loaded.
    AdminLoadResult loadBytes(const QByteArray &bytes);
    bool save(const QString &path, QString *error = nullptr) const;
    QByteArray toBytes() const;

    const std::vector<OperatorEntry> &entries() const { return rows_; }
    std::vector<OperatorEntry> &entries() { return rows_; }
    int size() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    void clear() { rows_.clear(); }

    // The first row, in order, whose password is the text; -1 when none (empty or non-numeric text never matches).
    int findByPassword(QStringView password) const;
    // Whether a row other than `exceptRow` carries the password.
    bool passwordInUse(QStringView password, int exceptRow = -1) const;
    int findByName(const QString &name) const;

    // Work factor of the passwords set through this list.
    int iterations() const { return iterations_; }
    std::optional<PasswordHash> hash(QStringView password) const { return PasswordHash::make(password, iterations_); }

private:
    AdminLoadResult loadPlain(const QList<QByteArray> &lines, bool legacy);

    std::vector<OperatorEntry> rows_;
    int iterations_;
};

} // namespace scada
