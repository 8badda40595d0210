/*
 * Runs the dialogs that move packs of blanks out or write them off. In most of them the head names
 * the source, PackCondition turns it into an SQL condition, and a chooser picks packs by it; the
 * write-off by numbers instead looks a pack up from a typed range when the row is posted.
 * Choosing, removing and splitting run through ChangeParts, which detaches the grid, stores a new
 * document, makes the change and binds the grid to fresh lists. ApplyChanges checks the document,
 * saves it through the base class and only then lets StoreParts save the packs and set the
 * organisation they are issued to.
 */
#include "doc_forms/bso_out_forms.h"

#include "dataset/pd_list_dataset.h"
#include "doc_forms/bso_invoice_form.h"
#include "doc_forms/bso_range_form.h"
#include "docs/bso_doc.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "packs/bso_obj.h"
#include "reference_pickers.h"
#include "report/flow_report_forms.h"
#include "shell_session.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Numbers of the two books in the task tree. OutBookPresent repeats them as plain text in its
// messages, so a changed number has to be changed there too.
constexpr int OutOrgBookNum = 6001;
constexpr int OutReasonBookNum = 6043;
// Serves the pack count and the footer totals as well as prices and sums.
const QString OutMoneyFormat = QStringLiteral("#,###.##");
const QString OutHeadIncomplete = QStringLiteral("Не заполнена шапка документа!");
const QString OutDateClosed = QStringLiteral("Дата регистрации в документе меньше даты закрытия операций в базе!");

void OutErrorBox(const QString &text)
{
    FormMessage(QStringLiteral("Ошибка"), text, TMsgKind::Error);
}

// A plain message under the program's name.
void OutMessage(const QString &text)
{
    FormMessage(QCoreApplication::applicationName(), text, TMsgKind::Information);
}

// The book exists in the task tree, or its error box is shown.
bool OutBookPresent(int bookNum)
{
    if (ReferenceFormServices().FindTreeNode(bookNum, QString()))
        return true;
    // Callers pass one of the two books above, so whatever is not the organisation book gets the
    // message about reasons.
    OutErrorBox(bookNum == OutOrgBookNum ? QStringLiteral("Не могу найти справочник организаций - 6001")
                                         : QStringLiteral("Не могу найти справочник причин списания БСО  - 6043"));
    return false;
}

// The part of the chooser's condition every disposal shares: unsplit packs
// of other documents or packs this document split, received through
// documents not in work by the registration date.
QString OutConditionTail(TDMSession *session, TpdBSODoc *doc, TDateTime datReg)
{
    // The identifier goes into the text as it is now, so a new document must be stored before the
    // condition is built. ChoosePacks sees to that by building it inside ChangeParts.
    const QString id = IDToStr(doc->GetID());
    // Starts with " and " because the caller puts the holder's term in front. For document 57, a
    // pack created by another document passes while its range is null or empty; a pack already
    // carrying a range passes only if document 57 created at least one of its parts. In both cases
    // the creating document must have a status other than 1, and dat_in may equal the registration
    // date but not exceed it.
    return QStringLiteral(" and ((doc_create_id <> ") + id +
           QStringLiteral(" and (range is null or range = '')) or (") +
           QStringLiteral(" obj_id in (select parent_id from bso_obj where doc_create_id = ") + id +
           QStringLiteral("))) and ") +
           QStringLiteral(" doc_create_id in (select doc_id from bso_doc where status <> 1) and dat_in <= '") +
           session->DateToStrSession(datReg) + QLatin1Char('\'');
}

// A grid column of the parts.
struct TOutColumn
{
    // Read as UTF-8, so it may be Cyrillic, while the field name is read as Latin-1.
    const char *caption;
    const char *field;
    // Adds a total of the column to the footer.
    bool sum;
    // Lets the cell take the focus and be edited; otherwise the column is read-only.
    bool typed;
};

// The columns on the grid, added through the form's own column call.
void AddOutColumns(TGridView *grid, const std::function<int(const QString &, const QString &)> &add,
                   std::initializer_list<TOutColumn> columns)
{
    grid->SetShowFooter(true);
    for (const TOutColumn &spec : columns) {
        const QString field = QString::fromLatin1(spec.field);
        const int column = add(QString::fromUtf8(spec.caption), field);
        // The column description is changed as a local copy and handed back through UpdateColumn
        // below.
        TGridColumn value = grid->Column(column);
        // The prefixes also catch the variants of a price or sum, such as PCostNde and PSumNde.
        // StartNum and EndNum are numbers too but get no money format below, since grouping digits
        // would make a blank's number hard to read.
        if (field == QLatin1String("PCount") || field == QLatin1String("StartNum") ||
            field == QLatin1String("EndNum") || field.startsWith(QLatin1String("PCost")) ||
            field.startsWith(QLatin1String("PSum")))
            value.Kind = TGridColumnKind::Number;
        if (field.startsWith(QLatin1String("PCost")) || field.startsWith(QLatin1String("PSum")) ||
            field == QLatin1String("PCount"))
            value.Format = OutMoneyFormat;
        value.Focusable = spec.typed;
        grid->UpdateColumn(column, value);
        grid->SetColumnReadOnly(column, !spec.typed, !spec.typed);
        if (spec.sum)
            grid->SetFooterSummary(column, TGridSummaryKind::Sum, OutMoneyFormat);
    }
}

// The grid on the document's parts, numbers shown whole.
void BindParts(TPDListDataset *rows, TpdBSODoc *doc)
{
    // The dataset is closed before its list is exchanged, and the display formats are set after
    // opening, on the fields of the new list. A name the dataset does not know is skipped.
    rows->Close();
    rows->SetPDList(doc->VisibleObjects());
    rows->Open();
    for (const char *name : {"StartNum", "EndNum"})
        if (TField *field = rows->FindField(QString::fromLatin1(name)))
            field->SetDisplayFormat(QStringLiteral("0"));
}

// Splits change the document's lists behind the grid: the grid lets go of
// them first and is bound to the lists built afresh afterwards, whatever
// happened in between.
template<class F>
void ChangeParts(TPDListDataset *rows, TpdBSODoc *doc, const std::function<void()> &reload, F &&change)
{
    rows->Close();
    rows->SetPDList(nullptr);
    // The order matters: the document's lists are reset first, so that reload binds the grid to
    // lists that already include the change.
    const auto rebind = [&] {
        doc->ResetObjects();
        reload();
    };
    try {
        // The parts name the document: a new one is stored first.
        if (doc->GetID().isNull())
            doc->Save();
        // Runs after the document is stored, so conditions and splits made inside it see a real
        // identifier.
        change();
    } catch (...) {
        // The first failure is the one the user reads.
        Guarded(rebind);
        throw;
    }
    // Run without a guard after a successful change, so an error while reloading reaches the
    // caller.
    rebind();
}

