#pragma once
// Every message box, question and modal dialog goes through one replaceable service, so that nothing in a test
// ever blocks on a dialog.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QFileDialog;
class QPrinter;

namespace scada {

// A file dialog's filter in Qt's form. The program's filters are written as Windows writes them, pairs of a text and
// its patterns, "text|*.a;*.b|text|*.*"; that becomes "text (*.a *.b);;text (*)". A filter already in Qt's form
// ("text (*.a);;...") keeps its entries. "*.*" means every file, as it does on Windows (to Qt it is only the names
// with a dot), and an entry without patterns shows every file.
QString QtFileFilter(const QString &filter);

enum class PromptKind { Information, Warning, Error, Confirmation };

// Buttons as flags; message() returns the one pressed.
enum PromptButton : int {
    NoButton = 0,
    Ok = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
    Abort = 16,
    Retry = 32,
    Ignore = 64,
};

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual int message(PromptKind kind, const QString &text, const QString &caption = {}, int buttons = Ok,
                        int defaultButton = NoButton) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> input(const QString &caption, const QString &label, const QString &value = {}) = 0;
    // File dialogs; empty when cancelled.
    virtual QString openFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    // A save dialog that also says which entry of its filter the operator chose ("HTML-документ (*.htm)"); the
    // entry is empty when cancelled or when the dialog cannot tell.
    struct SaveChoice {
        QString file;
        QString filter;
    };
    virtual SaveChoice saveFile(const QString &caption, const QString &dir, const QString &filter);
    // A folder dialog; empty when cancelled.
    virtual QString folderName(const QString &caption, const QString &dir) = 0;
    // Colour, font and printer set-up dialogs; nullopt or false when cancelled (the default, for runs without an
    // operator).
    virtual std::optional<QColor> color(const QColor &initial, const QString &caption = {});
    virtual std::optional<QFont> font(const QFont &initial, const QString &caption = {});
    virtual bool printerSetup(QPrinter &printer);

    // Shortcuts for the common boxes.
    void info(const QString &text, const QString &caption = {}) { message(PromptKind::Information, text, caption); }
    void warning(const QString &text, const QString &caption = {}) { message(PromptKind::Warning, text, caption); }
    void error(const QString &text, const QString &caption = {}) { message(PromptKind::Error, text, caption); }

    static Prompts &instance();
    // Replaces the service; nullptr restores the one that shows real dialogs.
    static void install(std::unique_ptr<Prompts> prompts);
};

// Shows real Qt dialogs.
class QtPrompts final : public Prompts {
public:
    int message(PromptKind kind, const QString &text, const QString &caption, int buttons, int defaultButton) override;
    std::optional<QString> input(const QString &caption, const QString &label, const QString &value) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    SaveChoice saveFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString folderName(const QString &caption, const QString &dir) override;
    std::optional<QColor> color(const QColor &initial, const QString &caption) override;
    std::optional<QFont> font(const QFont &initial, const QString &caption) override;
    bool printerSetup(QPrinter &printer) override;

    // The dialog that the file prompts show: its filter through QtFileFilter; `dir` a folder or a proposed file.
    static std::unique_ptr<QFileDialog> fileDialog(const QString &caption, const QString &dir, const QString &filter,
                                                   bool save);
};

// For runs without an operator (SCADA_PROMPTS=stderr, used by the whole-program tests): every message goes to the
// standard error and is answered with its default button (or the first one offered); inputs and file dialogs are
// cancelled.
class StderrPrompts final : public Prompts {
public:
    int message(PromptKind kind, const QString &text, const QString &caption, int buttons, int defaultButton) override;
    std::optional<QString> input(const QString &caption, const QString &label, const QString &value) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString folderName(const QString &caption, const QString &dir) override;
};

// Records every prompt and answers from a script; an unscripted message is answered with its default button
// (or the first button offered), an unscripted input or file dialog as cancelled.
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        PromptKind kind;
        QString text;
        QString caption;
        int buttons;
    };

    // A file dialog as it was opened: its caption, proposed folder or file, and filter.
    struct FileAsked {
        QString caption;
        QString dir;
        QString filter;
    };

    void answer(int button) { buttons_.push_back(button); }
    void answerInput(std::optional<QString> v) { inputs_.push_back(std::move(v)); }
    void answerFile(const QString &path) { answerFile(path, QString()); }
    // A save dialog answered with `path` and the filter entry `filterEntry` chosen in it.
    void answerFile(const QString &path, const QString &filterEntry)
    {
        files_.push_back(path);
        fileFilters_.push_back(filterEntry);
    }
    void answerColor(std::optional<QColor> c) { colors_.push_back(c); }
    void answerFont(std::optional<QFont> f) { fonts_.push_back(f); }
    void answerPrinterSetup(bool ok) { printerSetups_.push_back(ok); }

    const std::vector<Shown> &shown() const { return shown_; }
    const std::vector<FileAsked> &fileDialogs() const { return fileDialogs_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

    int message(PromptKind kind, const QString &text, const QString &caption, int buttons, int defaultButton) override;
    std::optional<QString> input(const QString &caption, const QString &label, const QString &value) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    SaveChoice saveFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString folderName(const QString &caption, const QString &dir) override;
    std::optional<QColor> color(const QColor &initial, const QString &caption) override;
    std::optional<QFont> font(const QFont &initial, const QString &caption) override;
    bool printerSetup(QPrinter &printer) override;

private:
    std::vector<Shown> shown_;
    std::vector<FileAsked> fileDialogs_;
    std::deque<int> buttons_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<QString> files_;
    std::deque<QString> fileFilters_; // beside files_, one entry per answer
    std::deque<std::optional<QColor>> colors_;
    std::deque<std::optional<QFont>> fonts_;
    std::deque<bool> printerSetups_;
};

// Installs a ScriptedPrompts for the lifetime of a scope and gives access to it.
class ScriptedPromptsScope {
public:
    ScriptedPromptsScope();
    ~ScriptedPromptsScope();
    ScriptedPrompts &operator*() { return *p_; }
    ScriptedPrompts *operator->() { return p_; }

private:
    ScriptedPrompts *p_;
};

} // namespace scada
