// The finance settings form offscreen: its node and screen, what it shows of
// the stored settings, the pickers and the Delete key, the order and the
// single transaction of saving, and the question on closing.

#include "orgs/org_forms_fixture.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "books/fin_small_books.h"
#include "editors/qrb_edits.h"
#include "form_constants.h"
#include "form_registry.h"
#include "model/flow_process.h"
#include "settings/fin_constants_form.h"
#include "settings/fin_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

// Supplies stored articles, accounts, a line type and processes for the settings to point to. A
// test usually stores the settings, opens the form, acts on it as a user would and then compares
// three views: the editors, the constants table and the program's own getters.
class FinConstantsForm : public FinPickerFormsTest
{
protected:
    // Like the other New... helpers, it saves without committing; StoreAll and Open commit later.
    TObjectID NewArticle(const QString &kod, const QString &name)
    {
        auto article = MakeOwned(New<TpdArticle>());
        article->SetKod(kod);
        article->SetName(name);
        article->Save();
        return article->GetID();
    }

    TObjectID NewAccount(const QString &kod)
    {
        auto account = MakeOwned(New<TpdBalanceArticle>());
        // The fields are set in loading mode, and the account is then marked as modified before it
        // is saved. The code also serves as the general ledger account and as part of the name.
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->SetGlBookAcc(kod);
        account->SetLoading(false);
        account->SetModified(true);
        account->Save();
        return account->GetID();
    }

    // The name fills both the short and the full name, so the expected text is the same whichever
    // of them is shown.
    TObjectID NewLineType(double kod, const QString &name)
    {
        auto type = MakeOwned(New<TpdPrimaryDocArticle>());
        type->SetKod(kod);
        type->SetShortName(name);
        type->SetName(name);
        type->Save();
        return type->GetID();
    }

    // Every process made here is bound to the class TpdPay; the tests tell them apart by code and
    // name.
    TObjectID NewProcess(const QString &kod, const QString &name)
    {
        auto process = MakeOwned(New<TpdProcessIn>());
        process->SetKod(kod);
        process->SetName(name);
        process->SetPDSClass(QStringLiteral("TpdPay"));
        process->Save();
        return process->GetID();
    }

    // Every setting the form edits, stored and committed, and the program's
    // copies read afresh as after a log-in.
    void StoreAll()
    {
        articleNds = NewArticle(QStringLiteral("01"), QStringLiteral("НДС к уплате"));
        articleNdsIn = NewArticle(QStringLiteral("02"), QStringLiteral("НДС полученный"));
        // The apostrophes are part of the name and must reach the editor unchanged.
        articleBankKom = NewArticle(QStringLiteral("03"), QStringLiteral("Комиссия 'банка'"));
        balanceNds = NewAccount(QStringLiteral("68.2"));
        balanceNdsIn = NewAccount(QStringLiteral("18.1"));
        bankBuchAccount = NewAccount(QStringLiteral("91.2"));
        lineType = NewLineType(12, QStringLiteral("Сумма НДС"));
        moneyDocIn = NewProcess(QStringLiteral("P1"), QStringLiteral("Расходный ордер"));
        moneyDocOut = NewProcess(QStringLiteral("P2"), QStringLiteral("Приходный ордер"));
        moneyDocSalary = NewProcess(QStringLiteral("P3"), QStringLiteral("Ведомость"));
        // Constants hold text, so an id goes in as IDToStr writes it, and the tests compare stored
        // values with that same form.
        auto setId = [this](const char *code, TObjectID id) { SetConstValue(QLatin1String(code), IDToStr(id)); };
        setId("FIN_ARTICLE_NDS", articleNds);
        setId("FIN_ARTICLE_NDS_IN", articleNdsIn);
        setId("ARTICLE_BANK_KOM", articleBankKom);
        setId("FIN_BALANCE_NDS", balanceNds);
        setId("FIN_BALANCE_NDS_IN", balanceNdsIn);
        setId("BANK_BUCH_ACCOUNT", bankBuchAccount);
        setId("NDS_TYPE_LINE_PD", lineType);
        setId("FIN_MONEY_DOC_IN", moneyDocIn);
        setId("FIN_MONEY_DOC_OUT", moneyDocOut);
        setId("FIN_MONEY_DOC_SALARY", moneyDocSalary);
        // -1 stores a set flag and 0 a cleared one. Flags that sit together on the screen get
        // opposite values, such as ADD_PARAM_PRIL on and ADD_PARAM_DOG off, so an exchanged pair
        // of boxes is noticed.
        for (const char *code : {"OST_BY_STATUS", "AUTO_DISTRIB", "ADD_PARAM_PRIL", "KASSIR_USE_ACC"})
            SetConstValue(QLatin1String(code), QStringLiteral("-1"));
        for (const char *code : {"USE_DIF_NUM", "BANK_BY_ORG", "ADD_PARAM_DOG", "KASSIR_USE_MOL"})
            SetConstValue(QLatin1String(code), QStringLiteral("0"));
        // The period is stored as an index counted from 0 in the form's drop-down list, so 3 is
        // its fourth entry, "месяц".
        SetConstValue(QStringLiteral("KASSIR_PERIOD"), QStringLiteral("3"));
        SetConstValue(QStringLiteral("KASSIR_DATA"), QStringLiteral("01.02.2026"));
        SetConstValue(QStringLiteral("PATTERN_NUM"), QStringLiteral("17"));
        // Stored with a decimal point and no thousands blank; the form shows the same number as "1
        // 234.50".
        SetConstValue(QStringLiteral("TAX_CIRCULATING"), QStringLiteral("1234.5"));
        session->Commit();
        ConstantsStore().Committed();
    }

