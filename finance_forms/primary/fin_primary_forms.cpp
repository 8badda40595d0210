/*
 * Shows a journal of primary documents and a card for a single document, and ties the two
 * together. A journal command loads the current row's document anew and opens the card on it in a
 * mode. Editing and deleting first take the document's lock and check the row right. Editing and
 * inserting commit only when the card answers erSaved, then refresh the journal and offer to
 * finish the work with the document. The card reads the dialog's working copy, fills its head
 * fields by caption and borrows the document's own lines for its grid.
 */
#include "primary/fin_primary_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_params.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "primary/fin_primary_doc.h"
#include "proc_operations_params.h"
#include "process/flow_choose_process.h"
#include "processes/fin_process.h"
#include "shell_session.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString JournalCaption = QStringLiteral("Первичные документы");
const QString CardCaption = QStringLiteral("Первичный документ");
const QString QuestionCaption = QStringLiteral("Вопрос");
const QString FinishQuestion = QStringLiteral("Завершить работу с документом?");
const QString ViewOffer =
    QStringLiteral("Документ закрыт. Редактирование невозможно.\r\nПоказать документ в режиме просмотра?");
const QString DeleteRefused = QStringLiteral("Документ закрыт. Удаление документа невозможно.");
const QString NoRecordRight = QStringLiteral("Нет прав на редактирование/удаление данной записи");
// The processes a new primary document may be made by.
const QString NodeProcesses = QStringLiteral(" tree_num = 12007 ");

// The hook is a function-local static, so it is built on first use and shared by the whole
// process. An empty std::function tests false, which ShowCard takes as the sign to open the real
// dialog.
TFormPrimaryDoc::TCardHook &CardHook()
{
    static TFormPrimaryDoc::TCardHook hook;
    return hook;
}

// Gives the shortest text that reads back as the same double, so a document number 15.0 shows as
// "15" and 12.5 as "12.5", without padding zeros.
QString NumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// --- the journal ---

class TFormPrimaryDoc::TBehaviour : public TFormBehaviour<TFormPrimaryDoc, TFormFlowcxDoc::TBehaviour>
{
public:
    explicit TBehaviour(TFormPrimaryDoc *form) : TFormBehaviour(form) {}

    // List 1: the documents of the working period.
    TPDList *CreateNumberedList() override
    {
        // The form's constructor sets ListNumber to 1, so the journal takes the branch below;
        // another number falls back to the list of the base behaviour.
        if (List().ListNumber != 1)
            return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        return TpdPrimaryDocList::CreatePrimaryDocList(List().Session());
    }
    // The columns' texts read organisations, contracts and processes: each
    // table is read whole once rather than row by row.
    void BeforeLoadList() override
    {
        TDMSession *session = List().Session();
        for (const TPDClass *pdClass : {&TpdOrg::Class(), &TpdContract::Class(), &TpdFinProcessIn::Class()})
            session->GetDMObjectForClass(pdClass)->LoadAllToCache(*pdClass);
    }
};

// Replaces the hook for all journals at once. Passing an empty function brings the real card back.
void TFormPrimaryDoc::SetCardHook(TCardHook hook)
{
    CardHook() = std::move(hook);
}

