/*
 * Drives DataSet against live servers: records are read, changed in memory as pending changes, and
 * then written together by ApplyUpdates or dropped by CancelUpdates. The usual order is Open, Edit
 * or Append, set fields, Post, ApplyUpdates; moving the cursor and ApplyUpdates both post an edit
 * still open. The fixture rebuilds the table cidade for each test, and many expected values rest
 * on its five rows. The DataSet works on m_conexao while checks and rival changes go through
 * Banco().Conexao(), another session, which sees only what was committed. DataSource relays the
 * changes as signals, and the last tests repeat the writing on each dialect.
 */
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "util/FusoHorario.h"

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

class DataSetTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        // The base SetUp may skip or fail, and a return inside it does not stop this method.
        // Without the check the code below would go on to use a database that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        Banco().Executa(u"DROP TABLE IF EXISTS cidade"_s);
        // Recreating the table restarts the SERIAL sequence, so the five rows below get keys 1 to
        // 5 in the order written and the next key is 6. Tests rely on these numbers.
        Banco().Executa(u"CREATE TABLE cidade (codcidade SERIAL PRIMARY KEY, nomecidade VARCHAR(60) NOT NULL,"
                        " uf CHAR(2) DEFAULT 'SP', populacao INTEGER DEFAULT 0, ativa BOOLEAN DEFAULT true,"
                        " criada DATE DEFAULT CURRENT_DATE, obs TEXT, valor NUMERIC(15,2) DEFAULT 1.5)"_s);
        Banco().Executa(u"INSERT INTO cidade (nomecidade, uf, populacao) VALUES ('São Paulo', 'SP', 12000),"
                        " ('Campinas', 'SP', 1200), ('Belo Horizonte', 'MG', 2500), ('Uberaba', 'MG', 340),"
                        " ('Curitiba', 'PR', 1900)"_s);
        m_conexao = ConexaoDeTeste(Banco());
    }

    std::unique_ptr<DataSet> Abre(const QString &sql = u"SELECT * FROM cidade ORDER BY codcidade"_s)
    {
        // The DataSet keeps using m_conexao after this returns. The fixture owns the connection
        // and outlives the DataSet held by the test body.
        auto ds = std::make_unique<DataSet>(m_conexao.get());
        ds->SetSQL(sql);
        ds->Open();
        return ds;
    }

    // What another session sees in the table.
    QStringList Tabela(const QString &colunas = u"codcidade, nomecidade, uf, populacao"_s)
    {
        // Each row becomes one line with its values joined by a bar, as in 4|Uberaba|MG|340. A
        // NULL reads as an empty text. Sorting by key lets tests pick a row by index.
        QSqlQuery q(Banco().Conexao());
        EXPECT_TRUE(q.exec(u"SELECT %1 FROM cidade ORDER BY codcidade"_s.arg(colunas)));
        QStringList linhas;
        while (q.next()) {
            QStringList valores;
            for (int i = 0; i < q.record().count(); ++i)
                valores << q.value(i).toString();
            linhas << valores.join(u'|');
        }
        return linhas;
    }

    static QStringList Nomes(DataSet &ds)
    {
        QStringList nomes;
        // Walks the view as currently sorted and filtered, and leaves the cursor on the last
        // record. A test that edits after calling this therefore edits the last one.
        for (ds.First(); !ds.Eof(); ds.Next())
            nomes << ds.FieldByName(u"nomecidade"_s).AsString();
        return nomes;
    }

    std::unique_ptr<Connection> m_conexao;
};

TEST_F(DataSetTest, CamposNaOrdemDaConsultaComClasseETamanho)
{
    Banco().Executa(u"DROP TABLE IF EXISTS tipos"_s);
    Banco().Executa(u"CREATE TABLE tipos (t VARCHAR(40), m TEXT, i INTEGER, g BIGINT, d DOUBLE PRECISION,"
                    " n NUMERIC(15,4), b BOOLEAN, dt DATE, ts TIMESTAMP, bs BYTEA)"_s);
    Banco().Executa(u"INSERT INTO tipos VALUES ('x', 'memo', 1, 2, 1.5, 2.25, true, '2024-03-05',"
                    " '2024-03-05 10:20:30', 'ab')"_s);
    auto ds = Abre(u"SELECT * FROM tipos"_s);
    QStringList classes;
    // Fields come in the order of the query's columns, and the class follows the column type: TEXT
    // gives a memo while VARCHAR gives a string field, and BIGINT is told apart from INTEGER.
    for (int i = 0; i < ds->FieldCount(); ++i)
        classes << ds->FieldAt(i).FieldName() + u':' + ds->FieldAt(i).ClassName();
    EXPECT_EQ(classes, QStringList({u"t:TStringField"_s, u"m:TMemoField"_s, u"i:TIntegerField"_s, u"g:TLargeintField"_s,
                                    u"d:TFloatField"_s, u"n:TBCDField"_s, u"b:TBooleanField"_s, u"dt:TDateField"_s,
                                    u"ts:TDateTimeField"_s, u"bs:TBlobField"_s}));
    EXPECT_EQ(ds->FieldByName(u"t"_s).Size(), 40);
    // The column is named b; asking for B shows that field names are found without regard to case.
    TField &b = ds->FieldByName(u"B"_s);
    EXPECT_EQ(b.AsString(), u"True"_s);
    // The part before the semicolon stands for true and the part after it for false, so the row's
    // true value reads as Sim.
    b.SetDisplayValues(u"Sim;Não"_s);
    EXPECT_EQ(b.AsString(), u"Sim"_s);
    EXPECT_EQ(b.DisplayLabel(), u"b"_s);
    // FieldOptions holds settings by field name, apart from the open result. That is why the label
    // can be set here and still apply after the reopen.
    ds->FieldOptions(u"b"_s).displayLabel = u"Ativo"_s;
    ds->Close();
    ds->Open();
    // Settings live on across a reopen.
    EXPECT_EQ(ds->FieldByName(u"b"_s).DisplayLabel(), u"Ativo"_s);
    EXPECT_EQ(ds->FieldByName(u"b"_s).DisplayText(), u"Sim"_s);
    EXPECT_EQ(ds->FieldByName(u"bs"_s).DisplayText(), u"(BLOB)"_s);
}