// The chooser for the document with the condition.
void ChoosePacks(TDMSession *session, TPDListDataset *rows, TpdBSODoc *doc, const std::function<QString()> &condition,
                 const std::function<void()> &reload)
{
    // The condition comes as a function and not as text, because it contains the document's
    // identifier, which a new document gets only when ChangeParts stores it.
    ChangeParts(rows, doc, reload, [&] {
        TFormBsoRange::SelectPacks(QStringLiteral("ID"), QVariant(), doc, condition(), QVariant(), 0, false, session);
    });
}

// The current part out of the document: the parent is split again with the
// other parts this document takes from it; none left cancels its split.
void RemovePart(TDMSession *session, TPDListDataset *rows, TpdBSODoc *doc, const std::function<void()> &reload)
{
    // A row without a parent was not cut from a larger pack, so there is no split to redo and the
    // call does nothing.
    auto *row = dynamic_cast<TpdBSOObj *>(rows->GetCurrentObject());
    if (!row || row->ParentID().isNull())
        return;
    if (FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Удалить строку?"), TMsgKind::Confirmation,
                mbYes | mbNo) != mrYes)
        return;
    // The key is copied now because ChangeParts takes the list away from the grid and resets the
    // document's lists; the row must not be relied on after that.
    const TObjectID rowID = row->GetID();
    auto parent = MakeOwned(TFWObject::Create<TpdBSOObj>(session));
    parent->Load(row->ParentID());
    ChangeParts(rows, doc, reload, [&] {
        auto parts = MakeOwned(TpdBSOObjList::CreateByParent(session, parent.get()));
        // Sorted by first number so that the ranges are joined in ascending order.
        parts->Sort(QStringLiteral("StartNum"));
        QStringList ranges;
        for (int i = 0; i < parts->GetCount(); ++i) {
            TpdBSOObj *part = parts->Item(i);
            // Leaves out the removed part and the parts whose DocInId names another document. If
            // this document holds 101-150 and 201-250 and the second is removed, the new split
            // text is "101-150"; if 101-150 was its only part, the text is empty.
            if (part->GetID() == rowID || part->DocInId() != doc->GetID())
                continue;
            ranges << BsoNumberText(part->StartNum()) + QLatin1Char('-') + BsoNumberText(part->EndNum());
        }
        parent->SplitByRange(doc, ranges.join(QLatin1Char(',')), GetOrgId());
    });
}

// The document's packs stored and its issued parts given the organisation.
void StoreParts(TpdBSODocOut *doc, TObjectID orgID)
{
    // Called after the base class has saved the document, since the packs refer to it. The packs
    // are saved one by one before the organisation is set on the issued parts.
    TpdBSOObjList *packs = doc->Objects();
    for (int i = 0; i < packs->GetCount(); ++i)
        packs->Item(i)->Save();
    doc->SetIssuedOrg(orgID);
}

void PrintInvoice(TFormBaseDB *form, TpdBSODoc *doc)
{
    // The report loads the document again by its key, so edits not yet saved would be absent from
    // the print. They are applied first, and a refused save cancels printing.
    if (form->IsModified() && !form->ApplyChanges())
        return;
    ShowReportForDocument(TFormRepInvoice::Class(), form->GetSession(), 1, QVariant(doc->GetID().toInt()), nullptr);
}

// Keys of the parts grid the dialog takes before the grid does: entering the
// grid, and Insert and Delete swallowed in view mode.
class TOutGridKeys : public QObject
{
public:
    // The filter becomes a child of the table it watches, so Qt deletes it with the table and the
    // forms create it without keeping a pointer.
    TOutGridKeys(QObject *table, std::function<void()> enter, std::function<bool()> viewing)
        : QObject(table), m_enter(std::move(enter)), m_viewing(std::move(viewing))
    {
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        if (event->type() == QEvent::FocusIn) {
            // The focus event is only observed: the filter goes on to return false, and the table
            // handles the event as usual.
            Guarded(m_enter);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Returning true stops the key here. In the other modes both keys pass on to the grid
            // and its record commands.
            if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && m_viewing())
                return true;
        }
        return false;
    }

private:
    std::function<void()> m_enter;
    std::function<bool()> m_viewing;
};

// The typed registration date into the document, or "Неверная дата".
void ApplyRegDate(TBsoDateEdit *edit, TpdBSODoc *doc)
{
    TDateTime date;
    // An unreadable date is reported and the document keeps the date it had.
    if (!edit->ReadDate(date)) {
        OutErrorBox(QStringLiteral("Неверная дата"));
        return;
    }
    doc->SetDatReg(date);
}

// A record of the book picked for the edit by "name;id": its identifier,
// null when the book is missing or nothing was chosen.
TObjectID PickNamed(TDMSession *session, int bookNum, TBsoNameEdit *edit, TObjectID current)
{
    QVariant answer;
    // The book is checked first, so no picker opens for one that is missing. The current name and
    // identifier are passed in the same "name;id" order as the fields asked for, which is why part
    // 1 of the answer, counted from zero, is the identifier.
    if (!OutBookPresent(bookNum) || !PickFromBook(session, bookNum, QStringLiteral("name;id"),
                                                  QVariantList{edit->text(), IDToStr(current)}, answer))
        return TObjectID();
    return StrToID(Variant::ToString(KeyPart(answer, 1)));
}

// The reason of a write-off picked into the document and shown.
bool PickReason(TDMSession *session, TBsoNameEdit *edit, TpdBSODoc *doc)
{
    // A cancelled choice returns before the document is touched, and the callers then do not mark
    // the form modified. After a choice the name is read back through the document, so the edit
    // shows the reason the document now holds.
    const TObjectID id = PickNamed(session, OutReasonBookNum, edit, doc->ReasonWOffID());
    if (id.isNull())
        return false;
    doc->SetReasonWOffID(id);
    edit->setText(doc->ReasonWOff()->Name());
    return true;
}

