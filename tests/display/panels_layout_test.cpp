// The whole plant on one 1920x1080 screen: every panel on its page, none overlapping or clipped by another, and
// after a refresh on a busy image every visible text of every panel whole (it fits its label, and no two visible
// labels of a panel overlap).
#include "display/Monitor_Unit.h"
#include "display/panels/PanelBase.h"
#include "display/panels/TFrSystems.h"
#include "display/refresh/MonitorRefresh.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "platform/plot/PlotWidget.h"
#include "support/TestSupport.h"
#include "text_fit_support.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>

using namespace scada;
using scada::test::busyImage;

namespace {

// Joins object names with dots, from the widget up to its nearest QStackedWidget ancestor (the tab
// pages' stack), leaving that ancestor out. Failures then name a widget by its place in its panel.
// If there is no such ancestor, the path runs up to the top window.
QString where(const QWidget *w)
{
    QString path = w->objectName();
    for (const QWidget *p = w->parentWidget(); p && !p->inherits("QStackedWidget"); p = p->parentWidget())
        path = p->objectName() + QLatin1Char('.') + path;
    return path;
}

// The texts a control shows, with the rectangle they are drawn in.
struct ShownText {
    const QWidget *widget;
    QString text;
    // The area the text must fit in: for labels the rectangle less 2 pixels at each side, for LEDs
    // the whole rectangle.
    QRect room;
};

// Searches every descendant, not just direct children. Only Label and Led widgets contribute, so
// other widget kinds are never checked here.
QList<ShownText> shownTexts(const QWidget *panel)
{
    QList<ShownText> out;
    for (const QWidget *w : panel->findChildren<QWidget *>()) {
        // Visibility is judged relative to the panel. A hidden container inside the panel removes
        // its children, while the page's own visibility does not count.
        if (!w->isVisibleTo(panel))
            continue;
        if (auto *l = qobject_cast<const Label *>(w))
            out.append({w, l->text(), w->rect().adjusted(2, 0, -2, 0)});
        else if (auto *led = qobject_cast<const Led *>(w))
            out.append({w, led->text(), w->rect()});
    }
    return out;
}

class PanelsLayoutFixture : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // The window reads the tag tables while it is being built, so they must be loaded first;
        // the ASSERT stops SetUp if loading fails.
        ASSERT_TRUE(LoadTagTables(nullptr));
        monitor = std::make_unique<TMonitor>();
        refresh = new MonitorRefresh(*monitor);
        // The main window as the start-up leaves it: the toolbar and the pages shown, the start bar gone.
        monitor->setGeometry(0, 0, 1920, 1080);
        monitor->Panel_Start->hide();
        monitor->Panel_Run->show();
        monitor->Panel_Key->show();
        monitor->PageControl->show();
        monitor->show();
        // Processing events lets the show and resize calls take effect before any geometry is
        // measured.
        QApplication::processEvents();
    }
    void refreshAll()
    {
        // Self-timed panels are refreshed by their own TimerSynTimer rather than by the monitor's
        // cycle, so a full refresh calls both.
        refresh->TimerSynTimer();
        for (SelfTimedPanel *p : monitor->findChildren<SelfTimedPanel *>())
            p->TimerSynTimer();
    }
    // The panels of one page.
    QList<QWidget *> panels(TMonitor::Page page) const
    {
        QList<QWidget *> out;
        // Any descendant of the page that is a RecordPanel or SelfTimedPanel is counted, including
        // one nested in another widget.
        for (QWidget *w : monitor->page(page)->findChildren<QWidget *>())
            if (qobject_cast<RecordPanel *>(w) || qobject_cast<SelfTimedPanel *>(w))
                out.append(w);
        return out;
    }
    // Where a widget stands on its page.
    QRect onPage(const QWidget *w, TMonitor::Page page) const
    {
        // mapTo gives the widget's top-left corner in page coordinates; the size is unchanged.
        return {w->mapTo(monitor->page(page), QPoint()), w->size()};
    }

    std::unique_ptr<TMonitor> monitor;
    MonitorRefresh *refresh = nullptr;
    test::RussianLocale ru;
};

