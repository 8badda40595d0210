#pragma once

#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_txt_file.h"

class TpdListTxt;

// A domain object kept as one line of its list's text file rather than a
// database record: the small catalogues of the shared data (report and filter
// definitions, column settings) are edited by the same list forms, datasets
// and dialogs as any stored class. It has no mapper: its list reads the
// lines, and Save and Delete rewrite the list's file.
//
// A class defines its columns with GetTextFields (its own fields joined by
// TAB, without the identifier) and SetTextFields (fields[0] is the identifier
// text, its own fields follow).
class TpdObjectTxt : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdObjectTxt, TPDObject)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The list loads its objects.
    void Load(TObjectID id) override { Q_UNUSED(id); }
    // Inside a text list: an object without identifier only receives the
    // list's next one (nothing is written yet); an object with one replaces
    // its line, or appends it, and the file is written. The modified flag is
    // not asked. Outside a text list nothing happens.
    void Save() override;
    // Removes the object's line and writes the file (also when it had no
    // line); the object stays in the list and nobody is notified.
    void Delete() override;
    int Lock() override { return lrLocked; }
    // Published values copied by kind (numbers, texts, dates, string lists,
    // pick objects); the identifier is not copied.
    void AssignProperties(const TPDObject *source, const QMetaObject *typeInfo) override;
    // There is no storage to match records in: a copy takes the values.
    void CopyFrom(TPDObject *source, bool import, bool assignNew) override;

    virtual QString GetTextFields() const { return QString(); }
    virtual void SetTextFields(const QStringList &fields) { Q_UNUSED(fields); }

    // The text list holding this object, or null.
    TpdListTxt *ListTxt() const;

protected:
    TpdObjectTxt() = default;
};

// A list of text objects read from one file: each record line becomes an
// item (comment lines are kept for writing back), and every save or delete of
// an item rewrites the whole file. Lines are read once, at creation.
class TpdListTxt : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdListTxt, TPDList)

public:
    // A list of pdClass (a text-object class) read from fileName: from the
    // packed data store while PackedMode is on, else from the disk; a missing
    // file gives an empty list. With startID not 0 the items are numbered
    // startID + 1, startID + 2, ... in file order; otherwise an item's
    // identifier is its first field (0 when that is not a number).
    template<class L = TpdListTxt>
    static L *CreateFromFile(TFWObject *parent, const TPDClass *pdClass, TObjectID startID,
                             const QString &fileName)
    {
        L *list = TPDList::CreateFromDM<L>(parent, nullptr, pdClass);
        try {
            list->ReadFile(startID, fileName);
        } catch (...) {
            list->Free();
            throw;
        }
        return list;
    }

    // The child itself: text objects have no cache to refresh from.
    TPDObject *GetItem(int index) override;
    TpdObjectTxt *GetItemTxt(int index) { return static_cast<TpdObjectTxt *>(GetItem(index)); }
    TpdObjectTxt *GetCurrentTxt() { return static_cast<TpdObjectTxt *>(GetCurrent()); }

    // The file's lines, comments included.
    QStringList GetLines() const { return m_file.Lines(); }
    // Scratch list for the fields of one line.
    QStringList &GetFieldBuffer() { return m_fieldBuffer; }
    TObjectID LastID() const { return m_file.LastID(); }
    QString FileName() const { return m_file.FileName(); }
    TTextListFile &File() { return m_file; }

protected:
    TpdListTxt() = default;
    void ReadFile(TObjectID startID, const QString &fileName);

private:
    TTextListFile m_file;
    QStringList m_fieldBuffer;
};
