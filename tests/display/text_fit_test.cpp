// Whole texts on the operator's screen: after a refresh on a busy image, every text shown by the main window (its
// bar and its pages), the two editors and the tag-list popup fits its control, and no two texts overlap. The
// plant panels are checked one by one, for every status, in panels_layout_test; CutTexts (text_fit_support.h) says
// how a new kind of control or a new window joins.
#include "display/Monitor_Unit.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/panels/PanelBase.h"
#include "display/panels/TFrSystems.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/taglist/ListTegForm.h"
#include "editors_support.h"
#include "platform/ModalRunner.h"
#include "text_fit_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace scada;
using namespace scada::test;

namespace {

std::string lines(const QStringList &l) { return l.join(QLatin1Char('\n')).toStdString(); }

class TextFitTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        busyImage(13, true);
    }
    // The analog or discrete channel of the plant with the longest description (the editors' longest line), of
    // an access level no operator has.
    static TChenRec longest(bool analog)
    {
        TChenRec best;
        for (const TagTable &t : TagTables())
            for (const TChenRec &c : t.Chen)
                if ((analog ? AnalogChen(c) : DiscretChen(c)) && c.Description.size() > best.Description.size())
                    best = c;
        best.Access = 99;
        return best;
    }
    RussianLocale ru;
};

TEST_F(TextFitTest, MainWindowBarAndPages)
{
    TMonitor monitor;
    auto *refresh = new MonitorRefresh(monitor);
    monitor.setGeometry(0, 0, 1920, 1080);
    monitor.Panel_Start->hide();
    monitor.Panel_Run->show();
    monitor.Panel_Key->show();
    monitor.PageControl->show();
    monitor.show();
    refresh->TimerSynTimer();
    for (SelfTimedPanel *p : monitor.findChildren<SelfTimedPanel *>())
        p->TimerSynTimer();
    // Everything the bar can show at once.
    monitor.showAlarmLamp(true);
    monitor.showFireLamp(true);
    monitor.showNoLinkBanner(true);
    for (int page = 0; page < monitor.PageControl->count(); ++page) {
        monitor.PageControl->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(lines(CutTexts(&monitor)), "") << "page " << page;
    }
}

TEST_F(TextFitTest, TheBarKeepsItsPlaceAndTheLampsAreLit)
{
    TMonitor monitor;
    monitor.setGeometry(0, 0, 1920, 1080);
    monitor.Panel_Start->hide();
    monitor.Panel_Run->show();
    monitor.Panel_Key->show();
    monitor.PageControl->show();
    monitor.show();
    QApplication::processEvents();
    const QRect pages = monitor.PageControl->geometry();
    const QRect keys = monitor.BitBtnKey->geometry();
    for (bool on : {true, false}) {
        monitor.showAlarmLamp(on);
        monitor.showFireLamp(on);
        monitor.showNoLinkBanner(on);
        QApplication::processEvents();
        EXPECT_EQ(monitor.PageControl->geometry(), pages) << "lamps on: " << on;
        EXPECT_EQ(monitor.BitBtnKey->geometry(), keys) << "lamps on: " << on;
    }
    monitor.showAlarmLamp(true);
    EXPECT_TRUE(monitor.Led_Allarm->active());
    EXPECT_EQ(monitor.Led_Allarm->faceColor(), QColor(Qt::yellow));
    EXPECT_TRUE(monitor.Led_Fire->active());
    EXPECT_EQ(monitor.Led_Fire->faceColor(), QColor(Qt::red));
}

TEST_F(TextFitTest, SetpointEditorWithTheLongestDescriptionAndBothWarnings)
{
    const TChenRec c = longest(true);
    ASSERT_FALSE(c.Description.isEmpty());
    for (bool operatorIn : {false, true}) {
        OperatorAccess = operatorIn;
        OperatorName = operatorIn ? QStringLiteral("Иванов") : QString();
        OperatorLevel = operatorIn ? 9 : 0;
        TMovPar_Form form;
        form.Chen() = c;
        ModalRunnerScope runner([&](QDialog &d) {
            EXPECT_TRUE(form.cLabel_EditEnabled->isVisibleTo(&form));
            EXPECT_EQ(form.cLabel_ParolEnabled->isVisibleTo(&form), !operatorIn);
            EXPECT_EQ(lines(CutTexts(&form)), "") << c.Description.toStdString();
            return QDialog::Rejected;
        });
        form.ShowModal();
    }
}

TEST_F(TextFitTest, FlagEditorWithTheLongestDescriptionAndBothWarnings)
{
    const TChenRec c = longest(false);
    ASSERT_FALSE(c.Description.isEmpty());
    OperatorAccess = false;
    OperatorLevel = 0;
    TMovFlag_Form form;
    form.Chen() = c;
    ModalRunnerScope runner([&](QDialog &) {
        EXPECT_TRUE(form.cLabel_EditEnabled->isVisibleTo(&form));
        EXPECT_TRUE(form.cLabel_ParolEnabled->isVisibleTo(&form));
        EXPECT_EQ(lines(CutTexts(&form)), "") << c.Description.toStdString();
        return QDialog::Rejected;
    });
    form.ShowModal();
}

TEST_F(TextFitTest, TagListPopupOnEveryPlantList)
{
    TListTegForm popup;
    int lists = 0;
    for (const TagTable &t : TagTables()) {
        if (!t.IsList)
            continue;
        ++lists;
        popup.OpenList(QString::fromLatin1(t.Name), t.Chen, TagListWindow::CaptionOrder::KeepEmptySuffix);
        QApplication::processEvents();
        EXPECT_GE(popup.width(), TListTegForm::kClientWidth);
        EXPECT_LE(popup.width(), 1920 / 2);
        EXPECT_TRUE(popup.List->isColumnHidden(2)) << "addresses show in service mode only";
        EXPECT_EQ(lines(CutTexts(&popup)), "") << t.Name;
    }
    EXPECT_GT(lists, 10);

    // In service mode every row carries its address, in a column of its own that is shown whole as well.
    ServiceMode = true;
    popup.OpenList(QStringLiteral("Smardt"), Smardt_List, TagListWindow::CaptionOrder::KeepEmptySuffix);
    QApplication::processEvents();
    EXPECT_FALSE(popup.List->isColumnHidden(2));
    EXPECT_EQ(lines(CutTexts(&popup)), "");
}

} // namespace
