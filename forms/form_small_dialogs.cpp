/*
 * Implements a wildcard text matcher and four small dialogs: a one-value prompt, a text viewer
 * with search and saving, a search over the rows of a data set, and a question that compares two
 * objects before a copy. The prompt and the question are run by functions that build the dialog,
 * wait for it and turn its result into a code. The list search moves the current row of the data
 * set it was given, testing rows with the matcher. The question's rows are filled by its
 * comparison, which has to run before the dialog is shown.
 */
#include "form_small_dialogs.h"

#include "dataset/fw_dataset.h"
#include "form_dialogs.h"
#include "fw_pdlist.h"
#include "txt/fw_codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSyntaxHighlighter>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

// --- wildcard matcher ---

namespace {

bool IsWild(QChar c)
{
    return c == QLatin1Char('%') || c == QLatin1Char('_');
}

// Matches the whole text against the pattern by eating equal parts off the front of both and
// recursing on the rest. "%b_" on "abc": "b" is found at 1, then "_" takes "c", and two empty
// remainders match.
bool PatternMatch(QStringView text, QStringView pattern)
{
    // Has to come before the empty-text test, or "%" would not match an empty text.
    if (pattern == u"%")
        return true;
    if (text.isEmpty())
        return pattern.isEmpty();
    if (pattern.isEmpty())
        return false;
    // Each underscore needs one character: "__" on "a" fails at the second.
    if (pattern.front() == QLatin1Char('_')) {
        qsizetype n = 0;
        while (n < pattern.size() && pattern.at(n) == QLatin1Char('_')) {
            if (n >= text.size())
                return false;
            ++n;
        }
        return PatternMatch(text.mid(n), pattern.mid(n));
    }
    if (pattern.front() != QLatin1Char('%')) {
        // Once the first characters agree, the loop below moves at least one step, so the
        // recursion always ends.
        if (pattern.front() != text.front())
            return false;
        qsizetype n = 0;
        while (n < text.size() && n < pattern.size() && text.at(n) == pattern.at(n))
            ++n;
        return PatternMatch(text.mid(n), pattern.mid(n));
    }
    const QStringView rest = pattern.mid(1);
    qsizetype wild = 0;
    while (wild < rest.size() && !IsWild(rest.at(wild)))
        ++wild;
    if (wild == rest.size()) {
        // Only the first occurrence counts, and it must end the text.
        const qsizetype at = text.indexOf(rest);
        if (at < 0)
            return false;
        // Characters below the space, such as a closing line break, may follow the match: "%abc"
        // accepts "xabc\r\n".
        for (QChar c : text.mid(at + rest.size())) {
            if (c >= QLatin1Char(' '))
                return false;
        }
        return true;
    }
    const QStringView literal = rest.left(wild);
    if (literal.isEmpty())
        return false;
    const qsizetype at = text.indexOf(literal);
    if (at < 0)
        return false;
    return PatternMatch(text.mid(at + literal.size()), rest.mid(wild));
}

void Information(QWidget *form, const QString &text)
{
    FormMessage(form->windowTitle(), text, TMsgKind::Information);
}

} // namespace

// With macros the pattern has to cover the whole text, so "abc" does not match "abcd" but "abc%"
// does; without them it may stand anywhere and wildcards are plain characters.
bool MatchText(const QString &text, const QString &pattern, bool matchCase, bool useMacros)
{
    const QString t = matchCase ? text : text.toUpper();
    const QString p = matchCase ? pattern : pattern.toUpper();
    if (!useMacros)
        return t.contains(p);
    return PatternMatch(t, p);
}

// --- one-value prompt ---

TFormBaseParameter::TFormBaseParameter(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Введите параметр"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(ClientArea());
    edParam = new QLineEdit(ClientArea());
    edParam->setObjectName(QStringLiteral("edParam"));
    layout->addWidget(edParam);
    OkButton()->setDefault(true);
}

// Runs the prompt modally and returns mrOk or mrCancel; value supplies the first text and receives
// the text left in the field, after a cancel too.
int InputParameter(const QString &caption, QString &value, bool password, bool replaceDecimalSeparators)
{
    auto *dialog = static_cast<TFormBaseParameter *>(
        TFormBaseDB::CreateWithParams(TFormBaseParameter::Class(), nullptr, TempForCaptionKey));
    // The smart pointer owns the dialog and its text is read after exec, so closing must not
    // delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TFormBaseParameter> owner(dialog);
    if (password)
        dialog->edParam->setEchoMode(QLineEdit::Password);
    dialog->edParam->setText(value);
    dialog->setWindowTitle(caption);
    const int result = dialog->exec() == erSaved ? mrOk : mrCancel;
    value = dialog->edParam->text();
    if (replaceDecimalSeparators)
        value = WithDecimalSeparator(value);
    return result;
}

