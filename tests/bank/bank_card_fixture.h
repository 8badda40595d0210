#pragma once

// What the tests of the payment-document cards share: the cards run through
// their processes' controller from a task-tree node, every process open to
// the user, printing recorded, and pickers answering from a script.

#include "bank_fixture.h"

#include "form_registry.h"
#include "journal/flow_print.h"
#include "list/list_services.h"
#include "modal_run.h"
#include "process/flow_choose_process.h"
#include "process/proc_operations.h"
#include "reference_pickers.h"

#include <functional>
#include <memory>
#include <vector>

// A task-tree node as the shell would give it: the node of a process and the
// root above it.
class TestNode : public TFormTreeNode
{
public:
    TestNode(TObjectID id, int num, TFormTreeNode *parent, const QString &form = QString())
        : m_id(id), m_num(num), m_parent(parent), m_form(form)
    {}
    TObjectID ID() const override { return m_id; }
    int Num() const override { return m_num; }
    QString Form() const override { return m_form; }
    QString Dll() const override { return QString(); }
    QString HelpURL() const override { return QString(); }
    QString FilterName() const override { return QString(); }
    void SetFilterName(const QString &) override {}
    TFormTreeNode *Parent() const override { return m_parent; }

private:
    TObjectID m_id;
    int m_num;
    TFormTreeNode *m_parent;
    QString m_form;
};

// Every process of a node open to the user: the rights are not what these tests are about.
class TAllProcesses : public IListServices
{
public:
    explicit TAllProcesses(IListServices *base) : m_base(base) {}
    QString CurrentUserName() override { return m_base->CurrentUserName(); }
    bool IsAdministrator() override { return m_base->IsAdministrator(); }
    bool IsTreeNodeAdmin(TFormTreeNode *node) override { return m_base->IsTreeNodeAdmin(node); }
    bool DeveloperMode() override { return false; }
    QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
    int ShowToolbar(TFormTreeNode *node) override { return m_base->ShowToolbar(node); }
    TListUserValues UserValues() override { return m_base->UserValues(); }

private:
    IListServices *m_base;
};

class BankDocDialogs : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        SetDateWork(Day(2026, 3, 20));
        TFlowPrintServices services;
        services.PrintFlowDoc = [this](TpdFlowDoc *doc, bool, bool, const QVariant &, TObjectID, int) {
            printed << doc->GetID();
        };
        SetFlowPrintServices(services);
        previousServices = &ListServices();
        allProcesses = std::make_unique<TAllProcesses>(previousServices);
        SetListServices(allProcesses.get());
    }

    void TearDown() override
    {
        SetFlowPrintServices(TFlowPrintServices());
        SetProcessChoiceHook(nullptr);
        SetListServices(previousServices);
        BankTest::TearDown();
    }

    TObjectID Process(const char *kod)
    {
        return TObjectID::fromInt(
            Scalar(QStringLiteral("select id from flow_process_in where kod = '%1'").arg(QString::fromLatin1(kod)))
                .toLongLong());
    }

    std::unique_ptr<TProcOperationsDoc> Controller(int kind, TObjectID process, TObjectID doc = TObjectID())
    {
        auto op = std::make_unique<TProcOperationsDoc>(TListGeneration::CxGrid());
        op->Kind = kind;
        op->Session = session;
        op->ProcessInID = process;
        op->AutoCommit = true;
        // A new document comes from the node of its process, which is chosen.
        const QString tree = IDToStr(process);
        nodes.push_back(std::make_unique<TestNode>(
            TObjectID::fromInt(
                Scalar(QStringLiteral("select tree_id from flow_process_in where id = ") + tree).toLongLong()),
            Scalar(QStringLiteral("select t.num from flow_process_in i join tree t on t.tree_id = i.tree_id "
                                  "where i.id = ") +
                   tree)
                .toInt(),
            &root));
        op->TreeNode = nodes.back().get();
        SetProcessChoiceHook([process](TpdProcessInList *, TObjectID &chosen) {
            chosen = process;
            return true;
        });
        if (!doc.isNull()) {
            op->ByIdentifier = true;
            op->DocumentID = doc;
        }
        return op;
    }

    template<class D>
    bool RunCard(TProcOperationsDoc *op, const std::function<void(D *)> &act)
    {
        return RunWithModal<D, bool>(
            [&](D *card) {
                try {
                    act(card);
                } catch (const Exception &error) {
                    ADD_FAILURE() << error.message().toStdString();
                }
                if (card->isVisible()) {
                    // Changes are dropped when asked.
                    dialogs.answers.prepend(mrNo);
                    card->done(2);
                }
            },
            [&] {
                try {
                    const bool ran = op->Run();
                    if (!ran)
                        ADD_FAILURE() << "not run: " << dialogs.messages.join(QLatin1Char('\n')).toStdString()
                                      << dialogs.questions.join(QLatin1Char('\n')).toStdString();
                    return ran;
                } catch (const EAbort &) {
                    ADD_FAILURE() << "aborted: " << dialogs.messages.join(QLatin1Char('\n')).toStdString()
                                  << dialogs.questions.join(QLatin1Char('\n')).toStdString();
                    return false;
                }
            });
    }

    int Status(TObjectID doc)
    {
        return Scalar(QStringLiteral("select status from bank_pd_doc where pd_doc_id = ") + IDToStr(doc)).toInt();
    }

    // A request for cash in work, in national currency, committed.
    TFWPtr<TpdBankPdDocCur> StoredRequest(const QString &num)
    {
        auto request = MakeOwned(New<TpdBankPdDocCur>());
        request->SetFlowProcessInID(Process("BANK_PP_CUR"));
        request->SetProcessStatusID(FlowStatus::InWork);
        request->SetCurrencyId(BYN);
        request->SetPerevodZaShet(1);
        request->SetNum(num);
        request->Save();
        session->Commit();
        return request;
    }

    QList<TObjectID> printed;
    IListServices *previousServices = nullptr;
    std::unique_ptr<TAllProcesses> allProcesses;
    TestNode root{TObjectID(), 0, nullptr};
    std::vector<std::unique_ptr<TestNode>> nodes;
};

