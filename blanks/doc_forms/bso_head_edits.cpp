/*
 * Supplies the edits and helpers for the head of a blank document: name fields with a pick button,
 * masked date fields, and the pairing of departments with their responsible persons. TBsoPeople
 * joins up to four name edits to a TpdBSODoc, one department and one person for the receiving side
 * and the same for the giving side. Connect installs the callbacks; a pick then opens a reference
 * book, writes the identifier into the document, reads the name back from it into the edit and
 * reports through Changed. A person belongs to a department, so changing or clearing the
 * department drops the person.
 */
#include "doc_forms/bso_head_edits.h"

#include "docs/bso_doc.h"
#include "fw_variant.h"
#include "form_base_db.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "staff/ref_employes.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>

namespace {

constexpr int HeadPdrBookNum = 6002;
constexpr int HeadMolBookNum = 6003;

const QString HeadSameMolText = QStringLiteral("Мол сдатчик и Мол получатель\n\rсовпадать не могут!");

} // namespace

// --- TBsoNameEdit ---

TBsoNameEdit::TBsoNameEdit(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(name);
    QAction *button =
        addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    button->setObjectName(name + QStringLiteral("Button"));
    button->setToolTip(QStringLiteral("Выбрать"));
    connect(button, &QAction::triggered, this, [this] { Pick(); });
}

void TBsoNameEdit::Pick()
{
    if (OnPick)
        Guarded([this] { OnPick(); });
}

// The base handler is not called, so a double click opens the book instead of selecting a word.
void TBsoNameEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    Pick();
}

// Plain Delete empties the whole field at once. With a modifier, as in Shift+Delete, or in a
// read-only field the key keeps its usual meaning. clear() does not emit textEdited, so OnClear is
// what carries the change to the document.
void TBsoNameEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !isReadOnly()) {
        clear();
        if (OnClear)
            Guarded([this] { OnClear(); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TBsoNameEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (OnEnter)
        Guarded([this] { OnEnter(); });
}

// --- TBsoDateEdit ---

TBsoDateEdit::TBsoDateEdit(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(name);
    // The mask asks for digits and shows underscores for the blanks; text() leaves the blanks out,
    // so an untouched field reads as two dots.
    setInputMask(QStringLiteral("99.99.9999;_"));
}

void TBsoDateEdit::SetDate(TDateTime date)
{
    setText(date.isEmpty() ? QString() : date.date().toString(QStringLiteral("dd.MM.yyyy")));
}

bool TBsoDateEdit::ReadDate(TDateTime &date) const
{
    QString typed = text();
    if (typed.remove(QLatin1Char('.')).trimmed().isEmpty()) {
        date = TDateTime();
        return true;
    }
    const QDate value = QDate::fromString(text(), QStringLiteral("dd.MM.yyyy"));
    if (!value.isValid())
        return false;
    date = TDateTime::fromDate(value);
    return true;
}

// --- helpers ---

void SetInfoColour(QWidget *control, bool info)
{
    QPalette palette = control->palette();
    // The normal colour comes from the application's palette for this kind of widget, because the
    // control's own palette may already hold the info colour.
    palette.setColor(QPalette::Base,
                     info ? TFormBaseDB::ReadOnlyColor : QApplication::palette(control).color(QPalette::Base));
    control->setPalette(palette);
}

// The colour doubles as state: PickMol refuses to open the book for an edit that has it. Changing
// the background by other means would change that behaviour too.
bool HasInfoColour(const QWidget *control)
{
    return control->palette().color(QPalette::Base) == TFormBaseDB::ReadOnlyColor;
}

// A book may answer with a list or with one bare value, which counts as part 0. A missing part
// comes back as an invalid value.
QVariant KeyPart(const QVariant &value, int index)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

// Fills up with zeros on the right to ten characters: 123 becomes 1230000000. Longer text is only
// trimmed, and a blank one becomes ten zeros.
QString PadBsoStartNumber(const QString &typed)
{
    QString text = typed.trimmed();
    while (text.size() < 10)
        text += QLatin1Char('0');
    return text;
}

// KeyValue works both ways: it carries the starting position in and the chosen key out. When the
// choice is abandoned the caller's answer is not touched.
bool PickFromBook(TDMSession *session, int bookNum, const QString &keyField, const QVariant &start, QVariant &answer,
                  const QString &condition, bool readOnly)
{
    TSelectParams params;
    params.KeyField = keyField;
    params.KeyValue = start;
    params.Condition = condition;
    params.ReadOnly = readOnly;
    params.Session = session;
    if (!SelectFromReferenceBook(bookNum, params))
        return false;
    answer = params.KeyValue;
    return true;
}

bool ApplyNumRegText(TpdBSODoc *doc, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        doc->SetNumReg(0);
        return true;
    }
    bool ok = false;
    const int number = trimmed.toInt(&ok);
    // Both tests are needed: toInt accepts a sign, as in -5, which the pattern rejects, while the
    // pattern accepts 3000000000, which does not fit an int. On refusal the document keeps its
    // number.
    if (!ok || !QRegularExpression(QStringLiteral("^[0-9]+$")).match(trimmed).hasMatch()) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Номер должен состоять только из цифр."), TMsgKind::Error);
        return false;
    }
    doc->SetNumReg(number);
    return true;
}

