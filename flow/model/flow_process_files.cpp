// The two file forms of a business process: a block of "Key=value" lines
// and a "process" XML element. Both carry the header and the entries the
// current user sees.

#include "model/flow_process.h"

#include "xml/fw_xml.h"
#include "shell_tree.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The order of the header, shared by the writer and the positional reader.
const QStringList HeaderKeys{QStringLiteral("Code"),     QStringLiteral("Tree"),         QStringLiteral("TreeName"),
                             QStringLiteral("Name"),     QStringLiteral("Log"),          QStringLiteral("NotClose"),
                             QStringLiteral("Sequence"), QStringLiteral("SequenceType"), QStringLiteral("PD"),
                             QStringLiteral("Form"),     QStringLiteral("ProcCreate"),   QStringLiteral("ProcImport")};

// The text after key= when the line starts with it exactly, else empty.
QString LineValue(const QString &line, const QString &key)
{
    // The "=" is part of the prefix, so a key never matches a longer one that begins the same way.
    // For key "Tree", the line "Tree=12" gives "12", while "TreeName=North" gives an empty string.
    // An absent key and an empty value look the same to the caller.
    const QString prefix = key + QLatin1Char('=');
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
}

// The value of "<TAB>key=" on lines[index], index advancing past it.
QString NextTabValue(const QStringList &lines, int &index, const QString &key)
{
    // Lines are taken by position, not searched for. The index moves on by one even when the line
    // is missing or holds another key, in which case the value is empty and that line is consumed.
    // A block must therefore be read with the same keys in the same order as SaveToText writes
    // them.
    const QString line = index < lines.size() ? lines.at(index) : QString();
    ++index;
    return LineValue(line, QLatin1Char('\t') + key);
}

// Reads a number leniently: " 7 " gives 7, while an empty or non-numeric text gives 0 instead of
// an error. A flag left blank in a file is thus imported as 0.
int ToInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString BadLine(const QString &line)
{
    return QStringLiteral("Некорректный файл для импорта. ") + CrLf + line;
}

// Sets the address an imported entry names; an unknown one stops the
// import with the line that named it, so the user sees where it stopped.
void SetImportedAddress(TpdProcessOut *entry, const QString &address, const QString &line)
{
    // Only EAbort is turned into the message with the offending line; an exception of another type
    // passes through unchanged.
    try {
        entry->SetAddress(address);
    } catch (const EAbort &) {
        throw Exception(BadLine(line));
    }
}

QString Num(int value)
{
    return QString::number(value);
}

// The header values in the order of HeaderKeys.
QStringList HeaderValues(TpdProcessIn *process)
{
    // Tree() and Sequence() are asked for only when their IDs are set. A process without a node
    // but with tree number 5 is written as Tree=5 and an empty TreeName, and ReadHeader then looks
    // for no node, because it needs both values.
    TpdTree *node = process->TreeID().isNull() ? nullptr : process->Tree();
    TpdSequences *sequence = process->SequenceID().isNull() ? nullptr : process->Sequence();
    // The values are matched to HeaderKeys by index alone, in both writers. A key added, removed
    // or moved there needs the same change here, or values end up under the wrong names.
    return {process->Kod(),
            Num(node ? node->Num() : process->TreeNum()),
            node ? node->Name() : QString(),
            process->Name(),
            Num(process->IsLoged()),
            Num(process->NotClose()),
            sequence ? sequence->Name() : QString(),
            sequence ? sequence->TypeObject()->GetName() : QString(),
            process->PDSClass(),
            process->Form(),
            process->ProcCreate(),
            process->ProcImport()};
}

} // namespace

// --- shared ---

