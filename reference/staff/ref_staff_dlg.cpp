/*
 * Builds the dialogs for a person and for an employee, together with a line for a reference that
 * is picked from a book or typed. Bound editors work through datasets, while picks, combo boxes
 * and the photo write straight into the object, after which the editors are told to show it again.
 * The employee's dialog keeps the person in a second dataset of its own. OpenEditing loads the
 * objects, AfterOpenEditing then fills the unbound controls from them, and ApplyChanges saves the
 * person and the employee in one scope.
 */
#include "staff/ref_staff_dlg.h"

#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "record_dataset.h"
#include "staff/ref_employes.h"
#include "nsi/ref_queries.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

namespace {

// One function for the whole process, returned by reference so that SetPhotoFileAsk can replace
// it. An empty path means that no file was chosen.
TPhotoFileAsk &PhotoFileAsk()
{
    static TPhotoFileAsk ask = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                            QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp *.gif)"));
    };
    return ask;
}

// The position is the stored code: 0 is "Муж.", 1 is "Жен.". The order must stay in step with
// TpdPeople::SexName.
const QStringList &SexNames()
{
    static const QStringList names{QStringLiteral("Муж."), QStringLiteral("Жен.")};
    return names;
}

QComboBox *NewSexBox(QWidget *parent)
{
    // The box is not bound to a dataset, so each dialog moves the value between it and the person
    // itself.
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbSex"));
    box->addItems(SexNames());
    return box;
}

// A page of captioned rows.
QFormLayout *AddPage(QTabWidget *pages, const QString &caption)
{
    // The page becomes the layout's parentWidget, which callers use as the parent of the editors
    // they add.
    auto *page = new QWidget(pages);
    auto *layout = new QFormLayout(page);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pages->addTab(page, caption);
    return layout;
}

TqrbDBEdit *AddBoundEdit(QFormLayout *layout, const QString &caption, const QString &field, TDataSet *data)
{
    auto *edit = new TqrbcxDBEdit(layout->parentWidget());
    // The object name comes from the field: "Surname" gives "edSurname".
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(data);
    edit->SetDataField(field);
    layout->addRow(caption, edit);
    return edit;
}

// The editors of a dataset show its object again after the dialog changed
// the object itself (the values go straight into it; posting would save it).
void ShowChanged(TDataSet *data)
{
    data->DisableControls();
    data->EnableControls();
}

} // namespace

void SetPhotoFileAsk(TPhotoFileAsk ask)
{
    // Dialogs already open are affected too, as PhotoClick asks for the function at each click.
    PhotoFileAsk() = std::move(ask);
}

// --- TStaffRefLine ---

TStaffRefLine::TStaffRefLine(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // OnPick is looked up at the click, so the owner may assign it after the line is built.
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (OnPick)
            Guarded([this] { OnPick(); });
    });
    // Qt sends editingFinished on Enter and again when the focus leaves. Comparing with m_shown
    // lets one typed text be handled once.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (m_edit->isReadOnly() || m_edit->text() == m_shown || !OnTyped)
            return;
        const QString text = m_edit->text();
        // Stored before the handler runs: the handler may open a window that takes the focus and
        // brings the signal a second time.
        m_shown = text;
        Guarded([&] { OnTyped(text); });
    });
}

void TStaffRefLine::SetText(const QString &text)
{
    // Remembered together with the text, so a name set by the program is not taken for typing.
    m_shown = text;
    m_edit->setText(text);
}

void TStaffRefLine::SetReadOnly(bool readOnly)
{
    // Switches text and button together; a line that allows picking but no typing has to set the
    // two separately.
    m_edit->setReadOnly(readOnly);
    m_button->setEnabled(!readOnly);
}

// --- TFormPeopleDlg ---

