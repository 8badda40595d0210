/*
 * Documents are made by NewGen2, filled by AddLine, saved, and then handed to ApplyAll, which
 * turns their lines into packs; Receive and Issue run this whole path in one call. Packs and Rows
 * read the result back as short strings. The documents are kept in gen2, apart from the docs of
 * the base class, and are numbered by its size. TearDown reports each database message gathered in
 * ui.dialogs as a failure, even if the test's own checks passed.
 */
#pragma once

// Second-generation blank documents on a new database: a blank type with its
// airline code, a department with two persons in it, receipts, issues and
// movements made as the dialogs make them, and the packs read back as text.

#include "bso_pack_fixture.h"

#include "gen2/bso_new.h"
#include "model/flow_process.h"

class BsoGen2Test : public BsoPackTest
{
protected:
    void SetUp() override
    {
        BsoPackTest::SetUp();
        auto department = MakeOwned(New<TpdPdr>());
        department->SetName(QStringLiteral("Склад"));
        // The department belongs to the own organisation, and both persons below belong to the
        // department. Receipts here name only a person, so this chain is what links them to a
        // department and an organisation.
        department->SetOrgId(ownOrg->GetID());
        department->Save();
        store = department->GetID();
        // The loop runs over the addresses of the two members, so comparing the pointer tells
        // which person is being made and the last step writes the new key straight into the
        // member.
        for (TObjectID *id : {&keeper, &other}) {
            auto people = MakeOwned(New<TpdPeople>());
            people->SetName(id == &keeper ? QStringLiteral("Иванов") : QStringLiteral("Петров"));
            people->Save();
            auto person = MakeOwned(New<TpdMol>());
            person->SetPeopleID(people->GetID());
            person->SetTabNum(id == &keeper ? QStringLiteral("1") : QStringLiteral("2"));
            person->SetPdrID(store);
            person->Save();
            *id = person->GetID();
        }
        session->Commit();
    }
    void TearDown() override
    {
        // No statement of these documents may fail in the database.
        for (const QString &message : std::as_const(ui.dialogs))
            ADD_FAILURE() << message.toStdString();
        // Released before the base TearDown, which frees the type and organisations and then ends
        // the session.
        gen2.clear();
        BsoPackTest::TearDown();
    }

    // Unlike NewDoc of the base class, this does not save: the caller adds the persons and lines
    // first and saves the document with them.
    template<class D>
    D *NewGen2(TDateTime date, TObjectID status = FlowStatus::Closed)
    {
        auto *doc = New<D>();
        gen2.emplace_back(doc);
        doc->SetNumReg(int(gen2.size()));
        doc->SetDatReg(date);
        doc->SetProcessStatusID(status);
        return doc;
    }

    TpdBSODocLine *AddLine(TpdBSODocNew *doc, double start, double end, double cost = 0)
    {
        auto *line = static_cast<TpdBSODocLine *>(doc->GetLines()->Append());
        line->SetDocTypeID(type->GetID());
        line->SetStartNum(start);
        line->SetEndNum(end);
        line->SetCost(cost);
        return line;
    }

    // A receipt of start .. end to the person, saved and applied.
    TpdBSODocNew *Receive(double start, double end, TDateTime date = Day(1), TObjectID mol = TObjectID())
    {
        // This Receive hides the one of BsoPackTest, so a test that wants a first-generation
        // receipt has to call BsoPackTest::Receive by its full name. A null person means the
        // keeper.
        auto *doc = NewGen2<TpdBSODocNew>(date);
        doc->SetMolTgtID(mol.isNull() ? keeper : mol);
        AddLine(doc, start, end);
        doc->Save();
        ApplyAll(doc);
        return doc;
    }

    // An issue from the keeper, its lines saved first, then applied.
    template<class D = TpdBSODocOutNew>
    D *Issue(double start, double end, TDateTime date = Day(5))
    {
        auto *doc = NewGen2<D>(date);
        doc->SetMolSrcID(keeper);
        doc->SetMolTgtID(other);
        AddLine(doc, start, end);
        doc->Save();
        ApplyAll(doc);
        return doc;
    }

    void ApplyAll(TpdBSODocNew *doc)
    {
        // All lines are applied within one scope, and Done is reached only if no line threw.
        TSaveScope scope(session);
        for (int i = 0; i < doc->GetLines()->GetCount(); ++i)
            doc->ApplyLine(static_cast<TpdBSODocLine *>(doc->GetLines()->GetItem(i)));
        scope.Done();
    }

    TpdBSODocLine *LineOf(TpdBSODocNew *doc, int index = 0)
    {
        return static_cast<TpdBSODocLine *>(doc->GetLines()->GetItem(index));
    }

    // "start-end" of every pack, "*" for an issued one, by start.
    QStringList Packs(const QString &condition = QStringLiteral("1=1"))
    {
        // The default condition is true for each row, so without an argument all packs are listed,
        // issued ones included.
        auto list = MakeOwned(TPDList::CreateByFilter<TpdBSOObjNewList>(session, condition, &TpdBSOObjNew::Class()));
        return Rows(list.get());
    }

    static QStringList Rows(TpdBSOObjNewList *list)
    {
        list->Sort(QStringLiteral("StartNum"));
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdBSOObjNew *pack = list->Item(i);
            // A free pack reads "100-119" and an issued one "120-129*".
            rows << QStringLiteral("%1-%2%3")
                        .arg(pack->StartNum())
                        .arg(pack->EndNum())
                        .arg(pack->IsFree() ? QString() : QStringLiteral("*"));
        }
        return rows;
    }

    // Makes a process with a single entry of the closing kind, whose exported procedure and name
    // are both the text in close. The caller owns the process returned.
    TpdProcessIn *Process(const QString &kod, const QString &pdClass, const QString &close)
    {
        auto *process = New<TpdProcessIn>();
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetPDSClass(pdClass);
        auto *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        // Created with the process list as its parent, so there is no separate save for the entry,
        // only that of the process.
        entry->TypeObject()->SetValueIndex(fekClose);
        entry->SetProcExport(close);
        entry->SetName(close);
        process->Save();
        return process;
    }

    std::vector<TFWPtr<TpdBSODocNew>> gen2;
    TObjectID store;
    TObjectID keeper;
    TObjectID other;
};
