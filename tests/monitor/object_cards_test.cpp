// Object cards on real files in a temporary objects folder: the validation messages, index texts that would leave
// the folder, the linked channel list, the save question while editing, deleted rows, and the object list file.
#include "lists_support.h"
#include "monitor/lists/ListFiles.h"
#include "monitor/lists/ObjectsCore.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QImage>

using namespace scada;
using namespace scada::test;

namespace {

class ObjectCards : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        SetPathGlobals(dir.path());
        QDir().mkpath(PathObjects);
    }
    void fill(const QString &type, const QString &name, const QString &index, int icon = 3)
    {
        objects.enterFields({type, name, QStringLiteral("пояснение"), index});
        objects.chooseIcon(icon);
    }
    void add(const QString &index) { fill(QStringLiteral("Насос"), QStringLiteral("Насос ") + index, index), objects.addObject(); }
    QString file(const QString &name) const { return PathObjects + QLatin1Char('/') + name; }

    ObjectsCore objects{chen};
};

} // namespace

TEST_F(ObjectCards, EntryIsValidated)
{
    objects.addObject(); // no icon, fields at ">"
    fill(QStringLiteral("Насос"), QStringLiteral("Н1"), QStringLiteral("   "));
    objects.addObject();
    fill(QStringLiteral("Насос"), QStringLiteral("Н1"), QStringLiteral(" P1 "));
    objects.addObject();
    objects.addObject();
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("Необходимо заполнить поля и выбрать символ! "),
                                             QStringLiteral("Индекс не должен быть пустым ! "),
                                             QStringLiteral(" Индекс не должен повторяться ! ")}));
    ASSERT_EQ(objects.ListViewObjets().count(), 1);
    EXPECT_EQ(objects.ListViewObjets().item(0).SubItems.value(ObjIndex), QStringLiteral("P1"));
    // Changing keeps its own index; another row's is refused.
    add(QStringLiteral("P2"));
    prompts->clear();
    fill(QStringLiteral("Насос"), QStringLiteral("Новое"), QStringLiteral("P1"));
    objects.changeObject(0);
    objects.changeObject(1);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral(" Индекс не должен повторяться ! ")});
    EXPECT_EQ(objects.ListViewObjets().item(0).SubItems.value(ObjName), QStringLiteral("Новое"));
}

TEST_F(ObjectCards, IndexTextsThatWouldLeaveTheFolderAreRefused)
{
    for (const QString &bad : {QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral("C:x")}) {
        prompts->clear();
        fill(QStringLiteral("Насос"), QStringLiteral("Н"), bad);
        objects.addObject();
        EXPECT_EQ(prompts->shown().size(), 1u) << qPrintable(bad);
    }
    EXPECT_EQ(objects.ListViewObjets().count(), 0);
    // Read from a file, such a row is listed with its files out of reach.
    const QString ols = write(QStringLiteral("bad.ols"), {QStringLiteral("[RootList]"), QStringLiteral("ItemsCount=2"),
                                                          QStringLiteral("[Item_0]"), QStringLiteral("   Index=..\\..\\secret"),
                                                          QStringLiteral("[Item_1]"), QStringLiteral("   Index=ok")});
    writeFile(dir.filePath(QStringLiteral("secret_memo.txt")), "secret");
    prompts->clear();
    ASSERT_TRUE(objects.OpenListObj(ols));
    EXPECT_EQ(prompts->shown().size(), 1u);
    EXPECT_FALSE(objects.rowFilesAllowed(0));
    EXPECT_TRUE(objects.rowFilesAllowed(1));
    objects.ListObjetsSelect(0);
    EXPECT_TRUE(objects.view().MemoObj.isEmpty());
    EXPECT_EQ(chen.view().Label_List_Name, ObjectsCore::kNoList);
    objects.enterNote({QStringLiteral("x")});
    objects.saveNote(0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("secret_memo.txt.tmp"))));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("secret_memo.txt"))), QByteArray("secret"));
}

