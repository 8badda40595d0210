// The small dialogs: wildcard matcher, one-value prompt, text viewer search,
// list search and the object-copy question.
#include "dataset/fw_mem_dataset.h"
#include "edit_fixture.h"
#include "form_small_dialogs.h"
#include "layout_check.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <optional>

TEST(MatchText, WildcardsCaseAndPlainSearch)
{
    // With macros on, the pattern must cover the whole text, apart from a line break at its end:
    // "a_c" fails on "abcd". A "%" stops at the first place where the text after it fits and does
    // not try further ones, so "%ab" takes "xab" but fails on "xabyab", where "yab" is left over.
    // Each "_" needs one character, hence "a__" fails on "ab".
    const struct
    {
        const char *text;
        const char *pattern;
        bool matchCase;
        // When false, "%" and "_" are ordinary characters and the pattern may stand anywhere: "0%"
        // is found in "50%" but not in "500".
        bool macros;
        bool result;
    } cases[] = {
        {"xab", "%ab", true, true, true},     {"xabyab", "%ab", true, true, false},
        {"abc", "a_c", true, true, true},     {"abbbc", "a%c", true, true, true},
        {"abc", "%%c", true, true, false},    {"", "", true, true, true},
        {"", "%", true, true, true},          {"abc", "ABC", false, true, true},
        {"abc", "ABC", true, true, false},    {"50%", "0%", true, false, true},
        {"500", "0%", true, false, false},    {"ab", "a__", true, true, false},
        {"abcd", "a_c", true, true, false},   {"xab\r\n", "%ab", true, true, true},
        {"Стол", "с%", false, true, true},    {"a1b2c", "%1%2_", true, true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchText(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.matchCase, c.macros), c.result)
            << c.text << " ~ " << c.pattern;
}

TEST_F(EditDialogTest, InputParameterHandsBackTheTextWhateverTheAnswer)
{
    QString value = QStringLiteral("1");
    // InputParameter does not return until its dialog is closed, so the answer is queued first and
    // runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFormBaseParameter *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Курс"));
        EXPECT_EQ(d->edParam->echoMode(), QLineEdit::Password);
        d->edParam->setText(QStringLiteral("2,5"));
        d->CancelButton()->click();
    });
    EXPECT_EQ(InputParameter(QStringLiteral("Курс"), value, true, true), mrCancel);
    // The text comes back even after Cancel, so a caller has to look at the result before using
    // it. With both flags on, the input is masked and the decimal comma becomes a point.
    EXPECT_EQ(value, QStringLiteral("2.5"));

    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFormBaseParameter *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edParam->echoMode(), QLineEdit::Normal);
        // The second prompt opens with the text the first one handed back. With both flags off,
        // the input is readable and the comma in "3,1" stays.
        EXPECT_EQ(d->edParam->text(), QStringLiteral("2.5"));
        d->edParam->setText(QStringLiteral("3,1"));
        d->OkButton()->click();
    });
    EXPECT_EQ(InputParameter(QStringLiteral("Курс"), value, false, false), mrOk);
    EXPECT_EQ(value, QStringLiteral("3,1"));
}

