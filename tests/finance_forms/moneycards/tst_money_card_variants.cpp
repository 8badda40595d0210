// The variants of the counterparty money-document card offscreen: what each
// of the six cards shows and asks the debt picker for, and the commands of
// their own: the transfer's cancelled parent, the multi-currency line
// currency, the bank statement's accounts, VAT and refusal, the employees'
// picker.

#include "money_cards_fixture.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Each test builds a document, opens a card on it through RunCard and does its checks in the
// callback while the card is up. Pickers are scripted: books.answers holds the reply by picker
// number, and books.asked and books.filters record what the card requested. A picker without a
// reply acts as cancelled. The class adds a factory by document kind and two readers of the card.
class MoneyCardVariantsTest : public MoneyCardsTest
{
protected:
    // VariantCase stands outside the class and cannot name this protected enum, so the table keeps
    // the kind as an int and the test casts it back.
    enum class Kind
    {
        Cash,
        Transfer,
        Bank,
        BankCredit
    };

    // Cash has no document class of its own here: it breaks out of the switch into the plain
    // NewDoc, which also serves as the final return. The callers take ownership of the result with
    // a TFWPtr.
    TpdFinMoneyDoc2 *NewDocOf(Kind kind, double psum, const char *distrib)
    {
        switch (kind) {
        case Kind::Transfer: return NewDoc<TpdFinMoneyDoc2Transfer>(psum, distrib);
        case Kind::Bank: return NewDoc<TpdFinMoneyDoc2Bank>(psum, distrib);
        case Kind::BankCredit: return NewDoc<TpdFinMoneyDoc2BankCredit>(psum, distrib);
        case Kind::Cash: break;
        }
        return NewDoc(psum, distrib);
    }

