/*
 * Shows and edits the object cards of the objects page. The rows live in ListViewObjets_, and each
 * row's index text names up to three files in the objects folder: a note, a picture and a linked
 * channel list. Selecting a row fills view_ from the row and those files and hands the list file
 * to the shared ChenListCore. Editing commands change view_ or the rows and then emit cardChanged
 * so the page can redraw. ObjRowShown_ follows deletes and moves so that it keeps pointing at the
 * card on show. Object list files are read with a header check first and then row by row, refusing
 * rows with an empty or repeated index.
 */
#include "monitor/lists/ObjectsCore.h"

#include "monitor/lists/ChenListCore.h"
#include "monitor/project/ProjectGlobals.h"
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QtEndian>

namespace scada {

const QString ObjectsCore::kNoList = QStringLiteral("Нет связанного списка");

namespace {

const QString kObjFilter = QStringLiteral("Файл спмска объектов|*.ols|Все файлы|*.*");
const QString kMemo = QStringLiteral("_memo.txt");
const QString kImage = QStringLiteral("_image.bmp");
const QString kList = QStringLiteral("_list.lst");
// Rows of an object list file that a message names, of those refused for one reason; the rest are counted.
constexpr int kObjectsNamed = 10;

// One OK-only warning box, used by every refusal in this file.
void warn(const QString &text) { Prompts::instance().message(PromptKind::Warning, text, {}, Ok); }

// Writes a little-endian value at a byte offset; the caller must have sized `b` to hold it.
void put16(QByteArray &b, int at, uint16_t v) { qToLittleEndian<uint16_t>(v, b.data() + at); }
void put32(QByteArray &b, int at, uint32_t v) { qToLittleEndian<uint32_t>(v, b.data() + at); }

// The sub-items follow the ObjectColumn order (ObjType, ObjName, ObjHint, ObjIndex), which is how
// the rest of this file reads them back.
ListRow objectRow(const ObjectRow &o)
{
    ListRow r;
    r.ImageIndex = o.Image;
    r.SubItems = {o.Type, o.Capt, o.Hint, o.Index};
    return r;
}

} // namespace

QByteArray EncodeBmp16(const QImage &image)
{
    // RGB32 gives one QRgb per pixel, so a scan line can be read as a QRgb array.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Each row is 2 bytes per pixel, padded up to a multiple of 4 bytes. For example, w = 3 gives
    // 6 bytes, and (6 + 3) & ~3 = 8.
    const int stride = (w * 2 + 3) & ~3;
    // The header is 54 bytes: a 14-byte file header plus a 40-byte info header. Fields not written
    // (compression, resolution, palette counts) stay zero.
    QByteArray b(54 + stride * h, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(w));
    // A positive height marks the rows as stored bottom-up, which is why the loop reads scan line
    // h - 1 - y.
    put32(b, 22, uint32_t(h));
    put16(b, 26, 1);
    put16(b, 28, 16);
    put32(b, 34, uint32_t(stride * h));
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(h - 1 - y)); // bottom-up
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            // Keeps the top 5 bits of each channel, with bit 15 left clear. Pure red 255 gives 31
            // << 10 = 0x7C00, and 200 gives 25.
            const uint16_t v = uint16_t(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
            put16(b, 54 + y * stride + x * 2, v);
        }
    }
    return b;
}

ObjectsCore::ObjectsCore(ChenListCore &chen, QObject *parent) : QObject(parent), chen_(chen)
{
    // The first column's title is empty; the other four carry the titles of the sub-item columns.
    ListViewObjets_.setColumns({QString(), QStringLiteral("Тип"), QStringLiteral("Наименование"),
                                QStringLiteral("Пояснение"), QStringLiteral("Индекс")});
    ListViewObjets_.setCheckable(true);
}

QString ObjectsCore::index(int row) const
{
    // Gives an empty text for a row out of range, and also for a row with fewer than four
    // sub-items.
    return row >= 0 && row < ListViewObjets_.count() ? ListViewObjets_.item(row).SubItems.value(ObjIndex) : QString();
}

bool ObjectsCore::rowFilesAllowed(int row) const { return isPlainFileName(index(row)); }