TFormPrimaryDoc::TFormPrimaryDoc(QWidget *owner) : TFormFlowDoc(owner)
{
    ListController().SetObjectClass(&TpdPrimaryDoc::Class());
    ListController().SetListClass(&TpdPrimaryDocList::Class());
    // This must stay the number that CreateNumberedList tests for, otherwise the journal would be
    // filled by the base behaviour's list.
    ListController().ListNumber = 1;
    setWindowTitle(JournalCaption);

    TGridView *grid = Grid();
    // The column's settings are changed on a copy, so UpdateColumn has to hand them back to the
    // grid. The last argument hides a column while keeping it in the grid, as for ChangeTime,
    // Owner and TypeDoc below.
    const auto column = [&](const QString &caption, const QString &field, TGridColumnKind kind, bool visible = true) {
        const int index = AddDesignedColumn(caption, field);
        TGridColumn value = grid->Column(index);
        value.Kind = kind;
        value.ReadOnly = true;
        value.Visible = visible;
        grid->UpdateColumn(index, value);
    };
    using K = TGridColumnKind;
    column(QStringLiteral("Дата регистрации"), QStringLiteral("DatReg"), K::Date);
    column(QStringLiteral("Номер регистрации"), QStringLiteral("NumReg"), K::Number);
    column(QStringLiteral("Дата"), QStringLiteral("Dat"), K::Date);
    column(QStringLiteral("Номер"), QStringLiteral("Num"), K::Number);
    column(QStringLiteral("Контрагент"), QStringLiteral("OrgKontrName"), K::Text);
    column(QStringLiteral("Договор"), QStringLiteral("OnlyContractInfo"), K::Text);
    column(QStringLiteral("Приложение"), QStringLiteral("OnlyEnclosureInfo"), K::Text);
    column(QStringLiteral("Примечание"), QStringLiteral("Rem"), K::Text);
    column(QStringLiteral("Время модификации"), QStringLiteral("ChangeTime"), K::DateTime, false);
    column(QStringLiteral("Владелец"), QStringLiteral("Owner"), K::Text, false);
    column(QStringLiteral("Тип документа"), QStringLiteral("TypeDoc"), K::Number, false);

    SetActionHandler(TListAction::Edit, [this](QObject *) { EditDocument(); });
    SetActionHandler(TListAction::Insert, [this](QObject *) { InsertDocument(); });
    // SetActionHandler returns the handler it replaces. It is kept because DeleteDocument only
    // adds checks and then runs that handler for the deletion itself.
    m_listDelete = SetActionHandler(TListAction::Delete, [this](QObject *) { DeleteDocument(); });
    SetActionHandler(TListAction::Form, [this](QObject *) { ViewDocument(); });
    OnViewRecord = [this] { ViewDocument(); };
}

std::unique_ptr<TListBehaviour> TFormPrimaryDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Ownership passes to the caller only at release(), after the cast has succeeded. On an empty
// list, or when the row holds another kind of document, the result is null and the local wrapper
// keeps what was loaded. Callers wrap the result in a TFWPtr of their own and test it before use.
TpdPrimaryDoc *TFormPrimaryDoc::CurrentPrimaryDoc()
{
    TFWPtr<TpdFlowDoc> doc(LoadCurrentDocument());
    if (!doc)
        return nullptr;
    auto *primary = dynamic_cast<TpdPrimaryDoc *>(doc.get());
    if (!primary)
        return nullptr;
    doc.release();
    return primary;
}

// Expects a transaction already opened by the caller, since the lock is taken in it. The right is
// asked for the grid's current source row and not for doc, so doc must be the document of that
// row, as CurrentPrimaryDoc delivers it.
bool TFormPrimaryDoc::CheckModify(TpdPrimaryDoc *doc)
{
    if (!CheckLockResult(doc->Lock()))
        return false;
    if (!ListController().HasRowRight(Grid()->CurrentSourceRow())) {
        FormMessage(QStringLiteral("Предупреждение"), NoRecordRight, TMsgKind::Information);
        return false;
    }
    return true;
}

// The one way from the journal to the card, so a hook that is set sees adding, editing and viewing
// alike. Callers compare the result with erSaved, and a hook has to answer with the same codes.
int TFormPrimaryDoc::ShowCard(TpdPrimaryDoc *doc, int mode)
{
    if (CardHook())
        return CardHook()(doc, mode);
    return ShowEditDialogInSession(TFormPrimaryDocGridDlg::Class(), doc, mode, GetSession(), QVariant(), nullptr);
}

// FinishWorkExecute takes no document and works from the journal's current row. Callers therefore
// commit, refresh and, after an insert, locate the new row before they come here.
void TFormPrimaryDoc::OfferClose()
{
    if (FormAsk(QuestionCaption, FinishQuestion, TMsgKind::Confirmation, mbYes | mbNo, mbNo) == mrYes)
        FinishWorkExecute();
}