void TpdProcessIn::ReadHeader(const std::function<QString(const QString &)> &value, TObjectID treeID)
{
    const QString kod = value(QStringLiteral("Code"));
    // Without a given node the code selects the process to load, so importing a known code works
    // on the stored process. With a given node nothing is loaded by code. The result of the load
    // is not checked: the code is set next in either case.
    if (treeID.isNull() && !kod.isEmpty())
        LoadByKeyValue(kod);
    SetKod(kod);

    const QString tree = value(QStringLiteral("Tree"));
    const QString treeName = value(QStringLiteral("TreeName"));
    TObjectID node = treeID;
    // A node passed by the caller takes precedence over the one the file names. Otherwise nodes
    // are fetched by number and the first whose name equals TreeName exactly is taken, since the
    // number alone may fit several. If either value is empty, the search is skipped and the
    // process keeps the node it has; if both are given but nothing matches, the import stops.
    if (node.isNull() && !tree.isEmpty() && !treeName.isEmpty()) {
        auto nodes = MakeOwned(TpdTreeList::CreateByNum(GetSession(), ToInt(tree)));
        for (int i = 0; i < nodes->GetCount() && node.isNull(); ++i) {
            if (nodes->Item(i)->Name() == treeName)
                node = nodes->Item(i)->GetID();
        }
        if (node.isNull())
            throw Exception(QStringLiteral("Узел дерева № ") + tree + QStringLiteral(" ") + treeName +
                            QStringLiteral(" не найден."));
    }
    if (!node.isNull()) {
        // The node of a file gives its number only: class and name are the file's.
        const bool loading = Loading();
        // The earlier state is put back instead of plain false, so a caller that had already
        // switched loading on keeps it on.
        SetLoading(true);
        SetTreeID(node);
        SetLoading(loading);
        SetIntegerValue(m_treeNum, Tree()->Num());
    }

    SetName(value(QStringLiteral("Name")));
    SetIsLoged(ToInt(value(QStringLiteral("Log"))));
    SetNotClose(ToInt(value(QStringLiteral("NotClose"))));

    const QString sequenceName = value(QStringLiteral("Sequence"));
    // An empty name clears the sequence of the process, including one that came with the loaded
    // process. A named sequence is reused when it exists, and its stored type then stays as it is,
    // because SequenceType is read only for a new one.
    if (sequenceName.isEmpty()) {
        SetSequenceID(TObjectID());
    } else {
        auto sequence = MakeOwned(TFWObject::Create<TpdSequences>(GetSession()));
        if (!sequence->LoadByKeyValue(sequenceName)) {
            sequence->SetName(sequenceName);
            sequence->SetVal(0);
            // indexOf gives -1 for a type name that is not in the list, and qMax turns that into
            // 0, so an unknown or empty type becomes the first period kind.
            sequence->TypeObject()->SetValueIndex(
                qMax(0, TpdSequences::PeriodKindNames().indexOf(value(QStringLiteral("SequenceType")))));
            sequence->Save();
        }
        SetSequenceID(sequence->GetID());
    }

    SetPDSClass(value(QStringLiteral("PD")));
    SetForm(value(QStringLiteral("Form")));
    SetProcCreate(value(QStringLiteral("ProcCreate")));
    SetProcImport(value(QStringLiteral("ProcImport")));
}

// Removes the stored entries of the given kinds, one list per kind, so that an import replaces
// them instead of adding to them. The entries are found through GetID, which is why both loaders
// save the process before calling this.
void TpdProcessIn::DeleteEntries(const QList<int> &kinds)
{
    for (int kind : kinds) {
        auto entries = MakeOwned(TpdProcessOutList::CreateByKind(GetSession(), kind, GetID(), false));
        entries->DeleteAll();
        entries->SaveAll();
    }
    // The cached lists no longer tell the stored entries.
    DropEntryLists();
}

// Creates one entry of this process and returns its ID, which LoadFromXml uses to link outgoing
// entries to checks. The owner and kind are set before fill runs, and the entry is saved after it,
// so an exception in fill, such as one from SetImportedAddress, skips the save of that entry. fill
// is called exactly once, before this method returns; the text loader relies on that.
TObjectID TpdProcessIn::AppendEntry(int kind, const std::function<void(TpdProcessOut *)> &fill)
{
    auto entry = MakeOwned(TFWObject::Create<TpdProcessOut>(GetSession()));
    entry->SetProcessInID(GetID());
    entry->TypeObject()->SetValueIndex(kind);
    fill(entry.get());
    entry->Save();
    return entry->GetID();
}

// --- text ---