TEST_F(DataSetTest, AppendTiraChaveDaSequenciaEPreencheDefaults)
{
    // The parameter is left without a value, so no row matches: the fields are known but the
    // result is empty, a way to open a table just to add to it.
    auto ds = Abre(u"SELECT * FROM cidade WHERE codcidade = :codcidade"_s);
    EXPECT_TRUE(ds->IsEmpty());
    ds->Append();
    EXPECT_EQ(ds->State(), TDataSetState::Insert);
    // The key is drawn from the sequence already at Append, not at the INSERT, so the caller can
    // use it before anything is written. The five seeded rows took 1 to 5.
    EXPECT_EQ(ds->FieldByName(u"codcidade"_s).AsInteger(), 6);
    EXPECT_EQ(ds->FieldByName(u"uf"_s).AsString(), u"SP"_s);
    EXPECT_EQ(ds->FieldByName(u"populacao"_s).AsInteger(), 0);
    EXPECT_TRUE(ds->FieldByName(u"ativa"_s).AsBoolean());
    // The server's current_date is the session's, in the zone the program writes its times in.
    EXPECT_EQ(ds->FieldByName(u"criada"_s).Value(),
              QVariant(QDateTime::currentDateTime().toTimeZone(FusoDoPrograma().zona).date()));
    EXPECT_EQ(ds->FieldByName(u"valor"_s).AsFloat(), 1.5);
    EXPECT_TRUE(ds->FieldByName(u"obs"_s).IsNull());
    // A new record has no stored values, so the old key is null although the current one is 6.
    EXPECT_TRUE(ds->FieldByName(u"codcidade"_s).OldValue().isNull());

    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Londrina"_s);
    ds->FieldByName(u"uf"_s).SetAsString(u"PR"_s);
    EXPECT_EQ(Tabela().size(), 5) << "nothing reaches the table before the apply";
    // There is no Post before this: ApplyUpdates posts the open insertion itself, which is why the
    // state goes back to Browse.
    ds->ApplyUpdates();
    EXPECT_EQ(ds->State(), TDataSetState::Browse);
    EXPECT_FALSE(ds->UpdatesPending());
    EXPECT_EQ(Tabela().last(), u"6|Londrina|PR|0"_s);
    // Columns this test left alone keep their defaults in the stored row too, and obs, which has
    // none, is NULL.
    EXPECT_EQ(Tabela(u"ativa, obs IS NULL, valor"_s).last(), u"true|true|1.5"_s);
}

TEST_F(DataSetTest, ExpressaoPadraoDoCampoValeSobreOCatalogo)
{
    Banco().Executa(u"CREATE SEQUENCE IF NOT EXISTS outra_seq START 100"_s);
    auto ds = std::make_unique<DataSet>(m_conexao.get());
    ds->SetSQL(u"SELECT codcidade, nomecidade FROM cidade WHERE codcidade = :codcidade"_s);
    // The option must be in place before Append, which evaluates it. The column's own default
    // would have given 6 from the table's sequence; 100 shows that the given expression won.
    ds->FieldOptions(u"codcidade"_s).defaultExpression = u"nextval('outra_seq'::regclass)"_s;
    ds->Open();
    ds->Append();
    EXPECT_EQ(ds->FieldByName(u"codcidade"_s).AsInteger(), 100);
}

// A session whose search path names first a schema without the table (the program's own) still
// writes to the table its statements read.
TEST_F(DataSetTest, GravaNaTabelaQueOCaminhoDeBuscaAcha)
{
    Banco().Executa(u"CREATE SCHEMA IF NOT EXISTS antes_das_tabelas"_s);
    // The first schema in the path does not hold cidade. The table has to be found as the server
    // finds it, by going on to public.
    m_conexao->ExecSQL(u"SET search_path = antes_das_tabelas, public"_s);
    auto ds = Abre();
    ASSERT_TRUE(ds->Locate(u"codcidade"_s, 4));
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Uberaba (MG)"_s);
    ds->Post();
    ds->ApplyUpdates();
    Banco().Executa(u"DROP SCHEMA antes_das_tabelas"_s);
    EXPECT_EQ(Tabela()[3], u"4|Uberaba (MG)|MG|340"_s);
}

TEST_F(DataSetTest, EdicaoGravaSoAsColunasAlteradas)
{
    auto ds = Abre();
    ASSERT_TRUE(ds->Locate(u"codcidade"_s, 2));
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Campinas (SP)"_s);
    ds->Post();
    // Another session changes a column this one did not touch.
    QSqlQuery outra(Banco().Conexao());
    // The other session commits its change between Post and ApplyUpdates, the moment where writing
    // back a whole row would lose it.
    ASSERT_TRUE(outra.exec(u"UPDATE cidade SET uf = 'XX', populacao = 7 WHERE codcidade = 2"_s));
    ds->ApplyUpdates();
    // The row mixes both sessions: the name from here, XX and 7 from the other. An UPDATE of all
    // columns would have put back SP and 1200.
    EXPECT_EQ(Tabela()[1], u"2|Campinas (SP)|XX|7"_s);
}

