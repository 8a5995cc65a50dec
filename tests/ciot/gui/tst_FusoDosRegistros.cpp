/*
 * Checks that the times stored with a manifest, its CIOTs and the CIOT configuration follow the
 * company's wall clock, whatever zone the process runs in. The fixture sets the process zone,
 * moves the company to a city of the tested state and reopens its settings. The test then writes
 * the records between two readings of the company's clock, and one query collects the stored times
 * to compare with those readings.
 */
#include "../DadosViagemTeste.h"
#include "CiotTelas.h"
#include "PeloDisplay.h"
#include "TestSupport.h"

#include "screens/uConfigCiot.h"
#include "screens/uInformarCiotExterno.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/dbDMCIOT.h"

#include "cFuncoesModuloMDFe.h"
#include "dbDMListaBancos.h"
#include "util/FusoHorario.h"
#include "util/Relogio.h"

#include <QTimeZone>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct TCasoFusoRegistros
{
    // Used as the test name's suffix, so it may hold only letters, digits and underscores.
    const char *nome;
    const char *zonaDoProcesso;
    int municipioEmitente; // an IBGE code of the company's state
    const char *zonaEmitente;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
void PrintTo(const TCasoFusoRegistros &c, std::ostream *os)
{
    *os << c.nome;
}

// A company logged in on a machine whose zone is not its state's: a new manifest, a CIOT
// generated for it and an external one informed through its screen.
class FusoDosRegistros : public CiotTelasTeste, public ::testing::WithParamInterface<TCasoFusoRegistros>
{
protected:
    void SetUp() override
    {
        // Set before the base fixture starts and released last in TearDown, so that set-up, test
        // and clean-up all run in this zone.
        m_zona.emplace(GetParam().zonaDoProcesso);
        DefinirFusoHorario({});
        DefineRelogio({});
        CiotTelasTeste::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that call, so it has to be checked
        // here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The final query reads the whole ciot table, so it must hold only rows written by this
        // test.
        Executa(u"DELETE FROM ciot"_s);
        // The city has to change before the settings are reopened below, or they would be read
        // with the old state.
        Executa(u"UPDATE emitente SET codcidade = %1"_s.arg(Cidade(GetParam().municipioEmitente)));
        // What the login does once the company is chosen.
        ReabreConfiguracaoEmitente();
        TmCIOT::CriarDM();
        cFuncoesModuloMDFe::RegistraCadastro([](DataSource *) {});
    }
    void TearDown() override
    {
        cFuncoesModuloMDFe::RegistraCadastro({});
        cFuncoesModuloMDFe::LiberaDM();
        delete DMCIOT;
        DefinirUFDoEmitente({});
        CiotTelasTeste::TearDown();
        m_zona.reset();
    }

    // The company's wall clock now, as a UTC value with its fields.
    QDateTime RelogioDoEmitente() const
    {
        // At 15:00 UTC a company in Sao Paulo (UTC-3) gives 12:00, which is then relabelled as
        // UTC. Values marked this way compare by their fields alone, with no conversion through
        // the process zone.
        const QDateTime agora = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(GetParam().zonaEmitente));
        return QDateTime(agora.date(), agora.time(), Qt::UTC);
    }

    std::optional<ZonaDoProcesso> m_zona;
};