TEST_F(PanelsLayoutFixture, EveryPanelOnItsPageAndNoneOverlapsAnother)
{
    const struct {
        TMonitor::Page page;
        int count;
    } pages[] = {{TMonitor::PagePlant, 17}, {TMonitor::PageOperator, 2}, {TMonitor::PageSystems, 4}};
    for (const auto &p : pages) {
        monitor->PageControl->setCurrentIndex(p.page); // a page is laid out once it has been shown
        QApplication::processEvents();
        const QList<QWidget *> list = panels(p.page);
        EXPECT_EQ(list.size(), p.count) << p.page;
        // Every panel must lie wholly inside the page rectangle, and containment counts the edges.
        const QRect room = monitor->page(p.page)->rect();
        const QList<PlotWidget *> trends = monitor->page(p.page)->findChildren<PlotWidget *>();
        // Each pair is compared once, because j starts after i. Each panel is also checked against
        // every plot widget on the same page.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QRect r = onPage(list[i], p.page);
            EXPECT_TRUE(room.contains(r)) << where(list[i]).toStdString() << " outside the page " << room.width() << "x"
                                          << room.height();
            for (qsizetype j = i + 1; j < list.size(); ++j)
                EXPECT_FALSE(r.intersects(onPage(list[j], p.page)))
                    << where(list[i]).toStdString() << " overlaps " << where(list[j]).toStdString();
            for (const PlotWidget *t : trends)
                EXPECT_FALSE(r.intersects(onPage(t, p.page)))
                    << where(list[i]).toStdString() << " overlaps the trend " << t->objectName().toStdString();
        }
    }
}

TEST_F(PanelsLayoutFixture, EveryShownTextIsWholeOnABusyImage)
{
    QList<QWidget *> all;
    for (TMonitor::Page p : {TMonitor::PagePlant, TMonitor::PageOperator, TMonitor::PageSystems})
        all += panels(p);
    QSet<QString> reported;
    // Statuses 0 to 13, each with all bits off and then on, make 28 busy images; every one is
    // fully refreshed before the texts are checked.
    for (int status = 0; status <= 13; ++status) {
        for (bool bitsOn : {false, true}) {
            busyImage(status, bitsOn);
            refreshAll();
            for (const QWidget *panel : all) {
                const QList<ShownText> texts = shownTexts(panel);
                for (const ShownText &t : texts) {
                    const QFontMetrics fm(t.widget->font());
                    // A text fits when both its advance width and the font height fit the room. A
                    // 60-pixel-wide label, for example, leaves 56 pixels for the text.
                    const bool fits = fm.horizontalAdvance(t.text) <= t.room.width() && fm.height() <= t.room.height();
                    const QString key = where(t.widget) + QLatin1Char(' ') + t.text;
                    // The reported keys limit each widget and text, and each overlapping pair, to
                    // one failure, however many images show the same problem.
                    if (!fits && !reported.contains(key)) {
                        reported.insert(key);
                        ADD_FAILURE() << where(t.widget).toStdString() << " cuts \"" << t.text.toStdString() << "\" ("
                                      << fm.horizontalAdvance(t.text) << "x" << fm.height() << " in "
                                      << t.room.width() << "x" << t.room.height() << ")";
                    }
                }
                for (qsizetype i = 0; i < texts.size(); ++i)
                    for (qsizetype j = i + 1; j < texts.size(); ++j) {
                        // Overlap is judged on the whole widget rectangles, not on the shrunk
                        // rooms, and in panel coordinates.
                        const QRect a(texts[i].widget->mapTo(panel, QPoint()), texts[i].widget->size());
                        const QRect b(texts[j].widget->mapTo(panel, QPoint()), texts[j].widget->size());
                        const QString key = where(texts[i].widget) + QLatin1Char('|') + where(texts[j].widget);
                        // Two labels may share space while either of them is empty; only two
                        // visible, non-empty texts that intersect fail.
                        if (a.intersects(b) && !texts[i].text.isEmpty() && !texts[j].text.isEmpty() &&
                            !reported.contains(key)) {
                            reported.insert(key);
                            ADD_FAILURE() << where(texts[i].widget).toStdString() << " overlaps "
                                          << where(texts[j].widget).toStdString();
                        }
                    }
            }
        }
    }
    // The buttons and check boxes of the panels show their captions whole too.
    for (const QWidget *panel : all) {
        for (const QAbstractButton *b : panel->findChildren<QAbstractButton *>()) {
            if (b->isVisibleTo(panel)) {
                // sizeHint is the width the style asks for to show the caption, so any visible
                // button narrower than its hint fails.
                EXPECT_LE(b->sizeHint().width(), b->width()) << where(b).toStdString();
            }
        }
    }
}

} // namespace
