/*
 * Builds the dialogs that receive packs of blanks: a document head of edits above a grid of packs.
 * One base form creates the controls and handlers, and six small subclasses choose the shown rows,
 * the required edits and the balance columns. OpenEditing puts defaults into a new document and
 * copies it to the head; the edits then write back as the user leaves them. A change of currency
 * travels through the text of edKurs to the document and its packs. The head is locked while packs
 * exist, and ApplyChanges posts, checks and saves the document before the packs.
 */
#include "doc_forms/bso_in_forms.h"

#include "docs/bso_doc.h"
#include "fw_variant.h"
#include "doc_forms/bso_invoice_form.h"
#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "packs/bso_obj.h"
#include "rates/ref_rates.h"
#include "report/flow_report_forms.h"
#include "shell_session.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

namespace {

constexpr int InOrgBookNum = 6001;
constexpr int InCurrencyBookNum = 6024;
const QString InMoneyFormat = QStringLiteral("#,###.##");
const QString InHeadIncomplete = QStringLiteral("Не заполнена шапка документа!");

void InErrorBox(const QString &text)
{
    FormMessage(QStringLiteral("Ошибка"), text, TMsgKind::Error);
}

// Fifteen significant digits keep binary noise out of the text, so 27.5 gives "27.5" and 1 gives
// "1". ApplyCurrencyID compares this text with the edit's, so both must come from here.
QString InRateText(double kurs)
{
    return QString::number(kurs, 'g', 15);
}

// Keys of the grid the dialog takes before the grid does.
class InTGridKeys : public QObject
{
public:
    // The filter is a child of the table it watches and is deleted with it, so the form keeps no
    // pointer to it.
    InTGridKeys(TFormInDetails *form, QObject *table) : QObject(table), m_form(form)
    {
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        // The focus event is handled and still passed on, as the method returns false for it.
        if (event->type() == QEvent::FocusIn) {
            Guarded([this] { m_form->DBGridEnter(); });
        } else if (event->type() == QEvent::KeyPress) {
            // Returning true swallows Insert and Delete in view mode before the table can add or
            // remove a row. Other keys, and these two in the other modes, go through.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && m_form->GetEditMode() == emView)
                return true;
        }
        return false;
    }

private:
    TFormInDetails *m_form;
};

} // namespace

// --- TFormInDetails ---

