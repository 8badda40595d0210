/*
 * Lets the user load a bank's rate text file and import it, and asks what to do about a currency
 * the import cannot find. ReadFile decodes the file into m_lines, shows the text in the memo and
 * takes the date from it. RunImportExecute then hands those lines, not the memo's text, to
 * ImportKursLines with the layout index, m_state and the options. The question dialog is reached
 * through the chooser callback, so InstallKursImportChooser has to run before an import that may
 * ask.
 */
#include "rates/ref_rate_import_dlg.h"

#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "rates/ref_rates.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString &RateDialogCaption()
{
    static const QString caption = QStringLiteral("Сообщение");
    return caption;
}

// The working date, when one is set.
TDateTime WorkDate()
{
    const TDateTime date = GetDateWork();
    return date.value() > 0 ? date : TDateTime();
}

} // namespace

// --- TFormKursImportChoose ---

TFormKursImportChoose::TFormKursImportChoose(const QString &message, QWidget *owner) : QDialog(owner)
{
    setWindowTitle(RateDialogCaption());
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(message, this);
    m_label->setObjectName(QStringLiteral("lbMessage"));
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    // The position in this list is the answer's number: the third button, at index 2, answers 2.
    // The order therefore has to stay in step with the ka constants.
    const QStringList captions{QStringLiteral("Пропустить"), QStringLiteral("Пропустить все"),
                               QStringLiteral("Справочник"), QStringLiteral("Завести новый"),
                               QStringLiteral("Отменить импорт")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QPushButton(captions[i], this);
        button->setObjectName(QStringLiteral("btAnswer%1").arg(i));
        // Push buttons in a QDialog are auto-default otherwise, and Enter would then press one of
        // them.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_answer = i;
            done(QDialog::Accepted);
        });
        row->addWidget(button);
        m_buttons << button;
    }
    layout->addLayout(row);
}

int TFormKursImportChoose::Execute(TKursImportState &state)
{
    TFormKursImportChoose dialog(state.Message, QApplication::activeWindow());
    // The result of exec is not needed: a button stores its number before closing, and closing the
    // window leaves kaNone.
    dialog.exec();
    // Closing the window without a button stops the import, as its own button does.
    state.Answer = dialog.Answer() == kaNone ? kaCancel : dialog.Answer();
    return state.Answer;
}

// --- TFormKursImport ---

