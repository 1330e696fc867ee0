#pragma once
// A bare report core as the refresh cycle's report part, for tests that run the cycle without the main window.
#include "display/refresh/RefreshCycle.h"
#include "display/report/ReportCore.h"

#include <QDateTime>

namespace scada::test {

// The moment the reports of the report tests are made.
inline const QDateTime kReportTime(QDate(2024, 1, 15), QTime(12, 0, 0));

class CoreReport : public MessageReport {
public:
    CoreReport(ReportCore &core, RefreshCycle &cycle) : core_(core), cycle_(cycle) { cycle.attachReport(this); }
    ~CoreReport() override { cycle_.attachReport(nullptr); }
    bool ReportListChek(const QString &caption) const override { return core_.ReportListChek(caption); }
    void ReportDraw(const QString &caption, std::span<const TChenRec> list, const ImageSource &image) override
    {
        core_.ReportDraw(caption, list, image);
    }
    void scrollToTop() override {}
    void ReportOut() override {}
    void SynListEvents() override {}

private:
    ReportCore &core_;
    RefreshCycle &cycle_;
};

} // namespace scada::test
