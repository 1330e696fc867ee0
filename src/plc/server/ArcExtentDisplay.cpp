#include "plc/server/ArcExtentDisplay.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "plc/server/ClientList.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"
#include "tags/TextTools.h"

#include <QLocale>

namespace scada {

namespace {

const QDateTime kArchiveEpoch(QDate(2000, 1, 1), QTime(0, 0, 0));

} // namespace

QString ArcDayText(const QDate &d)
{
    QString month = QLocale().standaloneMonthName(d.month(), QLocale::LongFormat);
    if (!month.isEmpty())
        month[0] = month[0].toUpper();
    return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QStringLiteral("г. ") + month +
           QLatin1Char(' ') + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString ArcDateText(const QDateTime &t)
{
    const QString timeFormat = QLocale().timeFormat(QLocale::LongFormat);
    QChar sep = QLatin1Char(':');
    for (QChar c : timeFormat)
        if (!c.isLetter()) {
            sep = c;
            break;
        }
    const QTime tm = t.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return ArcDayText(t.date()) + QStringLiteral(" - ") + two(tm.hour()) + sep + two(tm.minute()) + sep +
           two(tm.second());
}

void ArcExtentDisplay::But_Info_ARCClick(int station, const QString &stationText)
{
    SetCurrent("PLC_Form", "But_Info_ARCClick");
    station_ = station;
    step_ = 0;
    waits_ = 0;
    timerOn_ = true;
    But_Info_ARC_enabled = false;
    Label_Info_ARC = QStringLiteral("Состояние архива данных для ") + stationText;
}

void ArcExtentDisplay::tickInfoArc()
{
    if (!timerOn_)
        return;
    SetCurrent("PLC_Form", "Timer_Info_ARCTimer");
    timerOn_ = false; // off while the tick runs
    bool ended = false;
    switch (step_) {
    case 0:
        Progress_Info_ARC_visible = true;
        break;
    case 1: {
        Edit_Info_ARC.clear();
        // Named as the first client of the list: answered only while that entry is ticked.
        const QByteArray request =
            toCp1251(translator_.clients().firstName()) + ".ArcLeng  " + QByteArray::number(station_);
        Edit_Info_ARC = translator_.translate(request);
        break;
    }
    case 2:
        readExtent();
        break;
    case kLastStep:
        finish();
        ended = true;
        break;
    default:
        break;
    }
    if (!ended) {
        if (waits_ == 0) {
            ++step_;
        } else if (waits_ > kMaxWaits) {
            waits_ = 0;
            finish();
            ended = true;
        }
    }
    Progress_Info_ARC = step_;
    timerOn_ = !ended;
}

void ArcExtentDisplay::readExtent()
{
    const qsizetype at = Edit_Info_ARC.indexOf("ARLG_");
    if (at < 0) {
        ++waits_;
        return;
    }
    const QByteArray text = Edit_Info_ARC.mid(at + 5);
    int pos = 1;
    QByteArray tokens[6];
    for (QByteArray &t : tokens) {
        GetUndWord(text, pos, t);
        t = t.left(6); // the last one carries the closing "|"
    }
    const QDateTime first = FileNameArcToTimePoint(QString::fromLatin1(tokens[2]), QString::fromLatin1(tokens[3]));
    const QDateTime last = FileNameArcToTimePoint(QString::fromLatin1(tokens[4]), QString::fromLatin1(tokens[5]));
    const bool found = first.isValid() && first > kArchiveEpoch;
    if (found) {
        Label_StartArc = ArcDateText(first);
        Label_EndArc = last.isValid() ? ArcDateText(last) : QStringLiteral("nil");
    } else {
        Label_StartArc = QStringLiteral("Архив не найден");
        Label_EndArc = QStringLiteral("nil");
    }
    plotPoints.clear();
    if (first.isValid())
        plotPoints.append(first);
    if (last.isValid())
        plotPoints.append(last);
    if (found)
        Edit_Info_ARC = tokens[4] + ", " + tokens[5];
}

void ArcExtentDisplay::finish()
{
    But_Info_ARC_enabled = true;
    Progress_Info_ARC_visible = false;
}

} // namespace scada
