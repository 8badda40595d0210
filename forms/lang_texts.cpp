/*
 * Supplies the interface texts in the chosen language. One process-wide repository holds the
 * English defaults, merged from the registered products, and the translation read from one section
 * of an ini file; a lookup by name tries the translation first and the defaults second. The
 * message variables are plain globals that start in Russian and are rewritten in place by
 * LocalizeMessageTexts. SetInterfaceLanguage ties it together: it sets the locale, swaps Qt's
 * translators, loads or clears the translation and only then rewrites the variables, since that
 * last step reads the results of the earlier ones.
 */
#include "lang_texts.h"

#include "ini_file.h"
#include "lang_texts_tickets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QStringDecoder>
#include <QTranslator>

// The current language as a numeric locale id. 1049 is Russian; with any other value, texts that
// have no translation fall back to the English defaults. The same number, written in decimal,
// names the section that SetInterfaceLanguage has read from the language file.
int InterfaceLocale = 1049;

// The product name under which the program's own texts are entered in the repository. Registering
// another list under this name replaces those texts as a whole, and unregistering it removes them.
// It must be constructed before the first call to repository(), which uses it as a key.
const QString CustomResourceStrings = QStringLiteral("Custom Resource Strings");

namespace {

// The program's own named texts with their English defaults.
const char *const ownStrings[][2] = {
    // grid list actions
    {"saCopy", "Copy"},
    {"saCopyHint", "Copy current record to new"},
    {"saDelete", "Delete"},
    {"saDeleteHint", "Delete current record"},
    {"saEdit", "Edit"},
    {"saEditHint", "Edit current record"},
    {"saExport", "Export..."},
    {"saExportHint", "Export grid to file"},
    {"saFilter", "Filter"},
    {"saFilterHint", "Edit filter"},
    {"saForm", "View"},
    {"saFormHint", "View current record"},
    {"saInsert", "Insert"},
    {"saInsertHint", "Insert new record"},
    {"saLikeFind", "Find"},
    {"saLikeFindHint", "Find"},
    {"saListNext", "Next"},
    {"saListNextHint", "Next bookmark"},
    {"saListPrev", "Previous"},
    {"saListPrevHint", "Previous  bookmark"},
    {"saPrint", "Print"},
    {"saPrintHint", "Print grid"},
    {"saProperties", "Customize"},
    {"saPropertiesHint", "Customize"},
    {"saRefresh", "Refresh"},
    {"saRefreshAct", "Refresh"},
    {"saRefreshHint", "Load data from database"},
    {"saSearch", "Search"},
    {"saSearchHint", "Search by template"},
    {"saSelectAll", "Select all"},
    {"saSelectAllHint", "Select all records"},
    {"saSort", "Sort"},
    {"saSortHint", "Sort by current column asc/dec"},
    // grid pop-up menu
    {"spmAddMenu", "Add"},
    {"spmExport", "Export..."},
    {"spmFilter", "Filter"},
    {"spmFind", "Find"},
    {"spmGridList", "List"},
    {"spmMultiSelect", "Multiselect"},
    {"spmPrint", "Print"},
    {"spmProperties", "Properties"},
    {"spmSearch", "Search"},
    {"spmSelectAll", "Select all"},
    {"spmSort", "Sort"},
    // task-tree and list buttons
    {"sbtAdd", "Add"},
    {"sbtAddFromDict", "Add from dictionary"},
    {"sbtAddNsi", "Add dictionary"},
    {"sbtAddReport", "Add report"},
    {"sbtAdmin", "Administration"},
    {"sbtCancelSel", "Cancel selection"},
    {"sbtChangeOwner", "Change owner"},
    {"sbtChangePass", "Change password"},
    {"sbtCloneTree", "Clone node"},
    {"sbtColumnSet", "Columns"},
    {"sbtColumnSetMenu", "Column sets"},
    {"sbtCopyTree", "Copy node"},
    {"sbtEdit", "Edit"},
    {"sbtExportFile", "Export to file"},
    {"sbtFilterSettings", "Filter settings"},
    {"sbtImportFile", "Import from file"},
    {"sbtLoadSet", "Load settings"},
    {"sbtnCancel", "Cancel"},
    {"sbtnOk", "OK"},
    {"sbtPasteTree", "Paste node"},
    {"sbtProcess", "Process"},
    {"sbtSaveSet", "Save settings"},
    {"sbtShowPD", "Show object"},
    {"sbtTreeAdmin", "Tree administration"},
    {"sbtVColumnSet", "Card rows"},
    // main window bars and menus
    {"sdxBarAbout", "About"},
    {"sdxBarButtonCascade", "Cascade"},
    {"sdxBarButtonChangeBD", "Change database"},
    {"sdxBarButtonCloseAll", "Close all"},
    {"sdxBarButtonConnect", "Connect"},
    {"sdxBarButtonExit", "Exit"},
    {"sdxBarButtonHoriz", "Tile horizontally"},
    {"sdxBarButtonLoadDetails", "Load by default"},
    {"sdxBarButtonMinimize", "Minimize all"},
    {"sdxBarButtonQRBAdmin", "Administration"},
    {"sdxBarButtonShowBase", "Show database"},
    {"sdxBarButtonShowFilter", "Show filter"},
    {"sdxBarButtonShowList", "Show list"},
    {"sdxBarButtonShowTable", "Show table"},
    {"sdxBarButtonShowTree", "Show tree"},
    {"sdxBarButtonShowWindow", "Show windows"},
    {"sdxBarButtonStyle", "Styles"},
    {"sdxBarButtonTreeView", "Tree view"},
    {"sdxBarButtonUpdate", "Update"},
    {"sdxBarButtonUpdateDB", "Update database"},
    {"sdxBarButtonVert", "Tile vertically"},
    {"sdxBarCheckUpateRep", "Check report updates"},
    {"sdxBarCheckUpdateDB", "Check database updates"},
    {"sdxBarCheckUpdatePrg", "Check program updates"},
    {"sdxBarConst", "Constants"},
    {"sdxBarCurrencyKursLastDat", "Exchange rates date"},
    {"sdxBarDateBeg", "Period from"},
    {"sdxBarDateEnd", "Period to"},
    {"sdxBarHelpMain", "Help"},
    {"sdxBarLargeButtonEnglish", "English"},
    {"sdxBarLargeButtonRussian", "Russian"},
    {"sdxBarMailIn", "Messages"},
    {"sdxBarMonitor", "Query monitor"},
    {"sdxBarObjectsCount", "Objects count"},
    {"sdxBarObjectsShow", "Show objects"},
    {"sdxBarOrg", "Organisation"},
    {"sdxBarProcUpdate", "Update procedures"},
    {"sdxBarSetTree", "Tree settings"},
    {"sdxBarSetWindow", "Window settings"},
    {"sdxBarSubItemAdmin", "Administration"},
    {"sdxBarSubItemAdminSettings", "Administration settings"},
    {"sdxBarSubItemDebug", "Debug"},
    {"sdxBarSubItemFile", "File"},
    {"sdxBarSubItemForDocs", "Documents"},
    {"sdxBarSubItemHelp", "Help"},
    {"sdxBarSubItemHelpUpdates", "Updates"},
    {"sdxBarSubItemLanguage", "Language"},
    {"sdxBarSubItemSettings", "Settings"},
    {"sdxBarSubItemToolBar", "Toolbars"},
    {"sdxBarSubItemUpdates", "Updates"},
    {"sdxBarSubItemWindows", "Windows"},
    {"sdxBarWorkDate", "Working date"},
    {"ssdxPanelTextStr", "Drag a column header here to group by that column"},
    // main window start-up and messages
    {"sMainApplicationCloseQuestion", "Close application?"},
    {"sMainCurrencyCourses", "Currency Exchange Rates"},
    {"sMainCurrencyCoursesHint", "Date of currency exchange rates"},
    {"sMainError", "Error"},
    {"sMainLoadingApplicationName", "Korvel"},
    {"sMainLoadingCheckFR", "Check fiscal registrator"},
    {"sMainLoadingCheckFRConnect", "Connected fiscal registrator №"},
    {"sMainLoadingCheckFRNotrespond", "Fiscal registrator not respond!"},
    {"sMainLoadingCheckUrl", "Checking"},
    {"sMainLoadingCheckUrlError", "unavailable"},
    {"sMainLoadingFRNotConnected", "Fiscal registrator not connected"},
    {"sMainLoadingIndividualSettings", "Loading individual settings"},
    {"sMainLoadingProgress", "is loading"},
    {"sMainLoadingStartUpdates", "Starting procedures"},
    {"sMainQuestion", "Question"},
    {"sMainWarning", "Warning"},
    // document operations
    {"sFlowDocCloseDoc", "Close document"},
    {"sFlowDocErrorCloseDoc", "An error occurred closing document"},
    {"sFlowDocErrorDeleteClosedDoc", "An error occurred deleting closed document"},
    {"sFlowDocErrorOpenDoc", "An error occurred opening document"},
    {"sFlowDocLog", "Show log"},
    {"sFlowDocLogPrint", "Show print log"},
    {"sFlowDocNoRightsForOperation", "Insufficient rights"},
    {"sFlowDocOpenDoc", "Open document"},
    {"sFlowDocPrintDoc", "Print document"},
    // messages of the base forms
    {"sMs_Add_List_Enter_NewName_Question", "Enter new name"},
    {"sMs_Add_List_New_Name_Question", "Enter tab's name"},
    {"sMs_Add_List_Question", "Add tab"},
    {"sMs_Add_List_Rename_Question", "Rename"},
    {"sMs_Continue", "Continue?"},
    {"sMs_Date_Close_Fail", "The date of close period less then the date of close operations"},
    {"sMs_Del_List_Question", "Delete tab?"},
    {"sMs_Del_Question", "Delete record(s)?"},
    {"sMs_Doc_Non_Fill", "Report's header is incorrect"},
    {"sMs_Error_Create_Dir", "Cannot create the directory "},
    {"sMs_Error_Inaccessible", " inaccessible"},
    {"sMs_Error_Report_For_Admin", "The report is only for admin"},
    {"sMs_Error_Report_For_Use", "The report is for use by"},
    {"sMs_Error_Report_For_User", "Report for user"},
    {"sMs_Error_Save", "Save error"},
    {"sMs_Export_Only_Selected", "Export only selected records?"},
    {"sMs_Form_Base_No_Right_Add_Record", "No permissions for insert"},
    {"sMs_Form_Base_No_Right_Delete_Record", "No permissions for delete"},
    {"sMs_Form_Base_No_Right_Edit_Record", "No permissions for edit"},
    {"sMs_Form_base_Tree_Not_Found_By_Tree", "Dictionary is inaccessible n."},
    {"sMs_List", "Tab "},
    {"sMs_Message", "Message"},
    {"sMs_Period_Fail", "Date intersect with current"},
    {"sMs_Question", "Question"},
    {"sMs_Recod_Deleted", "Record is deleted by other user"},
    {"sMs_Recod_Locked", "Record is locked by other user"},
    {"sMs_Recod_Modified", "Record is modified by other user"},
    {"sMs_Save_Changes_Question", "Save changes?"},
    {"sMs_Warning", "Warning"},
    // other base-form texts
    {"sDBGridCondition", "Condition"},
    {"sDBGridFlowProcessName", "Process"},
    {"sDBGridNum", "Num"},
    {"sDBGridProcessStatusName", "St."},
    {"sEnterTemplateHint", "Enter a template"},
    {"sExport_Filter", "File Microsoft Excel|*.xls|File HTML|*.htm;*.html|Text file|*.txt|FileXML|*.xml"},
    {"sfmAddCaption", " [insert]"},
    {"sfmCopyCaption", " [copy]"},
    {"sfmEditCaption", " [edit]"},
    {"sfmViewCaption", " [view]"},
    {"sLike1", "Like"},
    {"sMessChangeCondition", "Condition change"},
    {"sMessChangeConditionDenied", "Condition change is forbidden"},
    {"sMessDiffrentStatus", "Different statuses"},
    {"sMessNoLog", "No log is kept for this process"},
    {"smiExport", "Export"},
    {"smiImport", "Import"},
    {"smiTreeDelete", "Delete node"},
    {"sqrbConditionCaption", "Condition"},
    {"sqrbConditionHint", "Change condition"},
    {"sqrbDetailCaption", "Details"},
    {"sqrbDetailHint", "Show/Hide details"},
    {"sOpen_File_Question", "Open file?"},
    {"sSave_Dialog_Title", "Save as"},
    {"sxIEView", "Web view"},
};

// Ties a global message variable to the named text it is translated from. The pointer owns
// nothing: it refers to a variable of static storage, so it stays valid as long as the program
// runs.
struct MessageText
{
    QString *variable;
    const char *name;
};

} // namespace

