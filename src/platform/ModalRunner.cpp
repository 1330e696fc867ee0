/*
 * Keeps one process-wide runner in a static. RunModal uses it when set, else exec; a scope swaps a
 * runner in and restores the previous one.
 */
#include "platform/ModalRunner.h"

namespace scada {

namespace {
ModalRunner &runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

int RunModal(QDialog &dialog) { return runner() ? runner()(dialog) : dialog.exec(); }

ModalRunnerScope::ModalRunnerScope(ModalRunner r) : saved_(std::move(runner())) { runner() = std::move(r); }
ModalRunnerScope::~ModalRunnerScope() { runner() = std::move(saved_); }

} // namespace scada
