/*
 * Reads a station's archive through two machines driven by a table each: a job machine (length,
 * size, load) and a step machine that sends one request and reads its answer. chooseChannels,
 * searchSize and startLoadJob set the job and switch the timer on. Each tick() then runs turns of
 * both machines until a request is sent or nothing moves. A job state hands work to the step
 * machine by setting step_, then waits for the step to reach Done or Stop. The two machines share
 * waitFromMs_ for time-outs, plan_ and period_ for the block layout, and view_, which collects
 * everything the page shows.
 */
#include "monitor/archive/ArcClient.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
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
    // entered_ is true only when the flag was 0, yet the flag is set to 1 either way. A nested
    // tick (replyArrived during a tick) therefore sees entered() false.
    explicit BusyScope(int &flag) : flag_(flag), entered_(flag == 0) { flag_ = 1; }
    ~BusyScope()
    {
        // Only the scope that entered clears the flag, so a nested scope's destructor leaves the
        // outer tick marked busy.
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
    // Rounds half to even: a span of 1.5 days shows 2, and one of 2.5 days also shows 2.
    return QString::number(roundHalfEven(static_cast<long double>(seconds) / ArcPeriod::kSecondsPerDay));
}

} // namespace

QString ArcLoadError(const QString &what) { return QStringLiteral("Ошибка чтения архива : ") + what; }

ArcClient::ArcClient(ArcLink &link, QObject *parent) : QObject(parent), request_(link)
{
    // Each replyArrived of the link reaches replyArrived here through the wrapper that guarded
    // builds from the link and this object.
    connect(&link, &ArcLink::replyArrived, this, guarded(&link, this, &ArcClient::replyArrived));
}

ArcClient::View ArcClient::view() const
{
    View v = view_;
    // The message and info texts come from the request's own view on every call, decoded as
    // Latin-1 with the info cut to 200 characters, so view_ never holds a stale copy of them.
    v.Edit_mess_ARC = QString::fromLatin1(request_.view().Edit_mess_ARC);
    v.Edit_Info_ARC = QString::fromLatin1(request_.view().Edit_Info_ARC.left(200));
    v.period = period_;
    return v;
}

void ArcClient::setTimer(bool on)
{
    // Returning on no change makes timerSwitched fire only on a real switch. waiting_ is reset
    // because pace() works it out again after each tick.
    if (timerOn_ == on)
        return;
    timerOn_ = on;
    waiting_ = false;
    emit timerSwitched(on);
}

qint64 ArcClient::ArcWaitMs() const { return Clock::instance().monotonicMs() - waitFromMs_; }

void ArcClient::restartWait() { waitFromMs_ = Clock::instance().monotonicMs(); }

double ArcClient::elapsedSeconds() const { return (Clock::instance().monotonicMs() - jobStartMs_) / 1000.0; }

namespace {

bool readingStep(ArcClient::Step s)
{
    using Step = ArcClient::Step;
    // The four steps that wait for an answer to a request already sent.
    return s == Step::ReadLength || s == Step::ReadFolders || s == Step::ReadFileCount || s == Step::ReadBlock;
}

// A machine's table lists its states in the order of their enum, so that a state finds its row by its value.
template <class Row, size_t N>
constexpr bool inStateOrder(const Row (&rows)[N])
{
    // Each row's state must equal its index. The static_assert calls fail to compile when a table
    // is reordered or a state is added in the wrong place.
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].state) != i)
            return false;
    return true;
}

} // namespace

// A tick that stayed in its reading step without sending anything found no answer: on the local route that answer
// will not come by itself, so the ticks slow to the remote pace until the time-out or the next request.
void ArcClient::pace(Step stepBefore, qint64 waitBefore)
{
    const int before = timerIntervalMs();
    // True only when the timer is on, the step reads, and the tick left both the step and the wait
    // start as they were, meaning no answer was taken.
    waiting_ = timerOn_ && readingStep(step_) && step_ == stepBefore && waitFromMs_ == waitBefore;
    // timerSwitched(true) is emitted again only when the new pace changes the interval, so the
    // owner can re-arm its timer.
    if (timerOn_ && timerIntervalMs() != before)
        emit timerSwitched(true);
}

