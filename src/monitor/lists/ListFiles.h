#pragma once
// The monitor's list files: channel lists (".lst") and object lists (".ols"). Both are Windows-1251 INI text with a
// header section [RootList] and one section [Item_i] per row. Readers take the row sections the file holds in the
// order of their numbers, a gap in the numbering included, and never trust `ItemsCount` beyond them (nor beyond
// 65535); writers replace the file atomically.
#include "platform/FileRead.h"
#include "tags/ListView.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace scada {

inline constexpr int kMaxListItems = 65535;

struct ListFileHeader {
    QString Caption; // the project the list was made for
    int IPRO = 0;
    int ItemsCount = 0; // as the file claims it
    int Readable = 0;   // rows actually read: ItemsCount bounded by the sections present and by kMaxListItems
    // What reading says once, naming the file when the reader was given its name: text read as UTF-8, a NUL tail,
    // values cut, channel kinds that are none of the vocabulary.
    QStringList notes;
};

// The header alone (Caption, IPRO, ItemsCount), read without the rows: what a list file is for can be asked before
// its rows are read.
ListFileHeader ReadListHeader(const QByteArray &bytes, const QString &fileName = {});
ListFileHeader ReadListHeaderFile(const QString &fileName, FileBytes *read);

enum class ListKind { Channels, Objects };
// Empty, or the sentence that says the file claims more rows than it holds (said once for each reading).
QString ShortfallText(const QString &fileName, const ListFileHeader &header, ListKind kind);

// ---- Channel lists ----

QByteArray EncodeChenList(const QString &caption, int ipro, const std::vector<TItemRec> &rows);
// The same for `count` rows that `row` gives one at a time: a list of tens of thousands of rows is written without a
// copy of them.
QByteArray EncodeChenList(const QString &caption, int ipro, size_t count,
                          const std::function<const TItemRec &(size_t i)> &row);
// Rows in file order; Ins and Mul are the read IntIns and IntMul in decimal, AdrWord and AdrBit parsed from
// AdrDampPLC. Texts are taken up to kMaxCaptionLength characters (how many were longer is said once).
std::vector<TItemRec> ParseChenList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName = {});
// The same rows, each handed to `take` in turn and given up by the reader as it goes: a list is held once, as its
// caller keeps it. The reader keeps no line of the file, and never more rows than a list holds.
void ReadChenList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName,
                  const std::function<void(TItemRec &&row)> &take);
// The same from the file, read within kListFileCap in pieces and never held whole: a list costs what its rows
// keep. Returns how the reading went (no bytes); a file refused gives an empty header and no rows.
FileBytes ReadChenListFile(const QString &fileName, ListFileHeader &header,
                           const std::function<void(TItemRec &&row)> &take);

// ---- Object lists ----

struct ObjectRow {
    QString Type, Capt, Hint, Index;
    int Image = 0;
    bool operator==(const ObjectRow &) const = default;
};
QByteArray EncodeObjList(const QString &caption, int ipro, const std::vector<ObjectRow> &rows);
std::vector<ObjectRow> ParseObjList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName = {});
FileBytes ReadObjListFile(const QString &fileName, ListFileHeader &header,
                          const std::function<void(ObjectRow &&row)> &take);

// ---- Saving with a backup ----

// Before a list file is overwritten through a save dialog, the existing file goes to the same name with the backup
// extension; a backup already there is kept (the move then does nothing). Then the bytes replace the file
// atomically. False, with the reason, when the file could not be written.
bool SaveListWithBackup(const QString &fileName, const QString &backupExt, const QByteArray &bytes,
                        QString *error = nullptr);
// The name with its extension replaced (or added): "a/ChenList_ .lst" + ".~st" -> "a/ChenList_ .~st".
QString WithExtension(const QString &fileName, const QString &ext);

} // namespace scada
