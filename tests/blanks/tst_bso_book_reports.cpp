// The receipt-expense book and the card of blanks: their person and period
// checks, the rows of one person or of all, the operation column kept
// read-only, the printed variables and the shipped templates printed over a
// small history of packs.

#include "bso_report_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "report_forms/bso_book_reports.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Drives the two report forms as a user would: dates are typed, a person is picked, CheckSettings
// validates the input, and RefreshData then builds the rows that are compared here as text. The
// same small history serves both forms, so the book of one person and the card of several can be
// set side by side.
class BsoBookReports : public BsoReportForms
{
protected:
    // "operation|range" of the rows built.
    static QStringList Movement(TFormBsoPersonReport *form)
    {
        QStringList rows;
        // The cast is unchecked, so this helper fits only forms whose report list holds packs.
        // Before a list is built the pointer is null and the result is empty.
        auto *packs = static_cast<TpdBSOObjList *>(form->ReportList.get());
        for (int i = 0; packs && i < packs->GetCount(); ++i)
            rows << QStringLiteral("%1|%2-%3|%4")
                        .arg(packs->Item(i)->DocTypeForRep())
                        .arg(packs->Item(i)->StartNum())
                        .arg(packs->Item(i)->EndNum())
                        .arg(packs->Item(i)->MolName());
        // Sorted as text, so the expected strings do not depend on the order in which the report
        // delivers its rows.
        rows.sort();
        return rows;
    }

    void PickPerson(TFormBsoPersonReport *form, const QString &name, TObjectID id)
    {
        // The picker answers with a pair, the name to show and the ID to keep; both must be given
        // in this order.
        pickers->answers = {QVariantList{name, IDToStr(id)}};
        // The first action inside the edit field opens the pick, so the test goes the same way as
        // a click.
        form->edpMol->actions().at(0)->trigger();
    }
};

TEST_F(BsoBookReports, FormsAndNodes)
{
    for (const auto &[form, node] :
         {std::pair{&TFormBsoRepBuck::Class(), 51046}, std::pair{&TFormBsoRepCard::Class(), 51027}}) {
        EXPECT_NE(FindFormClass(form->ClassName()), nullptr);
        EXPECT_EQ(form->GetTreeID(), node);
        EXPECT_EQ(form->GetPackageName(), QStringLiteral("bso_.bpl"));
        TFormTreeNode *found = FormServices()->FindTreeNodeByNum(node);
        // Stops here when the node is missing, because the next line reads its form name.
        ASSERT_NE(found, nullptr) << node;
        EXPECT_EQ(found->Form(), form->ClassName());
    }
    auto book = Open<TFormBsoRepBuck>();
    EXPECT_EQ(book->windowTitle(), QStringLiteral("Приходно-расходная книга по учёту бланков строгой отчётности"));
    // Equality, not a bit test: the template page must be the one page shown.
    EXPECT_EQ(book->GetVisiblePages(), TFormBaseReport::PageTemplateBit);
    QStringList menu;
    for (QAction *action : book->Types->Tree()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{"Добавить", "Удалить"}));
}