// The record commands of the dialogs whose parts come from the chooser.
template<class F>
void ChooseFor(F &form, const std::function<void()> &reload)
{
    // PackCondition is built from head values such as the source and the date, so an unfilled head
    // is refused before the chooser can open.
    if (!form.ValidateInput()) {
        OutErrorBox(OutHeadIncomplete);
        return;
    }
    if (form.GetEditMode() == emView)
        return;
    // The form is captured by reference, which holds because the condition is evaluated within
    // this call.
    ChoosePacks(
        form.GetSession(), form.ListController().Dataset(), form.GetDocument(),
        [&form] { return form.PackCondition(); }, reload);
}

template<class F>
void RemoveFor(F &form, const std::function<void()> &reload)
{
    // Unlike choosing, removing does not ask for a filled head: RemovePart works from the row's
    // parent and not from the condition.
    if (form.GetEditMode() == emView)
        return;
    RemovePart(form.GetSession(), form.ListController().Dataset(), form.GetDocument(), reload);
}

// Entering the empty grid chooses packs at once.
template<class F>
void EnterFor(F &form)
{
    TDataSet *rows = form.ListController().Dataset();
    // A closed dataset means the parts are not loaded yet, so it does not count as an empty grid.
    // With the head unfilled, InsertExecute shows its message instead of the chooser.
    if (form.GetEditMode() != emView && rows->Active() && rows->IsEmpty())
        form.InsertExecute();
}

// The button starts hidden, and the dialogs that can print an invoice show it in their
// constructors. The button panel owns it.
QPushButton *AddPrintButton(TFormBaseDB *form)
{
    auto *button = new QPushButton(QStringLiteral("Печать"), form->ButtonPanel());
    button->setObjectName(QStringLiteral("btPrint"));
    button->setVisible(false);
    if (auto *buttons = form->ButtonPanel()->layout())
        buttons->addWidget(button);
    return button;
}

// The parts list of a disposal dialog: the document's parts, the record
// commands choosing and removing them.
template<class TForm>
class TOutPartsBehaviour : public TFormBehaviour<TForm, TListBehaviour>
{
public:
    using TFormBehaviour<TForm, TListBehaviour>::TFormBehaviour;
    using TFormBehaviour<TForm, TListBehaviour>::Owner;

    // Shows the parts the document already holds instead of querying a list of its own. The head
    // is locked as soon as there is one part, because the parts were chosen by its source and
    // date, and it is released when a reload finds none. Without a document the dataset stays
    // closed.
    void LoadList() override
    {
        TPDListDataset *rows = this->List().Dataset();
        rows->Close();
        if (TpdBSODocOut *doc = Owner().GetDocument())
            BindParts(rows, doc);
        Owner().SetHeadReadOnly(rows->Active() && !rows->IsEmpty());
    }
    void InsertRecord(bool copy) override
    {
        // A copy is treated as a plain insert, as new parts come from the chooser.
        Q_UNUSED(copy);
        Owner().InsertExecute();
    }
    // The columns of these dialogs are not typed in, so editing a part means going back to the
    // chooser.
    void EditRecord() override { Owner().InsertExecute(); }
    void DeleteRecords() override { Owner().DeleteExecute(); }
};

} // namespace

// --- TFormOutDetails ---