TEST_F(EditDialogTest, TextViewerFindsAndReports)
{
    auto *viewer = static_cast<TFormBaseMessage *>(TFormBaseMessage::Class().CreateKeyed(nullptr, TempForCaptionKey));
    // Positions used below: Кот at 3, the line break at 10, котёл at 14 and the last кот at 20.
    viewer->mText->setPlainText(QStringLiteral("<a>Кот</a>\n<b>котёл кот</b>"));
    viewer->edSearch->setEditText(QStringLiteral("кот"));
    EXPECT_TRUE(viewer->Find());
    EXPECT_EQ(viewer->mText->textCursor().selectionStart(), 3) << "case ignored: the first Кот";
    viewer->cbMatchCase->setChecked(true);
    viewer->cbWholeWord->setChecked(true);
    // Case rules out Кот at 3, and the whole-word box rules out the start of котёл at 14, so 20 is
    // left.
    EXPECT_TRUE(viewer->Find());
    EXPECT_EQ(viewer->mText->textCursor().selectionStart(), 20) << "whole word, with case";
    viewer->rbBackward->setChecked(true);
    // All three settings are on, each with a bit of its own: 1 + 2 + 4 = 7.
    EXPECT_EQ(viewer->SearchOptions(), 7);
    viewer->edSearch->setEditText(QStringLiteral("пёс"));
    EXPECT_FALSE(viewer->Find());
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Сообщение: Строка поиска \"пёс\" не может быть найдена!"));

    viewer->edSearch->setEditText(QStringLiteral("кот"));
    // A new cursor stands at position 0, so the next searches do not depend on where the earlier
    // ones stopped.
    QTextCursor start(viewer->mText->document());
    viewer->mText->setTextCursor(start);
    EXPECT_TRUE(viewer->FindNext());
    // FindNext runs forward and stops inside котёл, although the backward and whole-word choices
    // are still set. It passes Кот at 3, whose case differs.
    EXPECT_EQ(viewer->mText->textCursor().selectionStart(), 14);
    EXPECT_TRUE(viewer->FindNext());
    EXPECT_EQ(viewer->mText->textCursor().selectionStart(), 20);
    EXPECT_FALSE(viewer->FindNext()) << "no wrap-around";
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Сообщение: Строка поиска \"кот\" не найдена!"));
    // Three searches used two different texts; the repeated кот is not entered twice.
    EXPECT_EQ(viewer->edSearch->count(), 2) << "recent entries";

    const QString file = dir.path() + QStringLiteral("/text.txt");
    viewer->SaveToFile(file);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The text has one line break between its two lines, so two CRLF pairs mean that the last line
    // is ended as well.
    EXPECT_EQ(saved.readAll().count("\r\n"), 2);
    // Created without an owner, so the test has to delete it.
    delete viewer;
}

TEST_F(EditDialogTest, ListSearchFindsContinuesAndComesBack)
{
    TMemDataset data;
    data.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 300);
    data.SetRows({{QStringLiteral("Альфа")}, {QStringLiteral("Бета")}, {QStringLiteral("Альтаир")},
                  {QStringLiteral("Гамма")}});
    data.Open();
    // Declared after data and therefore destroyed before it, so the form does not keep a pointer
    // to a dead dataset.
    TFormBaseListSearch search;
    search.AddColumn(QStringLiteral("Название"), QStringLiteral("Name"));
    search.SetDataSet(&data);
    search.edPattern->setText(QStringLiteral("аль%"));
    // The first search includes the current record, so record 1 can be the hit. Case is ignored:
    // "аль%" fits Альфа and Альтаир.
    EXPECT_TRUE(search.SearchForward());
    EXPECT_EQ(data.RecNo(), 1);
    EXPECT_TRUE(search.SearchForward()) << "continues from the next record";
    EXPECT_EQ(data.RecNo(), 3);
    // Records after 3 hold no match. The form returns to 3, disables the forward button and
    // reports the end of the search; going backward is still possible.
    EXPECT_FALSE(search.SearchForward());
    EXPECT_EQ(data.RecNo(), 3) << "back where the continuation started";
    EXPECT_FALSE(search.btnForward->isEnabled());
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Поиск: Поиск завершен"));
    EXPECT_TRUE(search.SearchBackward());
    EXPECT_EQ(data.RecNo(), 1);

    search.edPattern->setText(QStringLiteral("зет"));
    data.SetRecNo(2);
    // A new pattern starts a new search. It has had no hit at all, so the message says that the
    // text was not found, not that the search is finished.
    EXPECT_FALSE(search.SearchForward());
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Поиск: Строка не найдена"));
    // Without wildcards the pattern may stand inside the name, so "мм" finds Гамма; with them it
    // would have to cover the whole name.
    search.cbMacros->setChecked(false);
    search.edPattern->setText(QStringLiteral("мм"));
    EXPECT_TRUE(search.btnForward->isEnabled()) << "a change starts a new search";
    EXPECT_TRUE(search.SearchForward());
    EXPECT_EQ(data.RecNo(), 4);
}

