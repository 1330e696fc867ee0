#include "monitor/archive/ArcClient.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"

#include <QTime>
#include <algorithm>

namespace scada {

namespace {

// The busy flag of the tick (the timer's tag): set while a tick runs, cleared however it ends.
class BusyScope {
public:
    explicit BusyScope(int &flag) : flag_(flag), entered_(flag == 0) { flag_ = 1; }
    ~BusyScope()
    {
        if (entered_)
            flag_ = 0;
    }
    bool entered() const { return entered_; }

private:
    int &flag_;
    bool entered_;
};

QString dateText(qint64 t) { return formatMonthDateTime(ArcSecondsToTime(t)); }

QString wholeDays(qint64 seconds)
{
    return QString::number(roundHalfEven(static_cast<long double>(seconds) / ArcPeriod::kSecondsPerDay));
}

} // namespace

QString ArcLoadError(const QString &what) { return QStringLiteral("Ошибка чтения архива : ") + what; }

ArcClient::ArcClient(ArcLink &link, QObject *parent) : QObject(parent), request(link) {}

void ArcClient::setTimer(bool on)
{
    if (timerOn_ == on)
        return;
    timerOn_ = on;
    waiting_ = false;
    emit timerSwitched(on);
}

qint64 ArcClient::ArcWaitMs() const { return Clock::instance().monotonicMs() - waitFromMs_; }

void ArcClient::restartWait() { waitFromMs_ = Clock::instance().monotonicMs(); }

double ArcClient::elapsedSeconds() const { return (Clock::instance().monotonicMs() - jobStartMs_) / 1000.0; }

// A tick that stayed in its reading step without sending anything found no answer: on the local route that answer
// will not come by itself, so the ticks slow to the remote pace until the time-out or the next request.
void ArcClient::pace(int stepBefore, qint64 waitBefore)
{
    const bool reading = ArcStep == StepReadLength || ArcStep == StepReadFolders || ArcStep == StepReadFileCount ||
                         ArcStep == StepReadBlock;
    const int before = timerIntervalMs();
    waiting_ = timerOn_ && reading && ArcStep == stepBefore && waitFromMs_ == waitBefore;
    if (timerOn_ && timerIntervalMs() != before)
        emit timerSwitched(true);
}

int ArcClient::effectiveBlockSize() const
{
    if (request.route != ArcRoute::Remote)
        return ArcBlockSize;
    const bool dword = std::any_of(ArcChenList.begin(), ArcChenList.end(), [](const TChenRec &c) {
        return c.Format.trimmed().toUpper() == QLatin1String("DWORD");
    });
    return std::min(ArcBlockSize, dword ? kRemoteBlockPoints32 : kRemoteBlockPoints16);
}

void ArcClient::startLengthJob()
{
    request.keepListing(false);
    ArcJob = JobLength;
    setTimer(true);
    emit changed();
}

void ArcClient::startSizeJob()
{
    request.keepListing(false);
    jobStartMs_ = Clock::instance().monotonicMs();
    ArcJob = JobSize;
    setTimer(true);
    emit changed();
}

bool ArcClient::startLoadJob()
{
    SetCurrent("ViewTeg", "SpButtARCLoadClick");
    if (period.interval <= 0) {
        Prompts::instance().message(PromptKind::Warning, QStringLiteral(" Укажите интервал между записями.  "), {},
                                    Ok | Cancel);
        return false;
    }
    ui.PanelDAT = false;
    ui.SpButtARCLoad = false;
    ui.ArcAbortCikle = true;
    ui.Progress_Info_ARC = 0;
    ui.Progress_Info_Chen = 1;
    ui.Progress_Info_Blok = 0;
    ui.Panel_Progress = true;
    ui.But_Info_ARC = false;
    jobStartMs_ = Clock::instance().monotonicMs();
    lastShownPosition_ = -1;
    ArcBlockIndex = 0;
    ArcRunning = true;
    ArcPointsRead = 0;
    ArcChenIndex = 0;
    ArcFirstRecTime = -500;
    IndicacionParARC();
    table = std::make_shared<ArcValueTable>();
    table->reset(ArcChenCount(), plan.pointCount, plan.start, plan.interval);
    // Every block request of the load finds the day folders as the first one listed them.
    request.keepListing(true);
    ArcJob = JobLoad;
    setTimer(true);
    emit changed();
    return true;
}

void ArcClient::stop()
{
    SetCurrent("ViewTeg", "ArcAbortCikleClick");
    ArcRunning = false;
    ui.SpButtARCLoad = true;
    emit changed();
}

void ArcClient::tick()
{
    BusyScope busy(tickBusy_);
    if (!busy.entered())
        return;
    const RunTime run;
    SetCurrent("ViewTeg", "Timer_Info_ARC");
    const int stepBefore = ArcStep;
    const qint64 waitBefore = waitFromMs_;
    if (runJob() && runStep())
        commonTail();
    pace(stepBefore, waitBefore);
    ui.CT_ARC = run.elapsedMs();
    emit changed();
}

// The job switch; false when the tick ends here.
bool ArcClient::runJob()
{
    switch (ArcJob) {
    case JobNone:
        break;
    case JobLength:
    case JobSize:
        ArcStep = StepSendLength;
        restartWait();
        ArcRunning = true;
        ui.ProgressBarMax = ArcJob == JobLength ? 10 : 100;
        ArcJob = ArcJob == JobLength ? JobLengthWait : JobSizeLength;
        break;
    case JobLengthWait:
        if (ArcStep == StepDone) {
            ui.LabErrARC.clear();
            ArcJob = JobNone;
            ArcStep = StepStop;
            endOfJob(false);
        }
        break;
    case JobSizeLength:
        if (ArcStep == StepDone) {
            restartWait();
            ArcStep = StepSendFolders;
            ArcJob = JobSizeFolders;
        }
        break;
    case JobSizeFolders:
        if (ArcStep == StepDone) {
            if (ListFolders.empty()) {
                ui.Lab_Files = QStringLiteral("0"); // an archive without day folders has size 0
                ArcJob = JobNone;
                ArcStep = StepStop;
            } else {
                restartWait();
                ArcStep = StepFirstFileCount;
                ArcJob = JobSizeFiles;
                ArcFileTotal = 0;
                ui.ProgressBarMax = ArcFolderCount;
            }
        }
        break;
    case JobSizeFiles:
        if (ArcStep == StepDone) {
            ui.Lab_Files = QString::number(ArcFileTotal);
            ui.LabErrARC.clear();
            ArcJob = JobNone;
            ArcStep = StepStop;
            endOfJob(true);
        }
        break;
    case JobLoad:
        ArcStep = StepSendBlock;
        restartWait();
        ArcRunning = true;
        ui.ProgressBarMax = plan.blockCount * ArcChenCount();
        ArcBlockStart = period.start;
        ArcBlockEnd = period.end;
        ArcJob = JobLoadWait;
        break;
    case JobLoadWait:
        if (ArcStep == StepStop && ArcLastStep == StepTimeOut) {
            ArcJob = JobNone;
            ui.PanelDAT = true;
            ui.Key_ARC_Tab = plan.pointCount <= kMaxTablePoints;
            ui.LabErrARC = ArcLoadError(QStringLiteral("TimeOut"));
            return false;
        }
        if (ArcStep == StepStop)
            ui.LabErrARC = ArcLoadError(QStringLiteral("Stop"));
        if (ArcStep == StepDone) {
            ArcJob = JobNone;
            ArcStep = StepStop;
            ui.PanelDAT = true;
            ui.Key_ARC_Tab = plan.pointCount <= kMaxTablePoints;
        }
        break;
    default:
        ArcJob = JobNone;
        break;
    }
    return true;
}

// The length and size jobs end showing the load button and the 7-day preset; the size job also offers the table
// output when the plan allows it.
void ArcClient::endOfJob(bool sizeJob)
{
    ui.SpButtARCLoad = true;
    period.applyPreset(ArcPeriod::kSevenDays);
    IndicacionParARC();
    if (sizeJob)
        ui.Key_ARC_Tab = plan.pointCount <= kMaxTablePoints;
}

// The step switch; false when the tick ends here.
bool ArcClient::runStep()
{
    auto mark = [this](int step) { ArcLastStep = step; };
    switch (ArcStep) {
    case StepSendLength:
        mark(ArcStep);
        sendRequest(ArcLengRequest(station));
        ArcStep = StepReadLength;
        restartWait();
        break;
    case StepReadLength:
        mark(ArcStep);
        return readLength();
    case StepSendFolders:
        mark(ArcStep);
        sendRequest(ArcFoldersRequest(station));
        ArcStep = StepReadFolders;
        restartWait();
        break;
    case StepReadFolders:
        mark(ArcStep);
        return readFolders();
    case StepFirstFileCount:
        mark(ArcStep);
        folderIndex = 0;
        sendFileCount();
        ArcStep = StepReadFileCount;
        break;
    case StepReadFileCount:
        mark(ArcStep);
        return readFileCount();
    case StepSendBlock:
        mark(ArcStep);
        sendBlock();
        break;
    case StepReadBlock:
        mark(ArcStep);
        readBlock();
        break;
    case StepNextBlock:
        mark(ArcStep);
        nextBlock();
        break;
    case StepDone:
        break;
    case StepTimeOut:
        mark(ArcStep);
        ArcStep = StepStop;
        break;
    case StepStop:
        setTimer(false);
        request.keepListing(false);
        ui.But_Info_ARC = true;
        ui.Panel_Progress = false;
        ui.SpButtARCLoad = true;
        ui.ArcAbortCikle = false;
        break;
    default:
        ArcStep = StepIdle;
        break;
    }
    return true;
}

void ArcClient::commonTail()
{
    if (ArcWaitMs() > kReplyWaitMs) {
        restartWait();
        ArcStep = StepTimeOut;
        ui.EditErrARC += QStringLiteral("Err: TimeOut (>15s)");
    }
    progressDisplay();
}

void ArcClient::progressDisplay()
{
    int position = 0;
    if (ArcJob == JobLoadWait)
        position = (ui.Progress_Info_Chen - 1) * plan.blockCount + ArcBlockIndex;
    else if (ArcJob == JobSizeFiles)
        position = folderIndex + 1;
    ui.ProgressBar = std::clamp(position, 0, std::max(ui.ProgressBarMax, 0));
    ui.Progress_Info_BlokMax = plan.blockCount;
    ui.Progress_Info_Blok = ArcBlockIndex;
    if (position > 0) {
        const double perUnit = elapsedSeconds() / position;
        const double remaining = ui.ProgressBarMax * perUnit - position * perUnit;
        if (position != lastShownPosition_) {
            lastShownPosition_ = position;
            const int ms = static_cast<int>(std::clamp(remaining, 0.0, 86399.0) * 1000);
            ui.Lab_Defr = formatLongTime(QTime::fromMSecsSinceStartOfDay(ms));
        }
    }
    if (++ui.Progress_Info_ARC > kActivityMax) {
        ui.Progress_Info_ARC = 0;
        ui.Progress_Info_ARC_swapped = !ui.Progress_Info_ARC_swapped;
    }
}

// Every reading step: the error field emptied, then a remote line still refused by the queue offered again.
// False while it waits for the queue.
bool ArcClient::readingStepReady()
{
    ui.EditErrARC.clear();
    if (!request.waitingForQueue())
        return true;
    if (request.retry()) {
        restartWait();
        return false; // sent now: its answer comes on a later tick
    }
    ui.EditErrARC = ArcQueueNote();
    return false;
}

void ArcClient::sendRequest(const QByteArray &text)
{
    lastRequest_ = text;
    staleResends_ = 0;
    request.send(text);
}

// An answer to another request took the reply field: it is not used. Over the PLC link it took the place of this
// request's answer, which the script no longer waits for, so the request is asked again (a few times at most).
void ArcClient::stale()
{
    ++staleReplies;
    ui.EditErrARC = QStringLiteral("Ответ на другой запрос пропущен");
    if (request.route == ArcRoute::Remote && staleResends_ < kMaxStaleResends) {
        ++staleResends_;
        request.send(lastRequest_);
    }
}

// The bar's channels follow archiveBar(), which is empty without an extent.
void ArcClient::clearBar() { period.first = period.last = 0; }

bool ArcClient::readLength()
{
    if (readingStepReady()) {
        const ArcLengthReply r = DecodeArcLength(request.read(), station);
        if (r.status == ArcReplyStatus::Stale)
            stale();
        if (r.status == ArcReplyStatus::Accepted) {
            period.first = r.first;
            if (r.first <= 0) {
                ArcStep = StepStop;
                ui.PanelPeriod = false;
                ui.Plot_Time = false;
                ui.Label_StartArc = QStringLiteral("Архив не найден");
                ui.Label_EndArc = QStringLiteral(">");
                ui.EditErrARC = QStringLiteral("Err: (StopDateARC <=0)");
                return false;
            }
            ui.Label_StartArc = dateText(r.first);
            period.last = r.last;
            if (r.last <= 0) {
                ArcStep = StepStop;
                ui.PanelPeriod = false;
                ui.Label_EndArc = QStringLiteral(">");
                ui.EditErrARC = QStringLiteral("Err: (StopDateARC <=0)");
                return false;
            }
            ui.Label_EndArc = dateText(r.last);
            period.start = r.first;
            period.end = r.last;
            ui.Plot_Time = true;
            IndicacionParARC();
            ArcStep = StepDone;
            return true;
        }
    }
    if (ArcWaitMs() > kLengthWaitMs) {
        ui.Label_StartArc = QStringLiteral("Отсутствует");
        ui.Label_EndArc = QStringLiteral(">");
        clearBar();
        ArcStep = StepStop;
        ui.EditErrARC = QStringLiteral("Err: TimeOut (>10s)");
    }
    return true;
}

bool ArcClient::readFolders()
{
    if (!readingStepReady())
        return true;
    const ArcFolderReply r = DecodeArcFolders(request.read());
    if (r.status == ArcReplyStatus::Rejected) {
        ArcStep = StepStop;
        ui.EditErrARC = r.error;
        return false;
    }
    if (r.status != ArcReplyStatus::Accepted)
        return true;
    ArcFolderCount = r.count;
    ui.Lab_Folders = QString::number(r.count);
    ListFolders.clear();
    for (const QString &f : r.folders)
        ListFolders.emplace_back(f, QString());
    ArcStep = StepDone;
    return true;
}

void ArcClient::sendFileCount()
{
    sendRequest(ArcFileCountRequest(station, ListFolders[static_cast<size_t>(folderIndex)].first));
    restartWait();
}

bool ArcClient::readFileCount()
{
    if (!readingStepReady())
        return true;
    const ArcFileCountReply r = DecodeArcFileCount(request.read());
    if (r.status == ArcReplyStatus::Rejected) {
        ArcStep = StepStop;
        ui.EditErrARC = r.error;
        return false;
    }
    if (r.status != ArcReplyStatus::Accepted)
        return true;
    // An empty day folder counts 0 files; the size job goes on.
    ArcFileTotal += r.files;
    ListFolders[static_cast<size_t>(folderIndex)].second = QString::number(r.files);
    if (folderIndex + 1 < static_cast<int>(ListFolders.size()) && ArcRunning) {
        ++folderIndex;
        sendFileCount();
    } else {
        ArcStep = StepDone;
    }
    return true;
}

void ArcClient::sendBlock()
{
    const TChenRec &c = ArcChenList[static_cast<size_t>(ArcChenIndex)];
    const int b = ArcBlockIndex;
    inFlight_.station = c.Plc;
    inFlight_.word = c.Word;
    inFlight_.interval = ArcIntervalSec();
    inFlight_.start = plan.blockStart(b);
    inFlight_.end = plan.blockEnd(b);
    inFlight_.dword = c.Format.trimmed().toUpper() == QLatin1String("DWORD");
    ArcBlockStart = inFlight_.start;
    ArcBlockEnd = inFlight_.end;
    ++ArcBlockIndex;
    restartWait();
    if (ArcBlockStart >= ArcBlockEnd) {
        ui.EditErrARC = QStringLiteral("Error Send (TimeStart >= TimeStop)");
        ArcStep = StepNextBlock;
        return;
    }
    sendRequest(inFlight_.text());
    ArcStep = StepReadBlock;
}

void ArcClient::readBlock()
{
    if (!readingStepReady())
        return;
    const ArcBlockReply r = DecodeArcBlock(request.read(), inFlight_);
    const int firstSlot = ArcBlockIndex > 0 ? (ArcBlockIndex - 1) * plan.blockSize : 0;
    switch (r.status) {
    case ArcReplyStatus::None:
        return;
    case ArcReplyStatus::Stale:
        stale();
        return;
    case ArcReplyStatus::Rejected:
        // The block's slots stay without data.
        ui.EditErrARC = r.error;
        break;
    case ArcReplyStatus::Accepted:
        ArcReplyInterval = r.interval;
        if (ArcFirstRecTime == -500)
            ArcFirstRecTime = r.start;
        table->place(ArcChenIndex, r.start, r.points);
        ArcPointsRead += static_cast<int>(r.points.size());
        if (!r.complete)
            ui.EditErrARC = QStringLiteral("Err: ответ неполон: %1 из %2").arg(r.points.size()).arg(r.count);
        break;
    }
    table->markAsked(ArcChenIndex, firstSlot, plan.blockPoints(ArcBlockIndex - 1));
    ArcStep = StepNextBlock;
}

void ArcClient::nextBlock()
{
    if (ArcBlockIndex < plan.blockCount && ArcRunning) {
        ArcStep = StepSendBlock;
    } else if (ArcChenIndex < ArcChenCount() - 1 && ArcRunning) {
        ++ArcChenIndex;
        ArcBlockIndex = 0;
        ArcPointsRead = 0;
        ArcBlockStart = period.start;
        ArcBlockEnd = period.end;
        ++ui.Progress_Info_Chen;
        ArcStep = StepSendBlock;
    } else {
        ArcStep = StepDone;
    }
}

void ArcClient::IndicacionParARC()
{
    SetLastProc("IndicacionParARC");
    plan = MakeArcPlan(period.start, period.end, ArcIntervalSec(), effectiveBlockSize());
    ui.LabelPointCount = QString::number(plan.pointCount);
    ui.LabelPointCountColor = plan.pointCount > kRedPoints      ? 0xFF0000
                              : plan.pointCount > kPurplePoints ? 0x800080
                                                                : 0x000000;
    ui.LabelBlocksCount = QString::number(plan.blockCount);
    ui.LabSetBloks = QString::number(ArcBlockSize);
    ui.SpButtARCLoadEnabled = plan.pointCount < kMaxLoadPoints;
    ui.Label_Start = dateText(period.start);
    ui.Label_End = dateText(period.end);
    ui.Lab_DeysARC = wholeDays(period.last - period.first);
    ui.Lab_Deys = wholeDays(period.end - period.start);
    if (ArcChenCount() > 0)
        ui.LabelALLPointCount = QString::number(static_cast<qint64>(ArcChenCount()) * plan.pointCount);
    ui.Progress_Info_ChenMax = std::max(ArcChenCount(), 1);
    ui.Progress_Info_BlokMax = plan.blockCount;
}

void ArcClient::blockSizeUp()
{
    if (ArcBlockSize < kMaxBlockSize)
        ArcBlockSize += kBlockSizeStep;
    IndicacionParARC();
    emit changed();
}

void ArcClient::blockSizeDown()
{
    if (ArcBlockSize >= kMinBlockSize + kBlockSizeStep)
        ArcBlockSize -= kBlockSizeStep;
    IndicacionParARC();
    emit changed();
}

std::vector<std::vector<qint64>> ArcClient::archiveBar() const
{
    if (period.first <= 0 || period.last <= 0)
        return {{}, {}, {}};
    return {{period.first, period.last}, {period.start}, {period.end}};
}

} // namespace scada
