// Filter frames: building from the definition file, the values kept per user
// across frames, OK, Close and Clear, the script run into the condition, and
// the control layout's editors, keys and summary.
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "filter/filter_frame.h"
#include "list/list_services.h"
#include "list_settings.h"
#include "tst_filter_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QValidator>

using namespace filter_test;

namespace {

// The list form as the frame sees it.
class FakeOwner : public IFilterOwner
{
public:
    // Calls are logged as words in one list, so a test can check their order as well as their
    // presence.
    void SetListEnabled(bool enabled) override { log.append(enabled ? "enabled" : "disabled"); }
    void RefreshList() override { log.append("refresh"); }
    void FocusGrid() override { log.append("focus"); }
    // Stays null until a test or Frame() sets the session.
    TDMSession *FilterSession() override { return Session; }
    QStringList log;
    // The session of the list the filter serves.
    TDMSession *Session = nullptr;
};

} // namespace

class FilterFrames : public FilterTest
{
protected:
    // All file names and the owner are set and the script is written before BuildFilter, which
    // works from them. Values always go to the same Settings.list, so a second frame built in the
    // same test finds what the first one saved.
    template<class F>
    std::unique_ptr<F> Frame(const QString &definition, const QString &script)
    {
        auto frame = std::make_unique<F>();
        frame->ParamsFileName = definition;
        frame->ScriptFileName = Path(QStringLiteral("t.filter.sql"));
        frame->ValuesFileName = Path(QStringLiteral("Settings.list"));
        owner.Session = session;
        frame->OwnerForm = &owner;
        WriteText(frame->ScriptFileName, script);
        frame->BuildFilter();
        return frame;
    }

    // Being a fixture member, it outlives the frames, which are locals of the test body and keep a
    // pointer to it.
    FakeOwner owner;
};

// Takes one frame through editing, picking, running the script and saving, then builds a second
// one whose only source for the values is the saved file.
TEST_F(FilterFrames, GridFrameKeepsItsValuesAcrossFramesAndRunsTheScript)
{
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter"),
        {{rpString, QStringLiteral("NAME"), QStringLiteral("Наименование")},
         {rpReference, QStringLiteral("ORG"), QStringLiteral("Организация"), QStringLiteral("1005,TpdTestOrg,Name")},
         {rpReferenceMulti, QStringLiteral("ORGS"), QStringLiteral("Организации"), QStringLiteral("1005,TpdTestOrg,Name")},
         {rpCheck, QStringLiteral("ACTIVE"), QStringLiteral("Активные")}});
    // Each parameter is a script variable under its English name. An unset reference compares
    // equal to '0', an unset multiple one to the empty string, and a check is a Boolean. The
    // doubled quotes stand for one quote inside a Pascal string.
    const QString script = QStringLiteral(
        "Result := '';\n"
        "if NAME <> '' then Result := Result + ' and name like :NAME';\n"
        "if ORG <> '0' then Result := Result + ' and org_id = :ORG';\n"
        "if ORGS <> '' then Result := Result + ' and org_id in ' + ORGS;\n"
        "if ACTIVE then Result := Result + ' and code like ''A*''';\n");
    auto frame = Frame<TcxFrameFilterGrid>(definition, script);
    TFilterGridModel &model = *frame->Grid()->Model();
    // With every row empty no branch of the script adds text, so the list stays unfiltered.
    EXPECT_EQ(frame->GetFilterCondition(bound), QString());

    // Editing through the model marks the frame changed; picks go through the buttons.
    ASSERT_TRUE(model.setData(model.IndexOfParam(0), QStringLiteral("Аль*"), Qt::EditRole));
    EXPECT_TRUE(frame->FilterChanged);
    // The single pick brings its shown name along; the multiple pick below brings ids only, and
    // the names Бета and O'Neil are found from them.
    books.choice = QVariantList{QVariant::fromValue(alpha), QStringLiteral("Альфа")};
    frame->Grid()->OnButton(1, 0);
    books.choice = QVariantList{QVariant::fromValue(beta), QVariant::fromValue(gamma)};
    frame->Grid()->OnButton(2, 0);
    model.setData(model.IndexOfParam(3), Qt::Checked, Qt::CheckStateRole);
    // Emptied so that the parameter looked up below can only come from this run.
    bound.Clear();
    // The single reference stays a bound :ORG, whereas the multiple one is pasted in as a list of
    // ids. The star in the script's 'A*' comes out as 'A%'.
    EXPECT_EQ(frame->GetFilterCondition(bound),
              QStringLiteral(" and name like :NAME and org_id = :ORG and org_id in ( %1,%2 ) and code like 'A%'")
                  .arg(IDToStr(beta), IDToStr(gamma)));
    // Building the condition clears the flag that the edits above had set.
    EXPECT_FALSE(frame->FilterChanged);
    EXPECT_EQ(bound.FindParam(QStringLiteral("NAME"))->Value.toString(), QStringLiteral("Аль*"))
        << "only the script's text has its stars turned, never a bound value";
    EXPECT_EQ(frame->GetFilterCaption(), QStringLiteral("(Наименование = Аль*) (Организация = Альфа) "
                                                        "(Организации = Бета,O'Neil) (Активные = True) "));
    // A value is asked for by its English name, and a reference answers with the record id as
    // text, not with the shown name.
    EXPECT_EQ(frame->GetFilterValue(QStringLiteral("ORG")), QVariant(IDToStr(alpha)));
    // Saving comes before the frame is destroyed; from here on the reference model must not be
    // used.
    frame->SaveAndRelease();
    frame.reset();

    // A new frame of the same form finds every value again.
    auto again = Frame<TcxFrameFilterGrid>(definition, script);
    bound.Clear();
    EXPECT_EQ(again->GetFilterCondition(bound),
              QStringLiteral(" and name like :NAME and org_id = :ORG and org_id in ( %1,%2 ) and code like 'A%'")
                  .arg(IDToStr(beta), IDToStr(gamma)));
    // The shown names return along with the ids, without another pick.
    EXPECT_EQ(again->Grid()->Model()->Text(2), QStringLiteral("Бета,O'Neil"));
    EXPECT_FALSE(again->FilterChanged);

    // "Очистить" empties every row.
    again->ClearButton()->click();
    // Cleared so that nothing bound by the earlier run is left over.
    bound.Clear();
    EXPECT_EQ(again->GetFilterCondition(bound), QString());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// OK and Close differ: OK stops at an empty required row, while Close never checks and also hides
