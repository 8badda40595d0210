// The chart of accounts, the entry accounts, the entry dictionary and the
// goods book as their list forms show and edit them.

#include "fin_forms_fixture.h"

#include "accounts/fin_account_forms.h"
#include "accounts/fin_tmc.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"

#include <QPushButton>

namespace {

class AccountForms : public FinFormsTest
{
protected:
    TpdBalanceArticle *NewAccount(const QString &kod, const QString &glBookAcc = QString(), int typeZap = 0,
                                  TObjectID parent = TObjectID(), const TPDClass &pdClass = TpdBalanceArticle::Class())
    {
        auto *account = static_cast<TpdBalanceArticle *>(pdClass.Create(session));
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->SetGlBookAcc(glBookAcc.isEmpty() ? kod : glBookAcc);
        account->SetTypeZap(typeZap);
        account->SetParentId(parent);
        account->SetLoading(false);
        account->SetModified(true);
        account->Save();
        return account;
    }

    // The chart's root folder and the accounts in it, as the list shows them.
    TObjectID Root()
    {
        if (m_root.isNull())
            m_root = NewAccount(QStringLiteral("0"), QString(), 1)->GetID();
        return m_root;
    }

    QString Scalar1(const QString &sql)
    {
        session->Commit();
        return Scalar(sql).toString();
    }

    static bool Editable(TFormBaseCxGrid *form, const QString &field)
    {
        return !form->Grid()->Column(form->Grid()->FindColumn(field)).ReadOnly;
    }

    static QStringList Captions(TGridView *grid)
    {
        QStringList captions;
        for (int i = 1; i < grid->ColumnCount(); ++i)
            captions << grid->Column(i).Caption;
        return captions;
    }

    TObjectID m_root;
};

} // namespace

TEST_F(AccountForms, TheFormsAreRegisteredForTheirNodes)
{
    for (const char *name : {"TFormWireNSIDict", "TFormBalanceArticle", "TFormWireBalanceArticle", "TFormTmc"})
        EXPECT_NE(FindFormClass(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(TFormBalanceArticle::Class().GetPackageName(), QStringLiteral("fin_.bpl"));
    EXPECT_EQ(TFormWireBalanceArticle::Class().GetPackageName(), QStringLiteral("sprstd_fin_.bpl"));
}

TEST_F(AccountForms, AnEmptyChartGetsItsRootAndNewAccountsStartAtOne)
{
    auto *form = Open<TFormBalanceArticle>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("План счетов"));
    EXPECT_EQ(Scalar1(QStringLiteral("select kod || '|' || name || '|' || type_zap from fin_balance_article")),
              QStringLiteral("1|План счетов|1"));
    form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->IsEditing());
    EXPECT_EQ(data->FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("1"));
    // The root folder has the number: the question comes first; No leaves the row in editing.
    dialogs.answers = {mrNo};
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Касса"));
    EXPECT_ANY_THROW(data->Post());
    EXPECT_EQ(dialogs.questions,
              QStringList({QStringLiteral("Вопрос: Данная запись уже сожержится в справочнике. Сохранить её?")}));
    EXPECT_TRUE(data->IsEditing());
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("50,1"));
    data->Post();
    EXPECT_EQ(Scalar1(QStringLiteral("select kod || '|' || account_gl_book from fin_balance_article where name = "
                                     "'Касса'")),
              QStringLiteral("50.1|50.1"));
}

TEST_F(AccountForms, TheGeneralLedgerAccountIsCheckedBeforeThePost)
{
    NewAccount(QStringLiteral("20"), QString(), 0, Root());
    NewAccount(QStringLiteral("20"), QString(), 0, Root());
    NewAccount(QStringLiteral("30"), QString(), 0, Root());
    auto *form = Open<TFormBalanceArticle>();
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->Locate(QStringLiteral("Kod"), QStringLiteral("30")));
    data->Edit();
    data->FieldByName(QStringLiteral("GlBookAcc"))->SetAsString(QString());
    try {
        data->Post();
        ADD_FAILURE() << "posted without a general-ledger account";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не заполнен счет главной книги"));
    }
    data->FieldByName(QStringLiteral("GlBookAcc"))->SetAsString(QStringLiteral("20"));
    try {
        data->Post();
        ADD_FAILURE() << "posted an ambiguous general-ledger account";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Введенный счет главной книги не единичен"));
    }
    EXPECT_EQ(data->FieldByName(QStringLiteral("GlBookAcc"))->AsString(), QStringLiteral("30"));
}
