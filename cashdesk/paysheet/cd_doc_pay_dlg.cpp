/*
 * Runs a sheet that shows one payable item in its head and the money documents paying it in a
 * grid. OpenEditing loads the item's money process and takes the document class from it before the
 * list is loaded, because LoadDocuments needs both. Dataset hooks drive the rows: OnNewRecord
 * fills a document through InitNewRow, and BeforePost stores it through PostRow and AllocateRow. A
 * post that fails or is taken back is undone in the database, and RestoreRow puts the object back.
 * A deletion first passes through ReleaseRow, which clears the document's link to the item.
 */
#include "paysheet/cd_doc_pay_dlg.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "fw_pdlist.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "processes/fin_process.h"
#include "shell_session.h"
#include "txt/fw_pd_txt.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString SheetCaption = QStringLiteral("Расчетный лист");
constexpr int SheetCurrencyBook = 6009;

// An unset reference gives a null identifier, so copying it to a document clears the field there
// instead of failing.
TObjectID SheetRefId(TPDObject *object)
{
    return object ? object->GetID() : TObjectID();
}

// Paths such as MolSrc.Name pass through references that may be unset. Without the catch, one
// missing reference would stop ShowItem before it filled the remaining editors.
QString SheetPathText(TPDObject *object, const QString &path)
{
    if (!object)
        return QString();
    try {
        return GetPropValueByPath(object, path).toString();
    } catch (const Exception &) {
        // A reference the item does not hold shows nothing.
        return QString();
    }
}

} // namespace

const QString TFormFinDocPayDlg::NegativeCashQuestion =
    QStringLiteral("Остаток в кассе отрицательный!\rВернуться к редактированю?");

class TFormFinDocPayDlg::TBehaviour : public TFormBehaviour<TFormFinDocPayDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The grid shows the documents paying the item.
    void LoadList() override { Owner().LoadDocuments(); }
    // The base goes first: if it throws, the document keeps its link to the item. The cast also
    // skips a null object.
    void BeforeDeleteObject(TPDObject *object) override
    {
        TListBehaviour::BeforeDeleteObject(object);
        if (auto *doc = dynamic_cast<TpdFinMoneyDoc2 *>(object))
            Owner().ReleaseRow(doc);
    }
};

