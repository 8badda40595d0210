// Typed names resolved into records through the reference books' own list
// forms, as the program wires them at log-in.
#include "login_fixture.h"

#include "filter/filter_frame.h"
#include "filter/filter_grid.h"
#include "form_base_db.h"
#include "modal_run.h"
#include "geo/ref_geo.h"
#include "org/ref_org_dlg.h"
#include "staff/ref_posts.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "txt/fw_codepage.h"

#include <QFile>
#include <QPushButton>

namespace {

// The frame needs an owner to reach a session. There is no list behind this one, so the calls that
// would enable, refresh or focus it do nothing, and Session has to be set before the filter is
// built.
class NoOwner : public IFilterOwner
{
public:
    void SetListEnabled(bool) override {}
    void RefreshList() override {}
    void FocusGrid() override {}
    TDMSession *FilterSession() override { return Session; }
    // The session of the list the filter serves.
    TDMSession *Session = nullptr;
};

// Keeps the identifiers of a small set of records, not the objects, so the tests compare what a
// lookup returns with the stored key.
class ValueResolution : public LoggedInRefTest
{
protected:
    void SetUp() override
    {
        // The base log-in comes first because New and Save need its session. The country is saved
        // before the cities, since NewCity writes its identifier into them.
        LoggedInRefTest::SetUp();
        ASSERT_TRUE(files.isValid());
        auto *country = New<TpdCountry>();
        country->SetName(QStringLiteral("Беларусь"));
        country->SetKod(QStringLiteral("BY"));
        country->Save();
        belarus = country->GetID();
        country->Free();
        minsk = NewCity(QStringLiteral("Минск"));
        gomel = NewCity(QStringLiteral("Гомель"));
        auto *post = New<TpdPost>();
        post->SetName(QStringLiteral("Бухгалтер"));
        post->Save();
        accountant = post->GetID();
        post->Free();
    }

    // Relies on belarus being filled already. The identifier is copied out before Free, after
    // which the object must not be touched.
    TObjectID NewCity(const QString &name)
    {
        auto *city = New<TpdCity>();
        city->SetName(name);
        city->SetCountryID(belarus);
        city->Save();
        const TObjectID id = city->GetID();
        city->Free();
        return id;
    }

    // The organisations of that name in the test's session.
    int OrgsNamed(const QString &name)
    {
        // Counts through the list class and the session, the way the program would look, so a card
        // that was cancelled but still left a record behind would show up as 1.
        TPDList *found =
            TPDList::CreateByFilterValues<TpdOrgList>(session, {name}, QStringLiteral("Name"), &TpdOrg::Class());
        const int count = found->GetCount();
        found->Free();
        return count;
    }

    QTemporaryDir files;
    TObjectID belarus, minsk, gomel, accountant;
};

} // namespace

