// The cards of powers of attorney, trips and purchases, offscreen: the power's
// head in its named groups and the goods offered in the lines' column, the
// trip's pickers filtered by the head, Ctrl+Enter and a wrong end date, and
// the purchase's sums shown in their display format, the book's lines run
// through the purchase dialog, and the goods editor's button and unit picker.

#include "purchases_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "geo/ref_geo.h"
#include "list/form_base_cx_grid.h"
#include "orgs/org_forms_fixture.h"
#include "reference_pickers.h"
#include "script/script_value.h"
#include "sql/sql_object.h"
#include "units/ref_units.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFormLayout>
#include <QLabel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// The scripted pickers, keeping each filter as it was handed over.
class TripPicks : public ScriptedPicks
{
public:
    using ScriptedPicks::ScriptedPicks;

    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override
    {
        // The parameters come by reference and the base may change them, so number and filter are
        // noted before the call is passed on.
        lists << params.ListNumber;
        filters << params.FilterValue;
        return ScriptedPicks::SelectRecordEx(formClass, params);
    }

    QList<int> lists;
    QVariantList filters;
};

class CardLayout : public PurchasesForms
{
protected:
    TFWPtr<TpdFinDoverDoc> Dover(std::initializer_list<const char *> goods)
    {
        TFWPtr<TpdFinDoverDoc> dover = MakeOwned(New<TpdFinDoverDoc>());
        dover->SetFlowProcessInID(TObjectID::fromInt(DoverProcess));
        dover->SetProcessStatusID(FlowStatus::InWork);
        dover->SetDat(Day(2026, 3, 1));
        dover->SetNameDoc(QStringLiteral("Договор №7"));
        for (const char *name : goods) {
            auto *line = static_cast<TpdFinDoverLine *>(dover->GetLines()->Append());
            line->SetNameTmc(QString::fromUtf8(name));
            line->SetKol(1);
        }
        dover->Save();
        // The commit puts the power beyond the reach of a later rollback, so what a card does
        // afterwards is judged against a stored document.
        session->Commit();
        return dover;
    }

    TFWPtr<TpdFinKomandirovkaDoc> Trip()
    {
        TFWPtr<TpdFinKomandirovkaDoc> trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
        trip->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
        trip->SetProcessStatusID(FlowStatus::InWork);
        trip->SetDat(Day(2026, 3, 1));
        trip->SetNum(41);
        trip->SetDatBeg(Day(2026, 3, 1));
        trip->SetDatEnd(Day(2026, 3, 5));
        trip->Save();
        session->Commit();
        return trip;
    }

    // Focus arrives through the event loop, so events are processed until the editor has it, for
    // at most five seconds. Tests also use this to leave an editor, because that is when a typed
    // text is taken over. The editor must not be null.
    static void FocusOn(QWidget *card, QWidget *edit)
    {
        card->activateWindow();
        edit->setFocus();
        QDeadlineTimer deadline(5000);
        while (QApplication::focusWidget() != edit && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(QApplication::focusWidget(), edit) << edit->objectName().toStdString();
    }

    // Reads the first column of the first row. The callers select without a condition, which works
    // only while the table holds a single line.
    QVariant Scalar(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        return query->RawValue(0);
    }

    // The person is saved first because the employee refers to it by id. The id returned is that
    // of the employee, not of the person.
    TObjectID Employee(const QString &name, TObjectID pdr, TObjectID post)
    {
        TFWPtr<TpdPeople> person = MakeOwned(New<TpdPeople>());
        person->SetName(name);
        person->SetDocType(QStringLiteral("Паспорт"));
        person->SetPassport(QStringLiteral("МР1111111"));
        person->Save();
        TFWPtr<TpdMol> mol = MakeOwned(New<TpdMol>());
        mol->SetTabNum(QStringLiteral("81"));
        mol->SetPeopleID(person->GetID());
        mol->SetPdrID(pdr);
        mol->SetPostID(post);
        mol->Save();
        return mol->GetID();
    }

    // A missing column or one without a drop-down comes back as a marker text, so the comparison
    // in the test fails with a readable reason and no column is fetched with a negative index.
    static QStringList ColumnItems(TGridView *grid, const QString &field)
    {
        QStringList texts;
        const int index = grid->FindColumn(field);
        if (index < 0)
            return {QStringLiteral("<no column>")};
        const TGridColumn &column = grid->Column(index);
        if (column.Kind != TGridColumnKind::Lookup)
            return {QStringLiteral("<not a drop-down>")};
        for (const TGridLookupItem &item : column.Items)
            texts << item.Text;
        return texts;
    }
};

} // namespace

