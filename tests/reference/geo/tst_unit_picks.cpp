// The units reference book as a picker: the base unit in the unit dialog,
// the units of a ratio in the dialog's ratio grid and in the list of ratios,
// and the bands of that list.

#include "list_form_fixture.h"
#include "nsi_form_fixture.h"

#include "grid/grid_view.h"
#include "units/ref_units.h"
#include "units/ref_units_dlg.h"
#include "units/ref_units_list.h"

#include <QCheckBox>
#include <QScopeGuard>

#include <functional>

namespace {

// The pickers; the units book can be taken out of the task tree.
class UnitBooks : public FakePickers
{
public:
    // The base call is made for what it records, and its result is dropped. The test expects the
    // asked book number, 7011, in the inherited list in both cases, so the call has to come before
    // the choice between null and the book's node.
    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        FakePickers::FindTreeNode(num, filterName);
        return missing ? nullptr : &book;
    }
    // Set anew for each pass by the first test; the tests that leave it alone find the book.
    bool missing = false;
};

// Compared as the whole list of errors, so the text must match to the letter and nothing else may
// be reported.
const QString NoUnitsBook = QStringLiteral("Не могу найти справочник единиц измерения - 7011");

class UnitPickTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the units and the ratio below are saved through its
        // session.
        ListFormTest::SetUp();
        books.book.form = QStringLiteral("TFormEDIZ");
        SetReferenceFormServices(&books);
        piece = AddUnit("шт", "штука");
        box = AddUnit("кор", "коробка");
        NewRatio();
    }

    // The only ratio: piece to piece.
    void NewRatio()
    {
        // Deletes whatever an earlier pass left, so the table holds one row; the selects in
        // PickInRatioGrid have no where clause and rely on that. Both sides start as the piece, so
        // a pick of the box shows on either side.
        Direct(QStringLiteral("delete from ediz_recalc"));
        auto *ratio = New<TpdEDIZRecalc>();
        ratio->SetNominatorID(piece->GetID());
        ratio->SetDeNominatorID(piece->GetID());
        ratio->SetNom(10);
        ratio->SetDeNom(1);
        ratio->Save();
        // Committed because the first test rolls back after each pass and the dialogs are expected
        // to find the ratio stored.
        session->Commit();
    }
    void TearDown() override
    {
        // The base TearDown closes forms again; that is harmless, as the list is emptied here and
        // no form is deleted twice.
        CloseForms();
        SetReferenceFormServices(nullptr);
        ListFormTest::TearDown();
    }

    TpdEDIZ *AddUnit(const char *shortName, const char *fullName)
    {
        auto *unit = New<TpdEDIZ>();
        unit->SetNameShort(QString::fromUtf8(shortName));
        unit->SetNameFull(QString::fromUtf8(fullName));
        unit->SetFlagDel(QStringLiteral("1"));
        unit->Save();
        return unit;
    }

    // A plain number fits both QString::arg and the QVariantList that plays the user's answer.
    static qlonglong Number(TObjectID id) { return id.toInt(); }

    // "<field>=<value>" of the named fields of a dataset's current row.
    static QString Fields(TDataSet *data, const QStringList &names)
    {
        // Names and values are joined by single spaces, for example "NominatorID=2
        // NomName=коробка" for a box with ID 2; the expected texts in the test are built the same
        // way.
        QStringList texts;
        for (const QString &name : names)
            texts << name + QLatin1Char('=') + data->FieldByName(name)->AsString();
        return texts.join(QLatin1Char(' '));
    }

    // The pick of the unit dialog's base-unit edit; the unit as saved and
    // the text the edit showed.
    QString PickBaseUnit()
    {
        QString shown;
        // The text is taken inside the callback, before OK, while the edit still shows the pick;
        // the saved ID is read after the commit. The two halves of the result thus check the
        // display and the storage separately.
        Run<TFormEDIZDlg>(piece, emEdit, [&](TFormEDIZDlg *d) {
            d->BaseUnitEdit()->ButtonClick();
            shown = d->BaseUnitEdit()->text();
            d->OkButton()->click();
        });
        session->Commit();
        return QStringLiteral("EDIZBaseID=%1 shown=%2")
            .arg(Number(Load<TpdEDIZ>(piece->GetID())->EDIZBaseID()))
            .arg(shown);
    }

    // The pick of a unit column of the unit dialog's ratio grid; the ratio
    // as the dialog stored it.
    QString PickInRatioGrid(const QString &column, const QStringList &fields)
    {
        Run<TFormEDIZDlg>(piece, emEdit, [&](TFormEDIZDlg *d) {
            TGridView *grid = d->RatioGrid();
            // The signal is emitted by hand in place of a mouse click on the column's button.
            emit grid->columnButtonClicked(grid->FindColumn(column), 0);
            d->OkButton()->click();
        });
        session->Commit();
        // The first field name decides the side: "NominatorID" reads nominator_id, any other name
        // reads denominator_id. Callers must therefore pass the ID field first and the name field
        // last.
        const QString idColumn = fields.first() == QLatin1String("NominatorID") ? QStringLiteral("nominator_id")
                                                                                : QStringLiteral("denominator_id");
        // Both values come from the database, not from the grid: the ID from the ratio's row, the
        // name through a join on that ID. A grid that showed the new name but stored the old ID
        // would be caught here.
        return QStringLiteral("%1=%2 %3=%4")
            .arg(fields.first())
            .arg(Scalar(QStringLiteral("select %1 from ediz_recalc").arg(idColumn)).toLongLong())
            .arg(fields.last(),
                 Scalar(QStringLiteral("select e.name_full from ediz_recalc r join ediz e on e.ediz_id = r.%1")
                            .arg(idColumn))
                     .toString());
    }

    // The pick of a unit column of the list of ratios; the list's row.
    QString PickInRatioList(const QString &column, const QStringList &fields)
    {
        TFormEdizRecalc *list = OpenList<TFormEdizRecalc>();
        TGridView *grid = list->Grid();
        emit grid->columnButtonClicked(grid->FindColumn(column), 0);
        TDataSet *data = list->ListController().GridDataSet();
        // Read before the Cancel below, which would throw the unsaved pick away. Unlike
        // PickInRatioGrid, this checks the dataset's current row and saves nothing.
        const QString row = Fields(data, fields);
        // A pick that was refused may leave the dataset out of edit mode, hence the check.
        if (data->IsEditing())
            data->Cancel();
        return row;
    }

    UnitBooks books;
    // The unit being edited, and both sides of the ratio before a pick.
    TpdEDIZ *piece = nullptr;
    // The unit the scripted answer chooses.
    TpdEDIZ *box = nullptr;
};

} // namespace