QString ObjectsCore::objectFile(const QString &index, const QString &suffix)
{
    // The index is refused before it is joined into a path, so a separator or ".." can never leave
    // the objects folder. For example, "K12" with "_memo.txt" gives PathObjects + "/K12_memo.txt".
    if (!isPlainFileName(index))
        return {};
    return PathObjects + QLatin1Char('/') + index + suffix;
}

// ---- Selection and the card ------------------------------------------------------------------------------------

void ObjectsCore::ListObjetsSelect(int row)
{
    SetCurrent("ViewTeg", "ListObjetsSelect");
    // A row out of range leaves the card as it was and emits nothing.
    if (row < 0 || row >= ListViewObjets_.count())
        return;
    const ListRow &r = ListViewObjets_.item(row);
    view_.ImageObjectSelect = r.ImageIndex;
    view_.Fields = {r.SubItems.value(ObjType), r.SubItems.value(ObjName), r.SubItems.value(ObjHint),
                    r.SubItems.value(ObjIndex)};
    const QString x = view_.Fields.Index;
    const bool files = isPlainFileName(x);
    QStringList &MemoObj = view_.MemoObj;
    MemoObj.clear();
    const QString memo = objectFile(x, kMemo);
    // The note is read within kSettingsFileCap. A missing note leaves MemoObj empty without a
    // message, while a file that is there but refused is reported.
    if (FileBytes m = files ? ReadFileBytes(memo, kSettingsFileCap) : FileBytes{}; m.read()) {
        QStringList said;
        MemoObj = TextFileLines(std::move(m.bytes), memo, &said);
        for (const QString &s : said)
            chen_.say(s);
    } else if (m.refused()) {
        chen_.say(m.error);
    }
    // A picture that is there and cannot be shown is said; the fallback picture is shown instead.
    const QString image = objectFile(x, kImage);
    QString why;
    // The picture is read only for a plain index. Its reason is said only when the file exists, so
    // a missing picture falls back to NilImage.bmp without a message.
    if (!(files && ReadPictureFile(image, view_.ImageObj, &why))) {
        if (files && QFileInfo::exists(image))
            chen_.say(why);
        ReadPictureFile(PathObjects + QStringLiteral("/NilImage.bmp"), view_.ImageObj);
    }
    const QString list = objectFile(x, kList);
    // A symlink counts even when its target is missing, so a broken link reaches OpenList and is
    // reported rather than silently treated as no list.
    if (files && (QFileInfo::exists(list) || QFileInfo(list).isSymLink())) {
        if (chen_.OpenList(list, false)) {
            chen_.nameList(view_.Fields.Caption);
        } else {
            // An empty or unreadable list file links no list: the user list is empty, and that is said.
            chen_.nameList(kNoList);
            chen_.say(QStringLiteral("Связанный список каналов объекта %1 (%2) пуст: список каналов очищен.")
                          .arg(x, list));
        }
    } else {
        // With no linked file, the channel list is cleared and named as having no list.
        chen_.clearList(false);
        chen_.nameList(kNoList);
    }
    emit cardChanged();
}

bool ObjectsCore::selectObject(int row)
{
    SetCurrent("ViewTeg", "ListViewObjetsSelectItem");
    // A row out of range is not a refusal, so the page keeps its choice.
    if (row < 0 || row >= ListViewObjets_.count())
        return true;
    if (!ObjEditMode || !ObjChenListChanged) {
        ListObjetsSelect(row);
        ObjRowShown_ = row;
        return true;
    }
    // The question names the row shown before this choice, and its index is read before
    // ObjRowShown_ moves to the new row.
    const int a = Prompts::instance().message(PromptKind::Warning,
                                              QStringLiteral("Сохранить изменения в списке каналов для объекта ")
                                                  + index(ObjRowShown_) + QStringLiteral(" ?   "),
                                              {}, Yes | No | Cancel);
    if (a == Yes) {
        // Yes stores the linked list under the old row's index and then marks the new row as
        // shown, without calling ListObjetsSelect. No drops the changes and loads the new row's
        // card. Cancel returns false and changes nothing.
        saveLinkedList(index(ObjRowShown_));
        ObjChenListChanged = false;
        ObjRowShown_ = row;
    } else if (a == No) {
        ObjChenListChanged = false;
        ListObjetsSelect(row);
        ObjRowShown_ = row;
    } else {
        return false;
    }
    ListViewObjets_.setFocused(row);
    emit cardChanged();
    return true;
}

