#pragma once
// The new-graph dialog ("Новый график"): the graph's name typed on a Russian or English on-screen keyboard (the
// one of the active input language), and which channels of the user channel list fill the new graph.
#include <QDialog>
#include <QLocale>
#include <QTimer>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace scada {

class OnScreenKeyboard;

class TNewGraphDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLayoutTickMs = 250;

    explicit TNewGraphDlg(QWidget *parent = nullptr);

    // RadioGroupNewChen: 0 checked channels, 1 all channels, 2 none.
    int channelChoice() const;
    void setChannelChoice(int i);
    // RadioGroup_RuEn: 0 "RU", 1 "EN".
    int layoutChoice() const;

    // The name of an input language as the dialog shows it: "English", "Русский", or empty.
    static QString LanguageName(QLocale::Language language);

    // Handlers, public for tests.
    void OKBtnClick();
    // Timer1Timer: the active keyboard layout's language, from the X server where there is one.
    void Timer1Timer();
    void applyInputLanguage(QLocale::Language language);

    QLineEdit *NameEdit = nullptr;
    QGroupBox *RadioGroupNewChen = nullptr, *RadioGroup_RuEn = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
    OnScreenKeyboard *KeyBoard_Ru = nullptr, *KeyBoard_En = nullptr;
    QLabel *LabelRuEn = nullptr;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QButtonGroup *newChen_ = nullptr;
    QButtonGroup *ruEn_ = nullptr;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TNewGraphDlg *NewGraphDlg;

} // namespace scada
