/*
 * Loads a project file and its tree file into the headless project model, and keeps the selected
 * channel in the global SelectedProjectNode. load reads the file's sections and copies the
 * [RootPro] header into the project globals. It then rebuilds the tree from the tree file and an
 * index from node pointer to absolute index. Only when the tree was read whole and ItemsCount
 * matches the nodes below the root does it give each node i its record from section i, through
 * fillNode. KindValues carries what a channel's kind and unit decide from one record to the next.
 * Selection goes through setSelected, which emits selectionChanged only on a real change;
 * selectedChannel checks the global against this model's index.
 */
#include "monitor/project/ProjectModel.h"

#include "monitor/project/MonitorText.h"
#include "monitor/project/NetTree.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/project/TreeFile.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/FileRead.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "tags/ChenKinds.h"
#include "tags/ChenRec.h"
#include "tags/ListEvents.h"


namespace scada {

ProjectModel::ProjectModel(QObject *parent) : QObject(parent) {}
// Otherwise the global would keep pointing at a node of this model's tree after the model is gone.
ProjectModel::~ProjectModel() { SelectedProjectNode = nullptr; }

TreeNode *ProjectModel::node(int i) const
{
    // Any index outside 0..count()-1, negative ones included, gives nullptr instead of reading
    // past nodes_.
    return i >= 0 && i < count() ? nodes_[static_cast<size_t>(i)] : nullptr;
}

// Looks the node up in index_, which load builds; nullptr, or a node of another model's tree,
// gives -1.
int ProjectModel::indexOf(const TreeNode *n) const { return index_.value(n, -1); }

// nullptr both for an index out of range and for a node whose Data was never set, as in a tree
// that failed, was refused or was empty.
TItemRec *ProjectModel::record(int i) const
{
    const TreeNode *n = node(i);
    return n ? n->Data.get() : nullptr;
}

namespace {

// Runs as soon as the project file is read, before the tree file, so a tree error or a refused
// count still leaves the new project's name, number and station image in the globals.
void applyHeader(const RootProHeader &h)
{
    ProjectRec.Name = h.Name;
    ProjectRec.Caption = h.Caption;
    ProjectRec.Protect = h.Protect;
    ProjectName = h.Name;
    ProjectIPRO = h.IPRO;
    ServerCount = h.ServerCount;
    IndxDumpSCADA = h.IndxDumpSCADA;
}

// What a channel's kind and unit decide (D_Chen, ImIndexChenTree), kept from the record before: a project's
// channels repeat a few kinds and units thousands of times.
class KindValues {
public:
    explicit KindValues(bool iconsByKind) : iconsByKind_(iconsByKind) {}
    // Recomputes only when kind, unit or stored icon differ from the previous record's. A thousand
    // consecutive channels of one kind and unit therefore call D_Chen and ImIndexChenTree once.
    // Records that alternate between two kinds recompute every time.
    void apply(TItemRec &r)
    {
        if (!known_ || r.TypeCh != kind_ || r.ValType != unit_ || r.ImagIndex != stored_) {
            kind_ = r.TypeCh;
            unit_ = r.ValType;
            stored_ = r.ImagIndex;
            discrete_ = D_Chen(kind_);
            // An empty kind counts as known, so nodes without a kind are never reported as unknown
            // channels.
            knownKind_ = kind_.isEmpty() || KnownChenKind(kind_);
            if (iconsByKind_)
                icon_ = ImIndexChenTree(kind_, unit_, stored_);
            known_ = true;
        }
        r.DiscretOK = discrete_;
        // With icons by kind, the computed icon replaces all three of the record's indices;
        // otherwise the indices read from the section stay.
        if (iconsByKind_)
            r.ImagIndex = r.StatIndex = r.SelIndex = icon_;
        // Only channel records (ChenOK) are counted. The count goes on past three, but at most
        // three distinct kinds are kept for the message.
        if (r.ChenOK && !knownKind_) {
            ++unknownChannels;
            if (unknownKinds.size() < 3 && !unknownKinds.contains(kind_))
                unknownKinds << kind_;
        }
    }
    int unknownChannels = 0;
    QStringList unknownKinds; // the first few

private:
    const bool iconsByKind_;
    bool known_ = false;
    QString kind_, unit_;
    int stored_ = 0;
    bool discrete_ = false;
    bool knownKind_ = true;
    int icon_ = 0;
};

// Reads the section into a fresh record, gives it the project's station image and converted
// address, and lets KindValues set DiscretOK and the icons. It then copies the icons to the node.
// The node's caption becomes the record's Hint only when the record has a PLC dump address; other
// nodes keep the caption from the tree file.
void fillNode(TreeNode *n, ItemSectionReader &reader, const std::vector<QByteArrayView> &section, KindValues &kinds)
{
    auto r = std::make_shared<TItemRec>();
    reader.read(section, *r);
    // Every record takes the project's station image; SelectedChannelLine later reads it as PLCN.
    r->PLCN = IndxDumpSCADA;
    AddrConvert(r->AdrDampPLC, r->AdrWord, r->AdrBit);
    kinds.apply(*r);
    n->ImageIndex = r->ImagIndex;
    n->StateIndex = r->StatIndex;
    n->SelectedIndex = r->SelIndex;
    if (!r->AdrDampPLC.isEmpty())
        n->Text = r->Hint;
    n->Data = std::move(r);
}

} // namespace

ProjectLoadResult ProjectModel::load(const QString &fileName, bool iconsByKind)
{
    SetCurrent("ViewTeg", "LoadProject");
    ProjectLoadResult r;
    // A file that could not be read returns status Missing before anything is changed. Only a
    // refused read leaves its error as a note; a plain missing file returns silently.
    FileBytes bytes = ReadFileBytes(fileName, kProjectFileCap);
    if (!bytes.read()) {
        if (bytes.refused())
            r.notes << bytes.error;
        return r;
    }
    const ProjectSections file(TextFileAsCp1251(std::move(bytes.bytes), fileName, &r.notes));
    // The old tree is about to be replaced, so the selection is cleared first (emitting
    // selectionChanged if one was set). index_ is emptied as well, so that no old node pointer can
    // still be found.
    setSelected(nullptr);
    index_.clear();
    r.header = ReadRootPro(file);
    applyHeader(r.header);

    const QString treeFile = ProjectTreeFileName(fileName);
    const TreeFileResult tre = ReadTreeFile(treeFile, kProjectFileCap, kMaxProjectNodes);
    r.notes << tre.notes;
    // BuildTree clears tree_ and rebuilds it even from a partial line list, so after a tree error
    // the nodes before the bad line remain, without records.
    nodes_ = BuildTree(tree_, tre.lines);
    index_.reserve(count());
    for (int i = 0; i < count(); ++i)
        index_.insert(nodes_[static_cast<size_t>(i)], i);
    // The root node takes its icons from the header rather than from a section.
    if (!nodes_.empty()) {
        nodes_[0]->StateIndex = r.header.StateIndex;
        nodes_[0]->ImageIndex = r.header.ImageIndex;
        nodes_[0]->SelectedIndex = r.header.SelectedIndex;
    }
    // The checks run in this order: a tree error, then nodes beyond kMaxProjectNodes, then a count
    // mismatch, then an empty project. Only the last branch creates records. ItemsCount counts the
    // nodes below the root, so a tree of 11 lines needs ItemsCount 10.
    if (!tre.error.isEmpty()) {
        r.status = ProjectLoadStatus::TreeError;
        r.treeError = tre.error;
    } else if (tre.more > 0) {
        r.status = ProjectLoadStatus::TreeError;
        // The total named is the limit plus the lines counted beyond it; five extra node lines
        // give kMaxProjectNodes + 5.
        r.treeError = QStringLiteral("Файл дерева %1: узлов больше %2 (%3), проект столько не содержит; прочитаны "
                                     "первые %2, проект не загружен")
                          .arg(treeFile)
                          .arg(kMaxProjectNodes)
                          .arg(kMaxProjectNodes + tre.more);
    } else if (r.header.ItemsCount != count() - 1) {
        r.status = ProjectLoadStatus::Refused;
        Prompts::instance().warning(ProjectDataErrorText(
            fileName, QStringLiteral("ItemsCount=%1, узлов в файле %2: %3").arg(r.header.ItemsCount).arg(treeFile).arg(count() - 1)));
    } else if (r.header.ItemsCount <= 0) {
        r.status = ProjectLoadStatus::Empty;
    } else {
        // The root gets an empty record so that record(0) is not nullptr in a loaded project.
        auto root = std::make_shared<TItemRec>();
        nodes_[0]->Data = std::move(root);
        ItemSectionReader reader;
        KindValues kinds(iconsByKind);
        std::vector<QByteArrayView> section;
        for (int i = 1; i < count(); ++i) {
            // Fills the reused vector with the lines of section [Item_i]. The same reader and
            // KindValues carry over all nodes, so cut values and unknown kinds are counted across
            // the whole project.
            file.item(i, section);
            fillNode(nodes_[static_cast<size_t>(i)], reader, section, kinds);
        }
        if (kinds.unknownChannels > 0) {
            QStringList quoted;
            for (const QString &k : kinds.unknownKinds)
                quoted << QuotedForMessage(k, 32);
            r.notes << QStringLiteral("Файл %1: вид канала не распознан у %2 (\"%3\"), их значения не показываются.")
                           .arg(fileName, CountText(kinds.unknownChannels, u"канала", u"каналов", u"каналов"),
                                quoted.join(QStringLiteral("\", \"")));
        }
        if (reader.cutValues() > 0)
            r.notes << QStringLiteral("Файл %1: значений длиннее %2 символов: %3 (первое - %4), взяты их первые %2 "
                                      "символов.")
                           .arg(fileName)
                           .arg(kMaxCaptionLength)
                           .arg(reader.cutValues())
                           .arg(reader.firstCutKey());
        // Set only here and never cleared, so a later load that fails still leaves it true.
        ProjectLoaded = true;
        r.status = ProjectLoadStatus::Loaded;
    }
    // Cut sections are reported whatever the status, since the file was read in every branch.
    if (file.cutSections() > 0)
        r.notes << QStringLiteral("Файл %1: разделов длиннее %2 строк: %3, их строки после %2-й не прочитаны.")
                       .arg(fileName)
                       .arg(ProjectSections::kMaxSectionLines)
                       .arg(file.cutSections());
    // Emitted on every path past the file read, TreeError, Refused and Empty included, because the
    // tree was replaced in each of them.
    emit treeRebuilt();
    return r;
}

void ProjectModel::setSelected(TreeNode *n)
{
    // No signal when nothing changes, e.g. clearing a selection that is already empty.
    if (SelectedProjectNode == n)
        return;
    SelectedProjectNode = n;
    emit selectionChanged();
}

void ProjectModel::select(TreeNode *n)
{
    // Keeps only a node of this model's tree whose record is a channel; nullptr, a foreign node or
    // any other node clears the selection.
    setSelected(n && indexOf(n) >= 0 && n->Data && n->Data->ChenOK ? n : nullptr);
}

void ProjectModel::clearSelection() { setSelected(nullptr); }

TreeNode *ProjectModel::selectedChannel() const
{
    // The global may still point into a tree that another model replaced (tests build several).
    return indexOf(SelectedProjectNode) >= 0 ? SelectedProjectNode : nullptr;
}

// Shares ownership of the record, so the caller's copy stays valid after a later load drops the
// node.
std::shared_ptr<TItemRec> ProjectModel::selectedRecord() const
{
    const TreeNode *n = selectedChannel();
    return n ? n->Data : nullptr;
}

} // namespace scada
