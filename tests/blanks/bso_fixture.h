/*
 * Each test here runs with two global services replaced: SetUp keeps the current form services and
 * user dialogs, then installs scripted ones, and TearDown puts the kept ones back. Selections that
 * the forms under test ask for end up in BsoPicks, which takes its answers from a queue the test
 * fills beforehand. OpenList and OpenForm commit the session, create a form, show it and keep it
 * in a list that TearDown empties first. Column and VisibleCaptions turn a shown list into plain
 * strings that a test can compare.
 */
#pragma once

// The blanks module on an embedded database with the whole schema of a new
// database, logged in as the program does; pickers answer from a script and
// record the book and list they were asked for; questions answer from a
// script too.

#include "flow_forms_fixture.h"

#include "blanks_module.h"
#include "books/bso_books.h"
#include "dataset/pd_list_dataset.h"
#include "form_base_db.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/list_params.h"
#include "model/flow_books.h"
#include "reference_pickers.h"
#include "scripted_dialogs.h"

#include <memory>
#include <vector>

// Lookups of nodes, finders and classes pass to the real services, while whatever would open a
// window is answered here: selections from the queue, edits with a fixed result, confirmations
// with a refusal.
class BsoPicks : public IReferenceFormServices
{
public:
    explicit BsoPicks(IReferenceFormServices &real) : m_real(real) {}

    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        return missing.contains(num) ? nullptr : m_real.FindTreeNode(num, filterName);
    }
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        // The request is logged before the script is looked at, so a selection that ends in a
        // cancel is recorded too.
        asked << QStringLiteral("list %1 key %2 %3")
                     .arg(params.ListNumber)
                     .arg(Variant::ToString(params.KeyValue), params.Caption);
        // An empty script cancels the selection and leaves params as the caller filled them.
        if (answers.isEmpty())
            return false;
        // The answer leaves the queue even when it is invalid, so one cancel uses up one entry and
        // the next request gets the one after it.
        const QVariant answer = answers.takeFirst();
        if (!answer.isValid())
            return false;
        params.KeyValue = answer;
        return true;
    }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &formClass, const TSelectParams &params) override
    {
        return m_real.CreateFinder(formClass, params);
    }
    const TPDClass *GetPDObjectClass(const TFormClass &formClass) override
    {
        return m_real.GetPDObjectClass(formClass);
    }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    int ExecuteEditDialog(const TFormClass &, TPDObject *, int, const QVariant &) override { return 2; }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return false; }

    // The keys of the next selections, in order; an invalid one cancels.
    QList<QVariant> answers;
    QStringList asked;
    // Task-tree nodes answered as absent.
    QList<int> missing;

private:
    // Not owned; the real services must outlive this object.
    IReferenceFormServices &m_real;
};

class BsoTest : public FlowTest
{
protected:
    void RegisterModules() override
    {
        FlowTest::RegisterModules();
        RegisterBlanksModule();
    }
    void SetUp() override
    {
        FlowTest::SetUp();
        // Read before the replacement below; afterwards the global would give the wrapper, which
        // would then forward to itself.
        m_real = &ReferenceFormServices();
        pickers = std::make_unique<BsoPicks>(*m_real);
        SetReferenceFormServices(pickers.get());
        m_dialogs = UserDialogs();
        SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        // The forms go while the scripted services and the session they were opened on still
        // exist. The pickers are freed last, once the global no longer points at them.
        forms.clear();
        SetUserDialogs(m_dialogs);
        SetReferenceFormServices(m_real);
        FlowTest::TearDown();
        pickers.reset();
    }

    TObjectID NewFlowType(const QString &name, double kod)
    {
        auto type = MakeOwned(New<TpdFlowType>());
        type->SetName(name);
        type->SetKod(kod);
        type->Save();
        return type->GetID();
    }

    // The caller owns the returned type; the name is built from codeSim, so MCO gives "Тип MCO".
    TpdBSOType *NewType(int code, const QString &codeSim, const QString &kodAvia, TObjectID org = TObjectID())
    {
        auto *type = New<TpdBSOType>();
        type->SetCode(code);
        type->SetCodeSim(codeSim);
        type->SetKodAvia(kodAvia);
        type->SetName(QStringLiteral("Тип ") + codeSim);
        type->SetOrgID(org);
        type->Save();
        return type;
    }

    // A shown list form of the class with a list number and filter value, as
    // a picker opens it.
    template<class F>
    F *OpenList(int listNumber = 0, const QVariant &filter = QVariant(), const QString &condition = QString())
    {
        auto params = std::make_unique<TParamsCxGrid>();
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        params->Condition = condition;
        // Committed before the form is created, so that what the test has saved is in the database
        // when the form reads it.
        session->Commit();
        auto *form =
            static_cast<F *>(TFormBaseDB::CreateWithParams(F::Class(), params.get(), QStringLiteral("DEF"), session));
        // Zero keeps the number the form chooses for itself; another number is set on the
        // controller as well as in the params.
        if (listNumber)
            form->ListController().ListNumber = listNumber;
        // The form belongs to the list below. Deleting itself on close would leave that pointer
        // dangling and free the form twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        forms.push_back({std::move(params), std::unique_ptr<QWidget>(form)});
        form->show();
        return form;
    }

    template<class F>
    F *OpenForm()
    {
        session->Commit();
        auto *form = static_cast<F *>(F::Class().CreateKeyed(nullptr, "t"));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        forms.push_back({nullptr, std::unique_ptr<QWidget>(form)});
        form->show();
        return form;
    }

    // Walks the whole dataset and leaves its cursor at the end. The values are sorted as text, so
    // "1000" comes before "200" and the result says nothing about the order of rows in the grid.
    static QStringList Column(TFormBaseCxGrid *list, const QString &field)
    {
        QStringList values;
        TDataSet *data = list->ListController().GridDataSet();
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(field)->AsString();
        values.sort();
        return values;
    }

    // The visible column captions of a grid, in the order they show, without
    // the row numbers.
    static QStringList VisibleCaptions(TGridView *grid)
    {
        QStringList captions;
        for (int column : grid->VisualColumns())
            if (grid->Column(column).Visible && grid->Column(column).Kind != TGridColumnKind::RowNumber)
                captions << grid->Column(column).Caption;
        return captions;
    }

    // The form was created with a raw pointer to params. Members are destroyed in reverse order,
    // so the form goes first and its params outlive it.
    struct Opened
    {
        std::unique_ptr<TParamsCxGrid> params;
        std::unique_ptr<QWidget> form;
    };
    std::vector<Opened> forms;
    std::unique_ptr<BsoPicks> pickers;
    ScriptedDialogs dialogs;

private:
    IReferenceFormServices *m_real = nullptr;
    IUserDialogs *m_dialogs = nullptr;
};