// Each variable starts with its Russian text.
#define RU(text) QStringLiteral(text)
// These initial values are the only Russian source for the messages: LocalizeMessageTexts copies
// them on its first call, so code must not assign to the variables before that. Leading and
// trailing blanks, as in "Лист " or " [копирование]", belong to the text. sExport_Filter holds
// pairs of description and mask separated by "|"; its four formats stand in the same order as in
// the English default, and a translation should keep that order.
QString sMs_Warning = RU("Предупреждение"), sMs_Message = RU("Сообщение"), sMs_Continue = RU("Продолжить?"),
        sMs_Question = RU("Вопрос"), sMs_Save_Changes_Question = RU("Сохранить изменения?"),
        sMs_Error_Save = RU("Ошибка при сохранении"),
        sMs_Form_base_Tree_Not_Found_By_Tree = RU("Не доступен справочник № "),
        sMs_Form_Base_No_Right_Add_Record = RU("Нет прав на добавление записи"),
        sMs_Form_Base_No_Right_Edit_Record = RU("Нет прав на редактирование записи"),
        sMs_Form_Base_No_Right_Delete_Record = RU("Нет прав на удаление записи"),
        sMs_Doc_Non_Fill = RU("Заголовок документа заполнен некорректно"),
        sMs_Period_Fail = RU("Период пересекается с уже существующим!"),
        sMs_Date_Close_Fail = RU("Дата конца периода меньше даты закрытия операций в базе!"),
        sMs_Del_Question = RU("Удалить запис(и)ь?"), sMs_List = RU("Лист "), sMs_Del_List_Question = RU("Удалить лист?"),
        sMs_Add_List_Question = RU("Добавить лист"), sMs_Add_List_New_Name_Question = RU("Введите название листа"),
        sMs_Add_List_Rename_Question = RU("Переименовать"),
        sMs_Add_List_Enter_NewName_Question = RU("Введите новое название"),
        sMs_Recod_Locked = RU("Запись заблокирована другим пользователем"),
        sMs_Recod_Deleted = RU("Запись удалена другим пользователем"),
        sMs_Recod_Modified = RU("Запись изменена другим пользователем"),
        sMs_Error_Create_Dir = RU("Невозможно создать директорию "),
        sMs_Error_Report_For_Admin = RU("Отчет доступен только администратору"),
        sMs_Error_Report_For_User = RU("Отчет для пользователя "), sMs_Error_Inaccessible = RU(" не доступен"),
        sMs_Export_Only_Selected = RU("Экспортировать только выделенные записи ?"),
        sSave_Dialog_Title = RU("Сохранить как"), sOpen_File_Question = RU("Открыть файл ?"),
        ssdxPanelTextStr = RU("Переместите заголовок колонки сюда для группировки по этой колонке"),
        sfmCopyCaption = RU(" [копирование]"), sfmAddCaption = RU(" [добавление]"),
        sfmEditCaption = RU(" [изменение]"), sfmViewCaption = RU(" [просмотр]"),
        sExport_Filter = RU("Файл Microsoft Excel|*.xls|Файл HTML|*.htm;*.html|Текстовый файл|*.txt|Файл XML|*.xml");