TEST_F(DataSetTest, ValoresAntigosFicamParaAAuditoria)
{
    auto ds = Abre();
    ds->Last();
    // This reference stays in use across Post, Edit and ApplyUpdates: a field follows the current
    // record instead of holding a copy of its value.
    TField &nome = ds->FieldByName(u"nomecidade"_s);
    ds->Edit();
    nome.SetAsString(u"Curitiba - PR"_s);
    EXPECT_EQ(nome.OldValue(), QVariant(u"Curitiba"_s));
    EXPECT_EQ(nome.NewValue(), QVariant(u"Curitiba - PR"_s));
    ds->Post();
    EXPECT_EQ(nome.OldValue(), QVariant(u"Curitiba"_s)) << "kept while the change is pending";
    ds->Edit();
    // Second edit of a record that is still pending. The old value stays with what the table
    // holds, so Curitiba and not Curitiba - PR is what an audit would see.
    nome.SetAsString(u"Curitiba/PR"_s);
    EXPECT_EQ(nome.OldValue(), QVariant(u"Curitiba"_s)) << "the stored value, not the first edit";
    ds->ApplyUpdates();
    // Once written, the new text is the stored value and becomes the old value for the next
    // change.
    EXPECT_EQ(nome.OldValue(), QVariant(u"Curitiba/PR"_s));
    EXPECT_EQ(Tabela().last(), u"5|Curitiba/PR|PR|1900"_s);
}

TEST_F(DataSetTest, EventosESinaisNaOrdem)
{
    auto ds = std::make_unique<DataSet>(m_conexao.get());
    ds->SetSQL(u"SELECT * FROM cidade ORDER BY codcidade"_s);
    QStringList log;
    auto &ev = ds->Eventos();
    // Builds a handler that adds its own name to the log. The log is captured by reference and
    // must outlive the DataSet; the name is a string literal, which lasts for the whole program.
    const auto anota = [&log](const char *nome) { return [&log, nome](DataSet &) { log << QString::fromLatin1(nome); }; };
    ev.BeforeOpen = anota("BeforeOpen");
    ev.AfterOpen = anota("AfterOpen");
    ev.BeforeInsert = anota("BeforeInsert");
    ev.OnNewRecord = [&log](DataSet &d) {
        log << u"OnNewRecord"_s;
        d.FieldByName(u"nomecidade"_s).SetAsString(u"Nova"_s);
    };
    ev.AfterInsert = anota("AfterInsert");
    ev.BeforePost = anota("BeforePost");
    ev.AfterPost = anota("AfterPost");
    ev.BeforeDelete = anota("BeforeDelete");
    ev.AfterDelete = anota("AfterDelete");
    ev.AfterScroll = anota("AfterScroll");
    DataSource fonte;
    fonte.SetDataSet(ds.get());
    QObject::connect(&fonte, &DataSource::StateChange, [&] { log << u"StateChange"_s; });
    QObject::connect(&fonte, &DataSource::UpdateData, [&] { log << u"UpdateData"_s; });
    // A null field means that the whole record changed; otherwise the signal names the one field.
    QObject::connect(&fonte, &DataSource::DataChange, [&](TField *campo) {
        log << (campo ? u"DataChange:"_s + campo->FieldName() : u"DataChange"_s);
    });

    ds->Open();
    EXPECT_EQ(log, QStringList({u"BeforeOpen"_s, u"StateChange"_s, u"DataChange"_s, u"AfterOpen"_s, u"AfterScroll"_s}));
    log.clear();
    ds->Next();
    EXPECT_EQ(log, QStringList({u"DataChange"_s, u"AfterScroll"_s}));
    log.clear();
    ds->Append();
    // The field signal comes first, from the value OnNewRecord sets, and StateChange follows it.
    // Listeners hear of the new state after the record is filled in.
    EXPECT_EQ(log, QStringList({u"BeforeInsert"_s, u"OnNewRecord"_s, u"DataChange:nomecidade"_s, u"StateChange"_s,
                                u"DataChange"_s, u"AfterInsert"_s}));
    EXPECT_EQ(ds->FieldByName(u"uf"_s).AsString(), u"SP"_s) << "defaults come before OnNewRecord";
    log.clear();
    ds->Post();
    // UpdateData goes out before BeforePost, so a value a listener writes into the record at that
    // signal is already there when BeforePost checks it.
    EXPECT_EQ(log, QStringList({u"UpdateData"_s, u"BeforePost"_s, u"StateChange"_s, u"DataChange"_s, u"AfterPost"_s}));
    log.clear();
    ds->Delete();
    // No StateChange here: the DataSet was in Browse before the deletion and stays there.
    EXPECT_EQ(log, QStringList({u"BeforeDelete"_s, u"DataChange"_s, u"AfterDelete"_s, u"AfterScroll"_s}));
    log.clear();
    // With AutoEdit off, Edit on the source refuses and returns false without raising an error.
    // The log at the end confirms that it sent no signal.
    fonte.SetAutoEdit(false);
    EXPECT_FALSE(fonte.Edit());
    fonte.SetAutoEdit(true);
    EXPECT_TRUE(fonte.Edit());
    EXPECT_EQ(fonte.State(), TDataSetState::Edit);
    EXPECT_EQ(log, QStringList({u"StateChange"_s}));
}

