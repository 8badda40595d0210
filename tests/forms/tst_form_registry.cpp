/*
 * Checks the registries that find a form class by its name, and the exact message given for an
 * unknown name or a second registration. Lookup ignores case, and a class has to be unregistered
 * before it can be registered again. A tree node can also name a module, which is started on
 * demand to register the class the node needs. The registries are global and the tests share two
 * form classes, so each test unregisters the classes it registered.
 */
#include "form_base.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "test_print.h"

namespace {

// The tests use only the class descriptor that Class() returns; no form of this class or the next
// is ever created.
class TFormRegA : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormRegA, TFormBase)

public:
    using TFormBase::TFormBase;
};

class TFormRegB : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormRegB, TFormBase)

public:
    using TFormBase::TFormBase;
};

} // namespace

TEST(FormRegistry, FormClassesByName)
{
    UnRegisterFormClass(TFormRegA::Class()); // never registered: nothing happens
    RegisterFormClass(TFormRegA::Class(), QStringLiteral("Форма А"));
    EXPECT_EQ(FindFormClass(QStringLiteral("tformrega")), &TFormRegA::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormRegA")), QStringLiteral("Форма А"));
    EXPECT_THROW(RegisterFormClass(TFormRegA::Class(), QStringLiteral("x")), EFilerError);
    EXPECT_EQ(RaisedMessage([] { RegisterFormClass(TFormRegA::Class(), QStringLiteral("x")); }),
              QStringLiteral("Класс TFormRegA уже зарегистрирован"));
    // The refused registration came with the caption "x", so the old caption shows that a failed
    // call changes nothing.
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormRegA")), QStringLiteral("Форма А"));

    // Two ways to look up the same unknown name: FindFormClass returns null, GetFormClass throws
    // EClassNotFound.
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormRegB")), nullptr);
    EXPECT_THROW(GetFormClass(QStringLiteral("TFormRegB")), EClassNotFound);
    EXPECT_EQ(RaisedMessage([] { GetFormClass(QStringLiteral("TFormRegB")); }), QStringLiteral("Класс TFormRegB не найден"));

    UnRegisterFormClass(TFormRegA::Class());
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormRegA")), nullptr);
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormRegA")), QStringLiteral("Форма А")); // caption stays
}

TEST(FormRegistry, DialogRegistries)
{
    // Registering, unregistering and registering again shows that the name is free after removal;
    // only the third registration, made while the class is still in, throws.
    RegisterDialogForm(TFormRegA::Class(), QStringLiteral("Отели"));
    UnregisterDialogForm(TFormRegA::Class());
    RegisterDialogForm(TFormRegA::Class(), QStringLiteral("Отели"));
    EXPECT_EQ(DialogFormRegistry().CaptionLines(), QStringList{QStringLiteral("TFormRegA=Отели")});
    EXPECT_EQ(FindDialogForm(QStringLiteral("TFORMREGA")), &TFormRegA::Class());
    EXPECT_THROW(RegisterDialogForm(TFormRegA::Class(), QStringLiteral("Отели")), EFilerError);

    // With true as second argument a failed lookup returns null. Without it the lookup raises, and
    // an empty name gets a different message from an unknown one.
    EXPECT_EQ(FindDialogForm(QString(), true), nullptr);
    EXPECT_EQ(RaisedMessage([] { FindDialogForm(QString()); }), QStringLiteral("Не подвязана диалоговая форма."));
    EXPECT_EQ(FindDialogForm(QStringLiteral("TFormRegB"), true), nullptr);
    EXPECT_EQ(RaisedMessage([] { FindDialogForm(QStringLiteral("TFormRegB")); }),
              QStringLiteral("Форма TFormRegB не найдена \nили не загружена соответствующая библиотека."));
    UnregisterDialogForm(TFormRegA::Class());
    EXPECT_TRUE(DialogFormRegistry().CaptionLines().isEmpty());

    // the document dialog registry is a separate one
    RegisterDocDialogForm(TFormRegB::Class(), QStringLiteral("Счет"));
    EXPECT_EQ(FindDocDialogForm(QStringLiteral("TFormRegB")), &TFormRegB::Class());
    // The class is registered for document dialogs at this moment, so null here proves that the
    // two registries do not share entries.
    EXPECT_EQ(FindDialogForm(QStringLiteral("TFormRegB"), true), nullptr);
    UnregisterDocDialogForm(TFormRegB::Class());

    RegisterReportForm(TFormRegB::Class(), QStringLiteral("Отчет"));
    EXPECT_EQ(&GetReportForm(QStringLiteral("tformregb")), &TFormRegB::Class());
    EXPECT_EQ(RaisedMessage([] { GetReportForm(QStringLiteral("TFormRegA")); }), QStringLiteral("Класс TFormRegA не найден"));
    ReportFormRegistry().Unregister(TFormRegB::Class(), true);
}

TEST(FormRegistry, TreeNodesStartTheirModule)
{
    int starts = 0;
    // Only stores the start function, which counts its runs and registers TFormRegB; starts is
    // still 0 until a node asks for the module.
    RegisterFormModule(QStringLiteral("tst_module.bpl"), [&] {
        ++starts;
        RegisterFormClass(TFormRegB::Class(), QStringLiteral("Из модуля"));
    });
    FakeTreeNode noDll(1, 1, nullptr);
    noDll.form = QStringLiteral("TFormRegB");
    EXPECT_EQ(FindTreeFormClass(nullptr), nullptr);
    // The node names a form that is not registered yet and no module to get it from, so the result
    // is null and nothing is started.
    EXPECT_EQ(FindTreeFormClass(&noDll), nullptr);
    EXPECT_EQ(starts, 0);

    FakeTreeNode node(2, 2, nullptr);
    node.form = QStringLiteral("TFormRegB");
    node.dll = QStringLiteral("tst_module.bpl");
    // The class is not registered at this point, so the lookup has to start the node's module,
    // which registers it, and then find it: starts goes from 0 to 1.
    EXPECT_EQ(FindTreeFormClass(&node), &TFormRegB::Class());
    EXPECT_EQ(starts, 1);
    EXPECT_NE(FindLoadedLibrary(QStringLiteral("TST_MODULE.BPL")), 0);
    EXPECT_EQ(FindTreeFormClass(&node), &TFormRegB::Class()); // found without a second start
    EXPECT_EQ(starts, 1);
    // Unlike the lookup through a node, loading a module explicitly a second time is an error.
    EXPECT_EQ(RaisedMessage([] { LoadFormLibrary(QStringLiteral("tst_module.bpl")); }),
              QStringLiteral("Библиотека tst_module.bpl уже зарегистрирована"));
    EXPECT_EQ(RaisedMessage([] { LoadFormLibrary(QStringLiteral("../../evil.so")); }),
              QStringLiteral("Не могу загрузить модуль ../../evil.so"));
    // The class was registered by the module's start function, not by the test directly, but it
    // must be removed here all the same.
    UnRegisterFormClass(TFormRegB::Class());
}

#include "tst_form_registry.moc"