TFormInDetails::TFormInDetails(QWidget *owner) : TFormBaseGridDetails(owner)
{
    setWindowTitle(QStringLiteral("Поступление БСО"));
    ListController().SetObjectClass(&TpdBSOObj::Class());
    ListController().SetListClass(&TpdBSOObjList::Class());

    auto *head = new QHBoxLayout(PanelHead());
    auto *numbers = new QFormLayout;
    head->addLayout(numbers);
    EdNumIn = new QLineEdit(PanelHead());
    EdNumIn->setObjectName(QStringLiteral("EdNumIn"));
    edDatIn = new TBsoDateEdit(QStringLiteral("edDatIn"), PanelHead());
    edNumReg = new QLineEdit(PanelHead());
    edNumReg->setObjectName(QStringLiteral("edNumReg"));
    edDatReg = new TBsoDateEdit(QStringLiteral("edDatReg"), PanelHead());
    // addRow with a caption text creates the label itself and makes the edit its buddy. ShowHead
    // relies on that link to find the label again.
    numbers->addRow(QStringLiteral("Вх. №"), EdNumIn);
    numbers->addRow(QStringLiteral("Вх. дата"), edDatIn);
    numbers->addRow(QStringLiteral("Внутр. №"), edNumReg);
    numbers->addRow(QStringLiteral("Внутр. дата"), edDatReg);

    auto *names = new QFormLayout;
    head->addLayout(names);
    edpNameIn = new TBsoNameEdit(QStringLiteral("edpNameIn"), PanelHead());
    lbNameIn = new QLabel(QStringLiteral("Поставщик"), PanelHead());
    lbNameIn->setObjectName(QStringLiteral("lbNameIn"));
    names->addRow(lbNameIn, edpNameIn);
    edpCurrencyKod = new TBsoNameEdit(QStringLiteral("edpCurrencyKod"), PanelHead());
    edKurs = new QLineEdit(PanelHead());
    edKurs->setObjectName(QStringLiteral("edKurs"));
    edKurs->setReadOnly(true);
    SetInfoColour(edKurs, true);
    names->addRow(QStringLiteral("Валюта"), edpCurrencyKod);
    names->addRow(QStringLiteral("Курс"), edKurs);

    // The edits are passed as references to the member pointers, so the call itself fills in
    // edpPdrTgtName and the others. The box is returned for ShowHead to show or hide the pair as a
    // whole.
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

    btPrint = new QPushButton(QStringLiteral("Печать"), ButtonPanel());
    btPrint->setObjectName(QStringLiteral("btPrint"));
    // Hidden for the base form; a subclass that prints shows it in its constructor.
    btPrint->setVisible(false);
    if (auto *buttons = ButtonPanel()->layout())
        buttons->addWidget(btPrint);
    connect(btPrint, &QPushButton::clicked, this, [this] { Guarded([this] { btPrintClick(); }); });

    // The document and the lock are given as functions because they are asked for at the time of a
    // pick, while the constructor has no document yet. Connect wires the edits, so their pointers
    // must be set before it.
    People.PdrTgt = edpPdrTgtName;
    People.MolTgt = edpMolTgtName;
    People.PdrSrc = edpPdrSrcName;
    People.MolSrc = edpMolSrcName;
    People.Doc = [this] { return static_cast<TpdBSODoc *>(GetDocument()); };
    People.Locked = [this] { return HeadReadOnly(); };
    People.Changed = [this] { MarkModified(); };
    People.Connect();

    connect(EdNumIn, &QLineEdit::editingFinished, this, [this] { Guarded([this] { EdNumInValidate(); }); });
    connect(edNumReg, &QLineEdit::editingFinished, this, [this] { Guarded([this] { edNumRegValidate(); }); });
    connect(edDatIn, &QLineEdit::editingFinished, this, [this] { Guarded([this] { edDatInExit(); }); });
    connect(edDatReg, &QLineEdit::editingFinished, this, [this] { Guarded([this] { edDatRegExit(); }); });
    // The rate edit is read-only, so its text changes by setText, which raises textChanged but not
    // editingFinished. The m_filling test keeps FillHead from pushing the rate it is just showing
    // back into the packs.
    connect(edKurs, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            Guarded([this] { edKursChange(); });
    });
    edpNameIn->OnPick = [this] { edpNameInButtonClick(); };
    edpNameIn->OnClear = [this] {
        GetDocument()->SetOrgID(TObjectID());
        MarkModified();
    };
    edpCurrencyKod->OnPick = [this] { edpCurrencyKodButtonClick(); };
    edpCurrencyKod->OnClear = [this] { GetDocument()->SetCurrencyID(TObjectID()); };
    // Entering an empty currency asks for one.
    edpCurrencyKod->OnEnter = [this] {
        // Filling the head must not open the book, and neither must a focus that arrives before
        // there is a document.
        if (!m_filling && !HeadReadOnly() && edpCurrencyKod->text().trimmed().isEmpty() && GetDocument())
            PickCurrency();
    };
    connect(edpCurrencyKod, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { edpCurrencyKodValidate(); }); });

    BuildGrid();
    new InTGridKeys(this, Grid()->Table());
}

