// Import templates loading posts from a small ".xls" workbook and from DBF
// tables made here with shapelib: the key that keeps out duplicates, the
// empty row that ends a sheet, the last row left out, texts filled from two
// columns, the per-record failure logged or asked about, and the code pages.

#include "list_form_fixture.h"

#include "../../forms/forms_fixture.h"
#include "fw_dm.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "source_folder.h"
#include "sql/sql_session.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "nsi_form_fixture.h"
#include "nsi/ref_excel_import.h"
#include "nsi/ref_excel_import_form.h"
#include "staff/ref_posts.h"
#include "scripted_dialogs.h"
#include "txt/fw_codepage.h"

#include <QFocusEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCodec>

#include <shapefil.h>

namespace {

struct TLineSpec
{
    QString prop;
    int main = 0;
    int column = 0;
    QString field;
};

// One DBF field of text per name; a null value is written as a null.
struct TDbfSpec
{
    QStringList fields;
    QList<QVariantList> records;
};

class ExcelImport : public RefTest
{
protected:
    void SetUp() override
    {
        RefTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        SetUserDialogs(nullptr);
        RefTest::TearDown();
    }

    TpdExcelImport *Template(bool dbf, int first, int last, const QList<TLineSpec> &lines,
                             const QString &pdName = QStringLiteral("TpdPost"))
    {
        auto *import = New<TpdExcelImport>();
        import->SetName(QStringLiteral("Должности"));
        import->SetPdName(pdName);
        import->SetIsDbf(dbf ? 1 : 0);
        import->SetIgnoreFirst(first);
        import->SetIgnoreLast(last);
        import->Save();
        for (const TLineSpec &spec : lines) {
            auto *line = New<TpdExcelImportLine>();
            line->SetExcelImportId(import->GetID());
            line->SetPropName(spec.prop);
            line->SetMainProp(spec.main);
            line->SetNumColumn(spec.column);
            line->SetNameColumn(spec.field);
            line->Save();
        }
        session->Commit();
        return Load<TpdExcelImport>(import->GetID());
    }

    void AddPost(const QString &name, const QString &rem)
    {
        auto *post = New<TpdPost>();
        post->SetName(name);
        post->SetRem(rem);
        post->Save();
        session->Commit();
    }

    // A DBF table of text fields whose header names the code page (a
    // shapelib mark such as "LDID/38"; empty for none).
    QString MakeDbf(const QString &name, const TDbfSpec &spec, const QString &codePage = QStringLiteral("LDID/201"))
    {
        const QString path = dir.filePath(name);
        const QByteArray mark = codePage.toLatin1();
        DBFHandle table =
            DBFCreateEx(QFile::encodeName(path).constData(), codePage.isEmpty() ? nullptr : mark.constData());
        EXPECT_NE(table, nullptr);
        for (const QString &field : spec.fields)
            DBFAddField(table, field.toLatin1().constData(), FTString, 40, 0);
        QTextCodec *codec = QTextCodec::codecForName(codePage == QStringLiteral("LDID/38") ? "IBM866" : "Windows-1251");
        for (int record = 0; record < spec.records.size(); ++record) {
            for (int field = 0; field < spec.fields.size(); ++field) {
                const QVariant value = spec.records.at(record).value(field);
                if (value.isNull())
                    DBFWriteNULLAttribute(table, record, field);
                else
                    DBFWriteStringAttribute(table, record, field, codec->fromUnicode(value.toString()).constData());
            }
        }
        DBFClose(table);
        return path;
    }

    QStringList Posts(const QString &column = QStringLiteral("Name"))
    {
        QStringList result;
        TFWPtr<TpdPostList> posts(TPDList::CreateAll<TpdPostList>(session, &TpdPost::Class()));
        for (int i = 0; i < posts->GetCount(); ++i)
            result << (column == QStringLiteral("Name") ? posts->Item(i)->Name() : posts->Item(i)->Rem());
        result.sort();
        return result;
    }

