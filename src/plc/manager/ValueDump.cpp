#include "plc/manager/ValueDump.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"
#include "plc/manager/MessagePane.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace scada {

namespace {

const QString kRoot = QStringLiteral("RootDump");
const QString kDump = QStringLiteral("Dump");

QByteArray dumpHex4(int v) { return QByteArray::number(v, 16).toUpper().rightJustified(4, '0'); }

// A [Dump] value: hexadecimal digits only (at most eight), else 0. ok false when the number is above FFFF.
uint16_t dumpValue(const QString &text, bool &ok)
{
    ok = true;
    if (text.isEmpty() || text.size() > 8)
        return 0;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return 0;
    const uint v = text.toUInt(nullptr, 16);
    if (v > 0xFFFF) {
        ok = false;
        return 0;
    }
    return static_cast<uint16_t>(v);
}

// Whether a [Dump] key names a word a dump can hold (four hexadecimal digits below kDumpMaxWords): only those are
// kept, so that a file of a million other keys costs no more than its bytes.
bool wordKey(const QString &key)
{
    if (key.size() != 4)
        return false;
    bool ok = false;
    const uint w = key.toUInt(&ok, 16);
    return ok && w < uint(kDumpMaxWords);
}

// The [Dump] section's keys and values, read by the INI rules (names trimmed and compared without case, the first
// section and the first key of a name count, a line ends at CR LF, LF or CR alone), in one pass.
QHash<QString, QString> dumpSection(const QString &text)
{
    QHash<QString, QString> out;
    bool inDump = false, seenDump = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = start;
        while (nl < text.size() && text[nl] != u'\n' && text[nl] != u'\r')
            ++nl;
        const QString t = QStringView(text).mid(start, nl - start).trimmed().toString();
        start = nl + 1;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const bool isDump = t.mid(1, t.size() - 2).trimmed().compare(kDump, Qt::CaseInsensitive) == 0;
            if (inDump)
                return out; // only the first [Dump] section is read
            inDump = isDump && !seenDump;
            seenDump = seenDump || isDump;
            continue;
        }
        if (!inDump || t.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = t.left(eq).trimmed().toUpper();
        if (wordKey(key) && !out.contains(key))
            out.insert(key, t.mid(eq + 1).trimmed());
    }
    return out;
}

void copyIntoImage(int slot, const std::vector<uint16_t> &words)
{
    if (!words.empty())
        WriteImageWords(slot, 0, static_cast<int>(words.size()), words.data());
}

} // namespace

QString DumpFolder() { return PathSystem + QStringLiteral("/Save"); }

QByteArray DumpFileBytes(const QString &caption, const QString &netConfig, int slot, const uint16_t *words, int count)
{
    QByteArray out;
    out.reserve(120 + count * 11);
    out += "[RootDump]\r\n  Type=Dump\r\n";
    out += "  Caption=" + toCp1251(caption) + "\r\n";
    out += "  NetConfig=" + toCp1251(netConfig) + "\r\n";
    out += "  DumpN=" + QByteArray::number(slot) + "\r\n";
    out += "  WordCount=" + QByteArray::number(count) + "\r\n";
    out += "[Dump]\r\n";
    for (int w = 0; w < count; ++w)
        out += dumpHex4(w) + '=' + dumpHex4(words[w]) + "\r\n";
    return out;
}

DumpFile ReadDumpFile(const QString &path)
{
    DumpFile f;
    // A pipe, a device or a file over the cap is no dump that could be read.
    const FileBytes file = ReadFileBytes(path, kSettingsFileCap);
    if (!file.read())
        return f;
    f.read = true;
    const QByteArray &bytes = file.bytes;
    const IniFile ini = IniFile::fromBytes(bytes);
    DumpHeader &h = f.header;
    h.Type = ini.readString(kRoot, QStringLiteral("Type"));
    h.Caption = ini.readString(kRoot, QStringLiteral("Caption"));
    h.NetConfig = ini.readString(kRoot, QStringLiteral("NetConfig"));
    h.DumpN = ini.readInteger(kRoot, QStringLiteral("DumpN"), -1);
    h.WordCount = ini.readInteger(kRoot, QStringLiteral("WordCount"), -1);
    if (h.WordCount < 0 || h.WordCount > kDumpMaxWords)
        return f; // refused by every loader; its words are never used
    const QHash<QString, QString> values = dumpSection(fromCp1251(bytes));
    f.words.assign(static_cast<size_t>(h.WordCount), 0);
    for (int w = 0; w < h.WordCount; ++w) {
        const auto it = values.constFind(QString::fromLatin1(dumpHex4(w)));
        if (it == values.constEnd())
            continue;
        bool ok = true;
        f.words[static_cast<size_t>(w)] = dumpValue(*it, ok);
        if (!ok && f.badValue.isEmpty())
            f.badValue = it.key() + QLatin1Char('=') + QuotedForMessage(*it);
    }
    return f;
}

QString DumpRefusal(const DumpFile &f)
{
    if (!f.read)
        return QStringLiteral("файл не читается");
    QString e;
    if (f.header.Type != QLatin1String("Dump"))
        e = QStringLiteral("не является дампом");
    if (f.header.DumpN < 0 || f.header.DumpN >= MaxPLC)
        e += QStringLiteral(", номер дампа превышает разрешенный");
    if (f.header.WordCount > kDumpMaxWords)
        e += QStringLiteral(", данные превышают допустимый размер дампа");
    // A dump without a word count, or with a value no image word can hold, is refused rather than half loaded.
    if (f.header.WordCount < 0)
        e += QStringLiteral(", размер дампа не указан");
    if (!f.badValue.isEmpty())
        e += QStringLiteral(", значение вне слова: ") + f.badValue;
    return e;
}