// --- text viewer ---

namespace {

// Tags, attribute names and values, and comments of XML texts.
class XmlHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Colours one line at a time; a later setFormat overrides an earlier one where they overlap.
    // In href="x=1" the x is first coloured as an attribute name and then repainted as part of the
    // quoted value, and comments, done last, cover everything inside them.
    void highlightBlock(const QString &text) override
    {
        QTextCharFormat tag, attribute, value, comment;
        tag.setForeground(Qt::darkBlue);
        attribute.setForeground(Qt::red);
        value.setForeground(Qt::darkGreen);
        comment.setForeground(Qt::gray);
        static const QRegularExpression tagRe(QStringLiteral("</?[\\w:.-]+|/?>|<\\?[\\w]+|\\?>"));
        static const QRegularExpression attributeRe(QStringLiteral("[\\w:.-]+(?==)"));
        static const QRegularExpression valueRe(QStringLiteral("\"[^\"]*\"|'[^']*'"));
        for (const auto &[re, format] : {std::pair{&tagRe, tag}, {&attributeRe, attribute}, {&valueRe, value}}) {
            for (auto it = re->globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                setFormat(int(m.capturedStart()), int(m.capturedLength()), format);
            }
        }
        // Comments may span lines: state 1 is "inside a comment".
        qsizetype start = previousBlockState() == 1 ? 0 : text.indexOf(QLatin1String("<!--"));
        // Reset first, so that an ended comment does not carry its state into the next line.
        setCurrentBlockState(0);
        while (start >= 0) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), start);
            if (end < 0) {
                setFormat(int(start), int(text.size() - start), comment);
                // The next line reads this as its previous state and starts at column 0 as part of
                // the comment.
                setCurrentBlockState(1);
                break;
            }
            setFormat(int(start), int(end + 3 - start), comment);
            start = text.indexOf(QLatin1String("<!--"), end + 3);
        }
    }
};

} // namespace

TFormBaseMessage::TFormBaseMessage(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("Сообщение"));
    auto *layout = new QVBoxLayout(this);
    mText = new QPlainTextEdit(this);
    mText->setObjectName(QStringLiteral("mText"));
    mText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The document is the highlighter's parent and deletes it, so no pointer is kept.
    new XmlHighlighter(mText->document());
    layout->addWidget(mText, 1);

    auto *search = new QGroupBox(QStringLiteral("Поиск"), this);
    auto *searchLayout = new QHBoxLayout(search);
    edSearch = new QComboBox(search);
    edSearch->setEditable(true);
    // Typed texts are added by RememberSearch alone, not by the combo box on Enter.
    edSearch->setInsertPolicy(QComboBox::NoInsert);
    cbWholeWord = new QCheckBox(QStringLiteral("Слово целиком"), search);
    cbMatchCase = new QCheckBox(QStringLiteral("Учитывать регистр"), search);
    auto *direction = new QGroupBox(QStringLiteral("Направление"), search);
    auto *directionLayout = new QHBoxLayout(direction);
    rbForward = new QRadioButton(QStringLiteral("Вперед"), direction);
    rbBackward = new QRadioButton(QStringLiteral("Назад"), direction);
    directionLayout->addWidget(rbForward);
    directionLayout->addWidget(rbBackward);
    auto *btnFind = new QPushButton(QStringLiteral("Найти"), search);
    btnFind->setToolTip(QStringLiteral("Найти (Ctrl+F)"));
    auto *btnFindNext = new QPushButton(QStringLiteral("Найти далее"), search);
    btnFindNext->setToolTip(QStringLiteral("Найти далее (F3)"));
    for (QWidget *w : std::initializer_list<QWidget *>{edSearch, cbWholeWord, cbMatchCase, direction, btnFind, btnFindNext})
        searchLayout->addWidget(w);
    layout->addWidget(search);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setToolTip(QStringLiteral("Сохранить в файл"));
    bottom->addWidget(btnOk);
    bottom->addWidget(btnSave);
    layout->addLayout(bottom);

    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить в файл"));
            if (!name.isEmpty())
                SaveToFile(name);
        });
    });
    connect(btnFind, &QPushButton::clicked, this, [this] { Guarded([this] { Find(); }); });
    connect(btnFindNext, &QPushButton::clicked, this, [this] { Guarded([this] { FindNext(); }); });
    auto *findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, [this] { Guarded([this] { Find(); }); });
    auto *nextKey = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(nextKey, &QShortcut::activated, this, [this] { Guarded([this] { FindNext(); }); });
    rsPropSaver->SetProperties({QStringLiteral("Top"), QStringLiteral("Width"), QStringLiteral("Height")});
}

