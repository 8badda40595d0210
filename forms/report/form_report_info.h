#pragma once

// The administrators' editors of the report catalogue "Reports.list", of the
// parameter files of reports and lists (".info", ".filter"), of the
// constants definitions "Const.list" and of a report's print settings.

#include "list/form_base_cx_grid.h"
#include "report/report_settings_grid.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TpdReportInfo;

// "Настройка отчетов": the report catalogue.
class TFormBaseReportInfo : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportInfo, TFormBaseCxGrid)

public:
    explicit TFormBaseReportInfo(QWidget *owner = nullptr);

    static int GetTreeID() { return 6114; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.11$"); }

    // The parameter, band and column editors of the current report.
    void ViewParameters();
    void EditBands();
    void EditColumns();
    // "Настройка организации": shows the print settings of the current report.
    void ShowPrintSettings();
    // "Сохранить": writes them into the report's "PrintReport.xml".
    void SavePrintSettings();
    // "Выберите": the object and its SQL field from the reference books.
    void PickPrintObject();
    // The e-mail parameter of the organisation.
    void PickPrintEmail();
    void PDClassButtonClick();
    void FrfPathButtonClick();
    void FormSettingsButtonClick();

    QLabel *FileLabel() const { return m_fileLabel; }
    QGroupBox *PrintSettingsBox() const { return m_printBox; }
    QLineEdit *PrintObject() const { return m_printObject; }
    QLineEdit *PrintSqlField() const { return m_printSql; }
    QLineEdit *PrintEmail() const { return m_printEmail; }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    TpdReportInfo *CurrentReport() const;
    void OpenReportEditor(const TFormClass &formClass);
    void PickFileName(const QString &field, const QString &extension);

    QLabel *m_fileLabel = nullptr;
    QGroupBox *m_printBox = nullptr;
    QLineEdit *m_printObject = nullptr;
    QLineEdit *m_printSql = nullptr;
    QLineEdit *m_printEmail = nullptr;
    QString m_printFile;

private:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// "Параметры": the common editor of parameter rows.
class TFormBaseReportInfoBase : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportInfoBase, TFormBaseCxGrid)

public:
    explicit TFormBaseReportInfoBase(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.5$"); }

    // The Setting button, by the row's kind: a reference book and its field
    // (kinds 2 and 7), the lookup settings dialog (13); nothing for others.
    void SettingButtonClick();

protected:
    // The columns of the row class: the common ones, then extra in the first
    // band, then the extra bands.
    TFormBaseReportInfoBase(QWidget *owner, const TPDClass &rowClass, const QList<TSettingsColumn> &extra,
                            const QList<TSettingsBand> &extraBands);
    void FormCreate() override;
    void FormShow() override;
};

// "Параметры отчета": a report's or list's parameter file.
class TFormBaseReportInfoLine : public TFormBaseReportInfoBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportInfoLine, TFormBaseReportInfoBase)

public:
    explicit TFormBaseReportInfoLine(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormBaseReportInfoBase::GetRevision() + QStringLiteral("$Revision:1.5$"); }

    QString FileName() const { return m_fileName; }

protected:
    void FormShow() override;

private:
    QString m_fileName;

private:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// "Настройка констант": the definitions of the system constants.
class TFormBaseReportInfoConst : public TFormBaseReportInfoBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportInfoConst, TFormBaseReportInfoBase)

public:
    explicit TFormBaseReportInfoConst(QWidget *owner = nullptr);
    ~TFormBaseReportInfoConst() override;

    static int GetTreeID() { return 6121; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseReportInfoBase::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    QString FileName() const { return m_fileName; }

    // "Загрузить": appends the definitions of another constants file whose
    // English names are new here.
    void ImportConstants();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    QString m_fileName;

private:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// "Настройки": the setting text of a lookup parameter, six parts joined by "^".
class TFormBaseReportInfoBaseDlg : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportInfoBaseDlg, TFormBase)

public:
    explicit TFormBaseReportInfoBaseDlg(QWidget *owner = nullptr);

    QString SettingText;

    // The inputs in the order of the setting text.
    QList<QLineEdit *> Inputs() const { return m_inputs; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }
    // Picks the domain class of the lookup from book 6100.
    void PdClassButtonClick();

protected:
    void FormShow() override;

private:
    QList<QLineEdit *> m_inputs;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Registers the catalogue, the parameter and the constants editors.
void RegisterReportInfoForms();
