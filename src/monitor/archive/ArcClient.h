#pragma once
// The archive client of the real-time monitor: a 100 ms state machine that runs the three archive jobs (archive
// length, archive size, data load) against the command interpreter, locally or over the PLC link, and keeps the
// loaded values. GUI-free: the archive page binds its controls to the fields below and lets its timer
// `Timer_Info_ARC` call tick() while timerOn().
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

// What the page shows of the client's work; the jobs switch these as they go.
struct ArcControls {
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
    // Gauges.
    int ProgressBarMax = 10, ProgressBar = 0;
    int Progress_Info_ChenMax = 1, Progress_Info_Chen = 0;
    int Progress_Info_BlokMax = 1, Progress_Info_Blok = 0;
    int Progress_Info_ARC = 0;
    bool Progress_Info_ARC_swapped = false; // fore and back colours exchanged
    double CT_ARC = 0;                     // the last tick's run time, ms
};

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
    // Over the PLC link a reply must fit the received-text cap (10,000 characters): blocks of the remote route are
    // planned with at most this many points.
    static constexpr int kRemoteBlockPoints16 = 2400; // 4 characters a point
    static constexpr int kRemoteBlockPoints32 = 1200; // 8 characters a point

    // Jobs (ArcJob) and steps (ArcStep).
    enum Job { JobNone = 0, JobLength = 1, JobLengthWait = 2, JobSize = 3, JobSizeLength = 4, JobSizeFolders = 5,
               JobSizeFiles = 6, JobLoad = 7, JobLoadWait = 8 };
    enum Step { StepIdle = -1, StepSendLength = 1, StepReadLength = 2, StepSendFolders = 3, StepReadFolders = 4,
                StepFirstFileCount = 5, StepReadFileCount = 6, StepSendBlock = 9, StepReadBlock = 10,
                StepNextBlock = 11, StepDone = 20, StepTimeOut = 21, StepStop = 22 };

    explicit ArcClient(ArcLink &link, QObject *parent = nullptr);

    ArcRequester request; // route, Edit_mess_ARC, Edit_Info_ARC
    ArcPeriod period;     // ArcFirstTime, ArcLastTime, ArcStartTime, ArcEndTime, ArcInterval
    ArcPlan plan;         // the load plan of the last IndicacionParARC
    // ArcData: a fresh table for every load, so that a table or plot window keeps the load it was opened on.
    std::shared_ptr<ArcValueTable> table = std::make_shared<ArcValueTable>();
    ArcControls ui;

    // ArcChenList: the archive channels (at most kMaxChannels).
    std::vector<TChenRec> ArcChenList;
    int ArcChenCount() const { return static_cast<int>(ArcChenList.size()); }
    // The station chosen in ComBoxPLC_Dat_ARC: its index and text.
    int station = 0;
    QString stationText;
    int ArcBlockSize = kDefaultBlockSize;

    // State of the machine, under the names the page's diagnostics show.
    int ArcJob = -1;
    int ArcStep = StepIdle;
    int ArcLastStep = StepIdle;
    bool ArcRunning = false;
    // Load progress.
    int ArcChenIndex = 0;
    int ArcBlockIndex = 0; // blocks requested for the channel
    int ArcPointsRead = 0; // points received for the channel
    qint64 ArcBlockStart = 0, ArcBlockEnd = 0;
    qint64 ArcFirstRecTime = -500; // the echoed start of the load's first accepted reply; -500: none yet
    int ArcReplyInterval = 0;
    // Size job.
    int ArcFolderCount = 0;
    int ArcFileTotal = 0;
    int folderIndex = 0;                          // the folder whose file count is asked
    std::vector<std::pair<QString, QString>> ListFolders; // day folder, its file count as text
    // Replies ignored because they answered another request (diagnostics, tests).
    int staleReplies = 0;

    bool timerOn() const { return timerOn_; }
    // The interval of Timer_Info_ARC for the route in use, and whether the last tick found its answer.
    int timerIntervalMs() const { return request.route == ArcRoute::Local && !waiting_ ? kLocalTickMs : kTickMs; }
    // ArcWaitTicks as time: milliseconds since the last request was sent (or the wait restarted).
    qint64 ArcWaitMs() const;
    void restartWait();
    // The interval in whole seconds (ArcIntervalSec).
    int ArcIntervalSec() const { return period.interval; }
    // Points per block of the plan: the page's block size, within what the route can carry.
    int effectiveBlockSize() const;

    // Job starters. The page prepares its panels; these start the job and the timer.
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

    // IndicacionParARC: the plan and its labels for the current period, interval and block size.
    void IndicacionParARC();
    // Button8Click / Button9Click.
    void blockSizeUp();
    void blockSizeDown();

    // The archive bar Plot_Time: channel 0 the archive's extent, channel 1 the start, channel 2 the end.
    std::vector<std::vector<qint64>> archiveBar() const;

signals:
    // The timer goes on or off; on again while on: its interval changed.
    void timerSwitched(bool on);
    // Anything shown changed (once per tick or handler).
    void changed();

private:
    void setTimer(bool on);
    bool runJob();
    bool runStep();
    void commonTail();
    void progressDisplay();
    void endOfJob(bool sizeJob);
    bool readingStepReady();
    bool readLength();
    bool readFolders();
    bool readFileCount();
    void sendBlock();
    void readBlock();
    void nextBlock();
    void sendFileCount();
    void sendRequest(const QByteArray &text);
    void stale();
    void clearBar();

    void pace(int stepBefore, qint64 waitBefore);
    double elapsedSeconds() const;

    int tickBusy_ = 0;
    bool timerOn_ = false;
    bool waiting_ = false;      // the last tick read no answer: the next one comes at the remote pace
    qint64 waitFromMs_ = 0;     // the monotonic clock when the last request was sent
    qint64 jobStartMs_ = 0;     // the monotonic clock when the job started, for the time estimate
    int lastShownPosition_ = -1;
    ArcBlockRequest inFlight_;
    QByteArray lastRequest_;
    int staleResends_ = 0;
};

// "Ошибка чтения архива : " + what.
QString ArcLoadError(const QString &what);

} // namespace scada