TEST_F(ObjectCards, CardFilesRoundTrip)
{
    add(QStringLiteral("P1"));
    objects.startEditing();
    objects.enterNote({QStringLiteral("Примечание"), QStringLiteral("вторая строка")});
    objects.saveNote(0);
    QImage pic(5, 3, QImage::Format_RGB32);
    pic.fill(QColor(255, 0, 0));
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(pic.save(picture));
    prompts->answerFile(picture);
    objects.choosePicture(0);
    objects.savePicture(0);
    chen.addChannel(2);
    prompts->answer(Yes);
    objects.linkChannelList(0);
    EXPECT_FALSE(ObjChenListChanged);
    EXPECT_EQ(readFile(file(QStringLiteral("P1_memo.txt"))), toCp1251(QStringLiteral("Примечание\r\nвторая строка\r\n")));
    const QByteArray bmp = readFile(file(QStringLiteral("P1_image.bmp")));
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp[28], 16); // bits per pixel
    QImage back;
    ASSERT_TRUE(back.load(file(QStringLiteral("P1_image.bmp"))));
    EXPECT_EQ(back.size(), QSize(5, 3));
    EXPECT_GT(qRed(back.pixel(0, 0)), 240);

    // Deleted and added again: the old files come back with the card.
    objects.deleteObject(0);
    chen.clearList(false);
    add(QStringLiteral("P1"));
    objects.ListObjetsSelect(0);
    EXPECT_EQ(objects.view().MemoObj, (QStringList{QStringLiteral("Примечание"), QStringLiteral("вторая строка")}));
    EXPECT_EQ(objects.view().ImageObj.size(), QSize(5, 3));
    EXPECT_EQ(chen.list().count(), 1);
    EXPECT_EQ(chen.view().Label_List_Name, QStringLiteral("Насос P1"));
}

TEST_F(ObjectCards, AnObjectWithoutAListEmptiesTheChannelList)
{
    add(QStringLiteral("P1"));
    chen.addChannel(2);
    objects.selectObject(0);
    EXPECT_EQ(chen.list().count(), 0);
    EXPECT_EQ(chen.view().Label_List_Name, ObjectsCore::kNoList);
    EXPECT_EQ(objects.rowShown(), 0);
}

TEST_F(ObjectCards, UnstoredChangesAskBeforeAnotherObjectShows)
{
    add(QStringLiteral("P1"));
    add(QStringLiteral("P2"));
    objects.selectObject(0);
    objects.startEditing();
    chen.addChannel(2);
    EXPECT_TRUE(objects.PanelListEditing());
    prompts->answer(Cancel);
    EXPECT_FALSE(objects.selectObject(1));
    EXPECT_EQ(objects.rowShown(), 0);
    prompts->answer(Yes);
    EXPECT_TRUE(objects.selectObject(1));
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral("Сохранить изменения в списке каналов для объекта P1 ?   "));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("P1_list.lst"))));
    EXPECT_EQ(objects.rowShown(), 1);
    EXPECT_EQ(objects.view().Fields.Index, QStringLiteral("P1")); // the new card is not shown
    EXPECT_FALSE(ObjChenListChanged);
    // Cancel on the editing panel reloads the shown object's stored list.
    chen.addChannel(3);
    objects.revertChannelList();
    EXPECT_EQ(chen.list().count(), 0); // P2 has no list of its own
    EXPECT_FALSE(objects.PanelListEditing());
}

TEST_F(ObjectCards, NoReferenceToADeletedRow)
{
    add(QStringLiteral("P1"));
    add(QStringLiteral("P2"));
    add(QStringLiteral("P3"));
    objects.selectObject(1);
    objects.moveUp(1);
    EXPECT_EQ(objects.rowShown(), 0);
    objects.deleteObject(0);
    EXPECT_EQ(objects.rowShown(), -1);
    objects.revertChannelList(); // nothing to reload, nothing to touch
    EXPECT_EQ(objects.ListViewObjets().count(), 2);
}