void TFormBaseMessage::FormShow()
{
    TFormBase::FormShow();
    rbForward->setChecked(true);
}

// Packs the boxes into bits that Find tests: 1 for case, 2 for whole words, 4 for backward; whole
// words backward gives 6.
int TFormBaseMessage::SearchOptions() const
{
    return (cbMatchCase->isChecked() ? 1 : 0) | (cbWholeWord->isChecked() ? 2 : 0) | (rbBackward->isChecked() ? 4 : 0);
}

void TFormBaseMessage::RememberSearch()
{
    const QString text = edSearch->currentText();
    if (!text.isEmpty() && edSearch->findText(text) < 0)
        edSearch->insertItem(0, text);
}

// Searches from the start of the document, or from its end when backward, wherever the cursor is;
// FindNext is what continues from a match.
bool TFormBaseMessage::Find()
{
    const QString text = edSearch->currentText();
    RememberSearch();
    const int options = SearchOptions();
    QTextDocument::FindFlags flags;
    if (options & 1)
        flags |= QTextDocument::FindCaseSensitively;
    if (options & 2)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor from(mText->document());
    if (options & 4) {
        flags |= QTextDocument::FindBackward;
        from.movePosition(QTextCursor::End);
    }
    const QTextCursor found = text.isEmpty() ? QTextCursor() : mText->document()->find(text, from, flags);
    if (found.isNull()) {
        Information(this, QStringLiteral("Строка поиска \"") + text + QStringLiteral("\" не может быть найдена!"));
        mText->setFocus();
        return false;
    }
    mText->setTextCursor(found);
    return true;
}

bool TFormBaseMessage::FindNext()
{
    const QString text = edSearch->currentText();
    RememberSearch();
    // From the cursor (the end of the current selection) on; no wrap-around.
    const QString whole = mText->toPlainText();
    const qsizetype at = text.isEmpty() ? -1 : whole.indexOf(text, mText->textCursor().position());
    if (at < 0) {
        Information(this, QStringLiteral("Строка поиска \"") + text + QStringLiteral("\" не найдена!"));
        return false;
    }
    // Anchor at the match, position at its end: a 3-character match at 10 selects 10 to 13, and
    // the next call looks from 13 on.
    QTextCursor cursor(mText->document());
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + text.size()), QTextCursor::KeepAnchor);
    mText->setTextCursor(cursor);
    return true;
}

// Replaces the file with the text in code page 1251, a line end after each line, the last one
// included: "a\nb" becomes "a\r\nb\r\n".
void TFormBaseMessage::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    // Opened without the text flag, since the line ends are written out in full and must not be
    // translated again.
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не могу записать файл ") + fileName + QStringLiteral(": ") + file.errorString());
    QByteArray bytes;
    for (const QString &line : mText->toPlainText().split(QLatin1Char('\n')))
        bytes += ToCp1251(line) + "\r\n";
    file.write(bytes);
}

// --- list search ---

