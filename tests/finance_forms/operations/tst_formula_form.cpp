/*
 * Drives the formula editor without a user. One test puts variable names into the edit at set
 * caret positions; the other opens the editor modally over a balance setting and checks which of
 * its two formulas changes. Since the modal call blocks, the second test queues its step first,
 * and the step then runs inside the editor's own event loop. Its table rows share one setting, so
 * each row starts from the formulas the row before it left.
 */
#include "fin_forms_fixture.h"

#include "operations/fin_formula_form.h"
#include "operations/fin_type_calc.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs step on the editor once its modal loop has started.
void WhenEditorShows(const std::function<void(TFormFormulaSum *)> &step)
{
    // The step is captured by copy because the timer fires after this function has returned.
    // ASSERT_NE leaves just the lambda: with no editor on top, the step is skipped and the test
    // goes on.
    QTimer::singleShot(0, [step] {
        auto *editor = qobject_cast<TFormFormulaSum *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        step(editor);
    });
}

} // namespace

TEST_F(FinFormsTest, TheFormulaEditorInsertsVariablesAtTheCaret)
{
    TFormFormulaSum editor(QStringLiteral("Сум-"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Формула"));
    QStringList offered;
    for (int i = 0; i < editor.VariableList()->count(); ++i)
        offered << editor.VariableList()->itemText(i);
    EXPECT_EQ(offered, QStringList({"Сум", "СумУч", "СумНДС", "Tax1", "Tax2", "Tax3", "Tax4"}));

    struct Case
    {
        const char *text;
        int caret, selectFrom, selectLength;
        const char *variable, *result;
        int caretAfter;
    };
    const Case cases[] = {
        {"Сум-", 4, -1, 0, "СумНДС", "Сум-СумНДС", 10},
        {"*2", 0, -1, 0, "СумУч", "СумУч*2", 5},
        // A selection is not replaced: the name goes in at the caret.
        {"Сум+Tax1", 8, 4, 4, "Tax2", "Сум+Tax1Tax2", 12},
        {"", 0, -1, 0, "Tax4", "Tax4", 4},
    };
    for (const Case &c : cases) {
        editor.Edit()->setText(QString::fromUtf8(c.text));
        // setSelection(4, 4) leaves the caret at 4 + 4 = 8, the end of the selection, so the caret
        // value of that row is not set separately.
        if (c.selectFrom >= 0)
            editor.Edit()->setSelection(c.selectFrom, c.selectLength);
        else
            editor.Edit()->setCursorPosition(c.caret);
        // An index into Variables() is used as a combo box index, so both must keep the same
        // order.
        editor.VariableList()->setCurrentIndex(TFormFormulaSum::Variables().indexOf(QString::fromUtf8(c.variable)));
        // Qt sends activated for a user's choice but not for setCurrentIndex, so the test emits
        // it.
        emit editor.VariableList()->activated(editor.VariableList()->currentIndex());
        EXPECT_EQ(editor.Edit()->text(), QString::fromUtf8(c.result)) << c.text;
        EXPECT_EQ(editor.Result(), QString::fromUtf8(c.result)) << c.text;
        // The caret ends up behind the inserted name, counted in characters: 4 + 6 for "СумНДС"
        // gives 10.
        EXPECT_EQ(editor.Edit()->cursorPosition(), c.caretAfter) << c.text;
    }
}

// OK writes the result into the formula of the tag; Cancel changes nothing.
TEST_F(FinFormsTest, TheFormulaEditorWritesTheCellThatOpenedIt)
{
    TFWPtr<TpdBalanceSetting> setting(TFWObject::Create<TpdBalanceSetting>(session));
    setting->SetFormulaSr(QStringLiteral("Сум"));
    setting->SetFormulaOb(QStringLiteral("СумНДС"));

    struct Case
    {
        int tag;
        bool ok;
        const char *sr, *ob;
    };
    // The second row types "*2" and cancels, so the third still finds "СумНДС" and turns it into
    // "СумНДС*2".
    const Case cases[] = {
        {ftDebit, true, "Сум*2", "СумНДС"},
        {ftCredit, false, "Сум*2", "СумНДС"},
        {ftCredit, true, "Сум*2", "СумНДС*2"},
    };
    for (const Case &c : cases) {
        QString shown;
        WhenEditorShows([&](TFormFormulaSum *editor) {
            shown = editor->Edit()->text();
            editor->Edit()->setText(editor->Edit()->text() + QStringLiteral("*2"));
            (c.ok ? editor->OkButton() : editor->CancelButton())->click();
        });
        EXPECT_EQ(EditSettingFormula(setting.get(), c.tag), c.ok);
        EXPECT_EQ(shown, c.tag == ftDebit ? QStringLiteral("Сум") : QStringLiteral("СумНДС"));
        EXPECT_EQ(setting->FormulaSr(), QString::fromUtf8(c.sr));
        EXPECT_EQ(setting->FormulaOb(), QString::fromUtf8(c.ob));
    }
    EXPECT_EQ(setting->TypeDK(), tdkNone);
}