TFormKursImport::TFormKursImport(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("Импорт курсов"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;

    auto *fileRow = new QHBoxLayout;
    EdFile = new QLineEdit(this);
    EdFile->setObjectName(QStringLiteral("EdFile"));
    EdFile->setReadOnly(true);
    EdFileButton = new QToolButton(this);
    EdFileButton->setObjectName(QStringLiteral("EdFileButton"));
    EdFileButton->setText(QStringLiteral("..."));
    fileRow->addWidget(EdFile, 1);
    fileRow->addWidget(EdFileButton);
    form->addRow(QStringLiteral("Файл"), fileRow);

    ComboBoxFun = new TKursLayoutBox(this);
    ComboBoxFun->setObjectName(QStringLiteral("ComboBoxFun"));
    // The index is the layout number passed to ReadKursDate and ImportKursLines, and it is also
    // what gets saved, so a new layout belongs at the end.
    ComboBoxFun->addItems({QStringLiteral("Октябрьская БПСБ"), QStringLiteral("Октябрьская БПСБМ")});
    form->addRow(QStringLiteral("Формат"), ComboBoxFun);

    EdDate = new TqrbDBDateEdit(this);
    EdDate->setObjectName(QStringLiteral("EdDate"));
    form->addRow(QStringLiteral("Дата"), EdDate);

    auto *kodRow = new QHBoxLayout;
    edKod = new QLineEdit(this);
    edKod->setObjectName(QStringLiteral("edKod"));
    edKodButton = new QToolButton(this);
    edKodButton->setObjectName(QStringLiteral("edKodButton"));
    edKodButton->setText(QStringLiteral("..."));
    kodRow->addWidget(edKod, 1);
    kodRow->addWidget(edKodButton);
    form->addRow(QStringLiteral("Тип курса"), kodRow);

    cbAddNew = new QCheckBox(QStringLiteral("Заводить новые"), this);
    cbAddNew->setObjectName(QStringLiteral("cbAddNew"));
    form->addRow(QString(), cbAddNew);
    layout->addLayout(form);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    layout->addWidget(Memo, 1);

    RunImport = new QPushButton(QStringLiteral("Запустить импорт (F9)"), this);
    RunImport->setObjectName(QStringLiteral("RunImport"));
    RunImport->setEnabled(false);
    RunImport->setAutoDefault(false);
    layout->addWidget(RunImport, 0, Qt::AlignRight);

    connect(EdFileButton, &QToolButton::clicked, this, [this] { Guarded([this] { ChooseFile(); }); });
    connect(edKodButton, &QToolButton::clicked, this, [this] { Guarded([this] { PickKod(); }); });
    connect(RunImport, &QPushButton::clicked, this, [this] { Guarded([this] { RunImportExecute(); }); });
    // Each path is an object name set above and a property of that widget. ItemIndex exists
    // because TKursLayoutBox declares it; QComboBox itself offers currentIndex.
    rsPropSaver->SetProperties({QStringLiteral("ComboBoxFun.ItemIndex"), QStringLiteral("edKod.Text")});
}

TDMSession *TFormKursImport::Session() const
{
    return m_session;
}

void TFormKursImport::ChooseFile()
{
    const QString name =
        QFileDialog::getOpenFileName(this, windowTitle(), QString(), QStringLiteral("Текстовые файлы (*.txt)"));
    if (!name.isEmpty())
        ReadFile(name);
}

void TFormKursImport::ReadFile(const QString &fileName)
{
    // Opening comes before any change to the form, so a file that cannot be opened leaves the
    // previous one loaded.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + fileName);
    EdFile->setText(fileName);
    RunImport->setEnabled(true);
    // The lines are checked against the chosen layout, so the choice is locked once they are read.
    ComboBoxFun->setEnabled(false);
    Memo->clear();
    m_state.Reset();
    m_lines = KursLinesFromOem(file.readAll());
    Memo->setPlainText(m_lines.join(QLatin1Char('\n')));
    TDateTime date;
    if (ReadKursDate(m_lines, ComboBoxFun->currentIndex(), date)) {
        EdDate->SetDate(date);
    } else {
        FormMessage(RateDialogCaption(), BadKursDateText(), TMsgKind::Warning);
        // Takes back the steps above. The layout is unlocked so that the other one can be tried on
        // the same file.
        RunImport->setEnabled(false);
        ComboBoxFun->setEnabled(true);
        m_lines.clear();
        Memo->clear();
    }
    // Falls back on the working date when the file gave none and the field was still empty; a date
    // already in the field stays.
    if (EdDate->Date().value() <= 0)
        EdDate->SetDate(WorkDate());
}

void TFormKursImport::PickKod()
{
    TSelectParams params;
    params.KeyField = QStringLiteral("kod");
    params.KeyValue = edKod->text();
    params.Session = Session();
    if (!SelectFromReferenceBook(TpdKursType::GetTreeNodeID(), params))
        return;
    // The picker may return the key as a list; its first element is then the code.
    const QVariant value =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue;
    edKod->setText(Variant::ToString(value));
    m_checkKod = edKod->text().trimmed().toInt();
}

void TFormKursImport::rsPropSaverAfterLoad()
{
    // The saved code arrives in edKod without passing through PickKod, so the check code is
    // derived here. Text that is no number gives 0, which RunImportExecute takes as not yet known.
    m_checkKod = edKod->text().trimmed().toInt();
}

bool TFormKursImport::FormKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F9 && event->modifiers() == Qt::NoModifier) {
        // click does nothing while the button is disabled, so F9 before a file is read is
        // swallowed without starting an import.
        RunImport->click();
        return true;
    }
    return false;
}

bool TFormKursImport::RunImportExecute()
{
    if (edKod->text().trimmed().isEmpty()) {
        FormMessage(RateDialogCaption(), QStringLiteral("Не указан тип курсов"), TMsgKind::Warning);
        return false;
    }
    if (Memo->toPlainText().trimmed().isEmpty() || m_lines.isEmpty()) {
        FormMessage(RateDialogCaption(), QStringLiteral("Для импорта курсов нет информации"), TMsgKind::Warning);
        return false;
    }
    // A check code that was picked or restored is kept; 0 is replaced from the field.
    if (m_checkKod == 0)
        m_checkKod = edKod->text().trimmed().toInt();
    TKursImportOptions options;
    options.Session = Session();
    options.CheckKod = m_checkKod;
    // Passed as a function, so the import gets the code the field holds at the moment of the call.
    // It captures the form, which has to outlive the import.
    options.RateKod = [this] { return edKod->text().trimmed().toInt(); };
    options.OfferNew = cbAddNew->isChecked();
    options.Date = EdDate->Date();
    return ImportKursLines(m_lines, ComboBoxFun->currentIndex(), m_state, options);
}

void InstallKursImportChooser()
{
    SetKursImportChooser([](TKursImportState &state) { return TFormKursImportChoose::Execute(state); });
}

void RegisterRateImportForms()
{
    InstallKursImportChooser();
}