void TpdProcessIn::SaveToText(bool addBlankLine, QString &text)
{
    const QStringList values = HeaderValues(this);
    for (int i = 0; i < HeaderKeys.size(); ++i)
        text += HeaderKeys.at(i) + QLatin1Char('=') + values.at(i) + CrLf;
    // The extra text sits between the header and the entries. LoadFromText calls LoadExtraText at
    // the same point, so the two have to agree on how many lines it takes.
    SaveExtraText(text);

    auto tab = [&](const QString &key, const QString &value) {
        text += QLatin1Char('\t') + key + QLatin1Char('=') + value + CrLf;
    };
    auto simple = [&](TpdProcessOutList *list, const QString &key) {
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdProcessOut *entry = list->Item(i);
            text += key + QLatin1Char('=') + entry->ProcExport() + CrLf;
            tab(QStringLiteral("Info"), entry->Name());
        }
    };
    simple(ProcessOpenList(), QStringLiteral("ProcOpen"));
    simple(ProcessCloseList(), QStringLiteral("ProcClose"));
    TpdProcessOutList *outs = ProcessOutList();
    // The six tabbed lines after ProcExport are read back by position, so their order here must
    // equal the order of the NextTabValue calls in LoadFromText. An empty value still gets its
    // line, which keeps the following ones in place.
    for (int i = 0; i < outs->GetCount(); ++i) {
        TpdProcessOut *entry = outs->Item(i);
        text += QStringLiteral("ProcExport=") + entry->ProcExport() + CrLf;
        tab(QStringLiteral("Info"), entry->Name());
        tab(QStringLiteral("Address"), entry->Address());
        tab(QStringLiteral("FileName"), entry->FileName());
        tab(QStringLiteral("ProcessTo"), entry->KodNextProcess());
        tab(QStringLiteral("Internal"), Num(entry->InExt()));
        tab(QStringLiteral("NotAntiExport"), Num(entry->NotStartAntiExport()));
    }
    TpdProcessOutList *prints = ProcessPrintList();
    for (int i = 0; i < prints->GetCount(); ++i) {
        TpdProcessOut *entry = prints->Item(i);
        text += QStringLiteral("Print=") + entry->ProcExport() + CrLf;
        tab(QStringLiteral("Info"), entry->Name());
        tab(QStringLiteral("Path"), entry->FilePath());
    }
    if (addBlankLine)
        text += CrLf;
}

// Reads one block starting at lines[index] and leaves index after what it has consumed, so a
// caller can go on from there with the next block. A null treeID means the block stands alone and
// an unknown line is an error; a given treeID puts the process under that node and lets an unknown
// line end the block.
void TpdProcessIn::LoadFromText(const QStringList &lines, int &index, TObjectID treeID)
{
    QHash<QString, QString> header;
    // The header takes twelve lines whether or not they match: starting at index 0, reading goes
    // on at 12. A line with another key leaves the expected key's value empty and does not shift
    // the rest.
    for (const QString &key : HeaderKeys) {
        header.insert(key, index < lines.size() ? LineValue(lines.at(index), key) : QString());
        ++index;
    }
    ReadHeader([&](const QString &key) { return header.value(key); }, treeID);
    Save();
    LoadExtraText(lines, index);
    // Check entries are not in this list because the text form does not carry them, so those
    // already stored stay. LoadFromXml, whose form does carry them, deletes that kind too.
    DeleteEntries({fekOpen, fekClose, fekExport, fekPrint});

    // The last element is never taken as the start of an entry. Text that ends with a line break
    // gives an empty last element when split at the breaks, and without the "- 1" a standalone
    // import would reject it as a bad line. With 20 elements, the last index tried here is 18.
    while (index < lines.size() - 1) {
        const QString line = lines.at(index++);
        if (line.startsWith(QStringLiteral("ProcOpen=")) || line.startsWith(QStringLiteral("ProcClose="))) {
            const bool open = line.startsWith(QStringLiteral("ProcOpen="));
            const QString proc = LineValue(line, open ? QStringLiteral("ProcOpen") : QStringLiteral("ProcClose"));
            const QString info = NextTabValue(lines, index, QStringLiteral("Info"));
            AppendEntry(open ? fekOpen : fekClose, [&](TpdProcessOut *entry) {
                entry->SetProcExport(proc);
                entry->SetName(info);
            });
        } else if (line.startsWith(QStringLiteral("ProcExport="))) {
            // The callback captures index by reference and moves it past the tabbed lines. As
            // AppendEntry runs it before returning, the loop continues at the line after the
            // entry.
            AppendEntry(fekExport, [&](TpdProcessOut *entry) {
                entry->SetProcExport(LineValue(line, QStringLiteral("ProcExport")));
                entry->SetName(NextTabValue(lines, index, QStringLiteral("Info")));
                // Copied before NextTabValue moves the index, and in a statement of its own
                // because C++ does not fix the order in which call arguments are evaluated. It is
                // the whole line, shown to the user if the address is refused.
                const QString addressLine = index < lines.size() ? lines.at(index) : QString();
                SetImportedAddress(entry, NextTabValue(lines, index, QStringLiteral("Address")), addressLine);
                entry->SetFileName(NextTabValue(lines, index, QStringLiteral("FileName")));
                entry->SetKodNextProcess(NextTabValue(lines, index, QStringLiteral("ProcessTo")));
                entry->SetInExt(ToInt(NextTabValue(lines, index, QStringLiteral("Internal"))));
                entry->SetNotStartAntiExport(ToInt(NextTabValue(lines, index, QStringLiteral("NotAntiExport"))));
            });
        } else if (line.startsWith(QStringLiteral("Print="))) {
            AppendEntry(fekPrint, [&](TpdProcessOut *entry) {
                entry->SetProcExport(LineValue(line, QStringLiteral("Print")));
                entry->SetName(NextTabValue(lines, index, QStringLiteral("Info")));
                entry->SetFilePath(NextTabValue(lines, index, QStringLiteral("Path")));
            });
        } else if (!treeID.isNull()) {
            // The next block of a node's file: the caller reads it.
            --index;
            break;
        } else {
            throw Exception(BadLine(line));
        }
    }
    Save();
}