    // findChildren searches at any depth and also returns hidden labels, so a text found here
    // shows that the label exists, not that the user sees it.
    static QStringList HeadLabels(TFormFinMoneyDoc2OrgDlg *card)
    {
        QStringList texts;
        for (const QLabel *label : card->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }

    // A column the grid does not have counts as hidden. The index is tested first, so Column is
    // not called with a negative one; a false result therefore does not tell a missing column from
    // a hidden one.
    static bool ColumnVisible(TFormFinMoneyDoc2OrgDlg *card, const QString &field)
    {
        const int column = card->Grid()->FindColumn(field);
        return column >= 0 && card->Grid()->Column(column).Visible;
    }
};

struct VariantCase
{
    const char *card;
    int kind;
    bool cashRest;
    // The debt picker's currency: the current line's (BYN) or any (0).
    bool anyDebtCurrency;
    // Compared with element 4 of the debt picker's filter: 1 for the cash, transfer and Bank
    // documents of the table, 2 for the BankCredit ones.
    int dkCode;
    // With "Баланс" on, for a user who is no accountant.
    bool accountColumn;
    bool lineCurrencyColumns;
    bool printButton;
    // Names out of variantEditors that the card must have. The names left out must not exist at
    // all: a merely hidden editor would still be found and fail the case.
    QStringList ownEditors;
};

TEST_F(MoneyCardVariantsTest, EachCardShowsAndPicksAsItsKindWants)
{
    const QStringList variantEditors{"edMoneyDocParent", "edBankAcc", "edBankAccOrg", "edRateNds",
                                     "edPsumNds",        "edBankKod", "edEmployes"};
    // A scoped enum does not convert to int by itself, and the table's aggregate initialisation
    // needs an int.
    const auto kind = [](Kind k) { return int(k); };
    const VariantCase cases[] = {
        {"TFormFinMoneyDoc2OrgDlg", kind(Kind::Cash), true, false, 1, false, false, true, {}},
        {"TFormFinMoneyDoc2DlgTransfer",
         kind(Kind::Transfer),
         true,
         false,
         1,
         false,
         false,
         true,
         {"edMoneyDocParent"}},
        {"TFormFinMoneyDoc3OrgDlg", kind(Kind::Cash), true, true, 1, true, true, true, {}},
        {"TFormFinMoneyDoc2BankDlg",
         kind(Kind::Bank),
         false,
         false,
         1,
         false,
         false,
         false,
         {"edBankAcc", "edBankAccOrg", "edBankKod", "edRateNds", "edPsumNds"}},
        {"TFormFinMoneyDoc2OrgBankDlg", kind(Kind::BankCredit), false, false, 2, false, false, true, {"edBankAccOrg"}},
        {"TFormFinMoneyDoc2OrgBankEmployesDlg",
         kind(Kind::BankCredit),
         false,
         false,
         2,
         false,
         false,
         true,
         {"edBankAcc", "edEmployes"}},
    };
    for (const VariantCase &c : cases) {
        SCOPED_TRACE(c.card);
        // The recorders live as long as the test, so without clearing them the second card would
        // see two filters where exactly one is expected.
        books.asked.clear();
        books.filters.clear();
        // The mark "T" makes the card open with "Баланс" on, which both the account column and the
        // debt picker below depend on.
        TFWPtr<TpdFinMoneyDoc2> doc(NewDocOf(Kind(c.kind), 100, "T"));
        RunCard(
            doc.get(), emEdit,
            [&](TFormFinMoneyDoc2OrgDlg *card) {
                EXPECT_EQ(card->metaObject()->className(), QByteArray(c.card));
                EXPECT_EQ(card->CashRestField()->isVisible(), c.cashRest);
                EXPECT_EQ(card->PrintButton()->isVisible(), c.printButton);
                // Compares existence with the table in both directions, so a missing editor and a
                // superfluous one both fail.
                for (const QString &name : variantEditors)
                    EXPECT_EQ(card->findChild<QWidget *>(name) != nullptr, c.ownEditors.contains(name))
                        << name.toStdString();
                // A failed ASSERT leaves the callback only, so the loop still goes on to the next
                // card.
                ASSERT_TRUE(card->BalanceBox()->isChecked());
                EXPECT_EQ(ColumnVisible(card, QStringLiteral("FinBalance.Kod")), c.accountColumn);
                for (const char *field : {"Currency.Kod", "MoneyControl.Currency.Kod"})
                    EXPECT_EQ(ColumnVisible(card, QString::fromLatin1(field)), c.lineCurrencyColumns) << field;

                // A new line opens the debt picker; cancelled, the line goes.
                card->AddLine();
                // The size is asserted before first() and the fixed indexes below, which would
                // otherwise read past an empty or shorter list.
                ASSERT_EQ(books.filters.size(), 1);
                const QVariantList filter = books.filters.first().toList();
                ASSERT_EQ(filter.size(), 8);
                // A picker open to any currency gets a null identifier here; the others get BYN,
                // the currency of the line just added.
                EXPECT_EQ(IDFromValue(filter[2]), c.anyDebtCurrency ? TObjectID() : BYN);
                EXPECT_EQ(filter[4].toInt(), c.dkCode);
                EXPECT_TRUE(card->MoneyDoc()->MoneyLines().isEmpty());
            },
            QString::fromLatin1(c.card));
        // Drops what this card left uncommitted, so the next card starts without it.
        session->Rollback();
    }
}

TEST_F(MoneyCardVariantsTest, TransferPicksTheCancelledDocument)
{
    TFWPtr<TpdFinMoneyDoc2> cancelled(NewDoc(40, "F"));
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc<TpdFinMoneyDoc2Transfer>(40, "F"));
    RunCard<TFormFinMoneyDoc2DlgTransfer>(doc.get(), emEdit, [&](TFormFinMoneyDoc2DlgTransfer *card) {
        auto *parent = card->findChild<TqrbDBButtonEdit *>(QStringLiteral("edMoneyDocParent"));
        ASSERT_NE(parent, nullptr);
        EXPECT_TRUE(parent->ReadOnly());
        // The reply has to be in place before the command runs, because the picker is answered
        // during PickParentExecute.
        books.answers[12058] = cancelled->GetID().toDouble();
        card->PickParentExecute();
        EXPECT_TRUE(books.asked.last().startsWith(QStringLiteral("12058 key ID")));
        // The static cast holds because the document was created as a TpdFinMoneyDoc2Transfer
        // above; on another class it would be undefined behaviour.
        EXPECT_EQ(static_cast<TpdFinMoneyDoc2Transfer *>(card->MoneyDoc())->MoneyDocParentId(), cancelled->GetID());
    });
}

TEST_F(MoneyCardVariantsTest, MultiCurrencyLinePicksItsCurrency)
{
    const TObjectID usd = TObjectID::fromInt(-840);
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard<TFormFinMoneyDoc3OrgDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc3OrgDlg *card) {
        card->AddLine();
        ASSERT_NE(card->CurrentLine(), nullptr);
        // The line is remembered by its identifier, so the check after the pick compares records
        // and does not depend on the line object surviving.
        const TObjectID lineId = card->CurrentLine()->GetID();
        books.answers[6009] = usd.toDouble();
        card->PickLineCurrency();
        EXPECT_TRUE(books.asked.last().startsWith(QStringLiteral("6009 key ID")));
        EXPECT_EQ(card->CurrentLine()->GetID(), lineId) << "the list comes back to the line";
        EXPECT_EQ(card->CurrentLine()->CurrencyId(), usd);
        // Counts in the table and not in the card: the pick must already have written the line.
        // The -840 in the text repeats usd and has to change with it.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc_contract where currency_id = -840")), 1);
    });
}

