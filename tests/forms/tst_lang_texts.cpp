/*
 * Checks the texts the program shows: global string variables, named texts looked up by key, and
 * ticket messages looked up by name. Setting the interface language assigns or selects them all,
 * first from the built-in Russian or English values and then from the section of a translation
 * file for that locale. Language and file name are shared by the whole process, so each test sets
 * the language it needs and the fixture puts both back. A table lists the expected built-in
 * values, and further tests cover the style dialog and the buttons of Qt's message boxes.
 */
#include "form_style_controller.h"
#include "forms_fixture.h"
#include "lang_texts.h"
#include "fw_errors.h"
#include "lang_texts_tickets.h"
#include "test_print.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

// Gives each test its own translation file path in a fresh temporary directory. The file does not
// exist until a test writes it, so without a call of writeFile only built-in texts are seen. No
// language is set here; a test that depends on one sets it itself.
class LangTextsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetLangResourceFileName(dir.filePath(QStringLiteral("LangResource.ini"))); }
    void TearDown() override
    {
        // The file name is reset first and the language second, because setting the language reads
        // the translation file: in the other order the texts would be loaded once more from this
        // test's file. Both happen before the directory is removed, since members are destroyed
        // after TearDown.
        SetLangResourceFileName(QString());
        SetInterfaceLanguage(1049);
    }
    // Replaces the whole translation file, as WriteOnly truncates it. Writing alone changes no
    // text: the test has to call SetInterfaceLanguage afterwards, even if the locale stays the
    // same. The file is closed, and so flushed, when the local QFile goes out of scope. A failed
    // ASSERT leaves only this helper, not the calling test.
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
    // The leading space belongs to the text: these form captions are suffixes to be put after a
    // title.
    EXPECT_EQ(sfmAddCaption, QStringLiteral(" [добавление]"));
    EXPECT_EQ(MsgExitQuestion, QStringLiteral("Выйти из программы?"));
    // named texts keep their English defaults
    EXPECT_EQ(GetResString(QStringLiteral("saCopyHint")), QStringLiteral("Copy current record to new"));
    EXPECT_EQ(GetResString(QStringLiteral("sMainLoadingApplicationName")), QStringLiteral("Korvel"));
    // An unknown name gives an empty string and no exception, unlike TicketMessage, which throws
    // for a name it does not have.
    EXPECT_EQ(GetResString(QStringLiteral("noSuchName")), QString());
}

TEST_F(LangTextsTest, EnglishWhenTheLocaleAsks)
{
    SetInterfaceLanguage(1033);
    // The locale number is kept in a global as well, and must agree with the texts.
    EXPECT_EQ(InterfaceLocale, 1033);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Warning"));
    EXPECT_EQ(sMs_Recod_Modified, QStringLiteral("Record is modified by other user"));
    EXPECT_EQ(sfmViewCaption, QStringLiteral(" [view]"));
    // A file dialog filter made of pairs of description and pattern split by "|". Only the
    // descriptions differ between the languages; the patterns must stay the same.
    EXPECT_EQ(sExport_Filter,
              QStringLiteral("File Microsoft Excel|*.xls|File HTML|*.htm;*.html|Text file|*.txt|FileXML|*.xml"));
    EXPECT_EQ(MsgQuestion, QStringLiteral("Question"));
    // Going back must assign the Russian values again. The variables were overwritten by the
    // English ones, so the built-in Russian texts have to be kept somewhere else than in the
    // variables.
    SetInterfaceLanguage(1049);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Предупреждение"));
    EXPECT_EQ(MsgQuestion, QStringLiteral("Вопрос"));
}