    // Commits what the test has prepared and then creates and shows a new form. The fixture keeps
    // the form, so a test may open several and need not delete them.
    TFormFinConstants *Open()
    {
        session->Commit();
        auto *form = static_cast<TFormFinConstants *>(TFormFinConstants::Class().CreateKeyed(nullptr, "t"));
        // With this attribute on, Qt would delete the form when it is closed, although the fixture
        // owns it and the closing test still reads isVisible() and Modified() afterwards.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        Opened opened;
        opened.form.reset(form);
        forms.push_back(std::move(opened));
        form->show();
        return form;
    }

    // The stored common value of a constant; "-" when there is none.
    QString Stored(const QString &code)
    {
        // The commit comes first, so that the query reads what has been saved up to now.
        session->Commit();
        const QVariant value =
            Scalar(QStringLiteral("select fvalue from constants where kod = '%1' and indication = 0").arg(code));
        // A missing row and a null value both become "-", which keeps them apart from a stored
        // "0".
        return value.isValid() && !value.isNull() ? value.toString() : QStringLiteral("-");
    }

    // A null object gives a null id, so a cleared setting can be compared like a filled one.
    static TObjectID IdOf(const TPDObject *object) { return object ? object->GetID() : TObjectID(); }

    // Goes straight to the widget, so no keyboard focus is needed. sendEvent returns after the
    // event has been handled and does not take ownership, which is why the event can live on the
    // stack.
    static void PressDelete(QWidget *widget)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    // In Qt setText does not emit textEdited, which is kept for the user's typing. The signal is
    // therefore sent by hand, so that the form takes the text as typed.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // Null until StoreAll has filled them.
    TObjectID articleNds, articleNdsIn, articleBankKom, balanceNds, balanceNdsIn, bankBuchAccount, lineType, moneyDocIn,
        moneyDocOut, moneyDocSalary;
};

// The captions of the labels and check boxes in reading order: by rows, a
// row read from left to right.
QStringList ReadingOrder(QWidget *form)
{
    struct TItem
    {
        // In the coordinates of the form, so that widgets in different group boxes can be
        // compared.
        QPoint centre;
        QString text;
    };
    std::vector<TItem> items;
    auto add = [&](QWidget *widget, const QString &text) {
        // isVisibleTo leaves out the widgets that are hidden within the form, whether or not the
        // form itself is on the screen.
        if (widget->isVisibleTo(form))
            items.push_back({widget->mapTo(form, widget->rect().center()), text});
    };
    // Labels are gathered first and check boxes after them; the reading order comes from the sort
    // alone.
    for (QLabel *label : form->findChildren<QLabel *>())
        add(label, label->text());
    for (QCheckBox *box : form->findChildren<QCheckBox *>())
        add(box, box->text());
    // Widgets of one row differ in height by a few pixels only.
    std::sort(items.begin(), items.end(), [](const TItem &a, const TItem &b) {
        // Centres at heights 100 and 103 count as one row and are ordered from left to right; at
        // 100 and 105 they are two rows.
        if (std::abs(a.centre.y() - b.centre.y()) > 4)
            return a.centre.y() < b.centre.y();
        return a.centre.x() < b.centre.x();
    });
    QStringList texts;
    for (const TItem &item : items)
        texts << item.text;
    return texts;
}

} // namespace