TFormFinDocPayDlg::TFormFinDocPayDlg(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    setWindowTitle(SheetCaption);
    // This class is a starting value. OpenEditing replaces it with the document class named by the
    // item's process.
    ListController().SetObjectClass(&TpdFinMoneyDoc2::Class());
    ListController().SetListClass(&TpdFinMoneyDoc2List::Class());

    auto *head = new QHBoxLayout(PanelHead());
    auto *people = new QFormLayout;
    head->addLayout(people, 1);
    // Each row goes through AddHeadEdit, which records the editor with its path. ShowItem fills
    // the head from that record, so an editor added in another way would stay empty.
    const auto addRow = [&](QFormLayout *layout, const char *name, const char *caption, const char *path) {
        layout->addRow(QString::fromUtf8(caption), AddHeadEdit(QString::fromLatin1(name), QString::fromLatin1(path)));
    };
    addRow(people, "edMolSrc", "Сотрудник", "MolSrc.Name");
    addRow(people, "edMolTgt", "Кассир", "MolTgt.Name");
    addRow(people, "edOrg", "Контрагент", "Org.Name");
    addRow(people, "edCurrency", "Валюта", "Currency.Kod");
    auto *sums = new QGroupBox(QStringLiteral("Суммы по документу"), PanelHead());
    sums->setObjectName(QStringLiteral("gbSums"));
    auto *sumsLayout = new QFormLayout(sums);
    addRow(sumsLayout, "edPSumMoneyAll", "Начислено", "PSumMoneyAll");
    head->addWidget(sums);

    // The static captions beside the grid, with the item's message under them.
    auto *side = new QWidget(GridPanel());
    side->setObjectName(QStringLiteral("pnSide"));
    auto *sideLayout = new QVBoxLayout(side);
    for (const char *caption : {"Задолженность по оплате", "Сальдо"})
        sideLayout->addWidget(new QLabel(QString::fromUtf8(caption), side));
    m_message = new QLabel(side);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    sideLayout->addWidget(m_message);
    sideLayout->addStretch(1);
    if (auto *beside = qobject_cast<QSplitter *>(GridPanel()))
        beside->addWidget(side);

    TPDListDataset *rows = ListController().Dataset();
    DeclareListFields(rows, &TpdFinMoneyDoc2::staticMetaObject, {QStringLiteral("Currency.Kod")});
    AddDesignedColumn(QStringLiteral("Дата"), QStringLiteral("Dat"));
    m_currencyColumn = AddDesignedColumn(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"));
    PickOnGridButton(this, m_currencyColumn, SheetCurrencyBook, QStringLiteral("CurrencyId"),
                     QStringLiteral("Currency.Kod;Course;PSum"));
    m_typeOplColumn = AddDesignedColumn(QStringLiteral("Тип оплаты"), QStringLiteral("TypeOpl"));
    {
        // Column is copied into a local variable here, so the changes take effect when
        // UpdateColumn writes them back.
        TGridColumn column = Grid()->Column(m_typeOplColumn);
        column.Kind = TGridColumnKind::Lookup;
        // The position in the list is the stored value: касса is 0, банк 1, зачет 2. AllocateRow
        // tests for 0 to recognise cash, so the order must not change.
        int index = 0;
        for (const char *name : {"касса", "банк", "зачет"})
            column.Items << TGridLookupItem{index++, QString::fromUtf8(name)};
        Grid()->UpdateColumn(m_typeOplColumn, column);
    }
    AddDesignedColumn(QStringLiteral("Курс"), QStringLiteral("Course"));
    AddDesignedColumn(QStringLiteral("Сумма"), QStringLiteral("Psum"));

    // The lambda captures the earlier handler before the assignment replaces it, so the base's own
    // work still runs, and runs first.
    rows->OnNewRecord = [this, previous = rows->OnNewRecord](TDataSet *data) {
        if (previous)
            previous(data);
        if (TpdFinMoneyDoc2 *doc = CurrentDoc())
            InitNewRow(doc);
    };
    // PostRow runs inside this hook, so an exception from it, the silent abort included, leaves
    // the hook before the dataset posts the row.
    rows->BeforePost = [this, previous = rows->BeforePost](TDataSet *data) {
        if (previous)
            previous(data);
        if (TpdFinMoneyDoc2 *doc = CurrentDoc())
            PostRow(doc);
    };
}

TFormFinDocPayDlg::~TFormFinDocPayDlg()
{
    // The rows' list goes before the dataset that shows it.
    Guarded([this] {
        // The list belongs to this class and the dataset to the base's controller, which outlives
        // it. Closing and detaching first keeps the dataset from pointing at freed rows.
        TPDListDataset *rows = ListController().Dataset();
        rows->Close();
        rows->SetPDList(nullptr);
    });
    m_docs.reset();
}

std::unique_ptr<TListBehaviour> TFormFinDocPayDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QLineEdit *TFormFinDocPayDlg::AddHeadEdit(const QString &name, const QString &path)
{
    auto *editor = new QLineEdit(PanelHead());
    editor->setObjectName(name);
    editor->setReadOnly(true);
    m_headEdits << qMakePair(editor, path);
    return editor;
}

QLineEdit *TFormFinDocPayDlg::HeadEdit(const QString &name) const
{
    for (const auto &[editor, path] : m_headEdits)
        if (editor->objectName() == name)
            return editor;
    return nullptr;
}

// EditsObjectItself returns true, so the working copy here is the item itself and not a clone. The
// result is null when there is no object or it is of another class.
TpdFinMoneyDocPay *TFormFinDocPayDlg::Item() const
{
    return dynamic_cast<TpdFinMoneyDocPay *>(WorkingCopy());
}

TpdFinMoneyDoc2 *TFormFinDocPayDlg::CurrentDoc() const
{
    return dynamic_cast<TpdFinMoneyDoc2 *>(ListController().CurrentObject());
}

void TFormFinDocPayDlg::ShowItem()
{
    TpdFinMoneyDocPay *item = Item();
    for (const auto &[editor, path] : m_headEdits) {
        // The sum is read from its getter and formatted as a number; the other paths are shown as
        // plain text. Without an item every editor is cleared.
        if (path == QLatin1String("PSumMoneyAll"))
            editor->setText(item ? FloatToStrG(item->GetPSumMoneyAll()) : QString());
        else
            editor->setText(SheetPathText(item, path));
    }
}

void TFormFinDocPayDlg::OpenEditing()
{
    TFormBaseDBGridDlg::OpenEditing();
    TpdFinMoneyDocPay *item = Item();
    if (!item)
        return;
    TDMSession *session = GetSession();
    m_process = MakeOwned(TFWObject::Create<TpdFinProcessIn>(session));
    const TObjectID processId = item->GetMoneyProcessID();
    // A null identifier skips the load, so the check below catches both an item without a process
    // and a process that was not found.
    if (!processId.isNull())
        m_process->Load(processId);
    if (!m_process->HasID())
        throw Exception(QStringLiteral("Не найден бизнес процесс денежных документов"));
    m_docClass = FindPDClass(m_process->PDSClass());
    // The process names its document class as text. It must descend from TpdFinMoneyDoc2, since
    // the columns, the casts and the row methods work on that type.
    if (!m_docClass || !m_docClass->MetaObject()->inherits(&TpdFinMoneyDoc2::staticMetaObject))
        throw Exception(QStringLiteral("Класс ") + m_process->PDSClass() + QStringLiteral(" не найден"));
    // The class has to be set before LoadList, which leads to LoadDocuments.
    ListController().SetObjectClass(m_docClass);
    ListController().LoadList();
    const QString message = item->GetExtraMesage();
    // The item's message appears only when the form was opened with parameter 1 and the text is
    // not empty.
    const bool showMessage = GetParamValue().toInt() == 1 && !message.isEmpty();
    m_message->setText(showMessage ? message : QString());
    m_message->setVisible(showMessage);
    ShowItem();
}

void TFormFinDocPayDlg::LoadDocuments()
{
    TPDListDataset *rows = ListController().Dataset();
    // The dataset lets go of the old list before it is freed. If the method then returns early,
    // the grid stays closed and empty.
    rows->Close();
    rows->SetPDList(nullptr);
    m_docs.reset();
    TpdFinMoneyDocPay *item = Item();
    // OpenEditing sets m_docClass after loading m_process, so testing the class also covers the
    // process used below.
    if (!item || !m_docClass)
        return;
    m_docs = MakeOwned(TpdFinMoneyDoc2List::CreateByDocIDPayOrParent(GetSession(), *m_docClass, true, item->GetID(),
                                                                     m_process->GetID()));
    rows->SetPDList(m_docs.get());
    rows->Open();
}

void TFormFinDocPayDlg::InitNewRow(TpdFinMoneyDoc2 *doc)
{
    TpdFinMoneyDocPay *item = Item();
    if (!item || !m_process)
        return;
    // The number comes from the process's sequence: the process goes in first.
    doc->SetFlowProcessInID(m_process->GetID());
    doc->SetNum(doc->GetNextNumber());
    doc->SetDat(GetDateWork());
    doc->SetProcessStatusID(FlowStatus::InWork);
    // For an item marked OnlyMol this method leaves the document's organisation alone.
    if (!item->GetOnlyMol())
        doc->SetOrgId(SheetRefId(item->GetOrg()));
    doc->SetCurrencyId(SheetRefId(item->GetCurrency()));
    doc->SetMolTgtId(SheetRefId(item->GetMolTgt()));
    // The employee alone: his department must not bring its organisation.
    doc->SetLoading(true);
    doc->SetMolSrcId(SheetRefId(item->GetMolSrc()));
    doc->SetLoading(false);
    doc->SetTypeOpl(item->GetTypeOpl());
    doc->SetDistrib(QStringLiteral("T"));
}

void TFormFinDocPayDlg::PostRow(TpdFinMoneyDoc2 *doc)
{
    if (!Item())
        return;
    // What the row was before the post: given back when the user goes back.
    TFWPtr<TPDObject> before(doc->Clone());
    // The identifier is kept apart from the clone because RestoreRow loads the stored document by
    // it and then sets it again.
    const TObjectID id = doc->GetID();
    // The row's saving and everything the post stores after it are one step:
    // leaving it undone rolls the database back to where the post began, and
    // the row is given back as it was.
    bool goBack = false;
    try {
        // The scope ends with the try block, before the catch body or the goBack branch runs.
        // Without Done the database is therefore already rolled back when RestoreRow reads the
        // document again.
        TSaveScope scope(GetSession());
        doc->Save();
        goBack = AllocateRow(doc);
        if (!goBack)
            scope.Done();
    } catch (...) {
        Guarded([&] { RestoreRow(doc, before.get(), id); });
        throw;
    }
    // Abort leaves the method here, so a row taken back neither marks the sheet modified nor sets
    // DialogSaved.
    if (goBack) {
        RestoreRow(doc, before.get(), id);
        Abort();
    }
    if (TParamsEdit *edit = EditParams())
        edit->DialogSaved = true;
    MarkModified();
}

// Runs inside PostRow's save scope, so its several saves stand or fall together. The steps depend
// on their order: the link to the item is cleared first and set again after the close.
bool TFormFinDocPayDlg::AllocateRow(TpdFinMoneyDoc2 *doc)
{
    TpdFinMoneyDocPay *item = Item();
    // 1. The document lets go of the item while it is rebuilt.
    doc->SetDocIDPay(TObjectID());
    doc->Open();
    doc->SetOrgSobstvID(SheetRefId(item->GetOrgSobstv()));
    doc->Save();

    // 2. One line from the item.
    doc->GetLines()->DeleteAllAndSave();
    // The old lines were just deleted, so posting a stored row again rebuilds its single line
    // instead of adding a second one.
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->InitNew();
    line->SetDocId(doc->GetID());
    line->SetCurrencyId(doc->CurrencyId());
    line->SetOrgId(doc->OrgId());
    line->SetTypeOpl(doc->TypeOpl());
    line->SetLoading(true);
    // The line first took the document's currency and now takes the item's, with the item's
    // course. The loading flag holds back what the setters would otherwise bring along, as with
    // the employee in InitNewRow.
    line->SetCurrencyId(SheetRefId(item->GetCurrency()));
    line->SetCourse(item->GetCourse());
    line->SetLoading(false);

    // 3. The article, the debt's sum, then the payment on the item's side.
    line->SetFinArticleID(item->GetFinArticleID());
    line->FillSumFromMoneyControl();
    // The row's sum goes to one side of the line: out when UseMoneyDocIn is true, in otherwise.
    if (item->UseMoneyDocIn())
        line->SetPsumOut(doc->Psum());
    else
        line->SetPsumIn(doc->Psum());

    // 4, 5. The debt record of the line.
    if (TpdMoneyControl *debt = line->StoredMoneyControlId().isNull() ? nullptr : line->MoneyControl()) {
        // The line carries the item's currency by now, so this compares it with the currency paid
        // in. If they differ, the debt notes the payment as sum and course: 250 at a course of 30
        // gives "250/30".
        if (line->CurrencyId() != doc->CurrencyId())
            debt->SetInfo(FloatToStrG(doc->Psum()) + QLatin1Char('/') + FloatToStrG(doc->Course()));
        debt->SetTypeOpl(line->TypeOpl());
        // The parent is the debt record whose IdAccount is the item. When none is found, the debt
        // keeps the parent it had.
        TFWPtr<TpdMoneyControl> parent(TPDObject::CreateByFilterValues<TpdMoneyControl>(
            GetSession(), QStringLiteral("IdAccount"), {IDValue(item->GetID())}));
        if (parent->HasID())
            debt->SetParentID(parent->GetID());
        debt->SetX(item->GetDirection());
        debt->Save();
    }

    // 6, 7. The line, the totals, the close.
    line->Save();
    doc->RecalcTotals();
    doc->UpdatePsumDoc();
    // A close procedure that stops the close stops the post.
    if (!doc->Close())
        Abort();

    // 8. The remark and the item's identifier.
    doc->SetRem(item->GetMoneyDocInfo(doc));
    // The link cleared in step 1 returns once the document is closed, and the save below stores it
    // together with the remark.
    doc->SetDocIDPay(item->GetID());
    doc->Save();
    line->Save();

    // 9. Cash below zero: the user may go back to the row.
    if (line->TypeOpl() != 0)
        return false;
    // The rest is computed after the close and the saves, so the document is already stored when
    // the cash is checked.
    doc->SetSumInKassa(doc->CalcCashRest());
    // Rounding to five decimals keeps floating-point noise from raising the question: a rest of
    // -0.000004 rounds to zero and passes, while -0.00002 stays negative and asks.
    if (std::round(doc->SumInKassa() * 1e5) / 1e5 >= 0)
        return false;
    return FormAsk(QStringLiteral("Внимание"), NegativeCashQuestion, TMsgKind::Warning, mbYes | mbNo) == mrYes;
}

void TFormFinDocPayDlg::RestoreRow(TpdFinMoneyDoc2 *doc, TPDObject *before, TObjectID id)
{
    // The stored state (none for a new row) with its lines, then the user's
    // values of the row over it.
    doc->Load(id);
    // A row that was never stored has nothing to load, so its identifier is set explicitly.
    doc->SetID(id);
    doc->SetLoading(true);
    doc->Assign(before);
    doc->SetLoading(false);
    // The object again holds values that differ from the stored ones, so it is marked as changed
    // for the next post.
    doc->SetModified(true);
}

void TFormFinDocPayDlg::ReleaseRow(TpdFinMoneyDoc2 *doc)
{
    // The cleared link is saved before the document is re-opened, so the database no longer ties
    // it to the item when the deletion goes on.
    doc->SetDocIDPay(TObjectID());
    doc->Save();
    doc->Open();
}

void RegisterFinDocPayDlg()
{
    // The lookup by class name makes a repeated call do nothing.
    if (!FindDialogForm(TFormFinDocPayDlg::Class().ClassName(), true))
        RegisterDialogForm(TFormFinDocPayDlg::Class(), SheetCaption);
}