// the frame and returns the focus to the grid.
TEST_F(FilterFrames, OkChecksRequiredRowsAndCloseAlwaysRefreshes)
{
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter"), {{rpString, QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, true}});
    auto frame = Frame<TcxFrameFilterGrid>(definition, QStringLiteral("Result := '';"));
    EXPECT_EQ(frame->Grid()->Model()->RowStyle(0), TFilterRowStyle::Error) << "marked when built";
    QStringList hints;
    // The handler holds a reference to a local list, so it has to be removed before the test ends.
    SetTrayHintHandler([&hints](const QString &, const QString &text, int) { hints.append(text); });
    // The owner must not be called at all here: the user gets a hint and the list keeps its
    // present content.
    frame->OKButton()->click();
    EXPECT_TRUE(owner.log.isEmpty()) << "a required row left empty stops OK";
    // The hint quotes the row caption, made of the row number, the name and a star for a required
    // parameter.
    EXPECT_EQ(hints, QStringList{QStringLiteral("Не заполнено поле \"1. Наименование*\"")});
    frame->Grid()->Model()->SetText(0, QStringLiteral("x"));
    frame->OKButton()->click();
    // The list is enabled before it is refreshed, and OK leaves the focus where it is.
    EXPECT_EQ(owner.log, (QStringList{"enabled", "refresh"}));
    // Emptied so that the next comparison sees only what Close does.
    owner.log.clear();
    frame->show();
    frame->CloseButton()->click();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(owner.log, (QStringList{"enabled", "refresh", "focus"}));
    SetTrayHintHandler(nullptr);
}