void TakeUserMol(TDMSession *session, TpdBSODoc *doc, bool target)
{
    auto *mol = dynamic_cast<TpdMol *>(GetMol(session));
    // A user without a person record leaves the document as it is, so whatever was entered before
    // stays.
    if (!mol || mol->GetID().isNull())
        return;
    if (target) {
        doc->SetPdrTgtID(mol->PdrID());
        doc->SetMolTgtID(mol->GetID());
    } else {
        doc->SetPdrSrcID(mol->PdrID());
        doc->SetMolSrcID(mol->GetID());
    }
}

// --- TBsoPeople ---

void TBsoPeople::FocusNext(QWidget *edit)
{
    if (QWidget *next = edit->nextInFocusChain())
        next->setFocus();
}

// Edits a form lacks are skipped. The callbacks capture this object, so it must outlive their use,
// and they ask for Doc() when they run, so they follow a change of document.
void TBsoPeople::Connect()
{
    for (bool target : {true, false}) {
        TBsoNameEdit *pdr = target ? PdrTgt : PdrSrc;
        TBsoNameEdit *mol = target ? MolTgt : MolSrc;
        if (pdr) {
            pdr->OnPick = [this, target] { PickPdr(target); };
            pdr->OnClear = [this, target] { ClearPdr(target); };
            // textEdited comes from the user's typing and not from setText or clear, so Fill and
            // the pick methods cannot wipe the document through it.
            QObject::connect(pdr, &QLineEdit::textEdited, pdr, [this, target](const QString &text) {
                if (text.isEmpty())
                    Guarded([this, target] { ClearPdr(target); });
            });
        }
        if (mol) {
            mol->OnPick = [this, target] { PickMol(target); };
            mol->OnClear = [this, target] {
                TpdBSODoc *doc = Doc();
                target ? doc->SetMolTgtID(TObjectID()) : doc->SetMolSrcID(TObjectID());
                if (Changed)
                    Changed();
            };
        }
    }
}

void TBsoPeople::Fill()
{
    TpdBSODoc *doc = Doc();
    if (PdrTgt)
        PdrTgt->setText(doc->PdrTgtName());
    if (MolTgt)
        MolTgt->setText(doc->MolTgtName());
    if (PdrSrc)
        PdrSrc->setText(doc->PdrSrcName());
    if (MolSrc)
        MolSrc->setText(doc->MolSrcName());
}

