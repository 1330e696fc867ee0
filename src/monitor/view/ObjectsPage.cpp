/*
 * Builds the Objects page's widgets and wires them to ObjectsCore, which holds the state; the page
 * forwards operator actions and mirrors the core's view. Each button click first copies the typed
 * fields and note into the core. It then runs the core's action with the selected row, sends a
 * ScadaError to the core's fault, and redraws the card. showCard writes only the widgets whose
 * values changed since the last showing. The list's current-row handler puts the selection back
 * when the core refuses a new row.
 */
#include "monitor/view/ObjectsPage.h"

#include "monitor/lists/ChenListCore.h"
#include "monitor/lists/ObjectsCore.h"
#include "monitor/view/ListIconProxy.h"
#include "monitor/view/MonitorIcons.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/Named.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

namespace {

// Creates a named push button with a tooltip; bind connects the click handler later.
QPushButton *button(const char *name, const QString &text, const QString &hint)
{
    auto *b = makeNamed<QPushButton>(name, text);
    b->setToolTip(hint);
    return b;
}

} // namespace

ObjectsPage::ObjectsPage(ObjectsCore &core, QWidget *parent) : QWidget(parent), core_(core)
{
    setObjectName(QStringLiteral("TabSheetObjects"));
    ListViewObjets = makeNamed<QTreeView>("ListViewObjets");
    // Icons come from the project tree's table, with no row stripes.
    auto *proxy = new ListIconProxy(&ProjectTreeIcon, false, this);
    proxy->setSourceModel(core.model());
    ListViewObjets->setModel(proxy);
    ListViewObjets->setRootIsDecorated(false);
    ListViewObjets->setUniformRowHeights(true);
    // The list shows 24 x 24 icons, scaled down from the 32 x 32 table pictures.
    ListViewObjets->setIconSize(QSize(24, 24));
    ListViewObjets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FitColumnsToContents(ListViewObjets);
    PanelObjEditing = makeNamed<QLabel>("PanelObjEditing", QStringLiteral("Список объектов редактируется !"));
    PanelListEditing = makeNamed<QLabel>("PanelListEditing", QStringLiteral("Список каналов изменен !"));
    // Both warning labels start hidden; showCard and tickEditingPanel show them.
    for (QLabel *l : {PanelObjEditing, PanelListEditing}) {
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        l->hide();
    }
    SpBut_ListCh_Obj_Cancel = button("SpBut_ListCh_Obj_Cancel", QStringLiteral("Отмена"), QStringLiteral("Отмена"));
    // Shown only while the linked channel list has unstored changes (see tickEditingPanel).
    SpBut_ListCh_Obj_Cancel->hide();
    auto *bar = new QHBoxLayout;
    SpBut_EditObj = button("SpBut_EditObj", QStringLiteral("Свойства объекта"), QStringLiteral("Свойства объекта"));
    SpBut_NoEditObj = button("SpBut_NoEditObj", QStringLiteral("Закрыть свойства"), QStringLiteral("Закрыть свойства объекта"));
    SpBut_NoEditObj->hide();
    SpBut_OpenListObj = button("SpBut_OpenListObj", QStringLiteral("Открыть"), QStringLiteral("Открыть список объектов"));
    SpBut_SaveListObj = button("SpBut_SaveListObj", QStringLiteral("Сохранить"), QStringLiteral("Сохранить список объектов"));
    SpBut_ListCh_Obj = button("SpBut_ListCh_Obj", QStringLiteral("Связать список"), QStringLiteral("Связать список каналов с объектом"));
    for (QWidget *w : std::initializer_list<QWidget *>{SpBut_OpenListObj, SpBut_SaveListObj, SpBut_EditObj, SpBut_NoEditObj,
                                                       SpBut_ListCh_Obj, PanelObjEditing, PanelListEditing,
                                                       SpBut_ListCh_Obj_Cancel})
        bar->addWidget(w);
    bar->addStretch();
    Panel_Obj = makeNamed<QWidget>("Panel_Obj");
    auto *h = new QHBoxLayout(Panel_Obj);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(ListViewObjets, 1);
    h->addWidget(buildEditPanel());
    auto *v = new QVBoxLayout(this);
    v->addLayout(bar);
    // Stretch factors 2 and 3 give the list area two fifths of the height and the card three
    // fifths.
    v->addWidget(Panel_Obj, 2);
    v->addWidget(buildCard(), 3);
    // bind needs every widget built above. showCard then fills the widgets from the core's view
    // for the first time.
    bind();
    showCard();
}