bool SaveDump(const QString &path, const QString &caption, const QString &netConfig, int slot, QString *error,
              const DumpProgress &progress)
{
    SetLastProc("SaveDump");
    if (slot < 0 || slot >= MaxPLC)
        return false;
    QFileInfo fi(path);
    const QString target = fi.dir().filePath(fi.completeBaseName() + QLatin1String(kDumpExtension));
    // The image holds 2000 words: a station configured larger is saved up to the image's end.
    const int count = std::clamp(PLCNet[static_cast<size_t>(slot)].Count, 0, kDumpMaxWords);
    std::vector<uint16_t> words(static_cast<size_t>(count));
    if (count > 0)
        ReadImageWords(slot, 0, count, words.data());
    if (QFileInfo::exists(target)) {
        // Through a link the file it leads to is kept, beside itself: the link stays for the new file.
        const QFileInfo real(SaveTargetPath(target));
        const QString backup = real.dir().filePath(real.completeBaseName() + QLatin1String(kDumpBackupExtension));
        if (!real.filePath().isEmpty() && !QFileInfo::exists(backup))
            QFile::rename(real.filePath(), backup);
    }
    if (progress)
        progress(count > 0 ? count - 1 : 0);
    const bool ok = writeFileAtomic(target, DumpFileBytes(caption, netConfig, slot, words.data(), count), error);
    if (progress)
        progress(-1);
    return ok;
}

bool LoadDumpInteractive(const QString &path, const DumpPageState &page, const DumpProgress &progress)
{
    SetLastProc("LoadDumpInteractive");
    Prompts &p = Prompts::instance();
    const DumpFile f = ReadDumpFile(path);
    const DumpHeader &h = f.header;
    auto stop = [&p](const QString &text) {
        p.message(PromptKind::Warning, text, {}, Yes);
        return false;
    };
    auto ask = [&p](const QString &text) { return p.message(PromptKind::Warning, text, {}, Yes | No) == Yes; };
    if (!f.read || h.Type != QLatin1String("Dump"))
        return stop(QStringLiteral("  Структура файла не соответствует образу дампа.  "));
    if (h.Caption != page.stationText
        && !ask(QStringLiteral("  Имя дампа ( ") + h.Caption + QStringLiteral(" ) не соответствует текущему ( ")
                + page.stationText + QStringLiteral(" ). Продолжить? ")))
        return false;
    if (h.NetConfig != page.netConfig
        && !ask(QStringLiteral("  Конфигурация сети ( ") + h.NetConfig
                + QStringLiteral(" ) не соответствует текущей ( ") + page.netConfig + QStringLiteral(" ). Продолжить? ")))
        return false;
    if (h.DumpN != page.slot
        && !ask(QStringLiteral("  Номер дампа ( ") + QString::number(h.DumpN) + QStringLiteral(" ) не соответствует текущему ( ")
                + QString::number(page.slot) + QStringLiteral(" ). Продолжить? ")))
        return false;
    if (h.DumpN < 0 || h.DumpN >= MaxPLC)
        return stop(QStringLiteral("  Номер дампа ( ") + QString::number(h.DumpN) + QStringLiteral(" ) не допустим.  "));
    if (h.WordCount > kDumpMaxWords || h.WordCount < 0)
        return stop(QStringLiteral("  Размер дампа ( ") + QString::number(h.WordCount) + QStringLiteral(" ) не допустим.  "));
    if (!f.badValue.isEmpty())
        return stop(QStringLiteral("  Значение в дампе ( ") + f.badValue + QStringLiteral(" ) не допустимо.  "));
    if (!ask(QStringLiteral("  Заменить текущие данные дампа?  ")))
        return false;
    if (progress)
        progress(h.WordCount > 0 ? h.WordCount - 1 : 0);
    copyIntoImage(h.DumpN, f.words);
    if (progress)
        progress(-1);
    return true;
}

int LoadDemoDumps(MessagePane &pane)
{
    SetLastProc("LoadDemoDumps");
    if (!DemoMode || PathSystem.isEmpty())
        return 0;
    const QString folder = DumpFolder();
    pane.add(QStringLiteral("Загрузка файлов дампов: ") + folder + QLatin1Char('/'));
    QDir dir(folder);
    // Any attributes (hidden files too); the extension matched without regard to case; ascending name order.
    QStringList all = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const QString &n) { return !n.endsWith(QLatin1String(kDumpExtension), Qt::CaseInsensitive); }),
              all.end());
    std::sort(all.begin(), all.end());
    if (all.isEmpty()) {
        pane.add(QStringLiteral("Нет файлов ") + folder + QLatin1Char('/') + QStringLiteral("*.dmp"));
        return 0;
    }
    int loaded = 0;
    for (const QString &name : all) {
        const DumpFile f = ReadDumpFile(dir.filePath(name));
        const QString refusal = DumpRefusal(f);
        if (!refusal.isEmpty()) {
            pane.add(name + QStringLiteral("  ") + f.header.Caption + QStringLiteral(": не загружен! ") + refusal);
            continue;
        }
        copyIntoImage(f.header.DumpN, f.words);
        pane.add(name + QStringLiteral("  ") + f.header.Caption + QStringLiteral(" Dump:") + QString::number(f.header.DumpN)
                 + QStringLiteral(" [0..") + QString::number(f.header.WordCount - 1) + QStringLiteral("] ")
                 + QStringLiteral(": загружен"));
        ++loaded;
    }
    return loaded;
}

} // namespace scada
