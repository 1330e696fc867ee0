/*
 * Implements the replaceable prompt service: one process-wide instance, chosen at first use from
 * SCADA_PROMPTS (StderrPrompts for "stderr", else QtPrompts), showing real Qt dialogs, writing to
 * standard error, or answering from a script while recording each prompt. PromptButton flags are
 * mapped to and from QMessageBox's standard buttons, and file filters are turned from the Windows
 * pipe form into Qt's form by QtFileFilter before any file dialog sees them. Real file dialogs are
 * ProgramFileDialog objects whose type and size columns are replaced and whose columns and sidebar
 * are sized to their texts. ScriptedPromptsScope installs a ScriptedPrompts and, when it ends,
 * puts back a default service.
 */
#include "platform/Prompts.h"

#include "platform/Format.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QSplitter>
#include <QTreeView>
#include <QPageSetupDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace scada {

namespace {
std::unique_ptr<Prompts> defaultPrompts()
{
    if (qEnvironmentVariable("SCADA_PROMPTS") == QLatin1String("stderr"))
        return std::make_unique<StderrPrompts>();
    return std::make_unique<QtPrompts>();
}

std::unique_ptr<Prompts> &slot()
{
    // Built on the first call to instance() or install(); the environment is read then, and read
    // anew on each install(nullptr).
    static std::unique_ptr<Prompts> p = defaultPrompts();
    return p;
}

// An explicit default wins even when it is not among the offered buttons; otherwise the lowest
// flag set is taken, so Yes|No (12) gives Yes (4), and no buttons at all gives Ok.
int firstButton(int buttons, int defaultButton)
{
    if (defaultButton != NoButton)
        return defaultButton;
    for (int b = 1; b <= Ignore; b <<= 1)
        if (buttons & b)
            return b;
    return Ok;
}

// Each flag is mapped on its own; bits outside the seven known flags are dropped.
QMessageBox::StandardButtons toQt(int b)
{
    QMessageBox::StandardButtons r;
    if (b & Ok) r |= QMessageBox::Ok;
    if (b & Cancel) r |= QMessageBox::Cancel;
    if (b & Yes) r |= QMessageBox::Yes;
    if (b & No) r |= QMessageBox::No;
    if (b & Abort) r |= QMessageBox::Abort;
    if (b & Retry) r |= QMessageBox::Retry;
    if (b & Ignore) r |= QMessageBox::Ignore;
    return r;
}

// Any result that is not one of the seven standard buttons is answered as Cancel.
int fromQt(int b)
{
    switch (b) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Cancel: return Cancel;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Abort: return Abort;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Ignore: return Ignore;
    default: return Cancel;
    }
}