// An index names an object's files: read from a file, an empty or repeated one is refused as Add and Change refuse
// it, and said in one message with the count the file claims beyond what it holds.
TEST_F(ObjectCards, ObjectListWithRepeatedOrEmptyIndexesLoadsEachIndexOnce)
{
    const QString ols = write(QStringLiteral("dup.ols"),
                              {QStringLiteral("[RootList]"), QStringLiteral("ItemsCount=6"),
                               QStringLiteral("[Item_0]"), QStringLiteral("   Capt=Насос 1"), QStringLiteral("   Index=N1"),
                               QStringLiteral("[Item_1]"), QStringLiteral("   Capt=Насос 1 копия"), QStringLiteral("   Index=N1"),
                               QStringLiteral("[Item_2]"), QStringLiteral("   Capt=Без индекса"), QStringLiteral("   Index="),
                               QStringLiteral("[Item_4]"), QStringLiteral("   Capt=Насос 2"), QStringLiteral("   Index=N2")});
    ASSERT_TRUE(objects.OpenListObj(ols));
    ASSERT_EQ(objects.ListViewObjets().count(), 2);
    EXPECT_EQ(objects.ListViewObjets().item(0).SubItems.value(1), QStringLiteral("Насос 1"));
    EXPECT_EQ(objects.ListViewObjets().item(1).SubItems.value(3), QStringLiteral("N2"));
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_EQ(prompts->texts()[0],
              QStringLiteral("Файл списка объектов: ") + ols + QStringLiteral(" содержит 4 из 6 заявленных объектов.\n")
                  + QStringLiteral("Список объектов ") + ols
                  + QStringLiteral(": индекс не должен быть пустым и не должен повторяться; не загружены: "
                                   "Насос 1 копия [N1], Без индекса []."));
    // The list as loaded is one that Add accepts again: its rows' indexes are unique.
    fill(QStringLiteral("Насос"), QStringLiteral("Насос 3"), QStringLiteral("N2"));
    prompts->clear();
    objects.addObject();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral(" Индекс не должен повторяться ! ")});
}

TEST_F(ObjectCards, ObjectListFileWithBackupAndLyingCount)
{
    add(QStringLiteral("Р1"));
    add(QStringLiteral("P2"));
    const QString ols = file(QStringLiteral("objs.ols"));
    writeFile(ols, "old");
    writeFile(file(QStringLiteral("objs.~ls")), "older");
    prompts->answerFile(file(QStringLiteral("objs")));
    objects.saveListFile();
    EXPECT_EQ(readFile(file(QStringLiteral("objs.~ls"))), QByteArray("older"));
    const QByteArray bytes = readFile(ols);
    EXPECT_TRUE(bytes.startsWith(toCp1251(QStringLiteral("-------------- Файл описания списка объектов -------------\r\n[RootList]\r\n"))));
    EXPECT_TRUE(bytes.contains(toCp1251(QStringLiteral("[Item_0]\r\n   Type=Насос\r\n   Capt=Насос Р1\r\n   Hint=пояснение\r\n   Index=Р1\r\n   Image=3\r\n"))));
    while (!objects.ListViewObjets().isEmpty())
        objects.deleteObject(0);
    ASSERT_TRUE(objects.OpenListObj(ols));
    EXPECT_EQ(objects.ListViewObjets().count(), 2);
    QByteArray lying = bytes;
    lying.replace("ItemsCount=2", "ItemsCount=99999");
    writeFile(ols, lying);
    ASSERT_TRUE(objects.OpenListObj(ols));
    EXPECT_EQ(objects.ListViewObjets().count(), 2);
    writeFile(ols, "[RootList]\r\nItemsCount=0\r\n");
    prompts->clear();
    EXPECT_FALSE(objects.OpenListObj(ols));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("  Список пуст.  ")});
    EXPECT_EQ(objects.ListViewObjets().count(), 2);
}