// The pickers of the register's card: the journal of requests and the own
// accounts answer from a script and tell what they were asked.
// The pickers a card opens answer from a script and tell what they were
// asked: picks are the chosen values, found what a typed value resolves to.
// Books without a list form of their own open listForm.
class TScriptedPickers : public IReferenceFormServices
{
public:
    // Each value of a list, or the value, as text.
    static QString Text(const QVariant &value)
    {
        if (value.typeId() != QMetaType::QVariantList)
            return value.toString();
        QStringList parts;
        for (const QVariant &v : value.toList())
            parts << v.toString();
        return parts.join(QLatin1Char('|'));
    }

    TFormTreeNode *FindTreeNode(int num, const QString &) override
    {
        nodes.push_back(std::make_unique<TestNode>(TObjectID::fromInt(-num), num, nullptr,
                                                   num == 46004 ? QStringLiteral("TFormBankPdDocPT") : listForm));
        return nodes.back().get();
    }
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        const int num = params.TreeNode ? params.TreeNode->Num() : 0;
        asked << (num == 46004 ? QString() : QString::number(num) + QLatin1Char(' ')) +
                     QStringLiteral("%1 %2 %3")
                         .arg(params.ListNumber)
                         .arg(Text(params.FilterValue))
                         .arg(params.MultiSelect);
        if (picks.isEmpty())
            return false;
        params.KeyValue = picks;
        return true;
    }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &params) override
    {
        return std::make_unique<Finder>(this, params.TreeNode ? params.TreeNode->Num() : 0);
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return bookClass; }
    void EditInListForm(const TFormClass &, TFormTreeNode *node, TPDObject *object) override
    {
        edited << QStringLiteral("%1 %2").arg(node ? node->Num() : 0).arg(IDToStr(object->GetID()));
    }
    int ExecuteEditDialog(const TFormClass &form, TPDObject *object, int, const QVariant &) override
    {
        edited << form.ClassName() + QLatin1Char(' ') + IDToStr(object->GetID());
        return 2;
    }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return true; }

    QVariantList picks;
    QList<TObjectID> found;
    QStringList asked;
    QStringList searched;
    // The records opened in their list forms or dialogs, and the class they are loaded as.
    QStringList edited;
    const TPDClass *bookClass = nullptr;
    QString listForm;
    std::vector<std::unique_ptr<TestNode>> nodes;

private:
    class Finder : public IReferenceFinder
    {
    public:
        Finder(TScriptedPickers *owner, int num) : m_owner(owner), m_num(num) {}
        QList<TObjectID> FindByValue(int listNumber, const QVariant &value) override
        {
            m_owner->searched << QStringLiteral("%1 %2 %3").arg(m_num).arg(listNumber).arg(Text(value));
            return m_owner->found;
        }
        TObjectID AddNotFoundValue(const QVariant &, const QVariant &) override { return TObjectID(); }

    private:
        TScriptedPickers *m_owner;
        int m_num;
    };
};