TFormPeopleDlg::TFormPeopleDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Физические лица"));
    TqrbDBEdit *name = AddEdit(QStringLiteral("Ф.И.О."), QStringLiteral("Name"));
    // The name is derived from the three parts below, so it is only shown here.
    name->SetReadOnly(true);
    AddEdit(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddEdit(QStringLiteral("Состояние"), QStringLiteral("ConditionName"))->SetReadOnly(true);

    m_pages = new QTabWidget(ClientArea());
    FormLayout()->addRow(m_pages);
    QFormLayout *main = AddPage(m_pages, QStringLiteral("Основные значения"));
    for (const auto &[caption, field] : QList<QPair<QString, QString>>{
             {QStringLiteral("Фамилия"), QStringLiteral("Surname")},
             {QStringLiteral("Имя"), QStringLiteral("FirstName")},
             {QStringLiteral("Отчество"), QStringLiteral("SecondName")},
             {QStringLiteral("Адрес"), QStringLiteral("Address")},
             {QStringLiteral("Телефон"), QStringLiteral("Telephone")},
             {QStringLiteral("Тип док-та удостоверющего личность"), QStringLiteral("DocType")},
             {QStringLiteral("Номер"), QStringLiteral("Passport")},
             {QStringLiteral("Кем выдан"), QStringLiteral("DocIssue")},
             {QStringLiteral("Дата выдачи"), QStringLiteral("DocDat")}})
        AddBoundEdit(main, caption, field, DatasetHead());
    m_org = new TStaffRefLine(main->parentWidget());
    m_org->setObjectName(QStringLiteral("edOrgName"));
    m_org->OnPick = [this] { PickOrg(); };
    m_org->OnTyped = [this](const QString &text) { TypeOrgName(text); };
    main->addRow(QStringLiteral("Является сотрудником организации"), m_org);
    AddBoundEdit(main, QStringLiteral("Email"), QStringLiteral("Email"), DatasetHead());
    m_sex = NewSexBox(main->parentWidget());
    main->addRow(QStringLiteral("Пол"), m_sex);
    // Qt sends activated only for a choice by the user, so setting the index in AfterOpenEditing
    // does not mark the dialog modified.
    connect(m_sex, &QComboBox::activated, this, [this](int index) {
        if (TpdPeople *person = Person())
            person->SetSex(index);
        MarkModified();
    });
    QFormLayout *details = AddPage(m_pages, QStringLiteral("Подробности"));
    AddBoundEdit(details, QStringLiteral("Описание"), QStringLiteral("Rem"), DatasetHead());
    AddBoundEdit(details, QStringLiteral("Ф.И.О. в род. падеже "), QStringLiteral("NameTo"), DatasetHead());
    AddAdminRows();
}

TpdPeople *TFormPeopleDlg::Person() const
{
    // Null when there is no working copy or it is of another class; callers test for that.
    return dynamic_cast<TpdPeople *>(WorkingCopy());
}

void TFormPeopleDlg::OpenEditing()
{
    TFormNsiDlg::OpenEditing();
    TpdPeople *person = Person();
    // Only a person without an organisation gets the default one: TFramePeople sets its own before
    // it opens this dialog, and that one has to stay.
    if (person && GetEditMode() == emAdd && person->OrgID().isNull())
        person->SetOrgID(GetOrgId());
}

void TFormPeopleDlg::AfterOpenEditing()
{
    TFormNsiDlg::AfterOpenEditing();
    // Only an administrator of the book changes the code the dialog gives.
    if (TreeNode() && GetEditMode() != emView)
        EditOf(QStringLiteral("Kod"))->SetReadOnly(!UserIsAdministrator());
    // A code outside 0 and 1 selects nothing. ApplyChanges skips an index of -1, so such a code
    // stays as stored.
    if (TpdPeople *person = Person())
        m_sex->setCurrentIndex(person->Sex() >= 0 && person->Sex() < SexNames().size() ? person->Sex() : -1);
    m_sex->setEnabled(GetEditMode() != emView);
    m_org->SetReadOnly(GetEditMode() == emView);
    ShowOrg();
}

void TFormPeopleDlg::ShowOrg()
{
    TpdPeople *person = Person();
    // Org() is asked for only when an identifier is set; otherwise the line is empty.
    m_org->SetText(person && !person->OrgID().isNull() ? person->Org()->Name() : QString());
}

void TFormPeopleDlg::PickOrg()
{
    TpdPeople *person = Person();
    if (!person)
        return;
    TSelectParams params;
    // KeyValue works both ways: it carries the current organisation in, to be found in the book,
    // and the chosen one out.
    params.KeyValue = QVariant::fromValue(person->OrgID());
    params.Session = GetSession();
    if (!SelectFromReferenceBook(TpdOrg::GetTreeNodeID(), params))
        return;
    person->SetOrgID(StrToID(Variant::ToString(params.KeyValue)));
    ShowChanged(DatasetHead());
    ShowOrg();
}