int ArcClient::effectiveBlockSize() const
{
    if (request_.route() != ArcRoute::Remote)
        return ArcBlockSize_;
    const bool dword = std::any_of(ArcChenList_.begin(), ArcChenList_.end(), [](const TChenRec &c) {
        return c.Format.trimmed().toUpper() == QLatin1String("DWORD");
    });
    // The remote route caps the block at kRemoteBlockPoints32 when any chosen channel is DWORD,
    // else at kRemoteBlockPoints16. The local route uses the operator's size unchanged.
    return std::min(ArcBlockSize_, dword ? kRemoteBlockPoints32 : kRemoteBlockPoints16);
}

// ---- Settings and the page's actions ---------------------------------------------------------------------------

void ArcClient::setRoute(ArcRoute route) { request_.setRoute(route); }

void ArcClient::setPeriod(qint64 start, qint64 end, int interval)
{
    period_.start = start;
    period_.end = end;
    period_.interval = interval;
}

// The search under way: the interval at least a minute, the gauges from the start, the search key off.
void ArcClient::showSearch()
{
    period_.raiseIntervalToMinute();
    view_.Progress_Info_Chen = 1;
    view_.Progress_Info_ARC = 0;
    view_.Progress_Info_Blok = 0;
    view_.Panel_Progress = true;
    view_.But_Info_ARC = false;
}

void ArcClient::chooseChannels(std::vector<TChenRec> channels)
{
    ArcChenList_ = std::move(channels);
    // The gauge maxima take plan_ as it stands before the length job. IndicacionParARC sets them
    // again once the archive's extent is read.
    view_.Progress_Info_ChenMax = ArcChenCount();
    view_.Progress_Info_BlokMax = plan_.blockCount;
    showSearch();
    view_.PanelPeriod = true;
    view_.EditErrARC = QStringLiteral(">");
    startLengthJob();
}

void ArcClient::dropChannels()
{
    ArcChenList_.clear();
    view_.PanelPeriod = false;
    view_.PanelDAT = false;
    view_.Label_StartArc = QStringLiteral("Отсутствует");
    view_.Label_EndArc = QStringLiteral(">");
    // Forgets the archive extent, so the day counts and the plan no longer reflect the dropped
    // selection.
    period_.clearExtent();
}

void ArcClient::searchSize()
{
    // The wait restarts before the job starts, so the first request's time-out counts from the
    // click.
    restartWait();
    showSearch();
    view_.SpButtARCLoad = false;
    view_.EditErrARC = QStringLiteral(">");
    startSizeJob();
}

bool ArcClient::applyPreset(int preset) { return period_.applyPreset(preset); }

void ArcClient::spin(ArcPeriod::Field field, ArcPeriod::Unit unit, bool up) { period_.spin(field, unit, up); }

void ArcClient::calendarStart(qint64 date, int timeOfDay) { period_.calendarStart(date, timeOfDay); }

void ArcClient::calendarEnd(qint64 date, int timeOfDay) { period_.calendarEnd(date, timeOfDay); }

void ArcClient::clearOutputError() { view_.LabErrARC.clear(); }

void ArcClient::showFormatError() { view_.LabErrARC = QStringLiteral("Ошибка в формате данных"); }

// ---- Jobs --------------------------------------------------------------------------------------------------------

void ArcClient::startLengthJob()
{
    // The length job lists the day folders afresh rather than reusing a listing.
    request_.keepListing(false);
    job_ = Job::Length;
    setTimer(true);
    emit changed();
}

void ArcClient::startSizeJob()
{
    request_.keepListing(false);
    // elapsedSeconds() counts from here, and progressDisplay bases its remaining-time estimate on
    // it.
    jobStartMs_ = Clock::instance().monotonicMs();
    job_ = Job::Size;
    setTimer(true);
    emit changed();
}