TEST_F(CardLayout, ThePowersHeadSitsInItsNamedGroups)
{
    TFWPtr<TpdFinDoverDoc> dover = Dover({"Бумага"});
    RunCard<TFormFinDoverDocDlg>(dover.get(), emEdit, [&](TFormFinDoverDocDlg *card) {
        QStringList titles;
        // Untitled boxes are left out, and the order is that of the card's children. Two boxes
        // share the title "Документ", so the placement checks below go by object name instead.
        for (QGroupBox *box : card->findChildren<QGroupBox *>())
            if (!box->title().isEmpty())
                titles << box->title();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Документ"), QStringLiteral("Доверенность выдана"),
                                       QStringLiteral("Документ"), QStringLiteral("Описание")}));
        struct Placed
        {
            const char *group;
            QWidget *editor;
        };
        // An unknown name gives null, which the assertion in the loop reports before the editor is
        // used.
        const auto named = [card](const char *name) { return card->findChild<QWidget *>(QString::fromLatin1(name)); };
        for (const Placed &placed :
             {Placed{"gbDocument", card->NumberEdit()}, Placed{"gbDocument", card->DateEdit()},
              Placed{"gbDocument", named("edDatEnd")}, Placed{"gbDocument", card->PayerEdit()},
              Placed{"gbDocument", card->BankAccEdit()}, Placed{"gbMol", named("edMol")},
              Placed{"gbMol", named("edPost")}, Placed{"gbPasport", named("edPasportSerie")},
              Placed{"gbPasport", named("edPasportNum")}, Placed{"gbPasport", named("edPasportVydan")},
              Placed{"gbPasport", named("edPasportDatVyd")}, Placed{"gbInfo", card->SupplierEdit()},
              Placed{"gbInfo", named("edNameDoc")}}) {
            auto *box = card->findChild<QGroupBox *>(QString::fromLatin1(placed.group));
            ASSERT_NE(box, nullptr) << placed.group;
            ASSERT_NE(placed.editor, nullptr) << placed.group;
            // An ancestor at any depth counts, so an editor on a panel inside the group still
            // passes.
            EXPECT_TRUE(box->isAncestorOf(placed.editor))
                << placed.editor->objectName().toStdString() << " outside " << placed.group;
        }
        // The inherited number and date moved under their captions, leaving no row behind.
        auto *document =
            qobject_cast<QFormLayout *>(card->findChild<QGroupBox *>(QStringLiteral("gbDocument"))->layout());
        ASSERT_NE(document, nullptr);
        using Captioned = std::pair<QWidget *, const char *>;
        for (const auto &[editor, caption] :
             {Captioned{card->NumberEdit(), "Номер"}, Captioned{card->DateEdit(), "Дата"}}) {
            auto *label = qobject_cast<QLabel *>(document->labelForField(editor));
            ASSERT_NE(label, nullptr) << caption;
            EXPECT_EQ(label->text(), QString::fromUtf8(caption));
            // The label paired with the editor says nothing about others, so the caption is
            // counted over the whole card. A label left in the old place would make it 2.
            int same = 0;
            for (QLabel *any : card->findChildren<QLabel *>())
                same += any->text() == QString::fromUtf8(caption) ? 1 : 0;
            EXPECT_EQ(same, 1) << caption;
        }
        auto *memo = card->findChild<QPlainTextEdit *>(QStringLiteral("edNameDoc"));
        ASSERT_NE(memo, nullptr) << "the goods' document is a memo";
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Договор №7"));
    });
}