void TFormPeopleDlg::TypeOrgName(const QString &text)
{
    TpdPeople *person = Person();
    if (!person)
        return;
    const TObjectID org =
        ResolveReferenceID(GetSession(), TpdOrg::GetTreeNodeID(), 9, text, person->OrgID(), QVariant(), true);
    // ShowOrg afterwards replaces the typed text with the name of the organisation that was found.
    person->SetOrgID(org);
    ShowChanged(DatasetHead());
    ShowOrg();
}

bool TFormPeopleDlg::ApplyChanges()
{
    // The box is unbound, so its value is handed to the person before the base class saves.
    if (TpdPeople *person = Person(); person && GetEditMode() != emView && m_sex->currentIndex() >= 0)
        person->SetSex(m_sex->currentIndex());
    return TFormNsiDlg::ApplyChanges();
}

// --- TFormEmployesDlg ---

TFormEmployesDlg::TFormEmployesDlg(QWidget *owner) : TFormNsiDlg(owner), m_peopleData(new TRecordDataset)
{
    setWindowTitle(QStringLiteral("Сотрудник"));
    // Built by hand because it stands above the pages. It is not in m_personEdits, so the
    // destructor detaches it separately.
    m_personKod = new TqrbcxDBEdit(ClientArea());
    m_personKod->setObjectName(QStringLiteral("edPeopleKod"));
    m_personKod->SetDataSource(m_peopleData);
    m_personKod->SetDataField(QStringLiteral("Kod"));
    FormLayout()->addRow(QStringLiteral("Код"), m_personKod);
    m_peopleLine = new TStaffRefLine(ClientArea());
    m_peopleLine->setObjectName(QStringLiteral("edPeopleName"));
    // The name can only be picked: with the text read-only the line never reports typing.
    m_peopleLine->Edit()->setReadOnly(true);
    m_peopleLine->OnPick = [this] {
        const TObjectID id = Pick(TpdPeople::GetTreeNodeID(), Employee()->PeopleID());
        // A null identifier means the choice was cancelled, and the present person stays.
        if (!id.isNull())
            SetPerson(id);
    };
    FormLayout()->addRow(QStringLiteral("Ф.И.О."), m_peopleLine);

    m_pages = new QTabWidget(ClientArea());
    FormLayout()->addRow(m_pages);
    QFormLayout *params = AddPage(m_pages, QStringLiteral("Параметры"));
    // Makes a line that is filled by picking only; the department and the post use it.
    const auto refLine = [&](QFormLayout *layout, const QString &caption, const QString &name) {
        auto *line = new TStaffRefLine(layout->parentWidget());
        line->setObjectName(name);
        line->Edit()->setReadOnly(true);
        layout->addRow(caption, line);
        return line;
    };
    m_pdr = refLine(params, QStringLiteral("Подразделение"), QStringLiteral("edPdrName"));
    m_pdr->OnPick = [this] {
        const TObjectID id = Pick(TpdPdr::GetTreeNodeID(), Employee()->PdrID());
        if (id.isNull())
            return;
        Employee()->SetPdrID(id);
        // ShowChanged refreshes the bound editors and ShowReferences the unbound lines, so a
        // change of a reference needs both.
        ShowChanged(DatasetHead());
        ShowReferences();
    };
    m_post = refLine(params, QStringLiteral("Должность"), QStringLiteral("edPostName"));
    m_post->OnPick = [this] {
        const TObjectID id = Pick(TpdPost::GetTreeNodeID(), Employee()->PostID());
        if (id.isNull())
            return;
        Employee()->SetPostID(id);
        ShowChanged(DatasetHead());
        ShowReferences();
    };
    AddBoundEdit(params, QStringLiteral("Табельный номер"), QStringLiteral("TabNum"), DatasetHead());
    AddBoundEdit(params, QStringLiteral("Дата вступления"), QStringLiteral("DatIn"), DatasetHead());
    AddBoundEdit(params, QStringLiteral("Дата увольнения"), QStringLiteral("DatOut"), DatasetHead());
    m_molKind = new QComboBox(params->parentWidget());
    m_molKind->setObjectName(QStringLiteral("cbIsMol"));
    params->addRow(QStringLiteral("Доступ"), m_molKind);
    connect(m_molKind, &QComboBox::activated, this, [this](int index) {
        // The index is a position in MolKindNames, with which AfterOpenEditing fills the box.
        if (TpdEmployes *employee = Employee())
            employee->IsMol()->SetValueIndex(index);
        MarkModified();
    });
    m_photo = new QLabel(params->parentWidget());
    m_photo->setObjectName(QStringLiteral("imPhoto"));
    m_photo->setToolTip(QStringLiteral("Кликните для добавления фото"));
    m_photo->setMinimumSize(120, 150);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setAlignment(Qt::AlignCenter);
    // A QLabel sends no click signal, so eventFilter watches for the mouse button here.
    m_photo->installEventFilter(this);
    m_photoPath = new QLabel(params->parentWidget());
    m_photoPath->setObjectName(QStringLiteral("lbPhotoPath"));
    params->addRow(m_photo);
    params->addRow(m_photoPath);

    QFormLayout *main = AddPage(m_pages, QStringLiteral("Основные значения"));
    for (const auto &[caption, field] :
         QList<QPair<QString, QString>>{{QStringLiteral("Фамилия"), QStringLiteral("Surname")},
                                        {QStringLiteral("Имя"), QStringLiteral("FirstName")},
                                        {QStringLiteral("Отчество"), QStringLiteral("SecondName")},
                                        {QStringLiteral("Адрес"), QStringLiteral("Address")},
                                        {QStringLiteral("Телефон"), QStringLiteral("Telephone")},
                                        {QStringLiteral("Тип док-та"), QStringLiteral("DocType")},
                                        {QStringLiteral("Номер"), QStringLiteral("Passport")},
                                        {QStringLiteral("Кем выдан"), QStringLiteral("DocIssue")},
                                        {QStringLiteral("Дата выдачи"), QStringLiteral("DocDat")}})
        AddPersonEdit(main, caption, field);
    m_org = new TStaffRefLine(main->parentWidget());
    m_org->setObjectName(QStringLiteral("edOrgName"));
    main->addRow(QStringLiteral("Организация"), m_org);
    m_org->OnPick = [this] {
        TpdPeople *person = Person();
        if (!person)
            return;
        const TObjectID id = Pick(TpdOrg::GetTreeNodeID(), person->OrgID());
        if (id.isNull())
            return;
        person->SetOrgID(id);
        // The organisation belongs to the person, so the person's dataset is refreshed and not the
        // employee's.
        ShowChanged(m_peopleData);
        ShowReferences();
    };
    // Unlike the other reference lines, this one also accepts typed text, so its edit is not made
    // read-only here.
    m_org->OnTyped = [this](const QString &text) { TypeOrgName(text); };
    AddPersonEdit(main, QStringLiteral("Email"), QStringLiteral("Email"));
    m_sex = NewSexBox(main->parentWidget());
    main->addRow(QStringLiteral("Пол"), m_sex);
    connect(m_sex, &QComboBox::activated, this, [this](int index) {
        if (TpdPeople *person = Person())
            person->SetSex(index);
        MarkModified();
    });
    QFormLayout *details = AddPage(m_pages, QStringLiteral("Подробности"));
    AddPersonEdit(details, QStringLiteral("Описание"), QStringLiteral("Rem"));
    AddPersonEdit(details, QStringLiteral("Ф.И.О. в род. падеже "), QStringLiteral("NameTo"));
    AddAdminRows();
}