bool ArcClient::startLoadJob()
{
    SetCurrent("ViewTeg", "SpButtARCLoadClick");
    // A zero or negative interval gives only a warning and returns false, with no state changed.
    if (period_.interval <= 0) {
        Prompts::instance().message(PromptKind::Warning, QStringLiteral(" Укажите интервал между записями.  "), {},
                                    Ok | Cancel);
        return false;
    }
    view_.PanelDAT = false;
    view_.SpButtARCLoad = false;
    view_.ArcAbortCikle = true;
    view_.Progress_Info_ARC = 0;
    view_.Progress_Info_Chen = 1;
    view_.Progress_Info_Blok = 0;
    view_.Panel_Progress = true;
    view_.But_Info_ARC = false;
    jobStartMs_ = Clock::instance().monotonicMs();
    // -1 matches no position, so the first progress shown sets the remaining-time label.
    lastShownPosition_ = -1;
    ArcBlockIndex_ = 0;
    running_ = true;
    ArcPointsRead_ = 0;
    ArcChenIndex_ = 0;
    // -500 marks that no block has answered yet: readBlock keeps the first accepted reply's start
    // only while this value stands.
    ArcFirstRecTime_ = -500;
    IndicacionParARC();
    // Each load gets a new table, sized by the channel count and the plan's points. Anyone still
    // holding the previous table's shared pointer keeps that table.
    table_ = std::make_shared<ArcValueTable>();
    table_->reset(ArcChenCount(), plan_.pointCount, plan_.start, plan_.interval);
    // Every block request of the load finds the day folders as the first one listed them.
    request_.keepListing(true);
    job_ = Job::Load;
    setTimer(true);
    emit changed();
    return true;
}

void ArcClient::stop()
{
    SetCurrent("ViewTeg", "ArcAbortCikleClick");
    // Only running_ is cleared. nextBlock and readFileCount test it, so the job ends at its next
    // choice of block or folder, after the answer to the request in flight.
    running_ = false;
    view_.SpButtARCLoad = true;
    emit changed();
}

void ArcClient::tick()
{
    // A tick that finds another one running returns at once, for example a reply arriving while a
    // tick runs.
    BusyScope busy(tickBusy_);
    if (!busy.entered())
        return;
    const RunTime run;
    SetCurrent("ViewTeg", "Timer_Info_ARC");
    // Kept for pace(), which checks whether the tick moved the step or restarted the wait.
    const Step stepBefore = step_;
    const qint64 waitBefore = waitFromMs_;
    // The machine runs on while it moves: an answer read, the next block or channel chosen and its request sent
    // all in this tick. It stops where it waits, and after a request (on the local route its answer is read by
    // the next tick, so that the window stays responsive between requests).
    bool tail = false;
    const quint64 sentBefore = requestsSent_;
    // Example: awaitSizeLength sees Done and sets SendFolders, the next turn sends the folder
    // request, and the changed requestsSent_ ends the loop. A turn that changes neither job nor
    // step also ends it, as does the timer going off.
    for (int steps = 0; steps < kMaxStepsPerTick; ++steps) {
        const Job job = job_;
        const Step step = step_;
        if (!runOnce())
            break;
        tail = true;
        if (!timerOn_ || requestsSent_ != sentBefore || (job_ == job && step_ == step))
            break;
    }
    // Progress is updated only if at least one turn ran both machines.
    if (tail)
        progressDisplay();
    pace(stepBefore, waitBefore);
    // CT_ARC shows the tick's own run time in ms.
    view_.CT_ARC = run.elapsedMs();
    emit changed();
}

// One turn of the job machine and the step machine, and the wait's time-out; false when the tick ends here.
bool ArcClient::runOnce()
{
    if (!runJob() || !runStep())
        return false;
    // The wait's time-out is checked only after both machines let the turn continue.
    checkWait();
    return true;
}

// An answer came over the PLC link: taken at once when a reading step waits for it.
void ArcClient::replyArrived()
{
    // Only the remote route with a reading step pending is served at once; local answers wait for
    // the next timer tick.
    if (timerOn_ && request_.route() == ArcRoute::Remote && readingStep(step_))
        tick();
}

// ---- The job machine -------------------------------------------------------------------------------------------

