/*
 * Runs the manifest routines of cFuncoesModuloMDFe against a PostgreSQL database: creating,
 * editing, deleting, totalling, the certificate kept in an ini file, and acting after the clerk's
 * answer. A test stores rows by direct SQL, hands a routine the list opened by Lista, and then
 * compares the messages collected by a RespondedorTeste and the rows left in the database. The
 * list and the register are datasets of the data module behind DM(), shared by test and routine,
 * so they must be opened on the right rows before a call. Concurrent workstations are played by a
 * second session, and the order of events is forced with promises, locks and the moment a question
 * is open.
 */
#include "EmpresaLogada.h"
#include "RespondedorTeste.h"
#include "TravaNasMensagens.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uAcaoAposResposta.h"

#include "Controller.MdfeXml.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"

#include "ini/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// Gives each test a company with an MDF-e configuration and one model and series, plus helpers
// that store and read rows without going through the routines under test.
class ModuloMDFeTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        // The base goes first because the company database used below comes from it. A skip or
        // fatal failure there only returns from the base's own SetUp, so it has to be tested again
        // here before any SQL runs.
        TesteComEmpresaLogada::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        // Novo's defaults come from this row: the numbering test expects the same issuer type,
        // emission form and state in the manifest it creates.
        Empresa().Executa(u"insert into configuracaomdfe (tipoemitente, formaemissao, ufambiente) "
                          u"values ('Transportador de Carga Própria', 'Normal', 'MG')"_s);
        m_modelo = NovoModelo(u"001"_s);
    }
    void TearDown() override
    {
        // Must come before the base teardown, while the company is still there. The register
        // callback is emptied as well because tests register lambdas that hold references to their
        // own locals, which are gone by the next test.
        cFuncoesModuloMDFe::LiberaDM();
        cFuncoesModuloMDFe::RegistraCadastro({});
        TesteComEmpresaLogada::TearDown();
    }

    int NovoModelo(const QString &serie)
    {
        return Inteiro(u"insert into modeloserie (modelo, serie) values ('58', '%1') returning codmodeloserie"_s.arg(serie));
    }
    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    // Text that is not a whole number becomes 0, so a lookup that comes back as empty text
    // compares as 0 instead of stopping the test.
    int Inteiro(const QString &sql) { return Valor(sql).toInt(); }
    int Numero(int codmdfe) { return Inteiro(u"select numerodfe from mdfe where codmdfe = %1"_s.arg(codmdfe)); }
    // A manifest stored straight, with its XML-status row when a status is given.
    int Manifesto(int numero, const QString &status = {}, int cmdf = 0)
    {
        // The default cmdf of 0 does not count as a transmission attempt: Excluir still reaches
        // its question with it. A test that wants an attempt passes a nonzero value.
        const int cod = Inteiro(u"insert into mdfe (codmodeloserie, numerodfe, cmdf, datahoraemissao) "
                                u"values (%1, %2, %3, now()) returning codmdfe"_s.arg(m_modelo).arg(numero).arg(cmdf));
        // An empty status means no xmlmdfe row at all. A test that needs a row with an empty
        // status has to insert it by itself.
        if (!status.isEmpty())
            Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, '%2')"_s.arg(cod).arg(status));
        return cod;
    }
    // The list of the model and series over every date, on the manifest given.
    DataSource *Lista(int codmdfe = 0)
    {
        // This is the very dataset the routines work on, so a call replaces whatever rows and
        // position an earlier step left there. It is closed first so that Open runs the query with
        // the new parameters.
        DataSet &q = cFuncoesModuloMDFe::DM().QListaMDFe;
        q.Close();
        q.ParamByName(u"codmodeloserie"_s).SetAsString(QString::number(m_modelo));
        q.ParamByName(u"dataini"_s).SetAsString(u"2000-01-01 00:00:00"_s);
        q.ParamByName(u"datafim"_s).SetAsString(u"2100-12-31 23:59:59"_s);
        q.ParamByName(u"statusfiltro"_s).SetAsString(u"Todos"_s);
        q.Open();
        if (codmdfe > 0) {
            // Excluir and Alterar receive only the list, so the row it stands on is what picks the
            // manifest. With codmdfe 0 the position is left as Open set it, which is enough for
            // Novo.
            EXPECT_TRUE(q.Locate(u"codmdfe"_s, codmdfe));
        }
        return &cFuncoesModuloMDFe::DM().DSListaMDFe;
    }
    // The list's rows as "number status" in number order, and the same from the stored rows: equal
    // once the list was read again.
    static QString NaLista()
    {
        DataSet &q = cFuncoesModuloMDFe::DM().QListaMDFe;
        // The map sorts by number, so 2 comes before 10, which a sort of the texts would reverse.
        // Two rows with the same number would collapse into one, and the comparison with NoBanco
        // would then differ.
        QMap<int, QString> linhas;
        for (int i = 0; i < q.RecordCount(); ++i) {
            const int numero = q.ValorNaLinha(i, q.FieldByName(u"numerodfe"_s).Index()).toInt();
            linhas[numero] =
                u"%1 %2"_s.arg(numero).arg(q.ValorNaLinha(i, q.FieldByName(u"status"_s).Index()).toString());
        }
        return linhas.values().join(u',');
    }
    QString NoBanco()
    {
        // The left join and the coalesce keep manifests without a status row: number 2 with none
        // and number 3 authorized give "2 ,3 Autorizado", with the same blank after the 2 as in
        // NaLista. There is no filter by series, so the two agree only in tests that use a single
        // one.
        return Valor(u"select string_agg(m.numerodfe || ' ' || coalesce(x.status, ''), ',' order by m.numerodfe) "
                     u"from mdfe m left join xmlmdfe x on x.codmdfe = m.codmdfe"_s);
    }
    int Linhas(const QString &tabela, int codmdfe)
    {
        // The table name is pasted in as it stands, so this works for mdfe and for any child table
        // with a codmdfe column.
        return Inteiro(u"select count(*) from %1 where codmdfe = %2"_s.arg(tabela).arg(codmdfe));
    }
    // Another workstation: `corpo` runs in a thread of its own on a session of its own.
    std::thread OutraEstacao(std::function<void(QSqlQuery &)> corpo)
    {
        const auto servidor = ServidorDoAmbiente(Dialeto::PostgreSQL);
        // A fatal assertion cannot be used in a function that returns a value, so the thread
        // starts even without a server and the check inside it skips the settings.
        EXPECT_TRUE(servidor);
        // Server, database name and body are captured by value because this function returns while
        // the thread is still running. The body itself may refer to the test's locals, so the
        // caller must join the thread before they go out of scope.
        return std::thread([servidor, banco = Empresa().Banco().Nome(), corpo = std::move(corpo)] {
            {
                // Qt allows a connection to be used only in the thread that created it, hence one
                // opened here. The name is fixed, so only one such thread may run at a time.
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"outra_estacao"_s);
                if (servidor) {
                    db.setHostName(servidor->host);
                    db.setPort(servidor->porta);
                    db.setUserName(servidor->usuario);
                    db.setPassword(servidor->senha);
                    db.setDatabaseName(banco);
                }
                EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
                QSqlQuery q(db);
                // Runs even if the connection did not open: the statements then fail, but a
                // promise fulfilled by the body is still fulfilled and the waiting test does not
                // hang.
                corpo(q);
                db.close();
            }
            // Placed after the inner block because the query and the connection object must be
            // destroyed before Qt can remove the connection cleanly.
            QSqlDatabase::removeDatabase(u"outra_estacao"_s);
        });
    }

    int m_modelo = 0;
    // Keeps the messages of the whole test. Loops that compare the exact list for each case create
    // a local one instead, so that texts of earlier cases do not mix in.
    RespondedorTeste m_respondedor;
};

