// The stock card file and the inventory settings offscreen on an embedded
// database: the lots each list shows, the hidden lots, choosing lots and
// quantities for a document, the administrator's commands, and computing
// and deleting rests.

#include "tmc_forms_fixture.h"

#include "cardfile/tmc_cardfile_forms.h"
#include "journal/tmc_journal.h"
#include "model/flow_process.h"
#include "dataset/pd_list_dataset.h"
#include "doc/tmc_oborot.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Runs the card file form and the settings form against eight seeded lots, each there for one
// rule: marked, empty, late, given for use or a rest row. Rows are written and checked straight in
// the database, while the forms work through the session, so a commit has to stand between the two
// sides.
class TmcCardFile : public TmcFormsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the goods and holders, whose identifiers the lots
        // below refer to.
        TmcFormsTest::SetUp();
        NewGoodsAndHolders();
        // The rows below are written by another connection.
        session->Commit();
        // Lot, item, holder, quantity, value, date, X, given for use, row kind.
        Lot(1, nail, store, keeper, 5, 50, "2026-03-01");
        // A null X counts as unmarked: this lot is listed next to those whose X is 0.
        Lot(2, screw, store, keeper, 2, 20, "2026-03-05", QStringLiteral("null"));
        // Marked, and with another holder, so neither the plain stock list nor the keeper's lists
        // show it.
        Lot(3, nail, shop, worker, 3, 30, "2026-03-01", QStringLiteral("1"));
        // No quantity but a value of 7: the one lot the sum rests show, and one that deleting
        // empty lots must leave.
        Lot(4, screw, store, keeper, 0, 7, "2026-03-01");
        // Dated after 31 March, the date the holder lists are asked for, so only the lists without
        // a date limit show it.
        Lot(5, nail, store, keeper, 4, 40, "2026-04-10");
        // Given for use: a holder's list shows it only when asked for such lots, and then shows
        // nothing else.
        Lot(6, nail, store, keeper, 1, 10, "2026-03-01", QStringLiteral("0"), QStringLiteral("'T'"));
        // Neither quantity nor value, the only lot here that deleting empty lots may remove.
        Lot(7, screw, store, keeper, 0, 0, "2026-03-02");
        // A rest row without item or holder. Its date, 1 February, is what the settings form
        // reports as the last computed rests.
        Lot(8, TObjectID(), TObjectID(), TObjectID(), 0, 0, "2026-02-01", QStringLiteral("0"), QStringLiteral("null"),
            okRest);
        // A document whose line takes lot 2, and a line not posted yet.
        Direct(QStringLiteral("insert into tmc_doc (tmc_doc_id, num, dat) values (100, 7, '2026-03-06')"));
        // The line holds the whole quantity of lot 2. It gives the recomputation its result of 2,
        // and makes list 12 leave the lot out when opened for document 100.
        Direct(QStringLiteral("insert into tmc_doc_detail (tmc_doc_detail_id, tmc_doc_id, tmc_id, tmc_oborot_id, kol, "
                              "psum, psum_nde) values (101, 100, %1, 2, 2, 20, 20)")
                   .arg(IDToStr(screw)));
        // With no lot named, this line takes nothing out of the lists: lot 1 holds the same item
        // and is still offered to document 100.
        Direct(QStringLiteral("insert into tmc_doc_detail (tmc_doc_detail_id, tmc_doc_id, tmc_id, kol) values (102, "
                              "100, %1, 1)")
                   .arg(IDToStr(nail)));
    }

    // The lots the card file shows, by identifier.
    static QList<int> Lots(TFormTmcKartoteka *form)
    {
        QList<int> ids;
        // A form without a list gives an empty result here, not a crash.
        TPDList *rows = form->ListController().Dataset()->PDList();
        for (int i = 0; rows && i < rows->GetCount(); ++i)
            ids << int(rows->GetItem(i)->GetID().toDouble());
        // Sorted so that the expectations don't depend on the order the form shows its rows in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // A list of a holder's lots, as a document dialog opens the card file.
    TFormTmcKartoteka *Holder(int list, TObjectID docId = TObjectID(), bool subRep = false)
    {
        // The parameters carry what a calling dialog would pass: the list, the holder filter at 31
        // March 2026, and the fields wanted back.
        auto params = std::make_unique<TParamsCxGrid>();
        params->ListNumber = list;
        params->FilterValue =
            TFormTmcKartoteka::HolderFilter(store, keeper, TDateTime::fromDate(QDate(2026, 3, 31)), subRep, docId);
        // The order of these fields is the order of the returned values: 0 is the lot, 1 the item,
        // 2 the chosen quantity, 3 the national price, 4 the wear. The checks on returned lots
        // index by it.
        params->KeyField = QStringLiteral("ID;TmcID;SelKol;PCostNDE;PWear");
        params->MultiSelect = true;
        auto *form = Keep<TFormTmcKartoteka>(std::move(params));
        form->ListController().ListNumber = list;
        form->show();
        return form;
    }

    // Makes the lot the current row. Choosing a quantity, Delete, the lines list and the result of
    // list 11 all work on the current row, so callers assert the answer before going on.
    static bool Locate(TFormTmcKartoteka *form, int id)
    {
        return form->ListController().LocateID(IDToStr(TObjectID::fromInt(id)));
    }

    // Enters a quantity the way the grid does, as an edit of the current row that is posted. A
    // failed assertion leaves only this helper, so the calling test carries on with the lot
    // unchosen.
    static void Choose(TFormTmcKartoteka *form, int id, double kol)
    {
        ASSERT_TRUE(Locate(form, id));
        TDataSet *data = form->ListController().GridDataSet();
        data->Edit();
        data->FieldByName(QStringLiteral("SelKol"))->SetAsFloat(kol);
        data->Post();
    }

    // The column is recognised by its caption among the visible ones, so a column that exists but
    // is hidden counts as not shown.
    static bool SelKolShown(TFormTmcKartoteka *form)
    {
        return VisibleCaptions(form->Grid()).contains(QStringLiteral("Выбрать"));
    }

    // Reads the stored quantity and not the form's copy, so changes made in the session must be
    // committed first.
    double Kol(int id)
    {
        return Scalar(QStringLiteral("select kol from tmc_oborot where tmc_oborot_id = %1").arg(id)).toDouble();
    }
};

} // namespace

