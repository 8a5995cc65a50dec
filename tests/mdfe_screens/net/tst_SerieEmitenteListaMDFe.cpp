#include "../../mdfe/net/MotorMDFeFixture.h"
#include "ListaMDFeAberta.h"

#include "UListaMDFe.h"
#include "UValidacaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uMotorMDFe.h"

#include "MotorProgramaTeste.h"
#include "RespondedorTeste.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs `acao` on the check window once it shows: looked for every few milliseconds the event loop
// runs, for two minutes at most (a loaded machine may take long to build the window).
void NaValidacao(const std::function<void(TFValidacaoMDFe &)> &acao, std::shared_ptr<QElapsedTimer> relogio = {})
{
    if (!relogio) {
        relogio = std::make_shared<QElapsedTimer>();
        relogio->start();
    }
    QTimer::singleShot(5, qApp, [=] {
        auto *tela = qobject_cast<TFValidacaoMDFe *>(QApplication::activeModalWidget());
        if (!tela) {
            if (relogio->elapsed() < 120000)
                NaValidacao(acao, relogio);
            else
                ADD_FAILURE() << "a janela \"Validação do MDF-e\" não apareceu";
            return;
        }
        acao(*tela);
    });
}

// The list's "Transmitir" with the program's engine, against the fake authority.
class SerieEmitenteListaMDFe : public MotorMDFeTeste
{
protected:
    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UsaMotorProgramaTeste(lista);
        Executa(u"UPDATE xmlmdfe SET idmdfe = '', status = '', numeroprotocolo = '', codigoretornoerro = NULL"_s);
    }
    void TearDown() override
    {
        m_tela.reset();
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::LiberaDM();
        MotorMDFeTeste::TearDown();
    }
    TFListaMDFe &Lista() { return AbreListaMDFe(m_tela, k.codmodeloserie, k.codmdfe); }

    RespondedorTeste m_respondedor;
    std::unique_ptr<TFListaMDFe> m_tela;
};

} // namespace

// A person issuer's manifest on series 01, as the clerk meets it: the check window lists the
// refusal among the errors to correct; transmitting anyway, and confirming, signs and sends
// nothing and says why.
TEST_F(SerieEmitenteListaMDFe, PessoaNaSerie01ERecusadaNaValidacaoENaTransmissao)
{
    ASSERT_NO_FATAL_FAILURE(EmitentePessoa());
    Executa(u"UPDATE modeloserie SET serie = '01' WHERE codmodeloserie = %1"_s.arg(k.codmodeloserie));
    const QString recusa =
        u"O emitente é pessoa física (CPF 529.982.247-25): o MDF-e dele só pode ser emitido nas séries de 920 a 969; "
        "a série 01 não é uma delas. Cadastre uma série desse intervalo em Configurações › Fiscais › Modelo / Série e "
        "emita o MDF-e nela (na lista do MDF-e, escolha o modelo e a série e use Novo)."_s;
    TFListaMDFe &tela = Lista();
    QStringList erros;
    bool visivel = false;
    NaValidacao([&](TFValidacaoMDFe &validacao) {
        for (int i = 0; i < validacao.lbErros->count(); ++i)
            erros << validacao.lbErros->item(i)->text();
        visivel = validacao.lbErros->isVisible();
        validacao.btnTransmitir->click();
    });
    m_respondedor.Responde({true});
    tela.BitBtn9->click();
    EXPECT_TRUE(erros.contains(recusa)) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(visivel);
    EXPECT_EQ(m_respondedor.Textos().last(),
              u"Transmissão do MDF-e nº 1, série 01:\r\n"_s + recusa
                  + u"\r\nO MDF-e não foi assinado nem enviado à SEFAZ."_s);
    EXPECT_TRUE(Pedidos(u"MDFeRecepcaoSinc"_s).isEmpty());
    EXPECT_EQ(Valor(u"SELECT idmdfe FROM xmlmdfe WHERE codmdfe = %1"_s.arg(k.codmdfe)), QString());
}