// A linked list file of 0 bytes links no list: the user list is empty, the card says "Нет связанного списка" and the
// service messages say why the list went.
TEST_F(ObjectCards, AnEmptyLinkedListFileIsSaid)
{
    add(QStringLiteral("P1"));
    chen.addChannel(2);
    writeFile(file(QStringLiteral("P1_list.lst")), QByteArray());
    core.clearLog();
    objects.ListObjetsSelect(0);
    EXPECT_EQ(chen.list().count(), 0);
    EXPECT_EQ(chen.view().Label_List_Name, ObjectsCore::kNoList);
    ASSERT_EQ(core.logLines().size(), 1) << core.logLines().join('|').toStdString();
    EXPECT_TRUE(core.logLines()[0].contains(file(QStringLiteral("P1_list.lst")))) << core.logLines()[0].toStdString();
    EXPECT_TRUE(core.logLines()[0].contains(QStringLiteral("пуст"))) << core.logLines()[0].toStdString();
}

// A linked list and a note written in UTF-8 read as written, said once each: the alarm channel at word 25 shows its
// state at bit 0, never the whole word; a kind that is none of the vocabulary (a list converted twice) is said and
// shows no value.
TEST_F(ObjectCards, ListsAndNotesInUtf8ReadAsWrittenAndGarbledKindsShowNoValue)
{
    add(QStringLiteral("P1"));
    TItemRec alarm;
    alarm.Name = QStringLiteral("FL_Pump");
    alarm.Hint = QStringLiteral("Авария насоса");
    alarm.ChenOK = true;
    alarm.TypeCh = QStringLiteral("Авария");
    alarm.AdrDampPLC = QStringLiteral("25.00");
    TItemRec garbled = alarm;
    garbled.Name = QStringLiteral("FL_Other");
    garbled.TypeCh = fromCp1251(QStringLiteral("Авария").toUtf8()); // "РђРІР°СЂРёСЏ"
    SetImageWord(0, 25, 178); // bit 0 clear: no alarm
    const struct {
        const char *what;
        QByteArray list;
        QByteArray memo;
        QStringList notes; // words of the notes, one each
        QString value;     // the first row's value
    } cases[] = {
        {"Windows-1251", EncodeChenList(QStringLiteral("PLC_1"), 7, {alarm}), toCp1251(u"Пуск насоса"), {}, QStringLiteral("нет")},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + fromCp1251(EncodeChenList(QStringLiteral("PLC_1"), 7, {alarm})).toUtf8(),
         QStringLiteral("Пуск насоса").toUtf8(), {QStringLiteral("UTF-8"), QStringLiteral("UTF-8")}, QStringLiteral("нет")},
        {"UTF-8", fromCp1251(EncodeChenList(QStringLiteral("PLC_1"), 7, {alarm})).toUtf8(),
         QStringLiteral("Пуск насоса").toUtf8(), {QStringLiteral("UTF-8"), QStringLiteral("UTF-8")}, QStringLiteral("нет")},
        {"a garbled kind", EncodeChenList(QStringLiteral("PLC_1"), 7, {garbled}), toCp1251(u"Пуск насоса"),
         {QStringLiteral("не распознан")}, QStringLiteral("***")},
    };
    for (const auto &c : cases) {
        writeFile(file(QStringLiteral("P1_list.lst")), c.list);
        writeFile(file(QStringLiteral("P1_memo.txt")), c.memo);
        core.clearLog();
        objects.ListObjetsSelect(0);
        EXPECT_EQ(objects.view().MemoObj, QStringList{QStringLiteral("Пуск насоса")}) << c.what;
        ASSERT_EQ(chen.list().count(), 1) << c.what;
        EXPECT_EQ(chen.list().item(0).Caption, QStringLiteral("Авария насоса")) << c.what;
        chen.tickLiveValues(true);
        EXPECT_EQ(chen.list().item(0).SubItems.value(ChenValue).trimmed(), c.value) << c.what;
        if (c.value != QStringLiteral("***")) {
            EXPECT_EQ(chen.list().item(0).SubItems.value(ChenAddress), QStringLiteral("PLC[ 0 ].25.0")) << c.what;
        }
        ASSERT_EQ(core.logLines().size(), c.notes.size()) << c.what << ": " << core.logLines().join('|').toStdString();
        for (int i = 0; i < c.notes.size(); ++i)
            EXPECT_TRUE(core.logLines()[i].contains(c.notes[i])) << c.what << ": " << core.logLines()[i].toStdString();
    }
}