// The job's state runs; false when the tick ends here.
bool ArcClient::runJob()
{
    struct Row {
        Job state;
        bool (ArcClient::*run)();
    };
    static constexpr Row kJobs[] = {
        {Job::None, &ArcClient::idle},
        {Job::Length, &ArcClient::beginLength},
        {Job::LengthWait, &ArcClient::awaitLength},
        {Job::Size, &ArcClient::beginLength},
        {Job::SizeLength, &ArcClient::awaitSizeLength},
        {Job::SizeFolders, &ArcClient::awaitFolders},
        {Job::SizeFiles, &ArcClient::awaitFileCounts},
        {Job::Load, &ArcClient::beginLoad},
        {Job::LoadWait, &ArcClient::awaitBlocks},
    };
    static_assert(inStateOrder(kJobs));
    // The job's enum value indexes its row, which the static_assert above keeps valid.
    return (this->*kJobs[static_cast<size_t>(job_)].run)();
}

bool ArcClient::idle() { return true; }

// The length and size jobs both begin with the length request.
bool ArcClient::beginLength()
{
    // The length and size jobs share this start; only the bar maximum and the job state they wait
    // in differ.
    const bool lengthJob = job_ == Job::Length;
    step_ = Step::SendLength;
    restartWait();
    running_ = true;
    view_.ProgressBarMax = lengthJob ? 10 : 100;
    job_ = lengthJob ? Job::LengthWait : Job::SizeLength;
    return true;
}

bool ArcClient::awaitLength()
{
    // On Stop the job keeps its state, and the step machine's stopJob switches the timer off.
    if (step_ == Step::Done) {
        view_.LabErrARC.clear();
        job_ = Job::None;
        step_ = Step::Stop;
        endOfJob(false);
    }
    return true;
}

bool ArcClient::awaitSizeLength()
{
    if (step_ == Step::Done) {
        restartWait();
        step_ = Step::SendFolders;
        job_ = Job::SizeFolders;
    }
    return true;
}

bool ArcClient::awaitFolders()
{
    if (step_ != Step::Done)
        return true;
    // Without folders the size is shown as 0 and the steps stop; endOfJob is not called.
    if (ListFolders_.empty()) {
        view_.Lab_Files = QStringLiteral("0"); // an archive without day folders has size 0
        job_ = Job::None;
        step_ = Step::Stop;
    } else {
        restartWait();
        step_ = Step::FirstFileCount;
        job_ = Job::SizeFiles;
        ArcFileTotal_ = 0;
        view_.ProgressBarMax = ArcFolderCount_;
    }
    return true;
}

bool ArcClient::awaitFileCounts()
{
    if (step_ == Step::Done) {
        view_.Lab_Files = QString::number(ArcFileTotal_);
        view_.LabErrARC.clear();
        job_ = Job::None;
        step_ = Step::Stop;
        endOfJob(true);
    }
    return true;
}

bool ArcClient::beginLoad()
{
    step_ = Step::SendBlock;
    restartWait();
    running_ = true;
    // The bar counts blocks across all channels, as progressDisplay computes position.
    view_.ProgressBarMax = plan_.blockCount * ArcChenCount();
    ArcBlockStart_ = period_.start;
    ArcBlockEnd_ = period_.end;
    job_ = Job::LoadWait;
    return true;
}

bool ArcClient::awaitBlocks()
{
    // A Stop whose recorded step is TimeOut came from checkWait. Returning false ends the tick
    // before runStep, so stopJob switches the timer off on the next tick.
    if (step_ == Step::Stop && lastStep_ == Step::TimeOut) {
        job_ = Job::None;
        view_.PanelDAT = true;
        view_.Key_ARC_Tab = plan_.pointCount <= kMaxTablePoints;
        view_.LabErrARC = ArcLoadError(QStringLiteral("TimeOut"));
        return false;
    }
    // Any other Stop leaves the job in LoadWait with the error text "Stop"; the step machine's
    // stopJob ends the timer.
    if (step_ == Step::Stop)
        view_.LabErrARC = ArcLoadError(QStringLiteral("Stop"));
    if (step_ == Step::Done) {
        job_ = Job::None;
        // Setting Stop makes the next runStep call stopJob, which switches the timer off and
        // restores the buttons.
        step_ = Step::Stop;
        view_.PanelDAT = true;
        view_.Key_ARC_Tab = plan_.pointCount <= kMaxTablePoints;
    }
    return true;
}