TEST_F(CardLayout, TheGoodsColumnOffersTheEarlierDescriptionsAndANewOne)
{
    // The list has to gather descriptions from other powers as well as the one being edited: two
    // come from this document and the third from the next.
    TFWPtr<TpdFinDoverDoc> earlier = Dover({"Бумага", "Картридж"});
    TFWPtr<TpdFinDoverDoc> dover = Dover({"Тонер"});
    RunCard<TFormFinDoverDocDlg>(dover.get(), emEdit, [&](TFormFinDoverDocDlg *card) {
        QStringList offered = ColumnItems(card->Grid(), QStringLiteral("NameTmc"));
        // Sorted here so that the test does not depend on the order in which the descriptions are
        // offered.
        offered.sort();
        EXPECT_EQ(offered,
                  (QStringList{QStringLiteral("Бумага"), QStringLiteral("Картридж"), QStringLiteral("Тонер")}));
        // The new description is asked for in a modal prompt, so the call returns only after the
        // first callable has filled the prompt in and accepted it.
        RunWithModal<TFormBaseParameter, bool>(
            [](TFormBaseParameter *prompt) {
                prompt->edParam->setText(QStringLiteral("Скрепки"));
                prompt->btnOkClick();
            },
            [&] {
                card->NewDescription();
                return true;
            });
        EXPECT_TRUE(ColumnItems(card->Grid(), QStringLiteral("NameTmc")).contains(QStringLiteral("Скрепки")))
            << "a new description is offered at once";
        // Choosing an offered description stores it in the line.
        const int column = card->Grid()->FindColumn(QStringLiteral("NameTmc"));
        // The choice is made through the dataset behind the grid, so the value has to survive a
        // full Edit and Post and not only show in a cell.
        TDataSet *lines = card->ListController().Dataset();
        lines->First();
        lines->Edit();
        lines->FieldByName(QStringLiteral("NameTmc"))->SetAsString(QStringLiteral("Бумага"));
        lines->Post();
        EXPECT_GE(column, 0);
        EXPECT_EQ(lines->FieldByName(QStringLiteral("NameTmc"))->AsString(), QStringLiteral("Бумага"));
    });
}

TEST_F(CardLayout, TheTripsPickersAreFilteredByCountrySubdivisionAndPost)
{
    TFWPtr<TpdPdr> pdr = MakeOwned(New<TpdPdr>());
    pdr->SetName(QStringLiteral("Отдел продаж"));
    pdr->Save();
    TFWPtr<TpdPost> post = MakeOwned(New<TpdPost>());
    post->SetName(QStringLiteral("Менеджер"));
    post->Save();
    TFWPtr<TpdCountry> country = MakeOwned(New<TpdCountry>());
    country->SetName(QStringLiteral("Польша"));
    country->Save();
    // The subdivision and the post are saved before this call, because the employee takes their
    // ids.
    const TObjectID mol = Employee(QStringLiteral("Петров Пётр"), pdr->GetID(), post->GetID());
    TFWPtr<TpdFinKomandirovkaDoc> trip = Trip();
    trip->SetPdrId(pdr->GetID());
    trip->SetPostId(post->GetID());
    trip->SetCountryId(country->GetID());
    trip->Save();
    session->Commit();
    TripPicks picks(ReferenceFormServices());
    // The real services are remembered before they are replaced. After the replacement the same
    // call would give the scripted ones, and there would be nothing to restore.
    IReferenceFormServices *real = &ReferenceFormServices();
    SetReferenceFormServices(&picks);
    InstallReferencePickHook();
    RunCard<TFormFinKomandirovkaDocDlg>(trip.get(), emEdit, [&](TFormFinKomandirovkaDocDlg *card) {
        const auto pick = [card](const char *name) {
            auto *edit = card->findChild<TqrbDBButtonEdit *>(QString::fromLatin1(name));
            // A failed assertion leaves only this small lambda, so the remaining pickers are still
            // pressed.
            ASSERT_NE(edit, nullptr) << name;
            edit->ButtonClick();
        };
        // One answer for each button in the order pressed. The first two are empty, as nothing has
        // to be chosen to see the filter, and only the third names a record.
        picks.answers = {QVariant(), QVariant(), IDToStr(mol)};
        pick("edOrg");
        pick("edCity");
        pick("edMol");
        EXPECT_EQ(card->Trip()->MolId(), mol) << "the picked employee is the trip's";
    });
    // The hook and the services are put back before the checks, so a failed assertion below cannot
    // leave them pointing at the local pickers.
    RemoveReferencePickHook();
    SetReferenceFormServices(real);
    // The size is settled by this comparison, which makes the indexed reads of the filters below
    // valid.
    ASSERT_EQ(picks.lists, (QList<int>{11, 3, 15}));
    EXPECT_EQ(IDFromValue(picks.filters.at(0)), country->GetID()) << "organisations of the country";
    EXPECT_EQ(IDFromValue(picks.filters.at(1)), country->GetID()) << "cities of the country";
    // The employee filter holds two values whose order matters: the subdivision, then the post.
    const QVariantList staff = picks.filters.at(2).toList();
    ASSERT_EQ(staff.size(), 2) << "employees by subdivision and post";
    EXPECT_EQ(IDFromValue(staff.at(0)), pdr->GetID());
    EXPECT_EQ(IDFromValue(staff.at(1)), post->GetID());
}

