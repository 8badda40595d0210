/*
 * Builds the card of a purchase book and the card of a single purchase in it. Grid commands go
 * through TBookBehaviour, which checks for read-only use and calls RunLineOperation or DeleteLine
 * on the book card. The line dialog stores its line apart from the book's loaded list, so the list
 * is read again after each dialog. The user, month and year may change only while the book has no
 * lines, which is why filling, deleting and line dialogs all end in UpdatePeriodLock.
 */
#include "purchases/forms/inv_book_purch_cards.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "forms/inv_card_parts.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "purchases/forms/inv_purchases_journals.h"
#include "purchases/inv_book_purch_fill.h"
#include "record_dataset.h"
#include "script/script_value.h"
#include "shell_session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The users a book is filled from are records of the base reference book;
// the first filter text of the picked one names the source. The book of
// logins holds no such records, so it cannot stand in here.
constexpr int BookUsersBook = 1000;

// A sum shown as ",0.######" while it is not being typed; typing starts from
// the plain number.
class TBookSumEdit : public TqrbcxDBEdit
{
public:
    using TqrbcxDBEdit::TqrbcxDBEdit;

protected:
    QString FieldText(TField *field) const override
    {
        // A null field goes to the base class even without focus, so an empty sum is not shown as
        // a formatted zero. Otherwise 1234.5 gets its thousands separator when the focus leaves
        // and reads as a plain number when it returns.
        if (hasFocus() || !field || field->IsNull())
            return TqrbcxDBEdit::FieldText(field);
        return ScriptFormatFloat(TFormFinEntBookPurchasesLineDlg::SumFormat(), field->AsFloat());
    }
    // The shown text is the field's own value until the user types.
    QVariant EditedValue() const override
    {
        // Reading the formatted text back would cut the sum to six decimals and run into the
        // thousands separators, so without focus the value is taken from the field itself.
        TField *field = Core().Field();
        if (!hasFocus() && field)
            return field->AsVariant();
        return TqrbcxDBEdit::EditedValue();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // The focus decides which form of the text FieldText returns, so the edit is reloaded
        // whenever the focus changes. An edit with unsaved typing is skipped, as a reload would
        // replace what the user typed.
        TqrbcxDBEdit::focusInEvent(event);
        if (!Core().Dirty())
            Core().Reload();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        // The base handler runs first, so the test below sees the edit in the state that handler
        // left it.
        TqrbcxDBEdit::focusOutEvent(event);
        if (!Core().Dirty())
            Core().Reload();
    }
};

} // namespace

TFormFinEntBookPurchasesDlg::TFormFinEntBookPurchasesDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Книга покупок"));
    setWindowState(windowState() | Qt::WindowMaximized);
    TDataSet *data = DatasetHead();
    QWidget *panel = PanelHead();
    AddHeadRow(QStringLiteral("Из"), CardFieldEdit<TqrbcxDBEdit>(panel, data, "edNumAll", "NumAll"));
    auto *kind = CardFieldEdit<TqrbcxDBPickEdit>(panel, data, "edTypeBook", "TypeBook.Name");
    // The edit is bound to the type's name, so the items must be the same names that TypeBook.Name
    // works with.
    kind->addItems(TpdFinEntBookPurchasesDoc::TypeBookNames());
    AddHeadRow(QStringLiteral("Тип книги покупок"), kind);
    // "Покупки за <month> месяц <year> года" reads as one line.
    auto *period = new QWidget(panel);
    auto *periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    // The names edMonth, edYear and edShema are more than labels: MonthEdit, YearEdit and UserEdit
    // find the edits by them.
    periodRow->addWidget(CardFieldEdit<TqrbcxDBEdit>(period, data, "edMonth", "FMonth"));
    periodRow->addWidget(new QLabel(QStringLiteral("месяц"), period));
    periodRow->addWidget(CardFieldEdit<TqrbcxDBEdit>(period, data, "edYear", "FYear"));
    periodRow->addWidget(new QLabel(QStringLiteral("года"), period));
    AddHeadRow(QStringLiteral("Покупки за "), period);
    AddHeadRow(QStringLiteral("Примечание"), CardFieldEdit<TqrbcxDBEdit>(panel, data, "edInfo", "Info"));
    AddHeadRow(QStringLiteral("Пользователь"), CardPickEdit(panel, data, "edShema", BookUsersBook,
                                                            QStringLiteral("ShemaID"), QStringLiteral("Shema.Name")));
    m_fill = new QPushButton(QStringLiteral("Сформировать"), panel);
    m_fill->setObjectName(QStringLiteral("btFill"));
    connect(m_fill, &QPushButton::clicked, this, [this] { Guarded([this] { Fill(); }); });
    AddHeadRow(QString(), m_fill);
    // "Подробнее" shows the purchase; a double click edits it like the edit
    // command.
    OnViewRecord = [this] {
        if (ListController().CurrentObject())
            RunLineOperation(TLineOperation::View);
    };
    // This drops the connections of the signal to this form that already exist, so it must come
    // before the new connect. Without it a double click would run the earlier handler as well.
    disconnect(Grid(), &TGridView::rowDoubleClicked, this, nullptr);
    connect(Grid(), &TGridView::rowDoubleClicked, this,
            [this] { Guarded([this] { ListController().Behaviour().EditRecord(); }); });
}

