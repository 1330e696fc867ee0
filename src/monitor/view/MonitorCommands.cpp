/*
 * Builds the monitor's command row of push buttons and runs each button's action. A ScadaError
 * thrown by an action goes to the channel-list core instead of escaping the click. The graph
 * viewer is started as a detached process from the program's directory. The PLC and access
 * commands do nothing until the owner sets plc. Close either hides or closes the top-level window,
 * depending on CloseModeFlag.
 */
#include "monitor/view/MonitorCommands.h"

#include "monitor/lists/ChenListCore.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/view/TreeMirror.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/ExceptionLine.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/widgets/Named.h"
#include "plc/login/AccessSession.h"
#include "plc/manager/PlcControl.h"
#include "plc/settings/PlcSettings.h"
#include "tags/StationTable.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>

namespace scada {

bool StartGraphViewer(QString *error)
{
    const QString name = ReadOptionsFile().settings.graphViewer;
    // Only a plain file name is accepted, so the program is looked for next to the executable and
    // not along a path taken from the options.
    if (!isPlainFileName(name)) {
        *error = QStringLiteral("Имя программы просмотра графиков \"") + name + QStringLiteral("\" отвергнуто.");
        return false;
    }
    const QString path = QFileInfo(PathExe + name).absoluteFilePath();
    // The program gets no arguments and runs with PathExe as its working directory. A failure is
    // reported through *error, so the caller must pass a valid pointer.
    if (!QProcess::startDetached(path, {}, PathExe)) {
        *error = QStringLiteral("Программа просмотра графиков ") + path + QStringLiteral(" не запущена.");
        return false;
    }
    return true;
}

MonitorCommands::MonitorCommands(ChenListCore &chen, QTreeView &projectTree, QWidget *parent)
    : QWidget(parent), chen_(chen), tree_(projectTree)
{
    setObjectName(QStringLiteral("PanelCommands"));
    // Each button records itself as the last action before it runs its handler. A ScadaError from
    // the handler goes to chen_.fault, so one failing command leaves the row usable.
    auto button = [this](const char *name, const QString &text, const QString &hint, void (MonitorCommands::*f)()) {
        auto *b = makeNamed<QPushButton>(name, text);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus); // the project tree keeps the focus the transfer asks for
        connect(b, &QPushButton::clicked, this, guarded(b, [this, b, f] {
            SetLastAction(b);
            try {
                (this->*f)();
            } catch (const ScadaError &e) {
                chen_.fault(e);
            }
        }));
        return b;
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Перенос уставок"), QStringLiteral("Перенос (копирование) значений уставок"),
                          &MonitorCommands::SpeedButton1Click);
    SpButtOpenGraph = button("SpButtOpenGraph", QStringLiteral("Открыть график"), QStringLiteral("Открыть ранее сохраненный график архива"),
                             &MonitorCommands::SpButtOpenGraphClick);
    Key_PLC = button("Key_PLC", QStringLiteral("PLC"), QStringLiteral("Настройки сети, архивов, протоколов и др."),
                     &MonitorCommands::Key_PLCClick);
    SpBut_Dop = button("SpBut_Dop", QStringLiteral("Допуск"), QStringLiteral("Допуск"), &MonitorCommands::SpBut_DopClick);
    SpeedButton9 = button("SpeedButton9", QStringLiteral("Закрыть"), QStringLiteral("Закрыть"), &MonitorCommands::SpButCloseClick);
    // These are hidden from the row, but their handlers are public, so other keys can still call
    // them.
    Key_PLC->hide();
    SpBut_Dop->hide();
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    // Close sits alone on the right, after the stretch.
    for (QPushButton *b : {SpeedButton1, SpButtOpenGraph, Key_PLC, SpBut_Dop})
        h->addWidget(b);
    h->addStretch();
    h->addWidget(SpeedButton9);
}

void MonitorCommands::SpeedButton1Click()
{
    const QModelIndex i = tree_.currentIndex();
    // With no current node, -1 is passed; whether the tree has focus is passed along too.
    chen_.transferSetpoints(i.isValid() ? i.data(kNodeIndexRole).toInt() : -1, tree_.hasFocus());
}

void MonitorCommands::SpButtOpenGraphClick()
{
    QString error;
    if (!StartGraphViewer(&error))
        Prompts::instance().warning(error);
}

void MonitorCommands::Key_PLCClick()
{
    SetCurrent("ViewTeg", "Key_PLCClick");
    // Does nothing until the owner assigns plc.
    if (plc)
        plc->showWindow();
}

void MonitorCommands::SpBut_DopClick()
{
    SetCurrent("ViewTeg", "SpBut_DopClick");
    if (!plc)
        return;
    plc->login();
    // After the login, the caption follows the access level that the session now reports.
    SpBut_Dop->setText(plc->access().view().buttonCaption);
}

void MonitorCommands::SpButCloseClick()
{
    SetCurrent("ViewTeg", "SpButCloseClick");
    // With CloseModeFlag set, the window is only hidden and can be shown again; otherwise it is
    // closed.
    if (CloseModeFlag)
        window()->hide();
    else
        window()->close();
}

} // namespace scada