    static QString Sheet() { return SourceFolder() + QStringLiteral("/tests/reference/data/posts.xls"); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};

// The sheet's rows up to the first empty one, a post already there left as
// it was, two columns filling one text, and the progress handler given back
// told the run is over.
TEST_F(ExcelImport, SheetRowsUpToTheEmptyRowWithoutDuplicates)
{
    AddPost(QStringLiteral("Кассир"), QStringLiteral("старый"));
    TpdExcelImport *import = Template(
        false, 2, 0,
        {{QStringLiteral("Name"), 1, 1, {}}, {QStringLiteral("Rem"), 0, 2, {}}, {QStringLiteral("Rem"), 0, 3, {}}});
    QStringList captions;
    session->OnProgress = [&](TDMSession *, const QString &caption, int, quint16 percent, bool &) {
        captions << QStringLiteral("%1 %2").arg(caption).arg(percent);
    };
    import->ImportExcelFile(Sheet());
    session->Commit();
    session->OnProgress = nullptr;

    EXPECT_EQ(Posts(), (QStringList{QStringLiteral("Бухгалтер"), QStringLiteral("Кассир"), QStringLiteral("Юрист")}));
    EXPECT_EQ(Posts(QStringLiteral("Rem")),
              (QStringList{QStringLiteral("Петрова Анна"), QStringLiteral("Сидоров 42"), QStringLiteral("старый")}));
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), QStringLiteral("Загрузка из Excel 0"));
    EXPECT_TRUE(captions.contains(QStringLiteral("Загрузка из Excel 66")));
    EXPECT_EQ(captions.last(), QStringLiteral(" 0"));

    // A second run finds every post by its key and adds none.
    Load<TpdExcelImport>(import->GetID())->ImportExcelFile(Sheet());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("post")), 3);
}

// With the last row left out the third post stays out; a template without
// lines imports nothing; an owner given keeps the new objects.
TEST_F(ExcelImport, SheetLastRowAndEmptyTemplate)
{
    Template(false, 2, 0, {})->ImportExcelFile(Sheet());
    EXPECT_EQ(Rows(QStringLiteral("post")), 0);

    TFWPtr<TpdPostList> owner(TFWObject::Create<TpdPostList>(session));
    Template(false, 2, 1, {{QStringLiteral("Name"), 1, 1, {}}})->ImportExcelFile(Sheet(), owner.get());
    session->Commit();
    EXPECT_EQ(Posts(), (QStringList{QStringLiteral("Бухгалтер"), QStringLiteral("Кассир")}));
    EXPECT_EQ(owner->GetCount(), 2);
}

// A deleted template takes its lines with it.
TEST_F(ExcelImport, DeletedTemplateTakesItsLines)
{
    TpdExcelImport *import =
        Template(false, 1, 0, {{QStringLiteral("Name"), 1, 1, {}}, {QStringLiteral("Rem"), 0, 2, {}}});
    Template(false, 1, 0, {{QStringLiteral("Name"), 1, 1, {}}});
    import->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("excel_import")), 1);
    EXPECT_EQ(Rows(QStringLiteral("excel_import_line")), 1);
}

// An unknown class, a workbook that cannot be opened, a DBF path without a
// table and a field the table lacks stop the import before anything is saved.
TEST_F(ExcelImport, BadTemplatesAndFilesAreRefused)
{
    const QString dbf = MakeDbf(QStringLiteral("posts.dbf"), {{QStringLiteral("NAME")}, {{QStringLiteral("Кассир")}}});
    struct Case
    {
        std::function<void()> run;
        QString message;
    };
    const QList<Case> cases{
        {[&] {
             Template(false, 1, 0, {{QStringLiteral("Name"), 0, 1, {}}}, QStringLiteral("TpdNoSuch"))
                 ->ImportExcelFile(Sheet());
         },
         QStringLiteral("Класс TpdNoSuch не найден")},
        {[&] {
             Template(false, 1, 0, {{QStringLiteral("Name"), 0, 1, {}}})
                 ->ImportExcelFile(dir.filePath(QStringLiteral("none.xls")));
         },
         QStringLiteral("Не могу открыть файл ") + dir.filePath(QStringLiteral("none.xls"))},
        {[&] {
             Template(true, 1, 0, {{QStringLiteral("Name"), 0, 0, QStringLiteral("NAME")}})
                 ->ImportDbfFile(dir.path() + QStringLiteral("/"));
         },
         QStringLiteral("Некорректный путь к файлу.")},
        {[&] {
             Template(true, 1, 0,
                      {{QStringLiteral("Name"), 0, 0, QStringLiteral("NAME")},
                       {QStringLiteral("Rem"), 0, 0, QStringLiteral("REM")}})
                 ->ImportDbfFile(dbf);
         },
         QStringLiteral("Поле REM не найдено в таблице ") + dbf},
    };
    for (const Case &c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.message.toStdString();
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        session->Commit();
    }
    EXPECT_EQ(Rows(QStringLiteral("post")), 0);
}

