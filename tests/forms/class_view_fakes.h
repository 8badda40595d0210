#pragma once

// Who may open the registered-class view (book 6113) and what it is opened
// with: list services of a user who is in developer mode, an administrator
// or neither, and a book whose selections are only recorded.

#include "form_registry.h"
#include "list/list_services.h"
#include "report_fakes.h"

#include <QList>

// One kind of user of the class view.
struct ClassViewUser
{
    const char *name;
    bool developer;
    bool admin;
};

inline const ClassViewUser ClassViewUsers[] = {
    {"developer mode", true, false},
    {"administrator", false, true},
    {"other user", false, false},
};

class ClassViewServices : public IListServices
{
public:
    explicit ClassViewServices(const ClassViewUser &user) : m_user(user) {}
    QString CurrentUserName() override { return QStringLiteral("ANNA"); }
    bool IsAdministrator() override { return m_user.admin; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return false; }
    bool DeveloperMode() override { return m_user.developer; }
    QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
    int ShowToolbar(TFormTreeNode *) override { return 0; }
    TListUserValues UserValues() override { return {}; }

private:
    ClassViewUser m_user;
};

// Every book is shown by the list-form class listForm (registered while the
// books last); the selections are kept and none chooses anything.
class ClassViewBooks : public FakeReportPickers
{
public:
    explicit ClassViewBooks(const TFormClass &listForm)
        : m_form(listForm.ClassName()), m_registered(!FindFormClass(m_form))
    {
        if (m_registered)
            RegisterFormClass(listForm, QStringLiteral("Список"));
        onSelect = [this](const TFormClass &, TSelectParams &params) { requests << params; };
        SetReferenceFormServices(this);
    }
    ~ClassViewBooks() override
    {
        SetReferenceFormServices(nullptr);
        if (m_registered)
            UnRegisterFormClass(*FindFormClass(m_form));
    }
    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        books << num;
        FakeReportPickers::FindTreeNode(num, filterName);
        book->form = m_form;
        return book.get();
    }

    // What the one selection was opened with: book, read-only, single, list, filter.
    QString Request() const
    {
        if (requests.size() != 1 || books.isEmpty())
            return QStringLiteral("%1 selections").arg(requests.size());
        const TSelectParams &p = requests.first();
        return QStringLiteral("%1 %2 %3 list %4 filter %5")
            .arg(books.last())
            .arg(p.ReadOnly ? QStringLiteral("read-only") : QStringLiteral("editable"),
                 p.MultiSelect ? QStringLiteral("multiple") : QStringLiteral("single"))
            .arg(p.ListNumber)
            .arg(p.FilterValue.toStringList().join(QLatin1Char(',')));
    }

    QList<int> books;
    QList<TSelectParams> requests;

private:
    QString m_form;
    bool m_registered;
};
