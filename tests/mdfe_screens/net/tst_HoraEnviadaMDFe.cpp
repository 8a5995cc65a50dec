/*
 * Checks that the emission and closure times sent to the authority carry the offset of the
 * issuer's state and the present instant, even when the machine runs in another zone. SetUp
 * prepares the connection with the case's machine zone and puts the program's engine against a
 * fake authority. The test then moves the issuer to the case's state, creates a manifest through
 * "Novo", fills it from the fixture's, transmits it and closes it. The times are read back from
 * the XML the fake authority recorded, not from the database.
 */
#include "../../mdfe/net/MotorMDFeFixture.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uMotorMDFe.h"

#include "ManifestoRodoviarioBanco.h"
#include "MotorProgramaTeste.h"
#include "RespondedorTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include "documento/ROZaZEDo.Conversao.h"
#include "util/FusoHorario.h"

#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct THoraEnviadaCaso
{
    const char *zonaMaquina;
    const char *uf;
    int municipioEmitente; // an IBGE code of the issuer's state
    const char *offset;    // the state's offset (none of them keeps summer time)
};

// GoogleTest finds this by its name and argument type when it prints a parameter, so a failing
// case reads "MS em UTC" instead of a dump of the struct's bytes.
void PrintTo(const THoraEnviadaCaso &c, std::ostream *os)
{
    *os << c.uf << " em " << c.zonaMaquina;
}

// A manifest made by the list's "Novo" and closed through the program's engine, against the
// fake authority, on a machine whose zone is not the issuer's.
class HoraEnviadaMDFe : public ConexaoMotorMDFeTeste, public ::testing::WithParamInterface<THoraEnviadaCaso>
{
protected:
    void SetUp() override
    {
        // On false the rest is skipped and m_sefaz stays null; GoogleTest still runs TearDown,
        // where resetting a null pointer does nothing.
        if (!PreparaConexao(GetParam().zonaMaquina))
            return;
        m_sefaz = std::make_unique<TSefazMDFeFalsa>();
        GravaManifestoParaEnvio();
        const QString base = PastaBaseTeste();
        Executa(u"UPDATE configuracaomdfe SET caminhoxml = '%1/xml'"_s.arg(base));
        UsaMotorProgramaTeste(m_sefaz->PreparaPastaBase(base));
    }
    void TearDown() override
    {
        // The factory and the register callback are set outside this object and would outlive the
        // test, so empty ones replace them before the fake authority goes.
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::RegistraCadastro({});
        cFuncoesModuloMDFe::LiberaDM();
        m_sefaz.reset();
        ConexaoMotorMDFeTeste::TearDown();
    }

    // "Novo" on the list of the fixture's model and series; the register opens on the new row.
    int NovoPelaLista()
    {
        int aberto = 0;
        // Stands in for the register window: it notes which row TabMDFe is on when the register is
        // asked to open. If it is not called, `aberto` stays 0 and the comparison with Novo's code
        // fails.
        cFuncoesModuloMDFe::RegistraCadastro(
            [&](DataSource *) { aberto = cFuncoesModuloMDFe::DM().TabMDFe.FieldByName(u"codmdfe"_s).AsInteger(); });
        DataSet &q = cFuncoesModuloMDFe::DM().QListaMDFe;
        q.Close();
        q.ParamByName(u"codmodeloserie"_s).SetAsString(QString::number(k.codmodeloserie));
        q.ParamByName(u"dataini"_s).SetAsString(u"2000-01-01 00:00:00"_s);
        q.ParamByName(u"datafim"_s).SetAsString(u"2100-12-31 23:59:59"_s);
        q.ParamByName(u"statusfiltro"_s).SetAsString(u"Todos"_s);
        q.Open();
        const int cod = cFuncoesModuloMDFe::Novo(&cFuncoesModuloMDFe::DM().DSListaMDFe, k.codmodeloserie);
        EXPECT_EQ(aberto, cod);
        return cod;
    }