// Failures show when the condition is asked for, not when the frame is built.
TEST_F(FilterFrames, ScriptFailuresStopTheRefreshWithTheirOwnText)
{
    const QString definition =
        WriteDefinition(QStringLiteral("t.filter"), {{rpString, QStringLiteral("NAME"), QStringLiteral("Имя")}});
    // The expression breaks off after the plus sign, so the script can't be compiled, yet the
    // frame itself is built.
    auto frame = Frame<TcxFrameFilterGrid>(definition, QStringLiteral("Result := 'a' +;"));
    // Asks only for some text, as the wording belongs to the script engine.
    EXPECT_FALSE(RaisedMessage([&] { frame->GetFilterCondition(bound); }).isEmpty());
    // Changing the name after BuildFilter takes effect, because the script file is looked up when
    // the condition is built.
    frame->ScriptFileName = Path(QStringLiteral("none.filter.sql"));
    EXPECT_EQ(RaisedMessage([&] { frame->GetFilterCondition(bound); }),
              QStringLiteral("Файл ") + frame->ScriptFileName + QStringLiteral(" не найден!"));

    // No definition file: a frame without rows and without the required check.
    TcxFrameFilterGrid empty;
    empty.OwnerForm = &owner;
    empty.ParamsFileName = Path(QStringLiteral("none.filter"));
    empty.BuildFilter();
    // A definition file that doesn't exist gives zero rows rather than an error.
    EXPECT_EQ(empty.Grid()->Model()->Count(), 0);
}

