// The plain details dialog on the embedded database: its save, OK and
// Cancel end the session of the object it edits, whatever the program's
// session holds meanwhile; a dialog without an object ends the program's.
#include "list_fixture.h"

#include "form_details.h"

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Details of one test item: the name in an edit, saved into the item.
class TItemDetails : public TdlgBaseDetails
{
public:
    explicit TItemDetails(TpdTestItem *item, QWidget *opener = nullptr) : TdlgBaseDetails(opener), m_item(item)
    {
        edit = new QLineEdit(tabMain());
        tabMain()->layout()->addWidget(edit);
    }
    TpdTestItem *Object() const override { return m_item; }
    void LoadDetails() override {}
    bool SaveDetails() override
    {
        if (m_item) {
            m_item->SetName(QStringLiteral("Сохранено"));
            m_item->Save();
        }
        return true;
    }
    QLineEdit *edit;

private:
    TpdTestItem *m_item;
};

class FormDetailsTest : public ListFormTest
{
protected:
    QString Stored(int id)
    {
        return Scalar(QStringLiteral("select name from testitem where id = %1").arg(id)).toString();
    }
    // Pending work of a session: item id renamed and saved, not committed.
    TpdTestItem *Pending(TDMSession *in, int id, const QString &name)
    {
        auto *item = TPDObject::CreateById<TpdTestItem>(in, TObjectID::fromInt(id));
        item->SetName(name);
        item->Save();
        return item;
    }
};

TEST_F(FormDetailsTest, SaveOkAndCancelEndTheEditedObjectsSessionNotTheProgramsOne)
{
    FillItems(2);
    struct Case
    {
        const char *Name;
        bool Modified;
        std::function<void(TItemDetails &)> Press;
        const char *ObjectStored; // what the object's row holds afterwards
    };
    const Case cases[] = {
        {"Apply saves and commits", true, [](TItemDetails &d) { d.btnApply()->click(); }, "Сохранено"},
        {"OK saves and commits", true,
         [](TItemDetails &d) {
             d.btnOK()->setFocus();
             d.btnOKClick();
         },
         "Сохранено"},
        {"OK without changes rolls back", false,
         [](TItemDetails &d) {
             d.btnOK()->setFocus();
             d.btnOKClick();
         },
         "Item 1"},
        {"Cancel rolls back", true, [](TItemDetails &d) { d.btnCancel()->click(); }, "Item 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TFWPtr<TSDSession> own(OpenSession(QStringLiteral("ANNA")));
        TFWPtr<TpdTestItem> edited(Pending(own.get(), 1, QStringLiteral("Черновик")));
        TFWPtr<TpdTestItem> other(Pending(session, 2, QStringLiteral("Главная")));
        TItemDetails dialog(edited.get());
        dialog.CommitOnSave = true;
        EXPECT_EQ(dialog.Session(), own.get());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.SetModified(c.Modified);
        c.Press(dialog);
        EXPECT_FALSE(own->InTransaction());
        EXPECT_EQ(Stored(1), QString::fromUtf8(c.ObjectStored));
        EXPECT_TRUE(session->InTransaction()) << "the program's session keeps its work";
        EXPECT_EQ(Stored(2), QStringLiteral("Item 2"));
        session->Rollback();
        Direct(QStringLiteral("update testitem set name = 'Item 1' where id = 1"));
    }

    // Without an object the dialog ends the session of the form that opened it.
    TFWPtr<TpdTestItem> other(Pending(session, 2, QStringLiteral("Главная")));
    TFormBase opener;
    opener.SetFormSession(session);
    TItemDetails plain(nullptr, &opener);
    EXPECT_EQ(plain.Session(), session);
    plain.btnCancel()->click();
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(Stored(2), QStringLiteral("Item 2"));
}

} // namespace

// A save that adds a line and fails after it the first time.
class TLineDetails : public TItemDetails
{
public:
    using TItemDetails::TItemDetails;
    bool SaveDetails() override
    {
        TItemDetails::SaveDetails();
        TFWPtr<TpdTestItem> line(TFWObject::Create<TpdTestItem>(Object()->GetSession()));
        line->SetName(QStringLiteral("Строка"));
        line->Save();
        if (failures-- > 0)
            throw Exception(QStringLiteral("отказ"));
        return true;
    }
    int failures = 1;
};

TEST_F(FormDetailsTest, ASaveThatFailsHalfWayLeavesNothingOfItselfForTheNextSave)
{
    FillItems(1);
    TFWPtr<TSDSession> own(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TpdTestItem> edited(TPDObject::CreateById<TpdTestItem>(own.get(), TObjectID::fromInt(1)));
    TLineDetails dialog(edited.get());
    dialog.CommitOnSave = true;
    dialog.SetModified(true);
    EXPECT_THROW(dialog.btnApplyClick(), Exception);
    EXPECT_EQ(Stored(1), QStringLiteral("Item 1"));

    // The retry commits its own line once, not the failed save's as well.
    dialog.btnApplyClick();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testitem where name = 'Строка'")).toInt(), 1);
}
