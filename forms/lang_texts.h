#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Interface language number; 1049 (Russian) unless the settings say otherwise.
extern int InterfaceLocale;

// Named texts: a name (the key of the translation file) with its English
// default. Groups of names are registered under a product name for the whole run.
using TResourceStrings = QList<QPair<QString, QString>>;
void RegisterResourceStrings(const QString &product, const TResourceStrings &strings);
void UnregisterResourceStrings(const QString &product);
// The translated text of a name, else its English default (empty for an unknown name).
QString GetResString(const QString &name);

// The translation of a name when the loaded translation file has one.
bool FindTranslation(const QString &name, QString &text);

// The translation file beside the program ("LangResource.ini"); tests point it elsewhere.
QString LangResourceFileName();
void SetLangResourceFileName(const QString &fileName);
bool LangResourceExists();

// Loads the translation of one locale from a file of sections named by locale
// number ("[1033]") with "name=text" lines (UTF-8). A missing file or section
// clears the translation. Returns false when the file could not be read.
bool LoadLangResource(const QString &fileName, int locale);
void ClearLangResource();

// Switches the interface language: loads the translation when the file is
// present and sets every message variable from its named text (the Russian
// default for locale 1049 without a translation, the English one otherwise).
// Qt's own texts go along: Russian for 1049 (from Qt's installed translations,
// when present), Qt's English otherwise.
void SetInterfaceLanguage(int locale);
void LocalizeMessageTexts();

// Product of the program's own named texts.
extern const QString CustomResourceStrings;

// Message variables of the base forms.
extern QString sMs_Warning, sMs_Message, sMs_Continue, sMs_Question, sMs_Save_Changes_Question, sMs_Error_Save,
    sMs_Form_base_Tree_Not_Found_By_Tree, sMs_Form_Base_No_Right_Add_Record, sMs_Form_Base_No_Right_Edit_Record,
    sMs_Form_Base_No_Right_Delete_Record, sMs_Doc_Non_Fill, sMs_Period_Fail, sMs_Date_Close_Fail, sMs_Del_Question,
    sMs_List, sMs_Del_List_Question, sMs_Add_List_Question, sMs_Add_List_New_Name_Question,
    sMs_Add_List_Rename_Question, sMs_Add_List_Enter_NewName_Question, sMs_Recod_Locked, sMs_Recod_Deleted,
    sMs_Recod_Modified, sMs_Error_Create_Dir, sMs_Error_Report_For_Admin, sMs_Error_Report_For_User,
    sMs_Error_Inaccessible, sMs_Export_Only_Selected, sSave_Dialog_Title, sOpen_File_Question, ssdxPanelTextStr,
    sfmCopyCaption, sfmAddCaption, sfmEditCaption, sfmViewCaption, sExport_Filter;

// Message texts of the main window and the document journals.
extern QString MsgAttention, MsgLoading, MsgChecking, MsgUnavailable, MsgLoadingPersonalSettings,
    MsgCheckingFiscalRegister, MsgFiscalRegisterConnected, MsgFiscalRegisterNotConnected, MsgNoAnswerFromPrintServer,
    MsgStartingTimerProcedures, MsgExchangeRates, MsgLoadedRatesDate, MsgExitQuestion, MsgQuestion, MsgNoRight,
    MsgCloseDocumentFailed, MsgReopenDocumentFailed, MsgClosedDocumentNotDeleted, MsgError, MsgNoProcessLog,
    MsgDifferentStatuses, MsgConditionChange, MsgConditionChangeForbidden;