// Here the variables and the named texts are called differently, so only messageTexts connects
// them: MsgAttention, for one, takes its text from "sMainWarning" and reads "Внимание" in Russian
// but "Warning" by the English default. A variable added here or above also needs a row in that
// table, or it stays Russian after every language switch.
QString MsgAttention = RU("Внимание"), MsgLoading = RU("Загружается"), MsgChecking = RU("Проверка"),
        MsgUnavailable = RU("недоступен"), MsgLoadingPersonalSettings = RU("Загрузка личных настроек"),
        MsgCheckingFiscalRegister = RU("Проверка подключения ФР"), MsgFiscalRegisterConnected = RU("Подключен ФР №"),
        MsgFiscalRegisterNotConnected = RU("Фр не подключен"),
        MsgNoAnswerFromPrintServer = RU("Нет ответа от сервера печати!"),
        MsgStartingTimerProcedures = RU("Запуск процедур таймера"), MsgExchangeRates = RU("Курсы валют:"),
        MsgLoadedRatesDate = RU("Дата загруженных курсов валют"), MsgExitQuestion = RU("Выйти из программы?"),
        MsgQuestion = RU("Вопрос"), MsgNoRight = RU("Нет прав на операцию"),
        MsgCloseDocumentFailed = RU("Ошибка при попытке завершить работу с документом"),
        MsgReopenDocumentFailed = RU("Ошибка при попытке возобновить работу с документом"),
        MsgClosedDocumentNotDeleted = RU("Документ закрыт. Удаление документа невозможно."), MsgError = RU("Ошибка"),
        MsgNoProcessLog = RU("По данной б/о лог не ведется"), MsgDifferentStatuses = RU("Разные статусы"),
        MsgConditionChange = RU("Изменение состояния"),
        MsgConditionChangeForbidden = RU("Изменение состояния запрещено");
