#pragma once

#include "fw_services.h"

// Report definitions, report and filter parameters, constants definitions and
// the reference-book catalogue: small tab-separated text files of the reports
// folder ("Reports.list", "Nsi.list", "Const.list", the ".filter" files of the
// list forms), one text-file object per line.

#include "txt/fw_pd_txt.h"

#include <functional>

class TDMSession;

// A pick value owned by its object and created on first use.
TPickObject *OwnedPick(TFWObject *owner, TPickObject *&slot, const QStringList &names);

// Names of the pick lists, by index.
QStringList TypeSessionNames();
// The sixteen kinds of a report or filter parameter.
QStringList TypeObjectNames();
QStringList InfoNumNames();

// Kinds of a parameter (TypeObject index).
enum TReportParamKind {
    rpString = 0, rpNumber = 1, rpReference = 2, rpDate = 3, rpTime = 4, rpCheck = 5, rpEnum = 6,
    rpReferenceMulti = 7, rpURL = 8, rpReferenceDropDown = 9, rpHyperlink = 10, rpFile = 11, rpCategory = 12,
    rpLookup = 13, rpCalculator = 14, rpMask = 15
};

// One report definition: a line of "Reports.list".
class TpdReportInfo : public TpdObjectTxt
{
    Q_GADGET
    FW_PD_CLASS(TpdReportInfo, TpdObjectTxt)
    Q_PROPERTY(QString FormName READ FormName WRITE SetFormName)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int IsGrid READ IsGrid WRITE SetIsGrid)
    Q_PROPERTY(int IsReport READ IsReport WRITE SetIsReport)
    Q_PROPERTY(QString PDClass READ PDClass WRITE SetPDClass)
    Q_PROPERTY(QString FolderName READ FolderName WRITE SetFolderName)
    Q_PROPERTY(int IsWeb READ IsWeb WRITE SetIsWeb)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString FrfPath READ FrfPath WRITE SetFrfPath)
    Q_PROPERTY(int IsBin READ IsBin WRITE SetIsBin)
    Q_PROPERTY(int IsPivotGrid READ IsPivotGrid WRITE SetIsPivotGrid)
    Q_PROPERTY(int IsChart READ IsChart WRITE SetIsChart)
    Q_PROPERTY(TPickObject *TypeSession READ TypeSession)
    Q_PROPERTY(int IsCanEdit READ IsCanEdit WRITE SetIsCanEdit)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
    Q_PROPERTY(QString FormSettings READ FormSettings WRITE SetFormSettings)
    Q_PROPERTY(int IsDbf READ IsDbf WRITE SetIsDbf)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.11$"); }
    static QString GetClassCaption() { return QStringLiteral("Настройка отчета."); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

#define FW_TXT_TEXT(Name)                                                                          \
    QString Name() const { return m_##Name; }                                                      \
    void Set##Name(const QString &value) { SetStringValue(m_##Name, value); }
#define FW_TXT_INT(Name)                                                                           \
    int Name() const { return m_##Name; }                                                          \
    void Set##Name(int value) { SetIntegerValue(m_##Name, value); }
    FW_TXT_TEXT(FormName)
    FW_TXT_TEXT(Name)
    FW_TXT_TEXT(Info)
    FW_TXT_INT(IsGrid)
    FW_TXT_INT(IsReport)
    FW_TXT_TEXT(PDClass)
    FW_TXT_TEXT(FolderName)
    FW_TXT_INT(IsWeb)
    FW_TXT_TEXT(Kod)
    FW_TXT_TEXT(FrfPath)
    FW_TXT_INT(IsBin)
    FW_TXT_INT(IsPivotGrid)
    FW_TXT_INT(IsChart)
    FW_TXT_INT(IsCanEdit)
    FW_TXT_TEXT(Version)
    FW_TXT_TEXT(FormSettings)
    FW_TXT_INT(IsDbf)
    TPickObject *TypeSession() { return OwnedPick(this, m_TypeSession, TypeSessionNames()); }
    int TypeSessionIndex() const { return m_TypeSession ? m_TypeSession->ValueIndex() : 0; }

protected:
    TpdReportInfo() = default;

private:
    QString m_FormName, m_Name, m_Info, m_PDClass, m_FolderName, m_Kod, m_FrfPath, m_Version, m_FormSettings;
    int m_IsGrid = 0, m_IsReport = 0, m_IsWeb = 0, m_IsBin = 0, m_IsPivotGrid = 0, m_IsChart = 0, m_IsCanEdit = 0,
        m_IsDbf = 0;
    TPickObject *m_TypeSession = nullptr;
};

class TpdReportInfoList : public TpdListTxt
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportInfoList, TpdListTxt)

public:
    static TpdReportInfoList *CreateFromFile(TFWObject *parent, const QString &fileName)
    {
        return TpdListTxt::CreateFromFile<TpdReportInfoList>(parent, &TpdReportInfo::Class(), TObjectID(), fileName);
    }
    TpdReportInfo *GetFirstReportInfo() { return static_cast<TpdReportInfo *>(GetCurrent()); }
    TpdReportInfo *GetReportInfo(int index) { return static_cast<TpdReportInfo *>(GetItem(index)); }
    // The definition opened from a task-tree node: the line whose identifier
    // is the negative of the node's number.
    TpdReportInfo *FindByTreeNum(int treeNum);
    // The definition opened by code: the line whose Kod, else whose FormName,
    // equals the code.
    TpdReportInfo *FindByCode(const QString &code);

protected:
    TpdReportInfoList() = default;
};