// Creates the columns from one table of settings, then hooks the dataset's events. The column
// order on screen is the order of the rows in specs.
void TFormInDetails::BuildGrid()
{
    TGridView *grid = Grid();
    grid->SetShowFooter(true);
    struct Spec
    {
        const char *caption;
        const char *field;
        bool readOnly;
        bool info;
        bool sum;
        bool tab;
    };
    // Captions keep their trailing blanks: the user's saved layouts match them.
    const Spec specs[] = {
        {"Тип бланков", "BSOTypeCodeSim", false, false, false, true},
        {"Код а/к", "KodAvia", false, false, false, false},
        {"Начальный номер", "StartNum", false, false, false, true},
        {"Количество", "PCount", false, false, true, true},
        {"Конечный номер", "EndNum", true, true, false, true},
        {"Цена в валюте ", "PCostCur", false, false, false, true},
        {"Цена в НДЕ ", "PCostNde", true, true, false, false},
        {"Сумма в валюте ", "PSumCur", true, false, true, true},
        {"Сумма в НДE ", "PSumNde", true, false, true, true},
        {"НДС %", "Nds", true, false, false, true},
        {"Сумма НДС в валюте", "PSumNdsCur", true, false, true, true},
        {"Сумма НДС в НДЕ", "PSumNdsNde", true, false, true, true},
        {"Сумма в валюте с НДС", "PSumWithNdsCur", true, false, true, true},
        {"Сумма в НДЕ с НДС", "PSumWithNdsNde", true, false, true, true},
    };
    for (const Spec &spec : specs) {
        const int column = AddDesignedColumn(QString::fromUtf8(spec.caption), QString::fromLatin1(spec.field));
        // The settings are changed in a local TGridColumn and reach the grid with UpdateColumn
        // below; a change made after that call would be lost.
        TGridColumn value = grid->Column(column);
        const QString field = value.FieldName;
        // The type gets a button that opens the book, KodAvia keeps the kind AddDesignedColumn
        // gave it, and the remaining columns are numbers.
        if (field == QLatin1String("BSOTypeCodeSim"))
            value.Kind = TGridColumnKind::Button;
        else if (field != QLatin1String("KodAvia"))
            value.Kind = TGridColumnKind::Number;
        // The money pattern groups digits, which would break up a blank number such as 1230000000.
        // StartNum and EndNum therefore stay out of it and get the plain "0" format in BindFields.
        if (field != QLatin1String("BSOTypeCodeSim") && field != QLatin1String("KodAvia") &&
            field != QLatin1String("StartNum") && field != QLatin1String("EndNum"))
            value.Format = InMoneyFormat;
        value.Focusable = spec.tab;
        grid->UpdateColumn(column, value);
        grid->SetColumnReadOnly(column, spec.readOnly, spec.info);
        if (spec.sum)
            grid->SetFooterSummary(column, TGridSummaryKind::Sum, InMoneyFormat);
    }
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == Column(QStringLiteral("BSOTypeCodeSim")) && GetEditMode() != emView)
            Guarded([this] { BsoTypeCodeSimButtonClick(); });
    });

    TPDListDataset *rows = ListController().Dataset();
    // The handler already set is captured before the assignment replaces it and runs first, so its
    // work is kept. AfterDelete and AfterPost below are chained the same way.
    rows->OnNewRecord = [this, previous = rows->OnNewRecord](TDataSet *data) {
        if (previous)
            previous(data);
        // A new pack starts with the document's currency and rate; packs that already exist get
        // theirs from edKursChange.
        if (TpdBSOObj *pack = CurrentPack()) {
            pack->SetCurrencyID(GetDocument()->CurrencyID());
            pack->SetKurs(GetDocument()->Kurs());
        }
    };
    rows->AfterDelete = [this, previous = rows->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        MarkModified();
        // Deleting the last pack frees the head again, the counterpart of the lock set in
        // InsertExecute.
        if (data->IsEmpty())
            SetHeadReadOnly(false);
    };
    rows->AfterPost = [this, previous = rows->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        MarkModified();
    };
}

// Called from the constructors of the balance kinds. It hides the currency and VAT columns and
// lets the focus into PCostNde, where the price is typed there. The m_balance flag makes
// OpenEditing open that column for typing and UpdateNdeColumns keep it shown.
void TFormInDetails::SetupBalanceColumns()
{
    m_balance = true;
    for (const char *field :
         {"PCostCur", "PSumCur", "Nds", "PSumNdsCur", "PSumNdsNde", "PSumWithNdsCur", "PSumWithNdsNde"})
        SetColumnShown(QString::fromLatin1(field), false);
    TGridView *grid = Grid();
    const int cost = Column(QStringLiteral("PCostNde"));
    TGridColumn value = grid->Column(cost);
    value.Focusable = true;
    grid->UpdateColumn(cost, value);
}

int TFormInDetails::Column(const QString &field) const
{
    return Grid()->FindColumn(field);
}

void TFormInDetails::SetColumnShown(const QString &field, bool shown)
{
    const int column = Column(field);
    // A negative index means the grid has no such column, and nothing is done.
    if (column >= 0)
        Grid()->SetColumnVisible(column, shown);
}

// Decides which parts of the head a kind shows. An empty supplierLabel hides edpNameIn; another
// text shows it and becomes the caption of lbNameIn.
void TFormInDetails::ShowHead(bool incoming, const QString &supplierLabel, bool target, bool source, bool currency)
{
    const auto showRow = [](QWidget *edit, bool shown) {
        edit->setVisible(shown);
        // The labels made from caption texts are not kept in members, so they are looked up by
        // their buddy among the children of the edit's parent.
        for (QLabel *label : edit->parentWidget()->findChildren<QLabel *>())
            if (label->buddy() == edit)
                label->setVisible(shown);
    };
    showRow(EdNumIn, incoming);
    showRow(edDatIn, incoming);
    showRow(edpNameIn, !supplierLabel.isEmpty());
    if (!supplierLabel.isEmpty())
        lbNameIn->setText(supplierLabel);
    gbTgt->setVisible(target);
    gbSrc->setVisible(source);
    showRow(edpCurrencyKod, currency);
    showRow(edKurs, currency);
}

