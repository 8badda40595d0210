#pragma once

// The blank reports whose rows come from the report definition of their
// task-tree node: the forms offer only the settings and hand them to the
// definition's scripts as typed variables (and as the SQL's parameters, so
// the scripts bind them).

#include "report/flow_base_report_pattern_int.h"

class QCheckBox;
class QLineEdit;
class TBsoReportSettings;
class TFrameBsoAkFilter;
class TFrameBsoType;
class TFrameMolFilter;
class TFrameOrgFilter;
class TFramePdrFilter;
class TqrbDBDateEdit;

// What the nine blank pattern reports share: their package, the settings
// column and variables added one by one, kept also as the SQL's parameters.
class TFormBsoPatternReport : public TFormBaseReportPatternInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoPatternReport, TFormBaseReportPatternInt)

public:
    explicit TFormBsoPatternReport(QWidget *owner = nullptr);
    ~TFormBsoPatternReport() override;

    static QString GetPackageName() { return QStringLiteral("bso_new_.bpl"); }

    TBsoReportSettings *Picks() const { return m_picks; }
    // The period's dates for the forms with a period (-1 when one is not
    // entered), else the base's.
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    // A form with a period checks it on every switch of pages; one without
    // checks nothing.
    bool PageChanging(int from, int to) override;

protected:
    // The variable in the script and as the parameter of the same name.
    void AddVariable(TScript &script, const QString &name, const QString &typeName, const QVariant &value);
    // The period group "Период" ("С", "По").
    void AddPeriod();
    // A frame's bracketed identifiers, empty when nothing is chosen.
    static QString IDList(TFrameBaseFilter *frame);
    // Marks the data stale on every text change of the editor.
    void StaleOnEdit(QLineEdit *edit);

public:
    TqrbDBDateEdit *EdDatBeg = nullptr;
    TqrbDBDateEdit *EdDatEnd = nullptr;

private:
    TBsoReportSettings *m_picks;
};

// The blank card of persons and types for a period.
class TFormBsoRepCardInt : public TFormBsoPatternReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepCardInt, TFormBsoPatternReport)

public:
    explicit TFormBsoRepCardInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10016; }
    static QString GetRevision() { return TFormBaseReportPatternInt::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // "DatBeg", "DatEnd", "Mol", "TypeBSO", and none of the standard ones.
    void AddScriptVariables(TScript &script) override;

    TFrameMolFilter *FrameMolFilter = nullptr;
    TFrameBsoType *FrameBsoType = nullptr;
};

class TFormBsoRepBuckInt : public TFormBsoRepCardInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepBuckInt, TFormBsoRepCardInt)

public:
    explicit TFormBsoRepBuckInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10017; }
    static QString GetRevision() { return TFormBsoRepCardInt::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

// The movement of blanks for a period by holders, types and airlines.
class TFormBSORepMoveInt : public TFormBsoPatternReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBSORepMoveInt, TFormBsoPatternReport)

public:
    explicit TFormBSORepMoveInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10011; }
    static QString GetRevision() { return TFormBaseReportPatternInt::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // "DatBeg", "DatEnd", "Org", "Pdr", "Mol", "TypeBSO", "KodAK",
    // "ShowDetail".
    void AddScriptVariables(TScript &script) override;

    TFramePdrFilter *FramePdrFilter = nullptr;
    TFrameOrgFilter *FrameOrgFilter1 = nullptr;
    TFrameMolFilter *FrameMolFilter = nullptr;
    TFrameBsoType *FrameBsoType = nullptr;
    TFrameBsoAkFilter *FrameBsoAkFilter = nullptr;
    QCheckBox *cbShowDetail = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TFormBSORepDiscardingInt : public TFormBSORepMoveInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBSORepDiscardingInt, TFormBSORepMoveInt)

public:
    explicit TFormBSORepDiscardingInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10012; }
    static QString GetRevision() { return TFormBSORepMoveInt::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

class TFormBSORepDiscardingTotalInt : public TFormBSORepDiscardingInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBSORepDiscardingTotalInt, TFormBSORepDiscardingInt)

public:
    explicit TFormBSORepDiscardingTotalInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10015; }
    static QString GetRevision() { return TFormBSORepDiscardingInt::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // "Добавить" and "Удалить", bound to nothing.
    QMenu *PopupMenu = nullptr;
};

// Answers node 10015 as its parent does; its definition is catalogued under
// node 10019, from which it is opened.
class TFormBSORepMoveTotalInt : public TFormBSORepDiscardingTotalInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBSORepMoveTotalInt, TFormBSORepDiscardingTotalInt)

public:
    explicit TFormBSORepMoveTotalInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10015; }
    static QString GetRevision()
    {
        return TFormBSORepDiscardingTotalInt::GetRevision() + QStringLiteral("$Revision:1.2$");
    }
};

// Node of the movement summary's own definition.
constexpr int BsoMoveTotalIntNode = 10019;

// The blanks held on a date.
class TFormBsoRepPresenceInt : public TFormBsoPatternReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepPresenceInt, TFormBsoPatternReport)

public:
    explicit TFormBsoRepPresenceInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10013; }
    static QString GetRevision() { return TFormBaseReportPatternInt::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // "Dat", "Org", "Pdr", "Mol", "TypeBSO".
    void AddScriptVariables(TScript &script) override;
    // "Неверная дата!" without a date.
    bool PageChanging(int from, int to) override;

    TqrbDBDateEdit *EdDat = nullptr;
    TFramePdrFilter *FramePdrFilter = nullptr;
    TFrameOrgFilter *FrameOrgFilter = nullptr;
    TFrameMolFilter *FrameMolFilter = nullptr;
    TFrameBsoType *FrameBsoType = nullptr;

private:
    TDateTime m_checkedDat;
};

class TFormBsoRepInventoryInt : public TFormBsoRepPresenceInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepInventoryInt, TFormBsoRepPresenceInt)

public:
    explicit TFormBsoRepInventoryInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10018; }
    static QString GetRevision() { return TFormBsoRepPresenceInt::GetRevision() + QStringLiteral("$Revision:1.2$"); }
};

// The history of one blank by its series and number.
class TFormBSORepMoveNumInt : public TFormBsoPatternReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBSORepMoveNumInt, TFormBsoPatternReport)

public:
    explicit TFormBSORepMoveNumInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 10014; }
    static QString GetRevision() { return TFormBaseReportPatternInt::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // "Serie", "Num" (texts as typed).
    void AddScriptVariables(TScript &script) override;

    QLineEdit *edSerie = nullptr;
    QLineEdit *edNum = nullptr;
};

// The forms and their task-tree nodes; they stay registered.
void RegisterBsoPatternReports();