TEST_F(ValueResolution, ANameTypedIntoAFilterRowFindsTheCityInItsBook)
{
    // One reference row over the cities; its fifth item picks list 2 ("CreateLikeName").
    const QString definition = files.filePath(QStringLiteral("t.filter"));
    {
        QFile file(definition);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The row is one line of tab-separated fields, written in code page 1251. Its sixth field,
        // "6028,TpdCity,Name,,2", ties the row to book 6028, the same number the tests below pass
        // to ResolveReferenceValue for cities.
        file.write(ToCp1251(
            QStringLiteral("1\t2\tCITY\tГород\tподсказка\t6028,TpdCity,Name,,2\t0\t\t0\t0\t0\t0\t0\t\t-1\t\r\n")));
    }
    {
        QFile script(files.filePath(QStringLiteral("t.filter.sql")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("Result := '';\n");
    }
    TcxFrameFilterGrid frame;
    NoOwner owner;
    owner.Session = session;
    frame.OwnerForm = &owner;
    frame.ParamsFileName = definition;
    frame.ScriptFileName = files.filePath(QStringLiteral("t.filter.sql"));
    frame.ValuesFileName = files.filePath(QStringLiteral("Settings.list"));
    // The definition is a file on disk; the books' queries stay in the packed data.
    PackedMode = false;
    // PackedMode is off for this call alone. Left off, the name lookups that follow would search
    // for the books' queries on disk as well.
    frame.BuildFilter();
    PackedMode = true;
    TFilterGridModel &model = *frame.Grid()->Model();

    // Typing as the row's editor writes it.
    ASSERT_TRUE(model.setData(model.IndexOfParam(0), QStringLiteral("минск"), Qt::EditRole));
    // The row keeps the identifier and shows the book's own spelling: "минск" was typed, "Минск"
    // is displayed, so case does not matter to the lookup.
    EXPECT_EQ(model.RowID(0), IDToStr(minsk));
    EXPECT_EQ(model.Text(0), QStringLiteral("Минск"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // A name of no city: the question, and No leaves the row empty.
    dialogs.answers = {mrNo};
    // setData still answers true here: the edit was handled, although the name was refused and the
    // row ends with identifier "0" and no text.
    ASSERT_TRUE(model.setData(model.IndexOfParam(0), QStringLiteral("Лондон"), Qt::EditRole));
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Город Лондон не найдена. Выбрать из справочника?"));
    EXPECT_EQ(model.RowID(0), QStringLiteral("0"));
    EXPECT_EQ(model.Text(0), QString());
}

TEST_F(ValueResolution, PostsCountriesAndCitiesAnswerTheirNameLists)
{
    // A value no lookup here should find, which tells "nothing found, default returned" (77) from
    // "answered with an empty identifier".
    const TObjectID fallback = TObjectID::fromInt(77);
    const struct
    {
        const char *what;
        int book;
        int list;
        QString typed;
        TObjectID expected;
    } cases[] = {
        {"post by part of its name, list 3", 6023, 3, QStringLiteral("бухг"), accountant},
        {"country, list 2", 6026, 2, QStringLiteral("беларусь"), belarus},
        {"city, list 2", 6028, 2, QStringLiteral("Гомель"), gomel},
        {"no such city", 6028, 2, QStringLiteral("Лондон"), fallback},
        {"a list without a name lookup", 6028, 3, QStringLiteral("Гомель"), fallback},
    };
    // The last argument is false, so a missing name yields the fallback without a question; the
    // check on dialogs.questions after the loop holds that.
    for (const auto &c : cases)
        EXPECT_EQ(ResolveReferenceValue(session, c.book, c.list, c.typed, fallback, QVariant(), false), c.expected)
            << c.what;
    // An empty text is not a failed lookup: it gives an empty identifier and not the fallback 77,
    // so clearing a field really clears it.
    EXPECT_EQ(ResolveReferenceValue(session, 6028, 2, QString(), fallback, QVariant(), false), TObjectID())
        << "an empty text";
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ValueResolution, OrganisationsByNameAndByNameInAGroup)
{
    TpdOrg *horns = NewOrg(QStringLiteral("РОГА И КОПЫТА"));
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    Refer(horns->GetID(), agents->GetID());
    TpdOrgTree *banks = NewGroup(QStringLiteral("Банки"));

    // List 9 takes the bare name; part of it in lower case, "рога", is enough to find "РОГА И
    // КОПЫТА".
    EXPECT_EQ(ResolveReferenceValue(session, 6001, 9, QStringLiteral("рога"), TObjectID(), QVariant(), false),
              horns->GetID());
    // List 10 takes two values in this order, the name and the group's identifier as text. The
    // same name is then found in the group that refers to the organisation and not in the empty
    // one.
    const QVariantList inAgents{QStringLiteral("рога"), IDToStr(agents->GetID())};
    const QVariantList inBanks{QStringLiteral("рога"), IDToStr(banks->GetID())};
    EXPECT_EQ(ResolveReferenceValue(session, 6001, 10, inAgents, TObjectID(), QVariant(), false), horns->GetID());
    EXPECT_EQ(ResolveReferenceValue(session, 6001, 10, inBanks, TObjectID(), QVariant(), false), TObjectID());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    horns->Free();
    agents->Free();
    banks->Free();
}

TEST_F(ValueResolution, AnUnknownOrganisationIsOfferedAndKeptOnlyWhenItsCardSaves)
{
    const QString name = QStringLiteral("РОМАШКА");
    // The lookup blocks while the organisation's card is open, so the card can only be driven from
    // inside: act receives it and has to close it by one of its buttons, or the call would not
    // return.
    const auto resolve = [&](const std::function<void(TFormOrgDlg *)> &act) {
        return RunWithModal<TFormOrgDlg, TObjectID>(
            act, [&] { return ResolveReferenceValue(session, 6001, 9, name, TObjectID(), QVariant(), true); });
    };

    // Yes to the offer, then the card is cancelled (No to saving): nothing stays.
    dialogs.answers = {mrYes, mrNo};
    QString shownName;
    const TObjectID cancelled = resolve([&](TFormOrgDlg *card) {
        // Without a working copy the name stays empty and the comparison below fails, where a
        // direct call would crash.
        shownName = card->WorkingCopy() ? static_cast<TpdOrg *>(card->WorkingCopy())->Name() : QString();
        card->CancelButton()->click();
    });
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Организация РОМАШКА не найдена. Добавить?"));
    EXPECT_EQ(shownName, name) << "the card opens on the new organisation";
    EXPECT_EQ(cancelled, TObjectID());
    EXPECT_EQ(OrgsNamed(name), 0);

    // Saved by the card: the new organisation's identifier.
    dialogs.questions.clear();
    dialogs.answers = {mrYes};
    const TObjectID added = resolve([](TFormOrgDlg *card) { card->OkButton()->click(); });
    ASSERT_FALSE(added.isNull()) << dialogs.questions.join(QLatin1Char('\n')).toStdString()
                                 << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(OrgsNamed(name), 1);
    // No answer is needed this time: the record saved by the card is found first, so the same call
    // with offers allowed returns its identifier.
    EXPECT_EQ(ResolveReferenceValue(session, 6001, 9, name, TObjectID(), QVariant(), true), added)
        << "found now, no offer";

    // No to the offer: nothing is added.
    dialogs.questions.clear();
    dialogs.answers = {mrNo};
    // A declined offer gives back the default passed in, here 5, and not an empty identifier.
    EXPECT_EQ(ResolveReferenceValue(session, 6001, 9, QStringLiteral("ЛЮТИК"), TObjectID::fromInt(5), QVariant(), true),
              TObjectID::fromInt(5));
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(OrgsNamed(QStringLiteral("ЛЮТИК")), 0);
}