// The period first, then the person: the book refuses to run without one.
TEST_F(BsoBookReports, BookChecksThePeriodAndThePerson)
{
    MakeHistory();
    auto book = Open<TFormBsoRepBuck>();
    struct Case
    {
        const char *begin;
        const char *end;
        const char *message;
    };
    // The cases follow the order of the checks. An empty date fails first, then 1 April against 31
    // March, and with equal dates the period passes and the missing person is reported.
    for (const Case &c : {Case{"", "31.03.2024", "Ошибка: Неверная дата!"},
                          Case{"01.04.2024", "31.03.2024", "Ошибка: Начальная дата больше конечной!"},
                          Case{"05.03.2024", "05.03.2024", "Ошибка: Не выбран МОЛ!"}}) {
        SCOPED_TRACE(c.message);
        // Questions pile up across the cases, so the list is emptied to compare the one message of
        // this case.
        dialogs.questions.clear();
        TypeDate(book->DateBegin, QString::fromLatin1(c.begin));
        TypeDate(book->DateEnd, QString::fromLatin1(c.end));
        EXPECT_FALSE(book->CheckSettings());
        EXPECT_EQ(dialogs.questions, QStringList{QString::fromUtf8(c.message)});
    }
    // The last case was refused for its person, yet the start date it accepted, 5 March, has
    // already been stored.
    EXPECT_EQ(book->CheckedFrom, Day(5)) << "a one-day period passes its check";

    // Reset by hand, so that the flag seen after the pick can only come from the pick.
    book->DataStale = false;
    PickPerson(book.get(), QStringLiteral("Иванов"), keeper);
    EXPECT_TRUE(book->DataStale);
    EXPECT_EQ(book->edpMol->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(book->MolID(), keeper);

    TypeDate(book->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(book->DateEnd, QStringLiteral("31.03.2024"));
    dialogs.questions.clear();
    // The settings must pass before the rows are built; the report kind is read after this call.
    ASSERT_TRUE(book->CheckSettings());
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(book->ReportKind, BsoKindBook);
    book->RefreshData();
    // Blanks 100-199 came in, 160-199 went out, and 100-159 remain as the closing row: 100 less 40
    // leaves 60. Petrov's rows must be absent because Ivanov was chosen.
    EXPECT_EQ(Movement(book.get()).join('\n').toStdString(),
              "2. Поступление|100-199|Иванов\n3. Выбытие|160-199|Иванов\n4|100-159|Иванов");
    EXPECT_TRUE(book->Dataset()->FindField(QStringLiteral("DocTypeForRep"))->ReadOnly());

    QVariant value;
    ASSERT_TRUE(book->GetTemplateVariable(QStringLiteral("Period"), value));
    // The person stands on a second line after a CR LF, which the printing test takes into account
    // by looking for the two parts separately.
    EXPECT_EQ(value.toString(), QStringLiteral("период с 01.03.2024 по 31.03.2024\r\n(МОЛ Иванов)."));
    // These two need only be known to the form; their values are not compared.
    EXPECT_TRUE(book->GetTemplateVariable(QStringLiteral("Boss"), value));
    EXPECT_TRUE(book->GetTemplateVariable(QStringLiteral("BookKeeper"), value));
}

// The card runs for every person when none is chosen and prints the chosen
// types, or "Все.".
TEST_F(BsoBookReports, CardCoversAllPersonsAndNamesItsTypes)
{
    MakeHistory();
    auto card = Open<TFormBsoRepCard>();
    TypeDate(card->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(card->DateEnd, QStringLiteral("31.03.2024"));
    // A person is chosen first so that the Delete key has something to clear.
    PickPerson(card.get(), QStringLiteral("Иванов"), keeper);
    card->DataStale = false;
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    QCoreApplication::sendEvent(card->edpMol, &del);
    EXPECT_TRUE(card->MolID().isNull());
    EXPECT_TRUE(card->edpMol->text().isEmpty());
    EXPECT_TRUE(card->DataStale);

    // Unlike the book, the card must accept an empty person.
    ASSERT_TRUE(card->CheckSettings());
    EXPECT_EQ(card->TypeText, QStringLiteral("Все."));
    card->RefreshData();
    // Range 160-199 appears three times: going out from Ivanov, coming in to Petrov and remaining
    // with Petrov. That is the transfer seen from both persons.
    EXPECT_EQ(Movement(card.get()).join('\n').toStdString(),
              "2. Поступление|100-199|Иванов\n2. Поступление|160-199|Петров\n3. Выбытие|160-199|Иванов\n"
              "4|100-159|Иванов\n4|160-199|Петров");
    QVariant value;
    // Both variable names must give the same text, so a template may use either.
    for (const QString &name : {QStringLiteral("Type"), QStringLiteral("Types")}) {
        ASSERT_TRUE(card->GetTemplateVariable(name, value));
        EXPECT_EQ(value.toString(), QStringLiteral("Все."));
    }

    card->Types->Append(type->GetID(), QStringLiteral("Тип MCO"));
    auto second = MakeOwned(NewType(43, QStringLiteral("ABC"), QStringLiteral("556")));
    card->Types->Append(second->GetID(), QStringLiteral("Тип ABC"));
    // The type text is checked after another CheckSettings call, since the types were appended
    // after the first one; the names are joined in the order they were added.
    ASSERT_TRUE(card->CheckSettings());
    EXPECT_EQ(card->TypeText, QStringLiteral("Тип MCO, Тип ABC"));
}

TEST_F(BsoBookReports, TemplatesPrintTheirVariablesAndRows)
{
    MakeHistory();
    // The shipped templates have to be in place before a form prints.
    ShippedReports();
    auto book = Open<TFormBsoRepBuck>();
    TypeDate(book->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(book->DateEnd, QStringLiteral("31.03.2024"));
    PickPerson(book.get(), QStringLiteral("Иванов"), keeper);
    const QString page = Printed(book.get());
    for (const char *text : {"Приходно-расходная книга", "период с 01.03.2024 по 31.03.2024", "(МОЛ Иванов).",
                             "Руководитель", "Главный бухгалтер"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << ReportText(page);

    auto card = Open<TFormBsoRepCard>();
    TypeDate(card->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(card->DateEnd, QStringLiteral("31.03.2024"));
    // No person is picked here, so finding Petrov on the page shows that the card covers more than
    // the keeper.
    const QString cardPage = Printed(card.get());
    for (const char *text :
         {"Карточка-справка", "за период с 01.03.2024 по 31.03.2024", "Типы бланков: Все.", "Петров"})
        EXPECT_TRUE(cardPage.contains(QString::fromUtf8(text))) << text << "\n" << ReportText(cardPage);
}

} // namespace
