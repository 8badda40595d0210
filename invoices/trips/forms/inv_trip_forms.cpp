/*
 * Provides the business trip card and its printed form. The card edits a working copy of the
 * document through data-bound fields, while the table TripPicks drives the six reference fields:
 * how they are built, how typed names are resolved and which property receives the id. Code that
 * changes the document directly calls ShowTripHead afterwards to bring the bound fields up to
 * date. The number of days is a plain text box, kept in step with the end date by DaysChanged in
 * one direction and EndChanged in the other, with m_syncing stopping the echo. RegisterTripForms
 * makes both forms available by class name.
 */
#include "trips/forms/inv_trip_forms.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "forms/inv_card_parts.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "journal/flow_print.h"
#include "print/print_engine.h"
#include "record_dataset.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "trips/inv_komandirovka.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One row per reference field of the card. The constructor reads it to build the field, NameTyped
// to turn a typed name into an id.
struct TTripPick
{
    const char *name;
    const char *caption;
    int book;
    // Property path that receives the chosen id; the next one is the path of the name shown.
    // NameTyped finds its row by that name path, so it must be unique in the table.
    const char *idField;
    const char *field;
    int typedList;
    // The picker's list and the head fields whose values filter it.
    int pickList;
    // Property names separated by semicolons; empty where the picker's list is not filtered.
    const char *pickFilter;
};

// The pickers of the head and the books typed names are resolved in: the
// organisations and cities of the chosen country, the employees of the
// chosen subdivision and post.
constexpr TTripPick TripPicks[] = {
    {"edOrg", "Организация", 6001, "OrgId", "Org.Name", 9, 11, "CountryId"},
    {"edMol", "Сотрудник", 6039, "MolId", "Mol.People.Name", 14, 15, "PdrId;PostId"},
    {"edPdr", "Подразделение", 6002, "PdrId", "Pdr.Name", 9, 0, ""},
    {"edPost", "Должность", 6023, "PostId", "Post.Name", 3, 0, ""},
    {"edCountry", "Страна", 6026, "CountryId", "Country.Name", 2, 0, ""},
    {"edCity", "Город", 6028, "CityId", "City.Name", 2, 3, "CountryId"},
};

// A wrong end date is replaced by today rather than refused.
class TTripEndEdit : public TqrbcxDBDateEdit
{
public:
    using TqrbcxDBDateEdit::TqrbcxDBDateEdit;

protected:
    // The method is const, yet the replacement date must also appear in the box, hence the cast.
    // Otherwise the user would see the bad text while today's date was stored.
    QVariant EditedValue() const override
    {
        try {
            return TqrbcxDBDateEdit::EditedValue();
        } catch (const Exception &) {
            const QDate today = QDate::currentDate();
            const_cast<TTripEndEdit *>(this)->setText(today.toString(QStringLiteral("dd.MM.yyyy")));
            return today;
        }
    }
};

int CountOf(TDMSession *session, const QString &table)
{
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    session->ExecuteSQL(query.get(), QStringLiteral("select count(*) from ") + table, nullptr, nullptr);
    return query->RawValue(0).toInt();
}

// Gives the id only when the table holds exactly one row; with none or several it returns a null
// id, leaving the choice to the user.
TObjectID OnlyID(TDMSession *session, const QString &table, const QString &key)
{
    if (CountOf(session, table) != 1)
        return TObjectID();
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    session->ExecuteSQL(query.get(), QStringLiteral("select ") + key + QStringLiteral(" from ") + table, nullptr,
                        nullptr);
    return IDFromValue(query->RawValue(0));
}

} // namespace