TEST_F(ModuloMDFeTest, NovoNumeraPeloMaiorDaSerieEGravaAntesDoCadastro)
{
    int aberto = 0;
    cFuncoesModuloMDFe::RegistraCadastro([&](DataSource *) {
        // The register opens on the stored row, in edit.
        DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
        EXPECT_EQ(tab.State(), TDataSetState::Edit);
        aberto = tab.FieldByName(u"codmdfe"_s).AsInteger();
    });
    const int primeiro = cFuncoesModuloMDFe::Novo(Lista(), m_modelo);
    ASSERT_GT(primeiro, 0) << m_respondedor.Textos().join(u'|').toStdString();
    EXPECT_EQ(aberto, primeiro);
    EXPECT_EQ(Numero(primeiro), 1);
    // In SQL a null operand makes the whole concatenation null, so this match also shows that ciot
    // is stored as empty text and not as null.
    EXPECT_EQ(Valor(u"select tipoemitente || '/' || formaemissao || '/' || uf || '/' || nsequenciaenvento || '/' "
                    u"|| ciot || '/' from mdfe where codmdfe = %1"_s.arg(primeiro)),
              u"Transportador de Carga Própria/Normal/MG/0//"_s);

    // The highest one cancelled still counts; another series numbers apart.
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, 'Cancelado')"_s.arg(primeiro));
    // The number is the highest of the series plus one: 1 exists, so this gives 2, and series 002,
    // still empty, gives 1 although the list shown is that of series 001.
    const int segundo = cFuncoesModuloMDFe::Novo(Lista(), m_modelo);
    EXPECT_EQ(Numero(segundo), 2);
    const int outraSerie = NovoModelo(u"002"_s);
    EXPECT_EQ(Numero(cFuncoesModuloMDFe::Novo(Lista(), outraSerie)), 1);

    // Deleting the highest gives its number back.
    m_respondedor.Responde({true});
    // The queued true answers the deletion question. With 2 gone the highest is 1 again, so the
    // next manifest is number 2 once more.
    cFuncoesModuloMDFe::Excluir(Lista(segundo));
    EXPECT_EQ(Linhas(u"mdfe"_s, segundo), 0) << m_respondedor.Textos().join(u'|').toStdString();
    EXPECT_EQ(Numero(cFuncoesModuloMDFe::Novo(Lista(), m_modelo)), 2);
}

