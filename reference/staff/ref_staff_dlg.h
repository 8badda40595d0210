#pragma once

// The record dialogs of people and of employees (with their person).

#include "nsi/ref_nsi_dlg.h"

#include "fw_ptr.h"

#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TRecordDataset;
class TpdPeople;
class TpdPeopleList;
class TpdEmployes;

// The picture file chosen for an employee's photo (a file dialog by
// default; empty: none). Tests replace it.
using TPhotoFileAsk = std::function<QString(QWidget *owner)>;
void SetPhotoFileAsk(TPhotoFileAsk ask);

// A referenced record's name with a pick button: the button and a typed name
// (on Enter or leaving the editor) call the dialog back.
class TStaffRefLine : public QWidget
{
    Q_OBJECT

public:
    explicit TStaffRefLine(QWidget *parent = nullptr);
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *Button() const { return m_button; }
    void SetText(const QString &text);
    void SetReadOnly(bool readOnly);

    std::function<void()> OnPick;
    std::function<void(const QString &text)> OnTyped;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QString m_shown;
};

class TFormPeopleDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormPeopleDlg, TFormNsiDlg)

public:
    explicit TFormPeopleDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 6038; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    QTabWidget *Pages() const { return m_pages; }
    QComboBox *SexBox() const { return m_sex; }
    TStaffRefLine *OrgLine() const { return m_org; }

    void OpenEditing() override;
    void AfterOpenEditing() override;
    // The sex from its box, then the code check and the save.
    bool ApplyChanges() override;

    // A typed organisation name resolved in book 6001 (list 9, adding allowed).
    void TypeOrgName(const QString &text);
    void PickOrg();

private:
    TpdPeople *Person() const;
    void ShowOrg();

    QTabWidget *m_pages;
    QComboBox *m_sex;
    TStaffRefLine *m_org;
};

class TFormEmployesDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormEmployesDlg, TFormNsiDlg)

public:
    explicit TFormEmployesDlg(QWidget *owner = nullptr);
    ~TFormEmployesDlg() override;
    static int GetTreeID() { return 6039; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QTabWidget *Pages() const { return m_pages; }
    // The editor of a field of the person (null for none).
    TqrbDBEdit *PersonEdit(const QString &field) const { return m_personEdits.value(field.toUpper()); }
    TRecordDataset *PeopleDataset() const { return m_peopleData; }
    // The person edited with the employee (null before opening).
    TpdPeople *Person() const;
    QComboBox *SexBox() const { return m_sex; }
    QComboBox *MolKindBox() const { return m_molKind; }
    QLabel *Photo() const { return m_photo; }
    TStaffRefLine *PeopleLine() const { return m_peopleLine; }
    TStaffRefLine *OrgLine() const { return m_org; }
    TStaffRefLine *PdrLine() const { return m_pdr; }
    TStaffRefLine *PostLine() const { return m_post; }

    void OpenEditing() override;
    void AfterOpenEditing() override;
    bool IsModified() const override;
    // The person first (its surname required), then the employee.
    bool ApplyChanges() override;

    // A click on the photo: a picture file becomes the employee's photo.
    void PhotoClick();
    // A typed organisation name: one "CreateLikeName" hit is taken, else
    // book 6001 opens on list 9 filtered by the text.
    void TypeOrgName(const QString &text);
    // The person of that identifier edited in place of the current one.
    void SetPerson(TObjectID id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TpdEmployes *Employee() const;
    TqrbDBEdit *AddPersonEdit(QFormLayout *layout, const QString &caption, const QString &field);
    void LoadPerson();
    void LoadPhoto(bool warn);
    void ShowReferences();
    // Picks a record of a book; its identifier, or 0 when none was chosen.
    TObjectID Pick(int bookNum, TObjectID current, int listNumber = 0, const QVariant &filter = QVariant());

    QTabWidget *m_pages;
    QComboBox *m_sex;
    QComboBox *m_molKind;
    QLabel *m_photo;
    QLabel *m_photoPath;
    TStaffRefLine *m_peopleLine;
    TStaffRefLine *m_org;
    TStaffRefLine *m_pdr;
    TStaffRefLine *m_post;
    TqrbDBEdit *m_personKod;
    QHash<QString, TqrbDBEdit *> m_personEdits;
    TFWPtr<TpdPeopleList> m_people;
    TRecordDataset *m_peopleData;
};

void RegisterStaffDialogs();
