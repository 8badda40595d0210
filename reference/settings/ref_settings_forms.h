#pragma once

// The forms of the common settings every user shares ("Общие настройки")
// and of the user's own settings ("Настройки пользователя"): fields over
// the system constants, "Сохранить" and "Выход".

#include "editors/qrb_edits.h"
#include "form_constants.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QToolButton;
class TDMSession;

// Where a folder or a file is chosen: the folder (or file) picked starting
// from current, empty when the choice was given up. The forms show the
// platform's dialogs unless a chooser is set (tests set their own).
enum class TSettingsChoice
{
    Folder,
    ListFile
};
using TSettingsChooser = std::function<QString(TSettingsChoice kind, const QString &current)>;
void SetSettingsChooser(TSettingsChooser chooser);

// A new object of pdClass loaded with the record id; without identifier
// when there is no such record.
TPDObject *LoadedOrEmpty(const TPDClass &pdClass, TDMSession *session, TObjectID id);

// A folder with a separator at its end.
QString WithTrailingSeparator(const QString &folder);

// A name box with a pick button: the name of the chosen record is shown,
// never typed; the button asks for a record, the Delete key empties the
// choice. A locked box shows the info background and does neither.
class TSettingsPickEdit : public QLineEdit
{
    Q_OBJECT

public:
    TSettingsPickEdit(const QString &name, QWidget *parent);

    QAction *PickAction() const { return m_pick; }
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked);

signals:
    void pickRequested();
    void clearRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_pick;
    bool m_locked = false;
};

// What both settings forms share: the question on closing, the pick fields
// with the copies of their chosen records, the folder fields.
class TFormSettingsBase : public TFormBaseConstants
{
    Q_OBJECT
    FORM_CLASS(TFormSettingsBase, TFormBaseConstants)

public:
    explicit TFormSettingsBase(QWidget *owner = nullptr);
    ~TFormSettingsBase() override;

protected:
    struct TPickField
    {
        TSettingsPickEdit *edit = nullptr;
        const TPDClass *pdClass = nullptr;
        TFWPtr<TPDObject> object;
        std::function<QString(TPDObject *)> name;
    };

    QString CloseQuestion() const override;
    // A pick field of records of pdClass: pick runs on its button.
    TPickField *AddPickField(const QString &objectName, const TPDClass &pdClass,
                             std::function<QString(TPDObject *)> name, std::function<void()> pick);
    // The field takes a copy of the record (null or without identifier: empty).
    void SetPicked(TPickField *field, const TPDObject *source);
    void SetPickedID(TPickField *field, TObjectID id);
    // A folder or file box with its button; a chosen folder ends in a separator.
    QLineEdit *AddChooserField(const QString &objectName, TSettingsChoice kind, QWidget **button);
    // Picks a record for field from the book of node bookNum, shown in
    // formClass (null: the node's own list form), selecting by keyField.
    void PickInto(TPickField *field, int bookNum, const TFormClass *formClass,
                  const QString &keyField = QStringLiteral("ID"));
    // Marks the form modified unless it is being filled.
    void Changed();
    bool Filling() const { return m_filling; }
    void SetFilling(bool filling) { m_filling = filling; }

private:
    std::vector<std::unique_ptr<TPickField>> m_picks;
    bool m_filling = false;
};

// The common settings: own organisation, currencies, head and chief
// accountant, default rate type, closing date of the books, window limit,
// identifier settings, folders of the reports. Only members of the
// administrators' group change what every user shares.
class TFormConstantsGlobal : public TFormSettingsBase
{
    Q_OBJECT
    FORM_CLASS(TFormConstantsGlobal, TFormSettingsBase)

public:
    explicit TFormConstantsGlobal(QWidget *owner = nullptr);

    static int GetTreeID() { return 6051; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseConstants::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    void LoadConstants(TDMSession *session) override;
    void SaveConstants(TDMSession *session) override;

    // Whether the shared fields are closed to this user.
    bool SharedLocked() const { return m_sharedLocked; }

    TSettingsPickEdit *edOrg, *edCurrency, *edBaseCurrency, *edBoss, *edBookKeeper, *edKursType;
    TqrbDateEdit *edDateClose;
    QLineEdit *edMaxWindows, *edIncObjectId, *edCurrentId;
    QLineEdit *edReportsFolder, *edReportsFolderSave, *edReportsList;
    QWidget *btnReportsFolder, *btnReportsFolderSave, *btnReportsList;
    QCheckBox *cbOpenForms, *cbReverseCourse;
    QComboBox *cbIdKind, *cbOptimizerMode;

protected:
    void FormShow() override;
    void AfterSave() override;

private:
    void PickOrg();
    void LockSharedFields(bool locked);

    TPickField *m_org, *m_currency, *m_baseCurrency, *m_boss, *m_bookKeeper, *m_kursType;
    bool m_sharedLocked = false;
};

// The user's own settings: working date and period, organisation group,
// settings folder, font size and scale; the employee is shown only.
class TFormConstantsBso : public TFormSettingsBase
{
    Q_OBJECT
    FORM_CLASS(TFormConstantsBso, TFormSettingsBase)

public:
    explicit TFormConstantsBso(QWidget *owner = nullptr);

    static int GetTreeID() { return 6050; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseConstants::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    void LoadConstants(TDMSession *session) override;
    void SaveConstants(TDMSession *session) override;

    TqrbDateEdit *edDateWork, *edPeriodBegin, *edPeriodEnd;
    QLineEdit *edMol, *edFormFolder;
    TSettingsPickEdit *edOrgTree;
    QWidget *btnFormFolder;
    QSpinBox *seFont, *seScale;

protected:
    void FormShow() override;

private:
    TPickField *m_orgTree;
    TFWPtr<TPDObject> m_mol, m_pdr;
};

void RegisterSettingsForms();