TEST_F(CardLayout, CtrlEnterSavesTheTripAndAWrongEndDateBecomesToday)
{
    TFWPtr<TpdFinKomandirovkaDoc> trip = Trip();
    int result = -1;
    TParamsFlowEdit params;
    params.EditObject = trip.get();
    params.EditMode = emEdit;
    params.Session = session;
    // The card is run through the edit dialog function and not through RunCard, because the result
    // it returns is itself under test.
    result = RunWithModal<TFormFinKomandirovkaDocDlg, int>(
        [&](TFormFinKomandirovkaDocDlg *card) {
            auto *end = card->findChild<TqrbDBDateEdit *>(QStringLiteral("edDatEnd"));
            ASSERT_NE(end, nullptr);
            FocusOn(card, end);
            end->selectAll();
            // 31 February does not exist, so the text cannot become a date. Nothing is decided
            // while typing, and the replacement happens when the focus moves on to the days.
            QTest::keyClicks(end, QStringLiteral("31022026"));
            FocusOn(card, card->DaysEdit());
            const QDate today = QDate::currentDate();
            EXPECT_EQ(card->Trip()->DatEnd().date(), today) << "no refusal: today in its place";
            EXPECT_EQ(end->text(), today.toString(QStringLiteral("dd.MM.yyyy")));
            // Both ends count: from 1 March to 5 March daysTo gives 4 and the trip lasts 5 days,
            // hence the added one.
            EXPECT_EQ(card->DaysEdit()->text(), QString::number(Day(2026, 3, 1).date().daysTo(today) + 1))
                << "the days follow the end";
            card->Trip()->SetInfoKom(QStringLiteral("Переговоры"));
            FocusOn(card, card->findChild<QWidget *>(QStringLiteral("edPrikazNum")));
            // The key goes straight to the card's preview handler, and the returned true means it
            // was taken there and not left to the focused editor.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
            EXPECT_TRUE(card->PreviewKey(&press));
            // A card that stayed open is closed by hand, as otherwise the modal run would never
            // return and the test would hang instead of failing.
            if (card->isVisible()) {
                ADD_FAILURE() << "Ctrl+Enter left the card open";
                card->done(erCancelled);
            }
        },
        [&] { return ExecuteEditDialog(TFormFinKomandirovkaDocDlg::Class(), &params); });
    EXPECT_EQ(result, erSaved) << "Ctrl+Enter presses OK";
    session->Commit();
    auto saved = MakeOwned(TPDObject::CreateById<TpdFinKomandirovkaDoc>(session, trip->GetID()));
    EXPECT_EQ(saved->InfoKom(), QStringLiteral("Переговоры"));
    EXPECT_EQ(saved->DatEnd().date(), QDate::currentDate());
}