// A DBF table twice with a key: no duplicates; the new posts collected in
// the target list; a null leaves the property; windows-1251 and 866 headers,
// and none, decode their texts.
TEST_F(ExcelImport, DbfKeyTargetAndCodePages)
{
    const TDbfSpec spec{{QStringLiteral("NAME"), QStringLiteral("REM")},
                        {{QStringLiteral("Кассир"), QStringLiteral("смена")}, {QStringLiteral("Ёлочник"), QVariant()}}};
    for (const QString &codePage : {QStringLiteral("LDID/201"), QStringLiteral("LDID/38"), QString()}) {
        Direct(QStringLiteral("delete from post"));
        const QString path = MakeDbf(QStringLiteral("posts.dbf"), spec, codePage);
        TpdExcelImport *import = Template(true, 1, 0,
                                          {{QStringLiteral("Name"), 1, 0, QStringLiteral("name")},
                                           {QStringLiteral("Rem"), 0, 0, QStringLiteral("REM")}});
        for (int run = 0; run < 2; ++run) {
            TFWPtr<TpdPostList> target(TFWObject::Create<TpdPostList>(session));
            QStringList log;
            import->ImportDbfFile(path, target.get(), &log);
            session->Commit();
            EXPECT_EQ(target->GetCount(), run == 0 ? 2 : 0) << codePage.toStdString();
            EXPECT_TRUE(log.isEmpty());
        }
        EXPECT_EQ(Posts(), (QStringList{QStringLiteral("Ёлочник"), QStringLiteral("Кассир")}))
            << codePage.toStdString();
        EXPECT_EQ(Posts(QStringLiteral("Rem")), (QStringList{QString(), QStringLiteral("смена")}));
    }
    EXPECT_EQ(DbfCodePage(QStringLiteral("LDID/38")), 866);
    EXPECT_EQ(DbfCodePage(QStringLiteral("LDID/201")), 1251);
    EXPECT_EQ(DbfCodePage(QString()), 0);
}

// A record whose value cannot be set is logged with its values, or asked
// about: Yes goes on, No drops it and keeps (commits) the records before it.
TEST_F(ExcelImport, DbfRecordFailureLoggedOrAsked)
{
    // The state name cannot be written: a record with a value there fails.
    const TDbfSpec spec{{QStringLiteral("NAME"), QStringLiteral("BAD")},
                        {{QStringLiteral("Кассир"), QVariant()},
                         {QStringLiteral("Юрист"), QStringLiteral("x")},
                         {QStringLiteral("Бухгалтер"), QVariant()}}};
    const QString path = MakeDbf(QStringLiteral("bad.dbf"), spec);
    const QList<TLineSpec> lines{{QStringLiteral("Name"), 1, 0, QStringLiteral("NAME")},
                                 {QStringLiteral("ConditionName"), 0, 0, QStringLiteral("BAD")}};
    QStringList log;
    Template(true, 1, 0, lines)->ImportDbfFile(path, nullptr, &log);
    session->Commit();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Запись \r\n")));
    EXPECT_TRUE(log.first().endsWith(QStringLiteral("\r\n Юрист x\r\n не может быть загружена.")))
        << log.first().toStdString();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("post")), 3);

    Direct(QStringLiteral("delete from post"));
    dialogs.answers = {mrNo};
    Template(true, 1, 0, lines)->ImportDbfFile(path);
    // Stopping keeps the records before it, committed: a rollback now loses nothing.
    session->Rollback();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.first().endsWith(QStringLiteral(" не может быть загружена. Продолжить?")));
    EXPECT_EQ(Posts(), QStringList{QStringLiteral("Кассир")});
}

