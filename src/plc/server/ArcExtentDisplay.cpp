/*
 * Drives the archive extent display one timer tick at a time. askExtent resets the step and wait
 * counters, arms the timer and disables the button. Each tickInfoArc then moves one step on: it
 * shows the progress bar, sends the ARCLENG request through the translator, and parses the reply
 * into the first and last snapshot labels and plot points. Until the reply holds an ARLG_ answer
 * the step stays put while waits_ counts ticks. The display ends at kLastStep or after too many
 * waits, re-enabling the button and hiding the bar.
 */
#include "plc/server/ArcExtentDisplay.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"
#include "tags/TextTools.h"

#include "platform/Format.h"

namespace scada {

namespace {

// Parsed first times that are not after this moment are shown as no archive found.
const QDateTime kArchiveEpoch(QDate(2000, 1, 1), QTime(0, 0, 0));

} // namespace

void ArcExtentDisplay::askExtent(int station, const QString &stationText)
{
    SetCurrent("PLC_Form", "But_Info_ARCClick");
    station_ = station;
    step_ = 0;
    waits_ = 0;
    timerOn_ = true;
    view_.But_Info_ARC = false;
    view_.Label_Info_ARC = QStringLiteral("Состояние архива данных для ") + stationText;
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
        view_.Progress_Info_ARC_visible = true;
        break;
    case 1: {
        view_.Edit_Info_ARC.clear();
        // Named as the first client of the list: answered only while that entry is ticked.
        const QByteArray request =
            toCp1251(translator_.firstClient()) + ".ArcLeng  " + QByteArray::number(station_);
        view_.Edit_Info_ARC = translator_.translate(request);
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
    // Step 2 holds while waits_ is nonzero: with kMaxWaits 10, the eleventh tick without an ARLG_
    // answer makes waits_ 11 and gives up.
    if (!ended) {
        if (waits_ == 0) {
            ++step_;
        } else if (waits_ > kMaxWaits) {
            waits_ = 0;
            finish();
            ended = true;
        }
    }
    view_.Progress_Info_ARC = step_;
    // The timer is re-armed unless the last step or a give-up ended the display.
    timerOn_ = !ended;
}

void ArcExtentDisplay::readExtent()
{
    const qsizetype at = view_.Edit_Info_ARC.indexOf("ARLG_");
    if (at < 0) {
        ++waits_;
        return;
    }
    const QByteArray text = view_.Edit_Info_ARC.mid(at + 5);
    // The ARLG_ reply that arcLength builds carries six words: station, interval, then the day and
    // time names of the first and of the last snapshot.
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
        view_.Label_StartArc = formatMonthDateTime(first);
        view_.Label_EndArc = last.isValid() ? formatMonthDateTime(last) : QStringLiteral("nil");
    } else {
        view_.Label_StartArc = QStringLiteral("Архив не найден");
        view_.Label_EndArc = QStringLiteral("nil");
    }
    view_.plotPoints.clear();
    if (first.isValid())
        view_.plotPoints.append(first);
    if (last.isValid())
        view_.plotPoints.append(last);
    // On success the edit shows the last snapshot's day and time names in place of the raw reply.
    if (found)
        view_.Edit_Info_ARC = tokens[4] + ", " + tokens[5];
}

void ArcExtentDisplay::finish()
{
    view_.But_Info_ARC = true;
    view_.Progress_Info_ARC_visible = false;
}

} // namespace scada