TEST_F(CardLayout, APurchasesSumsShowInTheirFormatAndKeepTheirValue)
{
    TFWPtr<TpdFinEntBookPurchasesDoc> book = NewBook();
    auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
    // Each value tries another side of the format: thousands with a fraction, a fraction below
    // one, and a whole number. The retail sum is not set and has to show as zero.
    line->SetPsumAll(1234567.5);
    line->SetPsumNds20(0.125);
    line->SetPsumNds10(20);
    book->Save();
    session->Commit();
    const QString format = TFormFinEntBookPurchasesLineDlg::SumFormat();
    // The expected texts below are built with this same format, so it is pinned here. Otherwise a
    // changed format would change both sides and go unnoticed.
    ASSERT_EQ(format, QStringLiteral(",0.######"));
    // The dialog works on the line loaded by its id, apart from the book, which is why the book is
    // saved and committed first.
    auto edited = MakeOwned(TPDObject::CreateById<TpdFinEntBookPurchasesDocLine>(session, line->GetID()));
    RunDocCard<TFormFinEntBookPurchasesLineDlg>(
        edited.get(), emEdit,
        [&](TFormFinEntBookPurchasesLineDlg *dialog) {
            const auto edit = [dialog](const char *name) {
                return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
            };
            struct Shown
            {
                const char *edit;
                double value;
            };
            for (const Shown &shown : {Shown{"edPsumAll", 1234567.5}, Shown{"edPsumNds20", 0.125},
                                       Shown{"edPsumNds10", 20}, Shown{"edPsumNdsRetail", 0}}) {
                ASSERT_NE(edit(shown.edit), nullptr) << shown.edit;
                EXPECT_EQ(edit(shown.edit)->text(), ScriptFormatFloat(format, shown.value)) << shown.edit;
            }
            // Looking for the unbroken digits proves the grouping without naming the separator.
            EXPECT_FALSE(edit("edPsumAll")->text().contains(QStringLiteral("1234567"))) << "the thousands are grouped";
            // Typing starts from the plain number; leaving shows the format again.
            FocusOn(dialog, edit("edPsumAll"));
            // Only the whole part is compared, so the decimal separator does not matter.
            EXPECT_TRUE(edit("edPsumAll")->text().startsWith(QStringLiteral("1234567")))
                << edit("edPsumAll")->text().toStdString();
            FocusOn(dialog, edit("edPsumNds10"));
            edit("edPsumNds10")->selectAll();
            QTest::keyClicks(edit("edPsumNds10"), QStringLiteral("1500"));
            // The typed 1500 is taken over and formatted when the editor loses the focus, so the
            // focus moves on before the texts are compared.
            FocusOn(dialog, edit("edSalerName"));
            EXPECT_EQ(edit("edPsumAll")->text(), ScriptFormatFloat(format, 1234567.5));
            EXPECT_EQ(edit("edPsumNds10")->text(), ScriptFormatFloat(format, 1500));
            dialog->OkButton()->click();
            EXPECT_FALSE(dialog->isVisible()) << "the line is saved";
        },
        [](TFormFinEntBookPurchasesLineDlg *dialog) { dialog->done(erCancelled); });
    // The shown texts are never read back as the values.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select psum_all from fin_book_purch_line")).toDouble(), 1234567.5);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select psum_nds20 from fin_book_purch_line")).toDouble(), 0.125);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select psum_nds10 from fin_book_purch_line")).toDouble(), 1500);
}

