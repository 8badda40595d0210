/*
 * Sets up the gen2 BSO documents: three close procedures, the persistent classes with their
 * mappers, and the scripts that create the tables and seed numbering and processes. A process row
 * keeps its close procedure as text, and RegisterBlankGen2 puts the procedure into
 * TFlowCloseFactory under the same text, so the two must stay equal. A close procedure walks the
 * document's lines and hands them to ApplyLine; receipts use the object they are given, while
 * disposals and movements load their own. RegisterBlankGen2 may be called again: one part sits
 * behind a static flag, the other is checked by name.
 */
#include "gen2/bso_new.h"

#include "blanks_schema.h"
#include "db/db_schema.h"

#include "fw_ptr.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "sql/sql_object.h"

namespace {

// Every line of the document applied once more, first to last.
void ApplyLines(TpdBSODocNew *doc)
{
    // The items are cast without a check, so the list may hold TpdBSODocLine objects only. An
    // empty list applies nothing, and an exception from ApplyLine ends the walk with the earlier
    // lines already applied.
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        doc->ApplyLine(static_cast<TpdBSODocLine *>(lines->GetItem(i)));
}

// The document loaded again as D by its identifier, so the kind's own
// ApplyLine runs whatever class the engine loaded it as.
template<class D>
bool ApplyAs(TpdFlowDoc *doc)
{
    // The second object belongs to this call and is released on return or on an exception. Only
    // the identifier is taken from doc, so the lines applied are those of the loaded object, not
    // those held by doc.
    auto own = MakeOwned(TFWObject::Create<D>(doc->GetSession()));
    own->Load(doc->GetID());
    ApplyLines(own.get());
    return true;
}

// The receipt procedure works on the very object it gets, without a second load, so that object
// must be a TpdBSODocNew: the cast is static. The two unnamed parameters are ignored, and the
// result is true unless ApplyLine throws.
bool CreateBsoObj(TpdFlowDoc *doc, bool &, TObjectID)
{
    ApplyLines(static_cast<TpdBSODocNew *>(doc));
    return true;
}

bool CreateBsoObjOut(TpdFlowDoc *doc, bool &, TObjectID)
{
    return ApplyAs<TpdBSODocOutNew>(doc);
}

bool CreateBsoObjMove(TpdFlowDoc *doc, bool &, TObjectID)
{
    return ApplyAs<TpdBSODocMoveNew>(doc);
}

// A name already in the factory is left as it is, so the first registration wins and a repeated
// call changes nothing. The class descriptor is passed on by address: give it the reference from
// Class(), not a temporary copy.
void RegisterCloseProc(const QString &name, TFlowCloseProc *proc, const QString &caption, const TPDClass &pdClass)
{
    TFlowCloseFactory *factory = TFlowCloseFactory::Instance();
    if (factory->IndexOf(name) < 0)
        factory->RegisterProc(name, proc, caption, &pdClass, QStringLiteral("$Revision:1.0$"));
}

// The tables as their mappers declare them; a later declaration reaches an
// older database through the structure check of the mappers.
QString Gen2Schema()
{
    // The order of the statements matters: a table is created before a foreign key names it, and
    // org, employes, pdr, bso_type, bso_reason_woff and the flow tables must exist beforehand.
    // bso_doc_line.bso_obj_out_id has no foreign key, while bso_obj_new refers back to
    // bso_doc_line. NUMERIC(18,6) leaves twelve digits before the point for start_num and end_num.
    return QStringLiteral(R"sql(CREATE TABLE bso_doc_new (
  bso_doc_id NUMERIC(18,0) NOT NULL PRIMARY KEY,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  dat_wire TIMESTAMP,
  num_reg INTEGER,
  doc_id NUMERIC(18,0),
  dat_reg TIMESTAMP,
  org_src_id NUMERIC(18,0),
  org_tgt_id NUMERIC(18,0),
  mol_src_id NUMERIC(18,0),
  mol_tgt_id NUMERIC(18,0),
  pdr_src_id NUMERIC(18,0),
  pdr_tgt_id NUMERIC(18,0),
  pcount NUMERIC(18,6),
  psum NUMERIC(18,6),
  psum_old NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  reason_woff_id NUMERIC(18,0),
  info VARCHAR(250),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  balance_article_dt_id NUMERIC(18,0),
  balance_article_kt_id NUMERIC(18,0),
  fin_analytics_id NUMERIC(18,0),
  is_checked INTEGER);
ALTER TABLE bso_doc_new ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (org_src_id) REFERENCES org;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (org_tgt_id) REFERENCES org;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (mol_src_id) REFERENCES employes;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (mol_tgt_id) REFERENCES employes;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (pdr_src_id) REFERENCES pdr;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (pdr_tgt_id) REFERENCES pdr;
ALTER TABLE bso_doc_new ADD FOREIGN KEY (reason_woff_id) REFERENCES bso_reason_woff;
CREATE TABLE bso_doc_line (
  bso_line_id NUMERIC(18,0) NOT NULL PRIMARY KEY,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  series VARCHAR(20),
  info VARCHAR(250),
  start_num NUMERIC(18,6),
  end_num NUMERIC(18,6),
  start_num_str VARCHAR(20),
  end_num_str VARCHAR(20),
  org_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  pdr_id NUMERIC(18,0),
  pcount NUMERIC(18,6),
  cost NUMERIC(18,6),
  cost_old NUMERIC(18,6),
  type_id NUMERIC(18,0),
  length_num INTEGER,
  bso_obj_out_id NUMERIC(18,0));
ALTER TABLE bso_doc_line ADD FOREIGN KEY (doc_id) REFERENCES bso_doc_new;
ALTER TABLE bso_doc_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE bso_doc_line ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE bso_doc_line ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE bso_doc_line ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
ALTER TABLE bso_doc_line ADD FOREIGN KEY (type_id) REFERENCES bso_type;
CREATE TABLE bso_obj_new (
  obj_id NUMERIC(18,0) NOT NULL PRIMARY KEY,
  pcount NUMERIC(18,6),
  doc_out_id NUMERIC(18,0),
  start_num NUMERIC(18,6),
  end_num NUMERIC(18,6),
  start_num_str VARCHAR(20),
  end_num_str VARCHAR(20),
  child_id NUMERIC(18,0),
  bso_line_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(32));
ALTER TABLE bso_obj_new ADD FOREIGN KEY (doc_out_id) REFERENCES bso_doc_new;
ALTER TABLE bso_obj_new ADD FOREIGN KEY (child_id) REFERENCES bso_obj_new;
ALTER TABLE bso_obj_new ADD FOREIGN KEY (bso_line_id) REFERENCES bso_doc_line;
CREATE INDEX bso_doc_line_doc ON bso_doc_line (doc_id);
)sql");
}

