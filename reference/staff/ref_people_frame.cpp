/*
 * Shows the people of one organisation in a grid and has them added and changed in the person's
 * dialog. The organisation owns the list; the dataset only displays it and is closed or detached
 * whenever the list or a person in it is replaced. Insertion appends a person first and then edits
 * it, so a cancelled dialog has to take that person away again. The organisation must be set with
 * SetOrg beforehand, as without it the actions do nothing.
 */
#include "staff/ref_people_frame.h"

#include "dataset/pd_list_dataset.h"
#include "form_base_db.h"
#include "fw_dm.h"
#include "grid/grid_view.h"
#include "staff/ref_people.h"
#include "staff/ref_staff_dlg.h"

TFramePeople::TFramePeople(QWidget *parent) : TFrameBaseGrid(parent)
{
    setObjectName(QStringLiteral("FramePeople"));
    AddFrameColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddFrameColumn(QStringLiteral("Фамилия"), QStringLiteral("Surname"));
    AddFrameColumn(QStringLiteral("Имя"), QStringLiteral("FirstName"));
    AddFrameColumn(QStringLiteral("Отчество"), QStringLiteral("SecondName"));
    AddFrameColumn(QStringLiteral("Телефон"), QStringLiteral("Telephone"));
    AddFrameColumn(QStringLiteral("Описание"), QStringLiteral("Rem"));
    // The columns from here on are passed as not visible, so they start hidden.
    AddFrameColumn(QStringLiteral("Адрес"), QStringLiteral("Address"), false);
    AddFrameColumn(QStringLiteral("Паспортные данные"), QStringLiteral("Passport"), false);
    AddFrameColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"), false);
    AddFrameColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"), false);
    SetHandler(QStringLiteral("aRefresh"), [this] { RefreshPeople(); });
    SetHandler(QStringLiteral("aInsert"), [this] { InsertPerson(); });
    SetHandler(QStringLiteral("aEdit"), [this] { EditPerson(emEdit); });
    // The rows change through the dialog only.
    SetHandler(QStringLiteral("aDelete"), {});
}

int TFramePeople::AddFrameColumn(const QString &caption, const QString &field, bool visible)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Visible = visible;
    column.ReadOnly = true;
    // The first column creates the single band that all the later ones share.
    if (Grid()->BandCount() == 0)
        Grid()->AddBand(TGridBand());
    return Grid()->AddColumn(column);
}

void TFramePeople::RefreshPeople()
{
    if (!m_org)
        return;
    // The list is detached while the organisation reads its people again, so the dataset never
    // points at objects being replaced.
    Dataset()->SetPDList(nullptr);
    m_org->ReloadPeople();
    Dataset()->SetPDList(m_org->GetPeople());
    if (!Dataset()->Active())
        Dataset()->Open();
}

void TFramePeople::InsertPerson()
{
    if (!m_org || IsReadOnly())
        return;
    // An insertion may come before the first refresh, and the new person must join a list that is
    // already loaded and shown.
    if (!Dataset()->PDList())
        RefreshPeople();
    TpdPeopleList *people = m_org->GetPeople();
    auto *person = static_cast<TpdPeople *>(people->Append());
    // Set before the dialog opens, which gives a new person its own default organisation only when
    // there is none.
    person->SetOrgID(m_org->GetID());
    // Reopening makes the dataset take in the appended row. It is the last one: with five people
    // the position is 4.
    Dataset()->Close();
    Dataset()->Open();
    Dataset()->SetListPosition(people->GetCount() - 1);
    EditPerson(emAdd);
}

void TFramePeople::EditPerson(int mode)
{
    auto *person = dynamic_cast<TpdPeople *>(Dataset()->GetCurrentObject());
    if (!m_org || !person)
        return;
    // Taken now because a cancelled addition frees the person, and the session is still needed
    // after that.
    TDMSession *session = person->GetSession();
    const int result = ShowEditDialogInSession(TFormPeopleDlg::Class(), person, mode, session);
    if (result == erSaved) {
        // The dialog saved into the session the org's dialog shares: its open
        // work is committed with the person, as before.
        TTransactionGuard saved(session);
        saved.Commit();
        const TObjectID id = person->GetID();
        // Read back so the grid shows what the database stored; reopening loses the position,
        // which LocateID restores.
        person->Load(id);
        Dataset()->Close();
        Dataset()->Open();
        LocateID(id);
        m_org->SetModified(true);
        return;
    }
    // A cancelled edit needs nothing here, as the person was in the list before.
    if (mode == emAdd) {
        // Closed before the person is freed, so the dataset does not keep hold of a dead object.
        Dataset()->Close();
        person->Free();
        {
            // The cancelled add drops what the session holds before the list
            // is shown again.
            TTransactionGuard dropped(session);
        }
        Dataset()->Open();
    }
}