// The department's own edit is already empty on both ways in, so just the person's is cleared.
// That clear() does not run the person's OnClear, and Changed is reported once.
void TBsoPeople::ClearPdr(bool target)
{
    TpdBSODoc *doc = Doc();
    if (target) {
        doc->SetPdrTgtID(TObjectID());
        doc->SetMolTgtID(TObjectID());
    } else {
        doc->SetPdrSrcID(TObjectID());
        doc->SetMolSrcID(TObjectID());
    }
    if (TBsoNameEdit *mol = target ? MolTgt : MolSrc)
        mol->clear();
    if (Changed)
        Changed();
}

void TBsoPeople::PickPdr(bool target)
{
    if (Locked && Locked())
        return;
    TpdBSODoc *doc = Doc();
    TBsoNameEdit *edit = target ? PdrTgt : PdrSrc;
    const TObjectID current = target ? doc->PdrTgtID() : doc->PdrSrcID();
    QVariant answer;
    if (!PickFromBook(Session, HeadPdrBookNum, QStringLiteral("name;id"), QVariantList{edit->text(), IDToStr(current)},
                      answer))
        return;
    // The key was asked for as name;id, so the identifier is part 1; PickMol asks for id;name and
    // reads part 0.
    const TObjectID id = StrToID(Variant::ToString(KeyPart(answer, 1)));
    if (target) {
        doc->SetPdrTgtID(id);
        // The person is dropped even when the same department is chosen again.
        doc->SetMolTgtID(TObjectID());
    } else {
        doc->SetPdrSrcID(id);
        doc->SetMolSrcID(TObjectID());
    }
    edit->setText(target ? doc->PdrTgtName() : doc->PdrSrcName());
    if (TBsoNameEdit *mol = target ? MolTgt : MolSrc)
        mol->clear();
    FocusNext(edit);
    if (Changed)
        Changed();
}

void TBsoPeople::PickMol(bool target)
{
    TBsoNameEdit *edit = target ? MolTgt : MolSrc;
    if ((Locked && Locked()) || HasInfoColour(edit))
        return;
    TpdBSODoc *doc = Doc();
    const TObjectID pdr = target ? doc->PdrTgtID() : doc->PdrSrcID();
    const TObjectID current = target ? doc->MolTgtID() : doc->MolSrcID();
    const QString pdrText = (target ? PdrTgt : PdrSrc) ? (target ? PdrTgt : PdrSrc)->text() : QString();
    QVariant answer;
    // The condition limits the book to persons of the side's current department, and the book is
    // opened read-only.
    if (!PickFromBook(Session, HeadMolBookNum, QStringLiteral("id;name"), QVariantList{IDToStr(current), pdrText},
                      answer, QStringLiteral(" pdr_id = ") + IDToStr(pdr), true))
        return;
    const TObjectID id = StrToID(Variant::ToString(KeyPart(answer, 0)));
    const TObjectID other = target ? doc->MolSrcID() : doc->MolTgtID();
    // One person cannot both give and receive. If the giver is 15 and 15 is picked as receiver,
    // the message appears and document and edit stay unchanged. An empty identifier is let
    // through, as two empty sides are no clash.
    if (!id.isNull() && id == other) {
        FormMessage(QStringLiteral("Ошибка"), HeadSameMolText, TMsgKind::Error);
        return;
    }
    target ? doc->SetMolTgtID(id) : doc->SetMolSrcID(id);
    edit->setText(target ? doc->MolTgtName() : doc->MolSrcName());
    FocusNext(edit);
    if (Changed)
        Changed();
}

// Forms already found by class name are skipped, so the same list may be registered repeatedly.
void RegisterBsoDialogs(const TBsoDialogList &forms)
{
    for (const auto &[formClass, caption] : forms)
        if (!FindDocDialogForm(formClass->ClassName(), true))
            RegisterDocDialogForm(*formClass, caption);
}

void UnregisterBsoDialogs(const TBsoDialogList &forms)
{
    for (const auto &[formClass, caption] : forms)
        UnregisterDocDialogForm(*formClass);
}