TFormBaseListSearch::TFormBaseListSearch(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Поиск"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    cbColumn = new QComboBox(this);
    edPattern = new QLineEdit(this);
    edPattern->setMaxLength(254);
    row->addWidget(cbColumn);
    row->addWidget(edPattern, 1);
    layout->addLayout(row);
    auto *options = new QGroupBox(QStringLiteral("Параметры"), this);
    auto *optionsLayout = new QHBoxLayout(options);
    cbMatchCase = new QCheckBox(QStringLiteral("С учетом регистра"), options);
    cbMacros = new QCheckBox(QStringLiteral("Использовать макросы"), options);
    cbMacros->setChecked(true);
    optionsLayout->addWidget(cbMatchCase);
    optionsLayout->addWidget(cbMacros);
    layout->addWidget(options);
    auto *buttons = new QHBoxLayout;
    btnForward = new QPushButton(QStringLiteral("&Вперед"), this);
    btnBackward = new QPushButton(QStringLiteral("&Назад"), this);
    btnClose = new QPushButton(QStringLiteral("&Закрыть"), this);
    for (QPushButton *b : {btnForward, btnBackward, btnClose}) {
        // Otherwise Enter in the pattern field would press one of the buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // A change of text, column or option makes the next search a new one, as the old match says
    // nothing about the new terms.
    connect(edPattern, &QLineEdit::textChanged, this, [this] { StartNewSearch(); });
    connect(cbColumn, &QComboBox::currentIndexChanged, this, [this] { StartNewSearch(); });
    connect(cbMatchCase, &QCheckBox::toggled, this, [this] { StartNewSearch(); });
    connect(cbMacros, &QCheckBox::toggled, this, [this] { StartNewSearch(); });
    connect(btnForward, &QPushButton::clicked, this, [this] { Guarded([this] { SearchForward(); }); });
    connect(btnBackward, &QPushButton::clicked, this, [this] { Guarded([this] { SearchBackward(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps the pointer without owning it, so the data set has to live as long as searches are made;
// Search accepts null.
void TFormBaseListSearch::SetDataSet(TDataSet *dataSet)
{
    m_dataSet = dataSet;
    StartNewSearch();
}

// The field name travels as the item's data, from which Matches reads it back.
void TFormBaseListSearch::AddColumn(const QString &caption, const QString &fieldName)
{
    cbColumn->addItem(caption, fieldName);
}

// A new search may stop on the current row itself, and both directions are open again after an
// earlier search ran out.
void TFormBaseListSearch::StartNewSearch()
{
    m_newSearch = true;
    btnForward->setEnabled(true);
    btnBackward->setEnabled(true);
}

bool TFormBaseListSearch::Matches() const
{
    const QString fieldName = cbColumn->currentData().toString();
    TField *field = m_dataSet->FindField(fieldName);
    if (!field)
        return false;
    // Only the first 255 characters of a value take part.
    return MatchText(field->AsString().left(255), edPattern->text(), cbMatchCase->isChecked(), cbMacros->isChecked());
}

// Tests the current row before moving, then goes on row by row. A move that leaves the row number
// unchanged means the end was reached.
bool TFormBaseListSearch::Scan(bool forward)
{
    while (true) {
        if (Matches())
            return true;
        const int row = m_dataSet->CurrentRow();
        forward ? m_dataSet->Next() : m_dataSet->Prior();
        if (m_dataSet->CurrentRow() == row)
            return false;
    }
}

// Looks for the next matching row and leaves the data set on it, or back on the starting row when
// there is none. Returns false without a message when there is no data to search.
bool TFormBaseListSearch::Search(bool forward)
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return false;
    const bool newSearch = m_newSearch;
    const TBookmark start = m_dataSet->GetBookmark();
    m_dataSet->DisableControls();
    bool found = false;
    try {
        // An empty pattern counts as not found; without macros it would otherwise match every row.
        if (!edPattern->text().isEmpty()) {
            if (newSearch) {
                found = Scan(forward);
            } else {
                // Steps off the row found last, or the search would stop there again: after a
                // match on row 5 a forward search starts at 6. If the row cannot change, nothing
                // is found.
                const int row = m_dataSet->CurrentRow();
                forward ? m_dataSet->Next() : m_dataSet->Prior();
                if (m_dataSet->CurrentRow() != row)
                    found = Scan(forward);
            }
        }
        if (!found)
            m_dataSet->GotoBookmark(start);
    } catch (...) {
        // Controls were disabled above and have to be enabled on this path as well.
        m_dataSet->EnableControls();
        throw;
    }
    m_dataSet->EnableControls();
    (forward ? btnForward : btnBackward)->setEnabled(found);
    if (!found)
        Information(this, newSearch ? QStringLiteral("Строка не найдена") : QStringLiteral("Поиск завершен"));
    m_newSearch = false;
    return found;
}

// --- object-copy question ---

namespace {

// Follows the order of the header labels; the last two columns are hidden and carry the property
// name and read-only mark to EditIncoming.
enum AskColumn { acCaption = 0, acExisting = 1, acIncoming = 2, acProperty = 3, acReadOnly = 4 };

QString PropertyText(const QVariant &value)
{
    // A null and an empty string look the same here, so Compare does not count them as different.
    return value.isNull() ? QString() : value.toString();
}

// Only Int, LongLong, Double and QString properties are compared; objects that differ just in an
// identifier, date or boolean property count as equal.
bool IsComparable(const QMetaProperty &p)
{
    if (p.metaType().id() == qMetaTypeId<TObjectID>())
        return false;
    switch (p.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

} // namespace

TFormAskType::TFormAskType(TPDObject *existing, TPDObject *incoming, QWidget *owner)
    : QDialog(owner), m_existing(existing), m_incoming(incoming)
{
    setWindowTitle(QStringLiteral("Копирование объектов ") + incoming->GetClass().GetClassCaption());
    auto *layout = new QVBoxLayout(this);
    lwObjects = new QTreeWidget(this);
    lwObjects->setRootIsDecorated(false);
    lwObjects->setHeaderLabels({QStringLiteral("Название"), QStringLiteral("Куда"), QStringLiteral("Откуда"),
                                QStringLiteral("Property"), QStringLiteral("ReadOnly")});
    lwObjects->hideColumn(acProperty);
    lwObjects->hideColumn(acReadOnly);
    layout->addWidget(lwObjects, 1);
    auto *buttons = new QHBoxLayout;
    cbForAll = new QCheckBox(QStringLiteral("Для всех"), this);
    cbForAll->setChecked(true);
    buttons->addWidget(cbForAll);
    buttons->addStretch(1);
    btnYes = new QPushButton(QStringLiteral("Да"), this);
    btnYes->setDefault(true);
    btnNo = new QPushButton(QStringLiteral("Нет"), this);
    btnNew = new QPushButton(QStringLiteral("Новый"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {btnYes, btnNo, btnNew, btnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnNew, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    // Filling the rows raises this signal too, so m_filling tells the user's edits from the code's
    // own.
    connect(lwObjects, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (!m_filling && column == acIncoming)
            Guarded([&] { EditIncoming(lwObjects->indexOfTopLevelItem(item), item->text(acIncoming)); });
    });
}

bool TFormAskType::Compare()
{
    TFlagGuard filling(m_filling);
    lwObjects->clear();
    bool differ = false;
    const QMetaObject *meta = m_incoming->metaObject();
    const QColor readOnlyBack = QToolTip::palette().color(QPalette::ToolTipBase);
    // Goes from last to first, so properties of the most derived class come before inherited ones.
    for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty p = meta->property(i);
        if (!IsComparable(p))
            continue;
        const QString name = QString::fromLatin1(p.name());
        // Looked up by name, since the two objects may be of different classes; a property the
        // existing one lacks shows as empty.
        const int own = m_existing->metaObject()->indexOfProperty(p.name());
        const QString existing = own >= 0 ? PropertyText(m_existing->metaObject()->property(own).readOnGadget(m_existing))
                                          : QString();
        const QString incoming = PropertyText(p.readOnGadget(m_incoming));
        if (existing.isEmpty() && incoming.isEmpty())
            continue;
        QString caption;
        if (!m_existing->GetPropertyCaption(name, caption))
            caption = name;
        const bool readOnly = !p.isWritable();
        auto *item = new QTreeWidgetItem(lwObjects, {caption, existing, incoming, name, readOnly ? "1" : "0"});
        if (readOnly) {
            for (int c = 0; c < 3; ++c)
                item->setBackground(c, readOnlyBack);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        differ = differ || existing != incoming;
    }
    btnNew->setEnabled(!Variant::Equals(m_existing->GetKeyValue(), m_incoming->GetKeyValue()));
    return differ;
}

// Writes the edited text into the incoming object and saves it at once, before the user answers
// the question.
void TFormAskType::EditIncoming(int row, const QString &text)
{
    QTreeWidgetItem *item = lwObjects->topLevelItem(row);
    if (!item || item->text(acReadOnly) == QLatin1String("1"))
        return;
    SetPropValueByPath(m_incoming, item->text(acProperty), text);
    m_incoming->SetModified(true);
    m_incoming->Save();
    m_existing->LoadByKeyValue(m_incoming->GetKeyValue());
    // This clears the tree and deletes item, which must not be used afterwards.
    Compare();
}

// Returns 2 for yes, 3 for new and 1 for no. Without differences the dialog is not shown, the
// answer is 1 and forAll stays as it was.
int AskObjectCopy(TPDObject *existing, TPDObject *incoming, bool &forAll)
{
    TFormAskType dialog(existing, incoming);
    if (!dialog.Compare())
        return 1;
    const int answer = dialog.exec();
    forAll = dialog.cbForAll->isChecked();
    switch (answer) {
    case mrOk:
        return 2;
    case mrYes:
        return 3;
    case mrCancel:
        return 1;
    default:
        // The cancel button closes with mrIgnore and so ends here, as an exception instead of a
        // code.
        throw Exception(QStringLiteral("Операция прервана пользователем"));
    }
}
