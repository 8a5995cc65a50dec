/*
 * Drives "Adicionar condutor" on the manifest list and checks the sequence number of the event
 * sent, the message shown and the rows and counters left in the database. A manifest is created by
 * "Novo", filled from the fixture's and authorised before the list opens on it. The driver search
 * is a modal window, so its answer is queued before the action is triggered. The counters stored
 * by "Novo" must survive the filling, since the numbers of the first events depend on them.
 */
#include "../../mdfe/net/MotorMDFeFixture.h"
#include "ListaMDFeAberta.h"

#include "UListaMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uMotorMDFe.h"

#include "MotorProgramaTeste.h"
#include "RespondedorTeste.h"

#include "uPesquisaPadrao.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Confirms the row of codcondutor on the driver search once it shows.
void EscolheCondutorNaPesquisa(int codcondutor, int tentativas = 200)
{
    // The timer fires inside the modal window's own event loop, while the code that opened it is
    // still waiting. Until the search shows, the check is queued again with one try less: 200
    // retries after the first check, 5 ms apart, make about one second.
    QTimer::singleShot(5, qApp, [=] {
        auto *pesquisa = qobject_cast<TFPesquisaPadrao *>(QApplication::activeModalWidget());
        if (!pesquisa || pesquisa->objectName() != u"FPesquisaCondutorMDFE"_s) {
            if (tentativas > 0)
                EscolheCondutorNaPesquisa(codcondutor, tentativas - 1);
            return;
        }
        EXPECT_TRUE(pesquisa->DSPesquisa()->GetDataSet()->Locate(u"codcondutor"_s, codcondutor));
        pesquisa->BtnConfirmaClick();
    });
}

// A manifest made by the list's "Novo", its counters as the register left them, authorised and
// then given drivers through the list's "Adicionar condutor", against the fake authority.
class InclusaoCondutorListaMDFe : public MotorMDFeTeste
{
protected:
    InclusaoCondutorListaMDFe() : MotorMDFeTeste(true) { }

    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp returns from that method but not from this
        // one, so it has to be asked for here.
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UsaMotorProgramaTeste(lista);
    }
    void TearDown() override
    {
        // The window goes first because it works on the datasets of the module that LiberaDM
        // releases.
        m_tela.reset();
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::RegistraCadastro({});
        cFuncoesModuloMDFe::LiberaDM();
        MotorMDFeTeste::TearDown();
    }

    // "Novo" on the list of the fixture's model and series, then what the register's user types:
    // the fixture's manifest and its rows, but not the event counters nor the number.
    int NovoPreenchidoPelaLista()
    {
        cFuncoesModuloMDFe::RegistraCadastro([](DataSource *) {});
        DataSet &q = cFuncoesModuloMDFe::DM().QListaMDFe;
        q.Close();
        q.ParamByName(u"codmodeloserie"_s).SetAsString(QString::number(k.codmodeloserie));
        q.ParamByName(u"dataini"_s).SetAsString(u"2000-01-01 00:00:00"_s);
        q.ParamByName(u"datafim"_s).SetAsString(u"2100-12-31 23:59:59"_s);
        q.ParamByName(u"statusfiltro"_s).SetAsString(u"Todos"_s);
        q.Open();
        const int cod = cFuncoesModuloMDFe::Novo(&cFuncoesModuloMDFe::DM().DSListaMDFe, k.codmodeloserie);
        // Without a new row nothing is moved, and the caller reports the texts shown.
        if (cod <= 0)
            return cod;
        // The two counters are left out along with the key, number, emission time and series.
        // Copying them would put the fixture's values over those that "Novo" stored, and the test
        // would no longer see them.
        const QString colunas =
            Valor(u"SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns WHERE"
                  " table_schema = current_schema() AND table_name = 'mdfe' AND column_name NOT IN ('codmdfe',"
                  " 'numerodfe', 'datahoraemissao', 'codmodeloserie', 'nsequenciaenvento', 'nsequenciainclusaodfe')"_s);
        Executa(u"UPDATE mdfe SET (%1) = (SELECT %1 FROM mdfe WHERE codmdfe = %2) WHERE codmdfe = %3"_s.arg(colunas)
                    .arg(k.codmdfe)
                    .arg(cod));
        // xmlmdfe is left out too, so the fixture's access key and status stay with its own
        // manifest.
        const QStringList filhas =
            Valor(u"SELECT string_agg(c.table_name, ',') FROM information_schema.columns c JOIN"
                  " information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name"
                  " WHERE c.table_schema = current_schema() AND c.column_name = 'codmdfe' AND c.table_name NOT IN"
                  " ('mdfe', 'xmlmdfe') AND t.table_type = 'BASE TABLE'"_s)
                .split(u',');
        // The rows are moved, not copied, and the fixture's driver goes with them; the test later
        // counts on that driver being in the new manifest.
        for (const QString &tabela : filhas)
            Executa(u"UPDATE %1 SET codmdfe = %2 WHERE codmdfe = %3"_s.arg(tabela).arg(cod).arg(k.codmdfe));
        return cod;
    }

    TFListaMDFe &Lista(int cod) { return AbreListaMDFe(m_tela, k.codmodeloserie, cod); }

    // "Adicionar condutor" with that driver chosen; the message shown.
    QString AdicionaCondutor(TFListaMDFe &tela, int codcondutor)
    {
        // Queued before the trigger, which does not return until the modal search has closed.
        EscolheCondutorNaPesquisa(codcondutor);
        // The count tells a new message from an old one: if the action shows nothing, the result
        // is empty instead of the previous text.
        const int antes = int(m_respondedor.Textos().size());
        tela.AdicionarCondutor1->trigger();
        return m_respondedor.Textos().size() > antes ? SemCabecalhoDoManifesto(m_respondedor.Textos().last())
                                                     : QString();
    }

    // Needs at least one event already sent, since last() may not be called on an empty list.
    QString UltimoEventoEnviado() const { return QString::fromUtf8(Pedidos(u"MDFeRecepcaoEvento"_s).last().Xml); }

    RespondedorTeste m_respondedor;
    std::unique_ptr<TFListaMDFe> m_tela;
};

} // namespace