TEST_F(LangTextsTest, TranslationFileOfTheLocale)
{
    // One section per locale number, with name=text lines and a comment line that starts with a
    // semicolon. The 1033 section translates a message variable, a named text and the exit
    // question but leaves other names out, and the 1058 section has a single entry, so both
    // overriding and falling back can be checked.
    writeFile("; translation\n"
              "[1033]\n"
              "sMs_Warning=Careful\n"
              "saCopy=Duplicate\n"
              "sMainApplicationCloseQuestion=Quit now?\n"
              "[1058]\n"
              "sMs_Warning=Увага\n");
    // Set after the file was written, because this call is what brings the file's texts in.
    SetInterfaceLanguage(1033);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Careful"));
    EXPECT_EQ(sMs_Message, QStringLiteral("Message")); // missing name: English default
    // The key in the file is not the name of the variable: sMainApplicationCloseQuestion supplies
    // MsgExitQuestion.
    EXPECT_EQ(MsgExitQuestion, QStringLiteral("Quit now?"));
    // Named texts take their translation from the same section as the message variables. saDelete
    // is not in the section and keeps its default.
    EXPECT_EQ(GetResString(QStringLiteral("saCopy")), QStringLiteral("Duplicate"));
    EXPECT_EQ(GetResString(QStringLiteral("saDelete")), QStringLiteral("Delete"));
    SetInterfaceLanguage(1058);
    EXPECT_EQ(sMs_Warning, QStringLiteral("Увага"));
    // The 1058 section has no saCopy, so the default "Copy" comes back. "Duplicate" belonged to
    // 1033 and must not stay behind after the switch.
    EXPECT_EQ(GetResString(QStringLiteral("saCopy")), QStringLiteral("Copy"));
}

TEST_F(LangTextsTest, ModulesAddTheirOwnNamedTexts)
{
    // A module registers its texts as a group under its own name, and that name is what removes
    // them again. The texts can be looked up from the moment of registration, without setting the
    // language anew.
    RegisterResourceStrings(QStringLiteral("Tickets"), {{QStringLiteral("sModuleMessPay"), QStringLiteral("pay")}});
    EXPECT_EQ(GetResString(QStringLiteral("sModuleMessPay")), QStringLiteral("pay"));
    UnregisterResourceStrings(QStringLiteral("Tickets"));
    // After the module is gone its names are unknown again and give an empty string, while the
    // names of the base program, such as saCopy, are not touched.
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
    // Makes sure that the list is filled: the loop below would pass without checking anything if
    // it were empty.
    EXPECT_TRUE(messages.contains(QStringLiteral("sScsMessCHLength")));
    // The lookup goes through GetResString and not TicketMessage, so this proves that each message
    // is also registered as a named text.
    for (const QString &name : messages)
        EXPECT_FALSE(GetResString(name).isEmpty()) << name.toStdString();
    SetInterfaceLanguage(1049);
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPrintQuestion")), QStringLiteral("Вы напечатали бланк билета?"));
    // The placeholders and the line break come back as they are; the caller fills them in. The
    // first %s takes a verb such as "оплатить" from the next check, the second the ticket numbers.
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPayAnnul")),
              QStringLiteral("Действительно ли вы хотите %s билеты с номерами \n%s?"));
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPay")), QStringLiteral("оплатить"));
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessSabrenumLengthNotCorrespond")),
              QStringLiteral("Длина номера билета должна быть равна %s символов."));
    SetInterfaceLanguage(1033);
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPrintQuestion")), QStringLiteral("Do you print ticket?"));
    // The locale is already 1033 when the file is written. Setting the same locale again must
    // still read the file, so the call may not be skipped as a change to nothing.
    writeFile("[1033]\nsScsMessPrintQuestion=Blank printed?\n");
    SetInterfaceLanguage(1033);
    EXPECT_EQ(TicketMessage(QStringLiteral("sScsMessPrintQuestion")), QStringLiteral("Blank printed?"));
    // English is active at this point, with a translation file in place, and this text is Russian
    // all the same, so it takes no part in the switch.
    EXPECT_EQ(sScsMessWeightOrPiecesEmpty, QStringLiteral("Не заполнен вес или места!")) << "Russian in every language";
    // Captions and messages are separate sets: asking for a caption as a message raises an
    // exception instead of giving an empty text.
    EXPECT_THROW(TicketMessage(QStringLiteral("sScspmViewCaption")), Exception) << "a caption has no message text";
}

