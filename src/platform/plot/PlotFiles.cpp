#include "platform/plot/PlotFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/Format.h"
#include "platform/OleDate.h"
#include "platform/plot/PlotModel.h"
#include "platform/widgets/BgrColor.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

namespace scada {

namespace {

const QString kEol = QStringLiteral("\r\n");
const QString kAssign = QStringLiteral(" = ");
constexpr int kDigits = 15;
// More objects than any plot of the system has (a trend window holds at most 100 channels); a count beyond it
// is a damaged file, not a reason to build millions of channels.
constexpr int kMaxObjects = 10000;
// Sizes past what the painter draws (plotlimit) are damage.
using plotlimit::kMaxFontSize;
using plotlimit::kMaxLineWidth;
using plotlimit::kMaxMargin;
using plotlimit::kMaxMarkerSize;

// ---- text and values --------------------------------------------------------------------------------------

QStringList splitLines(const QByteArray &bytes, TextEncoding *encoding = nullptr)
{
    QStringList lines = splitTextLines(decodeFileText(bytes, encoding));
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray joinLines(const QStringList &lines)
{
    QString out;
    for (const QString &l : lines)
        out += l + kEol;
    return toCp1251(out);
}

bool readNumber(QString s, double *out)
{
    s = s.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok)
        return false;
    *out = v;
    return true;
}

// The trend data keeps 15 digits, as its format says; settings keep every bit, using 17 digits only where 15
// would not give the same value back.
QString encFloat(double v)
{
    const QString s = formatGeneral(v, kDigits);
    double back = 0;
    return readNumber(s, &back) && back == v ? s : formatGeneral(v, 17);
}
// "NaN" and "Inf" read as numbers, but no range of a plot can be built on them.
bool decFloat(const QString &s, double *out, bool positive = false,
              double hi = std::numeric_limits<double>::max())
{
    double v = 0;
    if (!readNumber(s, &v) || !std::isfinite(v) || (positive && v <= 0) || std::fabs(v) > hi)
        return false;
    *out = v;
    return true;
}
QString encInt(int v) { return QString::number(v); }
bool decInt(const QString &s, int *out, int lo = std::numeric_limits<int>::min(),
            int hi = std::numeric_limits<int>::max())
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}
QString encBool(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
bool decBool(const QString &s, bool *out)
{
    const QString t = s.trimmed();
    if (t == QLatin1String("1") || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        *out = true;
    else if (t == QLatin1String("0") || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        *out = false;
    else
        return false;
    return true;
}
QString encColor(const QColor &c) { return QString::number(bgrFromColor(c)); }
bool decColor(const QString &s, QColor *out)
{
    bool ok = false;
    const uint v = s.trimmed().toUInt(&ok);
    if (!ok || v > 0xFFFFFF)
        return false;
    *out = colorFromBgr(v);
    return true;
}

// Texts keep line breaks as #13 and #10; "#" itself is written #35 so that a text holding "#13" comes back as
// it was.
QString encText(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('#'))
            out += QStringLiteral("#35");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("#13");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("#10");
        else
            out += c;
    }
    return out;
}
bool decText(const QString &s, QString *out)
{
    // A title or a caption; a text past any of them is damage, which would hold the legend's painting up.
    if (s.size() > kMaxCaptionLength)
        return false;
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QStringView rest = QStringView(s).mid(i, 3);
        if (rest == QLatin1String("#13")) {
            r += QLatin1Char('\r');
            i += 2;
        } else if (rest == QLatin1String("#10")) {
            r += QLatin1Char('\n');
            i += 2;
        } else if (rest == QLatin1String("#35")) {
            r += QLatin1Char('#');
            i += 2;
        } else {
            r += s.at(i);
        }
    }
    *out = r;
    return true;
}

// ---- property tables --------------------------------------------------------------------------------------

template <class T>
struct Prop {
    QString name;
    std::function<QString(const T &)> get;
    std::function<bool(T &, const QString &)> set;
};

template <class T>
Prop<T> textP(const char *n, QString T::*m)
{
    return {QString::fromLatin1(n), [m](const T &t) { return encText(t.*m); },
            [m](T &t, const QString &s) { return decText(s, &(t.*m)); }};
}
template <class T>
Prop<T> boolP(const char *n, bool T::*m)
{
    return {QString::fromLatin1(n), [m](const T &t) { return encBool(t.*m); },
            [m](T &t, const QString &s) { return decBool(s, &(t.*m)); }};
}
// An integer within lo..hi: sizes, widths and margins beyond what the plot's dialogs offer are damage.
template <class T>
Prop<T> intP(const char *n, int T::*m, int lo = std::numeric_limits<int>::min(),
             int hi = std::numeric_limits<int>::max())
{
    return {QString::fromLatin1(n), [m](const T &t) { return encInt(t.*m); },
            [m, lo, hi](T &t, const QString &s) { return decInt(s, &(t.*m), lo, hi); }};
}
template <class T>
Prop<T> floatP(const char *n, double T::*m, bool positive = false)
{
    return {QString::fromLatin1(n), [m](const T &t) { return encFloat(t.*m); },
            [m, positive](T &t, const QString &s) { return decFloat(s, &(t.*m), positive); }};
}
// A time of the X axis, or a span of them: within the dates a date-time holds (a plot's range past them has no label
// and no point).
template <class T>
Prop<T> dateP(const char *n, double T::*m, bool span = false)
{
    return {QString::fromLatin1(n), [m](const T &t) { return encFloat(t.*m); },
            [m, span](T &t, const QString &s) {
                return decFloat(s, &(t.*m), span, span ? 2 * kMaxOleDate : kMaxOleDate);
            }};
}
template <class T>
Prop<T> colorP(const char *n, QColor T::*m)
{
    return {QString::fromLatin1(n), [m](const T &t) { return encColor(t.*m); },
            [m](T &t, const QString &s) { return decColor(s, &(t.*m)); }};
}
// An enumeration of `count` values from 0.
template <class T, class E>
Prop<T> enumP(const char *n, E T::*m, int count)
{
    return {QString::fromLatin1(n), [m](const T &t) { return encInt(int(t.*m)); },
            [m, count](T &t, const QString &s) {
                int v = 0;
                if (!decInt(s, &v, 0, count - 1))
                    return false;
                t.*m = E(v);
                return true;
            }};
}
// A font is an object within the object: its properties carry its name as a further prefix.
template <class T>
void fontP(QList<Prop<T>> &out, const char *n, PlotFont T::*m)
{
    const QString prefix = QString::fromLatin1(n) + QLatin1Char('.');
    out.append({prefix + QStringLiteral("Color"), [m](const T &t) { return encColor((t.*m).color); },
                [m](T &t, const QString &s) { return decColor(s, &(t.*m).color); }});
    out.append({prefix + QStringLiteral("Size"), [m](const T &t) { return encInt((t.*m).size); },
                [m](T &t, const QString &s) { return decInt(s, &(t.*m).size, 1, kMaxFontSize); }});
    // The style is a set: bit 0 bold, bit 1 italic.
    out.append({prefix + QStringLiteral("Style"),
                [m](const T &t) { return encInt(((t.*m).bold ? 1 : 0) | ((t.*m).italic ? 2 : 0)); },
                [m](T &t, const QString &s) {
                    int v = 0;
                    if (!decInt(s, &v, 0, 3))
                        return false;
                    (t.*m).bold = v & 1;
                    (t.*m).italic = v & 2;
                    return true;
                }});
}

// Ring size and channel look together, so that one table describes a channel.
struct ChannelProps {
    PlotChannelStyle style;
    int ringBufferSize = PointRing::kDefaultCapacity;
};

const QList<Prop<ChannelProps>> &channelProps()
{
    static const QList<Prop<ChannelProps>> props = [] {
        using S = PlotChannelStyle;
        QList<Prop<S>> s{textP("Name", &S::name),
                         textP("Title", &S::title),
                         colorP("Color", &S::color),
                         intP("TraceLineWidth", &S::lineWidth, 0, kMaxLineWidth),
                         enumP("TraceLineStyle", &S::lineStyle, int(Qt::DashDotDotLine) + 1),
                         boolP("Visible", &S::visible),
                         boolP("VisibleInLegend", &S::visibleInLegend),
                         boolP("MarkersVisible", &S::markersVisible),
                         intP("MarkersSize", &S::markerSize, 1, kMaxMarkerSize),
                         enumP("MarkersStyle", &S::markerStyle, int(MarkerStyle::TriangleDown) + 1),
                         intP("YAxisIndex", &S::yAxis, 0, kMaxObjects - 1)};
        QList<Prop<ChannelProps>> out;
        for (const Prop<S> &p : s)
            out.append({p.name, [g = p.get](const ChannelProps &c) { return g(c.style); },
                        [st = p.set](ChannelProps &c, const QString &v) { return st(c.style, v); }});
        out.append(intP("RingBufferSize", &ChannelProps::ringBufferSize, 1, PointRing::kDefaultCapacity));
        return out;
    }();
    return props;
}

const QList<Prop<PlotXAxis>> &xAxisProps()
{
    static const QList<Prop<PlotXAxis>> props = [] {
        using A = PlotXAxis;
        QList<Prop<A>> p{textP("Title", &A::title),       boolP("TitleVisible", &A::titleVisible),
                         boolP("Visible", &A::visible),   dateP("Min", &A::min),
                         dateP("Span", &A::span, true),   boolP("Tracking", &A::tracking),
                         textP("LabelFormat", &A::labelFormat), colorP("ScaleLinesColor", &A::scaleColor)};
        fontP(p, "LabelsFont", &A::labelsFont);
        return p;
    }();
    return props;
}

const QList<Prop<PlotYAxis>> &yAxisProps()
{
    static const QList<Prop<PlotYAxis>> props = [] {
        using A = PlotYAxis;
        QList<Prop<A>> p{textP("Title", &A::title),
                         textP("Unit", &A::unit),
                         boolP("TitleVisible", &A::titleVisible),
                         boolP("Visible", &A::visible),
                         floatP("Min", &A::min),
                         floatP("Span", &A::span, true),
                         boolP("AutoScale", &A::autoScale),
                         boolP("MasterUIInput", &A::masterInput),
                         intP("TitleMargin", &A::titleMargin, 0, kMaxMargin),
                         intP("LabelsMargin", &A::labelsMargin, 0, kMaxMargin),
                         intP("LabelsMinLength", &A::labelsMinLength, 0, kMaxMargin),
                         colorP("ScaleLinesColor", &A::scaleColor)};
        fontP(p, "TitleFont", &A::titleFont);
        fontP(p, "LabelsFont", &A::labelsFont);
        return p;
    }();
    return props;
}

const QList<Prop<PlotLegend>> &legendProps()
{
    static const QList<Prop<PlotLegend>> props = [] {
        using L = PlotLegend;
        QList<Prop<L>> p{boolP("Visible", &L::visible), colorP("BackGroundColor", &L::backgroundColor)};
        fontP(p, "Font", &L::font);
        return p;
    }();
    return props;
}

struct ToolBarProps {
    bool visible = true;
};
struct TitleProps {
    QString caption;
    PlotFont font;
};

const QList<Prop<ToolBarProps>> &toolBarProps()
{
    static const QList<Prop<ToolBarProps>> props{boolP("Visible", &ToolBarProps::visible)};
    return props;
}

const QList<Prop<TitleProps>> &labelProps()
{
    static const QList<Prop<TitleProps>> props = [] {
        QList<Prop<TitleProps>> p{textP("Caption", &TitleProps::caption)};
        fontP(p, "Font", &TitleProps::font);
        return p;
    }();
    return props;
}

const QList<Prop<PlotBackground>> &dataViewProps()
{
    static const QList<Prop<PlotBackground>> props = [] {
        using B = PlotBackground;
        return QList<Prop<B>>{colorP("BackGroundColor", &B::color),
                              boolP("GradientEnabled", &B::gradient),
                              colorP("GradientStartColor", &B::gradientStart),
                              colorP("GradientStopColor", &B::gradientStop),
                              colorP("GridLinesColor", &B::gridColor),
                              boolP("GridLinesVisible", &B::gridVisible)};
    }();
    return props;
}

const QList<Prop<PlotAnnotation>> &annotationProps()
{
    static const QList<Prop<PlotAnnotation>> props = [] {
        using A = PlotAnnotation;
        return QList<Prop<A>>{enumP("Kind", &A::kind, int(A::Kind::Marker) + 1),
                              floatP("X", &A::x),
                              floatP("Y", &A::y),
                              floatP("X2", &A::x2),
                              floatP("Y2", &A::y2),
                              intP("YAxisIndex", &A::yAxis, 0, kMaxObjects - 1),
                              textP("Text", &A::text),
                              colorP("Color", &A::color),
                              intP("FontSize", &A::fontSize, 1, kMaxFontSize),
                              boolP("Visible", &A::visible)};
    }();
    return props;
}

template <class T>
void writeObject(QStringList &lines, const QString &prefix, const QList<Prop<T>> &props, const T &obj)
{
    for (const Prop<T> &p : props)
        lines << prefix + p.name + kAssign + p.get(obj);
}

// "Key = Value" lines to a table; the value keeps everything after " = " (a text may begin with blanks).
QHash<QString, QString> keyValues(const QStringList &lines)
{
    QHash<QString, QString> out;
    for (const QString &l : lines) {
        const qsizetype at = l.indexOf(kAssign);
        if (at > 0)
            out.insert(l.left(at).trimmed().toLower(), l.mid(at + kAssign.size()));
        else if (l.indexOf(QLatin1Char('=')) > 0) // written without blanks around "="
            out.insert(l.section(QLatin1Char('='), 0, 0).trimmed().toLower(), l.section(QLatin1Char('='), 1));
    }
    return out;
}

// The properties the file gives the object. One bad value keeps that property's default and is said: the rest of
// the object, and of the plot, still loads.
template <class T>
void readObject(const QHash<QString, QString> &kv, const QString &prefix, const QList<Prop<T>> &props, T &obj,
                QStringList &notes)
{
    for (const Prop<T> &p : props) {
        const auto it = kv.constFind((prefix + p.name).toLower());
        if (it == kv.constEnd())
            continue;
        if (!p.set(obj, it.value()))
            notes << QStringLiteral("bad value of %1: \"%2\", the default \"%3\" is kept")
                         .arg(prefix + p.name, QuotedForMessage(it.value()), p.get(obj));
    }
}

// The objects of a kind the file describes ("channel" for Channel0., Channel1., ...): one past the highest number.
int objectsDescribed(const QHash<QString, QString> &kv, const QString &kind)
{
    int count = 0;
    for (auto it = kv.constBegin(); it != kv.constEnd(); ++it) {
        const QString &key = it.key();
        if (!key.startsWith(kind))
            continue;
        const qsizetype dot = key.indexOf(QLatin1Char('.'), kind.size());
        bool ok = false;
        const int n = dot > kind.size() ? QStringView(key).sliced(kind.size(), dot - kind.size()).toInt(&ok) : -1;
        if (ok && n >= 0 && n < kMaxObjects)
            count = std::max(count, n + 1);
    }
    return count;
}

// The count line of a kind; without one, no object. A count that does not read (or is past kMaxObjects) is said,
// and the objects the file describes are read instead.
int readCount(const QHash<QString, QString> &kv, const char *key, const char *kind, QStringList &notes)
{
    const auto it = kv.constFind(QString::fromLatin1(key).toLower());
    if (it == kv.constEnd())
        return 0;
    int n = 0;
    if (decInt(it.value(), &n, 0, kMaxObjects))
        return n;
    n = objectsDescribed(kv, QString::fromLatin1(kind));
    notes << QStringLiteral("bad %1: \"%2\", the %3 described in the file are read")
                 .arg(QString::fromLatin1(key), QuotedForMessage(it.value()))
                 .arg(n);
    return n;
}

bool fail(QString *error, const char *prefix, const QString &why)
{
    if (error)
        *error = QString::fromLatin1(prefix) + why;
    return false;
}

// A file that did not load is kept beside it before a save replaces it: copied when it could be read, moved when not
// (a pipe, a device, a file over its cap, one that cannot be opened). The words that say where it went.
QString keepAside(const QString &path, const FileBytes &file)
{
    QString why;
    const QString kept = file.read() ? KeepDamagedCopy(path, &file.bytes, &why) : MoveUnreadableAside(path, &why);
    return kept.isEmpty() ? QStringLiteral("; not kept aside: ") + why : QStringLiteral("; kept as ") + kept;
}

// A plot file as its loader takes it: the bytes as read, which a copy kept aside keeps whole, and the text, the bytes
// without a crash's tail of NULs (a view of them: no second copy).
struct PlotFileText {
    FileBytes file;
    QByteArray text;
    qsizetype nulTail = 0;
};

QString nulTailNote(qsizetype nuls)
{
    return QStringLiteral("the file ends in %1 NUL bytes (a write cut short), which are skipped").arg(nuls);
}

// Reads a plot file for a loader: false, with the message naming the file, when there is nothing to load (the file
// kept aside when something of its name is there).
bool readPlotFile(const QString &path, qint64 cap, const char *prefix, PlotFileText *out, QString *error)
{
    out->file = ReadFileBytes(path, cap);
    if (out->file.read()) {
        out->nulTail = NulTailLength(out->file.bytes);
        out->text = QByteArray::fromRawData(out->file.bytes.constData(), out->file.bytes.size() - out->nulTail);
        return true;
    }
    if (out->file.status == ReadStatus::Missing)
        return fail(error, prefix, QStringLiteral("no file %1").arg(path));
    return fail(error, prefix, out->file.error + keepAside(path, out->file));
}

// What a loader said of the bytes, said of the file: its name after the message's prefix.
void notesOfFile(const QStringList &notes, const QString &path, const char *prefix, QStringList *out)
{
    if (!out)
        return;
    for (const QString &n : notes)
        *out << QString::fromLatin1(prefix) + path + QStringLiteral(": ") + n;
}

bool writeBytes(const QString &path, const QByteArray &bytes, const char *prefix, QString *error)
{
    QString why;
    if (writeFileAtomic(path, bytes, &why))
        return true;
    return fail(error, prefix, why.isEmpty() ? QStringLiteral("cannot write %1").arg(path) : why);
}

// ---- trend data -------------------------------------------------------------------------------------------

QString cellTitle(const QString &title)
{
    // A TAB or a line break inside a title would shift every column after it.
    QString t = title;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// A number as its text, kept for the next cell: the channels of a trend share their times, and a slow channel
// (a flag, a setpoint) repeats its value for hours.
class NumberCell {
public:
    static constexpr int kRoom = generalMaxChars(kDigits);

    // Copies the whole text buffer, whatever the number's length (a copy of fixed size costs a few moves where one
    // of the exact length is a call): `out` must have kRoom bytes of room.
    char *write(char *out, double v, char sep)
    {
        const auto bits = std::bit_cast<uint64_t>(v);
        if (len_ < 0 || bits != bits_) {
            len_ = int(writeGeneral(text_, v, kDigits, sep) - text_);
            bits_ = bits;
        }
        std::memcpy(out, text_, kRoom);
        return out + len_;
    }

private:
    char text_[kRoom] = {};
    int len_ = -1;
    uint64_t bits_ = 0;
};

// A number cell as read: "." or "," before the fraction, a "+" allowed before the digits.
bool readNumberBytes(QByteArrayView s, double *out)
{
    const char *end = s.data() + s.size();
    const std::from_chars_result direct = std::from_chars(s.data(), end, *out);
    if (direct.ec == std::errc() && direct.ptr == end)
        return true;
    char buf[64];
    if (s.size() >= qsizetype(sizeof buf))
        return readNumber(fromCp1251(s), out);
    qsizetype n = 0;
    for (char c : s)
        buf[n++] = c == ',' ? '.' : c;
    const char *begin = n > 0 && buf[0] == '+' ? buf + 1 : buf;
    const std::from_chars_result r = std::from_chars(begin, buf + n, *out);
    return r.ec == std::errc() && r.ptr == buf + n;
}

QByteArrayView trimmedView(QByteArrayView s)
{
    while (!s.isEmpty() && uchar(s.front()) <= ' ')
        s = s.sliced(1);
    while (!s.isEmpty() && uchar(s.back()) <= ' ')
        s.chop(1);
    return s;
}

bool equalsNoCase(QByteArrayView s, const char *upper)
{
    const qsizetype n = qsizetype(std::strlen(upper));
    if (s.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (std::toupper(uchar(s[i])) != upper[i])
            return false;
    return true;
}

// The lines of a file, CR LF or LF; the empty rest after the last line end is no line.
class ByteLines {
public:
    explicit ByteLines(const QByteArray &bytes) : p_(bytes.constData()), end_(bytes.constData() + bytes.size()) {}
    bool atEnd() const { return p_ >= end_; }
    // The lines not yet taken.
    size_t remaining() const
    {
        size_t n = 0;
        for (const char *p = p_; p < end_; ++n) {
            const void *nl = std::memchr(p, '\n', size_t(end_ - p));
            p = nl ? static_cast<const char *>(nl) + 1 : end_;
        }
        return n;
    }
    QByteArrayView next()
    {
        const char *nl = static_cast<const char *>(std::memchr(p_, '\n', size_t(end_ - p_)));
        const char *stop = nl ? nl : end_;
        QByteArrayView line(p_, stop - p_);
        if (!line.isEmpty() && line.back() == '\r')
            line.chop(1);
        p_ = nl ? nl + 1 : end_;
        return line;
    }

private:
    const char *p_;
    const char *end_;
};

// A damaged file's cell quoted in a message: a short excerpt, its unprintable characters shown as "?".
QString excerpt(QByteArrayView cell)
{
    constexpr qsizetype kMaxExcerpt = 24;
    QString text = fromCp1251(cell.first(std::min(cell.size(), kMaxExcerpt)));
    for (QChar &c : text)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return cell.size() > kMaxExcerpt ? text + QStringLiteral("...") : text;
}

// The points of the channels as read, kept apart until the whole file has been read; then they become the
// channels' storage.
struct ParsedChannel {
    std::vector<double> x, y;
    std::vector<uint8_t> kind;
    bool held = false;     // the plot's channel had points before: a gap at the start is one too
    // The time of the point before (the channel's last one when `held`); none yet: every time is later.
    double lastX = -std::numeric_limits<double>::infinity();
    bool gapOwed = false;  // a cell of the channel did not read: a null point goes before its next point
    bool gapAtX = false;   // at gapX, the time of the cell's row, when that read
    double gapX = 0;
};

// What a trend data file held beyond the points that loaded.
struct TrendDamage {
    int cells = 0;      // cells that gave no point: not a number, NaN, a cell without its pair, missing from a row
    int rows = 0;       // the rows they are in
    int firstLine = 0;
    QString first;      // the first of them as the file has it
    int backwards = 0;  // points earlier than the point before them in their channel
    int firstBackwards = 0;
};

// The powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// One cell of a line as its bytes are walked. A cell in the form the file is written in (an optional "-", digits,
// and digits after "." or ",") whose digits make an integer a double holds exactly, divided by a power of ten a
// double holds exactly, is converted on the way: one correctly rounded division gives the nearest double, as
// from_chars does. Any other cell (blanks, a "+", an exponent, more digits, Null) is left to readNumberBytes.
struct Cell {
    QByteArrayView text; // as the line has it, untrimmed
    double value = 0;
    bool number = false; // `value` holds the cell's number
};

// The digits from `p` on appended to `digits` (wrapping past 19 digits: the caller counts them); returns where
// they end.
const char *takeDigits(const char *p, const char *const end, uint64_t &digits)
{
    while (p < end && unsigned(*p - '0') < 10)
        digits = digits * 10 + unsigned(*p++ - '0');
    return p;
}

// Takes the cell from `p` up to the separator or the line's end; returns where it stops.
const char *scanCell(const char *const p, const char *const end, char sep, Cell &cell)
{
    const char *q = p;
    const bool negative = q < end && *q == '-';
    if (negative)
        ++q;
    uint64_t digits = 0;
    const char *const whole = q;
    q = takeDigits(q, end, digits);
    const qsizetype wholeDigits = q - whole;
    qsizetype fractionDigits = 0;
    bool plain = wholeDigits > 0;
    if (plain && q < end && *q != sep && (*q == '.' || *q == ',')) {
        const char *const fraction = ++q;
        q = takeDigits(q, end, digits);
        fractionDigits = q - fraction;
        plain = fractionDigits > 0;
    }
    // Up to 19 digits fit the integer without wrapping; 2^53 and below are exact as a double.
    if (plain && (q == end || *q == sep) && wholeDigits + fractionDigits <= 19 && digits <= (uint64_t(1) << 53)
        && fractionDigits < qsizetype(std::size(kExactPowersOfTen))) {
        const double v = double(digits) / kExactPowersOfTen[fractionDigits];
        cell = {QByteArrayView(p, q - p), negative ? -v : v, true};
        return q;
    }
    while (q < end && *q != sep)
        ++q;
    cell = {QByteArrayView(p, q - p), 0, false};
    return q;
}

// The lines of the points, each line's X and Y cells taken in one pass; empty cells are kept. A cell that does not
// read (no number, NaN, a cell without its pair, one a short row lacks) gives no point and is counted; its channel
// shows a gap there, a null point before its next point (at the time of the cell's row when that reads).
class TrendLineReader {
public:
    TrendLineReader(char sep, bool sharedX, int channels, size_t rows, qsizetype rowCap,
                    std::vector<ParsedChannel> &out, TrendDamage &damage)
        : sep_(sep), sharedX_(sharedX), channels_(channels), rows_(rows), rowCap_(rowCap), out_(out), damage_(damage)
    {
    }

    void read(QByteArrayView line, int lineNo)
    {
        const int cells = sharedX_ ? channels_ + 1 : 2 * channels_;
        if (channels_ == 0)
            return;
        lineNo_ = lineNo;
        badInRow_ = false;
        if (line.size() > rowCap_) {
            // Longer than any row of these channels can be: damage, not read cell by cell.
            for (int k = 0; k < channels_; ++k)
                owe(out_[size_t(k)], nullptr);
            bad(cells, line);
            return;
        }
        const char *p = line.data();
        const char *const end = p + line.size();
        bool more = true; // the line has another cell
        // The line's next cell; false, the cell left empty, once the line has ended (a row cut short).
        const auto next = [&](Cell &cell, bool isX) {
            if (!more)
                return false;
            // The cells of hidden channels and of shorter trends are empty: nothing to convert.
            const char *const stop = p == end || *p == sep_ ? p
                                     : isX                  ? scanX(p, end, cell)
                                                            : scanCell(p, end, sep_, cell);
            if (stop == p)
                cell.text = QByteArrayView(p, 0); // there, and empty
            more = stop != end;
            p = more ? stop + 1 : end;
            return true;
        };
        if (sharedX_) {
            Cell x;
            const bool xThere = next(x, true);
            // The row's time, counted once when it does not read.
            rowX_ = readX(x, &rowXValue_);
            if (rowX_ == Read::Bad)
                bad(1, textOf(x));
            for (int k = 0; k < channels_; ++k) {
                Cell y;
                const bool yThere = next(y, false);
                take(out_[size_t(k)], x, xThere, y, yThere);
            }
            return;
        }
        for (int k = 0; k < channels_; ++k) {
            Cell x, y;
            const bool xThere = next(x, true);
            const bool yThere = next(y, false);
            take(out_[size_t(k)], x, xThere, y, yThere);
        }
    }

private:
    enum class Read { Missing, Empty, Bad, Good };

    // An X cell: the channels of a line usually share their time, so a cell with the same text as the X cell
    // converted before takes its number.
    const char *scanX(const char *p, const char *const end, Cell &cell)
    {
        const qsizetype n = lastX_.text.size();
        if (n > 0 && end - p >= n && std::memcmp(p, lastX_.text.data(), size_t(n)) == 0
            && (end - p == n || p[n] == sep_)) {
            cell = {QByteArrayView(p, n), lastX_.value, true};
            return p + n;
        }
        const char *const stop = scanCell(p, end, sep_, cell);
        if (cell.number)
            lastX_ = cell;
        return stop;
    }

    static QByteArrayView textOf(const Cell &c) { return c.number ? c.text : trimmedView(c.text); }

    // A time: a finite number.
    static Read readX(const Cell &c, double *x)
    {
        const QByteArrayView s = textOf(c);
        if (s.isEmpty())
            return Read::Empty;
        *x = c.value;
        return (c.number || readNumberBytes(s, x)) && std::isfinite(*x) ? Read::Good : Read::Bad;
    }

    // A value: a finite number, Null or Empty.
    static Read readY(const Cell &c, double *y, PointKind *kind)
    {
        const QByteArrayView s = textOf(c);
        if (s.isEmpty())
            return Read::Empty;
        *kind = PointKind::Normal;
        *y = c.value;
        if (c.number || readNumberBytes(s, y))
            return std::isfinite(*y) ? Read::Good : Read::Bad;
        *y = 0;
        if (equalsNoCase(s, "NULL"))
            *kind = PointKind::Null;
        else if (equalsNoCase(s, "EMPTY"))
            *kind = PointKind::Empty;
        else
            return Read::Bad;
        return Read::Good;
    }

    // One channel's cells of a row: its X (the row's, in the shared form) and its Y; a cell the row lacks is not
    // `there`.
    void take(ParsedChannel &ch, const Cell &xc, bool xThere, const Cell &yc, bool yThere)
    {
        double x = rowXValue_, y = 0;
        PointKind kind = PointKind::Normal;
        const Read rx = sharedX_ ? rowX_ : xThere ? readX(xc, &x) : Read::Missing;
        const Read ry = yThere ? readY(yc, &y, &kind) : Read::Missing;
        if (rx == Read::Good && ry == Read::Good) {
            add(ch, x, y, kind);
            return;
        }
        int cells = 0;
        QByteArrayView first;
        const auto count = [&](bool counted, const Cell &c) {
            if (counted && cells++ == 0)
                first = textOf(c);
        };
        const auto blank = [](Read r) { return r == Read::Missing || r == Read::Empty; };
        if (sharedX_) {
            // An empty Y is a channel without a point in this row; any other gives none without a time.
            count(ry != Read::Empty, yc);
        } else if (blank(rx) && blank(ry)) {
            // Both empty: no point in this row. A cell the row lacks is a row cut short.
            count(rx == Read::Missing, xc);
            count(ry == Read::Missing, yc);
        } else {
            count(rx != Read::Good, xc);
            count(ry != Read::Good, yc);
        }
        if (cells == 0)
            return;
        owe(ch, rx == Read::Good ? &x : nullptr);
        bad(cells, first);
    }

    void add(ParsedChannel &ch, double x, double y, PointKind kind)
    {
        if (ch.gapOwed) {
            ch.gapOwed = false;
            if ((ch.held || !ch.x.empty()) && kind != PointKind::Null)
                push(ch, ch.gapAtX ? ch.gapX : x, 0, PointKind::Null);
        }
        push(ch, x, y, kind);
    }

    void push(ParsedChannel &ch, double x, double y, PointKind kind)
    {
        if (x < ch.lastX && damage_.backwards++ == 0)
            damage_.firstBackwards = lineNo_;
        ch.lastX = x;
        if (ch.x.capacity() == 0)
            reserve(ch);
        ch.x.push_back(x);
        ch.y.push_back(y);
        ch.kind.push_back(uint8_t(kind));
    }

    void reserve(ParsedChannel &ch) const
    {
        ch.x.reserve(rows_);
        ch.y.reserve(rows_);
        ch.kind.reserve(rows_);
    }

    static void owe(ParsedChannel &ch, const double *x)
    {
        if (!ch.gapOwed)
            ch.gapAtX = false;
        ch.gapOwed = true;
        if (x && !ch.gapAtX) {
            ch.gapAtX = true;
            ch.gapX = *x;
        }
    }

    void bad(int cells, QByteArrayView first)
    {
        if (damage_.cells == 0) {
            damage_.firstLine = lineNo_;
            damage_.first = first.isNull()    ? QStringLiteral("(missing)")
                            : first.isEmpty() ? QStringLiteral("(empty)")
                                              : QLatin1Char('"') + excerpt(first) + QLatin1Char('"');
        }
        damage_.cells += cells;
        if (!badInRow_)
            ++damage_.rows;
        badInRow_ = true;
    }

    char sep_;
    bool sharedX_;
    int channels_;
    size_t rows_;
    qsizetype rowCap_;
    std::vector<ParsedChannel> &out_;
    TrendDamage &damage_;
    Cell lastX_;
    int lineNo_ = 0;
    bool badInRow_ = false;
    Read rowX_ = Read::Empty; // the shared form: the row's X
    double rowXValue_ = 0;
};

// The trend data file in pieces handed to `put`; false when `put` refused one. A day of a dozen channels is tens
// of megabytes: written through one buffer of kPiece bytes, it is never held in memory whole, and each write to
// the disk is large enough that the system's cost per write does not count.
template <class Put>
bool writeTrendData(const PlotModel &plot, Put &&put)
{
    constexpr qsizetype kPiece = 512 * 1024;
    const QChar tab = QLatin1Char('\t');
    const int channels = plot.channelCount();
    QString header;
    int longest = 0;
    for (int k = 0; k < channels; ++k) {
        const QString t = cellTitle(plot.channel(k).title());
        if (k > 0)
            header += tab;
        header += t + QStringLiteral("(X)") + tab + t + QStringLiteral("(Y)");
        longest = std::max(longest, plot.channel(k).count());
    }
    if (!put(joinLines({header})))
        return false;
    // The separator as the file's code page writes it: one byte.
    const char sep = toCp1251(QString(decimalSeparator())).at(0);
    const qsizetype longestLine = qsizetype(channels) * 2 * (NumberCell::kRoom + 1) + 2;
    std::vector<char> piece(static_cast<size_t>(std::max(kPiece, longestLine)));
    char *const begin = piece.data();
    char *const room = begin + piece.size() - longestLine; // a line begun before it fits
    char *w = begin;
    // Only the channels that hold points are visited; the cells of the others (hidden channels, trends shorter
    // than the longest) are runs of TABs: one before every channel but the first, one between its two cells.
    struct Column {
        int k;
        const PlotChannel *ch;
        NumberCell y;
    };
    std::vector<Column> columns;
    for (int k = 0; k < channels; ++k)
        if (plot.channel(k).count() > 0)
            columns.push_back({k, &plot.channel(k), {}});
    const auto emptyCells = [](char *at, int from, int to) {
        const int tabs = 2 * (to - from) - (from == 0 && to > 0 ? 1 : 0);
        return tabs > 0 ? std::fill_n(at, tabs, '\t') : at;
    };
    NumberCell x;
    for (int p = 0; p < longest; ++p) {
        if (w > room) {
            if (!put(QByteArrayView(begin, w - begin)))
                return false;
            w = begin;
        }
        int next = 0; // the first channel not yet written
        for (Column &c : columns) {
            if (p >= c.ch->count())
                continue;
            w = emptyCells(w, next, c.k);
            if (c.k > 0)
                *w++ = '\t';
            w = x.write(w, c.ch->x(p), sep);
            *w++ = '\t';
            switch (c.ch->kind(p)) {
            case PointKind::Null: w = std::copy_n("Null", 4, w); break;
            case PointKind::Empty: w = std::copy_n("Empty", 5, w); break;
            case PointKind::Normal: w = c.y.write(w, c.ch->y(p), sep); break;
            }
            next = c.k + 1;
        }
        w = emptyCells(w, next, channels);
        *w++ = '\r';
        *w++ = '\n';
    }
    return w == begin || put(QByteArrayView(begin, w - begin));
}

} // namespace

QByteArray trendDataBytes(const PlotModel &plot)
{
    QByteArray out;
    writeTrendData(plot, [&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

bool saveTrendData(const PlotModel &plot, const QString &path, QString *error)
{
    AtomicFileWriter file(path);
    // A piece that could not be written makes the commit fail with its reason.
    writeTrendData(plot, [&file](QByteArrayView piece) { return file.write(piece.data(), piece.size()); });
    QString why;
    return file.commit(&why) || fail(error, plotfile::kSavingData, why);
}

namespace {

// A trend data file holds two cells a channel in a row, and no more rows than its plot's rings keep: a longer row, a
// longer header or more bytes than that make a damaged file, and reading it would be work for nothing.
// A cell as the program writes it is at most NumberCell::kRoom bytes; here with room for blanks an editor put around
// it.
constexpr qsizetype kMaxCellBytes = 64;
// A header cell: a channel's title (at most kMaxCaptionLength characters, three bytes each in UTF-8) and "(X)".
constexpr qsizetype kMaxHeaderCellBytes = 3 * kMaxCaptionLength + 8;
// Up to this size a file is read whatever its plot (a few milliseconds), so that a trend whose ring was made smaller
// still loads its newest rows.
constexpr qint64 kTrendDataFloor = 4 << 20;

struct TrendBounds {
    qsizetype header = 0; // bytes of the first line
    int rows = 1;         // the most any channel's ring keeps
    qint64 file = 0;
};

qsizetype trendRowBytes(int channels) { return 2 * qsizetype(std::max(channels, 1)) * kMaxCellBytes + 2; }

TrendBounds trendBounds(const PlotModel &plot)
{
    TrendBounds b;
    for (int k = 0; k < plot.channelCount(); ++k)
        b.rows = std::max(b.rows, plot.channel(k).ringBufferSize());
    // A file may hold more channels than the plot (their points are not loaded): room for twice as many.
    b.header = 4 * qsizetype(std::max(plot.channelCount(), 1)) * kMaxHeaderCellBytes;
    b.file = std::clamp<qint64>(b.header + qint64(b.rows) * trendRowBytes(plot.channelCount()), kTrendDataFloor,
                                plotfile::kTrendDataFileCap);
    return b;
}

// Appends the points of a trend data file's text to the plot; false, with `why`, when it is no trend data file the
// plot can read (the plot is then as it was). What did not load goes to `said`, and `damaged` is raised when the
// file did not load whole; a note that is no damage (times going back) leaves it.
bool loadTrendText(PlotModel &plot, const QByteArray &bytes, QString *why, QStringList &said, bool &damaged)
{
    if (bytes.isEmpty())
        return true;
    const TrendBounds bounds = trendBounds(plot);
    // The header's end is looked for no further than a header can reach.
    if (bytes.size() > bounds.header
        && !std::memchr(bytes.constData(), '\n', size_t(std::min(bytes.size(), bounds.header + 2)))) {
        *why = QStringLiteral("its first line is longer than a header of %1 channels can be (over %2 bytes): it is no "
                              "trend data file")
                   .arg(plot.channelCount())
                   .arg(bounds.header);
        return false;
    }
    ByteLines lines(bytes);
    const QByteArrayView first = lines.next();
    const QString head = decodeFileText(first).trimmed();
    if (head.compare(QLatin1String("Compact Interval"), Qt::CaseInsensitive) == 0) {
        *why = QStringLiteral("the compact form is not supported");
        return false;
    }
    const char sep = first.contains('\t') ? '\t' : ',';
    const bool sharedX = head.toUpper().startsWith(QLatin1String("(X)"));
    const int headerCells = int(first.count(sep)) + 1;
    const int held = head.isEmpty() ? 0 : sharedX ? headerCells - 1 : headerCells / 2;
    const int channels = plot.channelCount();
    // A header that names no channel (one whose TABs an editor turned into blanks) reads its rows as the plot's, so
    // that what they hold is told, not taken for nothing.
    const int reading = held > 0 ? std::min(channels, held) : channels;
    // The rings keep the newest rows: the older ones are not read.
    const size_t rows = lines.remaining();
    const size_t skipped = rows > size_t(bounds.rows) ? rows - size_t(bounds.rows) : 0;
    for (size_t i = 0; i < skipped; ++i)
        lines.next();
    // Everything is read before anything is added, so that a refused file leaves the plot as it was.
    std::vector<ParsedChannel> parsed(static_cast<size_t>(channels));
    for (int k = 0; k < channels; ++k)
        if (const PlotChannel &ch = plot.channel(k); ch.count() > 0) {
            parsed[size_t(k)].held = true;
            parsed[size_t(k)].lastX = ch.x(ch.count() - 1);
        }
    TrendDamage damage;
    TrendLineReader reader(sep, sharedX, reading, rows - skipped, trendRowBytes(std::max(channels, held)), parsed,
                           damage);
    for (int n = 2 + int(skipped); !lines.atEnd(); ++n)
        reader.read(lines.next(), n);
    size_t beyondRing = 0;
    for (int k = 0; k < channels; ++k)
        beyondRing += parsed[size_t(k)].x.size() - std::min(parsed[size_t(k)].x.size(),
                                                              size_t(plot.channel(k).ringBufferSize()));

    if (skipped > 0)
        said << QStringLiteral("it holds %1 rows, the plot keeps %2: the oldest %3 are not loaded")
                    .arg(rows)
                    .arg(bounds.rows)
                    .arg(skipped);
    if (damage.cells > 0)
        said << QStringLiteral("cells that do not read: %1, in rows: %2 (the first at line %3: %4); they are gaps "
                               "in the plot")
                    .arg(damage.cells)
                    .arg(damage.rows)
                    .arg(damage.firstLine)
                    .arg(damage.first);
    if (beyondRing > 0)
        said << QStringLiteral("%1 points are more than their channels keep: the oldest are not loaded")
                    .arg(beyondRing);
    if (held > channels)
        said << QStringLiteral("it holds %1 channels, the plot %2: the points of the others are not loaded")
                    .arg(held)
                    .arg(channels);
    damaged = damaged || !said.isEmpty();
    if (damage.backwards > 0)
        said << QStringLiteral("its times go back %1 times (the first at line %2)")
                    .arg(damage.backwards)
                    .arg(damage.firstBackwards);

    plot.beginUpdate();
    for (int k = 0; k < channels; ++k) {
        ParsedChannel &from = parsed[size_t(k)];
        if (!from.x.empty())
            plot.channel(k).addPoints(std::move(from.x), std::move(from.y), std::move(from.kind));
    }
    plot.endUpdate();
    return true;
}

} // namespace

qint64 trendDataFileCap(const PlotModel &plot) { return trendBounds(plot).file; }

bool loadTrendDataBytes(PlotModel &plot, const QByteArray &bytes, QString *error, QStringList *notes)
{
    QStringList said;
    bool damaged = false;
    QString why;
    if (!loadTrendText(plot, bytes, &why, said, damaged))
        return fail(error, plotfile::kLoadingData, why);
    if (notes && !said.isEmpty())
        *notes << QString::fromLatin1(plotfile::kLoadingData) + said.join(QStringLiteral("; "));
    return true;
}

// A trend data file that did not load whole is kept beside it before the next save replaces it, and said once.
bool loadTrendData(PlotModel &plot, const QString &path, QString *error, QStringList *notes)
{
    PlotFileText file;
    if (!readPlotFile(path, trendDataFileCap(plot), plotfile::kLoadingData, &file, error))
        return false;
    QStringList said;
    bool damaged = file.nulTail > 0;
    if (damaged)
        said << nulTailNote(file.nulTail);
    QString why;
    if (!loadTrendText(plot, file.text, &why, said, damaged))
        return fail(error, plotfile::kLoadingData, path + QStringLiteral(": ") + why + keepAside(path, file.file));
    if (!said.isEmpty())
        notesOfFile({said.join(QStringLiteral("; ")) + (damaged ? keepAside(path, file.file) : QString())}, path,
                    plotfile::kLoadingData, notes);
    return true;
}

// ---- properties -------------------------------------------------------------------------------------------

QByteArray plotPropertiesBytes(const PlotModel &plot)
{
    QStringList lines;
    lines << QStringLiteral("File Type = Plot Config");
    const int counts[] = {plot.channelCount(), 1, plot.yAxisCount(), 1, 1, 0, 1, 1, 0, 0};
    const char *countNames[] = {"ChannelCount", "XAxisCount",    "YAxisCount",    "ToolBarCount",    "LegendCount",
                                "TableCount",   "LabelCount",    "DataViewCount", "DataCursorCount", "LimitCount"};
    for (int i = 0; i < 10; ++i)
        lines << QString::fromLatin1(countNames[i]) + kAssign + QString::number(counts[i]);
    lines << QStringLiteral("DataViewZHorz = 0") << QStringLiteral("DataViewZVert = 0");
    for (int i = 0; i < plot.channelCount(); ++i) {
        const ChannelProps c{plot.channel(i).style(), plot.channel(i).ringBufferSize()};
        writeObject(lines, QStringLiteral("Channel%1.").arg(i), channelProps(), c);
    }
    writeObject(lines, QStringLiteral("XAxis0."), xAxisProps(), plot.xAxis());
    for (int i = 0; i < plot.yAxisCount(); ++i)
        writeObject(lines, QStringLiteral("YAxis%1.").arg(i), yAxisProps(), plot.yAxis(i));
    writeObject(lines, QStringLiteral("ToolBar0."), toolBarProps(), ToolBarProps{plot.toolbarVisible()});
    writeObject(lines, QStringLiteral("Legend0."), legendProps(), plot.legend());
    writeObject(lines, QStringLiteral("Label0."), labelProps(), TitleProps{plot.title(), plot.titleFont()});
    writeObject(lines, QStringLiteral("DataView0."), dataViewProps(), plot.background());
    return joinLines(lines);
}

bool savePlotProperties(const PlotModel &plot, const QString &path, QString *error)
{
    return writeBytes(path, plotPropertiesBytes(plot), plotfile::kSavingProperties, error);
}

namespace {

// The loaders of the properties and annotation files: what they say besides a failure (a bad value kept at its
// default, text read as UTF-8 or UTF-16) goes to `said`, without the message's prefix.
bool loadProperties(PlotModel &plot, const QByteArray &bytes, QString *why, QStringList &said)
{
    TextEncoding encoding = TextEncoding::Cp1251;
    const QStringList lines = splitLines(bytes, &encoding);
    const auto kv = keyValues(lines);
    if (lines.isEmpty() || kv.value(QStringLiteral("file type")).trimmed() != QLatin1String("Plot Config"))
        return fail(why, "", QString::fromLatin1(plotfile::kIncompatibleConfig));
    if (encoding != TextEncoding::Cp1251)
        said << QStringLiteral("written in %1, read as %1").arg(textEncodingName(encoding));
    const int channels = readCount(kv, "ChannelCount", "channel", said);
    const int yAxes = readCount(kv, "YAxisCount", "yaxis", said);

    // Built aside and taken over whole.
    PlotModel fresh;
    fresh.setYAxisCount(yAxes);
    for (int i = 0; i < channels; ++i) {
        ChannelProps c;
        readObject(kv, QStringLiteral("Channel%1.").arg(i), channelProps(), c, said);
        PlotChannel &ch = fresh.channel(fresh.addChannel());
        ch.setStyle(c.style);
        ch.setRingBufferSize(c.ringBufferSize);
    }
    PlotXAxis x = fresh.xAxis();
    readObject(kv, QStringLiteral("XAxis0."), xAxisProps(), x, said);
    fresh.setXAxis(x);
    for (int i = 0; i < yAxes; ++i) {
        PlotYAxis a;
        readObject(kv, QStringLiteral("YAxis%1.").arg(i), yAxisProps(), a, said);
        fresh.setYAxis(i, a);
    }
    ToolBarProps tb{fresh.toolbarVisible()};
    PlotLegend legend = fresh.legend();
    TitleProps title{fresh.title(), fresh.titleFont()};
    PlotBackground bg = fresh.background();
    readObject(kv, QStringLiteral("ToolBar0."), toolBarProps(), tb, said);
    readObject(kv, QStringLiteral("Legend0."), legendProps(), legend, said);
    readObject(kv, QStringLiteral("Label0."), labelProps(), title, said);
    readObject(kv, QStringLiteral("DataView0."), dataViewProps(), bg, said);
    fresh.setToolbarVisible(tb.visible);
    fresh.setLegend(legend);
    fresh.setTitle(title.caption);
    fresh.setTitleFont(title.font);
    fresh.setBackground(bg);

    plot.beginUpdate();
    const std::vector<PlotAnnotation> keep = [&] {
        std::vector<PlotAnnotation> a;
        for (int i = 0; i < plot.annotationCount(); ++i)
            a.push_back(plot.annotation(i));
        return a;
    }();
    plot.copyFrom(fresh, false);
    // Annotations live in their own file.
    plot.clearAnnotations();
    for (const PlotAnnotation &a : keep)
        plot.addAnnotation(a);
    plot.endUpdate();
    return true;
}

bool loadAnnotationLines(PlotModel &plot, const QByteArray &bytes, QString *why, QStringList &said)
{
    TextEncoding encoding = TextEncoding::Cp1251;
    const auto kv = keyValues(splitLines(bytes, &encoding));
    if (!kv.contains(QStringLiteral("annotationcount")))
        return fail(why, "", QStringLiteral("no AnnotationCount line"));
    if (encoding != TextEncoding::Cp1251)
        said << QStringLiteral("written in %1, read as %1").arg(textEncodingName(encoding));
    const int count = readCount(kv, "AnnotationCount", "annotation", said);
    std::vector<PlotAnnotation> read;
    for (int i = 0; i < count; ++i) {
        PlotAnnotation a;
        readObject(kv, QStringLiteral("Annotation%1.").arg(i), annotationProps(), a, said);
        read.push_back(a);
    }
    plot.beginUpdate();
    plot.clearAnnotations();
    for (const PlotAnnotation &a : read)
        plot.addAnnotation(a);
    plot.endUpdate();
    return true;
}

// A loader of the bytes: false, with why (without the message's prefix), when they do not load at all.
using BytesLoader = bool (*)(PlotModel &, const QByteArray &, QString *, QStringList &);

bool loadBytesSaying(BytesLoader load, const char *prefix, PlotModel &plot, const QByteArray &bytes, QString *error,
                     QStringList *notes)
{
    QStringList said;
    QString why;
    if (!load(plot, bytes, &why, said))
        return fail(error, prefix, why);
    if (notes)
        for (const QString &n : said)
            *notes << QString::fromLatin1(prefix) + n;
    return true;
}

// A file that does not load at all, or ends in a crash's NULs, is kept aside, so that the next save cannot replace
// what it held.
bool loadFileSaying(BytesLoader load, const char *prefix, PlotModel &plot, const QString &path, QString *error,
                    QStringList *notes)
{
    PlotFileText file;
    if (!readPlotFile(path, kSettingsFileCap, prefix, &file, error))
        return false;
    QStringList said;
    QString why;
    if (!load(plot, file.text, &why, said))
        return fail(error, prefix, path + QStringLiteral(": ") + why + keepAside(path, file.file));
    if (file.nulTail > 0)
        said << nulTailNote(file.nulTail) + keepAside(path, file.file);
    notesOfFile(said, path, prefix, notes);
    return true;
}

} // namespace

bool loadPlotPropertiesBytes(PlotModel &plot, const QByteArray &bytes, QString *error, QStringList *notes)
{
    return loadBytesSaying(&loadProperties, plotfile::kLoadingProperties, plot, bytes, error, notes);
}

bool loadPlotProperties(PlotModel &plot, const QString &path, QString *error, QStringList *notes)
{
    return loadFileSaying(&loadProperties, plotfile::kLoadingProperties, plot, path, error, notes);
}

// ---- annotations ------------------------------------------------------------------------------------------

QByteArray annotationsBytes(const PlotModel &plot)
{
    QStringList lines;
    lines << QStringLiteral("AnnotationCount = %1").arg(plot.annotationCount());
    const PlotAnnotation defaults;
    for (int i = 0; i < plot.annotationCount(); ++i) {
        const PlotAnnotation &a = plot.annotation(i);
        for (const Prop<PlotAnnotation> &p : annotationProps()) {
            const QString v = p.get(a);
            if (v != p.get(defaults))
                lines << QStringLiteral("Annotation%1.").arg(i) + p.name + kAssign + v;
        }
    }
    return joinLines(lines);
}

bool saveAnnotations(const PlotModel &plot, const QString &path, QString *error)
{
    return writeBytes(path, annotationsBytes(plot), plotfile::kSavingAnnotations, error);
}

bool loadAnnotationsBytes(PlotModel &plot, const QByteArray &bytes, QString *error, QStringList *notes)
{
    return loadBytesSaying(&loadAnnotationLines, plotfile::kLoadingAnnotations, plot, bytes, error, notes);
}

bool loadAnnotations(PlotModel &plot, const QString &path, QString *error, QStringList *notes)
{
    return loadFileSaying(&loadAnnotationLines, plotfile::kLoadingAnnotations, plot, path, error, notes);
}

} // namespace scada