TEST_F(ModuloMDFeTest, NovoSemModeloSerieNaoGravaECadastroIndisponivelAvisa)
{
    const int antes = Inteiro(u"select count(*) from mdfe"_s);
    // Draws from a sequence survive a rollback, so the sequence is watched too: the row count
    // alone cannot tell an insert that was undone from one never tried.
    const QString seq = Valor(u"select last_value from mdfe_codmdfe_seq"_s);
    EXPECT_EQ(cFuncoesModuloMDFe::Novo(Lista(), 0), 0);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Selecione o Modelo / Série do MDF-e."_s});
    // A model and series that does not exist stores nothing either and keeps the sequence.
    EXPECT_EQ(cFuncoesModuloMDFe::Novo(Lista(), m_modelo + 1000), 0);
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe"_s), antes);
    EXPECT_EQ(Valor(u"select last_value from mdfe_codmdfe_seq"_s), seq);

    // Without the register the manifest is stored and the user told.
    m_respondedor.AoPerguntar([](const PerguntaAlerta &) { return true; });
    const int cod = cFuncoesModuloMDFe::Novo(Lista(), m_modelo);
    EXPECT_GT(cod, 0);
    EXPECT_TRUE(m_respondedor.Textos().contains(u"Esta função não está disponível nesta instalação."_s));
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe"_s), antes + 1);
}

TEST_F(ModuloMDFeTest, CancelarNoCadastroDeixaOManifestoPendente)
{
    cFuncoesModuloMDFe::RegistraCadastro([](DataSource *lista) {
        DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
        // The assignment works without a call to Edit because Novo hands the register over already
        // in edit. Cancelar then has to drop this text while the row, stored earlier, remains.
        tab.FieldByName(u"inffisco"_s).SetAsString(u"descartado"_s);
        cFuncoesModuloMDFe::Cancelar(lista);
    });
    const int cod = cFuncoesModuloMDFe::Novo(Lista(), m_modelo);
    ASSERT_GT(cod, 0);
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Operação Cancelada Com Sucesso!"_s});
    // The coalesce turns a null inffisco into "-". Without it the null would swallow the number as
    // well, and the discarded text could not be told apart from a missing row.
    EXPECT_EQ(Valor(u"select numerodfe || '/' || coalesce(inffisco, '-') from mdfe where codmdfe = %1"_s.arg(cod)),
              u"1/-"_s);
    // The list stands on its last row, the new manifest.
    EXPECT_EQ(cFuncoesModuloMDFe::DM().QListaMDFe.FieldByName(u"codmdfe"_s).AsInteger(), cod);
}

TEST_F(ModuloMDFeTest, DoisNovosAoMesmoTempoTemNumerosDiferentes)
{
    Manifesto(1);
    const int modelo = m_modelo;
    std::promise<void> travou;
    std::future<void> travado = travou.get_future();
    // Another workstation draws number 2 under the lock and commits a moment later.
    std::thread outra = OutraEstacao([&](QSqlQuery &q) {
        // The row of the series serves as the lock on its numbering. Novo has to wait for it
        // before it reads the highest number: read earlier, the highest would still be 1 and both
        // stations would get 2.
        q.exec(u"begin"_s);
        q.exec(u"select codmodeloserie from modeloserie where codmodeloserie = %1 for update"_s.arg(modelo));
        travou.set_value();
        // Leaves this workstation time to enter Novo while number 2 is not yet inserted, so that
        // the wait on the lock is really exercised.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        q.exec(u"insert into mdfe (codmodeloserie, numerodfe) values (%1, 2)"_s.arg(modelo));
        q.exec(u"commit"_s);
    });
    // Novo may start only once the other session holds the row. Otherwise it could draw number 2
    // itself and the test would measure nothing.
    travado.wait();
    const int cod = cFuncoesModuloMDFe::Novo(Lista(), m_modelo);
    outra.join();
    EXPECT_EQ(Numero(cod), 3);
    EXPECT_EQ(Inteiro(u"select count(distinct numerodfe) from mdfe where codmodeloserie = %1"_s.arg(m_modelo)), 3);
}

