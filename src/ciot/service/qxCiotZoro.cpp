#include "qxCiotZoro.h"

#include "TextoExcecao.h"

#include "qxCiot.h"
#include "qxCiotPaths.h"

#include "Controller.Mdfe.h"
#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeVeiculo.h"
#include "component/RORuVUVOSegredos.h"
#include "component/RORuVUVOWebServices.h"
#include "util/FiltroTexto.h"
#include "util/Relogio.h"

using namespace Qt::StringLiterals;

namespace {
bool IguaisZoro(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

TqxCiotZoro::TqxCiotZoro(qint32 empresaId) : TqxCiotBase(empresaId), FDM(std::make_unique<TDMqxCiot>())
{
    ConfigurarComponente();
}

TqxCiotZoro::~TqxCiotZoro()
{
    if (FDM && !FTokenSessao.isEmpty()) {
        try {
            Logout();
        } catch (...) {
            // Leaving: a logout that fails changes nothing for the caller.
        }
    }
}

TCIOTIntegradora TqxCiotZoro::IntegradoraConfigurada() const
{
    if (!Config())
        return iNone;
    const QString ipef = QString(Config()->Ipef).trimmed().toUpper();
    if (ipef == u"EFRETE"_s)
        return ieFrete;
    if (ipef == u"PAMCARD"_s)
        return iPamcard;
    if (ipef == u"REPOM"_s)
        return iRepom;
    return iNone;
}

bool TqxCiotZoro::IntegradoraSuportada(TCIOTIntegradora integradora)
{
    return integradora == ieFrete || integradora == iPamcard;
}

void TqxCiotZoro::ConfigurarComponente()
{
    if (!Config())
        return;
    TRORuVUVO &comp = *FDM->RORuVUVO1;
    TConfiguracoesCIOT &c = comp.Configuracoes();
    // The Windows library choices have no meaning here: every back end is the same.
    c.Geral().Salvar = true;
    c.Geral().ExibirErroSchema = true;
    c.Geral().RetirarAcentos = true;
    c.Geral().SetFormatoAlerta(u"%DESCRICAO%: %MSG%"_s);
    if (IntegradoraSuportada(IntegradoraConfigurada()))
        c.Geral().Integradora = IntegradoraConfigurada();
    c.Geral().CNPJEmitente = DigitosEmpresa();
    c.WebServices().Ambiente = IguaisZoro(Config()->Ambiente, u"Producao"_s) ? taProducao : taHomologacao;
    const QString serie = Config()->Certificado_numserie;
    if (!serie.trimmed().isEmpty()) {
        // Taken from the program's certificate store by its serial and shown to the provider.
        c.Certificados().SetNumeroSerie(serie);
        comp.SSL().UseCertificateHTTP = true;
    }
    const QString pasta = PastaCiotXml();
    c.Arquivos().SetPathSalvar(pasta);
    c.Arquivos().PathCIOT = pasta;
}

QString TqxCiotZoro::DigitosEmpresa() const
{
    return Emit() ? SomenteNumeros(Emit()->Cnpjcpf) : QString();
}

TCIOTEnviar *TqxCiotZoro::ServicoEnvio() const
{
    auto *ws = dynamic_cast<CIOT::TWebServices *>(FDM->RORuVUVO1->WebServices());
    return ws ? &ws->CIOTEnviar() : nullptr;
}

TCIOT &TqxCiotZoro::PrepararContrato(TpOperacao operacao)
{
    TContratos &contratos = FDM->RORuVUVO1->Contratos();
    contratos.Clear();
    TCIOT &ciot = contratos.Add().CIOT();
    TIntegradora &acesso = *ciot.Integradora;
    acesso.Integradora = IntegradoraConfigurada();
    acesso.Operacao = operacao;
    acesso.Token = !FTokenSessao.isEmpty() ? FTokenSessao : (Config() ? QString(Config()->Token) : QString());
    if (Config()) {
        acesso.Usuario = Config()->Usuario;
        acesso.Senha = Config()->Senha;
        acesso.Integrador = Config()->Integrador;
    }
    return ciot;
}

bool TqxCiotZoro::VerificarIntegradora(QString &mensagem) const
{
    if (!Config()) {
        mensagem = u"Configuracao CIOT nao encontrada para o emitente. Acesse: Configuracoes > Fiscais > CIOT."_s;
        return false;
    }
    if (!IntegradoraSuportada(IntegradoraConfigurada())) {
        mensagem =
            u"IPEF \""_s + QString(Config()->Ipef) + u"\" nao suportada pelo RORuVUVO atual. Use eFrete ou Pamcard."_s;
        return false;
    }
    return true;
}

bool TqxCiotZoro::OperacaoDisponivel(TpOperacao operacao, QString &mensagem)
{
    PrepararContrato(operacao);
    try {
        if (!RequisicaoCIOTSemCorpo(FDM->RORuVUVO1->Contratos().Items(0).GerarXML()))
            return true;
    } catch (const std::exception &) {
        return true; // the send reports what the writer refuses
    }
    mensagem = OperacaoCIOTIndisponivel(FDM->RORuVUVO1->Configuracoes().Geral().Integradora);
    return false;
}

bool TqxCiotZoro::EnviarContrato(bool &respondido, QString &falha)
{
    respondido = false;
    falha.clear();
    TCIOTEnviar *envio = ServicoEnvio();
    if (envio)
        envio->Clear(); // no answer of an earlier call is taken for this one's
    bool aceito = false;
    try {
        aceito = FDM->RORuVUVO1->Enviar();
    } catch (const std::exception &e) {
        falha = TextoDaExcecao(e);
    }
    // A refusal is raised with the summary of an answer that was read.
    respondido = envio && !envio->RetWS.isEmpty() && (falha.isEmpty() || falha == envio->Msg);
    return aceito;
}

bool TqxCiotZoro::Login(QString &erro)
{
    erro.clear();
    if (IntegradoraConfigurada() == iPamcard) {
        FTokenSessao = Config() ? QString(Config()->Token) : QString();
        return !FTokenSessao.isEmpty();
    }
    try {
        PrepararContrato(opLogin);
    } catch (const std::exception &e) {
        erro = u"Login CIOT: "_s + TextoDaExcecao(e);
        return false;
    }
    bool respondido = false;
    QString falha;
    const bool aceito = EnviarContrato(respondido, falha);
    TCIOTEnviar *envio = ServicoEnvio();
    if (aceito) {
        FTokenSessao = envio ? envio->RetornoEnvio().RetEnvio().Token : QString();
        return true;
    }
    if (respondido)
        erro = envio->RetornoEnvio().RetEnvio().Mensagem;
    if (erro.trimmed().isEmpty())
        erro = u"Login CIOT: "_s + falha;
    return false;
}

void TqxCiotZoro::Logout()
{
    if (FTokenSessao.isEmpty())
        return;
    if (IntegradoraConfigurada() != iPamcard) {
        try {
            PrepararContrato(opLogout);
            bool respondido = false;
            QString falha;
            EnviarContrato(respondido, falha);
        } catch (...) {
            // A logout that fails ends the session here all the same.
        }
    }
    FTokenSessao.clear();
}

bool TqxCiotZoro::EnviarOperacao(const QString &contexto, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    bool respondido = false;
    QString falha;
    const bool aceito = EnviarContrato(respondido, falha);
    if (!aceito && !respondido) {
        Resultado.Mensagem = contexto + u": "_s + falha;
        return false;
    }
    if (TCIOTEnviar *envio = ServicoEnvio()) {
        const TRetEnvio &r = envio->RetornoEnvio().RetEnvio();
        Resultado.RawResponse =
            TextoSemSegredosParaGravar(envio->RetWS, u"O texto da resposta do serviço"_s).value_or(QString());
        bool numero = false;
        const int codigo = r.Codigo.trimmed().toInt(&numero);
        Resultado.CodigoRetorno = numero ? codigo : 0;
        Resultado.Mensagem = r.Mensagem;
        if (!r.CodigoIdentificacaoOperacao.trimmed().isEmpty())
            Resultado.Numero = r.CodigoIdentificacaoOperacao;
        Resultado.Protocolo = r.Protocolo;
    }
    Resultado.Sucesso = aceito;
    if (!aceito && Resultado.Mensagem.trimmed().isEmpty())
        Resultado.Mensagem = contexto + u": falha sem mensagem do servico."_s;
    return aceito;
}

bool TqxCiotZoro::PreencherDoMDFe(qint32 codMdfe, QString &erro)
{
    erro.clear();
    const std::unique_ptr<TMdfe> mdfe = ControllerMdfe::Obter(codMdfe);
    if (!mdfe || mdfe->Codmdfe <= 0) {
        erro = u"MDF-e %1 nao encontrado."_s.arg(codMdfe);
        return false;
    }
    const std::unique_ptr<TMdfeVeiculo> veiculo = ControllerMdfeVeiculo::Obter(mdfe->Codveiculomdfe);
    if (!veiculo || veiculo->Codveiculomdfe <= 0) {
        erro = u"Veiculo de tracao nao definido no MDF-e."_s;
        return false;
    }
    std::unique_ptr<TMdfeCondutor> condutor;
    if (const auto rel = ControllerMdfeCondutorRel::Listar(codMdfe); rel && rel->Count() > 0)
        condutor = ControllerMdfeCondutor::Obter((*rel)[0]->Codcondutor);
    std::unique_ptr<TMdfeContratante> contratante;
    if (const auto rel = ControllerMdfeContratanteRel::Listar(codMdfe); rel && rel->Count() > 0)
        contratante = ControllerMdfeContratante::Obter((*rel)[0]->Codcontratante);

    TAdicionarOperacao &op = *FDM->RORuVUVO1->Contratos().Items(0).CIOT().AdicionarOperacao;
    const QString empresa = DigitosEmpresa();
    const TDateTime agora = TDateTime::FromDateTime(AgoraLocal());
    op.MatrizCNPJ = empresa;
    op.FilialCNPJ = empresa;
    op.IdOperacaoCliente = u"MDFe-"_s + QString::number(codMdfe);
    op.DataInicioViagem = agora;
    op.DataFimViagem = agora;
    op.PesoCarga = mdfe->Pesobruto;

    TPessoa &contratanteOp = *op.Contratante;
    if (contratante && contratante->Codcontratante > 0) {
        contratanteOp.NomeOuRazaoSocial = contratante->Razaosocialnome;
        contratanteOp.CpfOuCnpj = SomenteNumeros(contratante->Cnpjcpf);
    } else if (Emit()) {
        contratanteOp.NomeOuRazaoSocial = Emit()->Razaosocial;
        contratanteOp.CpfOuCnpj = empresa;
    }
    contratanteOp.ResponsavelPeloPagamento = true;
    if (Emit() && !(QString(Emit()->Cnpjcpf).trimmed().isEmpty() && QString(Emit()->Razaosocial).trimmed().isEmpty())) {
        TEndereco &endereco = *contratanteOp.Endereco;
        endereco.CEP = SomenteNumeros(Emit()->Cep);
        endereco.Rua = Emit()->Logradouro;
        endereco.Numero = Emit()->Numero;
        endereco.Bairro = Emit()->Bairro;
        endereco.CodigoMunicipio = Emit()->Codigomunicipio;
    }

    const QString proprietario = SomenteNumeros(veiculo->Cpfcnpj);
    if (!proprietario.isEmpty() && !IguaisZoro(QString(veiculo->Emitenteproprietario).trimmed(), u"Emitente"_s)) {
        op.Contratado->CpfOuCnpj = proprietario;
        op.Contratado->RNTRC = veiculo->Rntrcproprietario;
    } else {
        op.Contratado->CpfOuCnpj = empresa;
        op.Contratado->RNTRC = veiculo->Rntrcveiculo;
    }
    if (condutor && condutor->Codcondutor > 0)
        op.Motorista->CpfOuCnpj = SomenteNumeros(condutor->Cpfcondutor);
    return true;
}

void TqxCiotZoro::AplicarDadosConfirmados(const TCiotDadosViagem &Dados)
{
    TAdicionarOperacao &op = *FDM->RORuVUVO1->Contratos().Items(0).CIOT().AdicionarOperacao;
    if (!Dados.CpfCnpjContratante.isEmpty()) {
        op.Contratante->CpfOuCnpj = Dados.CpfCnpjContratante;
        op.Contratante->RNTRC = Dados.RNTRCContratante;
    }
    if (!Dados.CpfCnpjContratado.isEmpty()) {
        op.Contratado->CpfOuCnpj = Dados.CpfCnpjContratado;
        op.Contratado->RNTRC = Dados.RNTRCContratado;
    }
    if (!Dados.CpfMotorista.isEmpty()) {
        op.Motorista->CpfOuCnpj = Dados.CpfMotorista;
        op.Motorista->CNH = Dados.CnhMotorista;
    }
    if (Dados.PesoCargaKg > 0)
        op.PesoCarga = Dados.PesoCargaKg;
    if (!Dados.CodNaturezaCarga.isEmpty()) {
        bool inteiro = false;
        const int natureza = Dados.CodNaturezaCarga.trimmed().toInt(&inteiro);
        op.CodigoNCMNaturezaCarga = inteiro ? natureza : 0;
    }
}

void TqxCiotZoro::GerarNoProvedor(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    if (!VerificarIntegradora(Resultado.Mensagem))
        return;
    if (!IguaisZoro(Dados.TpDocumento, u"MDFe"_s)) {
        Resultado.Mensagem = u"Geracao para "_s + Dados.TpDocumento + u" ainda nao implementada (apenas MDFe)."_s;
        return;
    }
    QString erro;
    if (!Login(erro)) {
        Resultado.Mensagem = u"Falha no login: "_s + erro;
        return;
    }
    // One identifier for the operation and its code request, as the manifest's is written.
    const QString idCliente = u"MDFe-"_s + QString::number(Dados.CodDocumento);
    PrepararContrato(opAdicionar);
    if (!PreencherDoMDFe(Dados.CodDocumento, erro)) {
        Resultado.Mensagem = u"Dados insuficientes para o contrato: "_s + erro;
        Logout();
        return;
    }
    if (Dados.DadosConfirmados)
        AplicarDadosConfirmados(Dados);
    if (!EnviarOperacao(u"AdicionarOperacao"_s, Resultado)) {
        Logout();
        return;
    }
    TObterCodigoOperacaoTransporte &codigo = *PrepararContrato(opObterCodigoIOT).ObterCodigoOperacaoTransporte;
    codigo.MatrizCNPJ = DigitosEmpresa();
    codigo.IdOperacaoCliente = idCliente;
    if (EnviarOperacao(u"ObterCodigoIOT"_s, Resultado))
        Resultado.CnpjCpfResp = DigitosEmpresa();
    Logout();
}

bool TqxCiotZoro::Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    GerarNoProvedor(Dados, Resultado);
    GravarResultado(Dados, Resultado, opGeracao, {});
    return Resultado.Sucesso;
}

template<typename F>
bool TqxCiotZoro::OperacaoPorNumero(TpOperacao operacao, const QString &contexto, const QString &NumeroCiot,
                                    TCiotResultado &Resultado, F preencher)
{
    LimparResultado(Resultado);
    QString erro;
    if (!VerificarIntegradora(Resultado.Mensagem))
        return false;
    // An operation the provider's writer has no request for travels nowhere, not even a login.
    if (!OperacaoDisponivel(operacao, erro)) {
        Resultado.Mensagem = contexto + u": "_s + erro;
        return false;
    }
    if (!Login(erro)) {
        Resultado.Mensagem = u"Falha no login: "_s + erro;
        return false;
    }
    preencher(PrepararContrato(operacao));
    if (EnviarOperacao(contexto, Resultado))
        Resultado.Numero = NumeroCiot;
    Logout();
    return Resultado.Sucesso;
}

bool TqxCiotZoro::Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado)
{
    OperacaoPorNumero(opRetificar, u"Retificar"_s, NumeroCiot, Resultado,
                      [&](TCIOT &ciot) { ciot.RetificarOperacao->CodigoIdentificacaoOperacao = NumeroCiot; });
    GravarResultado(Dados, Resultado, opRetificacao, {}, NumeroCiot);
    return Resultado.Sucesso;
}