// The length and size jobs end showing the load button and the 7-day preset; the size job also offers the table
// output when the plan allows it.
void ArcClient::endOfJob(bool sizeJob)
{
    view_.SpButtARCLoad = true;
    // The 7-day preset replaces the period read, and IndicacionParARC replans for it.
    period_.applyPreset(ArcPeriod::kSevenDays);
    IndicacionParARC();
    if (sizeJob)
        view_.Key_ARC_Tab = plan_.pointCount <= kMaxTablePoints;
}

// ---- The step machine ------------------------------------------------------------------------------------------

// The step's state runs; false when the tick ends here. A step that does something is first recorded as the last
// one (ArcLastStep), by which a stop after a time-out is told from one after the operator's stop.
bool ArcClient::runStep()
{
    struct Row {
        Step state;
        bool (ArcClient::*run)();
        bool recorded;
    };
    static constexpr Row kSteps[] = {
        {Step::Idle, &ArcClient::idle, false},
        {Step::SendLength, &ArcClient::sendLength, true},
        {Step::ReadLength, &ArcClient::readLength, true},
        {Step::SendFolders, &ArcClient::sendFolders, true},
        {Step::ReadFolders, &ArcClient::readFolders, true},
        {Step::FirstFileCount, &ArcClient::firstFileCount, true},
        {Step::ReadFileCount, &ArcClient::readFileCount, true},
        {Step::SendBlock, &ArcClient::sendBlock, true},
        {Step::ReadBlock, &ArcClient::readBlock, true},
        {Step::NextBlock, &ArcClient::nextBlock, true},
        {Step::Done, &ArcClient::idle, false},
        {Step::TimeOut, &ArcClient::timedOut, true},
        {Step::Stop, &ArcClient::stopJob, false},
    };
    static_assert(inStateOrder(kSteps));
    // The step's enum value indexes its row, which the static_assert below keeps valid.
    const Row &row = kSteps[static_cast<size_t>(step_)];
    // Idle, Done and Stop are not recorded, so lastStep_ still names the step that led to them,
    // TimeOut included.
    if (row.recorded)
        lastStep_ = step_;
    return (this->*row.run)();
}

bool ArcClient::sendLength()
{
    sendRequest(ArcLengRequest(station_));
    step_ = Step::ReadLength;
    // The read's time-out counts from the moment the request went out.
    restartWait();
    return true;
}

bool ArcClient::sendFolders()
{
    sendRequest(ArcFoldersRequest(station_));
    step_ = Step::ReadFolders;
    restartWait();
    return true;
}

bool ArcClient::firstFileCount()
{
    // The count starts at the first folder; awaitFolders reaches this step only with a non-empty
    // list, so index 0 exists. sendFileCount restarts the wait itself.
    folderIndex_ = 0;
    sendFileCount();
    step_ = Step::ReadFileCount;
    return true;
}

bool ArcClient::timedOut()
{
    // lastStep_ stays TimeOut, which is how awaitBlocks tells this Stop apart.
    step_ = Step::Stop;
    return true;
}

bool ArcClient::stopJob()
{
    // Runs on each turn that finds Stop. The timer going off ends the tick's loop, since runOnce's
    // caller breaks when timerOn_ is false.
    setTimer(false);
    request_.keepListing(false);
    view_.But_Info_ARC = true;
    view_.Panel_Progress = false;
    view_.SpButtARCLoad = true;
    view_.ArcAbortCikle = false;
    return true;
}

void ArcClient::checkWait()
{
    // Checked after every turn whatever the step. The wait restarts, so the next time-out needs
    // another full kReplyWaitMs.
    if (ArcWaitMs() > kReplyWaitMs) {
        restartWait();
        step_ = Step::TimeOut;
        view_.EditErrARC += QStringLiteral("Err: TimeOut (>15s)");
    }
}

