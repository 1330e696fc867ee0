#include "entries.h"

#include "platform/IniFile.h"
#include "tags/ListView.h"
#include "tags/TextTools.h"

#include <QByteArray>

using namespace scada;

namespace scada::fuzz {
namespace {
// Walks a whole line the way the engine and the interpreter do; each call must stay inside the line and a
// tokenizer must never loop without moving or returning a final token.
template <typename Tokenizer>
int walk(const uint8_t *data, size_t size, Tokenizer next)
{
    const QByteArray line(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    int pos = 1;
    QByteArray tok;
    for (int i = 0; i < 2 * static_cast<int>(size) + 4; ++i) {
        const int before = pos;
        next(line, pos, tok);
        if (pos < 1 && !line.isEmpty())
            fault();
        if (pos > line.size() + 1)
            fault();
        if (tok.size() > line.size() + 1)
            fault();
        if (pos == before)
            break;
    }
    return 0;
}
} // namespace

int getWord(const uint8_t *data, size_t size) { return walk(data, size, GetWord); }

int getUndWord(const uint8_t *data, size_t size) { return walk(data, size, GetUndWord); }

int strToAddr(const uint8_t *data, size_t size)
{
    int a, b, c;
    const bool ok = StrToAddr(QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), a, b, c);
    if (ok && (a < 0 || b < 0 || b > 0xFFFF || c < -1 || c > 15))
        fault();
    return 0;
}

int iniReader(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    IniFile ini = IniFile::fromBytes(bytes);
    for (const QString &s : ini.sections())
        for (const QString &k : ini.keys(s)) {
            (void)ini.readString(s, k);
            (void)ini.readInteger(s, k, 0);
        }
    // A rewrite keeps every line's bytes: a file read whole is written back as it was, a damaged one as it was
    // read, which reads back the same.
    const QByteArray written = ini.toBytes();
    if (!ini.damaged() && written != bytes)
        fault();
    if (IniFile::fromBytes(written).toBytes() != written)
        fault();
    // A section the program adds leaves the file's own bytes in front of it, and reads back.
    const QString section = QStringLiteral("FuzzAdded"), key = QStringLiteral("Key");
    if (!ini.damaged() && !ini.sectionExists(section)) {
        ini.writeString(section, key, QStringLiteral("Значение"));
        const QByteArray added = ini.toBytes();
        if (!added.startsWith(bytes) || IniFile::fromBytes(added).readString(section, key) != QStringLiteral("Значение"))
            fault();
    }
    return 0;
}
int lvfReader(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::vector<ListRow> rows;
    const LvfStatus st = ParseLVF(bytes, rows);
    // A refused file yields nothing; what was read came from bytes that were there.
    if (st == LvfStatus::BadSignature && !rows.empty())
        fault();
    if (rows.size() > 0xFFFF || static_cast<qsizetype>(rows.size()) * 8 > bytes.size())
        fault();
    // Rows read whole write back and read again the same.
    QByteArray again;
    std::vector<ListRow> back;
    if (EncodeLVF(rows, again) && (ParseLVF(again, back) != LvfStatus::Loaded || back.size() != rows.size()))
        fault();
    return 0;
}
} // namespace scada::fuzz