TEST_F(UnitPickTest, EveryUnitPickOpensTheUnitsBookAndWritesTheChosenUnit)
{
    const QString boxID = QString::number(Number(box->GetID()));
    const QString pieceID = QString::number(Number(piece->GetID()));
    const QStringList numerator{QStringLiteral("NominatorID"), QStringLiteral("NomName")};
    const QStringList denominator{QStringLiteral("DeNominatorID"), QStringLiteral("DeNomName")};
    const struct
    {
        const char *place;
        std::function<QString()> pick;
        // The filter the picker is expected to receive: the base unit leaves out the unit itself,
        // the sides of a ratio have none.
        QString condition;
        QString chosen;    // what the pick wrote
        QString unchanged; // what stays when the book is missing
    } places[] = {
        {"base unit of the unit dialog", [&] { return PickBaseUnit(); }, QStringLiteral(" ediz_id <> ") + pieceID,
         QStringLiteral("EDIZBaseID=%1 shown=кор").arg(boxID), QStringLiteral("EDIZBaseID=0 shown=")},
        {"numerator in the unit dialog", [&] { return PickInRatioGrid(QStringLiteral("NomName"), numerator); },
         QString(), QStringLiteral("NominatorID=%1 NomName=коробка").arg(boxID),
         QStringLiteral("NominatorID=%1 NomName=штука").arg(pieceID)},
        {"denominator in the unit dialog", [&] { return PickInRatioGrid(QStringLiteral("DeNomName"), denominator); },
         QString(), QStringLiteral("DeNominatorID=%1 DeNomName=коробка").arg(boxID),
         QStringLiteral("DeNominatorID=%1 DeNomName=штука").arg(pieceID)},
        {"numerator in the ratio list", [&] { return PickInRatioList(QStringLiteral("NomName"), numerator); },
         QString(), QStringLiteral("NominatorID=%1 NomName=коробка").arg(boxID),
         QStringLiteral("NominatorID=%1 NomName=штука").arg(pieceID)},
        {"denominator in the ratio list", [&] { return PickInRatioList(QStringLiteral("DeNomName"), denominator); },
         QString(), QStringLiteral("DeNominatorID=%1 DeNomName=коробка").arg(boxID),
         QStringLiteral("DeNominatorID=%1 DeNomName=штука").arg(pieceID)},
    };
    for (const auto &place : places) {
        // The missing book goes first on purpose. A successful base-unit pick is committed to the
        // piece and NewRatio does not undo it, so in the other order the unchanged text
        // "EDIZBaseID=0 shown=" would no longer hold.
        for (const bool missing : {true, false}) {
            SCOPED_TRACE(std::string(place.place) + (missing ? ", book missing" : ""));
            books.missing = missing;
            // The records are emptied before each pass, because the checks below compare whole
            // lists and look at the first book asked for.
            books.books.clear();
            books.asked.clear();
            books.conditions.clear();
            errors.clear();
            // The values follow the order of the fields asked for, "id;namefull": first the ID,
            // then the full name.
            books.answer = QVariantList{Number(box->GetID()), QStringLiteral("коробка")};
            // The dialog picks commit the box into the ratio, so each pass needs a fresh one.
            NewRatio();
            const QString written = place.pick();
            EXPECT_EQ(books.books.value(0), 7011);
            if (missing) {
                EXPECT_EQ(errors, QStringList{NoUnitsBook});
                EXPECT_TRUE(books.asked.isEmpty()) << "no choice is opened";
                EXPECT_EQ(written, place.unchanged);
            } else {
                EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(books.asked, QStringList{QStringLiteral("id;namefull list 0 filter  commit no")});
                EXPECT_EQ(books.conditions, QStringList{place.condition});
                EXPECT_EQ(written, place.chosen);
            }
            // The list forms stay open after PickInRatioList; they are deleted before the rollback
            // and the next pass.
            CloseForms();
            session->Rollback();
        }
    }
}