// One entry of Qt's form; `patterns` as written, separated by ";" (Windows) or blanks (Qt).
QString filterEntry(const QString &text, const QString &patterns)
{
    // Patterns are split on any run of semicolons or blanks; for example text "Text " with
    // patterns "*.a; *.*" gives "Text (*.a *)", and "*.* *" collapses to a single "*" by
    // removeDuplicates.
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    QStringList out;
    for (const QString &p : patterns.split(separators, Qt::SkipEmptyParts))
        out << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
    if (out.isEmpty())
        out << QStringLiteral("*");
    out.removeDuplicates();
    return text.trimmed() + QStringLiteral(" (") + out.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

QString QtFileFilter(const QString &filter)
{
    QStringList entries;
    // In the pipe form even parts are texts and odd parts their patterns: "PDF|*.pdf|All|*.*"
    // gives "PDF (*.pdf);;All (*)"; a blank trailing part after a final "|" is dropped, while a
    // trailing text without patterns becomes "text (*)".
    if (filter.contains(QLatin1Char('|'))) {
        const QStringList parts = filter.split(QLatin1Char('|'));
        for (qsizetype i = 0; i < parts.size(); i += 2)
            if (!parts[i].trimmed().isEmpty() || i + 1 < parts.size())
                entries << filterEntry(parts[i], parts.value(i + 1));
        return entries.join(QStringLiteral(";;"));
    }
    // Qt-form entries are rebuilt through filterEntry so "*.*" becomes "*"; an entry not ending in
    // a parenthesised pattern list is kept as written.
    static const QRegularExpression qtEntry(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    for (const QString &e : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = qtEntry.match(e);
        entries << (m.hasMatch() ? filterEntry(m.captured(1), m.captured(2)) : e);
    }
    return entries.join(QStringLiteral(";;"));
}

// Never null, because install replaces a null pointer with a default service.
Prompts &Prompts::instance() { return *slot(); }

void Prompts::install(std::unique_ptr<Prompts> prompts)
{
    slot() = prompts ? std::move(prompts) : defaultPrompts();
}

// The base versions of these dialogs answer as cancelled, so services without an operator need not
// override them.
std::optional<QColor> Prompts::color(const QColor &, const QString &) { return std::nullopt; }
std::optional<QFont> Prompts::font(const QFont &, const QString &) { return std::nullopt; }
bool Prompts::printerSetup(QPrinter &) { return false; }
// The base save dialog cannot tell which filter entry was chosen, so the entry is left empty.
Prompts::SaveChoice Prompts::saveFile(const QString &caption, const QString &dir, const QString &filter)
{
    return {saveFileName(caption, dir, filter), QString()};
}

int QtPrompts::message(PromptKind kind, const QString &text, const QString &caption, int buttons, int defaultButton)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case PromptKind::Information: icon = QMessageBox::Information; break;
    case PromptKind::Warning: icon = QMessageBox::Warning; break;
    case PromptKind::Error: icon = QMessageBox::Critical; break;
    case PromptKind::Confirmation: icon = QMessageBox::Question; break;
    }
    // An empty caption shows the application's name in the title bar.
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationName() : caption, text, toQt(buttons));
    if (defaultButton != NoButton)
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(int(toQt(defaultButton))));
    return fromQt(box.exec());
}

std::optional<QString> QtPrompts::input(const QString &caption, const QString &label, const QString &value)
{
    bool ok = false;
    // A cancelled dialog gives nullopt even when text was typed.
    const QString r = QInputDialog::getText(nullptr, caption, label, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return r;
}

namespace {

// The column "Тип" of the program's file dialogs in Russian: Qt's own catalogue has no Russian for "Folder", and a
// file's type would come from whatever MIME database the machine has. A file is named by the first entry of the
// dialog's filter that takes it ("Файл PDF"), else by its extension. Called on the dialog's file-info thread: it
// reads only what was given at construction.
class RussianFileTypes final : public QFileIconProvider {
public:
    // Entries whose patterns are only "*" are skipped, so a file is named by the first specific
    // entry that matches it.
    explicit RussianFileTypes(const QString &qtFilter)
    {
        // This pattern needs exactly one blank before "(", the form filterEntry produces, so it
        // expects a filter already passed through QtFileFilter.
        static const QRegularExpression entry(QStringLiteral("^(.*) \\(([^()]*)\\)$"));
        for (const QString &e : qtFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = entry.match(e);
            if (!m.hasMatch())
                continue;
            QStringList patterns = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            patterns.removeAll(QStringLiteral("*")); // the entry for every file names none
            if (!patterns.isEmpty())
                types_.push_back({m.captured(1), patterns});
        }
    }

    // Roots are tested before folders because a root is also a folder; patterns are compiled on
    // each call and matched without case, so "report.PDF" under "Файл PDF (*.pdf)" gets that
    // entry's text, "data.xyz" with no entry gets "Файл XYZ", and a name without suffix gets
    // "Файл".
    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Диск");
        if (info.isDir())
            return QStringLiteral("Папка");
        for (const auto &[text, patterns] : types_)
            for (const QString &p : patterns)
                if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                       QRegularExpression::CaseInsensitiveOption)
                        .match(info.fileName())
                        .hasMatch())
                    return text;
        return info.suffix().isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + info.suffix().toUpper();
    }

private:
    std::vector<std::pair<QString, QStringList>> types_;
};

// The type names outlive the dialog that shows them: the base class is built first and destroyed last.
struct FileTypesHolder {
    explicit FileTypesHolder(const QString &qtFilter) : types(qtFilter) {}
    RussianFileTypes types;
};