// Builds the card in code. Object names such as "edPdr" and "edPost" matter, because PdrEdit and
// PostEdit find the fields by them.
TFormFinKomandirovkaDocDlg::TFormFinKomandirovkaDocDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Командировочное удостоверение"));
    TDataSet *data = DatasetHead();
    auto *form = new QFormLayout;
    auto *layout = new QVBoxLayout(ClientArea());
    layout->addLayout(form);
    QWidget *area = ClientArea();
    form->addRow(QStringLiteral("№"), CardFieldEdit<TqrbcxDBEdit>(area, data, "edNum", "Num"));
    form->addRow(QStringLiteral("Дата "), CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edDat", "Dat"));
    for (const TTripPick &pick : TripPicks) {
        TqrbDBButtonEdit *edit = CardPickEdit(area, data, pick.name, pick.book, QString::fromLatin1(pick.idField),
                                              QString::fromLatin1(pick.field));
        edit->SelectPDListNum = pick.pickList;
        edit->SelectPDListValue = QString::fromLatin1(pick.pickFilter);
        const QString field = QString::fromLatin1(pick.field);
        // Leaving a field resolves the typed name first; for the employee, the post is then taken
        // from whoever was just resolved, so the two calls cannot be swapped. The field path is
        // captured by value because the handler outlives the loop.
        edit->OnExit() = [this, edit, field](QObject *) {
            Guarded([this, edit, field] {
                NameTyped(field, edit->text());
                if (field == QLatin1String("Mol.People.Name"))
                    EmployeeLeft();
            });
        };
        // The destination's two fields stand under their own heading.
        if (QLatin1String(pick.name) == QLatin1String("edCountry")) {
            auto *heading = new QLabel(QStringLiteral("Командируется в"), area);
            heading->setObjectName(QStringLiteral("lbDestination"));
            form->addRow(heading);
        }
        form->addRow(QString::fromUtf8(pick.caption), edit);
    }
    form->addRow(QStringLiteral("Время командировки      с"),
                 CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edDatBeg", "DatBeg"));
    m_days = new QLineEdit(area);
    m_days->setObjectName(QStringLiteral("edtDays"));
    m_days->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_days));
    // textEdited fires for typing but not for setText, so the code can fill the box without
    // starting DaysChanged.
    connect(m_days, &QLineEdit::textEdited, this,
            [this](const QString &text) { Guarded([this, text] { DaysChanged(text); }); });
    form->addRow(QStringLiteral("на"), m_days);
    form->addRow(QStringLiteral("дней          по"), CardFieldEdit<TTripEndEdit>(area, data, "edDatEnd", "DatEnd"));
    form->addRow(QStringLiteral("Основание                Приказ №"),
                 CardFieldEdit<TqrbcxDBEdit>(area, data, "edPrikazNum", "PrikazNum"));
    form->addRow(QStringLiteral("Дата "), CardFieldEdit<TqrbcxDBDateEdit>(area, data, "edPrikazDat", "PrikazDat"));
    form->addRow(QStringLiteral("Удостоверение личности"),
                 CardFieldEdit<TqrbcxDBEdit>(area, data, "edInfoDoc", "InfoDoc"));
    form->addRow(QStringLiteral("Цель командировки"), CardFieldEdit<TqrbcxDBEdit>(area, data, "edInfoKom", "InfoKom"));
    m_print = new QPushButton(QStringLiteral("Печать"), ButtonPanel());
    m_print->setObjectName(QStringLiteral("btPrint"));
    if (ButtonPanel()->layout())
        ButtonPanel()->layout()->addWidget(m_print);
    connect(m_print, &QPushButton::clicked, this, [this] { Guarded([this] { PrintTrip(); }); });
}

// Null when the working copy is missing or of another class; callers that may run in that state
// test for it.
TpdFinKomandirovkaDoc *TFormFinKomandirovkaDocDlg::Trip() const
{
    return dynamic_cast<TpdFinKomandirovkaDoc *>(WorkingCopy());
}

QWidget *TFormFinKomandirovkaDocDlg::PdrEdit() const
{
    return findChild<QWidget *>(QStringLiteral("edPdr"));
}

QWidget *TFormFinKomandirovkaDocDlg::PostEdit() const
{
    return findChild<QWidget *>(QStringLiteral("edPost"));
}

// Rereads the bound edits from the document. Edits without a data source are skipped, as is
// everything while the dataset is closed. The days box is not bound and has to be set separately.
void TFormFinKomandirovkaDocDlg::ShowTripHead()
{
    if (!DatasetHead()->Active())
        return;
    for (TqrbDBEdit *edit : ClientArea()->findChildren<TqrbDBEdit *>())
        if (edit->Core().DataSource())
            edit->Core().Reload();
}

// Stores an intermediate change without altering the modified flag: it is read before Save and put
// back after, so the card still knows whether the user has unsaved work. Requires a document,
// which callers check first.
void TFormFinKomandirovkaDocDlg::SaveKeepingModified()
{
    TpdFinKomandirovkaDoc *trip = Trip();
    const bool modified = trip->GetModified();
    trip->Save();
    trip->SetModified(modified);
    ShowTripHead();
}

// Once an employee is chosen, the subdivision and post are locked, as they are in view mode;
// clearing the employee frees them again.
void TFormFinKomandirovkaDocDlg::UpdateStaffLock()
{
    TpdFinKomandirovkaDoc *trip = Trip();
    const bool locked = GetEditMode() == emView || (trip && !trip->MolId().isNull());
    for (QWidget *edit : {PdrEdit(), PostEdit()})
        SetControlReadOnly(locked, edit);
}

void TFormFinKomandirovkaDocDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    TpdFinKomandirovkaDoc *trip = Trip();
    if (!trip)
        return;
    const int mode = GetEditMode();
    // A new or copied document gets the working date and, where duplicates are not allowed, the
    // next number, set after the date.
    if (mode == emAdd || mode == emCopy) {
        trip->SetDat(GetDateWork());
        if (!trip->AllowsDuplicateNumber())
            trip->SetNum(trip->GetNextNumber());
        // A copy drops the employee and the identity document, which belong to one person, but
        // keeps the subdivision and post. A new document has those two filled in when there is
        // only one to choose from.
        if (mode == emCopy) {
            trip->SetMolId(TObjectID());
            trip->SetInfoDoc(QString());
        } else {
            trip->SetPdrId(OnlyID(GetSession(), QStringLiteral("pdr"), QStringLiteral("pdr_id")));
            trip->SetPostId(OnlyID(GetSession(), QStringLiteral("post"), QStringLiteral("post_id")));
        }
        trip->Save();
    }
    // Attached after the starting values are set and saved, so the handler serves later changes of
    // the end date.
    if (TField *end = DatasetHead()->FindField(QStringLiteral("DatEnd")))
        end->OnChange = [this](TField *) { EndChanged(); };
    UpdateStaffLock();
    // The box stays blank for a new document and for a length of zero, instead of showing 0.
    m_days->setText(mode == emAdd || trip->TripDays() == 0 ? QString() : QString::number(trip->TripDays()));
    ShowTripHead();
}

bool TFormFinKomandirovkaDocDlg::ApplyChanges()
{
    TpdFinKomandirovkaDoc *trip = Trip();
    // The number is checked before the base class applies the changes, and only where the document
    // does not allow duplicates.
    if (trip && !trip->AllowsDuplicateNumber())
        CheckDocNumberUnique(trip, trip->Num(), trip->Dat());
    return TFormBaseDB::ApplyChanges();
}

void TFormFinKomandirovkaDocDlg::DaysChanged(const QString &text)
{
    TpdFinKomandirovkaDoc *trip = Trip();
    if (!trip || m_syncing)
        return;
    QString days = text.trimmed();
    // Clearing the box or typing 0 counts as one day, and the box is rewritten to show it.
    if (days.isEmpty() || days == QLatin1String("0")) {
        days = QStringLiteral("1");
        m_days->setText(days);
    }
    bool ok = false;
    // The validator lets through digits of any length, so a value too big for int, such as
    // 99999999999, fails here and leaves the trip unchanged.
    const int value = days.toInt(&ok);
    if (!ok)
        return;
    // While the flag is set, EndChanged returns at once; otherwise the reload of the end date
    // could rewrite the box the user is typing in.
    m_syncing = true;
    trip->SetTripDays(value);
    trip->Save();
    ShowTripHead();
    m_syncing = false;
}

// Does nothing until both dates are present, as there is no length to show before that.
void TFormFinKomandirovkaDocDlg::EndChanged()
{
    TpdFinKomandirovkaDoc *trip = Trip();
    if (!trip || m_syncing || trip->DatEnd().isEmpty() || trip->DatBeg().isEmpty())
        return;
    m_days->setText(QString::number(trip->TripDays()));
}

// Takes the post from the employee's record. With no employee, or one without a post name, the
// post is cleared.
void TFormFinKomandirovkaDocDlg::EmployeeLeft()
{
    TpdFinKomandirovkaDoc *trip = Trip();
    if (!trip || GetEditMode() == emView)
        return;
    const QString postName = trip->MolId().isNull() ? QString() : trip->Mol()->PostName();
    if (postName.isEmpty()) {
        trip->SetPostId(TObjectID());
    } else {
        // The employee gives the post as a name, so the record is looked up by it to get an id.
        // When no post has that name, the document's post is left unchanged.
        auto post = MakeOwned(TFWObject::Create<TpdPost>(GetSession()));
        if (!post->LoadByKeyValue(postName))
            return;
        trip->SetPostId(post->GetID());
    }
    SaveKeepingModified();
    UpdateStaffLock();
}

// Applies only while no employee is chosen, because otherwise the post follows the employee.
void TFormFinKomandirovkaDocDlg::ClearPost()
{
    TpdFinKomandirovkaDoc *trip = Trip();
    if (!trip || !trip->MolId().isNull() || GetEditMode() == emView)
        return;
    trip->SetPostId(TObjectID());
    SaveKeepingModified();
}

bool TFormFinKomandirovkaDocDlg::ControlKey(QKeyEvent *event)
{
    if (TFormBaseDB::ControlKey(event))
        return true;
    QWidget *post = PostEdit();
    // The focus may sit on an inner widget of the button edit, so descendants count too. The key
    // is consumed even when ClearPost finds nothing it may clear.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && post &&
        (post->hasFocus() || post->isAncestorOf(focusWidget()))) {
        Guarded([this] { ClearPost(); });
        return true;
    }
    return false;
}