class TFormInDetails::TBehaviour : public TFormBehaviour<TFormInDetails, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The grid shows the packs the receipt creates.
    void LoadList() override
    {
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        TpdBSODocIn *doc = Owner().GetDocument();
        // Without a document the dataset stays closed, so code that may run then tests Active()
        // before it looks at the rows.
        if (!doc)
            return;
        rows->SetPDList(doc->VisibleObjects());
        rows->Open();
        Owner().BindFields();
    }
    void InsertRecord(bool copy) override
    {
        // The flag makes no difference here: InsertExecute itself carries the type and KodAvia
        // over from the current pack.
        Q_UNUSED(copy);
        Owner().InsertExecute();
    }
    // The way back to the inherited insertion. InsertRecord leads to InsertExecute, so calling
    // InsertRecord from there would loop without end.
    void BaseInsert() { TListBehaviour::InsertRecord(false); }
};

std::unique_ptr<TListBehaviour> TFormInDetails::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormInDetails::BindFields()
{
    TPDListDataset *rows = ListController().Dataset();
    if (TField *start = rows->FindField(QStringLiteral("StartNum"))) {
        // A typed 123 is padded to 1230000000 and written back. If that raises the change again,
        // the text already has ten characters, equals its padded form, and the handler stops.
        start->OnChange = [](TField *field) {
            // An emptied number stays empty instead of being padded into zeros.
            if (field->IsNull())
                return;
            const QString padded = PadBsoStartNumber(BsoNumberText(field->AsFloat()));
            if (BsoNumberText(field->AsFloat()) != padded)
                field->SetAsFloat(padded.toDouble());
        };
    }
    for (const char *name : {"StartNum", "EndNum"})
        if (TField *field = rows->FindField(QString::fromLatin1(name)))
            field->SetDisplayFormat(QStringLiteral("0"));
}

// Null when there is no working copy or it is of another class. Handlers that can run that early
// must test it; the head's validators count on a document being open.
TpdBSODocIn *TFormInDetails::GetDocument() const
{
    return dynamic_cast<TpdBSODocIn *>(WorkingCopy());
}

// Null when the dataset gives no object or one of another class, so callers test the result before
// using it.
TpdBSOObj *TFormInDetails::CurrentPack() const
{
    return dynamic_cast<TpdBSOObj *>(ListController().Dataset()->GetCurrentObject());
}

// Looks at the texts of the Required edits, not at the identifiers in the document. Blanks alone
// count as empty, and an empty Required list passes.
bool TFormInDetails::ValidateInput()
{
    for (QLineEdit *edit : Required)
        if (edit->text().trimmed().isEmpty())
            return false;
    return true;
}

void TFormInDetails::SetHeadReadOnly(bool readOnly)
{
    TFormBaseGridDetails::SetHeadReadOnly(readOnly);
    // The rate is only ever shown.
    edKurs->setReadOnly(true);
    SetInfoColour(edKurs, true);
}

// The order matters: the base call comes first, the packs are loaded, a new document gets its
// defaults, and only then does FillHead copy the document to the edits. The lock comes last
// because it depends on the loaded rows.
void TFormInDetails::OpenEditing()
{
    TFormBaseGridDetails::OpenEditing();
    TpdBSODocIn *doc = GetDocument();
    if (!doc)
        return;
    People.Session = GetSession();
    ListController().LoadList();
    if (GetEditMode() == emAdd) {
        const TDateTime today = GetDateWork();
        if (Kind() == 1 || Kind() == 2)
            doc->SetDatIn(today);
        doc->SetDatReg(today);
        doc->SetNumReg(doc->TakeNextNumReg());
        doc->SetCurrencyID(GetCurrencyId());
        // The own currency has the rate 1, the same value PickCurrency and edpCurrencyKodValidate
        // give it.
        doc->SetKurs(1);
        if (Kind() != 4 && Kind() != 6)
            TakeUserMol(GetSession(), doc, true);
    }
    if (GetEditMode() == emView) {
        for (QLineEdit *edit : {EdNumIn, edNumReg}) {
            edit->setReadOnly(true);
            SetInfoColour(edit, true);
        }
    }
    FillHead();
    UpdateNdeColumns();
    // BuildGrid made PCostNde read-only with the information colour. The balance kinds take the
    // price there, so both are switched off here, where the edit mode is known.
    if (m_balance && GetEditMode() != emView) {
        const int cost = Column(QStringLiteral("PCostNde"));
        Grid()->SetColumnReadOnly(cost, false, false);
    }
    TDataSet *rows = ListController().Dataset();
    // A document that already has packs opens with its head locked; an empty one leaves it open.
    SetHeadReadOnly(rows->Active() && !rows->IsEmpty());
}

