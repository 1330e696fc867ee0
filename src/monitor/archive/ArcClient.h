#pragma once
// The archive client of the real-time monitor: a state machine that runs the three archive jobs (archive length,
// archive size, data load) against the command interpreter, locally or over the PLC link, and keeps the loaded
// values. GUI-free: the archive page feeds in its settings and actions, shows view() and lets its timer
// `Timer_Info_ARC` call tick() while timerOn().
//
// The client is bound by its link, not by its ticks: a tick runs the machine on until it has to wait (for an
// answer, for room in the command queue, or after sending a request), so that an answer is decoded and the next
// request sent in one tick; over the PLC link an answer's arrival runs a tick at once, and the 100 ms ticks only
// count the time-outs and offer a refused line again.
//
// A value lands in the table slot of its own time, computed from the start that its reply echoes; a reply that
// echoes another request is ignored, so a late answer over a slow link can never shift or overwrite the data.
#include "monitor/archive/ArcPeriod.h"
#include "monitor/archive/ArcReplies.h"
#include "monitor/archive/ArcRequest.h"
#include "monitor/archive/ArcTable.h"
#include "tags/ChenRec.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace scada {

class ArcClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    // On the local route every answer is there when its request returns, so the ticks follow one another as fast
    // as the event loop allows: a load costs what its queries cost, and the window stays responsive between
    // ticks. Waiting for the PLC link, or for a local answer that did not come, keeps the 100 ms pace.
    static constexpr int kLocalTickMs = 0;
    // Time-outs are counted in time since the request, whatever the pace of the ticks.
    static constexpr int kLengthWaitMs = 10000; // the length reply
    static constexpr int kReplyWaitMs = 15000;  // every other reply
    static constexpr int kMaxChannels = 50;
    static constexpr int kMaxTablePoints = 100000;   // points per channel the table output accepts
    static constexpr int kMaxLoadPoints = 1000000;   // points per channel a load may plan (exclusive)
    static constexpr int kPurplePoints = 100000, kRedPoints = 200000;
    static constexpr int kMinBlockSize = 100, kMaxBlockSize = 10000, kBlockSizeStep = 100;
    static constexpr int kDefaultBlockSize = 200;
    static constexpr int kActivityMax = 20; // Progress_Info_ARC
    // Times a remote request is asked again after a stale answer took its place.
    static constexpr int kMaxStaleResends = 3;
    // Steps one tick runs at most without sending (a load's empty block windows are passed over this way).
    static constexpr int kMaxStepsPerTick = 1000;
    // Over the PLC link a reply must fit the received-text cap (10,000 characters): blocks of the remote route are
    // planned with at most this many points.
    static constexpr int kRemoteBlockPoints16 = 2400; // 4 characters a point
    static constexpr int kRemoteBlockPoints32 = 1200; // 8 characters a point

    // The job in hand (ArcJob). A job is asked for in its first state; the tick after moves it to the state that
    // waits for the step machine below to reach Done, and then on to the job's next part.
    enum class Job {
        None,        // nothing runs
        Length,      // the length job asked: the next tick sends the length request
        LengthWait,  // the length reply awaited; at Done the job ends with the 7-day preset
        Size,        // the size job asked: its first part is the length request
        SizeLength,  // the size job's length reply awaited; at Done the day folders are asked
        SizeFolders, // the day folders awaited; at Done each folder's files are counted (none: size 0)
        SizeFiles,   // the file counts awaited, folder after folder; at Done the job ends with the total
        Load,        // a load asked: the next tick sends the first block
        LoadWait,    // the blocks awaited, channel after channel; at Done (or a time-out) the outputs are offered
    };
    // The request in hand (ArcStep): each request is sent in one state and its reply read in the next; Done hands
    // the job back, Stop switches the timer off.
    enum class Step {
        Idle,           // no request: the state before the first job
        SendLength,     // the length request goes out
        ReadLength,     // its reply awaited (10 s)
        SendFolders,    // the folder list request goes out
        ReadFolders,    // its reply awaited
        FirstFileCount, // the file count of the first folder goes out
        ReadFileCount,  // a folder's file count awaited; the next folder's request goes out with it
        SendBlock,      // the next block of the channel in hand goes out
        ReadBlock,      // its reply awaited; its values placed
        NextBlock,      // the next block, the next channel, or Done
        Done,           // the requests of the job's part are answered: the job moves on
        TimeOut,        // no reply in time: recorded as the last step, then Stop
        Stop,           // the job is over: timer off, keys and panels back
    };

    // What the archive page shows of the client, taken whole; the page writes a control only where it differs.
    struct View {
        bool PanelPeriod = false;   // the period panel
        bool Plot_Time = false;     // the archive bar
        bool PanelDAT = false;      // the output panel
        bool Panel_Progress = false;
        bool SpButtARCLoad = true;  // the load button is shown
        bool SpButtARCLoadEnabled = true;
        bool ArcAbortCikle = false; // the stop button is shown
        bool But_Info_ARC = true;   // the search button is enabled
        bool Key_ARC_Tab = false;   // the table output is enabled
        // Texts.
        QString Label_StartArc = QStringLiteral("Отсутствует");
        QString Label_EndArc = QStringLiteral(">");
        QString Label_Start, Label_End;
        QString Lab_Folders, Lab_Files, Lab_DeysARC, Lab_Deys;
        QString LabelPointCount, LabelBlocksCount, LabSetBloks, LabelALLPointCount;
        int LabelPointCountColor = 0x000000; // 0xRRGGBB
        QString EditErrARC, LabErrARC;
        QString Lab_Defr; // remaining time
        // The exchange: the request last sent and the reply text last read (its first 200 characters).
        QString Edit_mess_ARC, Edit_Info_ARC;
        // Gauges.
        int ProgressBarMax = 10, ProgressBar = 0;
        int Progress_Info_ChenMax = 1, Progress_Info_Chen = 0;
        int Progress_Info_BlokMax = 1, Progress_Info_Blok = 0;
        int Progress_Info_ARC = 0;
        bool Progress_Info_ARC_swapped = false; // fore and back colours exchanged
        double CT_ARC = 0;                     // the last tick's run time, ms
        // The archive's extent and the period chosen: calendars, clocks, the preset mark and the archive bar.
        ArcPeriod period;

        bool operator==(const View &) const = default;
    };

    explicit ArcClient(ArcLink &link, QObject *parent = nullptr);

    View view() const;

    // --- Settings the page feeds in ---------------------------------------------------------------------------
    // The route chosen in ComboBoxARC.
    void setRoute(ArcRoute route);
    ArcRoute route() const { return request_.route(); }
    // The station chosen in ComBoxPLC_Dat_ARC: the index the requests name.
    void setStation(int index) { station_ = index; }
    int station() const { return station_; }
    // ArcChenList: the archive channels (at most kMaxChannels).
    void setChannels(std::vector<TChenRec> channels) { ArcChenList_ = std::move(channels); }
    const std::vector<TChenRec> &channels() const { return ArcChenList_; }
    int ArcChenCount() const { return static_cast<int>(ArcChenList_.size()); }
    // The period of the next load: its start and end (archive seconds) and the interval between points.
    void setPeriod(qint64 start, qint64 end, int interval);
    // ArcBlockSize: points per block of the plan (kMinBlockSize .. kMaxBlockSize in steps on the page).
    void setBlockSize(int points) { ArcBlockSize_ = points; }
    int blockSize() const { return ArcBlockSize_; }

    // --- The page's actions -----------------------------------------------------------------------------------
    // The channels chosen ("Выбрать"): the gauges sized for them, the search shown, the period panel opened and
    // the length job started.
    void chooseChannels(std::vector<TChenRec> channels);
    // The choice cancelled ("Отмена"): no channels, no extent, the period and output panels closed.
    void dropChannels();
    // "Поиск": the size job, with the search shown and the load key hidden until it ends.
    void searchSize();
    // The period edited: a preset (false when it does not fit the archive), a spin key, a calendar's date with
    // its clock's time of day.
    bool applyPreset(int preset);
    void spin(ArcPeriod::Field field, ArcPeriod::Unit unit, bool up);
    void calendarStart(qint64 date, int timeOfDay);
    void calendarEnd(qint64 date, int timeOfDay);
    // The output line (LabErrARC): cleared as a plot is asked for, or saying that a channel row was malformed.
    void clearOutputError();
    void showFormatError();

    // --- Jobs -------------------------------------------------------------------------------------------------
    void startLengthJob();
    void startSizeJob();
    // SpButtARCLoadClick: false (with the warning) when the interval is not above 0.
    bool startLoadJob();
    // ArcAbortCikleClick: the block or folder in hand is finished, then the job ends with the data loaded so far.
    void stop();
    // Timer_Info_ARCTimer.
    void tick();
    // Shutdown: the timer off.
    void stopTimer() { setTimer(false); }
    bool timerOn() const { return timerOn_; }
    // The interval of Timer_Info_ARC for the route in use, and whether the last tick found its answer.
    int timerIntervalMs() const { return request_.route() == ArcRoute::Local && !waiting_ ? kLocalTickMs : kTickMs; }
    // ArcWaitTicks as time: milliseconds since the last request was sent (or the wait restarted).
    qint64 ArcWaitMs() const;
    void restartWait();

    // IndicacionParARC: the plan and its labels for the current period, interval and block size.
    void IndicacionParARC();
    // Button8Click / Button9Click.
    void blockSizeUp();
    void blockSizeDown();

    // --- What a job left -------------------------------------------------------------------------------------
    const ArcPeriod &period() const { return period_; }
    // The interval in whole seconds (ArcIntervalSec).
    int ArcIntervalSec() const { return period_.interval; }
    // The load plan of the last IndicacionParARC.
    const ArcPlan &plan() const { return plan_; }
    // Points per block of the plan: the page's block size, within what the route can carry.
    int effectiveBlockSize() const;
    // ArcData: a fresh table for every load, so that a table or plot window keeps the load it was opened on.
    std::shared_ptr<const ArcValueTable> table() const { return table_; }
    // The size job's day folders, each with its file count as text.
    const std::vector<std::pair<QString, QString>> &folders() const { return ListFolders_; }
    // The channel of the load in hand (ArcChenIndex).
    int channelIndex() const { return ArcChenIndex_; }
    // Replies ignored because they answered another request (diagnostics, tests).
    int staleReplies() const { return staleReplies_; }
    // The requests as they went out and the reply field as read (route, queue, refusals).
    const ArcRequester &request() const { return request_; }
    Job job() const { return job_; }
    Step step() const { return step_; }