void ObjectsCore::saveLinkedList(const QString &x)
{
    const QString file = objectFile(x, kList);
    // An empty name means the index is not a plain file name, so nothing is written and no folder
    // is made.
    if (file.isEmpty()) {
        warn(QStringLiteral("Индекс объекта \"") + x + QStringLiteral("\" не может быть именем файла: список каналов не сохранен."));
        return;
    }
    // The objects folder may not exist yet, so it is made before SaveList writes into it.
    QDir().mkpath(PathObjects);
    chen_.SaveList(file);
}

void ObjectsCore::enterFields(const ObjectFields &fields) { view_.Fields = fields; }

void ObjectsCore::enterNote(const QStringList &lines) { view_.MemoObj = lines; }

void ObjectsCore::startEditing()
{
    SetCurrent("ViewTeg", "SpBut_EditObjClick");
    // The card's writable flag, the editing panel and the mode itself always change together.
    view_.CardWritable = view_.PanelObjEditing = ObjEditMode = true;
    emit cardChanged();
}

void ObjectsCore::stopEditing()
{
    SetCurrent("ViewTeg", "SpBut_NoEditObjClick");
    view_.CardWritable = view_.PanelObjEditing = ObjEditMode = false;
    emit cardChanged();
}

void ObjectsCore::chooseIcon(int icon)
{
    SetCurrent("ViewTeg", "ListViewImagesDblClick");
    if (icon < 0)
        return;
    view_.ImageObjectSelect = icon;
    emit cardChanged();
}

bool ObjectsCore::PanelListEditing() const { return ObjEditMode && ObjChenListChanged; }

// ---- Rows ------------------------------------------------------------------------------------------------------

bool ObjectsCore::validIndexEntry(const QString &text)
{
    // The empty case is checked first so it gets its own message, separate from the
    // plain-file-name one.
    if (text.isEmpty()) {
        warn(QStringLiteral("Индекс не должен быть пустым ! "));
        return false;
    }
    if (!isPlainFileName(text)) {
        warn(QStringLiteral("Индекс не должен содержать символы \\ / : и не может быть \".\" или \"..\" ! "));
        return false;
    }
    return true;
}

void ObjectsCore::addObject()
{
    SetCurrent("ViewTeg", "SpBut_AddObjClick");
    ObjectFields &f = view_.Fields;
    // The trimmed index goes back into view_.Fields, so the card shows what is stored.
    f.Index = f.Index.trimmed();
    const QString x = f.Index;
    // Type and Caption must differ from the ">" placeholder and an icon must be chosen; Hint may
    // keep ">".
    if (view_.ImageObjectSelect < 0 || f.Type == QLatin1String(">") || f.Caption == QLatin1String(">")) {
        warn(QStringLiteral("Необходимо заполнить поля и выбрать символ! "));
        return;
    }
    if (!validIndexEntry(x))
        return;
    // This is a linear scan over every row, and it keeps indexes unique across the list.
    for (const ListRow &r : ListViewObjets_.items())
        if (r.SubItems.value(ObjIndex) == x) {
            warn(QStringLiteral(" Индекс не должен повторяться ! "));
            return;
        }
    ListViewObjets_.add(objectRow({f.Type, f.Caption, f.Hint, x, view_.ImageObjectSelect}));
    emit cardChanged();
}