TFormEmployesDlg::~TFormEmployesDlg()
{
    // The editors of the person outlive this body: they let go of its
    // dataset before it goes.
    m_personKod->SetDataSource(nullptr);
    for (TqrbDBEdit *edit : std::as_const(m_personEdits))
        edit->SetDataSource(nullptr);
    m_peopleData->Close();
    // The list belongs to m_people, so it is taken off the dataset before the dataset is deleted.
    m_peopleData->SetList(nullptr);
    delete m_peopleData;
}

TqrbDBEdit *TFormEmployesDlg::AddPersonEdit(QFormLayout *layout, const QString &caption, const QString &field)
{
    TqrbDBEdit *edit = AddBoundEdit(layout, caption, field, m_peopleData);
    // Replaces the name AddBoundEdit gave, so a field of the person is told from one of the
    // employee: "Rem" gives "edPeopleRem".
    edit->setObjectName(QStringLiteral("edPeople") + field);
    // The key is in upper case, so a lookup has to use "SURNAME" and not "Surname".
    m_personEdits.insert(field.toUpper(), edit);
    return edit;
}

TpdEmployes *TFormEmployesDlg::Employee() const
{
    return dynamic_cast<TpdEmployes *>(WorkingCopy());
}

TpdPeople *TFormEmployesDlg::Person() const
{
    // The list is loaded by one identifier, so the first item is the person. Null before
    // LoadPerson has run or while the list is empty.
    return m_people && m_people->GetCount() > 0 ? m_people->GetItem(0) : nullptr;
}

