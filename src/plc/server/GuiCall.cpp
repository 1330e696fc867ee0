#include "plc/server/GuiCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace scada {

struct GuiCall::Call {
    enum class State { Waiting, Running, Done, Dropped };
    State state = State::Waiting;
};

struct GuiCall::Core {
    std::mutex mutex;
    std::condition_variable cv;
    bool closed = false;
    std::list<std::shared_ptr<Call>> waiting;
};

GuiCall::GuiCall(QObject *context) : context_(context), core_(std::make_shared<Core>()) {}

GuiCall::~GuiCall() { close(); }

bool GuiCall::onGuiThread() const
{
    return context_ && QThread::currentThread() == context_->thread();
}

bool GuiCall::run(const std::function<void()> &fn)
{
    if (onGuiThread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(core_->mutex);
        if (core_->closed || !context_)
            return false;
        core_->waiting.push_back(call);
    }
    // The functor owns what it needs: it may run after this object is gone, and then finds its call dropped.
    QMetaObject::invokeMethod(
        context_.data(),
        [core = core_, call, fn] {
            {
                std::lock_guard lock(core->mutex);
                if (call->state != Call::State::Waiting)
                    return;
                call->state = Call::State::Running;
            }
            try {
                fn();
            } catch (...) {
                // The waiting thread gets its answer either way; the work reports its own failures.
            }
            {
                std::lock_guard lock(core->mutex);
                call->state = Call::State::Done;
            }
            core->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(core_->mutex);
    core_->cv.wait(lock, [&] { return call->state == Call::State::Done || call->state == Call::State::Dropped; });
    core_->waiting.remove(call);
    return call->state == Call::State::Done;
}

void GuiCall::post(std::function<void()> fn)
{
    if (onGuiThread()) {
        fn();
        return;
    }
    {
        std::lock_guard lock(core_->mutex);
        if (core_->closed || !context_)
            return;
    }
    QMetaObject::invokeMethod(context_.data(), std::move(fn), Qt::QueuedConnection);
}

void GuiCall::close()
{
    {
        std::lock_guard lock(core_->mutex);
        core_->closed = true;
        for (auto &c : core_->waiting)
            if (c->state == Call::State::Waiting)
                c->state = Call::State::Dropped;
    }
    core_->cv.notify_all();
}

void GuiCall::open()
{
    std::lock_guard lock(core_->mutex);
    core_->closed = false;
}

bool GuiCall::isClosed() const
{
    std::lock_guard lock(core_->mutex);
    return core_->closed;
}



int GuiCall::waitingCount() const
{
    std::lock_guard lock(core_->mutex);
    return static_cast<int>(core_->waiting.size());
}

} // namespace scada