QWidget *ObjectsPage::buildCard()
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    ImageObjectSelect = makeNamed<QLabel>("ImageObjectSelect");
    ImageObjectSelect->setFixedSize(36, 36);
    EditObjectSelectType = makeNamed<QLineEdit>("EditObjectSelectType");
    EditObjectSelectCaption = makeNamed<QLineEdit>("EditObjectSelectCaption");
    EditObjectSelectHint = makeNamed<QLineEdit>("EditObjectSelectHint");
    MemoObj = makeNamed<QPlainTextEdit>("MemoObj");
    ImageObj = makeNamed<QLabel>("ImageObj");
    ImageObj->setMinimumSize(320, 200);
    ImageObj->setAlignment(Qt::AlignCenter);
    ImageObj->setStyleSheet(QStringLiteral("background: white"));
    ButMemoObjSave = button("ButMemoObjSave", QStringLiteral("Сохранить"), {});
    ButMemoObjCancel = button("ButMemoObjCancel", QStringLiteral("Отмена"), {});
    ButImageObjSave = button("ButImageObjSave", QStringLiteral("Сохранить"), {});
    ButImageObjCancel = button("ButImageObjCancel", QStringLiteral("Отмена"), {});
    // In the grid, the selected icon spans rows 0-2 of column 0, beside the type, caption and hint
    // fields. The note spans both columns of row 3, with its buttons in row 4. The picture fills
    // column 2 over rows 0-3, with its buttons below.
    g->addWidget(ImageObjectSelect, 0, 0, 3, 1);
    g->addWidget(EditObjectSelectType, 0, 1);
    g->addWidget(EditObjectSelectCaption, 1, 1);
    g->addWidget(EditObjectSelectHint, 2, 1);
    g->addWidget(MemoObj, 3, 0, 1, 2);
    auto *mb = new QHBoxLayout;
    mb->addWidget(ButMemoObjSave);
    mb->addWidget(ButMemoObjCancel);
    g->addLayout(mb, 4, 0, 1, 2);
    g->addWidget(ImageObj, 0, 2, 4, 1);
    auto *ib = new QHBoxLayout;
    ib->addWidget(ButImageObjSave);
    ib->addWidget(ButImageObjCancel);
    g->addLayout(ib, 4, 2);
    // The fields column and the picture column share extra width equally; the icon column keeps
    // its size.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    return w;
}