TObjectID TFormEmployesDlg::Pick(int bookNum, TObjectID current, int listNumber, const QVariant &filter)
{
    TSelectParams params;
    // KeyValue goes in as the current choice and comes back as the new one; a cancelled book gives
    // a null identifier instead.
    params.KeyValue = QVariant::fromValue(current);
    params.ListNumber = listNumber;
    params.FilterValue = filter;
    params.Session = GetSession();
    if (!SelectFromReferenceBook(bookNum, params))
        return TObjectID();
    return StrToID(Variant::ToString(params.KeyValue));
}

void TFormEmployesDlg::OpenEditing()
{
    TFormNsiDlg::OpenEditing();
    // Runs after the base class, since it needs the working copy and the edit mode; Person() has
    // something to return only afterwards.
    LoadPerson();
    if (TpdPeople *person = Person(); person && GetEditMode() == emAdd)
        person->SetOrgID(GetOrgId());
}

void TFormEmployesDlg::LoadPerson()
{
    // The dataset lets go of the old list before reset destroys it.
    m_peopleData->Close();
    m_peopleData->SetList(nullptr);
    TpdEmployes *employee = Employee();
    // An employee with no person yet passes a null identifier, which finds nobody and leads to the
    // insertion below.
    m_people.reset(ListBySQLFile<TpdPeopleList>(
        GetSession(), TpdPeople::Class(), QStringLiteral("CreateByID"),
        {{QStringLiteral("ID"), IDValue(employee ? employee->PeopleID() : TObjectID())}}, true));
    m_peopleData->SetList(m_people.get());
    m_peopleData->Open();
    // When only viewing, the dataset is left out of any editing state.
    if (GetEditMode() == emView)
        return;
    // The dataset is put into insertion for a new person and into editing for a stored one;
    // ApplyChanges later posts whichever is open.
    if (m_people->GetCount() == 0)
        m_peopleData->Insert();
    else
        m_peopleData->Edit();
}

void TFormEmployesDlg::SetPerson(TObjectID id)
{
    // Set before LoadPerson, which reads the identifier from the employee. Unsaved changes to the
    // former person go with the old list.
    Employee()->SetPeopleID(id);
    ShowChanged(DatasetHead());
    LoadPerson();
    ShowReferences();
}

void TFormEmployesDlg::AfterOpenEditing()
{
    TFormNsiDlg::AfterOpenEditing();
    const bool view = GetEditMode() == emView;
    m_personKod->SetReadOnly(view || !UserIsAdministrator());
    // Cleared first so that a repeated call does not add the kinds twice; the index can be set
    // only once the items are there.
    m_molKind->clear();
    m_molKind->addItems(MolKindNames());
    if (TpdEmployes *employee = Employee())
        m_molKind->setCurrentIndex(employee->IsMol()->ValueIndex());
    if (TpdPeople *person = Person())
        m_sex->setCurrentIndex(person->Sex() >= 0 && person->Sex() < SexNames().size() ? person->Sex() : -1);
    m_sex->setEnabled(!view);
    if (view)
        m_sex->setStyleSheet(QStringLiteral("background-color: %1").arg(ReadOnlyColor.name()));
    // Only the buttons are switched: SetReadOnly(false) would open the text of the lines that are
    // meant for picking only.
    for (TStaffRefLine *line : {m_peopleLine, m_org, m_pdr, m_post})
        line->Button()->setEnabled(!view);
    m_org->Edit()->setReadOnly(view);
    ShowReferences();
    LoadPhoto(true);
}

void TFormEmployesDlg::ShowReferences()
{
    TpdEmployes *employee = Employee();
    TpdPeople *person = Person();
    // The person's name comes from the dialog's own person, so it shows edits the employee's
    // object does not have.
    m_peopleLine->SetText(person ? person->Name() : QString());
    m_org->SetText(person && !person->OrgID().isNull() ? person->Org()->Name() : QString());
    m_pdr->SetText(employee ? employee->PdrName() : QString());
    m_post->SetText(employee ? employee->PostName() : QString());
}

