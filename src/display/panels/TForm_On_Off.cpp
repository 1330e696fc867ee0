/*
 * Implements the plant on/off confirmation window as three stacked panels, of which showPanel
 * makes at most one visible. OnOffCore picks the panel in Ask and carries out the confirm and
 * cancel steps. Every key click runs through guarded and SetLastAction before its handler. A
 * confirm hides the window and warns only when the command queue was full.
 */
#include "display/panels/TForm_On_Off.h"

#include "platform/ExceptionLine.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "platform/widgets/Named.h"
#include "tags/ListEvents.h"
#include "platform/WindowGeometry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace scada {

TForm_On_Off *Form_On_Off = nullptr;

namespace {

// One of the window's panels: its question and its buttons.
QWidget *makePanel(const char *name, const QString &text, std::initializer_list<QPushButton *> keys)
{
    // Each panel starts hidden, so only showPanel reveals it.
    auto *panel = makeNamed<QWidget>(name);
    auto *v = new QVBoxLayout(panel);
    auto *l = new QLabel(text, panel);
    QFont f = l->font();
    f.setPointSize(14);
    f.setBold(true);
    l->setFont(f);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l, 1);
    auto *row = new QHBoxLayout;
    for (QPushButton *k : keys) {
        k->setMinimumSize(130, 40);
        row->addWidget(k);
    }
    v->addLayout(row);
    panel->hide();
    return panel;
}

} // namespace

TForm_On_Off::TForm_On_Off(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form_On_Off"));
    setWindowTitle(QStringLiteral("Управление установкой"));
    Key_ON_OK = makeNamed<QPushButton>("Key_ON_OK", QStringLiteral("ВКЛючить"));
    Key_OFF_OK = makeNamed<QPushButton>("Key_OFF_OK", QStringLiteral("ОТКЛючить"));
    QPushButton *cancel[] = {makeNamed<QPushButton>("Key_Cancel_ON", QStringLiteral("Отмена")),
                             makeNamed<QPushButton>("Key_Cancel_OFF", QStringLiteral("Отмена")),
                             makeNamed<QPushButton>("Key_Cancel_Pass", QStringLiteral("Отмена"))};
    Panel_ON = makePanel("Panel_ON", QStringLiteral("  Подтвердите включение   установки"), {Key_ON_OK, cancel[0]});
    Panel_OFF = makePanel("Panel_OFF", QStringLiteral("  Подтвердите отключение   установки"), {Key_OFF_OK, cancel[1]});
    Panel_Pass = makePanel("Panel_Pass", QStringLiteral("  Нет допуска для выполнения команды."), {cancel[2]});
    auto *v = new QVBoxLayout(this);
    for (QWidget *p : {Panel_ON, Panel_OFF, Panel_Pass})
        v->addWidget(p);
    setFixedSize(420, 200);

    // Wraps the handler in guarded for the key and records the key as the last action before
    // calling the member function through its pointer.
    const auto bind = [this](QPushButton *key, void (TForm_On_Off::*click)()) {
        connect(key, &QPushButton::clicked, this, guarded(key, [this, key, click] {
                    SetLastAction(key);
                    (this->*click)();
                }));
    };
    bind(Key_ON_OK, &TForm_On_Off::Key_ON_OKClick);
    bind(Key_OFF_OK, &TForm_On_Off::Key_OFF_OKClick);
    // All three cancel keys share Key_CancelClick.
    for (QPushButton *k : cancel)
        bind(k, &TForm_On_Off::Key_CancelClick);
}

void TForm_On_Off::Ask(const TChenRec &enable)
{
    // The core chooses the panel from the enable channel before the window is brought to the
    // front.
    showPanel(core_.Ask(enable));
    BringToFront(this);
}

void TForm_On_Off::showPanel(OnOffCore::Panel p)
{
    // Panel::None hides all three panels.
    Panel_ON->setVisible(p == OnOffCore::Panel::On);
    Panel_OFF->setVisible(p == OnOffCore::Panel::Off);
    Panel_Pass->setVisible(p == OnOffCore::Panel::Pass);
}

void TForm_On_Off::Key_ON_OKClick()
{
    // The outcome is taken from the core first and reported only after the window is hidden.
    const MovFlagCore::Outcome o = core_.confirmOn();
    Panel_ON->hide();
    hide();
    sent(o);
}

void TForm_On_Off::Key_OFF_OKClick()
{
    const MovFlagCore::Outcome o = core_.confirmOff();
    Panel_ON->hide();
    Panel_OFF->hide();
    hide();
    sent(o);
}

void TForm_On_Off::Key_CancelClick()
{
    // The core is told of the cancel before every panel is hidden.
    core_.cancel();
    showPanel(OnOffCore::Panel::None);
    hide();
}

void TForm_On_Off::sent(MovFlagCore::Outcome outcome)
{
    // Only QueueFull brings up a prompt; any other outcome passes silently.
    if (outcome == MovFlagCore::Outcome::QueueFull)
        Prompts::instance().warning(kQueueFullText);
}

} // namespace scada
