#pragma once
// How windows show a dialog modally. Tests replace the runner so that nothing blocks: the
// replacement drives the window's handlers and returns.
#include <QDialog>
#include <functional>

namespace scada {

using ModalRunner = std::function<int(QDialog &)>;

// The runner in use (QDialog::exec unless replaced).
int RunModal(QDialog &dialog);
// Replaces the runner for a scope.
class ModalRunnerScope {
public:
    explicit ModalRunnerScope(ModalRunner runner);
    ~ModalRunnerScope();
    ModalRunnerScope(const ModalRunnerScope &) = delete;
    ModalRunnerScope &operator=(const ModalRunnerScope &) = delete;

private:
    ModalRunner saved_;
};

} // namespace scada
