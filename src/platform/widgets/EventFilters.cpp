#include "platform/widgets/EventFilters.h"

#include "platform/ExceptionLine.h"

#include <algorithm>

namespace scada {

namespace {

class Filter final : public QObject {
public:
    Filter(QObject *watched, QEvent::Type type, std::function<bool(QEvent *)> handler)
        : QObject(watched), type_(type), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != type_ || watched != parent())
            return false;
        bool stop = false;
        ScadaApplication::runGuarded(watched, [&] { stop = handler_(e); });
        return stop;
    }

private:
    QEvent::Type type_;
    std::function<bool(QEvent *)> handler_;
};

} // namespace

EventFilters::~EventFilters() { clear(); }

void EventFilters::watch(QObject *watched, QEvent::Type type, std::function<bool(QEvent *)> handler)
{
    // Filters of controls that went before are dropped, so that a window that installs again does not grow the list.
    filters_.erase(std::remove(filters_.begin(), filters_.end(), nullptr), filters_.end());
    filters_.emplace_back(new Filter(watched, type, std::move(handler)));
}

void EventFilters::clear()
{
    for (const QPointer<QObject> &f : filters_) {
        if (!f)
            continue; // went with its control
        f->parent()->removeEventFilter(f);
        delete f.data();
    }
    filters_.clear();
}

} // namespace scada
