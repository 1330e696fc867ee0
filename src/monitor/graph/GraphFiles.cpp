/*
 * Reads and writes the files of a saved graph. GraphProps keeps key=value pairs in first-set order
 * and round-trips them as Windows-1251 text. SaveGraphFolder and SaveArchiveGraph try every file
 * in turn and collect one error line per failure in a local list, then append it to the caller's,
 * so one unwritable file does not stop the others. ReloadGraphFolder loads properties and
 * annotations, then loads points only when properties loaded or there is no "Plot.cfg", and sets
 * aside what it cannot use so a later save does not overwrite it. GraphFolderName and
 * ListGraphFolders map graph names to "g" folders and back.
 */
#include "monitor/graph/GraphFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "tags/FileTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace scada {

namespace {

QString inFolder(const QString &folder, const char *file)
{
    return QDir(folder).filePath(QString::fromLatin1(file));
}

// A null list means the caller ignores failures. An empty message becomes "?" so that every
// failure still adds a line, which keeps the save functions' isEmpty success test true to what
// happened.
void addError(QStringList *errors, const QString &e)
{
    if (errors)
        errors->append(e.isEmpty() ? QStringLiteral("?") : e);
}

} // namespace

// ---- property list ----------------------------------------------------------------------------------------

QString GraphProps::value(const QString &key) const
{
    // A linear scan over a list capped at kMaxGraphProps on load. A missing key returns an empty
    // string, the same as an empty value; contains tells the two apart.
    for (const Item &i : items_)
        if (i.first == key)
            return i.second;
    return {};
}

bool GraphProps::contains(const QString &key) const
{
    for (const Item &i : items_)
        if (i.first == key)
            return true;
    return false;
}

// An existing key is updated in place and keeps its first position; a new key is appended, so set
// never creates a duplicate.
void GraphProps::set(const QString &key, const QString &value)
{
    for (Item &i : items_)
        if (i.first == key) {
            i.second = value;
            return;
        }
    items_.emplace_back(key, value);
}

// Keys are written as they are, and reading splits at the first "=", so a key holding "=" would
// not come back the same.
QByteArray GraphProps::toBytes() const
{
    QString text;
    for (const Item &i : items_) {
        // A line break inside a value would start a line of its own.
        QString v = i.second;
        v.replace(QLatin1Char('\r'), QLatin1Char(' '));
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += i.first + QLatin1Char('=') + v + QStringLiteral("\r\n");
    }
    return toCp1251(text);
}

// `at` maps each key to its position for constant-time lookup. A repeated key overwrites the
// earlier value in its first position, so the last occurrence wins. Once kMaxGraphProps distinct
// keys are held, further new keys are only counted in `left`, while repeats of held keys still
// update.
GraphProps GraphProps::fromBytes(const QByteArray &bytes, qsizetype *refused)
{
    GraphProps p;
    QHash<QString, size_t> at;
    qsizetype left = 0;
    const auto take = [&](const QString &key, const QString &value) {
        if (const auto found = at.constFind(key); found != at.constEnd()) {
            p.items_[*found].second = value;
        } else if (p.items_.size() < size_t(kMaxGraphProps)) {
            at.insert(key, p.items_.size());
            p.items_.emplace_back(key, value);
        } else {
            ++left;
        }
    };
    // One pass over the lines (CR LF, LF or CR alone); those past what a property list holds are only counted.
    const QString text = decodeFileText(bytes);
    qsizetype lineNo = 0;
    for (qsizetype pos = 0; pos < text.size();) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        // CR LF moves past two characters and any other break past one, so "a=1\r\nb=2" yields the
        // lines "a=1" and "b=2". A trailing break ends the loop without an extra empty line.
        pos = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        // Lines past kMaxGraphPropLines are not parsed; only the non-blank ones count as refused.
        if (++lineNo > kMaxGraphPropLines) {
            left += line.trimmed().isEmpty() ? 0 : 1;
            continue;
        }
        // Keys and values name and describe the graph in the graph list: each is taken up to a caption's length, so
        // that a damaged file cannot hold the list's layout up.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 requires a non-empty key. A line such as "=x" falls to the else branch and
        // becomes the key "=x" with an empty value, as does any line without "=". Neither keys nor
        // values are trimmed.
        if (eq > 0)
            take(line.left(std::min<qsizetype>(eq, kMaxCaptionLength)).toString(),
                 line.mid(eq + 1, kMaxCaptionLength).toString());
        else if (!line.trimmed().isEmpty())
            take(line.left(kMaxCaptionLength).toString(), QString());
    }
    if (refused)
        *refused = left;
    return p;
}

