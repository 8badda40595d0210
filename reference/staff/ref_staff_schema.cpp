// Tables of people, departments, employees and non-working days in a new
// database, with their task-tree nodes.

#include "nsi/ref_nsi_books.h"
#include "staff/ref_staff.h"

#include "db/db_schema.h"
#include "shell_session.h"

// Registers two scripts under one name: the tables at order 310 and the tree nodes at 360. Within
// the first, the tables follow the order their foreign keys need, people and pdr before employes
// and employes before employes_salary_frez, because a key cannot point to a table that does not
// exist yet. The post table is referenced but not created here, so it too has to exist by order
// 310. employes_salary_frez spells out its key, owner and Changetime columns, while the other
// three are given to NsiTableScript as a table name, a key name and the columns of their own.
void RegisterStaffSchema()
{
    // After the organisations (order 300), which people and departments name.
    RegisterSchemaScript(QStringLiteral("reference.staff"), 310,
                         NsiTableScript(QStringLiteral("people"), QStringLiteral("id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  Address VARCHAR(250),
  telephone VARCHAR(100),
  Passport VARCHAR(250),
  org_id NUMERIC(18,0),
  Surname VARCHAR(250),
  FirstName VARCHAR(250),
  SecondName VARCHAR(250),
  Sex NUMERIC(9,0),
  DocType VARCHAR(250),
  DocIssue VARCHAR(250),
  DocDat TIMESTAMP,
  NameTo VARCHAR(250),
  Rem VARCHAR(500),
  email VARCHAR(50))sql")) + QStringLiteral("ALTER TABLE people ADD FOREIGN KEY (org_id) REFERENCES org;\n") +
                             NsiTableScript(QStringLiteral("pdr"), QStringLiteral("pdr_id"), QStringLiteral(R"sql(
  name VARCHAR(250),
  num NUMERIC(9,0),
  address VARCHAR(250),
  full_name VARCHAR(250),
  rem VARCHAR(250),
  org_id NUMERIC(18,0),
  is_fiscal NUMERIC(9,0))sql")) +
                             QStringLiteral("ALTER TABLE pdr ADD FOREIGN KEY (org_id) REFERENCES org;\n"
                                            "CREATE INDEX pdr_num ON pdr (num);\n") +
                             NsiTableScript(QStringLiteral("employes"), QStringLiteral("id"), QStringLiteral(R"sql(
  people_id NUMERIC(18,0),
  tabnum VARCHAR(20),
  pdr_id NUMERIC(18,0),
  post_id NUMERIC(18,0),
  dat_in TIMESTAMP,
  dat_out TIMESTAMP,
  is_mol NUMERIC(1,0),
  image_file VARCHAR(250))sql")) +
                             QStringLiteral(R"sql(ALTER TABLE employes ADD FOREIGN KEY (people_id) REFERENCES people;
ALTER TABLE employes ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
ALTER TABLE employes ADD FOREIGN KEY (post_id) REFERENCES post;
CREATE INDEX employes_tabnum ON employes (tabnum);

CREATE TABLE employes_salary_frez (
  employes_salary_frez_id NUMERIC(18,0) NOT NULL,
  employes_id NUMERIC(18,0),
  dat_beg TIMESTAMP,
  dat_end TIMESTAMP,
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  Info VARCHAR(250),
  PRIMARY KEY (employes_salary_frez_id));
ALTER TABLE employes_salary_frez ADD FOREIGN KEY (employes_id) REFERENCES employes;
)sql"));

    // After the reference books' folder of the task tree (order 350).
    const QString package = QStringLiteral("sprstd_.bpl");
    // Parent of the four main nodes. The non-working days node names the employees node -6039 as
    // its parent instead.
    const qint64 folder = ReferenceBooksFolderID;
    // Each node's identifier is its form's GetTreeID with a minus sign: 6038 of TFormPeople gives
    // -6038, so a new tree number has to be changed in both places. The form is given as a string,
    // which has to stay equal to the class name. The employees node is inserted ahead of the node
    // that hangs from it.
    RegisterSchemaScript(
        QStringLiteral("reference.staff"), 360,
        TreeNodeInsertSQL(-6038, folder, QStringLiteral("Физические лица"), package, QStringLiteral("TFormPeople"),
                          6038, 6038) +
            TreeNodeInsertSQL(-6002, folder, QStringLiteral("Подразделения"), package, QStringLiteral("TFormPdr"), 6002,
                              6002) +
            TreeNodeInsertSQL(-6039, folder, QStringLiteral("Сотрудники"), package, QStringLiteral("TFormEmployesq"),
                              6039, 6039) +
            TreeNodeInsertSQL(-6003, folder, QStringLiteral("МОЛы"), package, QStringLiteral("TFormMol"), 6003, 6003) +
            TreeNodeInsertSQL(-6062, -6039, QStringLiteral("Нерабочие дни"), package,
                              QStringLiteral("TFormEmployesSalaryFrez"), 6062, 10));
}