void TFormInDetails::FillHead()
{
    TpdBSODocIn *doc = GetDocument();
    m_filling = true;
    // While m_filling is set, the texts put in below neither reach the packs through edKursChange
    // nor start a currency look-up. The guard resets the flag even if a getter throws; a flag left
    // on would silence those handlers for good.
    const auto done = qScopeGuard([this] { m_filling = false; });
    EdNumIn->setText(doc->NumIn());
    edNumReg->setText(QString::number(doc->NumReg()));
    People.Fill();
    edpCurrencyKod->setText(doc->CurrencyKod());
    edpNameIn->setText(doc->NameIn());
    edDatIn->SetDate(doc->DatIn());
    edDatReg->SetDate(doc->DatReg());
    edKurs->setText(InRateText(doc->Kurs()));
}

// Outside the balance kinds the NDE columns appear when the document's currency differs from
// GetCurrencyId(). edKursChange ends with this call, so the columns follow a new currency.
void TFormInDetails::UpdateNdeColumns()
{
    const bool foreign = GetDocument()->CurrencyID() != GetCurrencyId();
    if (m_balance) {
        // Prices are typed in the national currency, its sum always shown.
        SetColumnShown(QStringLiteral("PSumNde"), true);
        SetColumnShown(QStringLiteral("PCostNde"), true);
        return;
    }
    for (const char *field : {"PSumNde", "PSumNdsNde", "PSumWithNdsNde"})
        SetColumnShown(QString::fromLatin1(field), foreign);
    SetColumnShown(QStringLiteral("PCostNde"), foreign);
}

// --- head ---

void TFormInDetails::EdNumInValidate()
{
    GetDocument()->SetNumIn(EdNumIn->text());
}

bool TFormInDetails::edNumRegValidate()
{
    return ApplyNumRegText(GetDocument(), edNumReg->text());
}

// A text that does not read as a date is reported, and the document keeps its earlier date while
// the edit keeps the text. edDatRegExit works the same way.
void TFormInDetails::edDatInExit()
{
    TDateTime date;
    if (!edDatIn->ReadDate(date)) {
        InErrorBox(QStringLiteral("Неверная дата"));
        return;
    }
    GetDocument()->SetDatIn(date);
}

void TFormInDetails::edDatRegExit()
{
    TDateTime date;
    if (!edDatReg->ReadDate(date)) {
        InErrorBox(QStringLiteral("Неверная дата"));
        return;
    }
    GetDocument()->SetDatReg(date);
}

void TFormInDetails::edpNameInButtonClick()
{
    if (HeadReadOnly())
        return;
    TpdBSODocIn *doc = GetDocument();
    QVariant answer;
    if (!PickFromBook(GetSession(), InOrgBookNum, QStringLiteral("name;id"),
                      QVariantList{edpNameIn->text(), IDToStr(doc->OrgID())}, answer))
        return;
    // The answer's parts follow the key fields "name;id", so index 1 is the identifier. The name
    // shown is then read back from the document, not taken from the answer.
    doc->SetOrgID(StrToID(Variant::ToString(KeyPart(answer, 1))));
    edpNameIn->setText(doc->OrgName());
    TBsoPeople::FocusNext(edpNameIn);
    MarkModified();
}

void TFormInDetails::edpCurrencyKodButtonClick()
{
    if (HeadReadOnly())
        return;
    PickCurrency();
}