#undef RU

namespace {

// Every message variable with the named text it is translated from, in the
// order the language switch re-assigns them.
const MessageText messageTexts[] = {
    {&MsgAttention, "sMainWarning"},
    {&MsgLoading, "sMainLoadingProgress"},
    {&MsgUnavailable, "sMainLoadingCheckUrlError"},
    {&MsgLoadingPersonalSettings, "sMainLoadingIndividualSettings"},
    {&MsgCheckingFiscalRegister, "sMainLoadingCheckFR"},
    {&MsgNoAnswerFromPrintServer, "sMainLoadingCheckFRNotrespond"},
    {&MsgFiscalRegisterConnected, "sMainLoadingCheckFRConnect"},
    {&MsgFiscalRegisterNotConnected, "sMainLoadingFRNotConnected"},
    {&MsgStartingTimerProcedures, "sMainLoadingStartUpdates"},
    {&MsgExchangeRates, "sMainCurrencyCourses"},
    {&MsgLoadedRatesDate, "sMainCurrencyCoursesHint"},
    {&MsgExitQuestion, "sMainApplicationCloseQuestion"},
    {&MsgQuestion, "sMainQuestion"},
    {&sMs_Warning, "sMs_Warning"},
    {&sMs_Message, "sMs_Message"},
    {&sMs_Continue, "sMs_Continue"},
    {&sMs_Question, "sMs_Question"},
    {&sMs_Save_Changes_Question, "sMs_Save_Changes_Question"},
    {&sMs_Error_Save, "sMs_Error_Save"},
    {&sMs_Form_base_Tree_Not_Found_By_Tree, "sMs_Form_base_Tree_Not_Found_By_Tree"},
    {&sMs_Form_Base_No_Right_Add_Record, "sMs_Form_Base_No_Right_Add_Record"},
    {&sMs_Form_Base_No_Right_Edit_Record, "sMs_Form_Base_No_Right_Edit_Record"},
    {&sMs_Form_Base_No_Right_Delete_Record, "sMs_Form_Base_No_Right_Delete_Record"},
    {&sMs_Doc_Non_Fill, "sMs_Doc_Non_Fill"},
    {&sMs_Period_Fail, "sMs_Period_Fail"},
    {&sMs_Date_Close_Fail, "sMs_Date_Close_Fail"},
    {&sMs_Del_Question, "sMs_Del_Question"},
    {&sfmCopyCaption, "sfmCopyCaption"},
    {&sfmAddCaption, "sfmAddCaption"},
    {&sfmEditCaption, "sfmEditCaption"},
    {&sfmViewCaption, "sfmViewCaption"},
    {&sMs_List, "sMs_List"},
    {&sMs_Del_List_Question, "sMs_Del_List_Question"},
    {&sMs_Add_List_Question, "sMs_Add_List_Question"},
    {&sMs_Add_List_New_Name_Question, "sMs_Add_List_New_Name_Question"},
    {&sMs_Add_List_Rename_Question, "sMs_Add_List_Rename_Question"},
    {&sMs_Add_List_Enter_NewName_Question, "sMs_Add_List_Enter_NewName_Question"},
    {&sMs_Recod_Locked, "sMs_Recod_Locked"},
    {&sMs_Recod_Deleted, "sMs_Recod_Deleted"},
    {&sMs_Recod_Modified, "sMs_Recod_Modified"},
    {&sMs_Error_Create_Dir, "sMs_Error_Create_Dir"},
    {&sMs_Error_Report_For_Admin, "sMs_Error_Report_For_Admin"},
    {&sMs_Error_Report_For_User, "sMs_Error_Report_For_User"},
    {&sMs_Error_Inaccessible, "sMs_Error_Inaccessible"},
    {&sMs_Export_Only_Selected, "sMs_Export_Only_Selected"},
    {&sExport_Filter, "sExport_Filter"},
    {&sSave_Dialog_Title, "sSave_Dialog_Title"},
    {&sOpen_File_Question, "sOpen_File_Question"},
    {&ssdxPanelTextStr, "ssdxPanelTextStr"},
    // the start-up's check text and the document journals' messages
    {&MsgChecking, "sMainLoadingCheckUrl"},
    {&MsgNoRight, "sFlowDocNoRightsForOperation"},
    {&MsgCloseDocumentFailed, "sFlowDocErrorCloseDoc"},
    {&MsgReopenDocumentFailed, "sFlowDocErrorOpenDoc"},
    {&MsgClosedDocumentNotDeleted, "sFlowDocErrorDeleteClosedDoc"},
    {&MsgError, "sMainError"},
    {&MsgNoProcessLog, "sMessNoLog"},
    {&MsgDifferentStatuses, "sMessDiffrentStatus"},
    {&MsgConditionChange, "sMessChangeCondition"},
    {&MsgConditionChangeForbidden, "sMessChangeConditionDenied"},
};

// The shared state behind all lookups in this file. Products are the source data, defaults are
// derived from them, and the translation is loaded independently, so registering or removing a
// product leaves the loaded translation as it is.
struct Repository
{
    // Kept sorted by product name, which settles clashes: when two products define the same text
    // name, the one whose product name sorts later wins, whatever the order of registration. A
    // product called "Reports" would thus override a text of "Custom Resource Strings".
    QMap<QString, TResourceStrings> products;
    // The merged view of products, from text name to English text. It must be rebuilt after every
    // change to products, because lookups read only this table and not the products themselves.
    QHash<QString, QString> defaults;
    // The texts of the loaded language section, by name and with regard to case. It may hold names
    // that no product has registered, and it is empty when no language file could be read.
    QHash<QString, QString> translation;
    // The language file set by the caller; empty stands for the default file beside the program.
    QString fileName;
};

// Builds the merged table again from nothing instead of patching it. When a product that had
// overridden a name is removed, the text of the other product must come back, and only a full pass
// over the remaining products brings that about. Within one product a repeated name takes its last
// text.
void rebuildDefaults(Repository &r)
{
    r.defaults.clear();
    for (const TResourceStrings &strings : std::as_const(r.products)) {
        for (const auto &[name, text] : strings)
            r.defaults.insert(name, text);
    }
}

// Builds the repository on first use, so a module can register its texts without a separate
// start-up call. The program's own texts are already in place when the first caller gets the
// reference.
Repository &repository()
{
    static Repository r = [] {
        Repository made;
        TResourceStrings own;
        // Names are plain ASCII, but the texts need UTF-8: the default of
        // "sMainLoadingCheckFRConnect" contains "№", which Latin-1 decoding would turn into three
        // wrong characters.
        for (const auto &pair : ownStrings)
            own.append({QString::fromLatin1(pair[0]), QString::fromUtf8(pair[1])});
        // Appended after the table above, so on an equal name the text from TicketResourceStrings
        // replaces the one listed here.
        own.append(TicketResourceStrings());
        made.products.insert(CustomResourceStrings, own);
        // Works on the local object. Calling repository() at this point would enter the
        // initialisation of the same static again, which C++ leaves undefined.
        rebuildDefaults(made);
        return made;
    }();
    return r;
}

} // namespace

