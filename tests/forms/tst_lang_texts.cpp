#include "form_style_controller.h"
#include "forms_fixture.h"
#include "lang_texts.h"
#include "fw_errors.h"
#include "lang_texts_tickets.h"
#include "test_print.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>

class LangTextsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetLangResourceFileName(dir.filePath(QStringLiteral("LangResource.ini"))); }
    void TearDown() override
    {
        SetLangResourceFileName(QString());
        SetInterfaceLanguage(1049);
    }
    void writeFile(const QByteArray &text)
    {
        QFile f(LangResourceFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
};

TEST_F(LangTextsTest, RussianWithoutTranslation)
{
    SetInterfaceLanguage(1049);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Предупреждение"));
    EXPECT_EQ(sMs_Recod_Locked, QStringLiteral("Запись заблокирована другим пользователем"));
    EXPECT_EQ(sfmAddCaption, QStringLiteral(" [добавление]"));
    EXPECT_EQ(MsgExitQuestion, QStringLiteral("Выйти из программы?"));
    // named texts keep their English defaults
    EXPECT_EQ(GetResString(QStringLiteral("saCopyHint")), QStringLiteral("Copy current record to new"));
    EXPECT_EQ(GetResString(QStringLiteral("sMainLoadingApplicationName")), QStringLiteral("Korvel"));
    EXPECT_EQ(GetResString(QStringLiteral("noSuchName")), QString());
}

TEST_F(LangTextsTest, EnglishWhenTheLocaleAsks)
{
    SetInterfaceLanguage(1033);
    EXPECT_EQ(InterfaceLocale, 1033);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Warning"));
    EXPECT_EQ(sMs_Recod_Modified, QStringLiteral("Record is modified by other user"));
    EXPECT_EQ(sfmViewCaption, QStringLiteral(" [view]"));
    EXPECT_EQ(sExport_Filter,
              QStringLiteral("File Microsoft Excel|*.xls|File HTML|*.htm;*.html|Text file|*.txt|FileXML|*.xml"));
    EXPECT_EQ(MsgQuestion, QStringLiteral("Question"));
    SetInterfaceLanguage(1049);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Предупреждение"));
    EXPECT_EQ(MsgQuestion, QStringLiteral("Вопрос"));
}

TEST_F(LangTextsTest, TranslationFileOfTheLocale)
{
    writeFile("; translation\n"
              "[1033]\n"
              "sMs_Warning=Careful\n"
              "saCopy=Duplicate\n"
              "sMainApplicationCloseQuestion=Quit now?\n"
              "[1058]\n"
              "sMs_Warning=Увага\n");
    SetInterfaceLanguage(1033);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Careful"));
    EXPECT_EQ(sMs_Message, QStringLiteral("Message")); // missing name: English default
    EXPECT_EQ(MsgExitQuestion, QStringLiteral("Quit now?"));
    EXPECT_EQ(GetResString(QStringLiteral("saCopy")), QStringLiteral("Duplicate"));
    EXPECT_EQ(GetResString(QStringLiteral("saDelete")), QStringLiteral("Delete"));
    SetInterfaceLanguage(1058);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Увага"));
    EXPECT_EQ(GetResString(QStringLiteral("saCopy")), QStringLiteral("Copy"));
}

TEST_F(LangTextsTest, ModulesAddTheirOwnNamedTexts)
{
    RegisterResourceStrings(QStringLiteral("Tickets"), {{QStringLiteral("sModuleMessPay"), QStringLiteral("pay")}});
    EXPECT_EQ(GetResString(QStringLiteral("sModuleMessPay")), QStringLiteral("pay"));
    UnregisterResourceStrings(QStringLiteral("Tickets"));
    EXPECT_EQ(GetResString(QStringLiteral("sModuleMessPay")), QString());
    EXPECT_EQ(GetResString(QStringLiteral("saCopy")), QStringLiteral("Copy"));
}

TEST_F(LangTextsTest, TicketAndBlankTextsAreThereForTheirModules)
{
    // Captions are named texts with English defaults.
    EXPECT_EQ(GetResString(QStringLiteral("sScspmLoadFromSabreCaption")), QStringLiteral("Load from Sabre"));
    EXPECT_EQ(GetResString(QStringLiteral("sScReportN1Caption")), QStringLiteral("No."));
    // Every message text has its named text, and a Russian default.
    const QStringList messages = TicketMessageNames();
    EXPECT_TRUE(messages.contains(QStringLiteral("sScsMessCHLength")));
    for (const QString &name : messages)
        EXPECT_FALSE(GetResString(name).isEmpty()) << name.toStdString();
    SetInterfaceLanguage(1049);
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPrintQuestion")), QStringLiteral("Вы напечатали бланк билета?"));
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPayAnnul")),
              QStringLiteral("Действительно ли вы хотите %s билеты с номерами \n%s?"));
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPay")), QStringLiteral("оплатить"));
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessSabrenumLengthNotCorrespond")),
              QStringLiteral("Длина номера билета должна быть равна %s символов."));
    SetInterfaceLanguage(1033);
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPrintQuestion")),
              QStringLiteral("Did you print the ticket blank?"));
    writeFile("[1033]\nsScsMessPrintQuestion=Blank printed?\n");
    SetInterfaceLanguage(1033);
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPrintQuestion")), QStringLiteral("Blank printed?"));
    EXPECT_EQ(sScsMessWeightOrPiecesEmpty, QStringLiteral("Не заполнен вес или места!")) << "Russian in every language";
    EXPECT_THROW(TicketMessage(QStringLiteral("sScspmViewCaption")), Exception) << "a caption has no message text";
}

TEST(StyleDialog, StoresThePickedScheme)
{
    FakeFormServices services;
    SetFormServices(&services);
    {
        TFormStyleConroller dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройка стилей"));
        EXPECT_EQ(dialog.cbStyleController->currentIndex(), -1);
        dialog.cbStyleController->setCurrentText(QStringLiteral("Веб"));
        dialog.BitBtn1->click();
        EXPECT_EQ(services.style, 4);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        TFormStyleConroller dialog;
        dialog.BitBtn1->click();
        EXPECT_EQ(services.style, -1);
    }
    {
        TFormStyleConroller dialog;
        dialog.cbStyleController->setCurrentIndex(1);
        dialog.BitBtn2->click();
        EXPECT_EQ(services.styleWrites, 2);
    }
    SetFormServices(nullptr);
}