TEST_F(ModuloMDFeTest, ExcluirVerificaNaOrdemEApagaSoOManifesto)
{
    // The cancelled manifest is number 1, so it is not the last one either. Getting the message
    // about cancellation proves that the status is checked before the position. Number 3 is the
    // last, which leaves its cmdf as the only reason to refuse.
    const int cancelado = Manifesto(1, u"Cancelado"_s);
    const int baixo = Manifesto(2);
    const int tentado = Manifesto(3, {}, 12345678);
    struct Caso
    {
        int codmdfe;
        QString mensagem;
    };
    const Caso casos[] = {
        {cancelado, u"Não é Possível Excluir MDF-e Cancelado"_s},
        {baixo, u"Apenas o Último MDF-e Pode Ser Excluído!"_s},
        {tentado, u"Já Houve Tentativa de Transmissão do MDF-e, Não pode ser Excluído!"_s},
    };
    for (const Caso &c : casos) {
        // One responder per case, with no answer queued: the list must hold the refusal alone,
        // which shows that the checks come before the question.
        RespondedorTeste respondedor;
        cFuncoesModuloMDFe::Excluir(Lista(c.codmdfe));
        EXPECT_EQ(respondedor.Textos(), QStringList{c.mensagem});
        EXPECT_EQ(Linhas(u"mdfe"_s, c.codmdfe), 1);
    }
    // Without the cmdf number 3 no longer counts as tried, so the same manifest now gets as far as
    // the question. The first answer is no and must leave the row in place.
    Empresa().Executa(u"update mdfe set cmdf = null where codmdfe = %1"_s.arg(tentado));
    {
        RespondedorTeste respondedor;
        respondedor.Responde({false});
        cFuncoesModuloMDFe::Excluir(Lista(tentado));
        EXPECT_EQ(respondedor.Textos(), QStringList{u"Deseja Excluir O Registro Selecionado?"_s});
        EXPECT_EQ(Linhas(u"mdfe"_s, tentado), 1);
    }
    const int veiculo = Inteiro(u"insert into veiculomdfe (placa) values ('REB1A23') returning codveiculomdfe"_s);
    // Both manifests get the same kinds of children, so that a deletion reaching beyond the
    // selected manifest would show in the rows of number 2.
    for (int cod : {baixo, tentado}) {
        Empresa().Executa(
            u"insert into veiculonomdfe (codmdfe, codveiculomdfe) values (%1, %2)"_s.arg(cod).arg(veiculo));
        Empresa().Executa(u"insert into ufspercurso (codmdfe, uf) values (%1, 'SP')"_s.arg(cod));
        Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'x')"_s.arg(cod));
    }
    Empresa().Executa(u"insert into mdfe_infpag (codmdfe) values (%1)"_s.arg(tentado));
    {
        RespondedorTeste respondedor;
        respondedor.Responde({true});
        cFuncoesModuloMDFe::Excluir(Lista(tentado));
        EXPECT_EQ(respondedor.Textos(), QStringList{u"Deseja Excluir O Registro Selecionado?"_s});
    }
    for (const QString &t : {u"mdfe"_s, u"veiculonomdfe"_s, u"ufspercurso"_s, u"nfemdfe"_s, u"mdfe_infpag"_s})
        EXPECT_EQ(Linhas(t, tentado), 0) << t.toStdString();
    for (const QString &t : {u"mdfe"_s, u"veiculonomdfe"_s, u"ufspercurso"_s, u"nfemdfe"_s})
        EXPECT_EQ(Linhas(t, baixo), 1) << t.toStdString();
    // The audit row outlives the manifest and is tied to it only by the key, which is why that key
    // must not be used again.
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'MDFe' and tipoalteracao = 'Exclusão' "
                      u"and codregistro = %1"_s.arg(tentado)),
              1);
    // The list stands on the one before.
    EXPECT_EQ(cFuncoesModuloMDFe::DM().QListaMDFe.FieldByName(u"codmdfe"_s).AsInteger(), baixo);
    // The deleted key is not drawn again: its audit row stays its own.
    EXPECT_GT(cFuncoesModuloMDFe::Novo(Lista(), m_modelo), tentado);
}

// Another workstation acts while "Excluir"'s question is open: after "Sim" the manifest is read
// again under its lock and checked again; nothing is deleted and its number is not given back.
TEST_F(ModuloMDFeTest, ExcluirDepoisDaPerguntaLeDeNovoSobATrava)
{
    const QString chave = u"35240311222333000181580010000000031000000031"_s;
    // The lock in the "transmitindo" case has to belong to another session than the one Excluir
    // works on. The clone is declared before the lock that uses it and is therefore destroyed
    // after it.
    const std::unique_ptr<Connection> outra = cFuncoesModuloMDFe::DM().Conexao()->Clone();
    outra->Connect();
    std::optional<TravaSessao> transmitindo;
    const int espera = cFuncoesModuloMDFe::EsperaTravaMs;
    // In the "transmitindo" case the lock is held until Excluir returns, so the routine waits its
    // full time. The wait is cut to 300 ms to keep that short. The setting is shared by the whole
    // program and is put back at the end.
    cFuncoesModuloMDFe::EsperaTravaMs = 300;
    // outraEstacao runs while the question is open and receives the key of manifest number 3.
    // mensagem is what the clerk must read after answering yes.
    struct Caso
    {
        const char *nome;
        std::function<void(int codmdfe)> outraEstacao;
        QString mensagem;
        bool excluido; // by the other workstation
    };
    const Caso casos[] = {
        {"autorizado",
         [&](int cod) {
             // Both the cmdf and the status would block the deletion here. The expected text is
             // the one about the status, so the status is judged first on the second reading too.
             Empresa().Executa(u"update mdfe set cmdf = 12345678 where codmdfe = %1; insert into xmlmdfe (codmdfe, "
                               u"status, idmdfe, numeroprotocolo, codigoretornoerro) values (%1, 'Autorizado', '%2', "
                               u"'135240000000001', 100)"_s.arg(cod).arg(chave));
         },
         u"Não é Possível Excluir MDF-e Autorizado"_s, false},
        {"sem_resposta",
         [&](int cod) {
             Empresa().Executa(u"update mdfe set cmdf = 12345678 where codmdfe = %1; insert into xmlmdfe (codmdfe, "
                               u"status, idmdfe) values (%1, '', '%2')"_s.arg(cod).arg(chave));
         },
         u"Já Houve Tentativa de Transmissão do MDF-e, Não pode ser Excluído!"_s, false},
        {"renumerado",
         [&](int cod) { Empresa().Executa(u"update mdfe set numerodfe = 7 where codmdfe = %1"_s.arg(cod)); },
         u"Outra estação alterou o MDF-e nº 3, série 001 enquanto a resposta era dada: agora ele é o MDF-e nº 7, "
         u"série 001. Nada foi feito; confira-o e tente de novo."_s,
         false},
        {"outro_gravado", [&](int) { Manifesto(4); }, u"Apenas o Último MDF-e Pode Ser Excluído!"_s, false},
        {"excluido",
         [&](int cod) { Empresa().Executa(u"delete from mdfe where codmdfe = %1"_s.arg(cod)); },
         u"O MDF-e nº 3, série 001 não está mais na lista: outra estação o excluiu ou o alterou. A lista foi lida "
         u"de novo.\r\nSelecione um MDF-e."_s,
         true},
        {"transmitindo",
         [&](int cod) {
             transmitindo.emplace(*outra, TqxMDFe::kClasseTravaMDFe, cod);
             // A fatal failure here leaves only this lambda. Excluir goes on, and the message
             // comparison below then fails as well.
             ASSERT_TRUE(transmitindo->Tentar());
         },
         TqxMDFe::TextoTravaOcupada(), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts again from numbers 2 and 3 and an empty audit table. The status rows
        // are removed before the manifests they refer to.
        Empresa().Executa(u"delete from historicoregistro; delete from xmlmdfe; delete from mdfe"_s);
        Manifesto(2);
        const int cod = Manifesto(3);
        RespondedorTeste respondedor;
        respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
            // The handler is called for plain notices too. The other workstation must act once, at
            // the yes or no question, and not again when the refusal appears.
            if (p.tipo != TTipoAlerta::TASimNao)
                return false;
            c.outraEstacao(cod);
            return true;
        });
        cFuncoesModuloMDFe::Excluir(Lista(cod));
        // Gives the lock back before the next case. For the other cases the optional is empty and
        // this does nothing.
        transmitindo.reset();
        EXPECT_EQ(respondedor.Textos(), (QStringList{u"Deseja Excluir O Registro Selecionado?"_s, c.mensagem}));
        // Lista is not called again after Excluir, so equality means that the routine itself read
        // the list anew. With number 4 recorded meanwhile, both sides give "2 ,3 ,4 ".
        EXPECT_EQ(NaLista(), NoBanco());
        EXPECT_EQ(Linhas(u"mdfe"_s, cod), c.excluido ? 0 : 1);
        EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'MDFe'"_s), 0);
        if (!c.excluido) {
            // Numero reads the stored number, so the renumbered case compares with 7 and not with
            // 3. The deleted case is left out because its number is free again.
            EXPECT_GT(cFuncoesModuloMDFe::ProximoNumeroMDFe(m_modelo), Numero(cod));
        }
    }
    cFuncoesModuloMDFe::EsperaTravaMs = espera;
}