void ObjectsCore::changeObject(int row)
{
    SetCurrent("ViewTeg", "SpBut_ChenObjClick");
    ObjectFields &f = view_.Fields;
    f.Index = f.Index.trimmed();
    const QString x = f.Index;
    // Unlike Add, Change does not check for the ">" placeholders or for a chosen icon.
    if (row < 0 || row >= ListViewObjets_.count() || !validIndexEntry(x))
        return;
    // The first row holding this index decides the outcome. Matching only the edited row itself is
    // allowed, and the loop stops at the first match because indexes are kept unique.
    for (int i = 0; i < ListViewObjets_.count(); ++i)
        if (ListViewObjets_.item(i).SubItems.value(ObjIndex) == x) {
            if (i != row) {
                warn(QStringLiteral(" Индекс не должен повторяться ! "));
                return;
            }
            break;
        }
    ListRow r = ListViewObjets_.item(row);
    // With no icon chosen (-1), the row keeps its current icon.
    if (view_.ImageObjectSelect >= 0)
        r.ImageIndex = view_.ImageObjectSelect;
    r.SubItems = {f.Type, f.Caption, f.Hint, x};
    ListViewObjets_.setItem(row, r);
    emit cardChanged();
}

void ObjectsCore::deleteObject(int row)
{
    SetCurrent("ViewTeg", "SpBut_DelObjClick");
    if (row < 0 || row >= ListViewObjets_.count())
        return;
    ListViewObjets_.remove(row);
    // The shown card's row is gone: nothing may refer to it any more.
    if (ObjRowShown_ == row)
        ObjRowShown_ = -1;
    else if (ObjRowShown_ > row)
        --ObjRowShown_;
    emit cardChanged();
}

void ObjectsCore::moveUp(int row)
{
    SetCurrent("ViewTeg", "SpeedButton6Click");
    // Row 0 cannot move up; the count check also covers an empty list.
    if (ListViewObjets_.count() < 2 || row < 1 || row >= ListViewObjets_.count())
        return;
    ExchangeListItems(ListViewObjets_, row, row - 1);
    ListViewObjets_.setFocused(row - 1);
    // ObjRowShown_ follows whichever of the two swapped rows it was on. Moving row 3 up turns a
    // shown 3 into 2, and a shown 2 into 3. Moves emit no cardChanged.
    if (ObjRowShown_ == row)
        ObjRowShown_ = row - 1;
    else if (ObjRowShown_ == row - 1)
        ObjRowShown_ = row;
}

void ObjectsCore::moveDown(int row)
{
    SetCurrent("ViewTeg", "SpeedButton7Click");
    if (ListViewObjets_.count() < 2 || row < 0 || row >= ListViewObjets_.count() - 1)
        return;
    ExchangeListItems(ListViewObjets_, row, row + 1);
    ListViewObjets_.setFocused(row + 1);
    if (ObjRowShown_ == row)
        ObjRowShown_ = row + 1;
    else if (ObjRowShown_ == row + 1)
        ObjRowShown_ = row;
}

// ---- Note and picture ------------------------------------------------------------------------------------------

void ObjectsCore::showNoteKeys(bool on)
{
    view_.MemoButtons = on;
    // While the save and cancel keys show, the object list is disabled so another row cannot be
    // chosen mid-edit.
    view_.ListEnabled = !on;
    emit cardChanged();
}

void ObjectsCore::showPictureKeys(bool on)
{
    view_.ImageButtons = on;
    view_.ListEnabled = !on;
    emit cardChanged();
}

void ObjectsCore::beginNote(int row)
{
    // The keys show only once, only for a chosen row, and only while the card is writable.
    if (row < 0 || !view_.CardWritable || view_.MemoButtons)
        return;
    showNoteKeys(true);
}

void ObjectsCore::saveNote(int row)
{
    SetCurrent("ViewTeg", "ButMemoObjSaveClick");
    // The keys are hidden first, so they are gone even when the save is refused or throws.
    showNoteKeys(false);
    const QString file = objectFile(index(row), kMemo);
    if (file.isEmpty()) {
        warn(QStringLiteral("Индекс объекта не может быть именем файла: примечание не сохранено."));
        return;
    }
    QDir().mkpath(PathObjects);
    QString error;
    // Lines are joined with CRLF, one after every line, and encoded as Windows-1251. For example,
    // ["a", "b"] gives "a\r\nb\r\n".
    if (!writeFileAtomic(file, toCp1251(view_.MemoObj.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), &error))
        throw FileError((QStringLiteral("Файл ") + file + QStringLiteral(" не записан: ") + error).toStdString());
}