namespace {

// A message text as the program reads it: a variable of the base forms, or a
// ticket and cash-desk text by its name.
struct LocalizedText
{
    // Points at the live global, so each read after a language switch sees the newly assigned
    // value. Each entry of the table sets either this or ticketName and leaves the other null.
    QString *variable;
    // The key for TicketMessage, in plain Latin letters; null for an entry that is read through
    // its variable.
    const char *ticketName;
    // Stored as UTF-8 bytes and decoded only for the comparison. The text must match exactly, with
    // its leading and trailing spaces, line breaks and %s marks.
    const char *russian;
    // Held to the same exact match as the Russian text. The two may differ in form as well as in
    // words: several messages have "\n" in Russian where the English has "\r\n".
    const char *english;
};

// Every text the language switch re-assigns, in its order, with both built-in values.
const LocalizedText localizedTexts[] = {
    {&MsgAttention, nullptr, "Внимание", "Warning"},
    {&MsgLoading, nullptr, "Загружается", "is loading"},
    {&MsgUnavailable, nullptr, "недоступен", "unavailable"},
    {&MsgLoadingPersonalSettings, nullptr, "Загрузка личных настроек", "Loading individual settings"},
    {&MsgCheckingFiscalRegister, nullptr, "Проверка подключения ФР", "Check fiscal registrator"},
    {&MsgNoAnswerFromPrintServer, nullptr, "Нет ответа от сервера печати!", "Fiscal registrator not respond!"},
    {&MsgFiscalRegisterConnected, nullptr, "Подключен ФР №", "Connected fiscal registrator №"},
    {&MsgFiscalRegisterNotConnected, nullptr, "Фр не подключен", "Fiscal registrator not connected"},
    {&MsgStartingTimerProcedures, nullptr, "Запуск процедур таймера", "Starting procedures"},
    {&MsgExchangeRates, nullptr, "Курсы валют:", "Currency Exchange Rates"},
    {&MsgLoadedRatesDate, nullptr, "Дата загруженных курсов валют", "Date of currency exchange rates"},
    {&MsgExitQuestion, nullptr, "Выйти из программы?", "Close application?"},
    {&MsgQuestion, nullptr, "Вопрос", "Question"},
    {&sMs_Warning, nullptr, "Предупреждение", "Warning"},
    {&sMs_Message, nullptr, "Сообщение", "Message"},
    {&sMs_Continue, nullptr, "Продолжить?", "Continue?"},
    {&sMs_Question, nullptr, "Вопрос", "Question"},
    {&sMs_Save_Changes_Question, nullptr, "Сохранить изменения?", "Save changes?"},
    {&sMs_Error_Save, nullptr, "Ошибка при сохранении", "Save error"},
    {&sMs_Form_base_Tree_Not_Found_By_Tree, nullptr, "Не доступен справочник № ", "Dictionary is inaccessible n."},
    {&sMs_Form_Base_No_Right_Add_Record, nullptr, "Нет прав на добавление записи", "No permissions for insert"},
    {&sMs_Form_Base_No_Right_Edit_Record, nullptr, "Нет прав на редактирование записи", "No permissions for edit"},
    {&sMs_Form_Base_No_Right_Delete_Record, nullptr, "Нет прав на удаление записи", "No permissions for delete"},
    {&sMs_Doc_Non_Fill, nullptr, "Заголовок документа заполнен некорректно", "Report's header is incorrect"},
    {&sMs_Period_Fail, nullptr, "Период пересекается с уже существующим!", "Date intersect with current"},
    {&sMs_Date_Close_Fail, nullptr, "Дата конца периода меньше даты закрытия операций в базе!",
     "The date of close period less then the date of close operations"},
    {&sMs_Del_Question, nullptr, "Удалить запис(и)ь?", "Delete record(s)?"},
    {&sfmCopyCaption, nullptr, " [копирование]", " [copy]"},
    {&sfmAddCaption, nullptr, " [добавление]", " [insert]"},
    {&sfmEditCaption, nullptr, " [изменение]", " [edit]"},
    {&sfmViewCaption, nullptr, " [просмотр]", " [view]"},
    {&sMs_List, nullptr, "Лист ", "Tab "},
    {&sMs_Del_List_Question, nullptr, "Удалить лист?", "Delete tab?"},
    {&sMs_Add_List_Question, nullptr, "Добавить лист", "Add tab"},
    {&sMs_Add_List_New_Name_Question, nullptr, "Введите название листа", "Enter tab's name"},
    {&sMs_Add_List_Rename_Question, nullptr, "Переименовать", "Rename"},
    {&sMs_Add_List_Enter_NewName_Question, nullptr, "Введите новое название", "Enter new name"},
    {&sMs_Recod_Locked, nullptr, "Запись заблокирована другим пользователем", "Record is locked by other user"},
    {&sMs_Recod_Deleted, nullptr, "Запись удалена другим пользователем", "Record is deleted by other user"},
    {&sMs_Recod_Modified, nullptr, "Запись изменена другим пользователем", "Record is modified by other user"},
    {&sMs_Error_Create_Dir, nullptr, "Невозможно создать директорию ", "Cannot create the directory "},
    {&sMs_Error_Report_For_Admin, nullptr, "Отчет доступен только администратору", "The report is only for admin"},
    {&sMs_Error_Report_For_User, nullptr, "Отчет для пользователя ", "Report for user"},
    {&sMs_Error_Inaccessible, nullptr, " не доступен", " inaccessible"},
    {&sMs_Export_Only_Selected, nullptr, "Экспортировать только выделенные записи ?", "Export only selected records?"},
    {&sExport_Filter, nullptr, "Файл Microsoft Excel|*.xls|Файл HTML|*.htm;*.html|Текстовый файл|*.txt|Файл XML|*.xml",
     "File Microsoft Excel|*.xls|File HTML|*.htm;*.html|Text file|*.txt|FileXML|*.xml"},
    {&sSave_Dialog_Title, nullptr, "Сохранить как", "Save as"},
    {&sOpen_File_Question, nullptr, "Открыть файл ?", "Open file?"},
    {&ssdxPanelTextStr, nullptr, "Переместите заголовок колонки сюда для группировки по этой колонке",
     "Drag a column header here to group by that column"},
    // the ticket-sale and cash-desk texts
    {nullptr, "sScsMessPrintQuestion", "Вы напечатали бланк билета?", "Do you print ticket?"},
    {nullptr, "sScsMessPrintEtktQuestion", "Вы напечатали маршрутную квитанцию?", "Do you print itinerary receipt?"},
    {nullptr, "sScsExportEtktQuestion", "Сохранить/отправить маршрутную квитанцию?",
     "Do you save/sent itinerary receipt?"},
    {nullptr, "sScsMessSabreDirectoryNotFound", "Не задан каталог с файлами билетов",
     "Directory with ticket files not defined"},
    {nullptr, "sScsMessSabrePrinterNotFound", "Не задан принтер для печати билетов", "Ticket printer not defined"},
    {nullptr, "sScsMessSabreEtktPrinterNotFound", "Не задан принтер для печати маршрутных квитанций",
     "Itinerary receipt printer not defined"},
    {nullptr, "sScsMessSabreSequenceNotFound", "Не задана последовательность билетов", "Ticket sequence not defined"},
    {nullptr, "sScsMessSabrePrinterBlanksEnd", "Закончились бланки или неверно заданы начальный/конечный номера",
     "Blanks end or incorrect start/end numbers given"},
    {nullptr, "sScsMessLoadTicket", "Загрузка билета", "Loading ticket"},
    {nullptr, "sScsMessPrintTicketError", "Ошибка печати. Не найден", "Printing error. Not found"},
    {nullptr, "sScsMessPrintTicketError2", "Ошибка печати", "Printing error"},
    {nullptr, "sScsMessPayTicketError", "Ошибка оплаты", "Paying error"},
    {nullptr, "sScsMessTicketSequenceError", "Не присвоен номер последовательности", "Sequence numer was not assigned"},
    {nullptr, "sScsMessErrorCH", "Ошибка в контрольном разряде\nОжидается: ", "Control digit error\r\nExpected: "},
    {nullptr, "sScsMessNumNotWrite", "Введите серийный номер!", "Please, input serial number!"},
    {nullptr, "sScsMessTypeBsoNotWrite", "Введите тип бланка!", "Please, input blank type!"},
    {nullptr, "sScsMessProcFail", "Ставка не может быть больше суммы сделки",
     "Rate cannot be greater then sum of the deal"},
    {nullptr, "sScsMessInputCreditNum", "Введите номер кредитной карты", "Please, input credit card number"},
    {nullptr, "sScsMessKreditNum", " № ", " n. "},
    {nullptr, "sScsMessBankCardNum", " Банковский чек № ", " Bank check n. "},
    {nullptr, "sScsMessAdditionDocNum", " Дополнительный документ № ", " Additional document n. "},
    {nullptr, "sScsMessCreditCard", "Не найдена дополнительная аналитика. Номер",
     "Additional analitic not found. Number"},
    {nullptr, "sScsMessWeightPiece", "Должен быть введен только вес или только количество мест",
     "Weght or pieces must be inputed only"},
    {nullptr, "sScsMessDateOtprFail", "Дата отправления должна быть больше даты выписки",
     "Date of departure must be greater then date of issue"},
    {nullptr, "sScsMessDateFailYear", "Дата отправления не может быть позже даты выписки более чем на 1 год",
     "Date of departure cannot be greater then date of issue over 1 year"},
    {nullptr, "sScsMessBlankNotFound", "Бланк не найден", "Blank not found"},
    {nullptr, "sScsMessTarifFound", "На этом участке найден тариф \nВалюта",
     "On this section found farebasis \r\nCurrency"},
    {nullptr, "sScsMessApply", " \nПрименить?", " \r\nApply?"},
    {nullptr, "sScsMessReestrNotFound", "Не найден текущий реестр", "Current register not found"},
    {nullptr, "sScsMessAmadeusDirectiryInNotFound", "Не задан каталог с файлами AIR", "Directory with AIR not defined"},
    {nullptr, "sScsMessDocAutoUpdate", "Документ будет сохранен автоматически",
     "The documnt will ve save automatically"},
    {nullptr, "sScsMessDivergenceOverConst", "Расхождение больше установленного значения",
     "Divergency is greater then fixed value"},
    {nullptr, "sScsMessSumPayNotEquelSumTotal", "Оплаченная сумма не совпадает с итоговой суммой",
     "Payed sum mismath total sum"},
    {nullptr, "sScsMessDatOrigNotFit", "Даты отправления не согласуются между собой",
     "Dates of departure not fit among themselves"},
    {nullptr, "sScsMessCityDestNotFill", "Не заполнен аэропорт прибытия", "The arrival airport is empty"},
    {nullptr, "sScsMessCityOrigNotFill", "Не заполнен аэропорт отправления", "The departure airport is empty"},
    {nullptr, "sScsMessCarrierNotFill", "Не заполнен перевозчик", "The carrier is empty"},
    {nullptr, "sScsMessFareBasisCodeNotFill", "Не заполнен код тарифа", "The fare basis code is empty"},
    {nullptr, "sScsMessClassNotFill", "Не заполнен класс", "The class is empty"},
    {nullptr, "sScsMessCarrierNotFound", "Перевозчик не найден", "The carrier is not found"},
    {nullptr, "sScsMessCarrier", "Перевозчик ", "The carrier "},
    {nullptr, "sScsMessNotFound", " не найден", " not found"},
    {nullptr, "sScsMessFlightNotFound", "Рейс не найден", "The flight not found"},
    {nullptr, "sScsMessClassNotFound", "Класс не найден", "The class not found"},
    {nullptr, "sScsMessCopyNotAllowd", "Нельзя копировать сопряженные билеты", "Cannot copy conjunction tickets"},
    {nullptr, "sScsMessBlankAlreadyUse", "Этот бланк уже используется", "This blank is already in use"},
    {nullptr, "sScsMessNumCreditNotFill", "Не заполнен номер кредитной карты", "The credit card number is empty"},
    {nullptr, "sScsMessContinueSave", "Продолжить сохранение?", "Continue saving?"},
    {nullptr, "sScsMessWrongFilling", "Билет заполнен некорректно № %s", "The ticket filled incorrect n. %s"},
    {nullptr, "sScsMessReportNotOpen", "Отчет кассира закрыт. Добавление новых билетов запрещено.",
     "The manager's report is closed. Insertion new ticket is not allowed."},
    {nullptr, "sScsMessReportKassirNumNotFound", "Не задана последовательность для отчета кассира",
     "The sequence for manager's report is not defined"},
    {nullptr, "sScsMessAccountLineNotAssigned", "Ошибка при закрытии отчета кассира. Билет %s не включен в счет",
     "Error proceed while trying closing manager's report. Ticket %s not included into account"},
    {nullptr, "sScsMessTicketDateNotCoincide",
     "Дата билета № %s не соответствует дате отчета кассира. Проверьте данные.",
     "Ticket's n.%s date  is not correspond date of manager's report. Please, check data."},
    {nullptr, "sScsMessTicketAddnumEmpty", "Не заполнена дополнительная информация для типа %s в билете %s",
     "Additional info is empty for type %s in ticket %s"},
    {nullptr, "sScsMessTicketAddnumNotNumber",
     "Дополнительная информация не может содержать буквы. Ошибка в билете %s тип %s.",
     "Additional info cannot contain chars. Error in ticket %s type %s."},
    {nullptr, "sScsMessReportLastOpen", "Найден отчет кассира с датой меньше этой",
     "Found manager's report whith data less then this"},
    {nullptr, "sScsMessNumAndSabrenum", "Номера билетов не согласуются между собой. Исправьте данные.",
     "Ticket's numbers not fit among themselves. Please correct data."},
    {nullptr, "sScsMessSameSale", "Отчет кассира уже содержит билет с %s %s ",
     "The manager's report already contain ticket with %s %s "},
    {nullptr, "sScsMessSameSaleSabreNum", "номером билета", "ticket's number"},
    {nullptr, "sScsMessSameSaleNum", "номером бланка", "blank's number"},
    {nullptr, "sScsMessNumTypeBsoNotFound", "Для этого серийного номера билета не найден тип БСО",
     "For this ticket serial number type bso cannot be found"},
    {nullptr, "sScsMessTicketExist", "Билет с номером %s и операцией %s уже существует",
     "Ticket with number %s and operation %s already exists"},
    {nullptr, "sScsMessSabrenumLengthNotCorrespond", "Длина номера билета должна быть равна %s символов.",
     "The lenght of ticket's number must be %s digits"},
    {nullptr, "sScsMessBsoTypeNotCorrespond", "Номер бланка не соответствует типу бланка",
     "The blank's numer not correspond blank's type"},
    {nullptr, "sScsMessCHLength", "Контрольный разряд должен быть равен от 0 до 6.",
     "The check digit must be from 0 to 6"},
    {nullptr, "sScsMessPayAnnul", "Действительно ли вы хотите %s билеты с номерами \n%s?",
     "Do you really want %s tickets with numbers \r\n%s?"},
    {nullptr, "sScsMessPay", "оплатить", "to pay"},
    {nullptr, "sScsMessAnnul", "аннулировать", "to cancel"},
    {nullptr, "sScsMessDelReport", "Удалить отчет кассира?", "Delete manager's report?"},
    {nullptr, "sScsMessNotEdit", "Редактирование запрещено. Билет включен в отчет",
     "Editing is disabled. Ticket is included to report"},
    {nullptr, "sScsMessWrongKodAvia", "Авиакомпания с таким кодом не найдена", "Airline with such code is not found"},
    {nullptr, "sScsMessKodAvia", "Авиакомпании", "Airlines"},
    {nullptr, "sScsMessKodAviaEmpty", "Не заполнен код авиакомпании", "Airline code is empty"},
    {nullptr, "sScsMessBlankNotInReport", "Бланк не входит в отчет кассира", "Blank is not in manager's report"},
    {nullptr, "sScsMessCurrencyReportWrong", "Валюта тарифа не совпадает с валютой реестра",
     "Fare currency not equals register currency"},
    {nullptr, "sScsMessLogNotAssigned", "Не задан журнал", "Log is not assigned"},
    {nullptr, "sScsMessReportOn", "Отчет на ", "Report on "},
    {nullptr, "sScsMessReportAlreadyExists", " уже существует", " already exists"},
    {nullptr, "sScsMessRefundProcessNotAssigned", "Не задан процесс документа возврата",
     "Refund document process is not assigned"},
    {nullptr, "sScsMessReportAnnul", "Вы действительно хотите аннулировать билет",
     "Do you really want to cancel ticket"},
    {nullptr, "sScsMessReportAnnulSelected", "Вы действительно хотите аннулировать выбранные билеты?",
     "Do you really want to cancel selected tickets?"},
    {nullptr, "sScsMessReportAnnulWithBlanks", "С серийным номером", "With the serial number"},
    {nullptr, "sScsMessReportAnnulWithNumer", " и номером билета ", " and the ticket number "},
    {nullptr, "sScsMessExcelsettingsDictionaryEmpty", "Справочник настроек Excel пуст (6061)",
     "Excel settings dictionary is empty (6061)"},
    {nullptr, "sScsMessReportSaveLog", "Сохранить журнал?", "Save log?"},
    {nullptr, "sScsMessReportShowLog", "Показать журнал?", "Show log?"},
    {nullptr, "sScsMessReportValidatorNotFoundInDictionary", "Валидатор не найден в справочнике",
     "Couldn't find validator in dictionary"},
    {nullptr, "sScsMessProcessNotAssignedInconstants", "Процесс не задан в константах",
     "Process is not assigned in constants"},
    {nullptr, "sScsMessReportNotAllTicketsInReport", "Внимание! Не все билеты включены в отчет кассира",
     "Warning! Some tickets is not included in manager's report"},
    {nullptr, "sScsMessReportCashNotNull", "Остаток кассы не равен нулю", "Cash remains is not null"},
    {nullptr, "sScsMessReportShiftCloseQuestion", "Смена будет закрыта. Вы уверены?",
     "The shift will be closed. Are you shure?"},
    {nullptr, "sScsMessReportInsertReason", "Введите причину", "Enter reason"},
    {nullptr, "sScsMessReportShiftClosedManual", "-801 Аварийное закрытие смены", "-801 Crach shift closing"},
    {nullptr, "sScsMessReportShiftClosedManualEnable", "Включить кнопку аварийного закрытия смены?",
     "Do you want enable crash shift closing button?"},
    {nullptr, "sScsMessReportShiftClosed", "Аварийное закрытие смены", "Crach closing shift"},
    {nullptr, "sScsMessReportFillNumRefundError", "В возврате не найдены купоны нужных типов",
     "Needed types coupons not found in refund"},
    {nullptr, "sScsMessReportFillNumSale", "Продажа", "Sale"},
    {nullptr, "sScsMessReportFillNumRefund", "Возврат", "Refund"},
    {nullptr, "sScsMessReportFillNumCancel", "Аннулирование", "Cancel"},
    {nullptr, "sScsMessReportFillNumCopyDisabled", "Копировать можно только в бланк того же типа",
     "Copy is allowed to the same blank type"},
    {nullptr, "sScsMessReportFillNumTicket", "Билет №", "Ticket n."},
    {nullptr, "sScsMessReportFillNumTicketExists", " уже существует", " already exists"},
    {nullptr, "sScsMessReportFillNumRefundCopy", "Возврат нельзя копировать", "Refund cannot be copied"},
    {nullptr, "sScsMessBlankNotAddition", "Бланк не найден или уже выдан", "Blank not found or already was issued"},
    {nullptr, "sScsScsReportCaption", "Отчет о продажах для авиакомпаний", "Sales report for airlines"},
    {nullptr, "sScsScsReportCvrCaption", "Отчет о продажах", "Sales report"},
    {nullptr, "sScsScsKassirBaseReportCaption", "Отчет кассира о продажах", "Manager's sales report"},
    {nullptr, "sScsScsKassirReportCaption", "Отчет кассира", "Manager's report"},
};

// Gives the text as it is at this moment, from the variable if the entry has one and otherwise by
// name. It must be called after SetInterfaceLanguage and not kept across a switch. A ticket name
// that does not exist would raise an exception here.
QString ReadText(const LocalizedText &text)
{
    return text.variable ? *text.variable : TicketMessage(QString::fromLatin1(text.ticketName));
}

} // namespace