TEST_F(DataSetTest, BeforePostQueFalhaMantemEdicao)
{
    auto ds = Abre();
    ds->Eventos().BeforePost = [](DataSet &d) {
        // Raising an exception is how a handler stops a Post. The record stays in Edit with its
        // values, so the user can correct it.
        if (d.FieldByName(u"uf"_s).AsString().size() != 2)
            throw Exception(u"UF inválida."_s);
    };
    ds->Edit();
    ds->FieldByName(u"uf"_s).SetAsString(u"S"_s);
    EXPECT_EQ(mensagemDe([&] { ds->Post(); }), u"UF inválida."_s);
    EXPECT_EQ(ds->State(), TDataSetState::Edit);
    // Next posts before it moves, so the same refusal stops the move and the cursor stays on
    // record 1.
    EXPECT_EQ(mensagemDe([&] { ds->Next(); }), u"UF inválida."_s) << "moving posts first";
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(DataSetTest, CancelarNaoTocaATabela)
{
    const QStringList antes = Tabela();
    auto ds = Abre();
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Outra"_s);
    // Posts the change to record 1 and moves to record 2, which is then deleted. With the record
    // appended below, all three kinds of change are pending.
    ds->Next();
    ds->Delete();
    ds->Append();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Nova"_s);
    ds->Post();
    EXPECT_TRUE(ds->UpdatesPending());
    // Five rows less one deleted plus one added is five again, so the count alone would not reveal
    // the changes.
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->CancelUpdates();
    EXPECT_FALSE(ds->UpdatesPending());
    // Cancelling drops the added row, returns the deleted one to its old place and restores the
    // edited name.
    EXPECT_EQ(Nomes(*ds), QStringList({u"São Paulo"_s, u"Campinas"_s, u"Belo Horizonte"_s, u"Uberaba"_s, u"Curitiba"_s}));
    EXPECT_EQ(Tabela(), antes);

    ds->Append();
    // An appended record counts in the view from the start, before any Post; Cancel takes it out
    // again and leaves nothing pending.
    EXPECT_EQ(ds->RecordCount(), 6);
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_FALSE(ds->UpdatesPending());
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"X"_s);
    ds->Cancel();
    // Nomes above left the cursor on the last record, and cancelling the insertion returned to it,
    // so this edit was made on Curitiba.
    EXPECT_EQ(ds->FieldByName(u"nomecidade"_s).AsString(), u"Curitiba"_s);
    EXPECT_EQ(Tabela(), antes);
}

TEST_F(DataSetTest, FalhaAoGravarDesfazTudoEMantemPendente)
{
    const QStringList antes = Tabela();
    auto ds = Abre();
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Primeira"_s);
    // Moving posts the first change, so two records are pending when the second one fails.
    ds->Last();
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).Clear();   // NOT NULL in the table
    // Post accepts the empty name here. The refusal comes from the server's NOT NULL at
    // ApplyUpdates, after the first record may already have been sent.
    ds->Post();
    const QString erro = mensagemDe<EDatabaseError>([&] { ds->ApplyUpdates(); });
    EXPECT_TRUE(erro.startsWith(u"Erro no banco de dados."_s)) << erro.toStdString();
    EXPECT_EQ(Tabela(), antes) << "the first change was rolled back with the second";
    EXPECT_TRUE(ds->UpdatesPending());
    ds->FieldByName(u"nomecidade"_s);
    // The cursor is still on the failing record, so correcting it and applying again is enough.
    // The change to record 1 was kept and goes out with this second attempt.
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Última"_s);
    ds->ApplyUpdates();
    EXPECT_EQ(Tabela().first(), u"1|Primeira|SP|12000"_s);
    EXPECT_EQ(Tabela().last(), u"5|Última|PR|1900"_s);
}

TEST_F(DataSetTest, ExcluirRegistroQueOutroJaExcluiuFalha)
{
    auto ds = Abre();
    ds->Locate(u"codcidade"_s, 3);
    ds->Delete();
    EXPECT_EQ(ds->FieldByName(u"codcidade"_s).AsInteger(), 4) << "the next record becomes current";
    QSqlQuery outra(Banco().Conexao());
    // The row disappears from the table while its deletion is pending here, so the DELETE sent
    // later finds nothing to remove.
    ASSERT_TRUE(outra.exec(u"DELETE FROM cidade WHERE codcidade = 3"_s));
    // A statement that affects no row is treated as an error and not as work already done, and the
    // change stays pending.
    EXPECT_EQ(mensagemDe([&] { ds->ApplyUpdates(); }),
              u"Não foi possível gravar: o registro não existe mais em \"cidade\"; ele pode ter sido alterado ou "
              "excluído por outro usuário."_s);
    EXPECT_TRUE(ds->UpdatesPending());
}

TEST_F(DataSetTest, ExcluirEGravar)
{
    auto ds = Abre();
    ds->Last();
    ds->Delete();
    EXPECT_EQ(ds->FieldByName(u"codcidade"_s).AsInteger(), 4) << "the last record gone, the new last is current";
    ds->ApplyUpdates();
    EXPECT_EQ(Tabela().size(), 4);
    EXPECT_FALSE(Tabela().join(u' ').contains(u"Curitiba"_s));
}

TEST_F(DataSetTest, RefreshMantemORegistroAtual)
{
    auto ds = Abre();
    // In name order the records are Belo Horizonte, Campinas, Curitiba, São Paulo and Uberaba,
    // which puts São Paulo at position 4.
    ds->SetIndexFieldNames(u"nomecidade"_s);
    ds->SetRecNo(4);
    ASSERT_EQ(ds->FieldByName(u"nomecidade"_s).AsString(), u"São Paulo"_s);
    QSqlQuery outra(Banco().Conexao());
    ASSERT_TRUE(outra.exec(u"INSERT INTO cidade (nomecidade) VALUES ('Americana')"_s));
    ds->Refresh();
    EXPECT_EQ(ds->FieldByName(u"nomecidade"_s).AsString(), u"São Paulo"_s);
    // Americana now sorts first and moves São Paulo from 4 to 5. The record is found again after
    // the new read instead of the position being kept, and the sort order survives as well.
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(ds->RecordCount(), 6);
    EXPECT_EQ(ds->IndexFieldNames(), u"nomecidade"_s);
}