void ObjectsCore::cancelNote() { showNoteKeys(false); }

void ObjectsCore::choosePicture(int row)
{
    SetCurrent("ViewTeg", "ImageObjDblClick");
    // Outside editing mode, double-clicking the picture does nothing.
    if (!ObjEditMode)
        return;
    const QString name = Prompts::instance().openFileName(QStringLiteral(" Открыть изображение объекта "), PathObjects,
                                                          QStringLiteral("Изображения|*.bmp;*.png;*.jpg;*.jpeg|Все файлы|*.*"));
    if (name.isEmpty())
        return;
    QImage pic;
    // A file that cannot be read as a picture is reported, and the card keeps its current picture.
    if (QString why; !ReadPictureFile(name, pic, &why)) {
        warn(why);
        return;
    }
    // The picture is only shown here; it reaches the object's file when savePicture runs.
    view_.ImageObj = pic;
    showPictureKeys(true);
}

void ObjectsCore::savePicture(int row)
{
    SetCurrent("ViewTeg", "ButImageObjSaveClick");
    showPictureKeys(false);
    const QString file = objectFile(index(row), kImage);
    if (file.isEmpty() || view_.ImageObj.isNull()) {
        warn(QStringLiteral("Индекс объекта не может быть именем файла: изображение не сохранено."));
        return;
    }
    QDir().mkpath(PathObjects);
    QString error;
    // The picture is always stored as a 16-bit bitmap under the "_image.bmp" name, whatever format
    // it was chosen in, so colours are cut to 5 bits per channel.
    if (!writeFileAtomic(file, EncodeBmp16(view_.ImageObj), &error))
        throw FileError((QStringLiteral("Файл ") + file + QStringLiteral(" не записан: ") + error).toStdString());
}

void ObjectsCore::cancelPicture() { showPictureKeys(false); }

// ---- Linked channel list ---------------------------------------------------------------------------------------

void ObjectsCore::linkChannelList(int row)
{
    SetCurrent("ViewTeg", "SpBut_ListCh_ObjClick");
    // An empty channel list cannot be linked.
    if (row < 0 || row >= ListViewObjets_.count() || chen_.list().isEmpty())
        return;
    const QString x = index(row);
    // Only Yes goes on; No and Cancel both leave things as they are.
    if (Prompts::instance().message(PromptKind::Warning, QStringLiteral("  Связать список каналов с объектом ") + x + QStringLiteral(" ?   "),
                                    {}, Yes | No | Cancel) != Yes)
        return;
    saveLinkedList(x);
    ObjChenListChanged = false;
    emit cardChanged();
}

void ObjectsCore::revertChannelList()
{
    SetCurrent("ViewTeg", "SpBut_ListCh_Obj_CancelClick");
    // With no row shown (-1), ListObjetsSelect returns at once and only the changed flag is
    // cleared.
    ListObjetsSelect(ObjRowShown_);
    ObjChenListChanged = false;
    emit cardChanged();
}

// ---- Object list files -----------------------------------------------------------------------------------------