void ArcClient::progressDisplay()
{
    int position = 0;
    if (job_ == Job::LoadWait)
        position = (view_.Progress_Info_Chen - 1) * plan_.blockCount + ArcBlockIndex_;
    else if (job_ == Job::SizeFiles)
        position = folderIndex_ + 1;
    // Clamped so a position past the maximum, or a negative maximum, cannot overrun the bar.
    view_.ProgressBar = std::clamp(position, 0, std::max(view_.ProgressBarMax, 0));
    view_.Progress_Info_BlokMax = plan_.blockCount;
    view_.Progress_Info_Blok = ArcBlockIndex_;
    if (position > 0) {
        const double perUnit = elapsedSeconds() / position;
        // Example: maximum 30, position 10, 20 s elapsed gives 2 s per unit and (30 − 10) × 2 = 40
        // s left.
        const double remaining = view_.ProgressBarMax * perUnit - position * perUnit;
        if (position != lastShownPosition_) {
            lastShownPosition_ = position;
            // Clamped below a full day, because the time is shown as a time of day from midnight.
            const int ms = static_cast<int>(std::clamp(remaining, 0.0, 86399.0) * 1000);
            view_.Lab_Defr = formatLongTime(QTime::fromMSecsSinceStartOfDay(ms));
        }
    }
    // The activity gauge counts up to kActivityMax and wraps to 0, flipping the swapped flag on
    // each wrap.
    if (++view_.Progress_Info_ARC > kActivityMax) {
        view_.Progress_Info_ARC = 0;
        view_.Progress_Info_ARC_swapped = !view_.Progress_Info_ARC_swapped;
    }
}

// Every reading step: the error field emptied, then a remote line still refused by the queue offered again.
// False while it waits for the queue.
bool ArcClient::readingStepReady()
{
    view_.EditErrARC.clear();
    // No pending refusal means the answer can be read now.
    if (!request_.waitingForQueue())
        return true;
    if (request_.retry()) {
        restartWait();
        return false; // sent now: its answer comes on a later tick
    }
    // Still refused by the queue: the note is shown and the step keeps waiting.
    view_.EditErrARC = ArcQueueNote();
    return false;
}

void ArcClient::sendRequest(const QByteArray &text)
{
    // The text is kept for stale(), and the resend budget starts again for each new request.
    lastRequest_ = text;
    staleResends_ = 0;
    ++requestsSent_;
    request_.send(text);
}

// An answer to another request took the reply field: it is not used. Over the PLC link it took the place of this
// request's answer, which the script no longer waits for, so the request is asked again (a few times at most).
void ArcClient::stale()
{
    ++staleReplies_;
    view_.EditErrARC = QStringLiteral("Ответ на другой запрос пропущен");
    // Only the remote route resends, and at most kMaxStaleResends times per request.
    if (request_.route() == ArcRoute::Remote && staleResends_ < kMaxStaleResends) {
        ++staleResends_;
        ++requestsSent_;
        request_.send(lastRequest_);
    }
}

bool ArcClient::readLength()
{
    if (readingStepReady()) {
        // A Stale, Rejected or empty decode falls through to the length time-out below.
        const ArcLengthReply r = DecodeArcLength(request_.read(), station_);
        if (r.status == ArcReplyStatus::Stale)
            stale();
        if (r.status == ArcReplyStatus::Accepted) {
            period_.first = r.first;
            // A first date of zero or below means the station has no archive; returning false ends
            // the tick with the step stopped.
            if (r.first <= 0) {
                step_ = Step::Stop;
                view_.PanelPeriod = false;
                view_.Plot_Time = false;
                view_.Label_StartArc = QStringLiteral("Архив не найден");
                view_.Label_EndArc = QStringLiteral(">");
                view_.EditErrARC = QStringLiteral("Err: (StopDateARC <=0)");
                return false;
            }
            view_.Label_StartArc = dateText(r.first);
            period_.last = r.last;
            if (r.last <= 0) {
                step_ = Step::Stop;
                view_.PanelPeriod = false;
                view_.Label_EndArc = QStringLiteral(">");
                view_.EditErrARC = QStringLiteral("Err: (StopDateARC <=0)");
                return false;
            }
            view_.Label_EndArc = dateText(r.last);
            // The period starts as the whole archive, and IndicacionParARC replans for it.
            period_.start = r.first;
            period_.end = r.last;
            view_.Plot_Time = true;
            IndicacionParARC();
            step_ = Step::Done;
            return true;
        }
    }
    // A second, shorter time-out of the length step alone, checked on every read turn, queue wait
    // included.
    if (ArcWaitMs() > kLengthWaitMs) {
        view_.Label_StartArc = QStringLiteral("Отсутствует");
        view_.Label_EndArc = QStringLiteral(">");
        period_.clearExtent();
        step_ = Step::Stop;
        view_.EditErrARC = QStringLiteral("Err: TimeOut (>10s)");
    }
    return true;
}