QString TFormFinEntBookPurchasesDlg::GetRevision()
{
    return CleanRevision(TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.5$"));
}

TpdFinEntBookPurchasesDoc *TFormFinEntBookPurchasesDlg::Book() const
{
    // Null when there is no document or it is of another class, so callers test the result before
    // use.
    return dynamic_cast<TpdFinEntBookPurchasesDoc *>(GetDocument());
}

QWidget *TFormFinEntBookPurchasesDlg::UserEdit() const
{
    // Like the two methods below, this depends on the object name given in the constructor. A name
    // changed in only one of the two places gives null here.
    return findChild<QWidget *>(QStringLiteral("edShema"));
}

QWidget *TFormFinEntBookPurchasesDlg::MonthEdit() const
{
    return findChild<QWidget *>(QStringLiteral("edMonth"));
}

QWidget *TFormFinEntBookPurchasesDlg::YearEdit() const
{
    return findChild<QWidget *>(QStringLiteral("edYear"));
}

void TFormFinEntBookPurchasesDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    TpdFinEntBookPurchasesDoc *book = Book();
    if (book && GetEditMode() == emAdd) {
        // A new book starts with the work date. It is set on the document and not through an edit,
        // so ShowHead has to bring it to the screen.
        book->SetDat(GetDateWork());
        ShowHead();
    }
    UpdatePeriodLock();
}

void TFormFinEntBookPurchasesDlg::UpdatePeriodLock()
{
    TpdFinEntBookPurchasesDoc *book = Book();
    // The lines in a book belong to the user and month it was filled for, so changing these would
    // leave lines that no longer match the head. Deleting the last line unlocks the three edits
    // again.
    const bool locked = !book || book->GetLines()->GetCount() > 0;
    for (QWidget *edit : {UserEdit(), MonthEdit(), YearEdit()})
        SetControlReadOnly(locked, edit);
}

void TFormFinEntBookPurchasesDlg::Fill()
{
    TpdFinEntBookPurchasesDoc *book = Book();
    if (!book)
        return;
    // If the source yields no lines for an empty book, the lock stays open and the user can pick
    // another month and fill again.
    FillBookFromSource(book);
    RefreshLines(false);
    UpdatePeriodLock();
}

void TFormFinEntBookPurchasesDlg::DeleteLine()
{
    TpdFinEntBookPurchasesDoc *book = Book();
    TPDObject *current = ListController().CurrentObject();
    if (!book || !current ||
        AskUser(QStringLiteral("Подтверждение"), QStringLiteral("Удалить документ?"), TMsgKind::Confirmation,
                mbYes | mbNo) != mrYes)
        return;
    // The identifier is taken before anything is deleted, since the current object may not outlive
    // the deletion.
    const TObjectID id = current->GetID();
    // The book's own list drops the line and deletes it from the storage.
    TpdFlowLineDatNumList *lines = book->GetLines();
    // LocateByID also makes the found line the current one, which is what DeleteCurrent acts on.
    // SaveAll then carries the deletion to the storage.
    if (lines->LocateByID(false, id)) {
        lines->DeleteCurrent();
        lines->SaveAll();
    } else {
        // A line shown in the grid but absent from the book's loaded list is loaded by its
        // identifier and deleted directly.
        TFWPtr<TpdFinEntBookPurchasesDocLine> loaded(
            TPDObject::CreateById<TpdFinEntBookPurchasesDocLine>(GetSession(), id));
        loaded->Delete();
    }
    // One commit serves both branches and comes before the grid is refreshed.
    GetSession()->Commit();
    RefreshLines(false);
    UpdatePeriodLock();
}

// Turns the list's edit, insert, copy and delete commands into calls on the book card. Read-only
// use is checked here and not in RunLineOperation or DeleteLine, so a new caller of those has to
// check it itself. The unchecked cast in Book() holds because CreateBehaviour passes the book card
// as the owner.
class TFormFinEntBookPurchasesDlg::TBookBehaviour : public TFormFlowCxDocNumDatDlg::TBehaviour
{
public:
    using TFormFlowCxDocNumDatDlg::TBehaviour::TBehaviour;