// Replaces the whole earlier list of the same product; the two lists are not merged. A translation
// already loaded applies to the new names at once, because lookups go by name. The message
// variables, however, keep their values until LocalizeMessageTexts runs again.
void RegisterResourceStrings(const QString &product, const TResourceStrings &strings)
{
    Repository &r = repository();
    r.products.insert(product, strings);
    rebuildDefaults(r);
}

// An unknown product changes nothing. Only the defaults go: a name of the removed product that the
// loaded language file translates is still found by GetResString.
void UnregisterResourceStrings(const QString &product)
{
    Repository &r = repository();
    r.products.remove(product);
    rebuildDefaults(r);
}

// Falls back from the translation to the English default, and to a null string for a name that
// neither table knows. InterfaceLocale plays no part: without a translation "saCopy" gives "Copy"
// even under 1049, whereas the message variables have built-in Russian texts to return to.
QString GetResString(const QString &name)
{
    QString translated;
    if (FindTranslation(name, translated))
        return translated;
    return repository().defaults.value(name);
}

// Reports whether the language file has the name, without falling back to the defaults. On false,
// text is left as the caller passed it. An entry with an empty value counts as found, so a line
// "saCopy=" blanks that text and does not bring back "Copy".
bool FindTranslation(const QString &name, QString &text)
{
    const Repository &r = repository();
    const auto translated = r.translation.constFind(name);
    if (translated == r.translation.constEnd())
        return false;
    text = *translated;
    return true;
}