// The current record deleted elsewhere: after a Refresh no record stands for the user's choice,
// also after the next Refresh, until the cursor moves, Escolhe() or a new opening.
TEST_F(DataSetTest, RefreshSemORegistroAtualNaoEscolheOutro)
{
    auto ds = Abre();
    // The test deletes three of the five rows in all, so there is still a record for the cursor to
    // stand on at every step.
    ds->SetRecNo(3);
    const int codigo = ds->FieldByName(u"codcidade"_s).AsInteger();
    QSqlQuery outra(Banco().Conexao());
    ASSERT_TRUE(outra.exec(u"DELETE FROM cidade WHERE codcidade = %1"_s.arg(codigo)));
    // The deletion was made in another session and goes unnoticed here until the data is read
    // again.
    EXPECT_FALSE(ds->SemEscolha());
    ds->Refresh();
    EXPECT_TRUE(ds->SemEscolha());
    ds->Refresh();
    EXPECT_TRUE(ds->SemEscolha());
    ds->Next();
    EXPECT_FALSE(ds->SemEscolha());
    ds->Refresh();
    EXPECT_FALSE(ds->SemEscolha());

    ASSERT_TRUE(outra.exec(u"DELETE FROM cidade WHERE codcidade = %1"_s.arg(ds->FieldByName(u"codcidade"_s).AsInteger())));
    ds->Refresh();
    EXPECT_TRUE(ds->SemEscolha());
    // Accepts the record the cursor happens to be on as the choice, without moving it.
    ds->Escolhe();
    EXPECT_FALSE(ds->SemEscolha());
    ASSERT_TRUE(outra.exec(u"DELETE FROM cidade WHERE codcidade = %1"_s.arg(ds->FieldByName(u"codcidade"_s).AsInteger())));
    ds->Refresh();
    ds->Close();
    ds->Open();
    EXPECT_FALSE(ds->SemEscolha());
}

TEST_F(DataSetTest, Localiza)
{
    auto ds = Abre();
    // The text 4 matches the integer key 4: values are compared as the field's type, not by the
    // type they were given in.
    EXPECT_TRUE(ds->Locate(u"codcidade"_s, u"4"_s));
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_FALSE(ds->Locate(u"nomecidade"_s, u"curitiba"_s));
    EXPECT_EQ(ds->RecNo(), 4) << "not found: the cursor stays";
    EXPECT_TRUE(ds->Locate(u"nomecidade"_s, u"curitiba"_s, {.caseInsensitive = true}));
    EXPECT_EQ(ds->RecNo(), 5);
    // The cursor is at 5 and the match is at 3, so the search covers the whole view and does not
    // just go forward from the current record.
    EXPECT_TRUE(ds->Locate(u"nomecidade"_s, u"Belo"_s, {.partialKey = true}));
    EXPECT_EQ(ds->RecNo(), 3);
    // Names separated by semicolons take a list with one value for each, and all must match: MG
    // alone would also fit Belo Horizonte.
    EXPECT_TRUE(ds->Locate(u"uf;populacao"_s, QVariantList{u"MG"_s, 340}));
    EXPECT_EQ(ds->FieldByName(u"nomecidade"_s).AsString(), u"Uberaba"_s);
    // A text that cannot be an integer simply finds nothing, whereas a wrong number of values,
    // below, is a mistake by the caller and raises an error.
    EXPECT_FALSE(ds->Locate(u"codcidade"_s, u"abc"_s));
    EXPECT_EQ(mensagemDe([&] { ds->Locate(u"uf;populacao"_s, QVariantList{u"MG"_s}); }),
              u"A quantidade de valores não corresponde aos campos \"uf;populacao\"."_s);
}

TEST_F(DataSetTest, EdicaoEmResultadoVazioComecaInclusao)
{
    auto ds = Abre(u"SELECT * FROM cidade WHERE codcidade = :codcidade"_s);
    // With no record to edit, Edit starts an insertion as Append would, including the key drawn
    // from the sequence: 6.
    ds->Edit();
    EXPECT_EQ(ds->State(), TDataSetState::Insert);
    EXPECT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->FieldByName(u"codcidade"_s).AsInteger(), 6);
}

TEST_F(DataSetTest, NavegarGravaAEdicaoPendente)
{
    auto ds = Abre();
    ds->Edit();
    ds->FieldByName(u"populacao"_s).SetAsInteger(12001);
    // Moving posts the edit to memory only. It is still pending for the table, and going back
    // shows the new value.
    ds->Next();
    EXPECT_EQ(ds->State(), TDataSetState::Browse);
    EXPECT_TRUE(ds->UpdatesPending());
    ds->First();
    EXPECT_EQ(ds->FieldByName(u"populacao"_s).AsInteger(), 12001);
}

TEST_F(DataSetTest, RecusaAlteracoesForaDeEdicaoEmCampoSomenteLeituraEObrigatorio)
{
    auto ds = Abre();
    TField &nome = ds->FieldByName(u"nomecidade"_s);
    nome.SetDisplayLabel(u"Nome"_s);
    // In Browse a field refuses to be set. The message uses the display label where there is one
    // and the field name otherwise, as the messages for uf and populacao show.
    EXPECT_EQ(mensagemDe([&] { nome.SetAsString(u"x"_s); }),
              u"O campo \"Nome\" só pode ser alterado em edição ou inclusão."_s);
    ds->Edit();
    ds->FieldByName(u"uf"_s).SetReadOnly(true);
    EXPECT_EQ(mensagemDe([&] { ds->FieldByName(u"uf"_s).SetAsString(u"RJ"_s); }),
              u"O campo \"uf\" não pode ser alterado."_s);
    // The text is checked when it is assigned, so a value that is not a number never gets as far
    // as Post.
    EXPECT_EQ(mensagemDe([&] { ds->FieldByName(u"populacao"_s).SetAsString(u"muitos"_s); }),
              u"\"muitos\" não é um valor válido para o campo \"populacao\"."_s);
    // Required is checked at Post and not when the field is cleared, so a record may be incomplete
    // for a while during editing.
    nome.SetRequired(true);
    nome.Clear();
    EXPECT_EQ(mensagemDe([&] { ds->Post(); }), u"O campo \"Nome\" deve ser informado."_s);
    EXPECT_EQ(ds->State(), TDataSetState::Edit);
    ds->Cancel();
    ds->Close();
    EXPECT_EQ(mensagemDe([&] { ds->Edit(); }), u"Não é possível executar esta operação com os dados fechados."_s);
}