TEST_F(LangTextsTest, EveryMessageTextHasItsRussianAndEnglishBuiltInValue)
{
    // Collects the ticket names in table order and passes over the entries that have a variable.
    QStringList ticketNames;
    for (const LocalizedText &text : localizedTexts)
        if (text.ticketName)
            ticketNames << QString::fromLatin1(text.ticketName);
    // Compares the full lists, order included. A ticket message that is added, removed or moved
    // must therefore be changed at the same place in the table, or this check fails. It covers
    // ticket messages only; a new message variable has to be added to the table by hand.
    EXPECT_EQ(TicketMessageNames(), ticketNames);

    // Back to Russian after English: the Russian values are not lost.
    for (const int locale : {1049, 1033, 1049}) {
        SetInterfaceLanguage(locale);
        // Counts from 0 over the whole table, variables and ticket texts alike. Two entries can
        // hold the same words, such as "Вопрос" for both MsgQuestion and sMs_Question, so the
        // position tells which one failed.
        int index = 0;
        for (const LocalizedText &text : localizedTexts) {
            // Only 1049 and 1033 are in the loop, so everything that is not 1049 takes the English
            // column. A further locale would need a column of its own. The fixture's file was
            // never written in this test, so no translation can replace the built-in values.
            const QString expected = QString::fromUtf8(locale == 1049 ? text.russian : text.english);
            EXPECT_EQ(ReadText(text), expected) << "locale " << locale << ", entry " << index;
            ++index;
        }
    }
}