TEST_F(CardLayout, TheBookCardEditsAddsAndCopiesItsLinesInThePurchaseDialog)
{
    TFWPtr<TpdFinEntBookPurchasesDoc> book = NewBook();
    auto *first = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
    first->SetDocNum(QStringLiteral("N-1"));
    first->SetPsumNds20(10);
    book->Save();
    session->Commit();
    // Reads the table and not the book, sorted by number, so the numbers N-2, N-3 and N-4 come out
    // in the order in which they were added.
    const auto stored = [this, &book] {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select doc_num from fin_book_purch_line where doc_id = ") +
                                IDToStr(book->GetID()) + QStringLiteral(" order by doc_num"),
                            nullptr, nullptr);
        QStringList numbers;
        for (query->First(); !query->Eof(); query->Next())
            numbers << query->Field(0)->AsString();
        return numbers;
    };
    using TOperation = TFormFinEntBookPurchasesDlg::TLineOperation;
    RunDocCard<TFormFinEntBookPurchasesDlg>(
        book.get(), emEdit,
        [&](TFormFinEntBookPurchasesDlg *card) {
            // The purchase dialog runs the operation; the number typed there is stored.
            const auto inDialog = [&](TOperation operation, const QString &number) {
                // Stays false if the dialog never opens, so the expectation after the run covers
                // that case too.
                bool closed = false;
                RunWithModal<TFormFinEntBookPurchasesLineDlg, bool>(
                    [&](TFormFinEntBookPurchasesLineDlg *dialog) {
                        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edDocNum"));
                        ASSERT_NE(edit, nullptr);
                        FocusOn(dialog, edit);
                        edit->selectAll();
                        QTest::keyClicks(edit, number);
                        // The number reaches the line when its editor is left, so the focus moves
                        // to another field before OK is pressed.
                        FocusOn(dialog, dialog->findChild<QLineEdit *>(QStringLiteral("edSalerName")));
                        dialog->OkButton()->click();
                        closed = !dialog->isVisible();
                        // A refused save leaves the dialog open. It is cancelled here, because the
                        // line operation returns only once the dialog is closed.
                        if (!closed)
                            dialog->done(erCancelled);
                    },
                    [&] {
                        card->RunLineOperation(operation);
                        return true;
                    });
                EXPECT_TRUE(closed) << "the purchase was saved";
            };
            const auto current = [card] {
                // The cast gives null when there is no current line or it is of another class, and
                // the marker text then shows in the failure message.
                auto *line = dynamic_cast<TpdFinEntBookPurchasesDocLine *>(card->ListController().CurrentObject());
                return line ? line->DocNum() : QStringLiteral("<none>");
            };
            int mode = -1;
            RunWithModal<TFormFinEntBookPurchasesLineDlg, bool>(
                [&](TFormFinEntBookPurchasesLineDlg *dialog) {
                    // The dialog is cancelled at once: this run only finds out in which mode a
                    // double click opens it, and the line keeps its number N-1.
                    mode = dialog->GetEditMode();
                    dialog->done(erCancelled);
                },
                [&] {
                    emit card->Grid()->rowDoubleClicked(0, 0);
                    return true;
                });
            EXPECT_EQ(mode, emEdit) << "a double click edits the purchase";
            inDialog(TOperation::Edit, QStringLiteral("N-2"));
            EXPECT_EQ(stored(), QStringList{QStringLiteral("N-2")});
            EXPECT_EQ(current(), QStringLiteral("N-2")) << "the card shows the stored line";
            inDialog(TOperation::Insert, QStringLiteral("N-3"));
            EXPECT_EQ(stored(), (QStringList{QStringLiteral("N-2"), QStringLiteral("N-3")}));
            EXPECT_EQ(current(), QStringLiteral("N-3")) << "the new line is the current one";
            inDialog(TOperation::Copy, QStringLiteral("N-4"));
            EXPECT_EQ(stored(), (QStringList{QStringLiteral("N-2"), QStringLiteral("N-3"), QStringLiteral("N-4")}));
            EXPECT_EQ(current(), QStringLiteral("N-4")) << "the copy is the current one";
            // The book's own collection and the dataset behind the grid are counted apart, since a
            // line added to just one of them would leave the card and the document out of step.
            EXPECT_EQ(card->Book()->GetLines()->GetCount(), 3);
            EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 3);
            // The lines the dialog stored are the book's own: a delete finds them.
            dialogs.answers = {mrYes};
            // The current line is the copy N-4, so that is the one to go. The Yes queued above
            // answers the confirmation.
            card->DeleteLine();
            EXPECT_EQ(stored(), (QStringList{QStringLiteral("N-2"), QStringLiteral("N-3")}));
            card->OkButton()->click();
        },
        [this](TFormFinEntBookPurchasesDlg *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    // A rollback drops whatever was not committed, so the two lines found afterwards must have
    // been committed while the card was in use.
    session->Rollback();
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("N-2"), QStringLiteral("N-3")})) << "the lines were committed";
}

TEST_F(CardLayout, TheGoodsEditorsButtonAsksForANewDescriptionAndKeepsTheLineInEdit)
{
    TFWPtr<TpdFinDoverDoc> dover = Dover({"Тонер"});
    RunCard<TFormFinDoverDocDlg>(dover.get(), emEdit, [&](TFormFinDoverDocDlg *card) {
        const int column = card->Grid()->FindColumn(QStringLiteral("NameTmc"));
        ASSERT_GE(column, 0);
        QTableView *table = card->Grid()->Table();
        const QModelIndex cell = table->model()->index(0, column);
        table->setCurrentIndex(cell);
        // The button is looked up among the table's children only after editing has begun, as it
        // belongs to the cell's editor.
        table->edit(cell);
        auto *button = table->findChild<QToolButton *>(QStringLiteral("btNewDescription"));
        ASSERT_NE(button, nullptr) << "the goods editor carries its button";
        auto *combo = button->parentWidget()->findChild<QComboBox *>();
        ASSERT_NE(combo, nullptr) << "beside the drop-down of descriptions";
        QLayout *row = button->parentWidget()->layout();
        // The position in the layout is compared and not the coordinates, so the check does not
        // depend on sizes.
        EXPECT_LT(row->indexOf(button), row->indexOf(combo)) << "the button sits on the left";
        EXPECT_GE(combo->findText(QStringLiteral("Тонер")), 0);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Введите новое значение"));
        RunWithModal<TFormBaseParameter, bool>(
            [](TFormBaseParameter *prompt) {
                // The blanks around the word are there on purpose: both the line and the list have
                // to receive it trimmed.
                prompt->edParam->setText(QStringLiteral("  Скрепки "));
                prompt->btnOkClick();
            },
            [&] {
                button->click();
                return true;
            });
        auto *line = dynamic_cast<TpdFinDoverLine *>(card->ListController().CurrentObject());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->NameTmc(), QStringLiteral("Скрепки"));
        EXPECT_TRUE(card->ListController().GridDataSet()->IsEditing()) << "the line is left in edit";
        EXPECT_TRUE(card->Descriptions().contains(QStringLiteral("Скрепки")));
    });
    EXPECT_EQ(Scalar(QStringLiteral("select name_tmc from fin_dover_line")).toString(), QStringLiteral("Скрепки"));
}