bool ObjectsCore::OpenListObj(const QString &fileName)
{
    SetCurrent("ViewTeg", "OpenListObj");
    // The count is read before the rows: a list without rows changes nothing, and the list it replaces goes before
    // the new rows are read, so that a list of tens of thousands of rows is never held twice. One that is there and
    // cannot be read is said, and read as a missing one: an empty list.
    FileBytes read;
    // The file is read twice: first only its header, then its rows. A count below 1 keeps the
    // current rows and returns false.
    if (const ListFileHeader count = ReadListHeaderFile(fileName, &read); count.ItemsCount < 1) {
        if (read.refused())
            chen_.say(read.error);
        for (const QString &n : count.notes)
            chen_.say(n);
        warn(QStringLiteral("  Список пуст.  "));
        return false;
    }
    // The old rows go before the new ones are read, so a refused second read leaves an empty list
    // while still returning true.
    ListViewObjets_.clear();
    ObjRowShown_ = -1;
    // The index names an object's files: as Add and Change do, an empty or repeated one is refused, or two objects
    // would share one note, picture and channel list.
    std::vector<ListRow> out;
    QSet<QString> indexes;
    QStringList refused, notFileNames;
    int refusedCount = 0, notFileNameCount = 0;
    ListFileHeader h;
    read = ReadObjListFile(fileName, h, [&](ObjectRow &&o) {
        // The first row with a given index wins, and later repeats are refused. Every refused row
        // is counted, but only the first kObjectsNamed are named.
        if (o.Index.isEmpty() || indexes.contains(o.Index)) {
            if (refusedCount++ < kObjectsNamed)
                refused << QStringLiteral("%1 [%2]").arg(QuotedForMessage(o.Capt), QuotedForMessage(o.Index));
            return;
        }
        indexes.insert(o.Index);
        // A non-plain index is still loaded. The counter only increases for such rows, thanks to
        // the short-circuit.
        if (!isPlainFileName(o.Index) && notFileNameCount++ < kObjectsNamed)
            notFileNames << QuotedForMessage(o.Index);
        out.push_back(objectRow(o));
    });
    if (read.refused())
        chen_.say(read.error);
    for (const QString &n : h.notes)
        chen_.say(n);
    ListViewObjets_.setRows(std::move(out));
    QStringList said;
    if (const QString shortfall = ShortfallText(fileName, h, ListKind::Objects); !shortfall.isEmpty())
        said << shortfall;
    // Counts beyond those named become a tail. For example, 13 refused rows give 10 names plus " и
    // еще 3".
    const auto more = [](int count) {
        return count > kObjectsNamed ? QStringLiteral(" и еще %1").arg(count - kObjectsNamed) : QString();
    };
    if (!refused.isEmpty())
        said << QStringLiteral("Список объектов ") + fileName
                    + QStringLiteral(": индекс не должен быть пустым и не должен повторяться; не загружены: ")
                    + refused.join(QStringLiteral(", ")) + more(refusedCount) + QLatin1Char('.');
    if (!notFileNames.isEmpty())
        said << QStringLiteral("Список объектов ") + fileName + QStringLiteral(": индексы, которые не могут быть именами файлов (")
                    + notFileNames.join(QStringLiteral(", ")) + more(notFileNameCount)
                    + QStringLiteral("); файлы этих объектов не открываются.");
    if (!said.isEmpty())
        warn(said.join(QLatin1Char('\n')));
    emit cardChanged();
    return true;
}

void ObjectsCore::openListFile()
{
    SetCurrent("ViewTeg", "SpBut_OpenListObjClick");
    const QString name = Prompts::instance().openFileName(QStringLiteral(" Открыть список объектов "), PathObjects, kObjFilter);
    if (!name.isEmpty())
        OpenListObj(name);
}

void ObjectsCore::SaveListObj(const QString &fileName)
{
    // Rows are rebuilt from the model's sub-items in ObjectColumn order; the header takes the open
    // project's name and IPRO.
    std::vector<ObjectRow> rows;
    for (const ListRow &r : ListViewObjets_.items())
        rows.push_back({r.SubItems.value(ObjType), r.SubItems.value(ObjName), r.SubItems.value(ObjHint),
                        r.SubItems.value(ObjIndex), r.ImageIndex});
    QString error;
    if (!SaveListWithBackup(fileName, QStringLiteral(".~ls"), EncodeObjList(ProjectName, ProjectIPRO, rows), &error))
        throw FileError((QStringLiteral("Файл списка объектов ") + fileName + QStringLiteral(" не записан: ") + error).toStdString());
}

void ObjectsCore::saveListFile()
{
    SetCurrent("ViewTeg", "SpBut_SaveListObjClick");
    // An empty list is never saved, so no empty file can replace one on disk.
    if (ListViewObjets_.isEmpty())
        return;
    const QString name = Prompts::instance().saveFileName(QStringLiteral(" Запись списка объектов "),
                                                          PathObjects + QStringLiteral("/ObjList_ .ols"), kObjFilter);
    if (!name.isEmpty())
        SaveListObj(WithExtension(name, QStringLiteral(".ols")));
}

void ObjectsCore::fault(const std::exception &e) { chen_.fault(e); }

} // namespace scada