// Leaves without a commit on each path except a saved card: no document, a refused lock or right,
// a closed document that is at most viewed, and a cancelled card.
void TFormPrimaryDoc::EditDocument()
{
    TFWPtr<TpdPrimaryDoc> doc(CurrentPrimaryDoc());
    if (!doc)
        return;
    // The lock lives as long as the transaction it was taken in.
    TTransactionGuard transaction(GetSession());
    if (!CheckModify(doc.get()))
        return;
    // This test comes after the lock, so no other holder of the lock can change the document
    // between the test and the card.
    if (!IsPrimaryDocEditable(doc.get(), GetDateClose())) {
        if (FormAsk(QuestionCaption, ViewOffer, TMsgKind::Confirmation, mbYes | mbNo) == mrYes)
            ShowCard(doc.get(), emView);
        return;
    }
    if (ShowCard(doc.get(), emEdit) != erSaved) {
        // The rollback has to precede the loads below. Read inside the open transaction, the
        // document and its lines would still show the changes being given up.
        GetSession()->Rollback();
        // What the card changed in memory goes with the transaction.
        doc->Load(doc->GetID());
        TpdPrimaryDocDetailList *lines = doc->PrimaryDocDetail();
        for (int i = 0; i < lines->GetCount(); ++i)
            lines->Item(i)->Load(lines->Item(i)->GetID());
        return;
    }
    // The edit is committed before the refresh and before the question, so answering No to
    // finishing the work does not undo what the card saved.
    transaction.Commit();
    RefreshExecute(true);
    OfferClose();
}

// Puts the lock, the row right and the closing date in front of the list's own delete. A refusal
// at one of these returns before the list's handler is reached, so nothing is committed or
// refreshed.
void TFormPrimaryDoc::DeleteDocument()
{
    TFWPtr<TpdPrimaryDoc> doc(CurrentPrimaryDoc());
    if (!doc)
        return;
    {
        // The guard lives in a block of its own, so the transaction of the checks ends before the
        // list's handler runs. The handler's work is then made permanent by the session's Commit
        // below.
        TTransactionGuard transaction(GetSession());
        if (!CheckModify(doc.get()))
            return;
        if (!IsPrimaryDocEditable(doc.get(), GetDateClose())) {
            FormMessage(QStringLiteral("Информация"), DeleteRefused, TMsgKind::Information);
            return;
        }
    }
    if (m_listDelete)
        m_listDelete(nullptr);
    GetSession()->Commit();
    RefreshExecute(true);
}

// The transaction is opened before the process is chosen and committed only after the card is
// saved. Each early return in between, from a cancelled choice to a cancelled card, skips that
// commit.
void TFormPrimaryDoc::InsertDocument()
{
    TTransactionGuard transaction(GetSession());
    TObjectID processID;
    if (!ChooseProcessIn(processID, QVariant(), 0, GetSession(), ListNode(), NodeProcesses))
        return;
    TFWPtr<TpdFinProcessIn> process(TPDObject::CreateById<TpdFinProcessIn>(GetSession(), processID));
    TFWPtr<TpdFlowDoc> made(CreateByProcess(GetSession(), process.get()));
    // doc only points into made, which keeps ownership, so made has to live until the last use of
    // doc.
    auto *doc = dynamic_cast<TpdPrimaryDoc *>(made.get());
    // No document, or one that cannot be locked: nothing stays of the insert.
    if (!doc || doc->Lock() != lrLocked)
        return;
    // The document is saved once before the card opens, so the card works on a stored record, and
    // again afterwards to store what was entered there.
    doc->Save();
    if (ShowCard(doc, emAdd) != erSaved)
        return;
    doc->Save();
    const TObjectID id = doc->GetID();
    transaction.Commit();
    RefreshExecute(true);
    // The refresh must come first, because the new row can be found only once the list has been
    // read again. Locating it also makes it the current row, which OfferClose depends on.
    ListController().LocateID(QVariant(id.toInt()));
    OfferClose();
}

// Takes neither lock nor transaction and ignores the card's result, so a document can be viewed
// whether or not it is closed.
void TFormPrimaryDoc::ViewDocument()
{
    TFWPtr<TpdPrimaryDoc> doc(CurrentPrimaryDoc());
    if (doc)
        ShowCard(doc.get(), emView);
}

// --- the card ---

class TFormPrimaryDocGridDlg::TBehaviour : public TFormBehaviour<TFormPrimaryDocGridDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // The document's own lines.
    void LoadList() override
    {
        // The grid is attached to the list the document owns, not to a copy. The destructor
        // detaches it again.
        if (TpdPrimaryDoc *doc = Owner().Document())
            List().AttachList(doc->PrimaryDocDetail());
    }
};

