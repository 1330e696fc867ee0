/*
 * Builds an export table from the checked rows of a channel list and writes it as CSV,
 * TAB-separated text or HTML. fillTable fills table_ first, and each export writes table_ as it
 * stands. Each export asks for a file name proposed under PathExe and warns when the write fails.
 * ScaleText gives the scale column and is also declared for use elsewhere.
 */
#include "monitor/lists/ChenExport.h"

#include "monitor/channel/ItemChen.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "tags/StationTable.h"

#include <cmath>

namespace scada {

namespace {

const QString kTitle = QStringLiteral("Export");
constexpr int kTextSubItems = 8; // the "Значение" column is not in the text export

// Scales below 1, including 0 and negatives, count as 1, so the Min/Max division in fillTable
// never divides by zero or flips the sign.
long double effectiveScale(const TChenRec &c) { return c.Scale < 1 ? 1 : c.Scale; }

// Setpoint and command channels are writable: they get "R/W" and an access value, while every
// other channel gets "R" and "-".
bool readWrite(const TChenRec &c) { return TypeSetChen(c) || TypeComChen(c); }

// Proposed in the site's folder, as the other exports are, not in whatever folder the program was started from.
QString askFile(const QString &caption, const QString &defaultName, const QString &filter)
{
    return Prompts::instance().saveFileName(caption, PathExe + defaultName, filter);
}

// Passes ok through, so an export returns false after the user has been warned.
bool reportFailure(bool ok, const QString &file)
{
    if (!ok)
        Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл ") + file + QStringLiteral(" не записан."));
    return ok;
}

} // namespace

QString ScaleText(const TChenRec &c)
{
    if (DiscretChen(c))
        return QStringLiteral("-");
    const long double s = effectiveScale(c);
    if (s == 1)
        return QStringLiteral("1 ");
    // Rounded through double in the default rounding mode, which rounds halves to even: a scale of
    // 2.5 gives "1/2" and 3.5 gives "1/4".
    return QStringLiteral("1/") + QString::number(static_cast<long long>(std::nearbyint(static_cast<double>(s))));
}

ChenExport::ChenExport()
{
    table_.setColumns({QStringLiteral("No"), QStringLiteral("Имя параметра"), QStringLiteral("Описание"),
                       QStringLiteral("R/W"), QStringLiteral("Тип канала"), QStringLiteral("Масшт."),
                       QStringLiteral("Мин."), QStringLiteral("Макс."), QStringLiteral("Допуск"),
                       QStringLiteral("Значение")});
}

bool ChenExport::fillTable(const ListModel &chenList)
{
    SetCurrent("ViewTeg", "BtnCreateThePNUClick");
    // An empty source list leaves the previous table in place, while a list with no checked row
    // empties the table.
    if (chenList.isEmpty())
        return false;
    std::vector<ListRow> rows;
    int n = 0;
    for (const ListRow &src : chenList.items()) {
        if (!src.Checked)
            continue;
        // Each row is decoded into a fresh record that starts from NilChen, so any fields the row
        // does not carry keep their nil values.
        TChenRec c = NilChen;
        ListItemToChenRec(src, c);
        const bool analog = AnalogChen(c);
        const long double s = effectiveScale(c);
        QString text, unit;
        ChenToString(c, text, unit);
        ListRow r;
        // Only checked rows are counted, so numbers stay consecutive across skipped rows.
        r.Caption = QString::number(++n);
        // The order matches the constructor's columns after "No". Limits are in display units (Min
        // 500 with scale 10 shows as 50), and the last sub-item is the value text and unit joined
        // by a space.
        r.SubItems = {c.Name,
                      src.Caption,
                      readWrite(c) ? QStringLiteral("R/W") : QStringLiteral("R"),
                      c.Kind,
                      ScaleText(c),
                      analog ? formatGeneral(c.Min / s) : QStringLiteral("-"),
                      analog ? formatGeneral(c.Max / s) : QStringLiteral("-"),
                      readWrite(c) ? QString::number(c.Access) : QStringLiteral("-"),
                      text + QLatin1Char(' ') + unit};
        rows.push_back(std::move(r));
    }
    table_.setRows(std::move(rows));
    return true;
}

QString ChenExport::textLines() const
{
    QString out;
    for (const ListRow &r : table_.items()) {
        QStringList f{r.Caption};
        // value(i) returns an empty string for a missing sub-item, so every line has 9 fields; the
        // value sub-item (index 8) is left out.
        for (int i = 0; i < kTextSubItems; ++i)
            f << r.SubItems.value(i);
        out += TextExportLine(f);
    }
    return out;
}

bool ChenExport::exportCsv()
{
    const QString file = askFile(QStringLiteral(" экспорт карты каналов в формате: Excel csv"), QStringLiteral("XL_ .csv"),
                                 QStringLiteral("Файл Excel|*.csv|Все файлы|*.*"));
    // An empty name means the dialog was cancelled, and the export returns false without a
    // warning.
    return !file.isEmpty() && reportFailure(ListViewToCSV(table_, file), file);
}

bool ChenExport::exportText()
{
    const QString file = askFile(QStringLiteral(" экспорт карты каналов в формате: Text"), QStringLiteral("Tx_ .txt"),
                                 QStringLiteral("Файл Text|*.txt|Все файлы|*.*"));
    return !file.isEmpty() && reportFailure(WriteExportText(file, textLines()), file);
}

bool ChenExport::exportHtml()
{
    const QString file = askFile(QStringLiteral(" экспорт карты каналов в формате: HTML"), QStringLiteral("HL_ .htm"),
                                 QStringLiteral("Файл HTML|*.htm|Все файлы|*.*"));
    return !file.isEmpty() && reportFailure(ListViewToHTML(table_, file, kTitle, true), file);
}

} // namespace scada