    // What the register's user types: the fixture's manifest, its rows moved onto the new one,
    // which keeps its number and emission time.
    void PreencheComoOManifestoGravado(int cod)
    {
        // The column list comes from the catalogue, so a column added to mdfe is copied without
        // touching this test. The same list goes into both places of %1: "a,b" gives SET (a,b) =
        // (SELECT a,b ...), which keeps the pairs aligned.
        const QString colunas =
            Valor(u"SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns WHERE"
                  " table_schema = current_schema() AND table_name = 'mdfe' AND column_name NOT IN ('codmdfe',"
                  " 'numerodfe', 'datahoraemissao', 'codmodeloserie')"_s);
        Executa(u"UPDATE mdfe SET (%1) = (SELECT %1 FROM mdfe WHERE codmdfe = %2) WHERE codmdfe = %3"_s.arg(colunas)
                    .arg(k.codmdfe)
                    .arg(cod));
        // Restricted to base tables because the catalogue also lists the columns of views.
        const QStringList filhas =
            Valor(u"SELECT string_agg(c.table_name, ',') FROM information_schema.columns c JOIN"
                  " information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name"
                  " WHERE c.table_schema = current_schema() AND c.column_name = 'codmdfe' AND c.table_name <> 'mdfe'"
                  " AND t.table_type = 'BASE TABLE'"_s)
                .split(u',');
        for (const QString &tabela : filhas)
            Executa(u"UPDATE %1 SET codmdfe = %2 WHERE codmdfe = %3"_s.arg(tabela).arg(cod).arg(k.codmdfe));
    }

    // The element's text in the first request of the service, read with its offset.
    QDateTime MomentoEnviado(const QString &servico, const QString &elemento)
    {
        // The loop returns at the first request of the service. An element that is missing gives
        // an empty text, which fails the offset check and parses to an invalid time, where the
        // caller stops.
        for (const TRequisicaoSefaz &r : m_sefaz->Requisicoes()) {
            if (r.Servico != servico)
                continue;
            const QRegularExpression re(u"<%1>([^<]*)</%1>"_s.arg(elemento));
            const QString texto = re.match(QString::fromUtf8(r.Xml)).captured(1);
            EXPECT_TRUE(texto.endsWith(QString::fromLatin1(GetParam().offset))) << texto.toStdString();
            return QDateTime::fromString(texto, Qt::ISODateWithMs);
        }
        ADD_FAILURE() << "nenhum pedido " << servico.toStdString();
        return {};
    }

    std::unique_ptr<TSefazMDFeFalsa> m_sefaz;
    RespondedorTeste m_respondedor;
};

TEST_P(HoraEnviadaMDFe, EmissaoEEncerramentoLevamOAgoraDoEstado)
{
    const THoraEnviadaCaso &caso = GetParam();
    // Both the issuer's city and the configured state change before Novo, so the row is created
    // and sent under the case's state.
    Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(Cidade(caso.municipioEmitente)));
    Executa(u"UPDATE configuracaomdfe SET ufambiente = '%1'"_s.arg(QString::fromLatin1(caso.uf)));

    const int cod = NovoPelaLista();
    ASSERT_GT(cod, 0) << m_respondedor.Textos().join(u'|').toStdString();
    PreencheComoOManifestoGravado(cod);

    QString msg;
    ASSERT_TRUE(CriaMotorMDFe(false)->Transmitir(cod, msg, false)) << msg.toStdString();
    // The closure date the list's dialog offers.
    const QDateTime encerramento = AgoraNaUF(cFuncoesModuloMDFe::UFEmitente()).ToDateTime();
    ASSERT_TRUE(CriaMotorMDFe(false)->Encerrar(cod, encerramento, msg)) << msg.toStdString();

    // Instants are compared, so the offset alone cannot pass. A UTC clock reading of 09:00 sent as
    // 09:00-04:00 means 13:00 UTC, 14400 seconds away, far beyond the 60 allowed for the run.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    for (const auto &[servico, elemento] :
         {std::pair{u"MDFeRecepcaoSinc"_s, u"dhEmi"_s}, std::pair{u"MDFeRecepcaoEvento"_s, u"dhEvento"_s}}) {
        const QDateTime enviado = MomentoEnviado(servico, elemento);
        ASSERT_TRUE(enviado.isValid()) << elemento.toStdString();
        EXPECT_LT(qAbs(enviado.secsTo(agora)), 60)
            << elemento.toStdString() << " " << enviado.toUTC().toString(Qt::ISODate).toStdString();
    }
}

// The machine and the state differ by at least one hour in these cases (São Paulo at -03:00
// against MS at -04:00), so using the machine's zone by mistake exceeds the 60 second tolerance.
INSTANTIATE_TEST_SUITE_P(Estados, HoraEnviadaMDFe,
                         ::testing::Values(THoraEnviadaCaso{"UTC", "MS", 5002704, "-04:00"},
                                           THoraEnviadaCaso{"America/Sao_Paulo", "MS", 5002704, "-04:00"},
                                           THoraEnviadaCaso{"UTC", "AM", 1302603, "-04:00"},
                                           THoraEnviadaCaso{"America/Sao_Paulo", "AC", 1200401, "-05:00"}));

} // namespace