TEST_F(UnitPickTest, TheBaseUnitConditionLeavesOnlyTheUnitItselfOutOfTheBook)
{
    auto *params = new TParamsCxGridMDI;
    params->Session = session;
    // Built by hand because OpenList has no argument for a condition. SetUp saved two units, so
    // with the piece left out the box's "кор" is the one row expected.
    params->Condition = OtherUnitsCondition(piece->GetID());
    TFormBaseDB *form = TFormBaseDB::CreateWithParams(TFormEDIZ::Class(), params, QStringLiteral("DEF"));
    // CloseForms deletes the forms in the list; a form that deleted itself on closing would leave
    // a dangling pointer there.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    forms << form;
    form->show();
    EXPECT_EQ(Column(static_cast<TFormEDIZ *>(form), QStringLiteral("NameShort")), QStringList{QStringLiteral("кор")});
    EXPECT_EQ(OtherUnitsCondition(TObjectID()), QString()) << "a unit not saved yet leaves none out";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(UnitPickTest, AViewedUnitAndAnIndivisibleUnitsRatiosPickNothing)
{
    // An answer is ready, so a choice opened by mistake would go through and show up in the asked
    // list.
    books.answer = QVariantList{Number(box->GetID()), QStringLiteral("коробка")};
    Run<TFormEDIZDlg>(piece, emView, [&](TFormEDIZDlg *d) {
        // Called directly, so the refusal is checked in the method itself and does not depend on
        // the state of the edit's button.
        d->PickBaseUnit();
        d->CancelButton()->click();
    });
    EXPECT_TRUE(books.asked.isEmpty()) << "viewed";
    Run<TFormEDIZDlg>(piece, emEdit, [&](TFormEDIZDlg *d) {
        d->DivisibleBox()->setChecked(false);
        // A signal emitted by hand reaches its handlers even if the grid is disabled, so the
        // handler itself has to refuse the pick.
        emit d->RatioGrid()->columnButtonClicked(d->RatioGrid()->FindColumn(QStringLiteral("NomName")), 0);
        d->OkButton()->click();
    });
    EXPECT_TRUE(books.asked.isEmpty()) << "indivisible";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(UnitPickTest, RatioListBandsNameTheUnitsAndTheNumbers)
{
    TGridView *grid = OpenList<TFormEdizRecalc>()->Grid();
    // Goes from field to column to band and marks a hidden band in the text, so one comparison
    // covers caption and visibility: the ID column gives "Описание (hidden)".
    const auto bandOf = [grid](const char *field) {
        const int column = grid->FindColumn(QString::fromLatin1(field));
        // A missing column gives a readable mismatch instead of indexing the grid with a negative
        // number.
        if (column < 0)
            return QStringLiteral("no column");
        const TGridBand &band = grid->Band(grid->Column(column).Band);
        return band.Caption + (band.Visible ? QString() : QStringLiteral(" (hidden)"));
    };
    const QString names = QStringLiteral("Наименование ед. измерения");
    const QString numbers = QStringLiteral("Коэфициент деления");
    EXPECT_EQ(bandOf("NomName"), names);
    EXPECT_EQ(bandOf("DeNomName"), names);
    EXPECT_EQ(bandOf("ID"), QStringLiteral("Описание (hidden)"));
    EXPECT_EQ(bandOf("Nom"), numbers);
    EXPECT_EQ(bandOf("DeNom"), numbers);
    // The pick tests send button clicks for these two columns; here they are checked to be button
    // columns at all.
    for (const char *field : {"NomName", "DeNomName"})
        EXPECT_EQ(grid->Column(grid->FindColumn(QString::fromLatin1(field))).Kind, TGridColumnKind::Button) << field;
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("Nom"))).Caption, QStringLiteral("Числитель"));
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("DeNom"))).Caption, QStringLiteral("Знаменатель"));
}