// VAT follows the "Баланс" box: while it is on, the rate and the sum are read-only, and switching
// it off opens both. A typed VAT of 20 in a document of 100 then leaves 80.00 in the net label.
TEST_F(MoneyCardVariantsTest, BankStatementShowsTheNetSumAndLocksVatWhileDistributing)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc<TpdFinMoneyDoc2BankCredit>(100, "T"));
    RunCard(
        doc.get(), emEdit,
        [&](TFormFinMoneyDoc2OrgDlg *card) {
            EXPECT_TRUE(HeadLabels(card).contains(QStringLiteral("Плат."))) << "an outgoing statement pays";
            EXPECT_FALSE(HeadLabels(card).contains(QStringLiteral("Касса")));
            auto *rate = card->findChild<TqrbDBEdit *>(QStringLiteral("edRateNds"));
            auto *vat = card->findChild<TqrbDBEdit *>(QStringLiteral("edPsumNds"));
            ASSERT_TRUE(rate && vat);
            EXPECT_TRUE(rate->ReadOnly());
            EXPECT_TRUE(vat->ReadOnly());
            // The card opened with the box ticked because of "T", so this one click unticks it.
            card->BalanceBox()->click();
            EXPECT_FALSE(rate->ReadOnly());
            EXPECT_FALSE(vat->ReadOnly());

            // The user types the VAT sum and leaves the editor.
            TypeAndLeave(card, vat, QStringLiteral("20"));
            EXPECT_DOUBLE_EQ(card->MoneyDoc()->PsumNds(), 20);
            const auto *net = card->findChild<QLabel *>(QStringLiteral("lbSumWithoutNds"));
            ASSERT_NE(net, nullptr);
            EXPECT_EQ(net->text(), QStringLiteral("80.00"));
        },
        QStringLiteral("TFormFinMoneyDoc2BankDlg"));
}

// One AddLine gives two lines when the document carries VAT: 20 on the VAT article, then the
// remaining 100 - 20 = 80. Saving is then refused, since no own bank account was set.
TEST_F(MoneyCardVariantsTest, BankStatementAddsItsVatLineFirstAndRefusesWithoutOwnAccount)
{
    auto article = MakeOwned(New<TpdArticle>());
    article->SetKod(QStringLiteral("NDS"));
    article->SetName(QStringLiteral("НДС полученный"));
    article->Save();
    // The VAT line takes its article from this constant. The article must be saved first to have
    // an identifier to store, and the constants are loaded again afterwards so that the session
    // sees the new value.
    SetConstValue(QStringLiteral("FIN_ARTICLE_NDS_IN"), IDToStr(article->GetID()));
    session->Commit();
    LoadSessionConstants(session);
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc<TpdFinMoneyDoc2Bank>(100, "F"));
    doc->SetPsumNds(20);
    doc->Save();
    session->Commit();
    RunCard<TFormFinMoneyDoc2BankDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2BankDlg *card) {
        // With "F" the box is off, so AddLine does not depend on a debt being picked.
        ASSERT_FALSE(card->BalanceBox()->isChecked());
        card->AddLine();
        const QList<TpdFinMoneyLine2Org *> lines = card->MoneyDoc()->MoneyLines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0]->FinArticleID(), article->GetID());
        EXPECT_DOUBLE_EQ(lines[0]->PsumIn(), 20) << "the VAT line comes first";
        EXPECT_DOUBLE_EQ(lines[1]->PsumIn(), 80) << "the new line takes what is left";

        card->MarkModified();
        card->OkButton()->click();
        EXPECT_TRUE(card->isVisible()) << "refused";
        EXPECT_TRUE(errors.join('\n').contains(QStringLiteral("Не указан собственный банковский счет!")))
            << errors.join('\n').toStdString();
    });
}

TEST_F(MoneyCardVariantsTest, EmployeesCardPicksTheEmployeeByTheClientButton)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc<TpdFinMoneyDoc2BankCredit>(100, "F"));
    RunCard<TFormFinMoneyDoc2OrgBankEmployesDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgBankEmployesDlg *card) {
        auto *client = card->findChild<TqrbDBButtonEdit *>(QStringLiteral("edOrg"));
        ASSERT_TRUE(client && !client->Buttons().isEmpty());
        // The values follow the order of the key fields, id;name;passport: the name ends up in
        // Employes and the passport in Rem.
        books.answers[6038] = QVariantList{17, QStringLiteral("Иванов И.И."), QStringLiteral("MP1234567")};
        client->Buttons().first()->trigger();
        ASSERT_EQ(books.asked.size(), 1);
        EXPECT_TRUE(books.asked.first().startsWith(QStringLiteral("6038 key id;name;passport")));
        EXPECT_EQ(card->MoneyDoc()->Employes(), QStringLiteral("Иванов И.И."));
        EXPECT_EQ(card->MoneyDoc()->Rem(), QStringLiteral("MP1234567"));
        // The button sits on the counterparty's editor, so this makes sure that picking an
        // employee does not overwrite the organisation.
        EXPECT_EQ(card->MoneyDoc()->OrgId(), counterparty) << "the counterparty stays";
    });
}

} // namespace