// The database refuses the deletion: the failure shows once the manifest's lock is given back, so
// another workstation that wants it does not wait on the clerk.
TEST_F(ModuloMDFeTest, ExcluirRecusadoAvisaDepoisDeSoltarATrava)
{
    // The trigger makes the server refuse any deletion in mdfe, so the routine passes its own
    // checks and the question and fails only at the statement itself.
    Empresa().Executa(u"CREATE FUNCTION recusa_exclusao() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'recusada'; "
                      u"END $$ LANGUAGE plpgsql; CREATE TRIGGER recusa_exclusao BEFORE DELETE ON mdfe FOR EACH ROW "
                      u"EXECUTE FUNCTION recusa_exclusao()"_s);
    const int cod = Manifesto(3);
    const std::unique_ptr<Connection> outra = cFuncoesModuloMDFe::DM().Conexao()->Clone();
    outra->Connect();
    QStringList livres;
    RespondedorTeste respondedor;
    // The handler gets the cloned session because an attempt at the lock means something only from
    // a session other than the one Excluir uses. It fills livres, which must end up with the
    // failure message alone.
    respondedor.AoPerguntar(TentaTravaNasMensagens(*outra, TqxMDFe::kClasseTravaMDFe, cod, livres));
    cFuncoesModuloMDFe::Excluir(Lista(cod));
    const QString falha = u"Não Foi Possível Excluir o Registro Selecionado!"_s;
    EXPECT_EQ(respondedor.Textos(), (QStringList{u"Deseja Excluir O Registro Selecionado?"_s, falha}));
    EXPECT_EQ(livres, QStringList{falha});
    EXPECT_EQ(Linhas(u"mdfe"_s, cod), 1);
}

