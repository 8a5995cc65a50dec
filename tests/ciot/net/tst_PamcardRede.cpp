#include "CasosPamcard.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "component/RORuVUVO.h"
#include "component/RORuVUVOWebServices.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace casos_pamcard;

namespace {
const QDateTime kAgora(QDate(2026, 3, 5), QTime(9, 15, 0));

// The body as the transport wraps it for Pamcard.
QByteArray Envelope(const QString &corpo)
{
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:web=\""
        + kPamcardRaizTeste.toUtf8() + "\"><soapenv:Header/><soapenv:Body><web:execute>" + corpo.toUtf8()
        + "</web:execute></soapenv:Body></soapenv:Envelope>";
}

class PamcardRede : public ::testing::Test
{
protected:
    // The component on the Pamcard route of this fake peer, with the program's alert format.
    void Prepara(const TPamcardFalso &pamcard)
    {
        comp = TREZaVOv::Novo<TRORuVUVO>();
        comp->Relogio = [] { return kAgora; };
        TConfiguracoesCIOT &c = comp->Configuracoes();
        c.Geral().Integradora = iPamcard;
        c.Geral().SetFormatoAlerta(u"%DESCRICAO%: %MSG%"_s);
        c.Geral().CNPJEmitente = QString::fromLatin1(TPkiTeste::kCnpjCliente);
        c.Arquivos().SetIniServicos(EscreverIniServicosCIOT(PastaBaseTeste(), {}, pamcard.Url()));
        c.Arquivos().Salvar = false;
        c.WebServices().SetTimeOut(3000);
        c.Certificados().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
        c.Certificados().SetSenha(TPkiTeste::kSenha);
        comp->SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
        comp->SSL().UseCertificateHTTP = true;
    }
    TCIOT &Contrato(TpOperacao op)
    {
        comp->Contratos().Clear();
        TContrato &c = comp->Contratos().Add();
        c.CIOT().Integradora->Operacao = op;
        return c.CIOT();
    }
    // Sends the one contract; its request must be the case's golden body (with the texts put in
    // place of others) and its alerts the case's, but for those naming a key of retiradas.
    void Envia(const TPamcardFalso &pamcard, const QString &caso, const QList<std::pair<QString, QString>> &trocas,
               const QStringList &retiradas = {})
    {
        SCOPED_TRACE(caso.toStdString());
        const qsizetype antes = pamcard.Requisicoes().size();
        ASSERT_TRUE(comp->Enviar());
        const auto reqs = pamcard.Requisicoes();
        ASSERT_EQ(reqs.size(), antes + 1);
        QString corpo = CorpoDoCaso(caso);
        for (const auto &[de, para] : trocas)
            corpo.replace(de, para);
        ConfereCorpo(QString::fromUtf8(reqs.last().Corpo), QString::fromUtf8(Envelope(corpo)));
        QStringList alertas = AlertasDoCaso(caso);
        for (const QString &chave : retiradas)
            alertas.removeIf([&](const QString &a) { return a.startsWith(chave + u':'); });
        EXPECT_EQ(comp->Contratos().Items(0).Alertas(), alertas.join(u"\r\n"_s));
    }
    void Envia(const TPamcardFalso &pamcard, const QString &caso, const QString &de = {}, const QString &para = {})
    {
        Envia(pamcard, caso, de.isEmpty() ? QList<std::pair<QString, QString>>{} : QList{std::pair{de, para}});
    }
    TRetEnvio &Ret()
    {
        return dynamic_cast<CIOT::TWebServices *>(comp->WebServices())->CIOTEnviar().RetornoEnvio().RetEnvio();
    }

    std::unique_ptr<TRORuVUVO> comp;
};
} // namespace