// Works out the path on every call, so a name set later is honoured at once. The default path
// needs the application object, from which Qt takes the program's folder.
QString LangResourceFileName()
{
    const QString &set = repository().fileName;
    if (!set.isEmpty())
        return set;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/LangResource.ini");
}

// Only stores the name; nothing is read until the next load, normally through
// SetInterfaceLanguage. An empty name returns to the default file.
void SetLangResourceFileName(const QString &fileName)
{
    repository().fileName = fileName;
}

// Looks only at whether the path exists. A file that is there but cannot be opened passes this
// test and then makes LoadLangResource return false.
bool LangResourceExists()
{
    return QFileInfo::exists(LangResourceFileName());
}

// Affects lookups by name at once, while the message variables keep their translated texts until
// LocalizeMessageTexts is called.
void ClearLangResource()
{
    repository().translation.clear();
}

// Replaces the translation with the section named by the decimal locale, "[1049]" for Russian.
// True means only that the file was opened: with no such section the translation is simply empty
// and the defaults apply. The text is decoded as UTF-8 alone, without the Windows-1251 retry of
// ReadIniString. InterfaceLocale and the message variables are not touched, so a direct caller has
// to see to those itself.
bool LoadLangResource(const QString &fileName, int locale)
{
    Repository &r = repository();
    // Cleared before the file is opened, so that a failed load leaves no texts of the previous
    // language behind.
    r.translation.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    // The pair is taken by copy because value is rewritten below.
    for (auto [name, value] : IniSectionValues(text, QString::number(locale), Qt::CaseSensitive)) {
        // Quotes keep leading and trailing blanks of a text.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // A name that occurs twice in the section takes its last value, unlike ReadIniString,
        // which returns the first match.
        r.translation.insert(name, value);
    }
    return true;
}