signals:
    // The timer goes on or off; on again while on: its interval changed.
    void timerSwitched(bool on);
    // Anything shown changed (once per tick or handler).
    void changed();

private:
    void setTimer(bool on);
    void showSearch();
    bool runJob();
    bool runStep();
    // The job machine's states, one function each (false: the tick ends here).
    bool idle();
    bool beginLength();
    bool awaitLength();
    bool awaitSizeLength();
    bool awaitFolders();
    bool awaitFileCounts();
    bool beginLoad();
    bool awaitBlocks();
    // The step machine's states.
    bool sendLength();
    bool sendFolders();
    bool firstFileCount();
    bool timedOut();
    bool stopJob();
    bool readLength();
    bool readFolders();
    bool readFileCount();
    bool sendBlock();
    bool readBlock();
    bool nextBlock();

    bool runOnce();
    void replyArrived();
    void checkWait();
    void progressDisplay();
    void endOfJob(bool sizeJob);
    bool readingStepReady();
    void sendFileCount();
    void sendRequest(const QByteArray &text);
    void stale();

    void pace(Step stepBefore, qint64 waitBefore);
    double elapsedSeconds() const;

    ArcRequester request_; // route, Edit_mess_ARC, Edit_Info_ARC
    ArcPeriod period_;     // ArcFirstTime, ArcLastTime, ArcStartTime, ArcEndTime, ArcInterval
    ArcPlan plan_;
    std::shared_ptr<ArcValueTable> table_ = std::make_shared<ArcValueTable>();
    View view_; // the controls' part; view() adds the exchange texts and the period
    std::vector<TChenRec> ArcChenList_;
    int station_ = 0;
    int ArcBlockSize_ = kDefaultBlockSize;

    Job job_ = Job::None;
    Step step_ = Step::Idle;
    Step lastStep_ = Step::Idle; // the last step that did something (ArcLastStep)
    bool running_ = false;       // ArcRunning: off once the operator stops the job
    // Load progress.
    int ArcChenIndex_ = 0;
    int ArcBlockIndex_ = 0; // blocks requested for the channel
    int ArcPointsRead_ = 0; // points received for the channel
    qint64 ArcBlockStart_ = 0, ArcBlockEnd_ = 0;
    qint64 ArcFirstRecTime_ = -500; // the echoed start of the load's first accepted reply; -500: none yet
    int ArcReplyInterval_ = 0;
    // Size job.
    int ArcFolderCount_ = 0;
    int ArcFileTotal_ = 0;
    int folderIndex_ = 0; // the folder whose file count is asked
    std::vector<std::pair<QString, QString>> ListFolders_;
    int staleReplies_ = 0;

    int tickBusy_ = 0;
    bool timerOn_ = false;
    bool waiting_ = false;      // the last tick read no answer: the next one comes at the remote pace
    qint64 waitFromMs_ = 0;     // the monotonic clock when the last request was sent
    qint64 jobStartMs_ = 0;     // the monotonic clock when the job started, for the time estimate
    int lastShownPosition_ = -1;
    ArcBlockRequest inFlight_;
    QByteArray lastRequest_;
    int staleResends_ = 0;
    quint64 requestsSent_ = 0; // lines sent or offered to the queue: a tick ends after one
};

// "Ошибка чтения архива : " + what.
QString ArcLoadError(const QString &what);

} // namespace scada