// The template list opened for a class shows that class's templates; its
// "Загрузить файл" asks for a file of the template's kind, loads it with the
// current template and commits.
TEST_F(ExcelImport, TemplateListLoadsAFileWithTheCurrentTemplate)
{
    QTemporaryDir forms;
    FormFolder = forms.path();
    NsiListServices services;
    SetListServices(&services);
    Template(true, 1, 0, {{QStringLiteral("Name"), 1, 0, QStringLiteral("NAME")}}, QStringLiteral("TpdCity"));
    Template(false, 2, 0, {{QStringLiteral("Name"), 1, 1, {}}});
    QStringList filters;
    SetImportFileAsk([&](QWidget *, const QString &filter) {
        filters << filter;
        return Sheet();
    });

    auto *params = new TParamsCxGridMDI;
    params->FilterValue = QStringLiteral("TpdPost");
    TFormBaseDB *opened =
        TFormBaseDB::CreateWithParams(TFormImportExcel::Class(), params, QStringLiteral("DEF"), session);
    opened->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *form = static_cast<TFormImportExcel *>(opened);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Загрузка из Excel"));
    ASSERT_EQ(form->ListController().GridDataSet()->RecordCount(), 1);
    // The fields' labels, the identifier's as the system spells it; they stay after a refresh.
    form->RefreshExecute();
    QStringList labels;
    for (const char *field :
         {"ID", "Owner", "ChangeTime", "Name", "Info", "PdName", "IgnoreFirst", "IgnoreLast", "IsDbf"})
        labels << form->ListController().GridDataSet()->FieldByName(QString::fromLatin1(field))->DisplayLabel();
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Иденитификатор"), QStringLiteral("Владелец"),
                           QStringLiteral("Время изменения"), QStringLiteral("Название"), QStringLiteral("Примечание"),
                           QStringLiteral("ПД класс"), QStringLiteral("Начинать загрузку со строки №"),
                           QStringLiteral("Не учитывать посл. строку"), QStringLiteral("Из ДБФ")}));
    form->LoadFileExecute();
    session->Rollback();
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.xls")});
    EXPECT_EQ(Rows(QStringLiteral("post")), 3);

    delete opened;
    SetImportFileAsk(nullptr);
    SetListServices(nullptr);
    FormFolder.clear();
}

} // namespace

namespace {

// A post that remembers the import parameter each new object was given.
class TpdImportedPost : public TpdPost
{
    Q_GADGET
    FW_PD_CLASS(TpdImportedPost, TpdPost)

public:
    void BeforeImport(int param) override { Params << param; }
    static inline QList<int> Params;

protected:
    TpdImportedPost() = default;
};

// The import parameter reaches every object a sheet or a table makes,
// the ones whose key finds a stored record as well.
TEST_F(ExcelImport, ImportParameterReachesEachNewObject)
{
    RegisterPDClass(TpdImportedPost::Class(), QStringLiteral("Должности"));
    if (!TSQLObjectFactory::Instance()->GetDMClass(TpdImportedPost::Class()))
        TSQLObjectFactory::Instance()->RegisterClasses(TpdImportedPost::Class(), TSQLpdPost::Class());
    auto unregister = qScopeGuard([] { UnregisterPDClass(TpdImportedPost::Class()); });
    TpdImportedPost::Params.clear();
    AddPost(QStringLiteral("Кассир"), QString());

    Template(false, 2, 0, {{QStringLiteral("Name"), 1, 1, {}}}, QStringLiteral("TpdImportedPost"))
        ->ImportExcelFile(Sheet(), nullptr, 7);
    session->Commit();
    EXPECT_EQ(TpdImportedPost::Params, (QList<int>{7, 7, 7}));
    EXPECT_EQ(Rows(QStringLiteral("post")), 3);

    TpdImportedPost::Params.clear();
    const QString path =
        MakeDbf(QStringLiteral("posts.dbf"),
                {{QStringLiteral("NAME")}, {{QStringLiteral("Кассир")}, {QStringLiteral("Кладовщик")}}});
    Template(true, 1, 0, {{QStringLiteral("Name"), 1, 0, QStringLiteral("NAME")}}, QStringLiteral("TpdImportedPost"))
        ->ImportDbfFile(path, nullptr, nullptr, 9);
    session->Commit();
    EXPECT_EQ(TpdImportedPost::Params, (QList<int>{9, 9}));
    EXPECT_EQ(Rows(QStringLiteral("post")), 4);
}

} // namespace

#include "tst_excel_import.moc"