TEST_F(CardLayout, TheGoodsLinesShowTheirQuantityAndAUnitPickedFromTheUnitsBook)
{
    TFWPtr<TpdEDIZ> unit = MakeOwned(New<TpdEDIZ>());
    unit->SetNameShort(QStringLiteral("шт."));
    unit->SetNameFull(QStringLiteral("штука"));
    unit->Save();
    TFWPtr<TpdFinDoverDoc> dover = Dover({"Тонер"});
    ScriptedPicks picks(ReferenceFormServices());
    IReferenceFormServices *real = &ReferenceFormServices();
    SetReferenceFormServices(&picks);
    InstallReferencePickHook();
    RunCard<TFormFinDoverDocDlg>(dover.get(), emEdit, [&](TFormFinDoverDocDlg *card) {
        TGridView *grid = card->Grid();
        QStringList shown;
        // Hidden columns are skipped, so the comparison covers the visible captions and their
        // order.
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->IsColumnShown(i))
                shown << grid->Column(i).Caption;
        EXPECT_EQ(shown, (QStringList{QStringLiteral("ТМЦ (описание)"), QStringLiteral("Кол-во"),
                                      QStringLiteral("Ед. изм.")}));
        // The column shows the short name of the unit, reached through the line's unit, while the
        // line itself stores ediz_id. The test therefore checks the name in the dataset and the id
        // in the table.
        const int column = grid->FindColumn(QStringLiteral("Ediz.NameShort"));
        ASSERT_GE(column, 0);
        picks.answers = {IDToStr(unit->GetID())};
        emit grid->columnButtonClicked(column, 0);
        TDataSet *lines = card->ListController().GridDataSet();
        EXPECT_EQ(lines->FieldByName(QStringLiteral("Ediz.NameShort"))->AsString(), QStringLiteral("шт."));
        // A pick may leave the line in edit. It is posted only in that case, and before the table
        // is read, since an unposted change would not be there yet.
        if (lines->IsEditing())
            lines->Post();
        EXPECT_EQ(IDFromValue(Scalar(QStringLiteral("select ediz_id from fin_dover_line"))), unit->GetID());
    });
    RemoveReferencePickHook();
    SetReferenceFormServices(real);
    // Reading with a default makes the comparison fail when no book was opened, instead of reading
    // past the end of an empty list.
    EXPECT_EQ(picks.books.value(0), TFormFinDoverDocDlg::UnitBook);
}

TEST_F(CardLayout, PickingTheSupplierMarksThePowerChanged)
{
    TFWPtr<TpdFinDoverDoc> dover = Dover({"Тонер"});
    // The power already has the supplier that is picked later, so a comparison of old and new
    // value would find no change, and the modified mark has to come from the pick itself.
    dover->SetOrgKontrId(counterparty);
    dover->Save();
    session->Commit();
    ScriptedPicks picks(ReferenceFormServices());
    IReferenceFormServices *real = &ReferenceFormServices();
    SetReferenceFormServices(&picks);
    InstallReferencePickHook();
    RunCard<TFormFinDoverDocDlg>(dover.get(), emEdit, [&](TFormFinDoverDocDlg *card) {
        // The starting state is checked because opening the card could already mark the power as
        // changed, and the last expectation would then prove nothing.
        EXPECT_FALSE(card->Dover()->GetModified());
        picks.answers = {IDToStr(counterparty)};
        card->SupplierEdit()->Buttons().first()->trigger();
        EXPECT_EQ(card->Dover()->OrgKontrId(), counterparty);
        EXPECT_TRUE(card->Dover()->GetModified()) << "the same supplier picked again";
    });
    RemoveReferencePickHook();
    SetReferenceFormServices(real);
    EXPECT_EQ(picks.books.value(0), TFormFinDoverDocDlg::OrgBook);
}