TEST_F(TmcCardFile, TheWholeStockHiddenLotsAndSumRests)
{
    TFormTmcKartoteka *form = Journal<TFormTmcKartoteka>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Картотека ТМЦ"));
    EXPECT_TRUE(TFormTmcKartoteka::GetRevision().endsWith(QStringLiteral("4")));
    // Lots 4, 7 and 8 are missing because their quantity is zero. Lot 5 is here because this list
    // has no date limit, and lot 6 although it is given for use.
    EXPECT_EQ(Lots(form), (QList<int>{1, 2, 5, 6})) << "every lot with stock, the marked one hidden";
    EXPECT_FALSE(SelKolShown(form));
    const QStringList captions = VisibleCaptions(form->Grid());
    for (const char *caption : {"Наименование", "Подразделение", "МОЛ", "Количество", "Сумма", "Артикул", "Группа ТМС",
                                "Подотчет", "Износ, дн.", "Код", "Оплачено", "Дата пост."})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_FALSE(form->ListController().Edit()) << "the lots are read-only";

    QAction *marked = form->Action(QStringLiteral("aX"));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    // The action is a toggle: the first trigger swaps the list for the marked lots, the second
    // brings the unmarked ones back.
    marked->trigger();
    EXPECT_EQ(Lots(form), QList<int>{3}) << "only the marked lots";
    // The colour is one number with red in the low byte and blue in the high one. 15000804 gives
    // 228 for each of the three, a light grey.
    const auto colours = form->Grid()->RowColorsHook()(0);
    EXPECT_EQ(colours.first, QColor::fromRgb(15000804 & 0xFF, (15000804 >> 8) & 0xFF, 15000804 >> 16));
    marked->trigger();
    EXPECT_EQ(Lots(form), (QList<int>{1, 2, 5, 6}));
    EXPECT_FALSE(form->Grid()->RowColorsHook()(0).first.isValid()) << "an unmarked lot keeps the grid's colours";

    auto *admin = form->MainMenu()->findChild<QMenu *>(QStringLiteral("btTreeAdmin"));
    ASSERT_NE(admin, nullptr);
    QAction *sumRests = form->Action(QStringLiteral("aSumRests"));
    ASSERT_NE(sumRests, nullptr);
    EXPECT_TRUE(admin->actions().contains(sumRests));
    EXPECT_EQ(sumRests->text(), QStringLiteral("Суммовые остатки"));
    // Also a toggle, working through the list number: 15 while the sum rests are shown. Lots 7 and
    // 8 stay out of it, as they have no value either.
    sumRests->trigger();
    EXPECT_EQ(form->ListController().ListNumber, 15);
    EXPECT_EQ(Lots(form), QList<int>{4}) << "the empty lot that still carries a value";
    sumRests->trigger();
    EXPECT_EQ(Lots(form), (QList<int>{1, 2, 5, 6}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcCardFile, AHoldersStockAtTheDocumentsDate)
{
    // Each row is one way a document opens the list. Lot 3 never appears because it has another
    // holder, and lot 5 because it is too late. Lists 13 and 14 give the lot with a value and no
    // quantity, and only list 12 lets the user enter one.
    const struct
    {
        int list;
        TObjectID doc;
        bool subRep;
        QList<int> lots;
        bool selKolShown;
    } cases[] = {
        {11, TObjectID(), false, {1, 2}, false},
        {12, TObjectID(), false, {1, 2}, true},
        {12, TObjectID::fromInt(100), false, {1}, true},
        {12, TObjectID(), true, {6}, true},
        {13, TObjectID(), false, {4}, false},
        {14, TObjectID(), false, {4}, false},
    };
    for (const auto &c : cases) {
        // Names the failing case, since all of them share the same two checks.
        SCOPED_TRACE(testing::Message() << c.list << " doc " << c.doc.toDouble() << " subrep " << c.subRep);
        TFormTmcKartoteka *form = Holder(c.list, c.doc, c.subRep);
        EXPECT_EQ(Lots(form), c.lots);
        EXPECT_EQ(SelKolShown(form), c.selKolShown);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcCardFile, ChoosingLotsReturnsThoseGivenAQuantity)
{
    TFormTmcKartoteka *form = Holder(12);
    Choose(form, 2, 1.5);
    // Asks for 9 of a lot that holds 5, to reach the upper limit; the 1.5 of lot 2 is within its 2
    // and must come back unchanged.
    Choose(form, 1, 9);
    const QVariantList chosen = form->GetSelectedValue().toList();
    ASSERT_EQ(chosen.size(), 2);
    // Keyed by lot, because the order in which chosen lots are returned is not part of what is
    // checked.
    QMap<int, QVariantList> byLot;
    for (const QVariant &row : chosen)
        byLot.insert(row.toList().value(0).toInt(), row.toList());
    ASSERT_TRUE(byLot.contains(1) && byLot.contains(2));
    EXPECT_EQ(TObjectID::fromRaw(byLot[2].value(1).toLongLong()).isNull(), false);
    EXPECT_DOUBLE_EQ(byLot[2].value(2).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(byLot[1].value(2).toDouble(), 5) << "no more than the lot holds";
    // Lot 2 is worth 20 for a quantity of 2, so 10 is the price of one unit, whatever part of the
    // lot was chosen.
    EXPECT_DOUBLE_EQ(byLot[2].value(3).toDouble(), 10) << "the national price";

    // Delete takes the quantity back and keeps the lot; Insert adds nothing.
    ASSERT_TRUE(Locate(form, 1));
    // Both commands are run on a list where they must not touch the stock itself; the count read
    // from the table below confirms that the lot's row is still there.
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form);
    form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
    EXPECT_EQ(Lots(form), (QList<int>{1, 2}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tmc_oborot where tmc_oborot_id = 1")).toInt(), 1);
    const QVariantList left = form->GetSelectedValue().toList();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().toList().value(0).toInt(), 2);
    ASSERT_TRUE(Locate(form, 2));
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form);
    EXPECT_TRUE(form->GetSelectedValue().toList().isEmpty()) << "nothing chosen, nothing returned";

    // List 11 returns the current lot.
    TFormTmcKartoteka *current = Holder(11);
    ASSERT_TRUE(Locate(current, 2));
    const QVariantList one = current->GetSelectedValue().toList();
    // Here the result is one flat list of the five key fields, while list 12 returns a list of
    // such lists. A caller has to know which list it opened.
    ASSERT_EQ(one.size(), 5) << "one lot, the fields the caller asked for";
    EXPECT_EQ(one.value(0).toInt(), 2);
    EXPECT_DOUBLE_EQ(one.value(3).toDouble(), 10);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcCardFile, QuantitiesRecomputedAndEmptyLotsDeleted)
{
    // Puts a wrong quantity on lot 2 before the form is opened, so the recomputation has something
    // to correct: 9 must become 2 again.
    Direct(QStringLiteral("update tmc_oborot set kol = 9 where tmc_oborot_id = 2"));
    TFormTmcKartoteka *form = Journal<TFormTmcKartoteka>();
    ASSERT_TRUE(Locate(form, 2));
    EXPECT_EQ(form->LinesAdapter()->GetDetailList()->GetCount(), 1) << "the line that takes the lot";

    form->Action(QStringLiteral("aRecalcKol"))->trigger();
    // The checks read through another connection, which sees the new quantities only after this
    // commit.
    session->Commit();
    EXPECT_DOUBLE_EQ(Kol(2), 2) << "from its line";
    EXPECT_DOUBLE_EQ(Kol(1), 5) << "a lot without lines stays";

    form->Action(QStringLiteral("aDelEmpty"))->trigger();
    session->Commit();
    // Lot 7 goes because both its quantity and its value are zero.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tmc_oborot where tmc_oborot_id = 7")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tmc_oborot where tmc_oborot_id in (4, 8)")).toInt(), 2)
        << "a lot with a value and the rest row stay";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcCardFile, SettingsComputeAndDeleteRests)
{
    session->Commit();
    std::unique_ptr<TFormConstTMC> form(
        static_cast<TFormConstTMC *>(TFormConstTMC::Class().CreateKeyed(nullptr, "DEF", session)));
    // The unique pointer owns the form. If closing deleted it as well, it would be freed twice.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройка ТМЦ"));
    EXPECT_EQ(form->findChild<QLabel *>()->text(), QStringLiteral("Дата последних расчитанных остатков по ТМЦ"));
    const TDateTime february = TDateTime::fromDate(QDate(2026, 2, 1));
    // Taken from lot 8, the only rest row seeded.
    EXPECT_EQ(form->LastDate(), february);
    EXPECT_TRUE(form->DeleteButton()->isEnabled());
    EXPECT_FALSE(form->NewButton()->isEnabled()) << "the last rest date itself";

    // Setting the text from code does not emit textEdited in Qt, so the signal is sent by hand;
    // the form's reaction to typing would not run otherwise.
    const auto type = [&](const QString &text) {
        form->DateEdit()->setText(text);
        emit form->DateEdit()->textEdited(text);
    };
    // A date before the last rests still enables the button. The refusal comes on the click, as a
    // message, and no rests are computed.
    type(QStringLiteral("15.01.2026"));
    ASSERT_TRUE(form->NewButton()->isEnabled());
    form->NewButton()->click();
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Ошибка: Введенная дата меньше даты последних расчитанных остатков: ") +
                          session->DateToStrSession(february)});

    type(QStringLiteral("31.03.2026"));
    form->NewButton()->click();
    EXPECT_EQ(form->LastDate(), TDateTime::fromDate(QDate(2026, 3, 31)));
    // Two rest rows: the seeded one of 1 February and the one just computed for 31 March.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tmc_oborot where pr_oborot = 0")).toInt(), 2)
        << "committed: another connection sees the new rest row";

    // Answering No to the question must leave the last date where it is; only Yes deletes the
    // rests of 31 March and lets 1 February become the last date again.
    dialogs.answers = {mrNo};
    form->DeleteButton()->click();
    EXPECT_EQ(form->LastDate(), TDateTime::fromDate(QDate(2026, 3, 31)));
    dialogs.answers = {mrYes};
    form->DeleteButton()->click();
    EXPECT_EQ(form->LastDate(), february);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// --- the journal ---

namespace {

// Seeds two processes on different tree nodes and four documents, so that a journal opened on one
// node can be checked for both the process filter and the X mark.
class TmcJournal : public TmcFormsTest
{
protected:
    void SetUp() override
    {
        TmcFormsTest::SetUp();
        SetDateWPeriod(TDateTime(), TDateTime());
        const TObjectID own = Process(QStringLiteral("13-1"), 13010);
        const TObjectID other = Process(QStringLiteral("13-2"), 13012);
        // The documents are inserted from another connection and refer to these processes, so they
        // have to be committed by now.
        session->Commit();
        Doc(401, own, QStringLiteral("0"));
        Doc(402, own, QStringLiteral("1"));
        // A null X must be treated like 0: the journal lists this document among the unmarked.
        Doc(403, own, QStringLiteral("null"));
        Doc(404, other, QStringLiteral("0"));
    }

    // Saves an incoming process under the given tree node and returns its identifier for the
    // documents to refer to.
    TObjectID Process(const QString &kod, int treeNum)
    {
        auto process = MakeOwned(TFWObject::Create<TpdProcessIn>(session));
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetPDSClass(QStringLiteral("TpdTmcDoc"));
        // The node's form is no process form: the node is taken as it is.
        process->SetLoading(true);
        process->SetTreeID(tree.FindByNum(treeNum)->ID());
        process->SetLoading(false);
        process->Save();
        return process->GetID();
    }

    // The identifier doubles as the document's number. The mark is passed as SQL text, which lets
    // a caller write null as well as 0 or 1.
    void Doc(int id, TObjectID process, const QString &x)
    {
        // The first arg call fills both places of %1; the second fills %2 to %4 in one pass, so a
        // percent sign in a value is not taken for a place marker.
        Direct(QStringLiteral("insert into tmc_doc (tmc_doc_id, flow_process_in_id, num, dat, dat_reg, currency_id, "
                              "x, owner) values (%1, %2, %1, '2026-03-10', '2026-03-10', -933, %3, '%4')")
                   .arg(id)
                   .arg(IDToStr(process), x, session->UserName));
    }

    static QList<int> Docs(TFormTmcDoc *journal)
    {
        QList<int> ids;
        TPDList *rows = journal->ListController().Dataset()->PDList();
        for (int i = 0; rows && i < rows->GetCount(); ++i)
            ids << int(rows->GetItem(i)->GetID().toDouble());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace

TEST_F(TmcJournal, TheNodesDocumentsMarkedOnesOnlyUnderAX)
{
    TFormTreeNode *node = tree.FindByNum(13010);
    ASSERT_NE(node, nullptr);
    // The node itself must lead to this journal, as that is how a user opens it from the tree.
    EXPECT_EQ(FindTreeFormClass(node), &TFormTmcDoc::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormTmcDoc")), QStringLiteral("Документы ТМС"));

    TFormTmcDoc *journal = Journal<TFormTmcDoc>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Документы ТМС"));
    // Document 404 is missing because its process belongs to node 13012.
    EXPECT_EQ(Docs(journal), (QList<int>{401, 403})) << "the node's processes, the marked document hidden";
    const QStringList captions = VisibleCaptions(journal->Grid());
    for (const char *caption : {"Бизнес-процесс", "Поставщик", "Получатель", "Договор", "Владелец", "Изменен", "Вал.",
                                "Сумма в валюте", "Дата", "№", "№ рег.", "Дата рег.", "Примечание"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_TRUE(journal->ListAction(TFormBaseCxGrid::TListAction::Copy)->isVisible());

    QAction *marked = journal->Action(QStringLiteral("aX"));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    marked->trigger();
    // Unlike in the card file, the action adds the marked document to the others and doesn't
    // replace them.
    EXPECT_EQ(Docs(journal), (QList<int>{401, 402, 403}));
    // Fetched after the trigger, so that the rows compared with the grid's colours are those of
    // the longer list.
    TPDList *rows = journal->ListController().Dataset()->PDList();
    for (int row = 0; row < rows->GetCount(); ++row)
        EXPECT_EQ(journal->Grid()->RowColorsHook()(row).first.isValid(), rows->GetItem(row)->GetID().toDouble() == 402)
            << "only the marked document has a style of its own";
    marked->trigger();
    EXPECT_EQ(Docs(journal), (QList<int>{401, 403}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