// Does not look at the head lock itself. The button, the focus handler and edpCurrencyKodValidate
// each check it before calling, and a new caller must do the same.
void TFormInDetails::PickCurrency()
{
    TpdBSODocIn *doc = GetDocument();
    QVariant answer;
    if (!PickFromBook(GetSession(), InCurrencyBookNum, QStringLiteral("kod; id"),
                      QVariantList{edpCurrencyKod->text(), IDToStr(doc->CurrencyID())}, answer))
        return;
    const QString kod = Variant::ToString(KeyPart(answer, 0));
    const TObjectID id = StrToID(Variant::ToString(KeyPart(answer, 1)));
    double kurs = 1;
    if (id != GetCurrencyId()) {
        // The rate is looked up for the date now in the edit; if that text is no date, the
        // document's registration date is used.
        TDateTime date;
        if (!edDatReg->ReadDate(date))
            date = doc->DatReg();
        TFWPtr<TpdCurrencyKursList> rates(TpdCurrencyKursList::CreateLastOnDate(GetSession(), date));
        // A currency missing from the list for that date ends up with the rate 0; the first entry
        // with the same code wins.
        kurs = 0;
        for (int i = 0; i < rates->GetCount(); ++i)
            if (rates->Item(i)->CurrencyKod() == kod) {
                kurs = rates->Item(i)->Kurs();
                break;
            }
    }
    ApplyCurrencyID(id, kod, kurs);
}

void TFormInDetails::ApplyCurrencyID(TObjectID id, const QString &kod, double kurs)
{
    // The currency must be in the document before the rate text changes, because edKursChange
    // reads it from there and hands it to the packs.
    GetDocument()->SetCurrencyID(id);
    edpCurrencyKod->setText(kod);
    // The rate's change gives every pack the currency and rate.
    const QString text = InRateText(kurs);
    // setText with an equal text raises no signal. Going from 1 to 27.5 fires textChanged, but
    // between two currencies that both have the rate 1 the text stays "1", and the packs would
    // keep the old currency without the direct call.
    if (edKurs->text() == text)
        edKursChange();
    else
        edKurs->setText(text);
    MarkModified();
}

void TFormInDetails::edpCurrencyKodValidate()
{
    if (HeadReadOnly() || m_filling)
        return;
    const QString typed = edpCurrencyKod->text().trimmed().toUpper();
    // Leaving the edit unchanged must not look the rate up again. The test for an empty text is
    // needed because a cleared currency may have an empty code too, and that case should ask for a
    // currency.
    if (typed == GetDocument()->CurrencyKod() && !typed.isEmpty())
        return;
    if (typed.isEmpty()) {
        PickCurrency();
        return;
    }
    TDateTime date;
    if (!edDatReg->ReadDate(date))
        date = GetDocument()->DatReg();
    TFWPtr<TpdCurrencyKursList> rates(TpdCurrencyKursList::CreateLastOnDate(GetSession(), date));
    for (int i = 0; i < rates->GetCount(); ++i) {
        TpdCurrencyKurs *rate = rates->Item(i);
        if (rate->CurrencyKod().compare(typed, Qt::CaseInsensitive) != 0)
            continue;
        // The own currency gets 1 whatever rate the list holds for it.
        if (rate->CurrencyID() == GetCurrencyId())
            ApplyCurrencyID(GetCurrencyId(), typed, 1);
        else
            ApplyCurrencyID(rate->CurrencyID(), typed, rate->Kurs());
        return;
    }
    // A code that is not among the rates for that date, be it the own currency's, is left to the
    // user to pick from the book.
    PickCurrency();
}

// The one place where a rate passes from the head to the document, the packs and the columns. A
// text that is no number counts as 0.
void TFormInDetails::edKursChange()
{
    TpdBSODocIn *doc = GetDocument();
    bool ok = false;
    const double kurs = edKurs->text().toDouble(&ok);
    doc->SetKurs(ok ? kurs : 0);
    TPDListDataset *rows = ListController().Dataset();
    if (rows->PDList()) {
        // A row still being edited is posted first, so that its values are in the pack before the
        // currency is applied and the refresh below closes the dataset.
        if (rows->IsEditing())
            rows->Post();
        // The cast holds because LoadList gives the dataset the document's own list of packs.
        static_cast<TpdBSOObjList *>(rows->PDList())->ApplyCurrency(doc->Currency(), doc->Kurs());
        if (isVisible())
            refreshExecute();
    }
    UpdateNdeColumns();
}

// --- packs ---