TEST_P(FusoDosRegistros, CadaHoraGravadaNoRelogioDoEmitente)
{
    const QDateTime inicio = RelogioDoEmitente();

    const int codmdfe = cFuncoesModuloMDFe::Novo(nullptr, m_k.codmodeloserie);
    ASSERT_GT(codmdfe, 0) << m_respondedor.Textos().join(u'|').toStdString();

    {
        TFInformarCiotExterno tela;
        // Both CIOTs are made for the fixture's manifest, m_k.codmdfe; the new codmdfe is read
        // back only for its emission time.
        tela.SetDocumento(u"MDFe"_s, m_k.codmdfe);
        tela.show();
        // The screen's default generation time is the company's clock, to the minute.
        const QDateTime sugerida = QDateTime::fromString(tela.edtDataGeracao->text(), u"dd/MM/yyyy HH:mm"_s);
        // The field drops the seconds, so a gap of up to 59 s is normal, while a zone one hour off
        // gives about 3600 s.
        EXPECT_LE(std::abs(QDateTime(sugerida.date(), sugerida.time(), Qt::UTC).secsTo(inicio)), 60)
            << tela.edtDataGeracao->text().toStdString();
        tela.edtNumero->setText(u"210987654321"_s);
        tela.edtCnpjCpf->setText(u"12345678909"_s);
        tela.btnConfirmarClick();
        ASSERT_EQ(tela.result(), QDialog::Accepted) << m_respondedor.Textos().join(u'|').toStdString();
    }

    // The provider's reply is static, so it is filled before Gerar asks for it.
    TProvedorRoteiroCiot::s_resposta.Sucesso = true;
    TProvedorRoteiroCiot::s_resposta.Numero = u"123456789012"_s;
    TProvedorRoteiroCiot::s_resposta.Protocolo = u"PROT-1"_s;
    TProvedorRoteiroCiot::s_resposta.Mensagem = u"gerado"_s;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(DadosViagemTeste(m_k.codmdfe, m_k.codcidadeCarrega, m_k.codcidadeDescarga, u"11222333000181"_s), r))
            << r.Mensagem.toStdString();
    }
    {
        TFConfigCiot tela;
        tela.show();
        CliquePelaJanela(*tela.btnConfirmar);
        ASSERT_EQ(tela.result(), QDialog::Accepted) << m_respondedor.Textos().join(u'|').toStdString();
    }
    const QDateTime fim = RelogioDoEmitente();

    // Every time a row holds, the server's defaults among them.
    const QString horas =
        Valor(u"SELECT string_agg(concat_ws(' ', quem, to_char(quando, 'YYYY-MM-DD\"T\"HH24:MI:SS')), '|' ORDER BY "
              u"quem) FROM (SELECT 'ciot ' || CASE rota_usada WHEN 'Externo' THEN 'externo' ELSE 'gerado' END || ' ' || coluna AS quem, quando FROM ciot CROSS JOIN LATERAL"
              u" (VALUES ('data_geracao', data_geracao), ('dataalteracao', dataalteracao), ('datacadastro', "
              u"datacadastro), ('data_declaracao', data_declaracao)) AS t(coluna, quando) WHERE quando IS NOT NULL "
              u"UNION ALL SELECT 'mdfe datahoraemissao', datahoraemissao FROM mdfe WHERE codmdfe = %1 "
              u"UNION ALL SELECT 'ciot_configuracao dataalteracao', dataalteracao FROM ciot_configuracao) AS horas"_s.arg(
                  codmdfe));
    // Each entry is a label followed by its time. The times travel as text, so no date conversion
    // on the client can shift them.
    const QStringList linhas = horas.split(u'|');
    // The query drops null times, so a column left unfilled would pass the range check unnoticed;
    // this list makes these ones mandatory. Other columns are checked only when they hold a value.
    for (const QString &esperada : {u"ciot externo data_geracao"_s, u"ciot externo datacadastro"_s,
                                    u"ciot gerado data_geracao"_s, u"ciot gerado dataalteracao"_s,
                                    u"ciot gerado datacadastro"_s, u"mdfe datahoraemissao"_s,
                                    u"ciot_configuracao dataalteracao"_s})
        EXPECT_TRUE(std::any_of(linhas.cbegin(), linhas.cend(), [&](const QString &l) { return l.startsWith(esperada); }))
            << esperada.toStdString() << " em " << horas.toStdString();
    for (const QString &linha : linhas) {
        // Labels have two or three words, but the time has no space in it and comes last, so the
        // last section is the time.
        const QDateTime quando = QDateTime::fromString(linha.section(u' ', -1), Qt::ISODate);
        // Marked as UTC like inicio and fim. The slack of 60 s before and 1 s after stays far
        // below one hour, the smallest zone difference among the cases.
        const QDateTime comoUtc(quando.date(), quando.time(), Qt::UTC);
        // The external time is typed to the minute.
        EXPECT_TRUE(comoUtc >= inicio.addSecs(-60) && comoUtc <= fim.addSecs(1))
            << linha.toStdString() << " fora de " << inicio.toString(Qt::ISODate).toStdString() << " .. "
            << fim.toString(Qt::ISODate).toStdString();
    }
}

// The process clock runs three hours ahead of the company's, one hour behind it and one hour
// ahead, so a time taken from the process zone falls outside the range on either side.
INSTANTIATE_TEST_SUITE_P(
    Zonas, FusoDosRegistros,
    ::testing::Values(TCasoFusoRegistros{"processo_UTC_empresa_SP", "UTC", 3550308, "America/Sao_Paulo"},
                      TCasoFusoRegistros{"processo_Manaus_empresa_SP", "America/Manaus", 3550308, "America/Sao_Paulo"},
                      TCasoFusoRegistros{"processo_SaoPaulo_empresa_AM", "America/Sao_Paulo", 1302603,
                                         "America/Manaus"}),
    [](const ::testing::TestParamInfo<TCasoFusoRegistros> &info) { return std::string(info.param.nome); });

} // namespace