bool GraphProps::save(const QString &path, QString *error) const { return writeFileAtomic(path, toBytes(), error); }

// A read that fails leaves the list as it was. Only a refused read adds a note; other failures
// return false silently. When lines are refused, the list keeps what fit and the call still
// returns true.
bool GraphProps::load(const QString &path, QStringList *notes)
{
    const FileBytes f = ReadFileBytes(path, kSettingsFileCap);
    if (!f.read()) {
        if (notes && f.refused())
            *notes << f.error;
        return false;
    }
    qsizetype refused = 0;
    *this = fromBytes(f.bytes, &refused);
    if (refused > 0 && notes) {
        // A save of the list writes only what was read: the file as it was is kept beside it first.
        QString why;
        const QString kept = KeepDamagedCopy(path, &f.bytes, &why);
        *notes << QStringLiteral("Файл %1: строк свойств больше, чем бывает в списке свойств графика (не больше %2 "
                                 "строк и %3 свойств); прочитано %4 свойств, остальные %5 строк пропущены. %6")
                      .arg(path)
                      .arg(kMaxGraphPropLines)
                      .arg(kMaxGraphProps)
                      .arg(count())
                      .arg(refused)
                      .arg(kept.isEmpty() ? QStringLiteral("Копия файла не сохранена: ") + why
                                          : QStringLiteral("Файл сохранен как ") + kept + QLatin1Char('.'));
    }
    return true;
}

// ---- folder names -----------------------------------------------------------------------------------------

QString GraphFolderName(const QString &graphName, QString *why)
{
    // Control characters are rejected before CorrectFileName runs, so they are reported rather
    // than silently turned into "_".
    for (QChar c : graphName)
        if (c.category() == QChar::Other_Control) {
            if (why)
                *why = QStringLiteral("Название графика содержит управляющие символы.");
            return {};
        }
    QString safe;
    CorrectFileName(graphName, QLatin1Char('_'), safe);
    // The "g" prefix is what ListGraphFolders filters on, so a folder made here is always listed.
    const QString name = QStringLiteral("g") + safe;
    // After the replacement no separator or point is left; this guards the rule itself.
    if (!isPlainFileName(name)) {
        if (why)
            *why = QStringLiteral("Название графика не может быть именем папки.");
        return {};
    }
    return name;
}

// ---- window settings --------------------------------------------------------------------------------------

GraphWindowSettings ReadGraphWindowSettings(const IniFile &ini, const GraphWindowSettings &current)
{
    // `d` supplies the struct's defaults for the position and size keys. Bord is read as an
    // integer with default 1, where any nonzero value means true.
    const GraphWindowSettings d;
    const QString screen = QStringLiteral("SCREEN"), plot = QStringLiteral("PLOT");
    GraphWindowSettings s;
    s.y = ini.readInteger(screen, QStringLiteral("Y"), d.y);
    s.w = ini.readInteger(screen, QStringLiteral("W"), d.w);
    s.h = ini.readInteger(screen, QStringLiteral("H"), d.h);
    s.border = ini.readInteger(screen, QStringLiteral("Bord"), 1) != 0;
    s.hintsCh = ini.readBool(plot, QStringLiteral("HintsCh"), current.hintsCh);
    s.markers = ini.readBool(plot, QStringLiteral("Markers"), current.markers);
    s.interval = ini.readInteger(plot, QStringLiteral("Interval"), d.interval);
    s.x = ini.readInteger(screen, QStringLiteral("X"), d.x);
    return s;
}