// Another workstation records the series' next manifest between Excluir's check that this one is
// the last and its deletion: the check is made again once it committed, nothing is deleted and no
// number is left out.
TEST_F(ModuloMDFeTest, ExcluirNaoDeixaBuracoComOutroNovoNoMeio)
{
    Manifesto(2);
    const int cod = Manifesto(3);
    const int modelo = m_modelo;
    // The server process number has to be read on the connection Excluir will use: the other
    // thread looks for it in pg_locks to learn when this session is waiting.
    Query pid(cFuncoesModuloMDFe::DM().Conexao());
    pid.SetSQL(u"select pg_backend_pid()"_s);
    pid.Open();
    const int sessao = pid.FieldAt(0).AsInteger();
    pid.Close();
    std::promise<void> travou;
    std::future<void> travado = travou.get_future();
    std::thread outra;
    RespondedorTeste respondedor;
    respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
        if (p.tipo != TTipoAlerta::TASimNao)
            return false;
        // It holds the series' numbering as Novo does, and records number 4 once this
        // workstation waits on a lock of the database.
        outra = OutraEstacao([&](QSqlQuery &q) {
            q.exec(u"begin"_s);
            q.exec(u"select codmodeloserie from modeloserie where codmodeloserie = %1 for update"_s.arg(modelo));
            travou.set_value();
            QElapsedTimer espera;
            espera.start();
            // A lock not granted to this workstation's session means that Excluir has reached the
            // wait, and only then is number 4 inserted. After 120 s the loop gives up and the row
            // is recorded anyway, so the thread ends and can be joined.
            while (espera.elapsed() < 120000) {
                q.exec(u"select count(*) from pg_locks where pid = %1 and not granted"_s.arg(sessao));
                if (q.next() && q.value(0).toInt() > 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            q.exec(
                u"insert into mdfe (codmodeloserie, numerodfe, datahoraemissao) values (%1, 4, now())"_s.arg(modelo));
            q.exec(u"commit"_s);
        });
        // Yes is answered only once the other session holds the series, otherwise Excluir could
        // take it first and finish before number 4 exists.
        travado.wait();
        return true;
    });
    cFuncoesModuloMDFe::Excluir(Lista(cod));
    // If the question was never asked no thread was started, and joining an empty one would throw.
    ASSERT_TRUE(outra.joinable());
    outra.join();
    EXPECT_EQ(
        respondedor.Textos(),
        (QStringList{u"Deseja Excluir O Registro Selecionado?"_s, u"Apenas o Último MDF-e Pode Ser Excluído!"_s}));
    EXPECT_EQ(Linhas(u"mdfe"_s, cod), 1);
    EXPECT_EQ(NaLista(), NoBanco());
    EXPECT_EQ(Valor(u"select string_agg(numerodfe::text, ',' order by numerodfe) from mdfe"_s), u"2,3,4"_s);
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'MDFe'"_s), 0);
    EXPECT_EQ(cFuncoesModuloMDFe::ProximoNumeroMDFe(m_modelo), 5);
}

// A manifest whose key the authority may hold is not edited until a query settles it.
TEST_F(ModuloMDFeTest, AlterarRecusaChaveQueASefazPodeTer)
{
    const QString chave = u"35240311222333000181580010000000011000000010"_s;
    // No register is set in this test, so this message is the sign that Alterar accepted the
    // manifest and went on to open it.
    const QString indisponivel = u"Esta função não está disponível nesta instalação."_s;
    struct Caso
    {
        const char *nome;
        // codigoretornoerro goes into the SQL without quotes, so the text null becomes a real
        // null. The other two are quoted, and left empty they are stored as empty text.
        QString status, idmdfe, codigoretornoerro;
        QString mensagem;
    };
    const Caso casos[] = {
        {"autorizado", u"Autorizado"_s, chave, u"null"_s, u"Não é Possível Alterar MDF-e Autorizado"_s},
        {"sem_resposta",
         {},
         chave,
         u"null"_s,
         u"Não é Possível Alterar MDF-e: a transmissão da chave "_s + chave
             + u" ficou sem resposta e a SEFAZ pode já tê-la autorizado.\r\nConsulte o MDF-e (Consultar) ou "
               "transmita-o de novo: se a SEFAZ não tiver a chave, ele poderá ser alterado; se a tiver, a "
               "autorização fica gravada."_s},
        // A denied number is never edited: a new manifest is needed.
        {"denegada",
         {},
         chave,
         u"110"_s,
         u"Não é Possível Alterar MDF-e: o uso da chave "_s + chave
             + u" foi denegado pela SEFAZ (código 110).\r\nEste número de MDF-e não pode ser usado de novo: emita um "
               "novo MDF-e (Novo), com outro número."_s},
        {"desconhecida", {}, chave, u"217"_s, indisponivel},
        {"rejeitada", {}, chave, u"578"_s, indisponivel},
        {"nunca_enviado", {}, {}, u"null"_s, indisponivel},
    };
    int numero = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // No status is passed, so Manifesto adds no status row and the one inserted next is the
        // only one for this manifest.
        const int cod = Manifesto(++numero);
        Empresa().Executa(
            u"insert into xmlmdfe (codmdfe, status, idmdfe, codigoretornoerro) values (%1, '%2', '%3', %4)"_s.arg(cod)
                .arg(c.status, c.idmdfe, c.codigoretornoerro));
        RespondedorTeste respondedor;
        cFuncoesModuloMDFe::Alterar(Lista(cod));
        EXPECT_EQ(respondedor.Textos(), QStringList{c.mensagem});
    }
}

TEST_F(ModuloMDFeTest, FalhaAoApagarUmFilhoNaoMudaNada)
{
    const int cod = Manifesto(1);
    Empresa().Executa(u"insert into ufspercurso (codmdfe, uf) values (%1, 'SP')"_s.arg(cod));
    Empresa().Executa(u"insert into pedagio (codmdfe) values (%1)"_s.arg(cod));
    // The refusal comes from one child table while another child, ufspercurso, can be deleted
    // without trouble. If the deletions were not undone together, the counts below would show a
    // manifest that had lost only part of its rows.
    Empresa().Executa(u"create function recusa_exclusao_pedagio() returns trigger language plpgsql as "
                      u"$$ begin raise exception 'exclusao recusada'; end; $$"_s);
    Empresa().Executa(u"create trigger recusa_pedagio before delete on pedagio for each row "
                      u"execute function recusa_exclusao_pedagio()"_s);
    m_respondedor.Responde({true});
    cFuncoesModuloMDFe::Excluir(Lista(cod));
    // The refusal goes to the error log only: the clerk reads the question and the failure.
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Deseja Excluir O Registro Selecionado?"_s,
                                                   u"Não Foi Possível Excluir o Registro Selecionado!"_s}));
    for (const QString &t : {u"mdfe"_s, u"ufspercurso"_s, u"pedagio"_s})
        EXPECT_EQ(Linhas(t, cod), 1) << t.toStdString();
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'MDFe'"_s), 0);
}