QWidget *ObjectsPage::buildEditPanel()
{
    PanelEditObj = makeNamed<QWidget>("PanelEditObj");
    PanelEditObj->setFixedWidth(260);
    auto *v = new QVBoxLayout(PanelEditObj);
    EditObjectSelectIndex = makeNamed<QLineEdit>("EditObjectSelectIndex");
    ListViewImages = makeNamed<QListWidget>("ListViewImages");
    ListViewImages->setIconSize(QSize(32, 32));
    // Adds one entry per icon number from 0 to kIconCount-1. The number is kept in UserRole, which
    // the double-click handler passes to the core.
    for (int i = 0; i < ObjectsCore::kIconCount; ++i) {
        auto *item = new QListWidgetItem(ProjectTreeIcon(i), QStringLiteral("Символ %1").arg(i));
        item->setData(Qt::UserRole, i);
        ListViewImages->addItem(item);
    }
    SpBut_AddObj = button("SpBut_AddObj", QStringLiteral("Добавить"), QStringLiteral("Добавить объект в список"));
    SpBut_ChenObj = button("SpBut_ChenObj", QStringLiteral("Изменить"), QStringLiteral("Изменить объект в списке"));
    SpBut_DelObj = button("SpBut_DelObj", QStringLiteral("Удалить"), QStringLiteral("Удалить объект из списка"));
    SpeedButton6 = button("SpeedButton6", QStringLiteral("Вверх"), QStringLiteral("На один вверх"));
    SpeedButton7 = button("SpeedButton7", QStringLiteral("Вниз"), QStringLiteral("На один вниз"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Индекс :")));
    row->addWidget(EditObjectSelectIndex, 1);
    v->addLayout(row);
    v->addWidget(ListViewImages, 1);
    auto *g = new QGridLayout;
    g->addWidget(SpBut_AddObj, 0, 0);
    g->addWidget(SpBut_ChenObj, 0, 1);
    g->addWidget(SpBut_DelObj, 0, 2);
    g->addWidget(SpeedButton6, 1, 0);
    g->addWidget(SpeedButton7, 1, 1);
    v->addLayout(g);
    PanelEditObj->hide();
    return PanelEditObj;
}

// Every button click follows one order: record the button, copy the fields, run the action, catch
// a ScadaError into core_.fault, then redraw the card. The redraw also runs after a fault, so the
// widgets match whatever state the core kept.
template <class F>
void ObjectsPage::onClick(QPushButton *b, F f)
{
    connect(b, &QPushButton::clicked, this, guarded(b, [this, b, f] {
        SetLastAction(b);
        // Runs before f, so the action reads what the operator typed and not the core's previous
        // copy.
        pullFields();
        try {
            f();
        } catch (const ScadaError &e) {
            core_.fault(e);
        }
        showCard();
    }));
}

// The fields as the operator typed them, before a handler reads them.
void ObjectsPage::pullFields()
{
    pullTypedFields();
    // The note goes to the core as lines split on newlines; showCard joins them back with the same
    // separator.
    core_.enterNote(MemoObj->toPlainText().split(QLatin1Char('\n')));
}

// Used on its own for each keystroke in the four line edits, where the note does not need to be
// copied.
void ObjectsPage::pullTypedFields()
{
    core_.enterFields({EditObjectSelectType->text(), EditObjectSelectCaption->text(), EditObjectSelectHint->text(),
                       EditObjectSelectIndex->text()});
}

void ObjectsPage::bind()
{
    onClick(SpBut_EditObj, [this] { core_.startEditing(); });
    onClick(SpBut_NoEditObj, [this] { core_.stopEditing(); });
    onClick(SpBut_OpenListObj, [this] { core_.openListFile(); });
    onClick(SpBut_SaveListObj, [this] { core_.saveListFile(); });
    onClick(SpBut_AddObj, [this] { core_.addObject(); });
    onClick(SpBut_ChenObj, [this] { core_.changeObject(selectedRow()); });
    onClick(SpBut_DelObj, [this] { core_.deleteObject(selectedRow()); });
    onClick(SpeedButton6, [this] { core_.moveUp(selectedRow()); });
    onClick(SpeedButton7, [this] { core_.moveDown(selectedRow()); });
    onClick(SpBut_ListCh_Obj, [this] { core_.linkChannelList(selectedRow()); });
    onClick(SpBut_ListCh_Obj_Cancel, [this] { core_.revertChannelList(); });
    onClick(ButMemoObjSave, [this] { core_.saveNote(selectedRow()); });
    onClick(ButMemoObjCancel, [this] { core_.cancelNote(); });
    onClick(ButImageObjSave, [this] { core_.savePicture(selectedRow()); });
    onClick(ButImageObjCancel, [this] { core_.cancelPicture(); });
    // The card's fields are taken as they are typed: the icon, the picture or the note chosen next shows the card
    // again and must show what was typed, which "Добавить" and "Изменить" then take.
    for (QLineEdit *e : {EditObjectSelectType, EditObjectSelectCaption, EditObjectSelectHint, EditObjectSelectIndex})
        connect(e, &QLineEdit::textEdited, this, guarded(e, this, &ObjectsPage::pullTypedFields));
    connect(&core_, &ObjectsCore::cardChanged, this, guarded(&core_, this, &ObjectsPage::showCard));
    // If the core refuses a row, the current index is put back on the previous row. showing_ keeps
    // that setCurrentIndex call from re-entering this handler and asking the core again.
    connect(ListViewObjets->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded(ListViewObjets->selectionModel(), [this](const QModelIndex &cur, const QModelIndex &prev) {
                if (showing_ || !cur.isValid())
                    return;
                SetLastAction(ListViewObjets);
                // Example: row 2 is current and the operator clicks row 5. If selectObject(5)
                // returns false, row 2 becomes current again without asking the core. With no
                // previous row, the refused row stays current.
                if (!core_.selectObject(cur.row()) && prev.isValid()) {
                    showing_ = true;
                    ListViewObjets->setCurrentIndex(prev);
                    showing_ = false;
                }
            }));
    // The icon is picked by a double-click, not a single click; its number comes from the item's
    // UserRole.
    connect(ListViewImages, &QListWidget::itemDoubleClicked, this,
            guarded(ListViewImages, [this](QListWidgetItem *item) {
                SetLastAction(ListViewImages);
                core_.chooseIcon(item->data(Qt::UserRole).toInt());
            }));
    MemoObj->installEventFilter(this);
    ImageObj->installEventFilter(this);
}

bool ObjectsPage::eventFilter(QObject *watched, QEvent *e)
{
    // The first key press in the note begins note editing for the selected row, before the editor
    // handles the key. The card is then redrawn, so any change in the core's view shows as typing
    // starts.
    if (watched == MemoObj && e->type() == QEvent::KeyPress) {
        core_.beginNote(selectedRow());
        showCard();
    } else if (watched == ImageObj && e->type() == QEvent::MouseButtonDblClick) {
        SetLastAction(ImageObj);
        core_.choosePicture(selectedRow());
    }
    // The event is passed on to the base class and not consumed here, so keys and double-clicks
    // still reach the widgets as usual.
    return QWidget::eventFilter(watched, e);
}

int ObjectsPage::selectedRow() const
{
    const QModelIndex i = ListViewObjets->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void ObjectsPage::showCard()
{
    using V = ObjectsCore::View;
    const V &v = core_.view();
    // The picture is scaled to the label as it is now.
    const bool picture = shown_.changed(v, &V::ImageObj) || pictureSize_ != ImageObj->size();
    if (shown_.stale(v)) {
        setChangedText(EditObjectSelectType, v.Fields.Type);
        setChangedText(EditObjectSelectCaption, v.Fields.Caption);
        setChangedText(EditObjectSelectHint, v.Fields.Hint);
        setChangedText(EditObjectSelectIndex, v.Fields.Index);
        // The index field is left out: it stays editable, and it appears only in the edit panel,
        // which is visible only while the card is writable.
        for (QLineEdit *e : {EditObjectSelectType, EditObjectSelectCaption, EditObjectSelectHint})
            setChanged(e, !v.CardWritable, &QLineEdit::isReadOnly, &QLineEdit::setReadOnly);
        setChanged(MemoObj, !v.CardWritable, &QPlainTextEdit::isReadOnly, &QPlainTextEdit::setReadOnly);
        // While the note's keys show, the note is the operator's.
        if (!v.MemoButtons)
            setChangedPlainText(MemoObj, v.MemoObj.join(QLatin1Char('\n')));
        // The icon label changes only when the icon number changes; a negative number clears it.
        if (shown_.changed(v, &V::ImageObjectSelect))
            ImageObjectSelect->setPixmap(v.ImageObjectSelect >= 0 ? ProjectIcon32(v.ImageObjectSelect) : QPixmap());
        setChangedShown(ButMemoObjSave, v.MemoButtons);
        setChangedShown(ButMemoObjCancel, v.MemoButtons);
        setChangedShown(ButImageObjSave, v.ImageButtons);
        setChangedShown(ButImageObjCancel, v.ImageButtons);
        setChangedEnabled(ListViewObjets, v.ListEnabled);
        // The edit button and the close-properties button swap on CardWritable, so only one of
        // them shows.
        setChangedShown(SpBut_EditObj, !v.CardWritable);
        setChangedShown(SpBut_NoEditObj, v.CardWritable);
        setChangedShown(PanelEditObj, v.CardWritable);
        setChangedShown(PanelObjEditing, v.PanelObjEditing);
        shown_.remember(v);
    }
    if (picture) {
        pictureSize_ = ImageObj->size();
        // The picture is scaled from the core's image, keeping its aspect ratio; a null image
        // clears the label.
        ImageObj->setPixmap(v.ImageObj.isNull() ? QPixmap()
                                                : QPixmap::fromImage(v.ImageObj).scaled(pictureSize_, Qt::KeepAspectRatio));
    }
    const int row = selectedRow();
    // With no row selected, the file-writing buttons stay enabled; otherwise the core decides for
    // each row.
    const bool files = row < 0 || core_.rowFilesAllowed(row);
    for (QPushButton *b : {ButMemoObjSave, ButImageObjSave, SpBut_ListCh_Obj})
        setChangedEnabled(b, files);
    // Also refreshes the channel-list panel on every showing, not only on the one-second tick.
    tickEditingPanel();
}

void ObjectsPage::tickEditingPanel()
{
    // Read on every call rather than from the view, because the tick calls this method on its own.
    const bool on = core_.PanelListEditing();
    setChangedShown(PanelListEditing, on);
    setChangedShown(SpBut_ListCh_Obj_Cancel, on);
}

} // namespace scada