TEST_F(FinConstantsForm, NodeOpensTheFormWithItsScreen)
{
    TFormTreeNode *node = tree.FindByNum(12050);
    ASSERT_NE(node, nullptr) << "a new database has the node";
    EXPECT_EQ(FindTreeFormClass(node), &TFormFinConstants::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormFinConstants")),
              QStringLiteral("Константы финансового учёта"));
    EXPECT_EQ(TFormFinConstants::GetPackageName(), QStringLiteral("fin_.bpl"));
    EXPECT_EQ(TFormFinConstants::GetTreeID(), 12050);

    TFormFinConstants *form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Константы финансового учёта"));
    // The first letter stands in a literal of its own, because a Latin C cannot be told by eye
    // from the Cyrillic letter in the rest of the caption.
    const QString latinC = QStringLiteral("C") + QStringLiteral("читать остаток по статусу \"Завершено\"");
    EXPECT_EQ(form->cbOstByStatus->text(), latinC);
    // The Cyrillic look-alike would be 0x421.
    EXPECT_EQ(form->cbOstByStatus->text().at(0).unicode(), 0x43) << "Latin C";
    // The whole screen is compared as one list, so a missing, added or moved caption fails. "на
    // счет" occurs three times, each time after the article its account belongs to.
    EXPECT_EQ(ReadingOrder(form), (QStringList{"Выделять при выплатах",
                                               "на счет",
                                               "Выделять при поступлении",
                                               "на счет",
                                               "Учет комиссии банка",
                                               "на счет",
                                               "Соответствующие тип линии ПД",
                                               latinC,
                                               "Вести раздельные нумераторы по валютам",
                                               "Разноска по умолчанию",
                                               "Выплаты",
                                               "Поступление",
                                               "Зарплата",
                                               "№ бизнес процесса - шаблона для банковской выписки",
                                               "KodExp=TypeOrg",
                                               "%оборотных налогов",
                                               "В договорах",
                                               "В приложениях",
                                               "Период формирования",
                                               "Начало операций",
                                               "Учет по МОЛам",
                                               "Учет по Р/сч"}));
    // findChildren follows the tree of objects and not the positions on the screen, so this list
    // checks the titles but says nothing of the layout.
    QStringList groups;
    for (QGroupBox *group : form->findChildren<QGroupBox *>())
        groups << group->title();
    EXPECT_EQ(groups, (QStringList{"НДС", "Касса", "Создаваемые КО при операциях",
                                   "Показывать закладку \"Ответственность\"", "Кассовая книга"}));

    // Each editor stands on the row of its caption, right of it.
    auto beside = [form](const QString &caption, QWidget *editor, int nth = 0) {
        // Counts down through the labels with the given caption. With nth = 1 the first match
        // compares 1 with 0 and lowers it, and the second match finds 0 and is taken. Labels with
        // other captions do not count, because && stops before the decrement.
        QLabel *found = nullptr;
        for (QLabel *label : form->findChildren<QLabel *>())
            if (label->text() == caption && nth-- == 0) {
                found = label;
                break;
            }
        // A caption that is not on the form fails the check instead of dereferencing null.
        if (!found)
            return false;
        // Both centres are taken in the form's coordinates and may differ by 4 pixels in height,
        // the same allowance as in ReadingOrder.
        const QPoint l = found->mapTo(form, found->rect().center());
        const QPoint e = editor->mapTo(form, editor->rect().center());
        return std::abs(l.y() - e.y()) <= 4 && l.x() < e.x();
    };
    EXPECT_TRUE(beside(QStringLiteral("Выделять при выплатах"), form->edArticleNds));
    // The three equal captions are told apart by their number, counted from 0.
    EXPECT_TRUE(beside(QStringLiteral("на счет"), form->edBalanceNds, 0));
    EXPECT_TRUE(beside(QStringLiteral("Выделять при поступлении"), form->edArticleNdsIn));
    EXPECT_TRUE(beside(QStringLiteral("на счет"), form->edBalanceNdsIn, 1));
    EXPECT_TRUE(beside(QStringLiteral("Учет комиссии банка"), form->edArticleBankKom));
    EXPECT_TRUE(beside(QStringLiteral("на счет"), form->edBankBuchAccount, 2));
    EXPECT_TRUE(beside(QStringLiteral("Соответствующие тип линии ПД"), form->edNdsTypeLinePd));
    EXPECT_TRUE(beside(QStringLiteral("Выплаты"), form->edMoneyDocIn));
    EXPECT_TRUE(beside(QStringLiteral("Поступление"), form->edMoneyDocOut));
    EXPECT_TRUE(beside(QStringLiteral("Зарплата"), form->edMoneyDocSalary));
    EXPECT_TRUE(beside(QStringLiteral("№ бизнес процесса - шаблона для банковской выписки"), form->edPatternNum));
    EXPECT_TRUE(beside(QStringLiteral("%оборотных налогов"), form->edTaxCirculating));
    EXPECT_TRUE(beside(QStringLiteral("Период формирования"), form->cbKassirPeriod));
    EXPECT_TRUE(beside(QStringLiteral("Начало операций"), form->edKassirDate));
    QStringList periods;
    for (int i = 0; i < form->cbKassirPeriod->count(); ++i)
        periods << form->cbKassirPeriod->itemText(i);
    // The order matters as much as the texts: the index of the entry is what KASSIR_PERIOD holds,
    // so moving an entry would change the meaning of settings already stored.
    EXPECT_EQ(periods, (QStringList{"день", "неделя", "декада", "месяц"}));
    EXPECT_EQ(form->BtnSave()->text(), QStringLiteral("Сохранить"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FinConstantsForm, OpeningShowsTheStoredSettingsUnmodified)
{
    StoreAll();
    TFormFinConstants *form = Open();
    EXPECT_EQ(form->edArticleNds->text(), QStringLiteral("НДС к уплате"));
    EXPECT_EQ(form->edArticleNdsIn->text(), QStringLiteral("НДС полученный"));
    EXPECT_EQ(form->edArticleBankKom->text(), QStringLiteral("Комиссия 'банка'"));
    EXPECT_EQ(form->edBalanceNds->text(), QStringLiteral("68.2")) << "accounts show their codes";
    EXPECT_EQ(form->edBalanceNdsIn->text(), QStringLiteral("18.1"));
    EXPECT_EQ(form->edBankBuchAccount->text(), QStringLiteral("91.2"));
    EXPECT_EQ(form->edNdsTypeLinePd->text(), QStringLiteral("Сумма НДС"));
    // The form gives the line type as an id of its own and not as a working object, which is why
    // it is checked here and is absent from the table below.
    EXPECT_EQ(form->NdsTypeLinePdId(), lineType);
    EXPECT_EQ(form->edMoneyDocIn->text(), QStringLiteral("Расходный ордер"));
    EXPECT_EQ(form->edMoneyDocOut->text(), QStringLiteral("Приходный ордер"));
    EXPECT_EQ(form->edMoneyDocSalary->text(), QStringLiteral("Ведомость"));
    EXPECT_TRUE(form->cbOstByStatus->isChecked());
    EXPECT_FALSE(form->cbUseDifNum->isChecked());
    EXPECT_TRUE(form->cbAutoDistrib->isChecked());
    EXPECT_FALSE(form->cbBankByOrg->isChecked());
    EXPECT_FALSE(form->cbAddParamDog->isChecked());
    EXPECT_TRUE(form->cbAddParamPril->isChecked());
    EXPECT_FALSE(form->cbKassirUseMol->isChecked());
    EXPECT_TRUE(form->cbKassirUseAcc->isChecked()) << "the cash book per settlement account is shown";
    EXPECT_EQ(form->cbKassirPeriod->currentText(), QStringLiteral("месяц"));
    EXPECT_EQ(form->edKassirDate->text(), QStringLiteral("01.02.2026"));
    EXPECT_EQ(form->edPatternNum->text(), QStringLiteral("17"));
    // Shown with a blank between thousands and always two decimals.
    EXPECT_EQ(form->edTaxCirculating->text(), QStringLiteral("1 234.50"));

    // The working objects are the stored ones.
    using F = TFormFinConstants;
    const std::vector<std::pair<F::TObjectSetting, TObjectID>> working{
        {F::osArticleNds, articleNds},         {F::osBalanceNds, balanceNds},
        {F::osArticleNdsIn, articleNdsIn},     {F::osBalanceNdsIn, balanceNdsIn},
        {F::osArticleBankKom, articleBankKom}, {F::osBankBuchAccount, bankBuchAccount},
        {F::osMoneyDocIn, moneyDocIn},         {F::osMoneyDocOut, moneyDocOut},
        {F::osMoneyDocSalary, moneyDocSalary}};
    for (const auto &[setting, id] : working)
        EXPECT_EQ(IdOf(form->WorkingObject(setting)), id) << setting;
    // Filling the editors on opening must not count as a change by the user.
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->BtnSave()->isEnabled());

    // Saving without a change writes every setting back as it was.
    const QStringList codes{"ARTICLE_BANK_KOM",   "FIN_ARTICLE_NDS",      "FIN_ARTICLE_NDS_IN", "FIN_BALANCE_NDS",
                            "FIN_BALANCE_NDS_IN", "BANK_BUCH_ACCOUNT",    "NDS_TYPE_LINE_PD",   "FIN_MONEY_DOC_IN",
                            "FIN_MONEY_DOC_OUT",  "FIN_MONEY_DOC_SALARY", "OST_BY_STATUS",      "KASSIR_USE_ACC",
                            "KASSIR_PERIOD",      "KASSIR_DATA",          "PATTERN_NUM",        "TAX_CIRCULATING"};
    // The stored texts themselves are compared, so a save that only rewrote 1234.5 as 1234.50
    // would fail too.
    QStringList before;
    for (const QString &code : codes)
        before << Stored(code);
    // Called directly because the button is disabled while nothing is modified, and a click on a
    // disabled button does nothing.
    form->SaveExecute();
    QStringList after;
    for (const QString &code : codes)
        after << Stored(code);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The pickers open their books with their key fields; a choice shows the
// name (or code), replaces the working object and marks the form modified;
// a cancelled one changes nothing.
TEST_F(FinConstantsForm, PickersTakeTheChoice)
{
    StoreAll();
    // One more record for each kind of book, so that a choice can differ from the stored setting.
    // Open commits them.
    const TObjectID otherArticle = NewArticle(QStringLiteral("04"), QStringLiteral("Прочие"));
    const TObjectID otherAccount = NewAccount(QStringLiteral("76"));
    const TObjectID otherType = NewLineType(14, QStringLiteral("Акциз"));
    const TObjectID otherProcess = NewProcess(QStringLiteral("P4"), QStringLiteral("Касса 2"));
    TFormFinConstants *form = Open();
    using F = TFormFinConstants;

    struct TCase
    {
        const char *what;
        // A function, like value below, because the state of the form is read anew before and
        // after each pick.
        std::function<TFinConstantEdit *()> edit;
        int book;
        QString keyField;
        // What the picker returns: a single id, or for the line type a list with the id and the
        // name, matching its key fields "id;name".
        QVariant answer;
        QString shown;
        std::function<TObjectID()> value;
        TObjectID expected;
    };
    auto working = [form](F::TObjectSetting setting) {
        // Returns a function that looks the object up when it is called. A pick replaces the
        // working object, so an id taken now would be out of date.
        return [form, setting] { return IdOf(form->WorkingObject(setting)); };
    };
    const std::vector<TCase> cases{
        {"article", [form] { return form->edArticleNdsIn; }, 12015, "ID", IDToStr(otherArticle), "Прочие",
         working(F::osArticleNdsIn), otherArticle},
        {"account", [form] { return form->edBankBuchAccount; }, 12002, "ID", IDToStr(otherAccount), "76",
         working(F::osBankBuchAccount), otherAccount},
        {"line type", [form] { return form->edNdsTypeLinePd; }, 12001, "id;name",
         QVariantList{IDToStr(otherType), QStringLiteral("Акциз")}, "Акциз", [form] { return form->NdsTypeLinePdId(); },
         otherType},
        {"process", [form] { return form->edMoneyDocOut; }, 6032, "ID", IDToStr(otherProcess), "Касса 2",
         working(F::osMoneyDocOut), otherProcess},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the form modified; the flag is reset so that a cancelled pick can
        // be seen not to set it. The values already chosen stay in the form.
        form->SetModified(false);
        const QString before = c.edit()->text();
        const TObjectID was = c.value();
        // Emptied for each case, so that the first entries belong to this pick.
        pickers->books.clear();
        pickers->asked.clear();
        pickers->answers = {QVariant()};
        c.edit()->PickAction()->trigger();
        EXPECT_EQ(pickers->books, QList<int>{c.book});
        // The first word of the recorded request holds the key fields. value(0) gives an empty
        // string when nothing was asked, so the check fails without reading past the end of the
        // list.
        EXPECT_EQ(pickers->asked.value(0).section(QLatin1Char(' '), 0, 0), c.keyField);
        EXPECT_EQ(c.edit()->text(), before) << "cancelled";
        EXPECT_EQ(c.value(), was);
        EXPECT_FALSE(form->Modified());

        // The same editor is now given a real choice, so the difference from the cancelled pick
        // lies in the answer alone.
        pickers->answers = {c.answer};
        c.edit()->PickAction()->trigger();
        EXPECT_EQ(c.edit()->text(), c.shown);
        EXPECT_EQ(c.value(), c.expected);
        EXPECT_TRUE(form->Modified());
        EXPECT_TRUE(form->BtnSave()->isEnabled());
    }
    // One save for all four picks, which also shows that the choices of the earlier cases were
    // kept.
    form->SaveExecute();
    EXPECT_EQ(Stored(QStringLiteral("FIN_ARTICLE_NDS_IN")), IDToStr(otherArticle));
    EXPECT_EQ(Stored(QStringLiteral("BANK_BUCH_ACCOUNT")), IDToStr(otherAccount));
    EXPECT_EQ(Stored(QStringLiteral("NDS_TYPE_LINE_PD")), IDToStr(otherType));
    EXPECT_EQ(Stored(QStringLiteral("FIN_MONEY_DOC_OUT")), IDToStr(otherProcess));
    // Asked through the getter, so the program's own copy must have followed the save, not just
    // the table.
    EXPECT_EQ(IdOf(GetFinArticleNdsIn(session)), otherArticle) << "the program reads the new article";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Delete clears an article, an account or the line type only with the whole
// text selected; a process whatever is selected.
TEST_F(FinConstantsForm, DeleteClearsAsItsEditorAllows)
{
    StoreAll();
    using F = TFormFinConstants;
    struct TCase
    {
        const char *what;
        // Takes the form as an argument, because each case opens one of its own.
        std::function<TFinConstantEdit *(F *)> edit;
        std::function<TObjectID(F *)> value;
        // Start of the selection, or the place of the caret when the length is 0.
        int selectFrom;
        int selectLength; // -1: the whole text
        bool clears;
    };
    auto working = [](F::TObjectSetting setting) {
        return [setting](F *form) { return IdOf(form->WorkingObject(setting)); };
    };
    auto article = [](F *form) { return form->edArticleNds; };
    auto account = [](F *form) { return form->edBalanceNdsIn; };
    auto type = [](F *form) { return form->edNdsTypeLinePd; };
    auto salary = [](F *form) { return form->edMoneyDocSalary; };
    auto typeId = [](F *form) { return form->NdsTypeLinePdId(); };
    // "НДС к уплате" has 12 characters, so a selection of 11 misses just the last one. In "18.1"
    // the 3 characters from position 1 are "8.1", everything but the first digit.
    const std::vector<TCase> cases{
        {"article, whole text", article, working(F::osArticleNds), 0, -1, true},
        {"article, part of it", article, working(F::osArticleNds), 0, 3, false},
        {"article, all but the last letter", article, working(F::osArticleNds), 0, 11, false},
        {"article, caret only", article, working(F::osArticleNds), 2, 0, false},
        {"account, whole text", account, working(F::osBalanceNdsIn), 0, -1, true},
        {"account, tail", account, working(F::osBalanceNdsIn), 1, 3, false},
        {"line type, whole text", type, typeId, 0, -1, true},
        {"line type, part of it", type, typeId, 2, 2, false},
        {"process, whole text", salary, working(F::osMoneyDocSalary), 0, -1, true},
        {"process, part of it", salary, working(F::osMoneyDocSalary), 1, 2, true},
        {"process, caret only", salary, working(F::osMoneyDocSalary), 0, 0, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh form. Nothing is saved inside the loop, so the stored settings
        // stay complete and every form starts with all its editors filled.
        F *form = Open();
        TFinConstantEdit *edit = c.edit(form);
        const QString text = edit->text();
        const TObjectID was = c.value(form);
        // An editor that is empty from the start would make the clearing cases pass without
        // proving anything.
        ASSERT_FALSE(text.isEmpty());
        ASSERT_FALSE(was.isNull());
        // -1 selects everything, 0 just places the caret, and any other length selects that part.
        if (c.selectLength < 0)
            edit->selectAll();
        else if (c.selectLength == 0)
            edit->setCursorPosition(c.selectFrom);
        else
            edit->setSelection(c.selectFrom, c.selectLength);
        PressDelete(edit);
        if (c.clears) {
            EXPECT_EQ(edit->text(), QString());
            EXPECT_TRUE(c.value(form).isNull());
            EXPECT_TRUE(form->Modified());
            EXPECT_TRUE(form->BtnSave()->isEnabled());
        } else {
            // Delete must not even remove the selected letters, as a plain line edit would: a
            // partly erased name would no longer match the working object behind it.
            EXPECT_EQ(edit->text(), text);
            EXPECT_EQ(c.value(form), was);
            EXPECT_FALSE(form->Modified());
        }
    }

    // A cleared process and a cleared account are saved as none.
    F *form = Open();
    // The process is cleared without a selection, while the account needs its whole text selected
    // first.
    PressDelete(form->edMoneyDocSalary);
    form->edBalanceNdsIn->selectAll();
    PressDelete(form->edBalanceNdsIn);
    form->SaveExecute();
    // The cleared process is stored as the text "0". For the account the meaning is checked
    // instead: its stored text must convert to a null id.
    EXPECT_EQ(Stored(QStringLiteral("FIN_MONEY_DOC_SALARY")), QStringLiteral("0"));
    EXPECT_TRUE(ConstTextToId(Stored(QStringLiteral("FIN_BALANCE_NDS_IN"))).isNull());
    // The neighbouring process was not touched and must come through the save unchanged.
    EXPECT_EQ(Stored(QStringLiteral("FIN_MONEY_DOC_IN")), IDToStr(moneyDocIn));
    // For a setting without an account the getter still returns an object, one that has no id.
    EXPECT_FALSE(GetFinBalanceNdsIn(session)->HasID());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Every setting is written once, in the form's order, and all in one
// transaction: a percentage that is no number stops the save part-way and
// nothing of it stays, neither in the database nor in the program's copies.
TEST_F(FinConstantsForm, SavesInOrderAllOrNothing)
{
    StoreAll();
    // The identity column numbers the rows as they are inserted, which later gives the order of
    // the writes.
    Direct(QStringLiteral("create table const_log (n integer generated by default as identity, kod varchar(250))"));
    // In a delete trigger only the old row has values, hence the choice between old.kod and
    // new.kod. The trigger inserts within the transaction of the write it logs, so a rollback
    // takes the log rows away as well.
    Direct(QStringLiteral("create trigger constants_logged for constants after insert or update or delete as "
                          "begin insert into const_log (kod) values (iif(deleting, old.kod, new.kod)); end"));
    const TObjectID otherArticle = NewArticle(QStringLiteral("05"), QStringLiteral("Новая комиссия"));
    session->Commit();

    TFormFinConstants *form = Open();
    // Every value changes, so that every setting is written.
    pickers->answers = {IDToStr(otherArticle)};
    form->edArticleBankKom->PickAction()->trigger();
    // A click reverses each box: the flags stored as -1 go to 0 and those stored as 0 go to -1.
    for (QCheckBox *box : form->findChildren<QCheckBox *>())
        box->click();
    form->edKassirDate->SetDate(TDateTime::fromDate(QDate(2026, 3, 4)));
    // Entry 2 is "декада"; the stored one was 3.
    form->cbKassirPeriod->setCurrentIndex(2);
    Type(form->edPatternNum, QStringLiteral("18"));
    // These six clear only with their whole text selected; the three processes after the loop need
    // no selection.
    for (QLineEdit *edit : {form->edArticleNds, form->edArticleNdsIn, form->edBalanceNds, form->edBalanceNdsIn,
                            form->edBankBuchAccount, form->edNdsTypeLinePd}) {
        edit->selectAll();
        PressDelete(edit);
    }
    PressDelete(form->edMoneyDocIn);
    PressDelete(form->edMoneyDocOut);
    PressDelete(form->edMoneyDocSalary);

    // The failure part-way.
    Type(form->edTaxCirculating, QStringLiteral("12,5%"));
    // Taken before the failing save for comparison after it. The codes are spread over the order
    // of saving: some stand before TAX_CIRCULATING, and FIN_MONEY_DOC_OUT comes after it.
    const QStringList stored = [this] {
        QStringList rows;
        for (const char *code : {"ARTICLE_BANK_KOM", "KASSIR_USE_MOL", "KASSIR_DATA", "FIN_ARTICLE_NDS",
                                 "NDS_TYPE_LINE_PD", "TAX_CIRCULATING", "FIN_MONEY_DOC_OUT"})
            rows << Stored(QLatin1String(code));
        return rows;
    }();
    // The percent sign is what spoils the number: "12,5" alone would be read as 12.5.
    form->BtnSave()->click();
    // The next check reads the first message, so there must be one.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("Значение \"12,5%\" поля \"%оборотных налогов\" не является числом. "
                                             "Настройки не сохранены."));
    // Emptied so that the check after the second save sees new messages alone.
    errors.clear();
    EXPECT_TRUE(form->Modified()) << "the form keeps the user's changes";
    // The log shares the fate of the writes: rows left here would mean that part of the save had
    // been committed.
    EXPECT_EQ(Rows(QStringLiteral("const_log")), 0) << "nothing written stays";
    QStringList unchanged;
    for (const char *code : {"ARTICLE_BANK_KOM", "KASSIR_USE_MOL", "KASSIR_DATA", "FIN_ARTICLE_NDS", "NDS_TYPE_LINE_PD",
                             "TAX_CIRCULATING", "FIN_MONEY_DOC_OUT"})
        unchanged << Stored(QLatin1String(code));
    EXPECT_EQ(unchanged, stored);
    // The program's copies are read afresh from what the database holds.
    EXPECT_EQ(IdOf(GetArticleBankKom(session)), articleBankKom);
    EXPECT_EQ(IdOf(GetFinArticleNds(session)), articleNds);
    // The stored flag is 0 and the form had it switched on, so a copy left over from the failed
    // save would give true.
    EXPECT_FALSE(GetKassirUseMol(session)) << "written before the failure, rolled back";
    EXPECT_TRUE(GetKassirUseAcc(session));

    // Mended, the same save goes through in the form's order.
    Type(form->edTaxCirculating, QStringLiteral("1 500,25"));
    // The other changes are not entered again; the form still holds them from before the failure.
    form->BtnSave()->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(form->Modified());
    session->Commit();
    QStringList order;
    // list() joins the codes into a single text, which Scalar can return, in the order of their
    // numbers. The codes contain no blanks, so the split restores them exactly.
    const QVariant rows = Scalar(QStringLiteral("select list(kod, ' ') from (select kod from const_log order by n)"));
    order = rows.toString().split(QLatin1Char(' '));
    // A setting written twice would appear twice and fail. TAX_CIRCULATING is the nineteenth of
    // the 22, so the failed save had eighteen settings before it to take back. FIN_MONEY_DOC_OUT
    // is written before FIN_MONEY_DOC_IN.
    EXPECT_EQ(order,
              (QStringList{"ARTICLE_BANK_KOM",   "KASSIR_USE_MOL",      "KASSIR_USE_ACC",     "BANK_BY_ORG",
                           "KASSIR_DATA",        "KASSIR_PERIOD",       "PATTERN_NUM",        "FIN_ARTICLE_NDS",
                           "FIN_ARTICLE_NDS_IN", "FIN_BALANCE_NDS",     "FIN_BALANCE_NDS_IN", "BANK_BUCH_ACCOUNT",
                           "ADD_PARAM_DOG",      "ADD_PARAM_PRIL",      "OST_BY_STATUS",      "AUTO_DISTRIB",
                           "USE_DIF_NUM",        "NDS_TYPE_LINE_PD",    "TAX_CIRCULATING",    "FIN_MONEY_DOC_OUT",
                           "FIN_MONEY_DOC_IN",   "FIN_MONEY_DOC_SALARY"}));
    EXPECT_EQ(Stored(QStringLiteral("ARTICLE_BANK_KOM")), IDToStr(otherArticle));
    EXPECT_EQ(Stored(QStringLiteral("KASSIR_PERIOD")), QStringLiteral("2")) << "декада";
    EXPECT_EQ(Stored(QStringLiteral("KASSIR_DATA")), QStringLiteral("04.03.2026"));
    EXPECT_EQ(Stored(QStringLiteral("PATTERN_NUM")), QStringLiteral("18"));
    // The typed "1 500,25" is compared as a number, so the check does not depend on how it is
    // written in the table.
    EXPECT_DOUBLE_EQ(GetTaxCirculating(session), 1500.25);
    // These two boxes started with opposite values, so both directions of the change are seen.
    EXPECT_EQ(Stored(QStringLiteral("KASSIR_USE_MOL")), QStringLiteral("-1"));
    EXPECT_EQ(Stored(QStringLiteral("KASSIR_USE_ACC")), QStringLiteral("0"));
    EXPECT_TRUE(ConstTextToId(Stored(QStringLiteral("FIN_MONEY_DOC_IN"))).isNull());
}

// "Учет по Р/сч" edits the cash book per settlement account: it shows the
// stored flag and writes what the user left in it.
TEST_F(FinConstantsForm, SettlementAccountBoxShowsAndSavesItsSetting)
{
    // The word True must read as a set flag too, although the form itself writes -1 and 0.
    SetConstValue(QStringLiteral("KASSIR_USE_ACC"), QStringLiteral("True"));
    session->Commit();
    // Has the program's copies read again, so that the form opens with the value just stored.
    ConstantsStore().Committed();
    TFormFinConstants *form = Open();
    EXPECT_TRUE(form->cbKassirUseAcc->isChecked());
    EXPECT_FALSE(form->Modified());
    form->cbKassirUseAcc->click();
    EXPECT_TRUE(form->Modified());
    form->BtnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("KASSIR_USE_ACC")), QStringLiteral("0"));
    EXPECT_FALSE(GetKassirUseAcc(session));

    // The same form is used again: after a save, a new change must make the button work once more.
    form->cbKassirUseAcc->click();
    form->BtnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("KASSIR_USE_ACC")), QStringLiteral("-1"));
    // A second form shows that the flag is read back from the store and is not just left in the
    // first one.
    TFormFinConstants *again = Open();
    EXPECT_TRUE(again->cbKassirUseAcc->isChecked());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The pattern number is saved as 0 unless it is a whole number; the