// A new manifest stored 1 as its driver counter, so its first driver inclusion went as 2 and the
// authority refused it on every try. Now: a driver and a DF-e, each first as 1; the same driver,
// or the document's own, is refused before sending and keeps one driver row.
TEST_F(InclusaoCondutorListaMDFe, NovoManifestoIncluiComoPrimeiros)
{
    const int cod = NovoPreenchidoPelaLista();
    ASSERT_GT(cod, 0) << m_respondedor.Textos().join(u'|').toStdString();
    const auto sequencias = [&] {
        return Valor(
            u"SELECT nsequenciaenvento || '/' || nsequenciainclusaodfe FROM mdfe WHERE codmdfe = %1"_s.arg(cod));
    };
    // The counters hold the last number used, so 0 makes the first event go as 1.
    EXPECT_EQ(sequencias(), u"0/0"_s);
    Executa(u"UPDATE mdfe SET indcarregaposterior = 1 WHERE codmdfe = %1"_s.arg(cod));
    QString msg;
    ASSERT_TRUE(CriaMotorMDFe(false)->Transmitir(cod, msg, false)) << msg.toStdString();

    const int maria = Valor(u"INSERT INTO condutormdfe (nomecondutor, cpfcondutor, tipo_vinculo) VALUES ('MARIA DE"
                            " SOUZA', '529.982.247-25', 'CLT') RETURNING codcondutor"_s)
                          .toInt();
    const auto linhas = [&](int codcondutor) {
        return Valor(
            u"SELECT count(*) FROM condutornomdfe WHERE codmdfe = %1 AND codcondutor = %2"_s.arg(cod).arg(codcondutor));
    };
    TFListaMDFe &tela = Lista(cod);
    EXPECT_EQ(AdicionaCondutor(tela, maria), u"Evento registrado e vinculado a MDF-e"_s);
    // AdicionaCondutor strips the heading, so the whole text is checked here, with the driver and
    // the manifest it names.
    EXPECT_EQ(
        m_respondedor.Textos().last(),
        u"Inclusão do condutor MARIA DE SOUZA no MDF-e nº 2, série 01:\r\nEvento registrado e vinculado a MDF-e"_s);
    EXPECT_TRUE(UltimoEventoEnviado().contains(u"<nSeqEvento>1</nSeqEvento>"_s));
    EXPECT_EQ(linhas(maria), u"1"_s);

    ASSERT_TRUE(Motor()->IncluirDFe(cod, 3550308, 3304557, u"SAO PAULO"_s, u"RIO DE JANEIRO"_s,
                                    {u"35240311222333000181550010000005551000005550"_s}, msg))
        << msg.toStdString();
    // The event type is checked first because the driver's event also had sequence 1 and would
    // satisfy the next line by itself.
    EXPECT_TRUE(UltimoEventoEnviado().contains(u"<tpEvento>110115</tpEvento>"_s));
    EXPECT_TRUE(UltimoEventoEnviado().contains(u"<nSeqEvento>1</nSeqEvento>"_s));
    // Driver and DF-e are counted apart: each went from 0 to 1. With one shared counter the DF-e
    // would have gone as 2.
    EXPECT_EQ(sequencias(), u"1/1"_s);

    const auto eventos = Pedidos(u"MDFeRecepcaoEvento"_s).size();
    const QString soAConsulta = u" Só a consulta da situação da chave %1 foi enviada à SEFAZ; o pedido de inclusão de "
                                "condutor não foi enviado."_s.arg(
                                    Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(cod)));
    // Maria was added by an event and José came with the manifest's own rows, so both origins of a
    // driver are covered. The CPF stored as 529.982.247-25 is shown with digits alone.
    EXPECT_EQ(AdicionaCondutor(tela, maria),
              u"O condutor MARIA DE SOUZA (CPF 52998224725) já está incluído neste MDF-e."_s + soAConsulta);
    EXPECT_EQ(AdicionaCondutor(tela, k.codcondutor),
              u"O condutor JOSE DA SILVA (CPF 12345678909) já está incluído neste MDF-e."_s + soAConsulta);
    // The situation query is not an event, so the unchanged count shows that neither repeat sent
    // an inclusion.
    EXPECT_EQ(Pedidos(u"MDFeRecepcaoEvento"_s).size(), eventos);
    EXPECT_EQ(linhas(maria), u"1"_s);
    EXPECT_EQ(linhas(k.codcondutor), u"1"_s);
    // A refused repeat uses up no number; the next driver would still go as 2.
    EXPECT_EQ(sequencias(), u"1/1"_s);
}
