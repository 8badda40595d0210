#pragma once

#include "fw_pdlist.h"
#include "txt/fw_txt_file.h"

#include <QStringList>

class TpdListTxt;

// A domain object stored as one line of its list's text file (report
// definitions, filter parameters, column settings): no mapper; its list reads
// the file, and the object rewrites or removes its own line.
class TpdObjectTxt : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdObjectTxt, TPDObject)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The object's own columns joined by TAB, without the identifier.
    virtual QString GetTextFields() const { return QString(); }
    // Fills the object from the fields of its line; fields[0] is the identifier text.
    virtual void SetTextFields(const QStringList &fields) { Q_UNUSED(fields); }

    // The list loads its objects: nothing to read here.
    void Load(TObjectID id) override { Q_UNUSED(id); }
    // A new object gets the list's next identifier (nothing is written);
    // an object with an identifier rewrites its line (or appends one) and
    // the whole file is saved. The modified flag is not consulted.
    void Save() override;
    // Removes the object's line and saves the file; the object stays in its list.
    void Delete() override;
    int Lock() override { return 0; }
    // Copies the writable published properties; pick objects by their index.
    void AssignProperties(const TPDObject *source, const QMetaObject *typeInfo) override;
    // Identifier, owner, change time and properties, without any storage.
    void CopyFrom(TPDObject *source, bool import, bool assignNew) override;
    TPDObject *Clone() const override;
    void Clear() override;

    TpdListTxt *ListTxt() const;

protected:
    TpdObjectTxt() = default;
    friend class TpdListTxt;

    // Runs fill with the loading flag set, so that nothing is marked modified.
    template<class F>
    void Filling(F &&fill)
    {
        const bool was = Loading();
        SetLoading(true);
        try {
            fill();
        } catch (...) {
            SetLoading(was);
            throw;
        }
        SetLoading(was);
    }
};

// The list of a text file: one object per line that is neither empty nor a
// ";" comment. The file's lines are kept, so that saving one object rewrites
// the file with every other line (comments included) as it was.
class TpdListTxt : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdListTxt, TPDList)

public:
    // A list of pdClass read from fileName: from the packed store in packed
    // mode, from the disk otherwise; a missing file gives an empty list. With
    // startID not 0 the items are numbered startID + 1, + 2, ... in file order.
    // An item whose line does not convert fails the whole read.
    template<class L = TpdListTxt>
    static L *CreateFromFile(TFWObject *parent, const TPDClass *pdClass, TObjectID startID, const QString &fileName)
    {
        TFWPtr<L> list(TPDList::CreateFromDM<L>(parent, nullptr, pdClass));
        list->ReadFile(fileName, startID);
        return list.release();
    }

    // The item itself, no cache refresh (text objects have no mapper).
    TPDObject *GetItem(int index) override { return static_cast<TPDObject *>(GetChild(index)); }
    TpdObjectTxt *GetItemTxt(int index) { return static_cast<TpdObjectTxt *>(GetItem(index)); }
    TpdObjectTxt *GetCurrentTxt() { return static_cast<TpdObjectTxt *>(GetCurrent()); }

    QString FileName() const { return m_file.FileName(); }
    TTextListFile &File() { return m_file; }
    QStringList GetLines() const { return m_file.Lines(); }
    TObjectID LastID() const { return m_file.LastID(); }

protected:
    TpdListTxt() = default;
    friend class TpdObjectTxt;

    void ReadFile(const QString &fileName, TObjectID startID);

private:
    TTextListFile m_file;
};

// The item at index of a list of T, typed.
template<class T>
T *TextItem(TPDList *list, int index)
{
    return static_cast<T *>(list->GetItem(index));
}

// The fields of one text-list line, read by column number: column n is read
// only when the line has more than n fields, else the default stays.
class TTextFieldReader
{
public:
    explicit TTextFieldReader(const QStringList &fields) : m_fields(fields) {}
    bool Has(int column) const { return column < m_fields.size(); }
    QString Text(int column, const QString &missing = QString()) const;
    // A non-number raises the conversion error (the whole read fails).
    int Strict(int column, int missing = 0) const;
    // A non-number gives the default.
    int Lenient(int column, int missing, int bad) const;
    int Lenient(int column, int missing = 0) const { return Lenient(column, missing, missing); }
    // Any integer (non-zero is true) or "True"/"False" in any case; else raises.
    bool Bool(int column, bool missing = false) const;
    // General format with either separator; a non-number gives 0.
    double Float(int column, double missing = 0) const;

private:
    const QStringList &m_fields;
};

// The columns of a text-list line as they are written: integers as decimal
// text, booleans as -1 and 0, floats in general format with the decimal
// separator of the system.
class TTextFieldWriter
{
public:
    TTextFieldWriter &operator<<(const QString &text);
    TTextFieldWriter &operator<<(int value);
    TTextFieldWriter &Bool(bool value);
    TTextFieldWriter &Float(double value);
    QString Joined() const { return m_parts.join(QLatin1Char('\t')); }

private:
    QStringList m_parts;
};

// The standard conversions of text-list columns.
int StrToIntStrict(const QString &text);
bool StrToBoolStrict(const QString &text);
QString FloatToStrG(double value);
// The shortest general form with up to 15 significant digits and the decimal
// separator given (no thousands separator): 12,5 and 100 with ",". Formats
// of their own (the register's wire, bank files, XML) pass their separator
// instead of depending on the process's locale.
QString FloatToStrSep(double value, QChar separator);
// Reads that form back (blanks around it allowed); ok is false for a text
// that is no number.
double StrToFloatSep(const QString &text, QChar separator, bool *ok);
