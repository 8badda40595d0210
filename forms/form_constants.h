#pragma once

// Editors of the system constants: the base of the modules' hand-made
// constants forms, and the two generic editors built from the constants
// catalogue "Const.list".

#include "form_base.h"
#include "fw_ptr.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class TDMSession;
class TFilterGrid;
class TpdReportInfoConst;
class TpdReportInfoConstList;

// What the constants editors take from the shell: the system constants of
// the logged-in user. The shell installs it after log-in.
class IConstantsStore
{
public:
    virtual ~IConstantsStore() = default;
    // The session the constants are kept in.
    virtual TDMSession *Session() = 0;
    // Reads the user's own and the common constants afresh; Close lets them
    // go. Value and SetValue work between the two.
    virtual void Open() = 0;
    virtual void Close() = 0;
    // The plain (decoded) text of a constant, the common one or the user's
    // own; empty when absent.
    virtual QString Value(const QString &code, bool global) = 0;
    // Stores one constant in the session's transaction, scrambled when
    // encoded; an empty text deletes it.
    virtual void SetValue(const QString &code, const QString &text, bool encoded, bool global) = 0;
    // After a commit: the program reads the constants and the objects they
    // name afresh.
    virtual void Committed() = 0;
};

void SetConstantsStore(IConstantsStore *store);
// The installed store; raises "Константы сессии не загружены" without one.
IConstantsStore &ConstantsStore();

// Base of the modules' constants forms: "Сохранить" and "Выход", a modified
// flag that enables "Сохранить", the question on closing and the transaction
// around saving. A module form loads and saves its own controls.
class TFormBaseConstants : public TFormBaseFMdi
{
    Q_OBJECT
    FORM_CLASS(TFormBaseConstants, TFormBaseFMdi)

public:
    explicit TFormBaseConstants(QWidget *owner = nullptr);

    virtual void LoadConstants(TDMSession *session);
    virtual void SaveConstants(TDMSession *session);

    bool Modified() const { return m_modified; }
    void SetModified(bool modified);
    // "Сохранить": saves in a transaction of the session, commits, clears the flag.
    void SaveExecute();

    // Where descendants put their controls.
    QWidget *ClientArea() const { return m_client; }
    QPushButton *BtnSave() const { return m_btnSave; }
    QPushButton *BtnExit() const { return m_btnExit; }

    // Closing with the flag set asks "Сохранить изменения?".
    void done(int result) override;

protected:
    void FormCreate() override;
    // The constants store's session, else the one the form was handed.
    TDMSession *ConstantsSession() const;
    // The question asked on closing with the flag set.
    virtual QString CloseQuestion() const;
    // After a save was committed.
    virtual void AfterSave() {}

private:
    QWidget *m_client;
    QPushButton *m_btnSave;
    QPushButton *m_btnExit;
    bool m_modified = false;
};

// The common part of the generic editors: the catalogue of the node's groups,
// one grid row per definition, loading and saving the values.
class TFormBaseConstantsGrid : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseConstantsGrid, TFormBase)

public:
    explicit TFormBaseConstantsGrid(QWidget *owner = nullptr);
    ~TFormBaseConstantsGrid() override;

    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }

    // The catalogue of this form (read on first use), filtered by the groups
    // the node's FilterName lists.
    TpdReportInfoConstList *Catalogue();
    TFilterGrid *Grid() const { return m_grid; }
    QLabel *Tooltip() const { return m_tooltip; }
    QPushButton *BtnOK() const { return m_btnOK; }
    QPushButton *BtnCancel() const { return m_btnCancel; }
    bool Modified() const { return m_modified; }

    // The row values from the constants (the form does this when shown).
    void LoadValues();
    // Stores every row, commits and lets the program read the constants afresh.
    void SaveValues();
    // OK: saves when something changed, then closes.
    void OKExecute();

    void done(int result) override;

protected:
    // The older editor prefixes the captions and orders by weight.
    virtual void PrepareCatalogue(TpdReportInfoConstList *list) { Q_UNUSED(list); }
    // The node's FilterName: the comma-separated group names the form shows.
    virtual QString GroupsText() const;
    void FormShow() override;
    // Ctrl+Enter presses OK.
    bool FormKey(QKeyEvent *event) override;
    QWidget *ButtonPanel() const { return m_buttons; }

private:
    void BuildRows();
    void ButtonPressed(int param, int button);

    TFWPtr<TpdReportInfoConstList> m_catalogue;
    TFilterGrid *m_grid;
    QLabel *m_tooltip;
    QWidget *m_buttons;
    QPushButton *m_btnOK;
    QPushButton *m_btnCancel;
    bool m_modified = false;
    bool m_loading = false;
    bool m_rowsBuilt = false;
};

// The older generic editor: captions marked "Общие:" or "Личные:", ordered by weight.
class TFormBaseConstants2 : public TFormBaseConstantsGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseConstants2, TFormBaseConstantsGrid)

public:
    explicit TFormBaseConstants2(QWidget *owner = nullptr);
    static int GetTreeID() { return 6122; }
    static QString GetRevision() { return TFormBaseConstantsGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }

protected:
    void PrepareCatalogue(TpdReportInfoConstList *list) override;
};

// The newer generic editor, with its node's groups as a heading, the code of
// each constant in its hint and export of the rows.
class TFormBaseConstants3 : public TFormBaseConstantsGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseConstants3, TFormBaseConstantsGrid)

public:
    explicit TFormBaseConstants3(QWidget *owner = nullptr);
    static int GetTreeID() { return 6122; }
    static QString GetRevision() { return TFormBaseConstantsGrid::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    enum class TExportKind { Excel, Xml, Html };
    // Asks for a file name and writes the rows (caption, value) in the kind's
    // format; a cancelled question does nothing.
    void ExportExecute(TExportKind kind);
    QLabel *Heading() const { return m_heading; }

protected:
    QString GroupsText() const override;
    void FormShow() override;

private:
    QLabel *m_heading;
};

// Registers the generic editors in the form registry.
void RegisterConstantsForms();