TEST(StyleDialog, StoresThePickedScheme)
{
    // Stands in for the program's services and records what the dialog stores: the last style
    // written and the number of writes. The dialog reaches it through the global set on the next
    // line, so it has to be set before a dialog is made.
    FakeFormServices services;
    SetFormServices(&services);
    {
        TFormStyleConroller dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройка стилей"));
        // Nothing is chosen when the dialog opens.
        EXPECT_EQ(dialog.cbStyleController->currentIndex(), -1);
        // Picks the scheme by its visible text, so the check below ties the name "Веб" to the
        // stored number 4.
        dialog.cbStyleController->setCurrentText(QStringLiteral("Веб"));
        dialog.BitBtn1->click();
        // The click runs its handler before it returns, so the stored value and the dialog's
        // result can be read at once, without exec() or an event loop.
        EXPECT_EQ(services.style, 4);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // A new dialog over the same services. Confirming without a choice is still a write: it
        // stores -1, the index of an empty selection, over the 4 from before.
        TFormStyleConroller dialog;
        dialog.BitBtn1->click();
        EXPECT_EQ(services.style, -1);
    }
    {
        TFormStyleConroller dialog;
        dialog.cbStyleController->setCurrentIndex(1);
        dialog.BitBtn2->click();
        // The count covers all three dialogs. The two clicks on BitBtn1 made one write each; the
        // pick followed by BitBtn2 adds none, so it stays at 2. Comparing the number of writes
        // also catches a write that happens to store the old value.
        EXPECT_EQ(services.styleWrites, 2);
    }
    // The services object is a local variable, so the global pointer must be cleared before it
    // goes out of scope. The dialogs are gone by then, as each lives in its own block.
    SetFormServices(nullptr);
}