void TFormInDetails::InsertExecute()
{
    if (GetEditMode() == emView)
        return;
    if (!ValidateInput()) {
        InErrorBox(InHeadIncomplete);
        return;
    }
    TPDListDataset *rows = ListController().Dataset();
    QVariant type;
    QString kodAvia;
    // The state and the current pack are read before the insertion, since afterwards the current
    // pack is the new one.
    const bool had = rows->Active() && !rows->IsEmpty();
    if (had) {
        if (TpdBSOObj *pack = CurrentPack()) {
            type = IDToStr(pack->BSOTypeID());
            kodAvia = pack->KodAvia();
        }
    }
    static_cast<TBehaviour &>(ListController().Behaviour()).BaseInsert();
    // The base command adds nothing where the grid shows other data.
    if (rows->Active() && !rows->IsEditing())
        rows->Append();
    // One earlier pack and the new one make at least two records, so a lower count means there is
    // nothing to copy into. The values are set on the object and not through the fields, hence the
    // explicit repaint.
    if (had && rows->RecordCount() > 1)
        if (TpdBSOObj *pack = CurrentPack()) {
            pack->SetBSOTypeID(StrToID(type.toString()));
            pack->SetKodAvia(kodAvia);
            Grid()->Table()->viewport()->update();
        }
    // From the first pack on the head is locked, until AfterDelete finds the grid empty.
    SetHeadReadOnly(true);
}

// Entering an empty grid starts the first pack at once. With the head incomplete, InsertExecute
// reports that and adds nothing.
void TFormInDetails::DBGridEnter()
{
    TDataSet *rows = ListController().Dataset();
    if (GetEditMode() != emView && rows->Active() && rows->IsEmpty())
        InsertExecute();
}

void TFormInDetails::BsoTypeCodeSimButtonClick()
{
    TpdBSOObj *pack = CurrentPack();
    if (!pack)
        return;
    QVariant answer;
    if (!PickFromBook(GetSession(), BsoTypeBookNum, QStringLiteral("ID;CodeSim"),
                      QVariantList{IDToStr(pack->BSOTypeID()), pack->BSOTypeCodeSim()}, answer))
        return;
    // The dataset is put into editing before the pack is changed, so that the later Post covers
    // the change. Here the key fields start with ID, so the identifier is part 0.
    TDataSet *rows = ListController().Dataset();
    if (!rows->IsEditing())
        rows->Edit();
    pack->SetBSOTypeID(StrToID(Variant::ToString(KeyPart(answer, 0))));
    Grid()->Table()->viewport()->update();
    MarkModified();
}

// Reopens the dataset and returns to the same pack. A saved pack is found by its identifier; an
// unsaved one has none, so its position serves instead. Position 2 is restored with three rows but
// not with two.
void TFormInDetails::refreshExecute()
{
    TPDListDataset *rows = ListController().Dataset();
    TpdBSOObj *pack = CurrentPack();
    const TObjectID current = pack ? pack->GetID() : TObjectID();
    const int position = rows->Active() ? rows->GetListPosition() : -1;
    rows->Close();
    rows->Open();
    if (!current.isNull())
        rows->Locate(QStringLiteral("ID"), IDToStr(current));
    else if (position >= 0 && position < rows->RecordCount())
        rows->SetListPosition(position);
}

// --- saving and print ---

bool TFormInDetails::ApplyChanges()
{
    TpdBSODocIn *doc = GetDocument();
    TPDListDataset *rows = ListController().Dataset();
    // The row being typed is posted first, otherwise the checks and the saving below would miss
    // its last values.
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    if (!ValidateInput()) {
        InErrorBox(InHeadIncomplete);
        return false;
    }
    // A registration date equal to the closing date passes; an earlier one is refused.
    if (doc->DatReg() < GetDateClose()) {
        InErrorBox(QStringLiteral("Дата регистрации в документе меньше даты закрытия операций в базе!"));
        return false;
    }
    TpdBSOObjList *packs = doc->VisibleObjects();
    // The ranges of all packs are checked before anything is written, so an overlap found in the
    // last one leaves the earlier ones unsaved too.
    for (int i = 0; i < packs->GetCount(); ++i) {
        TpdBSOObj *pack = packs->Item(i);
        if (!pack->IsRangeFree()) {
            InErrorBox(QStringLiteral("Номера бланков в пачке  \"") + pack->KodAvia() + QStringLiteral("   ") +
                       BsoNumberText(pack->StartNum()) + QLatin1Char('-') + BsoNumberText(pack->EndNum()) +
                       QStringLiteral("\" пересекаются с существующими в базе."));
            return false;
        }
    }
    // In view mode the checks above still run, but nothing is written.
    if (GetEditMode() == emView)
        return true;
    // The packs name the document: a new one gets its identifier first.
    if (doc->GetID().isNull())
        doc->Save();
    if (!doc->ApplyToPacks(GetOrgId())) {
        InErrorBox(QStringLiteral("Не заполнены линии документа"));
        return false;
    }
    if (!TFormBaseGridDetails::ApplyChanges())
        return false;
    // The list is asked for again because the base call stands between this and the first use. The
    // packs are saved after the document, once ApplyToPacks has prepared them.
    packs = doc->VisibleObjects();
    for (int i = 0; i < packs->GetCount(); ++i)
        packs->Item(i)->Save();
    return true;
}

