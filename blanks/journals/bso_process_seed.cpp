/*
 * Turns one process description into INSERT statements as text: its number sequence, the process
 * itself, an optional close entry and a print entry, tied together by the seed's id.
 */
#include "journals/bso_process_seed.h"

#include "model/flow_process.h"

namespace {

// An SQL string literal with inner apostrophes doubled, so the text O'K becomes 'O''K'.
QString Literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString BsoProcessSeedSQL(const TBsoProcessSeed &seed)
{
    // The sequence shares the id of its process, and tree_id is the node number negated.
    QString sql = QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, %2, 0, 0, 0);\n"
                                 "INSERT INTO flow_process_in (id, kod, name, pd_class, form, sequences_id, tree_id, "
                                 "tree_num) VALUES (%1, %2, %3, %4, %5, %1, %6, %7);\n")
                      .arg(seed.id)
                      .arg(Literal(seed.kod), Literal(seed.name), Literal(seed.pdClass), Literal(seed.form))
                      .arg(-qint64(seed.node))
                      .arg(seed.node);
    // Entry ids are the process id times 100 less the entry kind: -1301701 leads to -130170100
    // minus fekClose. Kinds must stay below 100, or the ids of neighbouring processes could
    // collide.
    if (!seed.closeProc.isEmpty())
        sql += QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, "
                              "Disable) VALUES (%1, %2, %3, %4, %5, 0);\n")
                   .arg(seed.id * 100 - fekClose)
                   .arg(seed.id)
                   .arg(Literal(seed.name), Literal(seed.closeProc))
                   .arg(int(fekClose));
    sql += QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, "
                          "file_path, Disable) VALUES (%1, %2, %3, %4, %5, %6, 0);\n")
               .arg(seed.id * 100 - fekPrint)
               .arg(seed.id)
               .arg(Literal(seed.printCaption), Literal(seed.printForm))
               .arg(int(fekPrint))
               .arg(Literal(seed.printForm + QStringLiteral(".frf")));
    return sql;
}