// Covers the layout with freely placed editors from end to end: geometry, picks, script values,
// caption, saved file, reload and clearing.
TEST_F(FilterFrames, ControlFramePlacesEditorsAndKeepsItsValues)
{
    // The last four numbers of each row are the editor's left and top, the label's left and the
    // editor's width, so ORG stands at 100, 40 with its label at 5.
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter_control"),
        {{rpString, QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, false, {}, 100, 10, 5, 150},
         {rpReference, QStringLiteral("ORG"), QStringLiteral("Организация"), QStringLiteral("1005,TpdTestOrg,Name"), false,
          QStringLiteral("name like '{value}%' or kod = '{VALUE}'"), 100, 40, 5, 150},
         {rpCheck, QStringLiteral("ACTIVE"), QStringLiteral("Активные"), {}, false, {}, 300, 10, 260, 20},
         {rpEnum, QStringLiteral("STATE"), QStringLiteral("Состояние"), QStringLiteral("Все,Открытые,Закрытые"), false, {},
          300, 40, 260, 100},
         {rpFile, QStringLiteral("PATH"), QStringLiteral("Файл"), {}, false, {}, 500, 10, 460, 100},
         {rpReferenceMulti, QStringLiteral("ORGS"), QStringLiteral("Организации"), QStringLiteral("1005,TpdTestOrg,Name"),
          false, {}, 500, 40, 460, 100}});
    // Joins every variable with bars, so a single string shows what each one held during the run.
    // ORG_Text is the shown name, while ORGS_Text is a list with a Count.
    const QString script = QStringLiteral(
        "Result := NAME + '|' + ORG + '|' + ORG_Text + '|' + BoolToStr(ACTIVE, True) + '|' + IntToStr(STATE) + '|' + "
        "ORGS + '|' + IntToStr(ORGS_Text.Count) + '|' + UserID + '|' + DateWork;");
    // The first two values reach the script as UserID and DateWork; the date carries its own
    // quotes. The provider is global and is removed at the end of the test.
    SetFilterProgramValuesProvider([](TDMSession *) {
        return TFilterProgramValues{QStringLiteral("7"), QStringLiteral("'01.02.2025'"), QStringLiteral("1"),
                                    QStringLiteral("933")};
    });
    auto frame = Frame<TcxFrameFilterControl>(definition, script);
    TFilterControls &controls = frame->Controls();
    // The lowest editors start at 40 and the frame adds 75 below that, which makes 115.
    EXPECT_EQ(frame->height(), 40 + 75);
    ASSERT_EQ(controls.Editors().size(), 6);
    EXPECT_EQ(controls.Editor(1)->geometry().topLeft(), QPoint(100, 40));
    EXPECT_EQ(controls.Editor(1)->width(), 150);
    const auto labels = frame->findChildren<QLabel *>();
    const auto orgLabel = std::find_if(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Организация"); });
    ASSERT_NE(orgLabel, labels.end());
    // The label sits 7 below the top of its editor: 40 + 7 = 47.
    EXPECT_EQ((*orgLabel)->pos(), QPoint(5, 47));
    EXPECT_TRUE(qobject_cast<TqrbcxButtonEdit *>(controls.Editor(1)));
    EXPECT_FALSE(qobject_cast<TqrbcxButtonEdit *>(controls.Editor(4))) << "a file is a plain edit in this layout";
    EXPECT_EQ(qobject_cast<QComboBox *>(controls.Editor(3))->currentText(), QStringLiteral("Все"));
    EXPECT_FALSE(frame->SettingsButton()->isVisible());

    // The single pick sends the template with both "{value}" replaced.
    qobject_cast<QLineEdit *>(controls.Editor(1))->setText(QStringLiteral("O'N"));
    // The typed text O'N is still in the editor when the button is pressed, and it is what fills
    // the template.
    books.choice = QVariantList{QVariant::fromValue(gamma), QStringLiteral("O'Neil")};
    qobject_cast<TqrbcxButtonEdit *>(controls.Editor(1))->Buttons().first()->trigger();
    ASSERT_EQ(books.requests.size(), 1);
    // The placeholder is matched in either case and the apostrophe is doubled, so '{value}%'
    // becomes 'O''N%' and the SQL literal stays closed.
    EXPECT_EQ(books.requests[0].Condition, QStringLiteral("name like 'O''N%' or kod = 'O''N'"));
    EXPECT_TRUE(frame->FilterChanged);
    books.choice = QVariantList{QVariant::fromValue(alpha)};
    qobject_cast<TqrbcxButtonEdit *>(controls.Editor(5))->Buttons().first()->trigger();
    // The outer spaces test two rules: the script receives the trimmed abc, while the caption and
    // the saved file keep the text as typed.
    qobject_cast<QLineEdit *>(controls.Editor(0))->setText(QStringLiteral("  abc "));
    qobject_cast<QCheckBox *>(controls.Editor(2))->setChecked(true);
    qobject_cast<QComboBox *>(controls.Editor(3))->setCurrentIndex(2);
    // Read from the left: name, picked id, its shown name, the check, index 2 for Закрытые, the id
    // list, its count of 1, the user and the date.
    EXPECT_EQ(frame->GetFilterCondition(bound),
              QStringLiteral("abc|%1|O'Neil|True|2|( %2 )|1|7|'01.02.2025'").arg(IDToStr(gamma), IDToStr(alpha)));
    // The checked ACTIVE isn't listed in this layout's caption, unlike in the grid frame, and the
    // empty PATH is left out too.
    EXPECT_EQ(frame->GetFilterCaption(), QStringLiteral("(Наименование =   abc ) (Организация = O'Neil) "
                                                        "(Состояние = Закрытые) (Организации = Альфа) "));
    frame->SaveAndRelease();
    // One line per parameter in definition order: the English name, the shown text and, where
    // there is one, the stored value. A check has an empty text field before True, and a plain
    // string has no third field.
    EXPECT_EQ(ReadText(frame->ValuesFileName),
              QStringLiteral("NAME\t  abc \r\nORG\tO'Neil\t%1\r\nACTIVE\t\tTrue\r\nSTATE\tЗакрытые\t2\r\nPATH\t\r\n"
                             "ORGS\tАльфа\t%2\r\n")
                  .arg(IDToStr(gamma), IDToStr(alpha)));
    // Destroyed before the next frame is built, so the values can only come back through the file.
    frame.reset();

    auto again = Frame<TcxFrameFilterControl>(definition, script);
    EXPECT_EQ(again->GetFilterCondition(bound),
              QStringLiteral("abc|%1|O'Neil|True|2|( %2 )|1|7|'01.02.2025'").arg(IDToStr(gamma), IDToStr(alpha)));
    EXPECT_FALSE(again->FilterChanged) << "loading is no change";

    // Delete in a reference editor empties it and forgets the record.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers the key at once, so the result can be checked on the next line.
    QApplication::sendEvent(again->Controls().Editor(1), &del);
    EXPECT_EQ(again->Controls().Text(1), QString());
    // An empty reference is "0" and not an empty string, which is the value scripts compare with.
    EXPECT_EQ(again->Controls().RowID(1), QStringLiteral("0"));
    again->ClearButton()->click();
    EXPECT_FALSE(again->Controls().Checked(2));
    EXPECT_FALSE(again->Controls().Object(5)->HasPicks());
    // After clearing, the strings are empty, the reference and the enum index are 0, the check is
    // False and the list count is 0; the user and the date don't come from the editors and remain.
    EXPECT_EQ(again->GetFilterCondition(bound), QStringLiteral("|0||False|0||0|7|'01.02.2025'"));
    SetFilterProgramValuesProvider(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The control layout accepts three setting items for a reference. A fourth one, which the older
// rows frame allows, is refused with a message that quotes the setting.
TEST_F(FilterFrames, ControlPicksRefuseLongSettings)
{
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter_control"),
        {{rpReference, QStringLiteral("ORG"), QStringLiteral("Организация"), QStringLiteral("1005,TpdTestOrg,Name,VAL")}});
    auto frame = Frame<TcxFrameFilterControl>(definition, QStringLiteral("Result := '';"));
    qobject_cast<TqrbcxButtonEdit *>(frame->Controls().Editor(0))->Buttons().first()->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Неверная настройка 1005,TpdTestOrg,Name,VAL")});
    // FakeBooks records even a cancelled request, so an empty list proves that the refusal came
    // before the picker was asked.
    EXPECT_TRUE(books.requests.isEmpty());
}

// The kind of frame follows from which definition file lies in the form's settings folder.
TEST_F(FilterFrames, ListFormsGetTheFrameOfTheirDefinitionFiles)
{
    // ReportsFolder isn't restored by the fixture, so the test has to put it back itself.
    const QString savedReports = ReportsFolder, savedForms = FormFolder;
    ReportsFolder = dir.path();
    FormFolder = dir.path();
    // The folder must exist first, since opening a file for writing doesn't create directories.
    QDir(dir.path()).mkpath(QStringLiteral("FormSettings/Orgs"));
    FakeOwner listForm;
    // Without a definition file there is no frame, and the list form has to cope with null.
    EXPECT_EQ(CreateFilterFrame(TListSettingsFiles(QStringLiteral("Orgs"), 0, QStringLiteral("ib")),
                                QStringLiteral("TFormOrgs"), &listForm, nullptr),
              nullptr);
    // An empty definition is enough here, as only the presence of the file decides the kind.
    WriteText(Path(QStringLiteral("FormSettings/Orgs/Orgs.filter")), QString());
    // The suffix "ib" given to TListSettingsFiles is appended to the script's extension, giving
    // .filter.sqlib.
    WriteText(Path(QStringLiteral("FormSettings/Orgs/Orgs.filter.sqlib")), QStringLiteral("Result := '';"));
    std::unique_ptr<TcxFrameFilter> grid(CreateFilterFrame(TListSettingsFiles(QStringLiteral("Orgs"), 0, QStringLiteral("ib")),
                                                           QStringLiteral("TFormOrgs"), &listForm, nullptr));
    ASSERT_TRUE(dynamic_cast<TcxFrameFilterGrid *>(grid.get()));
    EXPECT_TRUE(grid->ScriptFileName.endsWith(QStringLiteral("Orgs.filter.sqlib")));
    // Values are kept under the form class name TFormOrgs, whereas the definition is found under
    // Orgs.
    EXPECT_TRUE(grid->ValuesFileName.endsWith(QStringLiteral("/TFormOrgs/Settings.list")));
    EXPECT_EQ(grid->OwnerForm, &listForm);
    // Both definitions now lie side by side, so the next call has to choose between them.
    WriteText(Path(QStringLiteral("FormSettings/Orgs/Orgs.filter_control")), QString());
    std::unique_ptr<TcxFrameFilter> control(CreateFilterFrame(
        TListSettingsFiles(QStringLiteral("Orgs"), 0, QStringLiteral("ib")), QStringLiteral("TFormOrgs"), &listForm, nullptr));
    EXPECT_TRUE(dynamic_cast<TcxFrameFilterControl *>(control.get())) << "the control kind wins";
    ReportsFolder = savedReports;
    FormFolder = savedForms;
}

// Compares the settings button and the sizes of the two control frames, then checks that the pick
// hooks can be installed and removed.
TEST_F(FilterFrames, OlderControlFrameAndThePickHooks)
{
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter_control"),
        {{rpString, QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, false, {}, 100, 30, 5, 150}});
    // Only the answer of DeveloperMode matters to this test; the other methods return neutral
    // values to satisfy the interface.
    struct Developer : IListServices
    {
        QString CurrentUserName() override { return QStringLiteral("anna"); }
        bool IsAdministrator() override { return false; }
        bool IsTreeNodeAdmin(TFormTreeNode *) override { return false; }
        bool DeveloperMode() override { return true; }
        QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
        int ShowToolbar(TFormTreeNode *) override { return 0; }
        TListUserValues UserValues() override { return {}; }
    } developer;
    // Points to a local object, so it has to be cleared before the test returns.
    SetListServices(&developer);
    auto cx = Frame<TcxFrameFilterControl>(definition, QStringLiteral("Result := '';"));
    // isHidden is used because the frame is never shown: isVisible would be false for every
    // button, while isHidden tells whether this one was hidden explicitly.
    EXPECT_FALSE(cx->SettingsButton()->isHidden()) << "shown in developer mode";
    cx.reset();
    // Built while developer mode is still on, so its hidden settings button shows that the older
    // frame doesn't follow that mode.
    auto older = Frame<TFrameFilterControl>(definition, QStringLiteral("Result := '';"));
    SetListServices(nullptr);
    // The only editor starts at 30 and this frame adds 50, giving 80, where the newer control
    // frame adds 75.
    EXPECT_EQ(older->height(), 30 + 50);
    EXPECT_EQ(older->OKButton()->text(), QStringLiteral("ОК"));
    EXPECT_TRUE(older->SettingsButton()->isHidden());

    // One call fills two hooks. Both removals run below so that neither hook carries over into
    // later tests of the process.
    InstallFilterPickHook();
    EXPECT_TRUE(DBReferencePickHook);
    EXPECT_TRUE(ReferencePickHook);
    RemoveFilterPickHook();
    RemoveReferencePickHook();
    EXPECT_FALSE(DBReferencePickHook);
}