// The column "Размер" in Russian: Qt writes "KiB" whatever the language, and its catalogue's "%1 байты" for every
// count.
class RussianFileSizes final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the display text of the size column is changed: folders get an empty cell, files
    // FileSizeText of their byte count; every other column and role, or a source that is not a
    // QFileSystemModel, passes through.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || index.column() != kSizeColumn || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        // The proxy's index is mapped back because isDir and size take the file system model's own
        // indexes.
        return files->isDir(file) ? QString() : FileSizeText(files->size(file));
    }

private:
    // QFileSystemModel's columns are name, size, type and date, so the size is column 1.
    static constexpr int kSizeColumn = 1;
};

// A dialog in the program's size with its columns as wide as their texts: the file names take what the size, type
// and date leave, and the places beside them show their names whole.
constexpr QSize kFileDialogSize(800, 480);

// The children are looked up by their object names; when one is not found, that part of the sizing
// is skipped.
void fitFileDialog(QFileDialog &d)
{
    d.resize(kFileDialogSize);
    if (auto *view = d.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *h = view->header();
        h->setStretchLastSection(false);
        h->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Only the name column stretches; size, type and date take the width their texts need.
        h->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    auto *places = d.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *split = d.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (places && split && split->count() == 2) {
        // The sidebar gets its widest entry plus a frame on each side, the spacing and 8 pixels;
        // with a hint of 150, frame 1 and spacing 0 that is 160, leaving 640 to the files, never
        // less than 1.
        const int want = places->sizeHintForColumn(0) + 2 * places->frameWidth() + places->spacing() + 8;
        split->setSizes({want, std::max(1, kFileDialogSize.width() - want)});
    }
}

class ProgramFileDialog final : private FileTypesHolder, public QFileDialog {
public:
    ProgramFileDialog(const QString &caption, const QString &dir, const QString &qtFilter)
        : FileTypesHolder(qtFilter), QFileDialog(nullptr, caption, dir, qtFilter)
    {
        // The dialog keeps only a pointer to the provider, which is why it lives in the
        // FileTypesHolder base.
        setIconProvider(&types);
        // Parented to the dialog, the proxy is deleted with it.
        setProxyModel(new RussianFileSizes(this));
        fitFileDialog(*this);
    }
};

} // namespace

std::unique_ptr<QFileDialog> QtPrompts::fileDialog(const QString &caption, const QString &dir, const QString &filter,
                                                   bool save)
{
    // A proposed file's folder is opened with the file selected, as the dialog's own constructor splits it.
    auto d = std::make_unique<ProgramFileDialog>(caption, dir, QtFileFilter(filter));
    // A save dialog accepts names that do not yet exist; an open dialog takes only an existing
    // file.
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return d;
}

QString QtPrompts::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    const std::unique_ptr<QFileDialog> d = fileDialog(caption, dir, filter, false);
    // The first selected file, or empty when the dialog is cancelled.
    return d->exec() == QDialog::Accepted ? d->selectedFiles().value(0) : QString();
}

QString QtPrompts::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return saveFile(caption, dir, filter).file;
}

Prompts::SaveChoice QtPrompts::saveFile(const QString &caption, const QString &dir, const QString &filter)
{
    const std::unique_ptr<QFileDialog> d = fileDialog(caption, dir, filter, true);
    // An accepted dialog with no file selected is answered as cancelled, with an empty filter
    // entry too.
    if (d->exec() != QDialog::Accepted || d->selectedFiles().value(0).isEmpty())
        return {};
    return {d->selectedFiles().value(0), d->selectedNameFilter()};
}

QString QtPrompts::folderName(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(nullptr, caption, dir);
}

std::optional<QColor> QtPrompts::color(const QColor &initial, const QString &caption)
{
    const QColor c = QColorDialog::getColor(initial, nullptr, caption);
    // QColorDialog gives an invalid colour when cancelled, which becomes nullopt.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

std::optional<QFont> QtPrompts::font(const QFont &initial, const QString &caption)
{
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, nullptr, caption);
    if (!ok)
        return std::nullopt;
    return f;
}

