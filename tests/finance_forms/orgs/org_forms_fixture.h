#pragma once

// The finance forms with scripted pickers: every book opens as the task tree
// of the new database says, but the selection answers what the test set
// (nothing: cancelled) and records the key field and list it was asked for.

#include "fin_forms_fixture.h"

#include "reference_pickers.h"

class ScriptedPicks : public IReferenceFormServices
{
public:
    explicit ScriptedPicks(IReferenceFormServices &real) : m_real(real) {}

    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        books << num;
        return m_real.FindTreeNode(num, filterName);
    }
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        asked << QStringLiteral("%1 list %2 filter %3")
                     .arg(params.KeyField)
                     .arg(params.ListNumber)
                     .arg(params.FilterValue.toString());
        if (answers.isEmpty() || !answers.first().isValid()) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return false;
        }
        params.KeyValue = answers.takeFirst();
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

    // The choices of the next selections, in order; an invalid one cancels.
    QList<QVariant> answers;
    QList<int> books;
    QStringList asked;

private:
    IReferenceFormServices &m_real;
};

class FinPickerFormsTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        m_real = &ReferenceFormServices();
        pickers = std::make_unique<ScriptedPicks>(*m_real);
        SetReferenceFormServices(pickers.get());
    }
    void TearDown() override
    {
        SetReferenceFormServices(m_real);
        FinFormsTest::TearDown();
        pickers.reset();
    }

    // Clicks the button of the column showing the field, on the current row.
    static void ClickButton(TFormBaseCxGrid *form, const QString &field)
    {
        TGridView *grid = form->Grid();
        emit grid->columnButtonClicked(grid->FindColumn(field), 0);
    }

    std::unique_ptr<ScriptedPicks> pickers;

private:
    IReferenceFormServices *m_real = nullptr;
};