bool ArcClient::readFolders()
{
    if (!readingStepReady())
        return true;
    const ArcFolderReply r = DecodeArcFolders(request_.read());
    // A rejected answer stops the steps with the decoder's error and ends the tick; any other
    // non-accepted answer keeps waiting.
    if (r.status == ArcReplyStatus::Rejected) {
        step_ = Step::Stop;
        view_.EditErrARC = r.error;
        return false;
    }
    if (r.status != ArcReplyStatus::Accepted)
        return true;
    ArcFolderCount_ = r.count;
    view_.Lab_Folders = QString::number(r.count);
    ListFolders_.clear();
    // Each folder pairs its name with an empty file count, filled in by readFileCount.
    for (const QString &f : r.folders)
        ListFolders_.emplace_back(f, QString());
    step_ = Step::Done;
    return true;
}

void ArcClient::sendFileCount()
{
    // folderIndex_ must lie inside ListFolders_; readFileCount advances it only while another
    // folder remains.
    sendRequest(ArcFileCountRequest(station_, ListFolders_[static_cast<size_t>(folderIndex_)].first));
    restartWait();
}

bool ArcClient::readFileCount()
{
    if (!readingStepReady())
        return true;
    const ArcFileCountReply r = DecodeArcFileCount(request_.read());
    if (r.status == ArcReplyStatus::Rejected) {
        step_ = Step::Stop;
        view_.EditErrARC = r.error;
        return false;
    }
    if (r.status != ArcReplyStatus::Accepted)
        return true;
    // An empty day folder counts 0 files; the size job goes on.
    ArcFileTotal_ += r.files;
    ListFolders_[static_cast<size_t>(folderIndex_)].second = QString::number(r.files);
    // The next folder is asked only while running_ holds; after stop() the job ends at Done with
    // the total so far.
    if (folderIndex_ + 1 < static_cast<int>(ListFolders_.size()) && running_) {
        ++folderIndex_;
        sendFileCount();
    } else {
        step_ = Step::Done;
    }
    return true;
}

bool ArcClient::sendBlock()
{
    const TChenRec &c = ArcChenList_[static_cast<size_t>(ArcChenIndex_)];
    const int b = ArcBlockIndex_;
    inFlight_.station = c.Plc;
    inFlight_.word = c.Word;
    inFlight_.interval = ArcIntervalSec();
    inFlight_.start = plan_.blockStart(b);
    inFlight_.end = plan_.blockEnd(b);
    inFlight_.dword = c.Format.trimmed().toUpper() == QLatin1String("DWORD");
    ArcBlockStart_ = inFlight_.start;
    ArcBlockEnd_ = inFlight_.end;
    // The index moves on before the answer, so readBlock finds its own block at ArcBlockIndex_ −
    // 1.
    ++ArcBlockIndex_;
    restartWait();
    // An empty or inverted block range sends nothing and moves on to the next block with an error
    // text.
    if (ArcBlockStart_ >= ArcBlockEnd_) {
        view_.EditErrARC = QStringLiteral("Error Send (TimeStart >= TimeStop)");
        step_ = Step::NextBlock;
        return true;
    }
    sendRequest(inFlight_.text());
    step_ = Step::ReadBlock;
    return true;
}