// The three kinds' numbering and business processes in a new database, each
// process closing through its procedure and printing the document's form.
QString Gen2Data()
{
    // The names under pdClass and close are looked up as text, so renaming a class or a close
    // procedure means changing them here too. The captions hold Cyrillic and are read as UTF-8,
    // the other texts as Latin-1.
    const struct
    {
        qint64 id;
        const char *kod;
        const char *name;
        const char *pdClass;
        const char *close;
        const char *closeCaption;
    } kinds[] = {
        {-1300201, "BSO_NEW_IN", "БСО новое", "TpdBSODocNew", "CreateBsoObj", "Создание пачек БСО приход"},
        {-1300202, "BSO_NEW_OUT", "Выбытие БСО новое", "TpdBSODocOutNew", "CreateBsoObjOut",
         "Создание пачек БСО списание"},
        {-1300203, "BSO_NEW_MOVE", "Перемещение БСО новое", "TpdBSODocMoveNew", "CreateBsoObjMove",
         "Создание пачек БСО перемещение"},
    };
    QString sql;
    for (const auto &kind : kinds) {
        const QString kod = QString::fromLatin1(kind.kod);
        // QString::arg fills the lowest marker left, so the calls below must keep the order %1 to
        // %10; %10 is read as marker ten, not as %1 and a zero. The texts go in unescaped and must
        // hold no apostrophe. Identifiers of the outgoing rows come from the kind's: -1300201
        // gives -130020100 less fekClose or fekPrint, the next kind starts from -130020200, so
        // they stay apart while those constants differ and lie within 0 to 99.
        sql += QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, '%2', 0, 0, 0);\n"
                              "INSERT INTO flow_process_in (id, kod, name, pd_class, sequences_id) VALUES (%1, '%2', "
                              "'%3', '%4', %1);\n"
                              "INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, "
                              "Disable) VALUES (%5, %1, '%6', '%7', %8, 0);\n"
                              "INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, "
                              "file_path, Disable) VALUES (%9, %1, 'Документ БСО', 'TFormRepBsoNewDoc', %10, "
                              "'TFormRepBsoNewDoc.frf', 0);\n")
                   .arg(kind.id)
                   .arg(kod, QString::fromUtf8(kind.name), QString::fromLatin1(kind.pdClass))
                   .arg(kind.id * 100 - fekClose)
                   .arg(QString::fromUtf8(kind.closeCaption), QString::fromLatin1(kind.close))
                   .arg(int(fekClose))
                   .arg(kind.id * 100 - fekPrint)
                   .arg(int(fekPrint));
    }
    return sql;
}

} // namespace