TEST_F(DataSetTest, FiltroEOrdenacaoEmMemoria)
{
    auto ds = Abre();
    // Sorts by state from Z to A, then by name from A to Z: the two SP rows, then PR, then MG.
    ds->SetIndexFieldNames(u"uf DESC, nomecidade"_s);
    EXPECT_EQ(Nomes(*ds), QStringList({u"Campinas"_s, u"São Paulo"_s, u"Curitiba"_s, u"Belo Horizonte"_s, u"Uberaba"_s}));
    // Two rows have SP, once case is ignored, and Uberaba passes with 340 inhabitants, giving
    // three. The filter takes effect when SetFiltered turns it on.
    ds->SetFilter(u"uf = 'sp' or populacao < 1000"_s);
    ds->SetFilterCaseInsensitive(true);
    ds->SetFiltered(true);
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(Nomes(*ds), QStringList({u"Campinas"_s, u"São Paulo"_s, u"Uberaba"_s}));
    ds->Last();
    EXPECT_EQ(ds->RecNo(), 3);

    // A record that stops passing the filter leaves the view when posted.
    ds->First();
    ds->Edit();
    // The current record is Campinas. With RJ and 1200 inhabitants it fails both halves of the
    // filter, so at Post it leaves the view and the next record becomes current.
    ds->FieldByName(u"uf"_s).SetAsString(u"RJ"_s);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FieldByName(u"nomecidade"_s).AsString(), u"São Paulo"_s);

    EXPECT_EQ(mensagemDe([&] { ds->SetFilter(u"semcampo = 1"_s); }), u"Filtro inválido: campo \"semcampo\" não encontrado."_s);
    EXPECT_EQ(ds->Filter(), u"uf = 'sp' or populacao < 1000"_s) << "a filter that fails leaves the old one";
    EXPECT_EQ(mensagemDe([&] { ds->SetIndexFieldNames(u"semcampo"_s); }), u"Campo \"semcampo\" não encontrado."_s);

    // The hidden rows come back in their sorted places.
    ds->SetFiltered(false);
    // Campinas now sorts as RJ, between SP and PR, so São Paulo comes first.
    EXPECT_EQ(Nomes(*ds), QStringList({u"São Paulo"_s, u"Campinas"_s, u"Curitiba"_s, u"Belo Horizonte"_s, u"Uberaba"_s}));
    // An empty list of fields brings back the order in which the query returned the rows.
    ds->SetIndexFieldNames(QString());
    EXPECT_EQ(Nomes(*ds), QStringList({u"São Paulo"_s, u"Campinas"_s, u"Belo Horizonte"_s, u"Uberaba"_s, u"Curitiba"_s}));
    ds->ApplyUpdates();
    // The change made under the filter is still pending after the filter and the order were
    // removed, and it reaches the table.
    EXPECT_EQ(Tabela()[1], u"2|Campinas|RJ|1200"_s);
}

TEST_F(DataSetTest, ControlesDesligadosAvisamUmaVezAoReligar)
{
    auto ds = Abre();
    DataSource fonte;
    fonte.SetDataSet(ds.get());
    QSignalSpy mudancas(&fonte, &DataSource::DataChange);
    QSignalSpy conjunto(&fonte, &DataSource::DataSetChange);
    // The calls nest: disabled twice, the signals return only at the second EnableControls, as the
    // zero count after the first one shows.
    ds->DisableControls();
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
    }
    ds->EnableControls();
    EXPECT_EQ(mudancas.count(), 0);
    ds->EnableControls();
    // The whole loop moved the cursor record by record, yet listeners get a single DataChange and
    // a single DataSetChange to catch up.
    EXPECT_EQ(mudancas.count(), 1);
    EXPECT_EQ(conjunto.count(), 1);
}

TEST_F(DataSetTest, FonteSoltaODataSetDestruido)
{
    DataSource fonte;
    {
        auto ds = Abre();
        fonte.SetDataSet(ds.get());
        EXPECT_EQ(fonte.State(), TDataSetState::Browse);
    }
    // The source outlives the DataSet it pointed to and must let go of it when it is destroyed;
    // otherwise this pointer would lead to freed memory.
    EXPECT_EQ(fonte.GetDataSet(), nullptr);
    EXPECT_EQ(fonte.State(), TDataSetState::Inactive);
}

TEST_F(DataSetTest, TabelaEChaveDeclaradasNumaJuncao)
{
    Banco().Executa(u"DROP TABLE IF EXISTS estado"_s);
    Banco().Executa(u"CREATE TABLE estado (uf CHAR(2) PRIMARY KEY, nome VARCHAR(40))"_s);
    Banco().Executa(u"INSERT INTO estado VALUES ('SP', 'São Paulo'), ('MG', 'Minas Gerais'), ('PR', 'Paraná')"_s);
    auto ds = std::make_unique<DataSet>(m_conexao.get());
    ds->SetSQL(u"SELECT e.nome AS nomeestado, c.codcidade, c.nomecidade, c.uf FROM estado e"
               " JOIN cidade c ON c.uf = e.uf ORDER BY c.codcidade"_s);
    // Without a declaration, the first table of the FROM is taken as the one to write to, which in
    // this join is the wrong one.
    EXPECT_EQ(ds->UpdatingTable(), u"estado"_s);
    ds->SetUpdatingTable(u"cidade"_s);
    // The key has to belong to the table being written and be among the selected columns, since
    // its value picks the row to update.
    ds->SetKeyFields(u"codcidade"_s);
    // nomeestado comes from the other table of the join, so it is closed to changes.
    ds->FieldOptions(u"nomeestado"_s).readOnly = true;
    ds->Open();
    ds->Locate(u"codcidade"_s, 4);
    ds->Edit();
    ds->FieldByName(u"nomecidade"_s).SetAsString(u"Uberaba - MG"_s);
    ds->ApplyUpdates();
    EXPECT_EQ(Tabela()[3], u"4|Uberaba - MG|MG|340"_s);
}