    // A read-only card only shows its lines.
    void EditRecord() override
    {
        if (List().CurrentObject())
            Book().RunLineOperation(ReadOnly() ? TLineOperation::View : TLineOperation::Edit);
    }
    void InsertRecord(bool copy) override
    {
        // A copy needs a current line to start from, while a plain insert also works in an empty
        // book.
        if (!ReadOnly() && (!copy || List().CurrentObject()))
            Book().RunLineOperation(copy ? TLineOperation::Copy : TLineOperation::Insert);
    }
    void DeleteRecords() override
    {
        if (!ReadOnly())
            Book().DeleteLine();
    }

private:
    TFormFinEntBookPurchasesDlg &Book() { return static_cast<TFormFinEntBookPurchasesDlg &>(Owner()); }
    bool ReadOnly() { return Book().IsReadOnly() || List().ViewOnly; }
};

std::unique_ptr<TListBehaviour> TFormFinEntBookPurchasesDlg::CreateBehaviour()
{
    return std::make_unique<TBookBehaviour>(this);
}

void TFormFinEntBookPurchasesDlg::RunLineOperation(TLineOperation operation)
{
    TpdFinEntBookPurchasesDoc *book = Book();
    if (!book)
        return;
    // Lines are stored under the book's identifier, so a new book must be saved before docID is
    // read from it.
    if (!book->HasID())
        book->Save();
    TOperationsDlg *operations = ListOperations(m_operations, this, TFormFinEntBookPurchasesLineDlg::Class());
    const TObjectID docID = book->GetID();
    // The identifier is captured by value because the handler is stored in the operations object
    // and may be called when this method's locals are gone.
    operations->OnCreateObject = [docID](TPDObject *object) {
        if (auto *line = dynamic_cast<TpdFlowLineDatNum *>(object))
            line->SetDocId(docID);
    };
    QSet<TObjectID> before;
    TpdFlowLineDatNumList *lines = book->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        before.insert(lines->GetItem(i)->GetID());
    TPDObject *current = ListController().CurrentObject();
    // Only the identifier is kept, since ReloadLines loads the lines anew. After an edit, a view
    // or a cancelled insert no new line turns up, and this one is selected again.
    TObjectID shown = current ? current->GetID() : TObjectID();
    switch (operation) {
    case TLineOperation::Edit: operations->EditRecord(); break;
    case TLineOperation::Insert: operations->AddRecord(); break;
    case TLineOperation::Copy: operations->CopyRecord(); break;
    case TLineOperation::View: operations->ViewRecord(); break;
    }
    ReloadLines();
    // A new line is the one the book did not have before.
    lines = book->GetLines();
    // The loop runs to the end, so if several lines are new the last of them is selected.
    for (int i = 0; i < lines->GetCount(); ++i)
        if (!before.contains(lines->GetItem(i)->GetID()))
            shown = lines->GetItem(i)->GetID();
    if (!shown.isNull())
        ListController().LocateID(IDToStr(shown));
    UpdatePeriodLock();
}

void TFormFinEntBookPurchasesDlg::ReloadLines()
{
    TpdFinEntBookPurchasesDoc *book = Book();
    if (!book)
        return;
    // The line dialog stores its line apart from the book's loaded lines:
    // the book reads them again, and the grid lets go of them first.
    ListController().Dataset()->Close();
    TpdFlowLineDatNumList *lines = book->GetLines();
    const TPDClass *lineClass = &TpdFinEntBookPurchasesDocLine::Class();
    // The list's mapper is asked for the interface that can select by document. Without it the
    // lines cannot be read by book, and the exception stops the reload.
    IDMInterface *dm = lines->GetDMInterface(lineClass);
    auto *byDoc = dynamic_cast<IdmFlowLineDatNum *>(dm);
    if (!byDoc)
        throw Exception(QStringLiteral("Interface not supported"));
    // SelectByDoc must come before LoadItems and use the same mapper, because the list is loaded
    // from the rows that mapper has selected.
    byDoc->SelectByDoc(book->GetID());
    lines->LoadItems(lineClass, dm);
    RefreshLines(false);
}

// --- "Покупка" ---