// Rewrites every variable of messageTexts from the loaded translation and InterfaceLocale, so both
// must be set before the call. With 1033 and no language file MsgAttention becomes "Warning"; a
// later call with 1049 makes it "Внимание" again. Code that has copied a variable, for example
// into a caption, keeps the old language until it reads the variable anew.
void LocalizeMessageTexts()
{
    const Repository &r = repository();
    // The variables hold their Russian texts until the first localisation.
    static const QList<QString> russian = [] {
        QList<QString> texts;
        for (const MessageText &m : messageTexts)
            texts.append(*m.variable);
        return texts;
    }();
    int index = 0;
    for (const MessageText &m : messageTexts) {
        // The list was filled by walking the same table, so position n here belongs to row n
        // there; index must advance on every row, including those that end up using a translation
        // or a default.
        const QString &russianText = russian.at(index++);
        const QString name = QString::fromLatin1(m.name);
        const auto translated = r.translation.constFind(name);
        // The file's text comes first in every language, Russian included; the built-in Russian
        // text and the English default serve only names the file lacks. Comparing with constEnd
        // keeps an empty translation distinct from a missing one.
        if (translated != r.translation.constEnd())
            *m.variable = *translated;
        else if (InterfaceLocale == 1049)
            *m.variable = russianText;
        else
            *m.variable = r.defaults.value(name);
    }
}