void TFormEmployesDlg::LoadPhoto(bool warn)
{
    TpdEmployes *employee = Employee();
    const QString path = employee ? employee->ImageFile() : QString();
    // Cleared first, so a missing or unreadable file leaves neither the former picture nor its
    // path on show.
    m_photo->clear();
    m_photoPath->clear();
    if (path.isEmpty())
        return;
    QPixmap picture;
    if (!picture.load(path)) {
        if (warn)
            FormMessage(QStringLiteral("Внимание"), QStringLiteral("Не могу открыть ") + path, TMsgKind::Warning);
        return;
    }
    // Fits the picture into 120 by 150 without distortion: one of 300 by 600 becomes 75 by 150.
    m_photo->setPixmap(picture.scaled(m_photo->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_photoPath->setText(path);
}

void TFormEmployesDlg::PhotoClick()
{
    TpdEmployes *employee = Employee();
    if (!employee || GetEditMode() == emView)
        return;
    const QString path = PhotoFileAsk()(this);
    if (path.isEmpty())
        return;
    // The employee is given the path and not the picture, so the file has to stay where it is.
    employee->SetImageFile(path);
    ShowChanged(DatasetHead());
    MarkModified();
    LoadPhoto(true);
}

bool TFormEmployesDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_photo && event->type() == QEvent::MouseButtonRelease) {
        // Qt does not carry exceptions out of event handlers, so the click runs under Guarded.
        // Returning true ends the handling of the event.
        Guarded([this] { PhotoClick(); });
        return true;
    }
    return TFormNsiDlg::eventFilter(watched, event);
}

void TFormEmployesDlg::TypeOrgName(const QString &text)
{
    TpdPeople *person = Person();
    if (!person)
        return;
    // A single match is taken at once. With none or several, such as three, the book opens with
    // the typed text as its filter.
    TFWPtr<TpdOrgList> found(TpdOrgList::CreateLikeName(GetSession(), text));
    TObjectID org;
    if (found->GetCount() == 1)
        org = found->GetItem(0)->GetID();
    else
        org = Pick(TpdOrg::GetTreeNodeID(), person->OrgID(), 9, text);
    if (org.isNull())
        return;
    person->SetOrgID(org);
    ShowChanged(m_peopleData);
    ShowReferences();
}

bool TFormEmployesDlg::IsModified() const
{
    // The person is a separate object which the base class does not look at, so its changes are
    // asked for here.
    TpdPeople *person = Person();
    return TFormNsiDlg::IsModified() || (person && person->GetModified());
}

bool TFormEmployesDlg::ApplyChanges()
{
    TpdEmployes *employee = Employee();
    TpdPeople *person = Person();
    // Without both objects there is nothing to link, and the base class alone decides the outcome.
    if (!employee || !person)
        return TFormNsiDlg::ApplyChanges();
    if (m_sex->currentIndex() >= 0)
        person->SetSex(m_sex->currentIndex());
    // Checked before anything is posted: a post saves its object.
    if (GetEditMode() != emView && person->Surname().trimmed().isEmpty())
        throw Exception(QStringLiteral("Фамилия не заполнена"));
    // The person and the employee are saved together or not at all.
    TSaveScope scope(GetSession());
    // Posting brings pending editor values into the person, so it has to come before Save.
    if (m_peopleData->Active() && m_peopleData->IsEditing())
        m_peopleData->Post();
    // Covers what was set straight into the object, such as the sex or the organisation.
    person->Save();
    // A new employee can be linked only now, as the person's identifier is taken after it has been
    // saved.
    if (employee->PeopleID().isNull()) {
        employee->SetPeopleID(person->GetID());
        // Reloading replaces the person's list, and the person with it.
        LoadPerson();
        person = Person();
    }
    // The employee holds its own object of the same person. It is marked unmodified because the
    // one edited here has just been saved.
    if (person && employee->PeopleID() == person->GetID() && employee->People())
        employee->People()->SetModified(false);
    // Set even when only the person changed, so the base class treats the employee as having
    // something to save.
    employee->SetModified(true);
    if (!TFormNsiDlg::ApplyChanges())
        return false;
    // Reached only when the employee was saved as well; a false result or an exception leaves the
    // scope unfinished, including the person's part.
    scope.Done();
    return true;
}

void RegisterStaffDialogs()
{
    // Registers the employee's dialog under its caption; TFramePeople opens the person's dialog
    // directly by its class.
    RegisterDialogForm(TFormEmployesDlg::Class(), QStringLiteral("Сотрудники"));
}