TEST_F(ModuloMDFeTest, TotaisDasNotasEDosCTeNoRegistroENoBanco)
{
    const int cod = Manifesto(1);
    // The first note takes its values from this sale, as its own columns are left empty. The
    // second has no sale and counts with its own 300, 200 and 10.
    const int venda = Inteiro(u"insert into venda (valortotalnf, valortotalproduto, pesobruto) "
                              u"values (1000, 800, 50) returning codvenda"_s);
    Empresa().Executa(u"insert into nfemdfe (codmdfe, codvenda) values (%1, %2)"_s.arg(cod).arg(venda));
    Empresa().Executa(u"insert into nfemdfe (codmdfe, valortotalnf, valormercadoria, pesobruto) "
                      u"values (%1, 300, 200, 10)"_s.arg(cod));
    const int cte = Inteiro(u"insert into cte default values returning codcte"_s);
    // Units are compared without blanks and without regard to case, so ' kg ' and 'KG' add up to
    // 125, while the TON row is left out and not converted.
    Empresa().Executa(u"insert into qtdcargacet (codcte, unidade, quantidade) values "
                      u"(%1, ' kg ', 100), (%1, 'TON', 7), (%1, 'KG', 25)"_s.arg(cte));
    Empresa().Executa(u"insert into ctemdfe (codmdfe, codcte, valortotalnf) values (%1, %2, 500)"_s.arg(cod).arg(cte));
    // A CT-e without a row in kilograms adds nothing to the weight, but it still counts in the
    // quantity and adds its 40 to the value.
    const int semPeso = Inteiro(u"insert into cte default values returning codcte"_s);
    Empresa().Executa(u"insert into qtdcargacet (codcte, unidade, quantidade) values (%1, 'TON', 3)"_s.arg(semPeso));
    Empresa().Executa(u"insert into ctemdfe (codmdfe, codcte, valortotalnf) values (%1, %2, 40)"_s.arg(cod).arg(semPeso));

    struct Caso
    {
        bool pelaNota;
        double valor;
    };
    // The setting chooses which value of the notes is summed: products give 800 + 200, invoice
    // totals give 1000 + 300. The CT-e add the same 540 either way, so the results are 1540 and
    // 1840.
    for (const Caso &c : {Caso{false, 800 + 200 + 500 + 40}, Caso{true, 1000 + 300 + 500 + 40}}) {
        Empresa().Executa(u"update configuracaomdfe set tipovalormercadoriaigualtotalnf = %1"_s.arg(
            c.pelaNota ? u"true"_s : u"false"_s));
        TDMMDFe &dm = cFuncoesModuloMDFe::DM();
        // AtualizaTotalMDFE takes no key and works on the manifest open in TabMDFe, so the table
        // is reopened on the right one in each round.
        dm.TabMDFe.Close();
        dm.TabMDFe.ParamByName(u"codmdfe"_s).SetAsInteger(cod);
        dm.TabMDFe.Open();
        cFuncoesModuloMDFe::AtualizaTotalMDFE();
        EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();
        EXPECT_EQ(dm.TabMDFe.State(), TDataSetState::Edit);
        EXPECT_EQ(dm.TabMDFe.FieldByName(u"qtdnfe"_s).AsInteger(), 2);
        EXPECT_EQ(dm.TabMDFe.FieldByName(u"qtdcte"_s).AsInteger(), 2);
        EXPECT_DOUBLE_EQ(dm.TabMDFe.FieldByName(u"valormercadoria"_s).AsFloat(), c.valor);
        EXPECT_DOUBLE_EQ(dm.TabMDFe.FieldByName(u"pesobruto"_s).AsFloat(), 50 + 10 + 125);
        // The record is still in edit at this point, yet the database already holds the totals:
        // the routine writes them by itself and does not wait for the clerk to save.
        EXPECT_EQ(Valor(u"select qtdnfe || '/' || qtdcte || '/' || valormercadoria || '/' || pesobruto "
                        u"from mdfe where codmdfe = %1"_s.arg(cod)),
                  u"2/2/%1/185"_s.arg(c.valor));
        // Leaves edit before the next round closes the table. The totals already written stay in
        // the database and are calculated again.
        dm.TabMDFe.Cancel();
    }
}