void TFormInDetails::btPrintClick()
{
    TpdBSODocIn *doc = GetDocument();
    // The report is given the document's identifier, so pending changes are saved first; if a
    // check refuses them, nothing is printed.
    if (IsModified() && !ApplyChanges())
        return;
    ShowReportForDocument(TFormRepInvoice::Class(), GetSession(), 1, QVariant(doc->GetID().toInt()), nullptr);
}

// --- the kinds ---

TFormInDetailsOrg::TFormInDetailsOrg(QWidget *owner) : TFormInDetails(owner)
{
    setWindowTitle(QStringLiteral("Поступление от организаций"));
    ShowHead(true, QStringLiteral("Поставщик"), true, false, true);
    // Name only edits that ShowHead leaves visible: an empty required edit blocks both adding
    // packs and saving, and the user could not fill a hidden one. The incoming number and date are
    // shown here but may stay empty.
    Required = {edpNameIn, edpPdrTgtName, edpMolTgtName};
    btPrint->setVisible(true);
}

TFormInDetailsPdr::TFormInDetailsPdr(QWidget *owner) : TFormInDetails(owner)
{
    setWindowTitle(QStringLiteral("Поступление БСО от подразделений"));
    ShowHead(true, QString(), true, true, true);
    // A transfer between departments needs both sides, each with its department and MOL.
    Required = {edpPdrTgtName, edpMolTgtName, edpPdrSrcName, edpMolSrcName};
}

TFormInDetailsLievePdr::TFormInDetailsLievePdr(QWidget *owner) : TFormInDetails(owner)
{
    setWindowTitle(QStringLiteral("Начальные остатки по подразделениям"));
    // With no currency row, a new document keeps the own currency and the rate 1 from OpenEditing.
    ShowHead(false, QString(), true, false, false);
    Required = {edpPdrTgtName, edpMolTgtName};
    SetupBalanceColumns();
}

TFormInDetailsLieveOrg::TFormInDetailsLieveOrg(QWidget *owner) : TFormInDetails(owner)
{
    setWindowTitle(QStringLiteral("Начальные остатки по организациям"));
    ShowHead(false, QStringLiteral("Организация"), false, false, false);
    Required = {edpNameIn};
    SetupBalanceColumns();
}

TFormInDetailsComPdr::TFormInDetailsComPdr(QWidget *owner) : TFormInDetails(owner)
{
    setWindowTitle(QStringLiteral("Оприходование на внутреннее подразделение"));
    ShowHead(false, QString(), true, false, false);
    Required = {edpPdrTgtName, edpMolTgtName};
    // The head, required edits and columns match those of TFormInDetailsLievePdr, so a change to
    // one usually concerns the other. TFormInDetailsComOrg and TFormInDetailsLieveOrg form the
    // same kind of pair.
    SetupBalanceColumns();
}

TFormInDetailsComOrg::TFormInDetailsComOrg(QWidget *owner) : TFormInDetails(owner)
{
    setWindowTitle(QStringLiteral("Оприходование на организацию"));
    ShowHead(false, QStringLiteral("Организация"), false, false, false);
    Required = {edpNameIn};
    SetupBalanceColumns();
}

namespace {

const TBsoDialogList &InForms()
{
    // Built on the first call and shared by registering and unregistering, so both work on the
    // same classes. The captions repeat the window titles set in the constructors and must be
    // changed together with them.
    static const TBsoDialogList forms = {
        {&TFormInDetailsOrg::Class(), QStringLiteral("Поступление от организаций")},
        {&TFormInDetailsPdr::Class(), QStringLiteral("Поступление БСО от подразделений")},
        {&TFormInDetailsLievePdr::Class(), QStringLiteral("Начальные остатки по подразделениям")},
        {&TFormInDetailsLieveOrg::Class(), QStringLiteral("Начальные остатки по организациям")},
        {&TFormInDetailsComPdr::Class(), QStringLiteral("Оприходование на внутреннее подразделение")},
        {&TFormInDetailsComOrg::Class(), QStringLiteral("Оприходование на организацию")},
    };
    return forms;
}

} // namespace

void RegisterBsoInForms()
{
    RegisterBsoDialogs(InForms());
}

void UnregisterBsoInForms()
{
    UnregisterBsoDialogs(InForms());
}