TFormPrimaryDocGridDlg::TFormPrimaryDocGridDlg(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    ListController().SetObjectClass(&TpdPrimaryDocDetail::Class());
    ListController().SetListClass(&TpdPrimaryDocDetailList::Class());
    setWindowTitle(CardCaption);

    // The head: read-only texts of the document.
    auto *head = new QFormLayout;
    // Each caption doubles as the key under which OpenEditing finds its field through HeadField,
    // so it must be spelled the same in both places. A caption changed in only one of them leaves
    // the field blank without an error.
    const auto field = [&](QFormLayout *layout, const QString &caption) {
        auto *edit = new QLineEdit;
        edit->setReadOnly(true);
        layout->addRow(new QLabel(caption), edit);
        m_fields.append({caption, edit});
    };
    field(head, QStringLiteral("Бизнес операция"));
    field(head, QStringLiteral("Тип документа"));
    auto *docGroup = new QGroupBox(QStringLiteral("Документ"));
    auto *docLayout = new QFormLayout(docGroup);
    for (const QString &caption :
         {QStringLiteral("Номер"), QStringLiteral("Рег. номер"), QStringLiteral("Дата"), QStringLiteral("Рег. дата")})
        field(docLayout, caption);
    head->addRow(docGroup);
    for (const QString &caption :
         {QStringLiteral("Котрагент"), QStringLiteral("Основание"), QStringLiteral("Примечание"),
          QStringLiteral("Получил"), QStringLiteral("Сдал"), QStringLiteral("Получатель"), QStringLiteral("Поставщик")})
        field(head, caption);
    if (QGroupBox *panel = PanelHead()) {
        auto *layout = panel->layout() ? qobject_cast<QVBoxLayout *>(panel->layout()) : nullptr;
        if (!layout)
            layout = new QVBoxLayout(panel);
        layout->addLayout(head);
    }

    // The lines in their bands.
    DeclareListFields(ListController().Dataset(), &TpdPrimaryDocDetail::staticMetaObject, {});
    TGridView *grid = Grid();
    // The position in this list is the band number passed to column() below. The bands are needed
    // to tell equal captions apart: "Операции" is PSum in band 1 and PSumNDE in band 4.
    grid->SetBands({TGridBand{QStringLiteral("Проводка")}, TGridBand{QStringLiteral("Суммы")},
                    TGridBand{QStringLiteral("Аналитики")}, TGridBand{QStringLiteral("Таксы")},
                    TGridBand{QStringLiteral("Суммы в НДЕ")}, TGridBand{QStringLiteral("Таксы в НДЕ")}});
    const auto column = [&](int band, const QString &caption, const QString &fieldName, TGridColumnKind kind) {
        const int index = AddDesignedColumn(caption, fieldName);
        TGridColumn value = grid->Column(index);
        value.Kind = kind;
        value.ReadOnly = true;
        grid->UpdateColumn(index, value);
        grid->MoveColumn(index, band);
    };
    using K = TGridColumnKind;
    column(0, QStringLiteral("Д-т"), QStringLiteral("BalanceArticleSrKod"), K::Text);
    column(0, QStringLiteral("К-т"), QStringLiteral("BalanceArticleObKod"), K::Text);
    column(0, QStringLiteral("Вал"), QStringLiteral("CurrencyKod"), K::Text);
    column(0, QStringLiteral("Примечание"), QStringLiteral("Info"), K::Text);
    column(1, QStringLiteral("Операции"), QStringLiteral("PSum"), K::Number);
    column(1, QStringLiteral("Учётная"), QStringLiteral("PSumUch"), K::Number);
    column(2, QStringLiteral("Тип"), QStringLiteral("PrimaryDocArticleShortName"), K::Text);
    column(2, QStringLiteral("Фин.статья"), QStringLiteral("FinArticleShortName"), K::Text);
    column(2, QStringLiteral("Аналитика"), QStringLiteral("FinAnaliticaKod"), K::Text);
    column(3, QStringLiteral("НДС"), QStringLiteral("PSumNDS"), K::Number);
    column(3, QStringLiteral("Tax1"), QStringLiteral("Tax1"), K::Number);
    column(3, QStringLiteral("Tax2"), QStringLiteral("Tax2"), K::Number);
    column(3, QStringLiteral("Tax3"), QStringLiteral("Tax3"), K::Number);
    column(3, QStringLiteral("Tax4"), QStringLiteral("Tax4"), K::Number);
    column(4, QStringLiteral("Операции"), QStringLiteral("PSumNDE"), K::Number);
    column(4, QStringLiteral("Учётная"), QStringLiteral("PSumUchNDE"), K::Number);
    column(5, QStringLiteral("НДС"), QStringLiteral("PSumNDSNDE"), K::Number);
    column(5, QStringLiteral("Сбор 1"), QStringLiteral("Tax1NDE"), K::Number);
    column(5, QStringLiteral("Сбор2"), QStringLiteral("Tax2NDE"), K::Number);
    column(5, QStringLiteral("Сбор 3"), QStringLiteral("Tax3NDE"), K::Number);
    column(5, QStringLiteral("Сбор 4"), QStringLiteral("Tax4NDE"), K::Number);

    // Every other row is yellow, so that long lines read across the bands.
    auto previous = ListController().OnGridDataSetChanged;
    // The handler that was set before is kept and called first, so the list's own reaction to a
    // changed dataset is not lost. The colours are set again after it.
    ListController().OnGridDataSetChanged = [this, previous](TDataSet *data) {
        if (previous)
            previous(data);
        PaintOddRows();
    };
}

