#pragma once

// The dialogs of the rate import: the question asked for a currency missing
// from the reference book, and the import of a bank's rate file.

#include "form_base.h"
#include "rates/ref_rate_import.h"

#include <QComboBox>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QToolButton;
class TDMSession;
class TqrbDBDateEdit;

// The question dialog: the message of the import that opens it and five
// answers, each closing it with its number (0 .. 4); -1 until one is pressed.
class TFormKursImportChoose : public QDialog
{
    Q_OBJECT

public:
    explicit TFormKursImportChoose(const QString &message, QWidget *owner = nullptr);
    int Answer() const { return m_answer; }
    QPushButton *Button(int answer) const { return m_buttons.value(answer); }

    // Shows the dialog for the state's message and gives the answer back.
    static int Execute(TKursImportState &state);

private:
    QLabel *m_label;
    QList<QPushButton *> m_buttons;
    int m_answer = kaNone;
};

// The layout choice; its index is kept per user as "ComboBoxFun.ItemIndex".
class TKursLayoutBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ currentIndex WRITE setCurrentIndex)

public:
    using QComboBox::QComboBox;
};

// "Импорт курсов": a bank's rate file in one of the two layouts, the date,
// the rate-type code and whether missing currencies are offered; the layout
// and the code are kept per user.
class TFormKursImport : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormKursImport, TFormBase)

public:
    explicit TFormKursImport(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$ "); }

    void SetSession(TDMSession *session) { m_session = session; }
    TDMSession *Session() const;

    // Reads a file: its lines into the memo, the date from the layout's date line.
    void ReadFile(const QString &fileName);
    // The file button: the open dialog, then ReadFile.
    void ChooseFile();
    // The edKod button: a rate type picked from book 6065 by its "kod".
    void PickKod();
    // "Запустить импорт"; true when rates were imported.
    bool RunImportExecute();

    QPlainTextEdit *Memo;
    QLineEdit *EdFile;
    QToolButton *EdFileButton;
    TKursLayoutBox *ComboBoxFun;
    TqrbDBDateEdit *EdDate;
    QLineEdit *edKod;
    QToolButton *edKodButton;
    QCheckBox *cbAddNew;
    QPushButton *RunImport;

    const TKursImportState &State() const { return m_state; }

protected:
    bool FormKey(QKeyEvent *event) override;
    void rsPropSaverAfterLoad() override;

private:
    TDMSession *m_session = nullptr;
    QStringList m_lines;
    TKursImportState m_state;
    // The code the existence test uses: the one last picked or restored.
    int m_checkKod = 0;
};

// The question dialog as the import's chooser.
void InstallKursImportChooser();
void RegisterRateImportForms();