void RegisterBlankGen2()
{
    // Guards the classes, mappers and scripts, which are registered without looking whether they
    // are already there. The close procedures stay outside the guard because RegisterCloseProc
    // checks the name itself, and so can put back one that has left the factory.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterPDClass(TpdBSOObjNew::Class(), TpdBSOObjNew::GetClassCaption());
        RegisterPDClass(TpdBSODocLine::Class(), TpdBSODocLine::GetClassCaption());
        RegisterPDClass(TpdBSODocNew::Class(), TpdBSODocNew::GetClassCaption());
        RegisterPDClass(TpdBSODocOutNew::Class(), TpdBSODocOutNew::GetClassCaption());
        RegisterPDClass(TpdBSODocMoveNew::Class(), TpdBSODocMoveNew::GetClassCaption());
        TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
        factory->RegisterClasses(TpdBSOObjNew::Class(), TdmBsoObjNew::Class());
        factory->RegisterClasses(TpdBSODocLine::Class(), TdmBSODocLine::Class());
        // The three document classes share one mapper, so a change to TdmBsoDocNew reaches
        // receipts, disposals and movements alike. The sharing also goes with ApplyAs, which loads
        // one identifier as a different document class.
        factory->RegisterClasses(TpdBSODocNew::Class(), TdmBsoDocNew::Class());
        factory->RegisterClasses(TpdBSODocOutNew::Class(), TdmBsoDocNew::Class());
        factory->RegisterClasses(TpdBSODocMoveNew::Class(), TdmBsoDocNew::Class());
        // The tables and the seed rows are separate scripts with their own names and order
        // numbers. The seed rows go into sequences, flow_process_in and flow_process_out, not into
        // the tables created by the first script.
        RegisterSchemaScript(QStringLiteral("blanks.gen2"), BlanksOrder + 10, Gen2Schema());
        RegisterSchemaScript(QStringLiteral("blanks.gen2.data"), BlanksDataOrder, Gen2Data());
    }
    RegisterCloseProc(QStringLiteral("CreateBsoObj"), &CreateBsoObj, QStringLiteral("Создание пачек БСО приход"),
                      TpdBSODocNew::Class());
    RegisterCloseProc(QStringLiteral("CreateBsoObjOut"), &CreateBsoObjOut,
                      QStringLiteral("Создание пачек БСО списание"), TpdBSODocOutNew::Class());
    RegisterCloseProc(QStringLiteral("CreateBsoObjMove"), &CreateBsoObjMove,
                      QStringLiteral("Создание пачек БСО перемещение"), TpdBSODocMoveNew::Class());
}