bool TqxCiotZoro::Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado)
{
    const bool enviado = OperacaoPorNumero(opCancelar, u"Cancelar"_s, NumeroCiot, Resultado, [&](TCIOT &ciot) {
        ciot.CancelarOperacao->CodigoIdentificacaoOperacao = NumeroCiot;
        ciot.CancelarOperacao->Motivo = Justificativa;
    });
    AtualizarPorNumero(NumeroCiot, Resultado, opCancelamento, Justificativa);
    return enviado;
}

bool TqxCiotZoro::Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    const bool enviado = OperacaoPorNumero(opEncerrar, u"Encerrar"_s, NumeroCiot, Resultado, [&](TCIOT &ciot) {
        ciot.EncerrarOperacao->CodigoIdentificacaoOperacao = NumeroCiot;
    });
    AtualizarPorNumero(NumeroCiot, Resultado, opEncerramento, {});
    return enviado;
}

bool TqxCiotZoro::Consultar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    return OperacaoPorNumero(opConsultaViagem, u"Consultar"_s, NumeroCiot, Resultado, [](TCIOT &) {});
}

void RegistraProvedorCiotZoro()
{
    RegistraProvedorCiot(TCiotRota::crIPEF, [](qint32 empresaId) { return std::make_unique<TqxCiotZoro>(empresaId); });
}