TEST_F(DataSetTest, ServeOndeSeEsperaUmaQuery)
{
    DataSet ds(m_conexao.get());
    // Every call through this reference must behave as the DataSet does, so code written for a
    // Query can be handed a DataSet and still edit and apply.
    Query &consulta = ds;
    consulta.SetSQL(u"SELECT * FROM cidade WHERE codcidade = :codcidade"_s);
    consulta.ParamByName(u"codcidade"_s).SetAsInteger(4);
    consulta.Open();
    consulta.Edit();
    ds.FieldByName(u"populacao"_s).SetAsInteger(341);
    EXPECT_EQ(consulta.FieldByName(u"populacao"_s).AsInteger(), 341) << "the plain field reads the edit buffer";
    consulta.ApplyUpdates();
    EXPECT_FALSE(consulta.UpdatesPending());
    consulta.Close();
    // The parameter keeps its value across the reopen, so the same row is read again, now with 341
    // from the table.
    consulta.Open();
    EXPECT_EQ(ds.FieldByName(u"populacao"_s).AsInteger(), 341);
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
}

TEST_F(DataSetTest, TabelaSemChaveNaoGrava)
{
    Banco().Executa(u"DROP TABLE IF EXISTS semchave"_s);
    Banco().Executa(u"CREATE TABLE semchave (nome VARCHAR(10))"_s);
    auto ds = Abre(u"select nome from semchave"_s);
    ds->Append();
    ds->FieldByName(u"nome"_s).SetAsString(u"a"_s);
    // Such a table can be read and even appended to in memory; the refusal comes when the changes
    // are applied, and the record stays pending.
    EXPECT_EQ(mensagemDe([&] { ds->ApplyUpdates(); }),
              u"Não foi possível gravar: a tabela \"semchave\" não tem chave primária."_s);
    EXPECT_TRUE(ds->UpdatesPending());
}

// The same round trip on both servers: MySQL gives the key after the INSERT.
class DataSetDialetoTest : public TesteComBanco
{
};

TEST_P(DataSetDialetoTest, IncluiAlteraEExcluiPelaChave)
{
    const bool mysql = GetParam() == Dialeto::MySQL;
    Banco().Executa(u"DROP TABLE IF EXISTS item"_s);
    // The key is generated by each server in its own way, and the two rows below get 1 and 2, so
    // the appended one gets 3.
    Banco().Executa(mysql ? u"CREATE TABLE item (id INTEGER AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(20) NOT NULL,"
                            " qtd INTEGER DEFAULT 3)"_s
                          : u"CREATE TABLE item (id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                            " nome VARCHAR(20) NOT NULL, qtd INTEGER DEFAULT 3)"_s);
    Banco().Executa(u"INSERT INTO item (nome) VALUES ('a'), ('b')"_s);
    auto conexao = ConexaoDeTeste(Banco());
    DataSet ds(conexao.get());
    ds.SetSQL(u"SELECT id, nome, qtd FROM item ORDER BY id"_s);
    ds.Open();
    ds.Append();
    EXPECT_TRUE(ds.FieldByName(u"id"_s).IsNull()) << "the server gives this key";
    EXPECT_EQ(ds.FieldByName(u"qtd"_s).AsInteger(), 3);
    ds.FieldByName(u"nome"_s).SetAsString(u"c'd"_s);
    // Moving posts the new record; the Next below then posts the edit, and the deletion hits row
    // 2. One apply has to write an insertion, an update and a deletion.
    ds.First();
    ds.Edit();
    ds.FieldByName(u"qtd"_s).SetAsInteger(9);
    ds.Next();
    ds.Delete();
    ds.ApplyUpdates();
    ds.Last();
    // The key that was null at Append is filled in from the server after the INSERT, so the record
    // can be found again without a reopen.
    EXPECT_EQ(ds.FieldByName(u"id"_s).AsInteger(), 3);

    QSqlQuery q(Banco().Conexao());
    ASSERT_TRUE(q.exec(u"SELECT id, nome, qtd FROM item ORDER BY id"_s));
    QStringList linhas;
    while (q.next())
        linhas << u"%1|%2|%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    // The apostrophe in c'd arrives as data, and the row holds 3, the default shown for qtd at
    // Append.
    EXPECT_EQ(linhas, QStringList({u"1|a|9"_s, u"3|c'd|3"_s}));
}