namespace {

// Qt's own texts (the buttons of every question, the print preview, the print
// and file dialogs) follow the interface language: Russian from the
// translations installed with Qt, English as Qt has them built in.
QList<QPointer<QTranslator>> &qtTranslators()
{
    // The translators are children of the application object, which deletes them when it is
    // destroyed. QPointer turns null in that case, so the next switch does not delete them a
    // second time.
    static QList<QPointer<QTranslator>> translators;
    return translators;
}

// Takes out the translators of the previous language before installing those of the new one.
// Without an application object there is nothing to install into, and the call leaves everything
// as it is.
void loadQtTranslations(int locale)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // Removing the old ones first keeps repeated switches to Russian from piling up catalogues,
    // and keeps Russian buttons from staying on after a switch to English.
    for (const QPointer<QTranslator> &translator : std::as_const(qtTranslators())) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator.data();
        }
    }
    qtTranslators().clear();
    if (locale != 1049)
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Each catalogue is tried by itself, with the name and the language joined by "_", as in
    // "qtbase_ru". One that is not installed is skipped, its texts stay English, and the other can
    // still load.
    for (const char *catalog : {"qtbase", "qtwebengine"}) {
        auto *translator = new QTranslator(application);
        if (translator->load(QLocale(QLocale::Russian), QLatin1String(catalog), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            qtTranslators().append(translator);
        } else {
            // A translator that failed to load is freed right away; otherwise it would stay as an
            // unused child of the application until exit, one more for each switch.
            delete translator;
        }
    }
}

} // namespace

// The entry point for a language switch. It updates the lookups, Qt's own texts and the message
// variables; a text that a window fetched earlier through GetResString must be fetched again by
// that window.
void SetInterfaceLanguage(int locale)
{
    // Set first because LocalizeMessageTexts reads it to choose between the Russian and the
    // English fallback.
    InterfaceLocale = locale;
    loadQtTranslations(locale);
    // The result of the load can be ignored: on failure the translation is already empty, the same
    // state that ClearLangResource gives when there is no file.
    if (LangResourceExists())
        LoadLangResource(LangResourceFileName(), locale);
    else
        ClearLangResource();
    // Must come last, since it copies texts out of the translation that was just loaded or
    // cleared; run earlier, it would leave the variables in the previous language.
    LocalizeMessageTexts();
}