TEST_F(ModuloMDFeTest, CertificadoNoIniPelaChaveDoEmitente)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    qputenv("PANDRIVEL_HOME", pasta.path().toUtf8());
    // Clears the variable even when a fatal assertion leaves the test early, so later tests do not
    // look for their files in a folder that was deleted.
    struct Restaura
    {
        ~Restaura() { qunsetenv("PANDRIVEL_HOME"); }
    } restaura;
    Empresa().Executa(u"insert into emitente (codregime, codcidade, razaosocial, cnpjcpf) "
                      u"select 2, (select min(codcidade) from cidade), 'Alfa', '12.345.678/0001-90'"_s);
    // Closed so that the next use reads the issuer just inserted instead of rows loaded before.
    // The same is done after the update further down.
    DMConexao->TabEmitente.Close();

    // A missing file reads empty; an empty serial is written as its own key.
    EXPECT_EQ(cFuncoesModuloMDFe::LerCertificadoMDFe(), QString());
    QFile arquivo(QDir(pasta.path()).filePath(u"configmdfe.ini"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // Another issuer's entry and an unrelated section are there beforehand, to show that writing
    // replaces one key and not the whole file.
    arquivo.write("[CertificadoMDFe]\r\n11222333000181=ABC\r\n[Outra]\r\nx=1\r\n");
    arquivo.close();
    cFuncoesModuloMDFe::GravarCertificadoMDFe(QString());
    IniFile vazio(arquivo.fileName());
    EXPECT_TRUE(vazio.ValueExists(u"CertificadoMDFe"_s, u"12345678000190"_s));
    cFuncoesModuloMDFe::GravarCertificadoMDFe(u"0A1B2C"_s);

    // The digits key: punctuated and plain CNPJ read the same entry; the other keys stay.
    EXPECT_EQ(cFuncoesModuloMDFe::LerCertificadoMDFe(), u"0A1B2C"_s);
    Empresa().Executa(u"update emitente set cnpjcpf = '12345678000190'"_s);
    DMConexao->TabEmitente.Close();
    EXPECT_EQ(cFuncoesModuloMDFe::LerCertificadoMDFe(), u"0A1B2C"_s);
    IniFile ini(arquivo.fileName());
    EXPECT_EQ(ini.ReadString(u"CertificadoMDFe"_s, u"11222333000181"_s), u"ABC"_s);
    EXPECT_EQ(ini.ReadString(u"Outra"_s, u"x"_s), u"1"_s);
    // The other issuer's key and this one: the second write replaced the empty serial instead of
    // adding an entry.
    EXPECT_EQ(ini.Keys(u"CertificadoMDFe"_s).size(), 2);
}

// After the clerk's answer the routine checks under the manifest's lock and gives it back to the
// engine, which takes it again: a renumbering landed in between stops the engine under its own
// lock, telling what changed, and nothing is sent.
TEST_F(ModuloMDFeTest, MotorComparaARevisaoSobASuaPropriaTrava)
{
    const int cod = Manifesto(7, u"Autorizado"_s);
    // The first round, without a renumbering, is the control: the cancellation fails there too, so
    // only the message tells the two apart.
    for (const bool renumerado : {false, true}) {
        SCOPED_TRACE(renumerado);
        Empresa().Executa(u"update mdfe set numerodfe = 7 where codmdfe = %1"_s.arg(cod));
        const std::optional<cFuncoesModuloMDFe::TManifestoLido> antes = cFuncoesModuloMDFe::LeManifesto(cod);
        ASSERT_TRUE(antes);
        QString mensagem;
        // Starts as true so that the check below also fails if the action never ran.
        bool cancelou = true;
        const bool agiu = cFuncoesModuloMDFe::AgeAposResposta(
            nullptr, *antes,
            {u"cancelar"_s,
             {},
             [&] {
                 // Runs inside the action, after AgeAposResposta has compared the manifest with
                 // `antes`, so this change can no longer be caught by that first check.
                 if (renumerado)
                     Empresa().Executa(u"update mdfe set numerodfe = 8 where codmdfe = %1"_s.arg(cod));
                 TqxMDFe motor(0, false);
                 // The engine is given the key and not `antes`, yet it must name number 7, which
                 // the row no longer holds by then.
                 cancelou = motor.Cancelar(cod, u"Justificativa do cancelamento"_s, mensagem);
             },
             true});
        // True in both rounds: it says that the action was carried out, not that the cancellation
        // worked, which is what `cancelou` tells.
        EXPECT_TRUE(agiu);
        EXPECT_FALSE(cancelou);
        const QString mudou = u"Outra estação alterou o MDF-e nº 7, série 001 enquanto a resposta era dada: agora ele "
                              u"é o MDF-e nº 8, série 001, Autorizado. Nada foi feito; confira-o e tente de novo."_s;
        if (renumerado) {
            EXPECT_EQ(mensagem, mudou);
        } else {
            EXPECT_NE(mensagem, mudou);
            EXPECT_FALSE(mensagem.startsWith(u"Outra estação alterou"_s)) << mensagem.toStdString();
        }
    }
}

// A manifest with two status rows is judged by the same one everywhere: the list, the routine
// and the engine read its first by key, as the database's guard does.
TEST_F(ModuloMDFeTest, UmSoRegistroDeSituacaoParaTodosOsLeitores)
{
    // The three rows carry different statuses, so a reader that took a later one would show
    // itself: the newest would give an empty status and the middle one Autorizado.
    const int cod = Manifesto(3, u"Encerrado"_s);
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, 'Autorizado')"_s.arg(cod));
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, '')"_s.arg(cod));
    const DataSet &lista = *Lista(cod)->GetDataSet();
    EXPECT_EQ(lista.FieldByName(u"status"_s).AsString(), u"Encerrado"_s);
    EXPECT_EQ(cFuncoesModuloMDFe::LeManifesto(cod)->Status(), u"Encerrado"_s);
    EXPECT_EQ(ControllerMdfeXml::Obter(cod)->Status, u"Encerrado"_s);
    // The rule inside the database must agree with the readers above: judged by Encerrado, the
    // manifest may not be edited.
    EXPECT_EQ(Valor(u"select programa_mdfe.mdfe_editavel(%1)"_s.arg(cod)), u"false"_s);
}
} // namespace