bool ArcClient::readBlock()
{
    if (!readingStepReady())
        return true;
    const ArcBlockReply r = DecodeArcBlock(request_.read(), inFlight_);
    // Example: the answer to block 2 arrives with the index already 3, so its first slot is 2 ×
    // blockSize.
    const int firstSlot = ArcBlockIndex_ > 0 ? (ArcBlockIndex_ - 1) * plan_.blockSize : 0;
    switch (r.status) {
    case ArcReplyStatus::None:
        return true;
    case ArcReplyStatus::Stale:
        stale();
        return true;
    case ArcReplyStatus::Rejected:
        // The block's slots stay without data.
        view_.EditErrARC = r.error;
        break;
    case ArcReplyStatus::Accepted:
        ArcReplyInterval_ = r.interval;
        if (ArcFirstRecTime_ == -500)
            ArcFirstRecTime_ = r.start;
        // ArcFirstRecTime_ keeps only the first accepted start, while its -500 mark lasts.
        table_->place(ArcChenIndex_, r.start, r.points);
        ArcPointsRead_ += static_cast<int>(r.points.size());
        if (!r.complete)
            view_.EditErrARC = QStringLiteral("Err: ответ неполон: %1 из %2").arg(r.points.size()).arg(r.count);
        break;
    }
    // Only an empty or stale answer returns before this, so each answered block is marked asked
    // once.
    table_->markAsked(ArcChenIndex_, firstSlot, plan_.blockPoints(ArcBlockIndex_ - 1));
    step_ = Step::NextBlock;
    return true;
}

bool ArcClient::nextBlock()
{
    // Blocks of the current channel come first; then the next channel starts from block 0 with its
    // counters reset; otherwise the load is Done. Both branches that continue need running_.
    if (ArcBlockIndex_ < plan_.blockCount && running_) {
        step_ = Step::SendBlock;
    } else if (ArcChenIndex_ < ArcChenCount() - 1 && running_) {
        ++ArcChenIndex_;
        ArcBlockIndex_ = 0;
        ArcPointsRead_ = 0;
        ArcBlockStart_ = period_.start;
        ArcBlockEnd_ = period_.end;
        ++view_.Progress_Info_Chen;
        step_ = Step::SendBlock;
    } else {
        step_ = Step::Done;
    }
    return true;
}

void ArcClient::IndicacionParARC()
{
    SetLastProc("IndicacionParARC");
    // Each change of period, interval, route-dependent block size or channels must pass through
    // here for plan_ to match it.
    plan_ = MakeArcPlan(period_.start, period_.end, ArcIntervalSec(), effectiveBlockSize());
    view_.LabelPointCount = QString::number(plan_.pointCount);
    // Red above kRedPoints, purple above kPurplePoints, otherwise black.
    view_.LabelPointCountColor = plan_.pointCount > kRedPoints      ? 0xFF0000
                                 : plan_.pointCount > kPurplePoints ? 0x800080
                                                                    : 0x000000;
    view_.LabelBlocksCount = QString::number(plan_.blockCount);
    view_.LabSetBloks = QString::number(ArcBlockSize_);
    view_.SpButtARCLoadEnabled = plan_.pointCount < kMaxLoadPoints;
    view_.Label_Start = dateText(period_.start);
    view_.Label_End = dateText(period_.end);
    view_.Lab_DeysARC = wholeDays(period_.last - period_.first);
    view_.Lab_Deys = wholeDays(period_.end - period_.start);
    // Widened to qint64 because the channel count times the points may exceed int; left as it was
    // while no channel is chosen.
    if (ArcChenCount() > 0)
        view_.LabelALLPointCount = QString::number(static_cast<qint64>(ArcChenCount()) * plan_.pointCount);
    // At least 1, so the channel gauge keeps a nonzero maximum.
    view_.Progress_Info_ChenMax = std::max(ArcChenCount(), 1);
    view_.Progress_Info_BlokMax = plan_.blockCount;
}

void ArcClient::blockSizeUp()
{
    // Grows only while below kMaxBlockSize; the plan is shown again even when the size did not
    // change.
    if (ArcBlockSize_ < kMaxBlockSize)
        ArcBlockSize_ += kBlockSizeStep;
    IndicacionParARC();
    emit changed();
}

void ArcClient::blockSizeDown()
{
    // Shrinks only while a step remains above kMinBlockSize, so the size never drops below it.
    if (ArcBlockSize_ >= kMinBlockSize + kBlockSizeStep)
        ArcBlockSize_ -= kBlockSizeStep;
    IndicacionParARC();
    emit changed();
}

} // namespace scada