// The older frame differs from the grid frame in several ways: captions have no numbers, values
// are never bound, there is no caption text, and each parameter, used by the script or not, is
// kept in the file.
TEST_F(FilterFrames, OlderRowsFrameKeepsEveryParameterAndDeclaresNoParameters)
{
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter"),
        {{rpString, QStringLiteral("NAME"), QStringLiteral("Наименование")},
         {rpCategory, QStringLiteral("CAT"), QStringLiteral("Группа")},
         {rpNumber, QStringLiteral("N"), QStringLiteral("Сумма")},
         {rpReference, QStringLiteral("ORG"), QStringLiteral("Организация"), QStringLiteral("1005,TpdTestOrg,Name,VAL")},
         {rpCheck, QStringLiteral("C"), QStringLiteral("Активные")},
         {rpEnum, QStringLiteral("E"), QStringLiteral("Состояние"), QStringLiteral("Все,Открытые")},
         {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Организации"), QStringLiteral("1005,TpdTestOrg,Name")},
         {rpCalculator, QStringLiteral("K"), QStringLiteral("Калькулятор")}});
    // CAT and K are left out of the script on purpose; the saved file must hold their lines all
    // the same.
    const QString script = QStringLiteral(
        "Result := NAME + '|' + FloatToStr(N) + '|' + ORG + '|' + ORG_VAL + '|' + BoolToStr(C, True) + '|' + "
        "IntToStr(E) + '|' + M;");
    auto frame = Frame<TFrameFilterGrid>(definition, script);
    TFilterTreeList &list = *frame->List();
    // Eight parameters at 20 each plus 30 make 190; the category row counts like the others.
    EXPECT_EQ(frame->height(), 20 * 8 + 30);
    EXPECT_EQ(frame->OKButton()->text(), QStringLiteral("ОК"));
    EXPECT_TRUE(frame->ClearButton()->isHidden());
    EXPECT_EQ(list.item(3, 0)->text(), QStringLiteral("Организация")) << "no numbers, no marks";
    EXPECT_EQ(qobject_cast<QComboBox *>(list.Editor(5))->currentText(), QStringLiteral("Все")) << "first item preset";
    auto *number = qobject_cast<QLineEdit *>(list.Editor(2));
    ASSERT_TRUE(number && number->validator());
    // validate takes its arguments by reference and may change them, so named variables are
    // needed.
    QString typed = QStringLiteral("12a");
    int pos = 0;
    // Invalid, unlike Intermediate, means that the line edit won't accept the letter at all.
    EXPECT_EQ(number->validator()->validate(typed, pos), QValidator::Invalid);

    // A single pick takes four setting items and shows an empty name as it is.
    books.choice = QVariantList{QVariant::fromValue(alpha), QString()};
    qobject_cast<TqrbcxButtonEdit *>(list.Editor(3))->Buttons().first()->trigger();
    EXPECT_EQ(books.lastFilterName, QStringLiteral("VAL"));
    // The id is stored although the name is empty, so whether a record is chosen has to be read
    // from RowID and not from the text.
    EXPECT_EQ(list.RowID(3), IDToStr(alpha));
    EXPECT_EQ(list.Text(3), QString());
    books.choice = QVariantList{QVariant::fromValue(beta)};
    qobject_cast<TqrbcxButtonEdit *>(list.Editor(6))->Buttons().first()->trigger();
    EXPECT_EQ(list.Text(6), QStringLiteral("Бета"));
    EXPECT_TRUE(frame->FilterChanged);

    list.SetText(0, QStringLiteral("abc"));
    // Typed with a decimal comma; the script sees the number and FloatToStr gives 7.5, while the
    // file below keeps 7,5.
    list.SetText(2, QStringLiteral("7,5"));
    list.SetText(4, QStringLiteral("True"));
    list.SetText(7, QStringLiteral("99"));
    bound.Clear();
    // The gap after the first id is the empty ORG_VAL, and the 0 is the index of the preset first
    // item Все.
    EXPECT_EQ(frame->GetFilterCondition(bound),
              QStringLiteral("abc|7.5|%1||True|0|( %2 )").arg(IDToStr(alpha), IDToStr(beta)));
    EXPECT_EQ(bound.Count(), 0) << "the older rows bind nothing";
    // Stays empty although several rows are filled.
    EXPECT_EQ(frame->GetFilterCaption(), QString());

    // The focused value is shown above; Down moves to the next parameter.
    list.Editor(0)->setFocus();
    // Focus given to a widget that isn't shown yet takes no effect at once, so it is set again
    // after show() and the events are processed before the label is read.
    QApplication::processEvents();
    frame->show();
    list.Editor(0)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(frame->ValueLabel()->text(), QStringLiteral("abc"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list.Editor(0), &down);
    // Row 1 is the category, so Down doesn't skip it.
    EXPECT_EQ(list.currentRow(), 1);

    frame->SaveAndRelease();
    // ORG has two tabs in a row because its shown name is empty while its id is kept. CAT is
    // written with an empty value, and E stores both the item text and its index 0.
    EXPECT_EQ(ReadText(frame->ValuesFileName),
              QStringLiteral("NAME\tabc\r\nCAT\t\r\nN\t7,5\r\nORG\t\t%1\r\nC\tTrue\r\nE\tВсе\t0\r\nM\tБета\t%2\r\nK\t99\r\n")
                  .arg(IDToStr(alpha), IDToStr(beta)));
    frame.reset();
    auto again = Frame<TFrameFilterGrid>(definition, script);
    EXPECT_EQ(again->List()->RowID(3), IDToStr(alpha));
    EXPECT_EQ(again->List()->Text(4), QStringLiteral("True"));
    EXPECT_EQ(again->List()->Text(7), QStringLiteral("99"));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Delete in a multiple reference drops the whole list of picks together with the shown text.
    QApplication::sendEvent(again->List()->Editor(6), &del);
    EXPECT_FALSE(again->List()->Object(6)->HasPicks());
    EXPECT_EQ(again->List()->Text(6), QString());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