void TFormPrimaryDocGridDlg::PaintOddRows()
{
    // Rows 1, 3 and 5 get yellow as the first colour of the pair; rows 0, 2 and 4 get two
    // default-constructed, invalid colours.
    Grid()->SetRowColors([](int row) -> QPair<QColor, QColor> {
        return row % 2 == 1 ? QPair<QColor, QColor>{QColor(Qt::yellow), QColor()} : QPair<QColor, QColor>{};
    });
}

// Detaching happens here because this body runs before the base destructors, while the working
// copy and the controller can still be reached.
TFormPrimaryDocGridDlg::~TFormPrimaryDocGridDlg()
{
    // The lines belong to the document.
    if (Document())
        ListController().AttachList(nullptr);
}

std::unique_ptr<TListBehaviour> TFormPrimaryDocGridDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Gives null when there is no working copy or it is of another class, so callers test the result.
TpdPrimaryDoc *TFormPrimaryDocGridDlg::Document() const
{
    return dynamic_cast<TpdPrimaryDoc *>(WorkingCopy());
}

QLineEdit *TFormPrimaryDocGridDlg::HeadField(const QString &caption) const
{
    for (const auto &entry : m_fields)
        if (entry.first == caption)
            return entry.second;
    return nullptr;
}

// The head is filled once, when the card opens, after the base class has done its own opening.
// Without a document the fields stay empty and no lines are loaded.
void TFormPrimaryDocGridDlg::OpenEditing()
{
    TFormBaseDBGridDlg::OpenEditing();
    TpdPrimaryDoc *doc = Document();
    if (!doc)
        return;
    const auto set = [this](const QString &caption, const QString &text) {
        if (QLineEdit *edit = HeadField(caption))
            edit->setText(text);
    };
    // A person is asked for a name only when the identifier is set; otherwise the field shows an
    // empty text and the pointer is not touched.
    const auto employee = [](TObjectID id, TpdEmployes *person) { return id.isNull() ? QString() : person->Name(); };
    set(QStringLiteral("Бизнес операция"), doc->FlowProcessName());
    set(QStringLiteral("Тип документа"), doc->DocTypeName());
    set(QStringLiteral("Номер"), NumberText(doc->Num()));
    set(QStringLiteral("Рег. номер"), NumberText(doc->NumReg()));
    set(QStringLiteral("Дата"), DateToStr(doc->Dat()));
    set(QStringLiteral("Рег. дата"), DateToStr(doc->DatReg()));
    set(QStringLiteral("Котрагент"), doc->OrgKontrName());
    set(QStringLiteral("Основание"), doc->ContractEnclosureInfo());
    set(QStringLiteral("Примечание"), doc->Rem());
    set(QStringLiteral("Получил"), employee(doc->MolTgtID(), doc->MolTgt()));
    set(QStringLiteral("Сдал"), employee(doc->MolSrcID(), doc->MolSrc()));
    set(QStringLiteral("Получатель"), doc->OrgRecName());
    set(QStringLiteral("Поставщик"), doc->OrgSupName());
    // The lines are only looked at.
    SetViewOnly(true);
    ListController().LoadList();
    SetCxGridReadOnly(true);
    PaintOddRows();
}

// Each class is looked up by name on its own, so a repeated call adds only what is still absent
// from the registry.
void RegisterPrimaryForms()
{
    if (!FindFormClass(TFormPrimaryDoc::Class().ClassName()))
        RegisterFormClass(TFormPrimaryDoc::Class(), JournalCaption);
    if (!FindFormClass(TFormPrimaryDocGridDlg::Class().ClassName()))
        RegisterFormClass(TFormPrimaryDocGridDlg::Class(), CardCaption);
}
