#pragma once

// The lists of the service desk's books: client departments, client
// employees, the tasks of client employees and the object types. The
// password columns show a mask until a user who may edit the book asks to
// see them ("Показать пароли").

#include "form_ref_grid.h"

class QAction;

// A book list of the desk: the package, the password columns and their
// reveal.
class TFormDlkBook : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormDlkBook, TFormBaseCxGridNSI)

public:
    explicit TFormDlkBook(QWidget *owner = nullptr, const TPDClass *pdClass = nullptr,
                          const TPDListClass *listClass = nullptr);
    static QString GetPackageName() { return QStringLiteral("dlk_.bpl"); }

    // "Показать пароли": the password columns show their texts (only for a
    // user who may edit the book); again: the mask.
    void SetPasswordsShown(bool shown);
    bool PasswordsShown() const { return m_passwordsShown; }
    QAction *ShowPasswordsAction() const { return m_showPasswords; }

protected:
    void FormShow() override;
    // A column of a password field, shown masked by the mask field.
    int AddPasswordColumn(const QString &caption, const QString &field, const QString &maskField, bool readOnly);
    // A column under a band of the given caption (made when missing).
    int AddBandColumn(const QString &band, const QString &caption, const QString &field);
    // A picker column of book bookNum; list listNum filtered by filter.
    int AddPickColumn(const QString &band, const QString &caption, const QString &field, int bookNum,
                      const QString &targetField, const QString &refreshField, int listNum = 0,
                      const QString &filterField = QString(), bool pickReadOnly = false);

private:
    struct TPasswordColumn
    {
        int column;
        QString field;
        QString maskField;
        bool readOnly;
    };
    QList<TPasswordColumn> m_passwords;
    QAction *m_showPasswords = nullptr;
    bool m_passwordsShown = false;
};

// "Подразделения заказчика" (19000); list 1: the departments of the
// organisation of the filter value.
class TFormDlkClientPdr : public TFormDlkBook
{
    Q_OBJECT
    FORM_CLASS(TFormDlkClientPdr, TFormDlkBook)

public:
    explicit TFormDlkClientPdr(QWidget *owner = nullptr);
    static int GetTreeID() { return 19000; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

// "Сотрудники организации - заказчика " (19001); lists 1 by department, 2 by
// organisation, 3 the administrators, 4 found by the filter value.
class TFormDlkClientEmployes : public TFormDlkBook
{
    Q_OBJECT
    FORM_CLASS(TFormDlkClientEmployes, TFormDlkBook)

public:
    explicit TFormDlkClientEmployes(QWidget *owner = nullptr);
    static int GetTreeID() { return 19001; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // A typed value: "CreateLikeName" with the upper-cased text.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
};

// "Задачи пользователей Заказчика " (19004): a row repeating another's
// person, department and task is refused before it is posted.
class TFormDlkClientEmployesTasks : public TFormDlkBook
{
    Q_OBJECT
    FORM_CLASS(TFormDlkClientEmployesTasks, TFormDlkBook)

public:
    explicit TFormDlkClientEmployesTasks(QWidget *owner = nullptr);
    static int GetTreeID() { return 19004; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }

protected:
    void FormCreate() override;
};

// "Типы объектов" (19009): the kind is chosen among the eleven entry kinds.
class TFormDlkTypeObject : public TFormDlkBook
{
    Q_OBJECT
    FORM_CLASS(TFormDlkTypeObject, TFormDlkBook)

public:
    explicit TFormDlkTypeObject(QWidget *owner = nullptr);
    static int GetTreeID() { return 19009; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

void RegisterDlkBookForms();