// --- XML ---

void TpdProcessIn::SaveToXml(const TXmlNode &parent)
{
    const TXmlNode process = XmlAddElement(parent, QStringLiteral("process"));
    // The header values are those of the text form.
    const QStringList values = HeaderValues(this);
    for (int i = 0; i < HeaderKeys.size(); ++i)
        XmlAddElementText(process, HeaderKeys.at(i), values.at(i));
    auto add = [](const TXmlNode &element, const QString &name, const QString &value) {
        XmlAddElementText(element, name, value);
    };
    // Unlike the text form, the XML form also carries Disable for these entries. The entry tags
    // differ from all the header keys, so entries and header values can be siblings under one
    // process element without being confused.
    auto simple = [&](TpdProcessOutList *list, const QString &tag) {
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdProcessOut *entry = list->Item(i);
            const TXmlNode element = XmlAddElement(process, tag);
            add(element, QStringLiteral("ProcExport"), entry->ProcExport());
            add(element, QStringLiteral("Info"), entry->Name());
            add(element, QStringLiteral("Disable"), Num(entry->Disable()));
        }
    };
    simple(ProcessOpenList(), QStringLiteral("ProcOpen"));
    simple(ProcessCloseList(), QStringLiteral("ProcClose"));
    TpdProcessOutList *checks = ProcessCheckList();
    for (int i = 0; i < checks->GetCount(); ++i) {
        TpdProcessOut *entry = checks->Item(i);
        const TXmlNode element = XmlAddElement(process, QStringLiteral("ProcCheck"));
        add(element, QStringLiteral("ProcExport"), entry->ProcExport());
        add(element, QStringLiteral("Info"), entry->Name());
        add(element, QStringLiteral("NotAntiExport"), Num(entry->NotStartAntiExport()));
        add(element, QStringLiteral("FilePath"), entry->FilePath());
        add(element, QStringLiteral("Disable"), Num(entry->Disable()));
        add(element, QStringLiteral("Internal"), Num(entry->InExt()));
        add(element, QStringLiteral("CloseDoc"), Num(entry->CloseDoc()));
        add(element, QStringLiteral("TypeCheckName"), entry->TypeCheck()->GetName());
    }
    TpdProcessOutList *outs = ProcessOutList();
    for (int i = 0; i < outs->GetCount(); ++i) {
        TpdProcessOut *entry = outs->Item(i);
        // The entry element and its first child share the tag ProcExport: the outer one is the
        // entry, the inner one holds the value of ProcExport(). The loader looks for entries among
        // the direct children of the process element.
        const TXmlNode element = XmlAddElement(process, QStringLiteral("ProcExport"));
        add(element, QStringLiteral("ProcExport"), entry->ProcExport());
        add(element, QStringLiteral("Info"), entry->Name());
        add(element, QStringLiteral("Address"), entry->Address());
        add(element, QStringLiteral("FileName"), entry->FileName());
        add(element, QStringLiteral("ProcessTo"), entry->KodNextProcess());
        add(element, QStringLiteral("Internal"), Num(entry->InExt()));
        add(element, QStringLiteral("NotAntiExport"), Num(entry->NotStartAntiExport()));
        add(element, QStringLiteral("OrgKod"), entry->OrgKod());
        add(element, QStringLiteral("FilePath"), entry->FilePath());
        add(element, QStringLiteral("Disable"), Num(entry->Disable()));
        add(element, QStringLiteral("CloseDoc"), Num(entry->CloseDoc()));
        // The check is written by name, not by ID, since the import creates its check entries
        // anew. The name must equal the Info text of a ProcCheck element for LoadFromXml to
        // restore the link.
        add(element, QStringLiteral("CheckProc"),
            entry->CheckProcID().isNull() ? QString() : entry->CheckProc()->Name());
    }
    TpdProcessOutList *prints = ProcessPrintList();
    for (int i = 0; i < prints->GetCount(); ++i) {
        TpdProcessOut *entry = prints->Item(i);
        const TXmlNode element = XmlAddElement(process, QStringLiteral("ProcessPrint"));
        add(element, QStringLiteral("Print"), entry->ProcExport());
        // Print entries differ from the other kinds: Info holds Info() and the name has its own
        // element. Elsewhere, and for print entries in the text form, Info holds Name().
        add(element, QStringLiteral("Info"), entry->Info());
        add(element, QStringLiteral("Name"), entry->Name());
        add(element, QStringLiteral("Path"), entry->FilePath());
        add(element, QStringLiteral("Disable"), Num(entry->Disable()));
    }
}