TFormFinEntBookPurchasesLineDlg::TFormFinEntBookPurchasesLineDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Покупка"));
    TDataSet *data = DatasetHead();
    QWidget *area = ClientArea();
    auto *layout = new QVBoxLayout(area);
    auto *top = new QFormLayout;
    layout->addLayout(top);
    m_kodOper = new QComboBox(area);
    m_kodOper->setObjectName(QStringLiteral("edKodOper"));
    // The position in this list is passed straight to SetValueIndex and comes back from
    // ValueIndex, so KodOperNames() has to keep the order of the value indexes.
    m_kodOper->addItems(TpdFinEntBookPurchasesDocLine::KodOperNames());
    // Qt emits activated only when the user picks an item. OpenEditing can therefore set the index
    // without this handler writing it back to the line.
    connect(m_kodOper, &QComboBox::activated, this, [this](int index) {
        if (auto *line = dynamic_cast<TpdFinEntBookPurchasesDocLine *>(WorkingCopy()))
            line->KodOper()->SetValueIndex(index);
    });
    top->addRow(QStringLiteral("Код вида операции"), m_kodOper);
    // Adds a titled box below the earlier ones and returns the form layout installed on it. The
    // order of the calls is thus the order on the card, and addRow moves the edits, created on the
    // client area, into the box.
    const auto group = [&](const QString &caption) {
        auto *box = new QGroupBox(caption, area);
        layout->addWidget(box);
        return new QFormLayout(box);
    };
    QFormLayout *doc = group(QStringLiteral("Реквизиты документа, на основании которого осуществляется вычет сумм с "
                                            "НДС, дата совершения покупок"));
    doc->addRow(QStringLiteral("Дата совершения покупок"),
                CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edBuyDat", "BuyDat"));
    doc->addRow(QStringLiteral("Дата документа"), CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edDocDat", "DocDat"));
    doc->addRow(QStringLiteral("Номер документа"), CardFieldEdit<TqrbcxDBEdit>(area, data, "edDocNum", "DocNum"));
    QFormLayout *custom = group(QStringLiteral("Реквизиты таможенной декларации на товары, выпущенные в соответствии "
                                               "с  заявленной таможенной процедурой"));
    custom->addRow(QStringLiteral("Дата выпуска товаров"),
                   CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edCustomDat", "CustomDat"));
    custom->addRow(QStringLiteral("Регистрационный номер выпуска товаров"),
                   CardFieldEdit<TqrbcxDBEdit>(area, data, "edCustomNum", "CustomNum"));
    QFormLayout *paid = group(QStringLiteral("Дата и номер документа, подтверждающего уплату НДС"));
    paid->addRow(QStringLiteral("Дата"), CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edNdsDat", "NdsDat"));
    paid->addRow(QStringLiteral("Номер"), CardFieldEdit<TqrbcxDBEdit>(area, data, "edNdsNum", "NdsNum"));
    paid->addRow(QStringLiteral("Дата уплаты НДС"),
                 CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edNdsPayDat", "NdsPayDat"));
    auto *rest = new QFormLayout;
    layout->addLayout(rest);
    rest->addRow(QStringLiteral("Наименование продавца"),
                 CardFieldEdit<TqrbcxDBEdit>(area, data, "edSalerName", "SalerName"));
    rest->addRow(QStringLiteral("УНП продавца"), CardFieldEdit<TqrbcxDBEdit>(area, data, "edSalerUnn", "SalerUnn"));
    // The four sums use TBookSumEdit, so they are formatted until the user enters them.
    rest->addRow(QStringLiteral("Всего покупок, включая НДС"),
                 CardFieldEdit<TBookSumEdit>(area, data, "edPsumAll", "PsumAll"));
    rest->addRow(QStringLiteral("Сумма НДС 20%"), CardFieldEdit<TBookSumEdit>(area, data, "edPsumNds20", "PsumNds20"));
    rest->addRow(QStringLiteral("Сумма НДС 10%"), CardFieldEdit<TBookSumEdit>(area, data, "edPsumNds10", "PsumNds10"));
    auto *retail = CardFieldEdit<TBookSumEdit>(area, data, "edPsumNdsRetail", "PsumNdsRetail");
    // The row's label is shortened, and the tooltip carries the full wording.
    retail->setToolTip(QStringLiteral("Сумма НДС, предъявленная при приобретении товара по розничным ценам"));
    rest->addRow(QStringLiteral("Сумма НДС, по розничным ценам"), retail);
}

void TFormFinEntBookPurchasesLineDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    // The operation code's combo box is not bound to the dataset, so its index is taken from the
    // working copy by hand each time the card opens. The handler in the constructor covers the
    // other direction.
    auto *line = dynamic_cast<TpdFinEntBookPurchasesDocLine *>(WorkingCopy());
    if (!line)
        return;
    setWindowTitle(QStringLiteral("Покупка ") + line->SchemaName());
    m_kodOper->setCurrentIndex(line->KodOper()->ValueIndex());
}

void RegisterBookPurchasesCards()
{
    // The two forms go to different registries, the book card as a document dialog and the
    // purchase card as a plain form class. Each is looked up first, so a repeated call registers
    // neither twice.
    if (!FindDocDialogForm(TFormFinEntBookPurchasesDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntBookPurchasesDlg::Class(), QString());
    if (!FindFormClass(TFormFinEntBookPurchasesLineDlg::Class().ClassName()))
        RegisterFormClass(TFormFinEntBookPurchasesLineDlg::Class(), QStringLiteral("Покупка"));
}