// One entry of the reference-book catalogue "Nsi.list".
class TpdNsiInfo : public TpdObjectTxt
{
    Q_GADGET
    FW_PD_CLASS(TpdNsiInfo, TpdObjectTxt)
    Q_PROPERTY(QString FilterName READ FilterName WRITE SetFilterName)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int TreeNum READ TreeNum WRITE SetTreeNum)
    Q_PROPERTY(QString Settings READ Settings WRITE SetSettings)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Настройка базоых справочников."); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

    FW_TXT_TEXT(FilterName)
    FW_TXT_TEXT(Name)
    FW_TXT_TEXT(Info)
    FW_TXT_INT(TreeNum)
    FW_TXT_TEXT(Settings)

protected:
    TpdNsiInfo() = default;

private:
    QString m_FilterName, m_Name, m_Info, m_Settings;
    int m_TreeNum = 0;
};

class TpdNsiInfoList : public TpdListTxt
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdNsiInfoList, TpdListTxt)

public:
    static TpdNsiInfoList *CreateFromFile(TFWObject *parent, const QString &fileName)
    {
        return TpdListTxt::CreateFromFile<TpdNsiInfoList>(parent, &TpdNsiInfo::Class(), TObjectID(), fileName);
    }
    TpdNsiInfo *GetNsiInfo(int index) { return static_cast<TpdNsiInfo *>(GetItem(index)); }

protected:
    TpdNsiInfoList() = default;
};

// One parameter: its kind, identifier, caption, hint, kind-specific setting,
// whether it must be filled and its condition template.
class TpdReportInfoBase : public TpdObjectTxt
{
    Q_GADGET
    FW_PD_CLASS(TpdReportInfoBase, TpdObjectTxt)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(QString NameEng READ NameEng WRITE SetNameEng)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString Setting READ Setting WRITE SetSetting)
    Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Параметры колонок."); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

    // Choosing another kind by name while editing discards the old setting.
    TPickObject *TypeObject();
    int TypeObjectIndex() const { return m_TypeObject ? m_TypeObject->ValueIndex() : 0; }
    void TypeObjectNameChanged();

    FW_TXT_TEXT(NameEng)
    FW_TXT_TEXT(Name)
    FW_TXT_TEXT(Info)
    FW_TXT_TEXT(Setting)
    FW_TXT_TEXT(Filter)
    bool NotNull() const { return m_NotNull; }
    void SetNotNull(bool value) { SetBooleanValue(m_NotNull, value); }

protected:
    TpdReportInfoBase() = default;

private:
    TPickObject *m_TypeObject = nullptr;
    QString m_NameEng, m_Name, m_Info, m_Setting, m_Filter;
    bool m_NotNull = false;
};

class TpdReportInfoBaseList : public TpdListTxt
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportInfoBaseList, TpdListTxt)

public:
    TpdReportInfoBase *GetFirstReportInfoBase() { return static_cast<TpdReportInfoBase *>(GetCurrent()); }
    TpdReportInfoBase *GetReportInfoBase(int index) { return static_cast<TpdReportInfoBase *>(GetItem(index)); }

protected:
    TpdReportInfoBaseList() = default;
};

// A parameter with its placement: the row of every filter and report-parameter file.
class TpdReportInfoLine : public TpdReportInfoBase
{
    Q_GADGET
    FW_PD_CLASS(TpdReportInfoLine, TpdReportInfoBase)
    Q_PROPERTY(TPickObject *InfoNum READ InfoNum)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int LeftLabel READ LeftLabel WRITE SetLeftLabel)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int IconIndex READ IconIndex WRITE SetIconIndex)
    Q_PROPERTY(QString EditParams READ EditParams WRITE SetEditParams)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Параметры отчета."); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

    TPickObject *InfoNum() { return OwnedPick(this, m_InfoNum, InfoNumNames()); }
    int InfoNumIndex() const { return m_InfoNum ? m_InfoNum->ValueIndex() : 0; }
    FW_TXT_INT(Left)
    FW_TXT_INT(Top)
    FW_TXT_INT(LeftLabel)
    FW_TXT_INT(Width)
    FW_TXT_TEXT(Hint)
    FW_TXT_INT(IconIndex)
    FW_TXT_TEXT(EditParams)