void WriteGraphWindowSettings(IniFile &ini, const GraphWindowSettings &s)
{
    const QString screen = QStringLiteral("SCREEN"), plot = QStringLiteral("PLOT");
    ini.writeInteger(screen, QStringLiteral("X"), s.x);
    ini.writeInteger(screen, QStringLiteral("Y"), s.y);
    ini.writeInteger(screen, QStringLiteral("H"), s.h);
    ini.writeInteger(screen, QStringLiteral("W"), s.w);
    // Written as 1 or 0 to match the integer read of Bord.
    ini.writeInteger(screen, QStringLiteral("Bord"), s.border ? 1 : 0);
    ini.writeBool(plot, QStringLiteral("HintsCh"), s.hintsCh);
    ini.writeBool(plot, QStringLiteral("Markers"), s.markers);
    ini.writeInteger(plot, QStringLiteral("Interval"), s.interval);
}

// ---- folders ----------------------------------------------------------------------------------------------

bool ListGraphFolders(const QString &chartFolder, std::vector<GraphFolderInfo> *out)
{
    // `out` must not be null. It is cleared first, so a false return leaves it empty.
    out->clear();
    QDir dir(chartFolder);
    if (!dir.exists() || !dir.isReadable())
        return false;
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &e : entries) {
        if (!e.fileName().startsWith(QLatin1Char('g')))
            continue;
        GraphFolderInfo info;
        info.folder = e.absoluteFilePath();
        // A folder whose "Graph.prm" does not load is still listed, with an empty name and the
        // reason in its notes.
        if (info.props.load(inFolder(info.folder, graphfile::kProps), &info.notes))
            info.name = info.props.value(graphkey::Name);
        out->push_back(std::move(info));
    }
    return true;
}

bool SaveGraphFolder(const GraphSaveRequest &r, const QDateTime &now, QStringList *out)
{
    // With no plot or props, empty props, or a Place that is not an existing directory, the
    // function returns false before any file is written and "Изменен" is not set.
    if (!r.plot || !r.props || r.props->isEmpty())
        return false;
    const QString folder = r.props->value(graphkey::Place);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The time is stamped before "Graph.prm" is written, so the file records this save.
    r.props->set(graphkey::Changed, formatPointTime(now));
    QStringList failed;
    QStringList *errors = &failed;
    QString e;
    if (!r.props->save(inFolder(folder, graphfile::kProps), &e))
        addError(errors, QStringLiteral("%1: %2").arg(inFolder(folder, graphfile::kProps), e));
    // `e` is cleared before each call so that an earlier failure's message cannot carry into the
    // next line.
    if (e.clear(); !saveTrendData(*r.plot, inFolder(folder, graphfile::kData), &e))
        addError(errors, e);
    // The annotations open "Plot.ini"; the window sections follow them in the same file.
    IniFile ini = IniFile::fromBytes(annotationsBytes(*r.plot));
    WriteGraphWindowSettings(ini, r.window);
    if (e.clear(); !writeFileAtomic(inFolder(folder, graphfile::kIni), ini.toBytes(), &e))
        addError(errors, QString::fromLatin1(plotfile::kSavingAnnotations) + e);
    if (e.clear(); !savePlotProperties(*r.plot, inFolder(folder, graphfile::kConfig), &e))
        addError(errors, e);
    // An empty callback means no picture and no error.
    if (r.savePicture) {
        if (e.clear(); !r.savePicture(inFolder(folder, graphfile::kPicture), &e))
            addError(errors, QStringLiteral("%1: %2").arg(inFolder(folder, graphfile::kPicture), e));
    }
    if (out)
        *out += failed;
    return failed.isEmpty();
}