// percentage reads with either separator and blanks between thousands.
TEST_F(FinConstantsForm, NumberBoxesConvertTheirTexts)
{
    // Blanks around the number are ignored and a minus is accepted. A fraction, a stray letter and
    // an empty text give 0, and so does 99999999999, which does not fit into an int of 32 bits.
    const std::vector<std::pair<QString, int>> patterns{{"7", 7},  {" 12 ", 12}, {"-3", -3},        {"12.5", 0},
                                                        {"1a", 0}, {"", 0},      {"99999999999", 0}};
    for (const auto &[text, number] : patterns)
        EXPECT_EQ(FinConstantsPatternNum(text), number) << text.toStdString();
    // Both the comma and the point separate decimals, and the blank between thousands may be a
    // plain one or the no-break space U+00A0.
    const std::vector<std::pair<QString, double>> taxes{
        {"0.00", 0}, {"12,5", 12.5}, {"1 234.50", 1234.5}, {"-2.25", -2.25}, {QStringLiteral("3\u00A0000,1"), 3000.1}};
    for (const auto &[text, value] : taxes)
        EXPECT_DOUBLE_EQ(FinConstantsTaxPercent(text), value) << text.toStdString();
    // Unlike the pattern number, an unreadable percentage throws instead of becoming 0, and an
    // empty text counts as unreadable. That exception is what lets a save stop. "inf" is listed
    // because some number parsers accept it.
    for (const QString &bad : {QString(), QStringLiteral("abc"), QStringLiteral("1.2.3"), QStringLiteral("inf")})
        EXPECT_THROW(FinConstantsTaxPercent(bad), Exception) << bad.toStdString();
    EXPECT_EQ(FinConstantsTaxText(1234.5), QStringLiteral("1 234.50"));
    EXPECT_EQ(FinConstantsTaxText(-0.5), QStringLiteral("-0.50"));

    // A percentage with more decimals than shown is kept while its text is untouched.
    SetConstValue(QStringLiteral("TAX_CIRCULATING"), QStringLiteral("12.345"));
    session->Commit();
    ConstantsStore().Committed();
    TFormFinConstants *form = Open();
    // 12.345 is shown rounded to two decimals, so writing the shown text back would lose the third
    // one.
    EXPECT_EQ(form->edTaxCirculating->text(), QStringLiteral("12.35"));
    // Changes another field, which enables the button while the percentage stays untouched. The
    // letter makes the text no whole number, hence the 0 below.
    Type(form->edPatternNum, QStringLiteral("4 б"));
    form->BtnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("PATTERN_NUM")), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("TAX_CIRCULATING")), QStringLiteral("12.345"));
    // Retyped as shown.
    Type(form->edTaxCirculating, QStringLiteral("12.3"));
    // The text ends up equal to the one first shown, but by way of 12.3. Having been edited, it is
    // saved as 12.35, and the old 12.345 is given up.
    Type(form->edTaxCirculating, QStringLiteral("12.35"));
    form->BtnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("TAX_CIRCULATING")), QStringLiteral("12.35")) << "a typed text is taken as typed";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Closing a modified form asks; Yes saves and closes, No closes without