TEST_F(EditDialogTest, ObjectCopyQuestion)
{
    auto *stored = NewItem(session, QStringLiteral("K1"), QStringLiteral("Стол"));
    stored->Save();
    auto *same = NewItem(session, QStringLiteral("K1"), QStringLiteral("Стол"));
    bool forAll = false;
    // No answer is queued here, so a dialog would block the test. The result 1 is the same as for
    // the No button.
    EXPECT_EQ(AskObjectCopy(stored, same, forAll), 1) << "identical objects are not asked about";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    auto *incoming = NewItem(session, QStringLiteral("K2"), QStringLiteral("Стул"));
    incoming->SetQty(3);
    const struct
    {
        // A pointer to member lets one loop press each of the three buttons and compare its result
        // code.
        QPushButton *TFormAskType::*button;
        int result;
    } answers[] = {{&TFormAskType::btnYes, 2}, {&TFormAskType::btnNo, 1}, {&TFormAskType::btnNew, 3}};
    for (const auto &a : answers) {
        // Capturing a by reference works because AskObjectCopy runs the timer and returns within
        // the same pass of the loop.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormAskType *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("Копирование объектов ")));
            EXPECT_TRUE(d->btnNew->isEnabled()) << "the keys differ";
            QStringList rows;
            for (int i = 0; i < d->lwObjects->topLevelItemCount(); ++i)
                rows << d->lwObjects->topLevelItem(i)->text(0);
            EXPECT_EQ(rows, (QStringList{QStringLiteral("Qty"), QStringLiteral("Amount"), QStringLiteral("Name"),
                                    QStringLiteral("Kod"), QStringLiteral("Владелец")}))
                << "last property first, empty pairs left out";
            (d->*a.button)->click();
        });
        EXPECT_EQ(AskObjectCopy(stored, incoming, forAll), a.result);
        // forAll is handed back through the reference and is true although the test sets no box.
        // From the second pass on it goes in as true and the question still appears, so acting on
        // it is left to the caller.
        EXPECT_TRUE(forAll);
    }
    QTimer::singleShot(0, [] { qobject_cast<TFormAskType *>(QApplication::activeModalWidget())->btnCancel->click(); });
    try {
        // Cancel has no result code: it leaves by an exception, which stops the caller's whole
        // import unless it is caught.
        AskObjectCopy(stored, incoming, forAll);
        ADD_FAILURE() << "Отмена stops the import";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Операция прервана пользователем"));
    }
}

TEST_F(EditDialogTest, SmallDialogsShowTheirTextsAndEditorsInFullAtEitherFontSize)
{
    auto *stored = NewItem(session, QStringLiteral("K1"), QStringLiteral("Стол"));
    stored->Save();
    auto *incoming = NewItem(session, QStringLiteral("K2"), QStringLiteral("Стул"));
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // Lives for one pass and is declared before the dialogs, so the larger font is in force
        // while they are built and measured.
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        // Keeps the names given to the layout check apart for the two font sizes.
        const QString suffix = larger ? QStringLiteral("_large") : QString();

        QString value = QStringLiteral("1");
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormBaseParameter *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // The prompt exists only while InputParameter runs, so its layout is checked from the
            // timer, before Cancel lets the call return.
            EXPECT_EQ(LayoutProblems(d, QStringLiteral("parameter") + suffix), QStringList());
            d->CancelButton()->click();
        });
        InputParameter(QStringLiteral("Курс валюты на дату документа"), value, false, false);

        auto *viewer =
            static_cast<TFormBaseMessage *>(TFormBaseMessage::Class().CreateKeyed(nullptr, TempForCaptionKey));
        // The viewer and the list search are shown without blocking, so they can be checked
        // directly, with no timer.
        viewer->show();
        EXPECT_EQ(LayoutProblems(viewer, QStringLiteral("text_viewer") + suffix), QStringList());
        delete viewer;

        TFormBaseListSearch search;
        search.show();
        EXPECT_EQ(LayoutProblems(&search, QStringLiteral("list_search") + suffix), QStringList());

        bool forAll = false;
        // The two objects differ in key and name, so the question does appear, and a button has to
        // be pressed for the call below to return.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormAskType *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(LayoutProblems(d, QStringLiteral("copy_question") + suffix), QStringList());
            d->btnNo->click();
        });
        AskObjectCopy(stored, incoming, forAll);
    }
}