void TpdProcessIn::LoadFromXml(const TXmlNode &node, TObjectID treeID)
{
    ReadHeader([&](const QString &key) { return XmlGetElementText(node, key); }, treeID);
    Save();
    // Outgoing entries name check entries: they go first.
    DeleteEntries({fekOpen, fekClose, fekExport, fekCheck, fekPrint});

    auto text = [](const TXmlNode &element, const char *name) {
        return XmlGetElementText(element, QLatin1String(name));
    };
    auto number = [&](const TXmlNode &element, const char *name) { return ToInt(text(element, name)); };
    // Entries are picked by tag in separate passes, so the order of the different kinds in the
    // file does not matter. Only the order within a pass decides the order in which entries are
    // created.
    for (const TXmlNode &element : XmlChildElements(node)) {
        const QString tag = element.name();
        if (tag == QLatin1String("ProcOpen") || tag == QLatin1String("ProcClose")) {
            AppendEntry(tag == QLatin1String("ProcOpen") ? fekOpen : fekClose, [&](TpdProcessOut *entry) {
                entry->SetProcExport(text(element, "ProcExport"));
                entry->SetName(text(element, "Info"));
                entry->SetDisable(number(element, "Disable"));
            });
        }
    }
    // Check entries first: outgoing entries name them.
    QHash<QString, TObjectID> checks;
    for (const TXmlNode &element : XmlChildElements(node, QStringLiteral("ProcCheck"))) {
        const TObjectID id = AppendEntry(fekCheck, [&](TpdProcessOut *entry) {
            entry->SetProcExport(text(element, "ProcExport"));
            entry->SetName(text(element, "Info"));
            entry->SetNotStartAntiExport(number(element, "NotAntiExport"));
            entry->SetFilePath(text(element, "FilePath"));
            entry->SetDisable(number(element, "Disable"));
            entry->SetInExt(number(element, "Internal"));
            entry->SetCloseDoc(number(element, "CloseDoc"));
            // An operation name that is not in the list gives -1, raised to 0 here, so the entry
            // gets the first operation.
            entry->TypeCheck()->SetValueIndex(
                qMax(0, FlowCheckOperationNames().indexOf(text(element, "TypeCheckName"))));
        });
        // When several checks share a name, the first one keeps it: with two checks called "Sum",
        // an outgoing entry naming "Sum" is linked to the first. Both are still created.
        if (!checks.contains(text(element, "Info")))
            checks.insert(text(element, "Info"), id);
    }
    for (const TXmlNode &element : XmlChildElements(node, QStringLiteral("ProcExport"))) {
        AppendEntry(fekExport, [&](TpdProcessOut *entry) {
            entry->SetProcExport(text(element, "ProcExport"));
            entry->SetName(text(element, "Info"));
            SetImportedAddress(entry, text(element, "Address"), text(element, "Address"));
            entry->SetFileName(text(element, "FileName"));
            entry->SetKodNextProcess(text(element, "ProcessTo"));
            entry->SetInExt(number(element, "Internal"));
            entry->SetNotStartAntiExport(number(element, "NotAntiExport"));
            entry->SetOrgKod(text(element, "OrgKod"));
            entry->SetFilePath(text(element, "FilePath"));
            entry->SetDisable(number(element, "Disable"));
            entry->SetCloseDoc(number(element, "CloseDoc"));
            const QString check = text(element, "CheckProc");
            // A name without a matching check yields a default TObjectID, the same as an empty
            // name, so the entry is imported without a check and no error is raised.
            entry->SetCheckProcID(check.isEmpty() ? TObjectID() : checks.value(check));
        });
    }
    for (const TXmlNode &element : XmlChildElements(node, QStringLiteral("ProcessPrint"))) {
        AppendEntry(fekPrint, [&](TpdProcessOut *entry) {
            entry->SetProcExport(text(element, "Print"));
            entry->SetInfo(text(element, "Info"));
            entry->SetName(text(element, "Name"));
            entry->SetFilePath(text(element, "Path"));
            entry->SetDisable(number(element, "Disable"));
        });
    }
    Save();
}