protected:
    TpdReportInfoLine() = default;

private:
    TPickObject *m_InfoNum = nullptr;
    int m_Left = 0, m_Top = 0, m_LeftLabel = 0, m_Width = 0, m_IconIndex = -1;
    QString m_Hint, m_EditParams;
};

class TpdReportInfoLineList : public TpdReportInfoBaseList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportInfoLineList, TpdReportInfoBaseList)

public:
    static TpdReportInfoLineList *CreateFromFile(TFWObject *parent, const QString &fileName)
    {
        return TpdListTxt::CreateFromFile<TpdReportInfoLineList>(parent, &TpdReportInfoLine::Class(), TObjectID(),
                                                                 fileName);
    }
    TpdReportInfoLine *GetReportInfoLine(int index) { return static_cast<TpdReportInfoLine *>(GetItem(index)); }

protected:
    TpdReportInfoLineList() = default;
};

// The definition of one system constant as the constants editors show it.
class TpdReportInfoConst : public TpdReportInfoBase
{
    Q_GADGET
    FW_PD_CLASS(TpdReportInfoConst, TpdReportInfoBase)
    Q_PROPERTY(int IsGlobal READ IsGlobal WRITE SetIsGlobal)
    Q_PROPERTY(QString Task READ Task WRITE SetTask)
    Q_PROPERTY(int EncodeType READ EncodeType WRITE SetEncodeType)
    Q_PROPERTY(double Weight READ Weight WRITE SetWeight)
    Q_PROPERTY(bool InMainForm READ InMainForm WRITE SetInMainForm)
    Q_PROPERTY(bool Imported READ Imported WRITE SetImported)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Параметры констант."); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

    FW_TXT_INT(IsGlobal)
    FW_TXT_TEXT(Task)
    FW_TXT_INT(EncodeType)
    double Weight() const { return m_Weight; }
    void SetWeight(double value) { SetFloatValue(m_Weight, value); }
    bool InMainForm() const { return m_InMainForm; }
    void SetInMainForm(bool value) { SetBooleanValue(m_InMainForm, value); }
    bool Imported() const { return m_Imported; }
    void SetImported(bool value) { SetBooleanValue(m_Imported, value); }

protected:
    TpdReportInfoConst() = default;

private:
    int m_IsGlobal = 0, m_EncodeType = 0;
    QString m_Task;
    double m_Weight = 0;
    bool m_InMainForm = false, m_Imported = false;
};
#undef FW_TXT_TEXT
#undef FW_TXT_INT

class TpdReportInfoConstList : public TpdReportInfoBaseList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportInfoConstList, TpdReportInfoBaseList)

public:
    static TpdReportInfoConstList *CreateFromFile(TFWObject *parent, const QString &fileName)
    {
        return TpdListTxt::CreateFromFile<TpdReportInfoConstList>(parent, &TpdReportInfoConst::Class(),
                                                                  TObjectID(), fileName);
    }
    TpdReportInfoConst *GetFirstReportInfoConst() { return static_cast<TpdReportInfoConst *>(GetCurrent()); }
    TpdReportInfoConst *GetReportInfoConst(int index) { return static_cast<TpdReportInfoConst *>(GetItem(index)); }

protected:
    TpdReportInfoConstList() = default;
};

// --- file names ---


// REPORTS_LIST when set; else "Reports.list" in the packed store or below the reports folder.
QString GetReportsListFileName(TDMSession *session);
QString GetNsiListFileName(TDMSession *session = nullptr);
// Reports folder, FolderName (when set), FormName, "\PrintReport.xml".
QString GetPrintReportFileName(const TpdReportInfo *info);
QString GetConstListFileName();

// The program-wide constants definitions, replaced whole by LoadConstList
// (read on MainSession); null before the first load.
TpdReportInfoConstList *ReportConstList();
void LoadConstList();
// Frees the definitions (a new log-in does this before it installs its session).
void FreeConstList();

// Registers the settings classes of this unit in the class registry.
void RegisterReportInfoClasses();

// --- "PrintReport.xml" ---

// The print settings of a report: the "org" block (written by the program)
// and the "sql" block (read only).
struct TPrintReportSettings
{
    QString Pd;
    QString Sql;       // field of the first dataset holding the client organisation
    QString Email;     // organisation parameter holding the client's e-mail
    QString TableName; // table and field where the report forms look up a mail address
    QString FieldName;
};

// A missing file gives empty settings; a file that is not well-formed raises.
TPrintReportSettings ReadPrintReportSettings(const QString &fileName);
// The settings of a document's text (fileName names it in the error).
TPrintReportSettings ParsePrintReportSettings(const QString &text, const QString &fileName);
// Replaces the file with a new document holding only the "org" block.
void SavePrintReportOrg(const QString &fileName, const TPrintReportSettings &settings);