// Qt's own texts (the buttons of every question) speak the interface language
// and switch with it.
TEST_F(LangTextsTest, QtOwnButtonsFollowTheInterfaceLanguage)
{
    // Qt's translations come with the Qt installation and not with the program, so their folder is
    // asked from Qt itself. If the Russian file is not there, the test is skipped instead of
    // failing, because the result would say nothing about the program.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's Russian translations are not installed in " << folder.toStdString()
                     << " (Debian package qt6-translations-l10n)";
    // Builds a new message box on every call, since the button texts are taken when the buttons
    // are made; a box kept from before the switch could show the old language. The box is never
    // shown. The "&" that marks the shortcut letter is removed, so only the words are compared.
    const auto buttons = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QStringList texts;
        for (QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << box.button(button)->text().remove(QLatin1Char('&'));
        return texts;
    };
    SetInterfaceLanguage(1049);
    EXPECT_EQ(buttons(), (QStringList{"Да", "Нет", "Отмена"}));
    // English has no file to check for above: Qt's source texts are English, so they appear again
    // as soon as the Russian translation is no longer in use.
    SetInterfaceLanguage(1033);
    EXPECT_EQ(buttons(), (QStringList{"Yes", "No", "Cancel"}));
    // The second switch to Russian shows that the translation can be put back after it was taken
    // out, and not just loaded once.
    SetInterfaceLanguage(1049);
    EXPECT_EQ(buttons(), (QStringList{"Да", "Нет", "Отмена"}));
}
