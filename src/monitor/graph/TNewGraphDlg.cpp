/*
 * Builds the new-graph dialog: a name field, a three-way choice of how the new graph's channel
 * list is filled, a RU/EN pair with a label naming the input language, two on-screen keyboards
 * typing into the name field, and OK/Cancel. While the dialog is visible, Timer1 polls the active
 * input language every kLayoutTickMs and moves the RU/EN choice and the shown keyboard to match
 * it. OK accepts only with a non-empty name; Cancel rejects.
 */
#include "monitor/graph/TNewGraphDlg.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/KeyboardLayout.h"
#include "platform/Prompts.h"
#include "platform/widgets/Named.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "tags/ListEvents.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace scada {

// Stays nullptr until the program entry creates the dialog.
TNewGraphDlg *NewGraphDlg = nullptr;

TNewGraphDlg::TNewGraphDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewGraphDlg"));
    setWindowTitle(QStringLiteral("Новый график"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Название нового графика (в списке)")));
    NameEdit = makeNamed<QLineEdit>("NameEdit");
    root->addWidget(NameEdit);

    RadioGroupNewChen = makeNamed<QGroupBox>("RadioGroupNewChen",
                                             QStringLiteral("  Заполнение списка каналов для нового графика  "));
    auto *chen = new QVBoxLayout(RadioGroupNewChen);
    newChen_ = new QButtonGroup(this);
    // Ids follow the loop order: 0 checked channels, 1 all channels, 2 none, as channelChoice
    // reports them.
    int id = 0;
    for (const QString &t : {QStringLiteral("Только отмеченные каналы из списка"), QStringLiteral("Все каналы из списка"),
                             QStringLiteral("Не заполнять")}) {
        auto *b = new QRadioButton(t);
        newChen_->addButton(b, id++);
        chen->addWidget(b);
    }
    // A default check keeps checkedId from being -1 before the user picks anything.
    newChen_->button(0)->setChecked(true);
    root->addWidget(RadioGroupNewChen);

    auto *layoutRow = new QHBoxLayout;
    RadioGroup_RuEn = makeNamed<QGroupBox>("RadioGroup_RuEn");
    auto *ruEn = new QHBoxLayout(RadioGroup_RuEn);
    ruEn_ = new QButtonGroup(this);
    id = 0;
    for (const QString &t : {QStringLiteral("RU"), QStringLiteral("EN")}) {
        auto *b = new QRadioButton(t);
        ruEn_->addButton(b, id++);
        ruEn->addWidget(b);
    }
    ruEn_->button(0)->setChecked(true);
    LabelRuEn = makeNamed<QLabel>("LabelRuEn");
    layoutRow->addWidget(RadioGroup_RuEn);
    layoutRow->addWidget(LabelRuEn, 1);
    root->addLayout(layoutRow);

    KeyBoard_Ru = makeNamed<OnScreenKeyboard>("KeyBoard_Ru");
    KeyBoard_Ru->setLayout(OnScreenKeyboard::Layout::Russian);
    KeyBoard_En = makeNamed<OnScreenKeyboard>("KeyBoard_En");
    KeyBoard_En->setLayout(OnScreenKeyboard::Layout::English);
    // Both keyboards type into NameEdit; only the English one is hidden, which matches "RU" being
    // checked at start.
    for (OnScreenKeyboard *k : {KeyBoard_Ru, KeyBoard_En}) {
        k->setTarget(NameEdit);
        root->addWidget(k);
    }
    KeyBoard_En->hide();

    auto *buttons = new QHBoxLayout;
    OKBtn = makeNamed<QPushButton>("OKBtn", QStringLiteral("OK"));
    CancelBtn = makeNamed<QPushButton>("CancelBtn", QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    // OK goes through OKBtnClick rather than straight to accept, so that the empty-name check runs
    // first.
    connect(OKBtn, &QPushButton::clicked, this, guarded(OKBtn, [this] {
        SetLastAction(OKBtn);
        OKBtnClick();
    }));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The timer runs only between showEvent and hideEvent, so polling happens only while the
    // dialog is on screen.
    Timer1.setInterval(kLayoutTickMs);
    connect(&Timer1, &QTimer::timeout, this, guarded(&Timer1, this, &TNewGraphDlg::Timer1Timer));
}

int TNewGraphDlg::channelChoice() const { return newChen_->checkedId(); }
void TNewGraphDlg::setChannelChoice(int i)
{
    // An id outside 0..2 has no button, so the current choice is left as it was.
    if (QAbstractButton *b = newChen_->button(i))
        b->setChecked(true);
}
int TNewGraphDlg::layoutChoice() const { return ruEn_->checkedId(); }

QString TNewGraphDlg::LanguageName(QLocale::Language language)
{
    switch (language) {
    case QLocale::English: return QStringLiteral("English");
    case QLocale::Russian: return QStringLiteral("Русский");
    default: return {};
    }
}

void TNewGraphDlg::OKBtnClick()
{
    // With an empty name, a prompt is shown and the dialog stays open.
    if (NameEdit->text().isEmpty()) {
        Prompts::instance().info(QStringLiteral("       Необходимо ввести название нового графика.   "));
        return;
    }
    accept();
}

// The X server knows the active layout; Qt's input method tells only the system locale, which stays the answer
// where there is no X server to ask.
void TNewGraphDlg::Timer1Timer()
{
    if (const std::optional<QLocale::Language> x = ActiveKeyboardLanguage()) {
        applyInputLanguage(*x);
        return;
    }
    const QInputMethod *im = QGuiApplication::inputMethod();
    // Without an input method the language is AnyLanguage. LanguageName gives an empty label for
    // it, and applyInputLanguage changes nothing else.
    applyInputLanguage(im ? im->locale().language() : QLocale::AnyLanguage);
}

void TNewGraphDlg::applyInputLanguage(QLocale::Language language)
{
    const QString name = LanguageName(language);
    LabelRuEn->setText(name);
    // For example, Russian gives 0 and English gives 1. Any other language, such as German, gives
    // -1: the label is cleared and the radio buttons and keyboards stay as they are.
    const int wanted = language == QLocale::Russian ? 0 : language == QLocale::English ? 1 : -1;
    // The label is refreshed on every tick. The radio buttons and keyboards are touched only when
    // the language differs from the current choice.
    if (wanted < 0 || layoutChoice() == wanted)
        return;
    ruEn_->button(wanted)->setChecked(true);
    // Exactly one keyboard is left visible: the one for the newly checked layout.
    KeyBoard_Ru->setVisible(wanted == 0);
    KeyBoard_En->setVisible(wanted == 1);
}

void TNewGraphDlg::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Timer1.start();
}

void TNewGraphDlg::hideEvent(QHideEvent *e)
{
    // The timer is stopped before the base hide, so no tick runs for a hidden dialog.
    Timer1.stop();
    QDialog::hideEvent(e);
}

} // namespace scada