// A column whose name holds the dialect's identifier quote is written with that quote doubled.
TEST_P(DataSetDialetoTest, ColunaComAspaNoNomeGrava)
{
    const bool mysql = GetParam() == Dialeto::MySQL;
    const QString aspa = mysql ? u"`"_s : u"\""_s;
    // Quoted without doubling, the name would assign another column of the row.
    const QString nome = u"outra"_s + aspa + u" = 'invadida', "_s + aspa + u"n"_s;
    const QString citado = aspa + QString(nome).replace(aspa, aspa + aspa) + aspa;
    Banco().Executa(u"DROP TABLE IF EXISTS aspas"_s);
    Banco().Executa(u"CREATE TABLE aspas (id INTEGER PRIMARY KEY, %1 VARCHAR(20), n VARCHAR(20), outra VARCHAR(20))"_s
                        .arg(citado));
    Banco().Executa(u"INSERT INTO aspas VALUES (1, 'a', 'a', 'intacta')"_s);
    auto conexao = ConexaoDeTeste(Banco());
    DataSet ds(conexao.get());
    ds.SetSQL(u"SELECT * FROM aspas"_s);
    ds.Open();
    ds.Edit();
    ds.FieldByName(nome).SetAsString(u"b"_s);
    ds.Post();
    ds.ApplyUpdates();
    ds.Append();
    // This key has no default in the table, so it is set by hand. The second record tries the
    // quoting in an INSERT, after the first tried it in an UPDATE.
    ds.FieldByName(u"id"_s).SetAsInteger(2);
    ds.FieldByName(nome).SetAsString(u"c"_s);
    ds.Post();
    ds.ApplyUpdates();

    QSqlQuery q(Banco().Conexao());
    ASSERT_TRUE(q.exec(u"SELECT id, %1, outra FROM aspas ORDER BY id"_s.arg(citado)));
    QStringList linhas;
    while (q.next())
        linhas << u"%1|%2|%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    // Row 1 has its new value and outra untouched. In row 2 outra was not given, so it is NULL and
    // reads as empty.
    EXPECT_EQ(linhas, QStringList({u"1|b|intacta"_s, u"2|c|"_s}));
}

// An appended record edited again before the apply, with or without a refused apply in
// between. The later edits used to be left out of the INSERT.
TEST_P(DataSetDialetoTest, InclusaoGravaORegistroComoFoiPostado)
{
    struct Caso {
        const char *nome;
        QVariantMap antes;    // set before the first post
        QVariantMap depois;   // set in an edit after it
        bool recusado;        // an apply between the two fails (nome is NOT NULL)
        QString gravado;      // nome|obs|qtd as another session reads it
    };
    const QVariant nulo;
    // In gravado, 3 is the default of qtd and an empty middle part is a NULL obs. Two cases change
    // qtd, to 7 and to 0; the 0 shows that a zero set by the user is not taken for a missing value
    // and replaced by 3.
    const Caso casos[] = {
        {"obs_depois", {{u"nome"_s, u"a"_s}}, {{u"obs"_s, u"x"_s}}, false, u"a|x|3"_s},
        {"nome_trocado_depois", {{u"nome"_s, u"a"_s}, {u"obs"_s, u"x"_s}}, {{u"nome"_s, u"b"_s}}, false, u"b|x|3"_s},
        {"obs_limpa_depois", {{u"nome"_s, u"a"_s}, {u"obs"_s, u"x"_s}}, {{u"obs"_s, nulo}}, false, u"a||3"_s},
        {"padrao_trocado_depois", {{u"nome"_s, u"a"_s}}, {{u"qtd"_s, 7}}, false, u"a||7"_s},
        {"nome_depois_da_recusa", {{u"obs"_s, u"x"_s}}, {{u"nome"_s, u"a"_s}}, true, u"a|x|3"_s},
        {"tudo_depois_da_recusa", {}, {{u"nome"_s, u"a"_s}, {u"obs"_s, u"y"_s}, {u"qtd"_s, 0}}, true, u"a|y|0"_s},
    };
    const bool mysql = GetParam() == Dialeto::MySQL;
    auto conexao = ConexaoDeTeste(Banco());
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Recreated for every case, so the single row read at the end can come only from that
        // case.
        Banco().Executa(u"DROP TABLE IF EXISTS item"_s);
        Banco().Executa(mysql ? u"CREATE TABLE item (id INTEGER AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(20) NOT NULL,"
                                " obs VARCHAR(20), qtd INTEGER DEFAULT 3)"_s
                              : u"CREATE TABLE item (id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                                " nome VARCHAR(20) NOT NULL, obs VARCHAR(20), qtd INTEGER DEFAULT 3)"_s);
        DataSet ds(conexao.get());
        ds.SetSQL(u"SELECT id, nome, obs, qtd FROM item"_s);
        ds.Open();
        // Sets the values and posts. With an empty map, as in the last case, it posts the record
        // with just its defaults.
        const auto atribui = [&](const QVariantMap &valores) {
            for (auto it = valores.begin(); it != valores.end(); ++it)
                ds.FieldByName(it.key()).SetValue(it.value());
            ds.Post();
        };
        ds.Append();
        atribui(caso.antes);
        if (caso.recusado) {
            // Without a name the server refuses the row. The record must stay pending as an
            // insertion, so that the next apply tries an INSERT with the current values.
            EXPECT_FALSE(mensagemDe<EDatabaseError>([&] { ds.ApplyUpdates(); }).isEmpty());
            EXPECT_TRUE(ds.UpdatesPending());
        }
        ds.Edit();
        atribui(caso.depois);
        ds.ApplyUpdates();
        EXPECT_FALSE(ds.UpdatesPending());

        QSqlQuery q(Banco().Conexao());
        ASSERT_TRUE(q.exec(u"SELECT nome, obs, qtd FROM item"_s));
        QStringList linhas;
        while (q.next())
            linhas << u"%1|%2|%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        // Comparing the whole list also rejects a second row, which would appear if the record
        // were inserted twice.
        EXPECT_EQ(linhas, QStringList{caso.gravado});
    }
}

// Runs the DataSetDialetoTest cases once per dialect; the DataSetTest ones above run on PostgreSQL
// alone.
INSTANTIATE_TEST_SUITE_P(Dialetos, DataSetDialetoTest, DialetosDeTeste(), NomeDialeto);

} // namespace