// saving, Cancel keeps it open and modified.
TEST_F(FinConstantsForm, CloseQuestionHasThreeAnswers)
{
    struct TCase
    {
        int answer;
        bool open;
        // The stored ADD_PARAM_DOG after closing: "-1" when the click was saved, "-" when no value
        // was written.
        QString stored;
    };
    // StoreAll is not called in this test, so the constant has no value at the start and "-"
    // proves that nothing was saved.
    const std::vector<TCase> cases{{mrYes, false, "-1"}, {mrNo, false, "-"}, {mrCancel, true, "-"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.answer);
        TFormFinConstants *form = Open();
        // Unchanged, it closes without a question.
        dialogs.questions.clear();
        form->close();
        EXPECT_TRUE(dialogs.questions.isEmpty());
        EXPECT_FALSE(form->isVisible());

        // The form closed above is left alone; the question is tried on a new one.
        form = Open();
        form->cbAddParamDog->click();
        // The answer must be in place before close(), which asks the question while it runs.
        dialogs.answers = {c.answer};
        form->close();
        EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Сообщение: Сохранить изменения?")});
        EXPECT_EQ(form->isVisible(), c.open);
        // Only saving resets the flag: after No the form is closed but still counts as modified,
        // just as it does after Cancel.
        EXPECT_EQ(form->Modified(), c.answer != mrYes);
        EXPECT_EQ(Stored(QStringLiteral("ADD_PARAM_DOG")), c.stored);
        // After Cancel the form is still open and modified, so this close asks again and has to be
        // answered.
        dialogs.answers = {mrNo};
        form->close();
        // Removes what the Yes case saved, so that the next case starts without a value again. The
        // statement bypasses the program's copies, so they are then read afresh.
        Direct(QStringLiteral("delete from constants where kod = 'ADD_PARAM_DOG'"));
        ConstantsStore().Committed();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