// Turns the text left in a reference field into an id. Empty text is ignored, so wiping a name
// does not by itself clear the reference here.
void TFormFinKomandirovkaDocDlg::NameTyped(const QString &field, const QString &text)
{
    TpdFinKomandirovkaDoc *trip = Trip();
    const QString typed = text.trimmed();
    if (!trip || GetEditMode() == emView || typed.isEmpty())
        return;
    for (const TTripPick &pick : TripPicks) {
        if (field != QLatin1String(pick.field))
            continue;
        const QString idField = QString::fromLatin1(pick.idField);
        const TObjectID current = IDFromValue(GetPropValueByPath(trip, idField));
        // Text that still matches the chosen record needs no lookup, which also keeps the choice
        // when several records share a name.
        if (!current.isNull() && typed == GetPropValueByPath(trip, field).toString())
            return;
        // The employee search also gets the document's subdivision along with the typed name; the
        // other books get the name alone.
        const QVariant extra = idField == QLatin1String("MolId")
                                   ? QVariant(QVariantList{typed, QVariant::fromValue(trip->PdrId())})
                                   : QVariant();
        const TObjectID id = ResolveReferenceID(GetSession(), pick.book, pick.typedList, typed, current, extra, false);
        if (id == current)
            return;
        SetPropValueByPath(trip, idField, QVariant::fromValue(id));
        if (idField != QLatin1String("CountryId"))
            trip->SetModified(true);
        ShowTripHead();
        return;
    }
}

// Outside view mode the input is validated and applied first, so the print shows what is on the
// screen; if either step refuses, nothing is printed.
void TFormFinKomandirovkaDocDlg::PrintTrip()
{
    TpdFinKomandirovkaDoc *trip = Trip();
    if (!trip)
        return;
    if (GetEditMode() != emView) {
        const bool modified = trip->GetModified();
        if (!ValidateInput() || !ApplyChanges())
            return;
        // The modified flag goes back to its earlier value and the dataset returns to edit state,
        // so the user can carry on editing after printing.
        trip->SetModified(modified);
        if (DatasetHead()->Active())
            DatasetHead()->Edit();
    }
    PrintFlowDoc(trip, false, false, QVariant(), TObjectID(), 0);
}

// --- the printed form ---

TFormRepFinKomandirovka::TFormRepFinKomandirovka(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Печать доверенности"));
    DeclareDetails({"frDBDataSetDetail"});
}

const TPDClass *TFormRepFinKomandirovka::GetPDObjectClass() const
{
    return &TpdFinKomandirovkaDoc::Class();
}

const TPDListClass *TFormRepFinKomandirovka::GetPDListClass() const
{
    return &TpdFinKomandirovkaDocList::Class();
}

// A trip has no lines, so the single declared detail set is given the document class with a null
// id, whatever document is printed.
void TFormRepFinKomandirovka::ShowDetails(TPDObject *)
{
    ShowRecord(QStringLiteral("frDBDataSetDetail"), TpdFinKomandirovkaDoc::Class(), TObjectID());
}

// Adds GETSROK to the functions a template can call, matched in any letter case; other names go to
// the base class.
bool TFormRepFinKomandirovka::ReportUserFunction(const TPrintFunctionCall &call, QVariant &value)
{
    if (call.name.compare(QLatin1String("GETSROK"), Qt::CaseInsensitive) != 0)
        return TFormInvoicePrintBase::ReportUserFunction(call, value);
    // An argument may arrive as a date or as a plain number, which is taken as the numeric form of
    // TDateTime.
    const auto dateOf = [&call](int index) {
        const QVariant v = call.Evaluate(index);
        return v.canConvert<TDateTime>() ? v.value<TDateTime>() : TDateTime(v.toDouble());
    };
    value = DaysBetween(dateOf(0), dateOf(1));
    return true;
}

// Each registration is made only if its lookup finds nothing, so a repeated call adds no
// duplicates.
void RegisterTripForms()
{
    if (!FindDocDialogForm(QStringLiteral("TFormFinKomandirovkaDocDlg"), true))
        RegisterDocDialogForm(TFormFinKomandirovkaDocDlg::Class(), QStringLiteral("TFormFinKomandirovkaDocDlg"));
    if (!FindReportForm(TFormRepFinKomandirovka::Class().ClassName()))
        RegisterFlowReportForm(TFormRepFinKomandirovka::Class(), QString());
    // The node of the printed form opens it too.
    if (!FindFormClass(TFormRepFinKomandirovka::Class().ClassName()))
        RegisterFormClass(TFormRepFinKomandirovka::Class(), QString());
}