TEST_F(PamcardRede, ContratoConsultadoCanceladoEOutroEncerrado)
{
    TPamcardFalso pamcard;
    Prepara(pamcard);
    // The case's driver has no address complement, which the peer requires.
    const QString complemento = u"viagem.favorecido2.endereco.complemento"_s;
    const std::pair<QString, QString> comComplemento{u"<key>"_s + complemento + u"</key><value/>"_s,
                                                     u"<key>"_s + complemento + u"</key><value>Casa 1</value>"_s};
    ContratoFrete(*Contrato(opAdicionar).AdicionarOperacao);
    comp->Contratos().Items(0).CIOT().AdicionarOperacao->Motorista->Endereco->Complemento = u"Casa 1"_s;
    Envia(pamcard, u"inserir-contrato"_s, {comComplemento}, {complemento});
    EXPECT_EQ(Ret().CodigoIdentificacaoOperacao, kCiot);
    ASSERT_TRUE(pamcard.Contratos().contains(kIdCliente));

    // The query finds the contract only because the registration sent the identifier as text.
    ConsultaContrato(*Contrato(opObterCodigoIOT).ObterCodigoOperacaoTransporte);
    Envia(pamcard, u"consultar-contrato"_s);
    EXPECT_EQ(Ret().CodigoIdentificacaoOperacao, kCiot);
    EXPECT_EQ(Ret().Protocolo, u"PROT1"_s);
    EXPECT_EQ(Ret().EstadoCiot, ecEmViagem);

    CancelamentoSoCiot(*Contrato(opCancelar).CancelarOperacao);
    Envia(pamcard, u"cancelar-so-ciot"_s);
    EXPECT_TRUE(pamcard.Contratos().value(kIdCliente).Cancelado);

    ConsultaContrato(*Contrato(opObterCodigoIOT).ObterCodigoOperacaoTransporte);
    Envia(pamcard, u"consultar-contrato"_s);
    EXPECT_EQ(Ret().EstadoCiot, ecCancelado);
    EXPECT_EQ(Ret().ProtocoloCancelamento, u"CAN-PROT1"_s);

    // A second contract, closed by its CIOT number alone.
    const QString idSegundo = u"MDFe-350012346"_s, ciotSegundo = u"123456780002"_s;
    TAdicionarOperacao &segundo = *Contrato(opAdicionar).AdicionarOperacao;
    ContratoFrete(segundo);
    segundo.IdOperacaoCliente = idSegundo;
    segundo.Motorista->Endereco->Complemento = u"Casa 1"_s;
    Envia(pamcard, u"inserir-contrato"_s, {comComplemento, {kIdCliente, idSegundo}}, {complemento});
    EXPECT_EQ(Ret().CodigoIdentificacaoOperacao, ciotSegundo);
    TEncerrarOperacao &encerrar = *Contrato(opEncerrar).EncerrarOperacao;
    EncerramentoSoCiot(encerrar);
    encerrar.CodigoIdentificacaoOperacao = ciotSegundo;
    Envia(pamcard, u"encerrar-so-ciot"_s, kCiot, ciotSegundo);
    EXPECT_EQ(Ret().ProtocoloEncerramento, u"ENC-PROT2"_s);
    EXPECT_EQ(Ret().CodigoIdentificacaoOperacao, ciotSegundo);
    EXPECT_TRUE(pamcard.Contratos().value(idSegundo).Encerrado);
    EXPECT_FALSE(pamcard.Contratos().value(kIdCliente).Encerrado);
}

TEST_F(PamcardRede, OperacaoSemRequisicaoNaoEEnviada)
{
    TPamcardFalso pamcard;
    Prepara(pamcard);
    Contrato(opRetificar).RetificarOperacao->CodigoIdentificacaoOperacao = kCiot;
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(); }),
              u"Operação não disponível para a integradora Pamcard."_s);
    EXPECT_EQ(comp->Contratos().Items(0).Alertas(), AlertasDoCaso(u"retificar"_s).join(u"\r\n"_s));
    EXPECT_TRUE(pamcard.Requisicoes().isEmpty());
}

// The fake refuses, as its peer does, a request without a value for a pair the service requires.
TEST_F(PamcardRede, ParesObrigatoriosSaoExigidos)
{
    struct Caso
    {
        const char *nome;
        TpOperacao op;
        std::function<void(TCIOT &)> preparar;
        QString mensagem;
    };
    const Caso casos[] = {
        {"cancelamento_sem_contratante", opCancelar,
         [](TCIOT &c) {
             CancelamentoSoCiot(*c.CancelarOperacao);
             c.CancelarOperacao->MatrizCNPJ.clear();
         },
         u"2 - Campo obrigatorio nao informado: viagem.contratante.documento.numero"_s},
        {"encerramento_sem_peso", opEncerrar,
         [](TCIOT &c) {
             EncerramentoSoCiot(*c.EncerrarOperacao);
             c.EncerrarOperacao->PesoCarga = 0;
         },
         u"2 - Campo obrigatorio nao informado: viagem.carga.peso"_s},
        {"contrato_sem_placa", opAdicionar,
         [](TCIOT &c) {
             ContratoFrete(*c.AdicionarOperacao);
             c.AdicionarOperacao->Motorista->Endereco->Complemento = u"Casa 1"_s;
             c.AdicionarOperacao->Veiculos->Clear();
         },
         u"2 - Campo obrigatorio nao informado: viagem.veiculo1.placa"_s},
    };
    TPamcardFalso pamcard;
    Prepara(pamcard);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar(Contrato(c.op));
        EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { comp->Enviar(); }), c.mensagem);
    }
    EXPECT_TRUE(pamcard.Contratos().isEmpty());
}
