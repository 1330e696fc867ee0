/*
 * Runs work on the thread of a context QObject for other threads: run() queues the work and blocks
 * until it has finished or been dropped, rethrowing whatever it threw, while post() queues it
 * without waiting. Calls being waited for sit in a shared Core whose mutex guards their states and
 * the closed flag. close() marks each call not yet started as Dropped and wakes its waiters, so a
 * waiting thread returns false instead of blocking once closed. Queued functors hold the Core by
 * shared_ptr, so they may still run after the GuiCall is gone.
 */
#include "plc/server/GuiCall.h"

#include "platform/Diagnostics.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>

namespace scada {

struct GuiCall::Call {
    // Waiting becomes Running and then Done on the context's thread; only close() turns Waiting
    // into Dropped. A Running call is never dropped, so its waiter gets Done.
    enum class State { Waiting, Running, Done, Dropped };
    State state = State::Waiting;
    std::exception_ptr failure; // what the work threw, rethrown on the waiting thread
};

struct GuiCall::Core {
    std::mutex mutex;
    std::condition_variable cv;
    bool closed = false;
    std::list<std::shared_ptr<Call>> waiting;
};

GuiCall::GuiCall(QObject *context)
    : context_(context), senderClass_(context ? QString::fromLatin1(context->metaObject()->className()) : QString()),
      core_(std::make_shared<Core>())
{
}

GuiCall::~GuiCall() { close(); }

bool GuiCall::onGuiThread() const
{
    return context_ && QThread::currentThread() == context_->thread();
}

bool GuiCall::run(const std::function<void()> &fn)
{
    // On the context's own thread the work runs at once; queuing it and then waiting would block
    // the very event loop that must run it.
    if (onGuiThread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(core_->mutex);
        // A closed GuiCall or a vanished context refuses the call with false, as for a dropped
        // one.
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
                // Checked under the mutex, so a call is either started here or dropped by close(),
                // never both.
                if (call->state != Call::State::Waiting)
                    return;
                call->state = Call::State::Running;
            }
            std::exception_ptr failure;
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(core->mutex);
                call->failure = failure;
                call->state = Call::State::Done;
            }
            // notify_all because several run() callers may wait on the one condition variable,
            // each for its own call.
            core->cv.notify_all();
        },
        Qt::QueuedConnection);
    bool done = false;
    std::exception_ptr failure;
    {
        std::unique_lock lock(core_->mutex);
        core_->cv.wait(lock, [&] { return call->state == Call::State::Done || call->state == Call::State::Dropped; });
        // The call leaves the waiting list on this thread whatever its outcome.
        core_->waiting.remove(call);
        done = call->state == Call::State::Done;
        failure = call->failure;
    }
    // Rethrown after the lock is released.
    if (failure)
        std::rethrow_exception(failure);
    return done;
}

void GuiCall::post(std::function<void()> fn)
{
    if (onGuiThread()) {
        fn(); // the caller on the GUI thread takes a failure itself
        return;
    }
    {
        std::lock_guard lock(core_->mutex);
        // Closed or without context, the work is discarded without a word.
        if (core_->closed || !context_)
            return;
    }
    // Nobody waits for this work, so a failure in it has no caller to go to but the exception line.
    QMetaObject::invokeMethod(
        context_.data(),
        [fn = std::move(fn), sender = senderClass_] {
            try {
                fn();
            } catch (...) {
                ReportCurrentException(sender);
            }
        },
        Qt::QueuedConnection);
}

void GuiCall::close()
{
    {
        std::lock_guard lock(core_->mutex);
        core_->closed = true;
        // Running calls are left alone: their waiters are woken when they finish.
        for (auto &c : core_->waiting)
            if (c->state == Call::State::Waiting)
                c->state = Call::State::Dropped;
    }
    core_->cv.notify_all();
}

void GuiCall::open()
{
    std::lock_guard lock(core_->mutex);
    // Reopening admits new calls; those dropped before stay dropped.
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
