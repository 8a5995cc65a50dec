// The program's report previews as a reader meets them, each reached by its own print routine.
#include "../../reports/db/RelatorioTeste.h"

#include "PreviaAberta.h"
#include "TestSupport.h"
#include "TestePdf.h"

#include "impressao/ROZaZEDoDAMDFeRLClass.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "uComportamentoTelas.h"
#include "uSaidaRelatorioQt.h"

#include <QDir>

#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// The company of the report tests with the program's preview in place of the saved outputs, and
// an authorised road manifest with its cancellation in the print component.
class PreviasLegiveis : public TesteRelatorio
{
protected:
    void SetUp() override
    {
        TesteRelatorio::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstalaComportamentoTelas();
        InstalaSaidaRelatorioQt();
        m_componente = TREZaVOv::Novo<TROZaZEDo>();
        ASSERT_TRUE(
            m_componente->Manifestos().LoadFromFile(PastaTestes() + u"/mdfe/data/damdfe/rodo-autorizado.xml"_s));
        TInfEventoCollectionItem &e = m_componente->EventoMDFe().Evento().New();
        e.InfEvento.tpEvento = teCancelamento;
        e.InfEvento.chMDFe = m_componente->Manifestos().Items(0).NumID();
        e.InfEvento.nSeqEvento = 1;
        e.InfEvento.dhEvento = TDateTime::Encode(2025, 3, 6, 17, 45, 10);
        e.InfEvento.detEvento.nProt = u"935250000012345"_s;
        e.InfEvento.detEvento.xJust = u"Erro na digitação do peso"_s;
        e.RetInfEvento.cStat = 135;
        e.RetInfEvento.xMotivo = u"Evento registrado e vinculado a MDF-e"_s;
        m_damdfe.SetROZaZEDo(m_componente.get());
        m_damdfe.MostraPreview = true;
        m_damdfe.MostraStatus = false;
    }
    void TearDown() override
    {
        RegistraPoliticaSaidaRelatorio({});
        TesteRelatorio::TearDown();
    }

    // A user report of the cities of Acre (its filter's default), printed landscape.
    void ImprimeRelatorioDoUsuario()
    {
        const int codigo =
            Numero(u"insert into relatorio (nomerelatorio, modulo, orientacao, tamanhofonte, zebrado) "
                   "values ('Cidades do Acre', 'Cidade', 'Paisagem', 12, true) returning codrelatorio"_s);
        Empresa().Executa(
            u"insert into relatoriocampo (codrelatorio, campo, caption, posicao, visivel, largura, "
            "totalizar, tipocampo, alinhamento, formula, formato) values "
            "(%1, 'nomecidade', 'Cidade', 0, true, 300, false, 'TStringField', 'Esquerda', '', 'Nenhuma'), "
            "(%1, 'uf', 'UF', 1, true, 40, false, 'TStringField', 'Centralizado', '', 'Nenhuma')"_s.arg(codigo));
        Empresa().Executa(u"insert into relatoriofiltro (codrelatorio, filtro, campo, caption, valorpadrao, tipocampo) "
                          "values (%1, 'Igual', 'uf', 'UF', 'AC', 'TStringField')"_s.arg(codigo));
        RespostaModalRelatorio filtro(u"FFiltroRelatorio"_s, [](QWidget &janela) {
            janela.findChild<QPushButton *>(u"BtnConfirmar"_s)->click();
        });
        ModuloRelatorio::ImprimirRelatorio(codigo, m_grid.get());
        EXPECT_TRUE(filtro.Atendeu());
    }

    // Pesquisar > Imprimir of the city list, portrait.
    void ImprimeGrade()
    {
        RespostaModalRelatorio orientacao(u"FSelecionaOrientacao"_s, [](QWidget &janela) {
            janela.findChild<QPushButton *>(u"BtnRetrato"_s)->click();
        });
        ModuloRelatorio::ImprimirGrid(m_grid.get(), u"Cidade"_s, QString(), QString());
        EXPECT_TRUE(orientacao.Atendeu());
    }

    std::unique_ptr<TROZaZEDo> m_componente;
    TROZaZEDoDAMDFeRL m_damdfe;
};

// Every preview opened 109 pixels tall, its page drawn at 6 % in a band of 60 pixels: none
// could be read without maximising it. One opened again opens as it first did.
TEST_F(PreviasLegiveis, AbremComAPaginaLegivelEAcoesAoAlcance)
{
    struct Caso
    {
        const char *nome;
        std::function<void()> imprime;
        QString textoNoPdf;
    };
    const Caso casos[] = {
        {"damdfe", [this] { m_damdfe.ImprimirDAMDFe(); }, u"DAMDFE"_s},
        {"evento", [this] { m_damdfe.ImprimirEVENTO(); }, u"Erro na digitação do peso"_s},
        {"relatorio", [this] { ImprimeRelatorioDoUsuario(); }, u"Cidades do Acre"_s},
        {"grade", [this] { ImprimeGrade(); }, u"Relatório de Cidade"_s},
        {"damdfeDeNovo", [this] { m_damdfe.ImprimirDAMDFe(); }, u"DAMDFE"_s},
    };
    std::map<QString, QRect> janelas;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = QDir(PastaBaseTeste()).filePath(u"%1.pdf"_s.arg(QLatin1StringView(c.nome)));
        m_respondedor.RespondeArquivo(arquivo);
        const TPreviaVista vista = VePrevia(c.imprime);
        ASSERT_TRUE(vista.aberta) << m_respondedor.Textos().join(u" | "_s).toStdString();
        ConferePreviaLegivel(vista);
        ASSERT_TRUE(vista.salvou);
        EXPECT_TRUE(TextoPdf(arquivo).contains(c.textoNoPdf));
        janelas[QString::fromLatin1(c.nome)] = vista.comMoldura;
    }
    // Opened again, where and as large as it first opened.
    EXPECT_EQ(janelas[u"damdfeDeNovo"_s], janelas[u"damdfe"_s]);
}

} // namespace