bool QtPrompts::printerSetup(QPrinter &printer)
{
    // The page set-up dialog edits the printer passed to it.
    QPageSetupDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

int StderrPrompts::message(PromptKind, const QString &text, const QString &caption, int buttons, int defaultButton)
{
    // Prints "caption: text", or the text alone when there is no caption, in the local 8-bit
    // encoding; the kind is not shown.
    std::fprintf(stderr, "%s%s%s\n", caption.toLocal8Bit().constData(), caption.isEmpty() ? "" : ": ",
                 text.toLocal8Bit().constData());
    return firstButton(buttons, defaultButton);
}

std::optional<QString> StderrPrompts::input(const QString &, const QString &, const QString &) { return std::nullopt; }

QString StderrPrompts::openFileName(const QString &, const QString &, const QString &) { return {}; }

QString StderrPrompts::saveFileName(const QString &, const QString &, const QString &) { return {}; }

QString StderrPrompts::folderName(const QString &, const QString &) { return {}; }

// One line per prompt in the order shown: file dialogs give an empty line and inputs their label.
QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const auto &s : shown_)
        out << s.text;
    return out;
}

int ScriptedPrompts::message(PromptKind kind, const QString &text, const QString &caption, int buttons,
                             int defaultButton)
{
    // Recorded before answering; a scripted answer is returned as given, even when it is not among
    // the offered buttons.
    shown_.push_back({kind, text, caption, buttons});
    if (!buttons_.empty()) {
        const int b = buttons_.front();
        buttons_.pop_front();
        return b;
    }
    return firstButton(buttons, defaultButton);
}

std::optional<QString> ScriptedPrompts::input(const QString &caption, const QString &label, const QString &)
{
    // An input is recorded as an Information prompt whose text is its label.
    shown_.push_back({PromptKind::Information, label, caption, NoButton});
    if (inputs_.empty())
        return std::nullopt;
    auto v = inputs_.front();
    inputs_.pop_front();
    return v;
}

// Open, save and folder prompts all end in saveFile, so each is recorded as a file dialog and
// consumes the next scripted file and its filter entry.
QString ScriptedPrompts::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return saveFile(caption, dir, filter).file;
}

QString ScriptedPrompts::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return openFileName(caption, dir, filter);
}

Prompts::SaveChoice ScriptedPrompts::saveFile(const QString &caption, const QString &dir, const QString &filter)
{
    // Recorded with an empty text, so texts() shows a blank line for each file dialog.
    shown_.push_back({PromptKind::Information, QString(), caption, NoButton});
    fileDialogs_.push_back({caption, dir, filter});
    if (files_.empty())
        return {};
    // answerFile pushes onto both queues together, so fileFilters_ is never empty while files_ is
    // not.
    SaveChoice c{files_.front(), fileFilters_.front()};
    files_.pop_front();
    fileFilters_.pop_front();
    return c;
}

QString ScriptedPrompts::folderName(const QString &caption, const QString &dir) { return openFileName(caption, dir, {}); }

namespace {
// Takes the front answer; an empty queue gives `cancelled` and leaves the queue untouched.
template <class T>
T nextAnswer(std::deque<T> &queue, T cancelled)
{
    if (queue.empty())
        return cancelled;
    T v = queue.front();
    queue.pop_front();
    return v;
}
} // namespace

std::optional<QColor> ScriptedPrompts::color(const QColor &, const QString &caption)
{
    shown_.push_back({PromptKind::Information, QStringLiteral("color"), caption, NoButton});
    return nextAnswer<std::optional<QColor>>(colors_, std::nullopt);
}

std::optional<QFont> ScriptedPrompts::font(const QFont &, const QString &caption)
{
    shown_.push_back({PromptKind::Information, QStringLiteral("font"), caption, NoButton});
    return nextAnswer<std::optional<QFont>>(fonts_, std::nullopt);
}

bool ScriptedPrompts::printerSetup(QPrinter &)
{
    shown_.push_back({PromptKind::Information, QStringLiteral("printer setup"), QString(), NoButton});
    return nextAnswer(printerSetups_, false);
}

ScriptedPromptsScope::ScriptedPromptsScope()
{
    auto p = std::make_unique<ScriptedPrompts>();
    // The raw pointer stays valid while this service is installed; the slot owns it.
    p_ = p.get();
    Prompts::install(std::move(p));
}

// install(nullptr) destroys the scripted service and builds a new default from the environment,
// not the service installed before this scope.
ScriptedPromptsScope::~ScriptedPromptsScope() { Prompts::install(nullptr); }

} // namespace scada