TFormOutDetails::TFormOutDetails(QWidget *owner) : TFormBaseGridDetails(owner)
{
    setWindowTitle(QStringLiteral("Выбытие БСО"));
    ListController().SetObjectClass(&TpdBSOObj::Class());
    ListController().SetListClass(&TpdBSOObjList::Class());

    // The edits of all kinds are created here once. The derived constructors then pick the ones
    // they need through ShowHead, so code in this class can use any of the edits without a null
    // check.
    auto *head = new QHBoxLayout(PanelHead());
    auto *numbers = new QFormLayout;
    head->addLayout(numbers);
    edNumReg = new QLineEdit(PanelHead());
    edNumReg->setObjectName(QStringLiteral("edNumReg"));
    edDatReg = new TBsoDateEdit(QStringLiteral("edDatReg"), PanelHead());
    numbers->addRow(QStringLiteral("Внутр. №"), edNumReg);
    numbers->addRow(QStringLiteral("Внутр. дата"), edDatReg);

    auto *names = new QFormLayout;
    head->addLayout(names);
    // Hands the label back through the reference so that ShowHead can later give the row the
    // wording of the kind.
    const auto nameRow = [this, names](const QString &name, const QString &label, QLabel *&labelWidget) {
        auto *edit = new TBsoNameEdit(name, PanelHead());
        labelWidget = new QLabel(label, PanelHead());
        names->addRow(labelWidget, edit);
        return edit;
    };
    edpOrg = nameRow(QStringLiteral("edpOrg"), QStringLiteral("Организация"), lbOrg);
    edpOrgSrc = nameRow(QStringLiteral("edpOrgSrc"), QStringLiteral("Организация"), lbOrgSrc);
    QLabel *lbReason = nullptr;
    edpReason = nameRow(QStringLiteral("edpReason"), QStringLiteral("Причина списания"), lbReason);

    const auto group = [this, head](const QString &name, const QString &title, TBsoNameEdit *&pdr, TBsoNameEdit *&mol,
                                    const QString &pdrName, const QString &molName) {
        auto *box = new QGroupBox(title, PanelHead());
        box->setObjectName(name);
        auto *layout = new QFormLayout(box);
        pdr = new TBsoNameEdit(pdrName, box);
        mol = new TBsoNameEdit(molName, box);
        layout->addRow(QStringLiteral("Подразделение"), pdr);
        layout->addRow(QStringLiteral("МОЛ"), mol);
        head->addWidget(box);
        return box;
    };
    gbTgt = group(QStringLiteral("gbTgt"), QStringLiteral("Получатель"), edpPdrTgtName, edpMolTgtName,
                  QStringLiteral("edpPdrTgtName"), QStringLiteral("edpMolTgtName"));
    gbSrc = group(QStringLiteral("gbSrc"), QStringLiteral("Сдатчик"), edpPdrSrcName, edpMolSrcName,
                  QStringLiteral("edpPdrSrcName"), QStringLiteral("edpMolSrcName"));
    // A starting layout with both groups; the derived constructors call ShowHead again with their
    // own.
    ShowHead(true, true, QString(), QString(), false);

    btPrint = AddPrintButton(this);
    connect(btPrint, &QPushButton::clicked, this, [this] { Guarded([this] { btPrintClick(); }); });

    People.PdrTgt = edpPdrTgtName;
    People.MolTgt = edpMolTgtName;
    People.PdrSrc = edpPdrSrcName;
    People.MolSrc = edpMolSrcName;
    // The document, the lock and the change mark are passed as functions, since the working copy
    // and the edit mode are not settled while the form is being constructed. They are set before
    // Connect, so the handlers find them in place.
    People.Doc = [this] { return static_cast<TpdBSODoc *>(GetDocument()); };
    People.Locked = [this] { return HeadReadOnly(); };
    People.Changed = [this] { MarkModified(); };
    People.Connect();

    connect(edNumReg, &QLineEdit::editingFinished, this, [this] { Guarded([this] { edNumRegValidate(); }); });
    connect(edDatReg, &QLineEdit::editingFinished, this, [this] { Guarded([this] { edDatRegExit(); }); });
    edpOrg->OnPick = [this] { edpOrgButtonClick(); };
    edpOrg->OnClear = [this] {
        GetDocument()->SetOrgID(TObjectID());
        MarkModified();
    };
    edpOrgSrc->OnPick = [this] { edpOrgSrcButtonClick(); };
    // The source organisation lives in the form and not in the document until ApplyChanges copies
    // it over, so clearing it touches the field alone.
    edpOrgSrc->OnClear = [this] {
        m_orgSrcID = TObjectID();
        MarkModified();
    };
    edpReason->OnPick = [this] { edpReasonButtonClick(); };
    edpReason->OnClear = [this] {
        GetDocument()->SetReasonWOffID(TObjectID());
        MarkModified();
    };

    // No column is marked as typed: the numbers of a part result from a split and are not edited
    // in place.
    AddOutColumns(Grid(),
                  [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
                  {{"Тип бланков", "BSOTypeCodeSim", false, false},
                   {"Код а/к", "KodAvia", false, false},
                   {"Начальный номер", "StartNum", false, false},
                   {"Количество", "PCount", true, false},
                   {"Конечный номер", "EndNum", false, false},
                   {"Учётная цена ", "PCostNde", false, false},
                   {"Учётная сумма", "PSumNde", true, false}});
    new TOutGridKeys(
        Grid()->Table(), [this] { DBGridEnter(); }, [this] { return GetEditMode() == emView; });
    // Accepts any head until a derived constructor puts in the check of its kind.
    Complete = [] { return true; };
}

void TFormOutDetails::FormShow()
{
    // The dialog opens on its head: the grid opens the chooser only when
    // the user moves into it.
    edNumReg->setFocus();
    TFormBaseGridDetails::FormShow();
}

void TFormOutDetails::ShowHead(bool target, bool source, const QString &orgLabel, const QString &orgSrcLabel,
                               bool reason)
{
    const auto showRow = [](QWidget *edit, bool shown) {
        edit->setVisible(shown);
        for (QLabel *label : edit->parentWidget()->findChildren<QLabel *>())
            if (label->buddy() == edit)
                label->setVisible(shown);
    };
    // An empty organisation caption hides that edit; a filled one shows it and becomes the text of
    // its label. OrgDetails, for example, passes "Получатель" for the first and nothing for the
    // second.
    gbTgt->setVisible(target);
    gbSrc->setVisible(source);
    showRow(edpOrg, !orgLabel.isEmpty());
    if (!orgLabel.isEmpty())
        lbOrg->setText(orgLabel);
    showRow(edpOrgSrc, !orgSrcLabel.isEmpty());
    if (!orgSrcLabel.isEmpty())
        lbOrgSrc->setText(orgSrcLabel);
    showRow(edpReason, reason);
}

class TFormOutDetails::TBehaviour : public TOutPartsBehaviour<TFormOutDetails>
{
public:
    using TOutPartsBehaviour::TOutPartsBehaviour;
};

std::unique_ptr<TListBehaviour> TFormOutDetails::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdBSODocOut *TFormOutDetails::GetDocument() const
{
    // Gives null while there is no working copy or when it is a document of another class, so
    // callers that can run that early have to test it.
    return dynamic_cast<TpdBSODocOut *>(WorkingCopy());
}

bool TFormOutDetails::ValidateInput()
{
    // The document is tested first because the checks of the kinds, such as the one for an
    // internal move, read it without a test of their own.
    return GetDocument() && Complete();
}

void TFormOutDetails::OpenEditing()
{
    TFormBaseGridDetails::OpenEditing();
    TpdBSODocOut *doc = GetDocument();
    if (!doc)
        return;
    People.Session = GetSession();
    // Only a new document takes the next number, the working date and the user's own holder; an
    // existing one keeps what was stored.
    if (GetEditMode() == emAdd) {
        doc->SetNumReg(doc->TakeNextNumReg());
        doc->SetDatReg(GetDateWork());
        TakeUserMol(GetSession(), doc, Kind() == -8);
    } else {
        // The reverse of the copy in ApplyChanges: the stored document keeps the source
        // organisation in OrgID, and the form works on m_orgSrcID.
        m_orgSrcID = doc->OrgID();
    }
    if (GetEditMode() == emView) {
        edNumReg->setReadOnly(true);
        SetInfoColour(edNumReg, true);
    }
    // The head is filled before the list is loaded, because loading locks the head when the
    // document already has parts.
    FillHead();
    ListController().LoadList();
}

void TFormOutDetails::FillHead()
{
    TpdBSODocOut *doc = GetDocument();
    edNumReg->setText(QString::number(doc->NumReg()));
    edDatReg->SetDate(doc->DatReg());
    People.Fill();
    edpOrg->setText(doc->OrgName());
    // The document's organisation name is right here because m_orgSrcID was taken from the
    // document when it was opened; a new document has no source yet and shows an empty edit.
    edpOrgSrc->setText(m_orgSrcID.isNull() ? QString() : doc->OrgName());
    // The identifier is tested before the reason object is asked for its name, so a document
    // without a reason shows an empty edit.
    edpReason->setText(doc->ReasonWOffID().isNull() ? QString() : doc->ReasonWOff()->Name());
}

bool TFormOutDetails::edNumRegValidate()
{
    return ApplyNumRegText(GetDocument(), edNumReg->text());
}

void TFormOutDetails::edDatRegExit()
{
    ApplyRegDate(edDatReg, GetDocument());
}

void TFormOutDetails::edpOrgButtonClick()
{
    // The info colour is given to edits that are closed to input, so it counts as a lock here
    // beside the read-only head.
    if (HeadReadOnly() || HasInfoColour(edpOrg))
        return;
    TpdBSODocOut *doc = GetDocument();
    const TObjectID id = PickNamed(GetSession(), OutOrgBookNum, edpOrg, doc->OrgID());
    // Null means the choice was cancelled or the book is missing: the old organisation stays and
    // the form is not marked modified.
    if (id.isNull())
        return;
    doc->SetOrgID(id);
    edpOrg->setText(doc->OrgName());
    TBsoPeople::FocusNext(edpOrg);
    MarkModified();
}

void TFormOutDetails::edpOrgSrcButtonClick()
{
    if (HeadReadOnly() || HasInfoColour(edpOrgSrc))
        return;
    const TObjectID id = PickNamed(GetSession(), OutOrgBookNum, edpOrgSrc, m_orgSrcID);
    if (id.isNull())
        return;
    // The document is left alone here, so its OrgName would not give the chosen name. The
    // organisation is loaded separately just to show it.
    m_orgSrcID = id;
    auto org = MakeOwned(TFWObject::Create<TpdOrg>(GetSession()));
    org->Load(id);
    edpOrgSrc->setText(org->Name());
    TBsoPeople::FocusNext(edpOrgSrc);
    MarkModified();
}

void TFormOutDetails::edpReasonButtonClick()
{
    // PickReason stands last in the condition, so a locked edit does not open the book.
    if (HeadReadOnly() || HasInfoColour(edpReason) || !PickReason(GetSession(), edpReason, GetDocument()))
        return;
    TBsoPeople::FocusNext(edpReason);
    MarkModified();
}

QString TFormOutDetails::PackCondition()
{
    TpdBSODocOut *doc = GetDocument();
    // Kinds -4 and -8 take packs from an organisation, the rest from a department and holder. With
    // source department 12 and holder 40 the text starts "pdr_id = 12 and mol_id = 40". The
    // organisation is read from m_orgSrcID because the document receives it only in ApplyChanges.
    const QString holder = (Kind() == -4 || Kind() == -8)
                               ? QStringLiteral("org_id = ") + IDToStr(m_orgSrcID)
                               : QStringLiteral("pdr_id = ") + IDToStr(doc->PdrSrcID()) +
                                     QStringLiteral(" and mol_id = ") + IDToStr(doc->MolSrcID());
    return holder + OutConditionTail(GetSession(), doc, doc->DatReg());
}

// Passed to ChangeParts as its reload step, so it runs after the document's lists are reset.
// Loading the list binds the grid again and sets the lock of the head anew.
void TFormOutDetails::ReloadParts()
{
    ListController().LoadList();
    MarkModified();
}

void TFormOutDetails::InsertExecute()
{
    ChooseFor(*this, [this] { ReloadParts(); });
}

void TFormOutDetails::DeleteExecute()
{
    RemoveFor(*this, [this] { ReloadParts(); });
}

void TFormOutDetails::refreshExecute()
{
    // Binds the grid to the document's present lists without resetting them and without marking
    // the form modified.
    ListController().LoadList();
}

void TFormOutDetails::DBGridEnter()
{
    EnterFor(*this);
}

bool TFormOutDetails::ApplyChanges()
{
    TpdBSODocOut *doc = GetDocument();
    // The number is checked together with the registration date, before the other checks and
    // before anything is stored.
    if (doc->NumberExists(doc->NumReg(), doc->DatReg())) {
        OutMessage(QStringLiteral("Документ с таким номером уже существует!"));
        return false;
    }
    if (!ValidateInput()) {
        OutMessage(OutHeadIncomplete);
        return false;
    }
    // Only an earlier date is refused; a document registered on the closing date itself passes.
    if (doc->DatReg() < GetDateClose()) {
        OutMessage(OutDateClosed);
        return false;
    }
    // Viewing ends here with success and nothing is written.
    if (GetEditMode() == emView)
        return true;
    // Has to come before the base class saves the document, or the chosen source organisation
    // would not be stored with it.
    if (Kind() == -4 || Kind() == -8)
        doc->SetOrgID(m_orgSrcID);
    if (!TFormBaseGridDetails::ApplyChanges())
        return false;
    // Reached only after a successful save, so the packs are not stored for a document that was
    // refused.
    StoreParts(doc, GetOrgId());
    return true;
}

void TFormOutDetails::btPrintClick()
{
    PrintInvoice(this, GetDocument());
}

// --- the kinds ---

TFormOutDetailsPdr::TFormOutDetailsPdr(QWidget *owner) : TFormOutDetails(owner)
{
    setWindowTitle(QStringLiteral("Внутреннее перемещение БСО"));
    ShowHead(true, true, QString(), QString(), false);
    // Evaluated at each validation against the document as it is then. An internal move needs both
    // ends: department and holder of the source and of the target.
    Complete = [this] {
        TpdBSODocOut *doc = GetDocument();
        return !doc->PdrSrcID().isNull() && !doc->MolSrcID().isNull() && !doc->PdrTgtID().isNull() &&
               !doc->MolTgtID().isNull();
    };
    btPrint->setVisible(true);
}

TFormOutDetailsOrg::TFormOutDetailsOrg(QWidget *owner) : TFormOutDetails(owner)
{
    setWindowTitle(QStringLiteral("Перемещение БСО на организацию"));
    ShowHead(false, true, QStringLiteral("Получатель"), QString(), false);
    // Here OrgID is the receiver, while the source is a department and holder.
    Complete = [this] {
        TpdBSODocOut *doc = GetDocument();
        return !doc->OrgID().isNull() && !doc->PdrSrcID().isNull() && !doc->MolSrcID().isNull();
    };
    btPrint->setVisible(true);
}

TFormOutDetailsWOffPdr::TFormOutDetailsWOffPdr(QWidget *owner) : TFormOutDetails(owner)
{
    setWindowTitle(QStringLiteral("Списание БСО с подразделения"));
    ShowHead(false, true, QString(), QString(), true);
    // The source department and holder are enough for this check; the reason of the write-off is
    // not part of it.
    Complete = [this] {
        TpdBSODocOut *doc = GetDocument();
        return !doc->PdrSrcID().isNull() && !doc->MolSrcID().isNull();
    };
}

TFormOutDetailsWOffOrg::TFormOutDetailsWOffOrg(QWidget *owner) : TFormOutDetails(owner)
{
    setWindowTitle(QStringLiteral("Списание БСО с организации"));
    ShowHead(false, false, QString(), QStringLiteral("Организация"), true);
    // The source organisation is asked of the form and not of the document, which does not have it
    // until the changes are applied.
    Complete = [this] { return !OrgSrcID().isNull(); };
}

TFormOutDetailsPdrOrg::TFormOutDetailsPdrOrg(QWidget *owner) : TFormOutDetails(owner)
{
    setWindowTitle(QStringLiteral("Перемещение БСО с организации"));
    ShowHead(true, false, QString(), QStringLiteral("Сдатчик Организация"), false);
    // Mixes both places: the giving organisation comes from the form, the receiving department and
    // holder from the document.
    Complete = [this] {
        TpdBSODocOut *doc = GetDocument();
        return !OrgSrcID().isNull() && !doc->PdrTgtID().isNull() && !doc->MolTgtID().isNull();
    };
    btPrint->setVisible(true);
}

// --- TFormOutDetailsDop ---

TFormOutDetailsDop::TFormOutDetailsDop(QWidget *owner) : TFormBaseGridDetailsDB(owner)
{
    setWindowTitle(QStringLiteral("Перемещение БСО между организациями"));
    ListController().SetObjectClass(&TpdBSOObj::Class());
    ListController().SetListClass(&TpdBSOObjList::Class());

    // This head is bound to the head dataset, so its edits need none of the change handlers the
    // other dialogs connect. The price is that typed values have to be posted before the document
    // is read, as InsertExecute does.
    auto *head = new QFormLayout(PanelHead());
    const auto text = [this, head](const QString &name, const QString &caption, const QString &field,
                                   TqrbDBEdit *edit) {
        edit->setObjectName(name);
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        head->addRow(caption, edit);
        return edit;
    };
    edNumReg = text(QStringLiteral("edNumReg"), QStringLiteral("Внутр. №"), QStringLiteral("NumReg"),
                    new TqrbcxDBEdit(PanelHead()));
    edDatReg = text(QStringLiteral("edDatReg"), QStringLiteral("Внутр. дата"), QStringLiteral("DatReg"),
                    new TqrbcxDBDateEdit(PanelHead()));
    // The edit shows one field and selects into another: it displays "Org.Name", for example,
    // while the choice from the organisation book goes to "OrgID".
    const auto org = [&](const QString &name, const QString &caption, const QString &shown, const QString &idField) {
        auto *edit = new TqrbcxDBButtonEdit(PanelHead());
        edit->SelectTreeNum = OutOrgBookNum;
        edit->SetSelectFieldID(idField);
        edit->SetSelectFieldRefresh(QStringLiteral("1"));
        text(name, caption, shown, edit);
        return edit;
    };
    edpOrg =
        org(QStringLiteral("edpOrg"), QStringLiteral("Сдатчик"), QStringLiteral("Org.Name"), QStringLiteral("OrgID"));
    edpOrgDop = org(QStringLiteral("edpOrgDop"), QStringLiteral("Получатель"), QStringLiteral("OrgDop.Name"),
                    QStringLiteral("OrgDopID"));

    btPrint = AddPrintButton(this);
    btPrint->setVisible(true);
    connect(btPrint, &QPushButton::clicked, this, [this] { Guarded([this] { btPrintClick(); }); });

    AddOutColumns(Grid(),
                  [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
                  {{"Тип бланков", "BSOTypeCodeSim", false, false},
                   {"Код а/к", "KodAvia", false, false},
                   {"Начальный номер", "StartNum", false, false},
                   {"Количество", "PCount", true, false},
                   {"Конечный номер", "EndNum", false, false},
                   {"Учетная цена", "PCostNde", false, false},
                   {"Учетная сумма", "PSumNde", true, false}});
    new TOutGridKeys(
        Grid()->Table(), [this] { DBGridEnter(); }, [this] { return GetEditMode() == emView; });
}

class TFormOutDetailsDop::TBehaviour : public TOutPartsBehaviour<TFormOutDetailsDop>
{
public:
    using TOutPartsBehaviour::TOutPartsBehaviour;
    const TPDListClass *ListClass() const override { return &TpdBsoDocOutList::Class(); }
};

std::unique_ptr<TListBehaviour> TFormOutDetailsDop::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdBSODocOut *TFormOutDetailsDop::GetDocument() const
{
    return dynamic_cast<TpdBSODocOut *>(WorkingCopy());
}

void TFormOutDetailsDop::FormShow()
{
    edNumReg->setFocus();
    TFormBaseGridDetailsDB::FormShow();
}

void TFormOutDetailsDop::OpenEditing()
{
    TFormBaseGridDetailsDB::OpenEditing();
    // The base class opens the head; the parts are loaded only if there is a document to take them
    // from.
    if (GetDocument())
        ListController().LoadList();
}

QString TFormOutDetailsDop::PackCondition()
{
    TpdBSODocOut *doc = GetDocument();
    // OrgID is the giving organisation in this dialog and the packs it holds are the ones offered.
    // It is read from the document directly, with no copy in the form.
    return QStringLiteral("org_id = ") + IDToStr(doc->OrgID()) + OutConditionTail(GetSession(), doc, doc->DatReg());
}

void TFormOutDetailsDop::ReloadParts()
{
    ListController().LoadList();
    MarkModified();
}

void TFormOutDetailsDop::InsertExecute()
{
    // The condition reads the head as typed.
    if (GetEditMode() != emView && DatasetHead()->IsEditing())
        DatasetHead()->Post();
    ChooseFor(*this, [this] { ReloadParts(); });
}

void TFormOutDetailsDop::DeleteExecute()
{
    RemoveFor(*this, [this] { ReloadParts(); });
}

void TFormOutDetailsDop::DBGridEnter()
{
    EnterFor(*this);
}

bool TFormOutDetailsDop::ApplyChanges()
{
    if (GetEditMode() == emView)
        return true;
    TpdBSODocOut *doc = GetDocument();
    // The kind is set before the base class saves, so it is stored with the document.
    doc->SetDocTypeID(-8);
    if (!TFormBaseGridDetailsDB::ApplyChanges())
        return false;
    // The packs go to the receiving organisation chosen in the head, where the other dialogs of
    // this group pass GetOrgId().
    StoreParts(doc, doc->OrgDopID());
    return true;
}

void TFormOutDetailsDop::btPrintClick()
{
    PrintInvoice(this, GetDocument());
}

// --- TFormOutWoffByNumDetails ---

TFormOutWoffByNumDetails::TFormOutWoffByNumDetails(QWidget *owner) : TFormBaseGridDetails(owner)
{
    setWindowTitle(QStringLiteral("Списание БСО по номерам"));
    ListController().SetObjectClass(&TpdBSOObj::Class());
    ListController().SetListClass(&TpdBSOObjList::Class());

    auto *head = new QFormLayout(PanelHead());
    edNumReg = new QLineEdit(PanelHead());
    edNumReg->setObjectName(QStringLiteral("edNumReg"));
    edDatReg = new TBsoDateEdit(QStringLiteral("edDatReg"), PanelHead());
    edpReason = new TBsoNameEdit(QStringLiteral("edpReason"), PanelHead());
    head->addRow(QStringLiteral("Внутр. №"), edNumReg);
    head->addRow(QStringLiteral("Внутр. дата"), edDatReg);
    head->addRow(QStringLiteral("Причина списания"), edpReason);

    // Qt sends textEdited only for the user's typing, so filling the edit in OpenEditing does not
    // come back through this handler.
    connect(edNumReg, &QLineEdit::textEdited, this, [this] { Guarded([this] { edNumRegChange(); }); });
    connect(edDatReg, &QLineEdit::editingFinished, this, [this] { Guarded([this] { edDatRegExit(); }); });
    edpReason->OnPick = [this] { edpReasonButtonClick(); };
    edpReason->OnClear = [this] {
        GetDocument()->SetReasonWOffID(TObjectID());
        MarkModified();
    };
    // An empty reason asks for one as the focus comes in.
    edpReason->OnEnter = [this] {
        if (GetDocument() && edpReason->text().isEmpty() && GetEditMode() != emView)
            edpReasonButtonClick();
    };

    AddOutColumns(Grid(),
                  [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
                  {{"Код а/к", "KodAvia", false, true},
                   {"Начальный номер", "StartNum", false, true},
                   {"Количество", "PCount", true, true},
                   {"Конечный номер", "EndNum", false, true},
                   {"Тип бланков", "BSOTypeCodeSim", false, false},
                   {"Учётная цена ", "PCostNde", false, false},
                   {"Учётная сумма", "PSumNde", true, false},
                   {"Владелец", "OwnerName", false, false}});
    TPDListDataset *rows = ListController().Dataset();
    // The handler already on the dataset is captured before the assignment replaces it, and it
    // runs first. Dropping it would lose whatever the list controller does before a post.
    rows->BeforePost = [this, previous = rows->BeforePost](TDataSet *data) {
        if (previous)
            previous(data);
        FDatasetBeforePost();
    };
    // Nothing happens on entering this grid, since its rows are typed and there is no chooser to
    // open at once.
    new TOutGridKeys(
        Grid()->Table(), [] {}, [this] { return GetEditMode() == emView; });
}

class TFormOutWoffByNumDetails::TBehaviour : public TFormBehaviour<TFormOutWoffByNumDetails, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // BindFields comes after BindParts because it puts its handlers on the fields of the dataset
    // just opened. The head is not locked by existing parts here, unlike in the dialogs that
    // choose by it.
    void LoadList() override
    {
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        if (TpdBSODocOut *doc = Owner().GetDocument()) {
            BindParts(rows, doc);
            Owner().BindFields();
        }
    }
    void InsertRecord(bool copy) override
    {
        Q_UNUSED(copy);
        Owner().InsertExecute();
    }
    void DeleteRecords() override { Owner().DeleteExecute(); }
    // Reaches the inherited insert past the override above. Calling InsertRecord from
    // InsertExecute would lead straight back to InsertExecute.
    void BaseInsert() { TListBehaviour::InsertRecord(false); }
};

std::unique_ptr<TListBehaviour> TFormOutWoffByNumDetails::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdBSODocOut *TFormOutWoffByNumDetails::GetDocument() const
{
    return dynamic_cast<TpdBSODocOut *>(WorkingCopy());
}

bool TFormOutWoffByNumDetails::ValidateInput()
{
    return GetDocument() && !GetDocument()->ReasonWOffID().isNull();
}

void TFormOutWoffByNumDetails::BindFields()
{
    TPDListDataset *rows = ListController().Dataset();
    // Typed numbers are filled with zeros at their end, as a receipt's are.
    for (const char *name : {"StartNum", "EndNum"}) {
        TField *field = rows->FindField(QString::fromLatin1(name));
        if (!field)
            continue;
        // A cleared cell is left empty. The padded number is written back only if it differs from
        // the typed one, so the handler does not keep setting a field that is already full.
        field->OnChange = [](TField *typed) {
            if (typed->IsNull())
                return;
            const QString padded = PadBsoStartNumber(BsoNumberText(typed->AsFloat()));
            if (BsoNumberText(typed->AsFloat()) != padded)
                typed->SetAsFloat(padded.toDouble());
        };
    }
}

void TFormOutWoffByNumDetails::OpenEditing()
{
    TFormBaseGridDetails::OpenEditing();
    TpdBSODocOut *doc = GetDocument();
    if (!doc)
        return;
    if (GetEditMode() == emAdd)
        doc->SetDatReg(GetDateWork());
    if (GetEditMode() == emView) {
        edNumReg->setReadOnly(true);
        SetInfoColour(edNumReg, true);
    }
    edNumReg->setText(QString::number(doc->NumReg()));
    edDatReg->SetDate(doc->DatReg());
    edpReason->setText(doc->ReasonWOffID().isNull() ? QString() : doc->ReasonWOff()->Name());
    ListController().LoadList();
}

bool TFormOutWoffByNumDetails::edNumRegChange()
{
    return ApplyNumRegText(GetDocument(), edNumReg->text());
}

void TFormOutWoffByNumDetails::edDatRegExit()
{
    ApplyRegDate(edDatReg, GetDocument());
}

void TFormOutWoffByNumDetails::edpReasonButtonClick()
{
    // The mode is tested first, so viewing a document does not open the book of reasons.
    if (GetEditMode() != emView && PickReason(GetSession(), edpReason, GetDocument()))
        MarkModified();
}

void TFormOutWoffByNumDetails::InsertExecute()
{
    if (GetEditMode() == emView)
        return;
    if (!ValidateInput()) {
        OutErrorBox(OutHeadIncomplete);
        return;
    }
    TPDListDataset *rows = ListController().Dataset();
    // The cast holds because CreateBehaviour of this form makes exactly this class.
    static_cast<TBehaviour &>(ListController().Behaviour()).BaseInsert();
    // Makes sure there is a row to type into when the inherited insert has not opened one.
    if (rows->Active() && !rows->IsEditing())
        rows->Append();
}

void TFormOutWoffByNumDetails::DeleteExecute()
{
    if (GetEditMode() == emView)
        return;
    TPDListDataset *rows = ListController().Dataset();
    // A row still being typed has no stored part behind it, so cancelling is enough and no
    // confirmation is asked.
    if (rows->State() == TDataSetState::Insert) {
        rows->Cancel();
        return;
    }
    RemovePart(GetSession(), rows, GetDocument(), [this] { ReloadParts(); });
}

void TFormOutWoffByNumDetails::ReloadParts()
{
    ListController().LoadList();
    TDataSet *rows = ListController().Dataset();
    // The cursor goes to the last row, since typing goes on at the end of the list.
    if (rows->Active())
        rows->Last();
    MarkModified();
}

// Adds a range to the comma-separated text of those already taken. "101-150" with "201-250" gives
// "101-150, 201-250", while adding "101-150" again returns the text unchanged. Items are compared
// as text after trimming, so only an identical range counts as a repeat.
QString TFormOutWoffByNumDetails::CombinedRange(const QString &kept, const QString &added)
{
    if (kept.trimmed().isEmpty())
        return added;
    const QStringList items = kept.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items)
        if (item.trimmed() == added)
            return kept;
    return kept + QStringLiteral(", ") + added;
}

void TFormOutWoffByNumDetails::FDatasetBeforePost()
{
    TPDListDataset *rows = ListController().Dataset();
    auto *typed = dynamic_cast<TpdBSOObj *>(rows->GetCurrentObject());
    if (!typed)
        return;
    // Only a typed row is looked up; the parts the document shows post as they are.
    if (rows->State() != TDataSetState::Insert)
        return;
    // A post that arrives while another lookup is still running is refused. The scope guard below
    // clears the flag on every way out, so the next row can be looked up.
    if (m_lookingUp)
        Abort();
    m_lookingUp = true;
    const auto done = qScopeGuard([this] { m_lookingUp = false; });
    // Code and numbers are copied out of the row here because the row is cancelled further down,
    // before the split uses them.
    const QString kodAvia = typed->KodAvia().trimmed();
    const double first = typed->StartNum();
    const double last = typed->EndNum();
    // The code and both numbers are required and the numbers must be above zero. The count is not
    // looked at, since the range alone decides the split.
    if (kodAvia.isEmpty() || first <= 0 || last <= 0) {
        OutErrorBox(QStringLiteral("Не заполнена линия документа!"));
        Abort();
    }
    TpdBSODocOut *doc = GetDocument();
    TDMSession *session = GetSession();
    // The search, the chooser and the split all work with the document's identifier, so a new
    // document is stored first.
    if (doc->GetID().isNull())
        doc->Save();
    auto found = MakeOwned(TpdBSOObj::CreateByNumber(session, doc, first, last, kodAvia));
    // An object without an identifier stands for no match. The chooser is then opened with the
    // typed code and numbers, and the post is stopped afterwards whatever was done there.
    if (!found->HasID()) {
        OutErrorBox(QStringLiteral("Не найдена пачка для данной линии документа!"));
        TFormBsoRange::SelectPacks(QStringLiteral("ID"), QVariant(), doc, QString(),
                                   QVariantList{kodAvia, first, last, IDToStr(doc->GetID())}, 1, true, session);
        Abort();
    }
    const QString start = BsoNumberText(first);
    const QString end = BsoNumberText(last);
    // Numbers 500 and 599 give "500-599"; a single blank, 500 and 500, gives "500".
    const QString range = start == end ? start : start + QLatin1Char('-') + end;
    // A part this document left over is split again from its parent, with
    // the ranges the document already takes from it kept.
    TFWPtr<TpdBSOObj> target;
    if (found->DocCreateID() == doc->GetID() && !found->ParentID().isNull()) {
        target.reset(TFWObject::Create<TpdBSOObj>(session));
        target->Load(found->ParentID());
    } else {
        // Any other pack is split itself, so ownership of the found object moves to target and
        // found must not be used from here on.
        target = std::move(found);
    }
    // Earlier ranges are kept only if this document already issues the target. Otherwise the split
    // starts from the typed range alone.
    const QString text = target->DocOutID() == doc->GetID() ? CombinedRange(target->Range(), range) : range;
    // The row is cancelled before ChangeParts closes the dataset, so that closing does not meet an
    // insert still in progress.
    rows->Cancel();
    ChangeParts(
        rows, doc, [this] { ReloadParts(); }, [&] { target->SplitByRange(doc, text, GetOrgId()); });
    // The typed row has become the document's parts: nothing is left to post.
    Abort();
}

bool TFormOutWoffByNumDetails::ApplyChanges()
{
    TpdBSODocOut *doc = GetDocument();
    TPDListDataset *rows = ListController().Dataset();
    // A row still open is posted first, so a typed line goes through FDatasetBeforePost before the
    // head is checked and the document saved.
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    if (!ValidateInput()) {
        OutMessage(OutHeadIncomplete);
        return false;
    }
    if (doc->DatReg() < GetDateClose()) {
        OutMessage(OutDateClosed);
        return false;
    }
    if (GetEditMode() == emView)
        return true;
    if (!TFormBaseGridDetails::ApplyChanges())
        return false;
    StoreParts(doc, GetOrgId());
    return true;
}

// --- registration ---

namespace {

const TBsoDialogList &OutForms()
{
    // Built at the first call, so it does not depend on the order in which static objects of
    // different files are initialised. Registering and unregistering read the same list, so a
    // dialog added here is covered by both.
    static const TBsoDialogList forms = {
        {&TFormOutDetailsPdr::Class(), QStringLiteral("Внутреннее перемещение БСО")},
        {&TFormOutDetailsOrg::Class(), QStringLiteral("Перемещение БСО на организацию")},
        {&TFormOutDetailsWOffPdr::Class(), QStringLiteral("Списание БСО с подразделения")},
        {&TFormOutDetailsWOffOrg::Class(), QStringLiteral("Списание БСО с организации")},
        {&TFormOutDetailsPdrOrg::Class(), QStringLiteral("Перемещение БСО с организации")},
        {&TFormOutDetailsDop::Class(), QStringLiteral("Перемещение БСО между организациями")},
        {&TFormOutWoffByNumDetails::Class(), QStringLiteral("Списание БСО по номерам")},
    };
    return forms;
}

} // namespace

void RegisterBsoOutForms()
{
    RegisterBsoDialogs(OutForms());
}

void UnregisterBsoOutForms()
{
    UnregisterBsoDialogs(OutForms());
}