namespace {

// The annotations of "Plot.ini". One that could not be read (a pipe, a device, over its cap) is moved aside, so that
// the save writes a new one; one made by the window's placement alone holds no annotation lines: the plot then has
// none.
void reloadAnnotations(PlotModel &plot, const QString &path, QStringList *errors)
{
    const FileBytes ini = ReadFileBytes(path, kSettingsFileCap);
    if (ini.refused()) {
        QString why;
        const QString aside = MoveUnreadableAside(path, &why);
        addError(errors, QString::fromLatin1(plotfile::kLoadingAnnotations) + ini.error
                             + (aside.isEmpty() ? QStringLiteral("; not kept aside: ") + why
                                                : QStringLiteral("; kept as ") + aside));
        return;
    }
    // A file with no "AnnotationCount" anywhere, such as one holding only window sections, is
    // taken as having no annotations and clears the plot's.
    if (!ini.bytes.contains("AnnotationCount")) {
        plot.clearAnnotations();
        return;
    }
    QString e;
    QStringList notes;
    if (!loadAnnotationsBytes(plot, ini.bytes, &e, &notes))
        addError(errors, e);
    // The path is spliced into each note just after its first strlen(kLoadingAnnotations)
    // characters.
    const qsizetype prefix = qsizetype(qstrlen(plotfile::kLoadingAnnotations));
    for (const QString &n : notes)
        addError(errors, n.left(prefix) + path + QStringLiteral(": ") + n.mid(prefix));
}

} // namespace

bool ReloadGraphFolder(PlotModel &plot, const QString &folder, QStringList *missing, QStringList *errors)
{
    const QString cfg = inFolder(folder, graphfile::kConfig);
    const QString dat = inFolder(folder, graphfile::kData);
    QString e;
    // What the loaders say besides a failure (a bad value kept at its default) is said with the errors.
    QStringList notes;
    bool properties = false;
    // Annotations are reloaded only alongside "Plot.cfg", and `properties` stays false when that
    // file is missing.
    if (PathTaken(cfg)) {
        properties = loadPlotProperties(plot, cfg, &e, &notes);
        if (!properties)
            addError(errors, e);
        reloadAnnotations(plot, inFolder(folder, graphfile::kIni), errors);
    } else if (missing) {
        missing->append(QStringLiteral("Нет файла: ") + cfg);
    }
    if (PathTaken(cfg) && !properties && PathTaken(dat)) {
        // Without the channels the points are of no channel the plot has; a save would replace them.
        QString why;
        const QString kept = KeepDamagedCopy(dat, nullptr, &why);
        addError(errors, QString::fromLatin1(plotfile::kLoadingData) + dat
                             + QStringLiteral(": not loaded without the plot's properties")
                             + (kept.isEmpty() ? QStringLiteral("; not kept aside: ") + why
                                               : QStringLiteral("; kept as ") + kept));
    } else if (PathTaken(dat)) {
        // Points load when "Plot.cfg" is absent or did load; their notes join the others, which
        // are reported after every load error.
        if (e.clear(); !loadTrendData(plot, dat, &e, &notes))
            addError(errors, e);
    } else if (missing) {
        missing->append(QStringLiteral("Нет файла: ") + dat);
    }
    for (const QString &n : notes)
        addError(errors, n);
    return properties;
}

// There are no preconditions here: every file is attempted. "Изменен" and "Каналов" are set before
// ".prm" is written, so that file records them, and ".lst" is written first from the same channel
// list.
bool SaveArchiveGraph(const QString &base, const PlotModel &plot, GraphProps &props, const ListModel &channels,
                      const QDateTime &now, QStringList *out)
{
    QStringList failed;
    QStringList *errors = &failed;
    QString e;
    if (!saveTrendData(plot, base + QStringLiteral(".dat"), &e))
        addError(errors, e);
    if (e.clear(); !saveAnnotations(plot, base + QStringLiteral(".ini"), &e))
        addError(errors, e);
    if (e.clear(); !savePlotProperties(plot, base + QStringLiteral(".cfg"), &e))
        addError(errors, e);
    props.set(graphkey::Changed, formatPointTime(now));
    props.set(graphkey::Channels, QString::number(channels.count()));
    if (e.clear(); !SaveListViewLVF(channels, base + QStringLiteral(".lst"), &e))
        addError(errors, QStringLiteral("%1.lst: %2").arg(base, e));
    if (e.clear(); !props.save(base + QStringLiteral(".prm"), &e))
        addError(errors, QStringLiteral("%1.prm: %2").arg(base, e));
    if (out)
        *out += failed;
    return failed.isEmpty();
}

} // namespace scada
