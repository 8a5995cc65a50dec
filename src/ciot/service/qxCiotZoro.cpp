/*
 * Carries CIOT operations to the payment provider through the RORuVUVO component and records what
 * came of them on the CIOT rows. An operation picks the provider and access data, checks that the
 * provider is supported, logs in, fills a newly prepared contract, sends it, turns the answer into
 * a TCiotResultado and logs out. EnviarContrato is the one place that sends; it leaves flags in
 * the object saying how the last request ended, and the answer itself stays in the component. Both
 * are overwritten by the next request, the logout included, so they have to be read before
 * anything else is sent. When a change is refused or its answer cannot be read, the provider is
 * asked for the operation's state, and that state decides what is recorded.
 */
#include "qxCiotZoro.h"

#include "TextoExcecao.h"

#include "qxCiot.h"
#include "qxCiotPartes.h"
#include "qxCiotPaths.h"

#include "Controller.Cidade.h"
#include "Controller.Ciot.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeComp.h"
#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeInfPag.h"
#include "Controller.MdfeInfPrazo.h"
#include "Controller.MdfeMunCarrega.h"
#include "Controller.MdfeMunDescarga.h"
#include "Controller.MdfeReboque.h"
#include "Controller.MdfeVeiculo.h"
#include "component/RORuVUVOSegredos.h"
#include "component/RORuVUVOWebServices.h"
#include "documento/ROZaZEDo.Conversao.h"
#include "http/HttpCliente.h"
#include "motor/qxMDFe.h"
#include "util/FiltroTexto.h"
#include "util/GravacaoArquivo.h"

using namespace Qt::StringLiterals;

namespace {
// The code eFrete and Pamcard answer a code request with for an operation they do not hold.
constexpr int kOperacaoNaoConstaZoro = 3;

bool IguaisZoro(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The client identifier the row's operation was declared under; a row from before the
// identifiers were kept was declared under its document's.
QString IdOperacaoDaLinha(const TCiot &ciot)
{
    const QString id = ciot.Id_operacao.trimmed();
    // A row without an identifier, of type "MDFe" and document 120, gives "MDFe-120", the form
    // PreencherDoMDFe also builds.
    return id.isEmpty() ? u"%1-%2"_s.arg(ciot.Tipo_documento.trimmed()).arg(qint32(ciot.Cod_documento)) : id;
}
} // namespace

// The base is built first, so Config() can already be read while m_integradora is initialised. FDM
// and m_integradora must both be set before the body runs, since ConfigurarComponente uses them.
TqxCiotZoro::TqxCiotZoro(qint32 empresaId)
    : TqxCiotBase(empresaId), FDM(std::make_unique<TDMqxCiot>()), m_integradora(IntegradoraConfigurada())
{
    ConfigurarComponente();
}

TqxCiotZoro::~TqxCiotZoro()
{
    // A token still held here means an operation ended before its own Logout, for instance through
    // an exception. Nothing may leave a destructor: an exception escaping it would end the
    // program.
    if (FDM && !FTokenSessao.isEmpty()) {
        try {
            Logout();
        } catch (...) {
            // Leaving: a logout that fails changes nothing for the caller.
        }
    }
}

// Spaces around the name and its letter case do not matter: " efrete " gives ieFrete. Repom is
// recognised here but refused later by IntegradoraSuportada; an unknown or empty text gives iNone,
// which is refused as well.
TCIOTIntegradora TqxCiotZoro::IntegradoraDoTexto(const QString &texto)
{
    const QString ipef = texto.trimmed().toUpper();
    if (ipef == u"EFRETE"_s)
        return ieFrete;
    if (ipef == u"PAMCARD"_s)
        return iPamcard;
    if (ipef == u"REPOM"_s)
        return iRepom;
    return iNone;
}

TCIOTIntegradora TqxCiotZoro::IntegradoraConfigurada() const
{
    return Config() ? IntegradoraDoTexto(Config()->Ipef) : iNone;
}

bool TqxCiotZoro::IntegradoraSuportada(TCIOTIntegradora integradora)
{
    return integradora == ieFrete || integradora == iPamcard;
}

// Runs at construction and again from AssumirTentativa, when a row's own provider and access data
// take over, so it has to set whatever depends on Config() or m_integradora. Without a
// configuration the component is left as it is.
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
    // An unsupported provider is not handed to the component, which keeps the one it had.
    // VerificarIntegradora ends the operation before that could matter.
    if (IntegradoraSuportada(m_integradora))
        c.Geral().Integradora = m_integradora;
    c.Geral().CNPJEmitente = DigitosEmpresa();
    // Only "Producao", in any letter case, selects production. A blank or misspelt value falls to
    // the test environment.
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

// Null when the component's web services are not of the CIOT type, so callers test the pointer, or
// rely on a flag that EnviarContrato sets only when it had one.
TCIOTEnviar *TqxCiotZoro::ServicoEnvio() const
{
    auto *ws = dynamic_cast<CIOT::TWebServices *>(FDM->RORuVUVO1->WebServices());
    return ws ? &ws->CIOTEnviar() : nullptr;
}

// Starts each request from an empty list, so Items(0) elsewhere in the class is the contract added
// here. The reference returned points into that list and the next call clears it: fill and send
// one contract before preparing another.
TCIOT &TqxCiotZoro::PrepararContrato(TpOperacao operacao)
{
    TContratos &contratos = FDM->RORuVUVO1->Contratos();
    contratos.Clear();
    TCIOT &ciot = contratos.Add().CIOT();
    TIntegradora &acesso = *ciot.Integradora;
    acesso.Integradora = m_integradora;
    acesso.Operacao = operacao;
    // The session's token comes first, then the configured one. The fallback serves the login
    // itself, sent before there is a session, and a session whose login brought no token.
    acesso.Token = !FTokenSessao.isEmpty() ? FTokenSessao : (Config() ? QString(Config()->Token) : QString());
    if (Config()) {
        acesso.Usuario = Config()->Usuario;
        acesso.Senha = Config()->Senha;
        acesso.Integrador = Config()->Integrador;
    }
    return ciot;
}

// Checks only what is already in memory, so it can refuse before any request is made. It has to
// run after the row's provider was taken over, since that may change m_integradora.
bool TqxCiotZoro::VerificarIntegradora(QString &mensagem) const
{
    if (!Config()) {
        mensagem = u"Configuração CIOT não encontrada para o emitente. Acesse: Configurações › Gerais › CIOT."_s;
        return false;
    }
    if (!IntegradoraSuportada(m_integradora)) {
        // The message names the provider of the row being worked on when it has one, because that
        // is the provider in use; the configured name serves otherwise.
        const QString ipef = m_linha && !QString(m_linha->Ipef_usada).trimmed().isEmpty() ? QString(m_linha->Ipef_usada)
                                                                                          : QString(Config()->Ipef);
        mensagem = u"IPEF \""_s + ipef + u"\" nao suportada pelo RORuVUVO atual. Use eFrete ou Pamcard."_s;
        return false;
    }
    return true;
}

// Tries the component's writer on an empty contract: a request without a body means that the
// provider has no such operation. The empty contract stays in the component, so the caller must
// prepare a new one before sending.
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

// Returns whether the provider accepted the request. respondido tells a refusal from a failure: a
// refusal gives false with respondido true, while a time-out gives false with respondido false and
// the reason in falha. Exceptions become falha, except EPedidoRetido, which goes on to the caller.
bool TqxCiotZoro::EnviarContrato(bool &respondido, QString &falha)
{
    respondido = false;
    falha.clear();
    m_pedidoSemArquivo = false;
    TCIOTEnviar *envio = ServicoEnvio();
    if (envio)
        envio->Clear(); // no answer of an earlier call is taken for this one's
    bool aceito = false;
    try {
        aceito = FDM->RORuVUVO1->Enviar();
        // Alerts are added to those of the action's earlier requests, not put in their place,
        // since one action may send several.
        TContratos &contratos = FDM->RORuVUVO1->Contratos();
        if (contratos.Count() > 0 && !contratos.Items(0).Alertas().isEmpty())
            m_alertas.append(contratos.Items(0).Alertas());
    } catch (const EPedidoRetido &) {
        throw; // not sent: no failure of the provider's to record
    } catch (const EArquivoNaoGravado &e) {
        // A request whose files cannot be kept does not leave (an answer's lost file is told apart).
        m_pedidoSemArquivo = true;
        falha = e.Message();
    } catch (const std::exception &e) {
        falha = TextoDaExcecao(e);
    }
    // Answered only when the exchange's reader found the service's answer (or a fault) in it, and
    // what was raised, if anything, is that answer's own summary.
    respondido = envio && envio->Desfecho() == TDesfechoPedidoCiot::Respondido && (falha.isEmpty() || falha == envio->Msg);
    // An answer read, whatever it said, whose file was not kept is told by the action's caller.
    if (envio)
        CopiaPerdida(envio->RespostaSemArquivo());
    // How it ended when nothing was read of it: left and unanswered (a time-out, a connection cut
    // after it was sent) or answered with what is not the service's answer, the provider may have
    // acted on it; nothing of it left, the provider cannot have.
    const bool semLeitura = !aceito && !respondido && !m_pedidoSemArquivo && envio;
    // All three are false when the request was accepted, answered or held back for want of its
    // files, so callers can test them alone. A true flag also proves that ServicoEnvio() is not
    // null, which later code relies on.
    m_semResposta = semLeitura && envio->PedidoSemResposta();
    m_respostaIlegivel = semLeitura && envio->RespostaIlegivel();
    m_naoSaiu = semLeitura && envio->PedidoNaoSaiu();
    return aceito;
}

// Leaves the session's token in FTokenSessao, from where PrepararContrato puts it into the
// requests that follow. On failure erro holds the text for the user and the caller stops there.
bool TqxCiotZoro::Login(QString &erro)
{
    erro.clear();
    const QString falhou = u"Falha no login: "_s;
    // Pamcard gets no login request: its configured token is the session, and without one the
    // login fails.
    if (m_integradora == iPamcard) {
        FTokenSessao = Config() ? QString(Config()->Token) : QString();
        if (FTokenSessao.isEmpty())
            erro = falhou;
        return !FTokenSessao.isEmpty();
    }
    try {
        PrepararContrato(opLogin);
    } catch (const std::exception &e) {
        erro = falhou + u"Login CIOT: "_s + TextoDaExcecao(e);
        return false;
    }
    bool respondido = false;
    QString falha;
    const bool aceito = EnviarContrato(respondido, falha);
    TCIOTEnviar *envio = ServicoEnvio();
    // Acceptance alone decides. If the answer brought no token, FTokenSessao stays empty: later
    // requests carry the configured token and Logout has nothing to send.
    if (aceito) {
        FTokenSessao = envio ? envio->RetornoEnvio().RetEnvio().Token : QString();
        Saiu(u"o pedido de acesso (login) ao provedor"_s);
        return true;
    }
    if (m_naoSaiu) {
        erro = TextoNadaEnviado(u"o pedido de acesso (login) ao provedor"_s, falha);
        return false;
    }
    // respondido is true only when the service object exists, so envio can be used here. The
    // provider's own message is preferred, and the text of the failure serves when that one is
    // blank.
    QString motivo = respondido ? envio->RetornoEnvio().RetEnvio().Mensagem : QString();
    if (motivo.trimmed().isEmpty())
        motivo = u"Login CIOT: "_s + falha;
    erro = falhou + motivo;
    return false;
}

// Does nothing without a token, so a second call is harmless. The request goes through the same
// contract list and sets the same outcome flags as any other, so callers must have read their own
// answer before calling it.
void TqxCiotZoro::Logout()
{
    if (FTokenSessao.isEmpty())
        return;
    if (m_integradora != iPamcard) {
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

// Sends the prepared contract and copies the answer into Resultado, which is emptied first: a
// caller that needs something from an earlier answer has to keep it aside. With no answer read,
// only Mensagem is filled.
bool TqxCiotZoro::EnviarOperacao(const QString &contexto, TCiotResultado &Resultado, bool &respondido)
{
    LimparResultado(Resultado);
    QString falha;
    const bool aceito = EnviarContrato(respondido, falha);
    if (!aceito && !respondido) {
        Resultado.Mensagem = contexto + u": "_s + falha;
        return false;
    }
    if (TCIOTEnviar *envio = ServicoEnvio()) {
        const TRetEnvio &r = envio->RetornoEnvio().RetEnvio();
        // The raw answer passes through OcultarSegredosCIOT before it enters the result, since the
        // result is what gets recorded on the row.
        Resultado.RawResponse = OcultarSegredosCIOT(envio->RetWS);
        bool numero = false;
        // A code that is not a whole number becomes 0: "3" gives 3, which callers compare with
        // kOperacaoNaoConstaZoro, while "E3" gives 0 and matches nothing.
        const int codigo = r.Codigo.trimmed().toInt(&numero);
        Resultado.CodigoRetorno = numero ? codigo : 0;
        Resultado.Mensagem = r.Mensagem;
        if (!r.CodigoIdentificacaoOperacao.trimmed().isEmpty())
            Resultado.Numero = r.CodigoIdentificacaoOperacao.trimmed();
        Resultado.Protocolo = r.Protocolo;
    }
    Resultado.Sucesso = aceito;
    // Only a refusal gets this substitute text; an accepted request may keep an empty message.
    if (!aceito && Resultado.Mensagem.trimmed().isEmpty())
        Resultado.Mensagem = contexto + u": falha sem mensagem do servico."_s;
    return aceito;
}

// Sends a request that changes what the provider holds. Beyond EnviarOperacao, it words the three
// doubtful endings for the user: sent without an answer, answered unreadably, and never sent. The
// flags of the send choose among them, so nothing else may be sent in between.
bool TqxCiotZoro::EnviarQueAltera(const TPedidoSaido &pedido, const QString &contexto, TCiotResultado &Resultado,
                                  bool &respondido)
{
    bool aceito = false;
    {
        // The object stands around the send alone; the inner block ends it before the outcome is
        // worded.
        const TPedidoQueAltera altera(pedido);
        aceito = EnviarOperacao(contexto, Resultado, respondido);
    }
    // An answer came, read or not: the request reached the provider.
    if (respondido || m_respostaIlegivel)
        Saiu(pedido.OQueSaiu);
    if (m_semResposta)
        Resultado.Mensagem = TextoSemResposta(pedido, Resultado.Mensagem);
    else if (m_respostaIlegivel)
        Resultado.Mensagem = TextoRespostaIlegivel(pedido, ServicoEnvio()->DetalheIlegivel());
    ComNadaEnviado(pedido.OQueSaiu, Resultado);
    return aceito;
}

// Changes the message only when the last request did not leave, so it can be called after any
// send. The earlier message is passed on as the detail.
void TqxCiotZoro::ComNadaEnviado(const QString &pedido, TCiotResultado &Resultado) const
{
    if (m_naoSaiu)
        Resultado.Mensagem = TextoNadaEnviado(pedido, Resultado.Mensagem);
}

bool TqxCiotZoro::EnviarOperacao(const QString &contexto, TCiotResultado &Resultado)
{
    bool respondido = false;
    return EnviarOperacao(contexto, Resultado, respondido);
}

namespace {
// The heading of an NCM (its first four digits): the cargo nature the providers take; 0 with
// fewer than four digits.
int NaturezaDoNcmZoro(const QString &ncm)
{
    // "1201.90.00" gives 1201. The result is a number, so a leading zero is lost: "0901.21" gives
    // 901.
    const QString digitos = SomenteNumeros(ncm);
    return digitos.size() >= 4 ? digitos.left(4).toInt() : 0;
}

// Turns a city's key into its municipality code. It gives 0 for a key of 0 or less and for a city
// not found, and a key that is not positive causes no lookup.
qint32 MunicipioZoro(qint32 codcidade)
{
    if (codcidade <= 0)
        return 0;
    const std::unique_ptr<TCidade> cidade = ControllerCidade::Obter(codcidade);
    return cidade && cidade->Codcidade > 0 ? cidade->Codigomunicipio : 0;
}

void AcrescentaVeiculoZoro(TAdicionarOperacao &op, const TMdfeVeiculo &veiculo)
{
    // A vehicle without a plate is left out altogether, not sent as an empty item.
    if (QString(veiculo.Placa).trimmed().isEmpty())
        return;
    TVeiculoCollectionItem &item = op.Veiculos->New();
    item.SetPlaca(QString(veiculo.Placa).trimmed().toUpper());
    item.RNTRC = QString(veiculo.Rntrcveiculo).trimmed();
}
} // namespace

// Fills the contract that PrepararContrato(opAdicionar) has just added, so that call must come
// first. Only a missing manifest or tractor stops it; other missing records leave their fields
// unset. AplicarDadosConfirmados may then replace part of what is written here.
bool TqxCiotZoro::PreencherDoMDFe(qint32 codMdfe, const TCiotDadosViagem &Dados, QString &erro)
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
    // Only the first driver linked to the manifest is taken.
    std::unique_ptr<TMdfeCondutor> condutor;
    if (const auto rel = ControllerMdfeCondutorRel::Listar(codMdfe); rel && rel->Count() > 0)
        condutor = ControllerMdfeCondutor::Obter((*rel)[0]->Codcondutor);
    // The contractor the user confirmed when it is one of the manifest's, else the first.
    std::unique_ptr<TMdfeContratante> contratante;
    const QString escolhido = SomenteNumeros(Dados.CpfCnpjContratante);
    if (const auto rel = ControllerMdfeContratanteRel::Listar(codMdfe)) {
        for (const auto &item : *rel) {
            std::unique_ptr<TMdfeContratante> c = ControllerMdfeContratante::Obter(item->Codcontratante);
            if (!c || c->Codcontratante <= 0)
                continue;
            // Worked out before the move below, which leaves c empty. With contractors A, B and C
            // and B confirmed, A is kept first as the default, B replaces it and the loop stops.
            // With none confirmed, A stays.
            const bool eleito = !escolhido.isEmpty() && SomenteNumeros(c->Cnpjcpf) == escolhido;
            if (!contratante || eleito)
                contratante = std::move(c);
            if (eleito)
                break;
        }
    }

    TAdicionarOperacao &op = *FDM->RORuVUVO1->Contratos().Items(0).CIOT().AdicionarOperacao;
    const QString empresa = DigitosEmpresa();
    // Read once, so that the start and end of the trip and the release of every advance carry the
    // same instant.
    const TDateTime agora = AgoraDoEmitente();
    op.MatrizCNPJ = empresa;
    op.FilialCNPJ = empresa;
    // Provisional: GerarNoProvedor replaces it, before the request is sent, with the identifier
    // recorded on the row.
    op.IdOperacaoCliente = u"MDFe-"_s + QString::number(codMdfe);
    op.DataInicioViagem = agora;
    op.DataFimViagem = agora;
    op.PesoCarga = mdfe->Pesobruto;
    op.CodigoNCMNaturezaCarga = NaturezaDoNcmZoro(mdfe->Ncmproduto);

    // One party per role: the name, document and address all come from the same register.
    TPessoa &contratanteOp = *op.Contratante;
    // With no contractor on the manifest, or with the company itself as contractor, the company's
    // own register fills the party, address included. Another contractor gets only name and
    // document here.
    const bool contratanteEhEmpresa = !contratante || SomenteNumeros(contratante->Cnpjcpf) == empresa;
    if (contratante && !contratanteEhEmpresa) {
        contratanteOp.NomeOuRazaoSocial = contratante->Razaosocialnome;
        contratanteOp.CpfOuCnpj = SomenteNumeros(contratante->Cnpjcpf);
    } else if (Emit()) {
        contratanteOp.NomeOuRazaoSocial = Emit()->Razaosocial;
        contratanteOp.CpfOuCnpj = empresa;
        if (!(QString(Emit()->Cnpjcpf).trimmed().isEmpty() && QString(Emit()->Razaosocial).trimmed().isEmpty())) {
            TEndereco &endereco = *contratanteOp.Endereco;
            endereco.CEP = SomenteNumeros(Emit()->Cep);
            endereco.Rua = Emit()->Logradouro;
            endereco.Numero = Emit()->Numero;
            endereco.Bairro = Emit()->Bairro;
            endereco.CodigoMunicipio = Emit()->Codigomunicipio;
        }
    }
    // Set on whichever party was chosen above.
    contratanteOp.ResponsavelPeloPagamento = true;

    const QString proprietario = SomenteNumeros(veiculo->Cpfcnpj);
    TPessoa &contratado = *op.Contratado;
    // The hired party is the vehicle's owner when the owner has a document and is not marked
    // "Emitente"; otherwise it is the company. The registration follows the choice: the owner's in
    // the first case, the vehicle's in the second.
    if (!proprietario.isEmpty() && !IguaisZoro(QString(veiculo->Emitenteproprietario).trimmed(), u"Emitente"_s)) {
        contratado.CpfOuCnpj = proprietario;
        contratado.RNTRC = veiculo->Rntrcproprietario;
        contratado.NomeOuRazaoSocial = veiculo->Nome;
    } else {
        contratado.CpfOuCnpj = empresa;
        contratado.RNTRC = veiculo->Rntrcveiculo;
        if (Emit()) {
            contratado.NomeOuRazaoSocial = Emit()->Razaosocial;
            TEndereco &endereco = *contratado.Endereco;
            endereco.CEP = SomenteNumeros(Emit()->Cep);
            endereco.Rua = Emit()->Logradouro;
            endereco.Numero = Emit()->Numero;
            endereco.Complemento = Emit()->Complemento;
            endereco.Bairro = Emit()->Bairro;
            endereco.CodigoMunicipio = Emit()->Codigomunicipio;
            endereco.xMunicipio = Emit()->Nomecidade;
            endereco.Uf = Emit()->Uf;
            // "(AA)NNNN-NNNN": the area code, then the number.
            const QString telefone = SomenteNumeros(Emit()->Telefone);
            // "(11)3333-4444" becomes 1133334444, split into 11 and 33334444. With fewer than ten
            // digits the area code cannot be told apart, so the telephone is left out.
            if (telefone.size() >= 10) {
                contratado.Telefones->Fixo->DDD = telefone.left(2).toInt();
                contratado.Telefones->Fixo->Numero = telefone.mid(2).toInt();
            }
        }
    }
    // Pamcard takes the driver as a payee, with an address the driver register does not hold:
    // there the payments go to the hired carrier alone.
    if (condutor && condutor->Codcondutor > 0 && m_integradora != iPamcard) {
        op.Motorista->CpfOuCnpj = SomenteNumeros(condutor->Cpfcondutor);
        op.Motorista->NomeOuRazaoSocial = condutor->Nomecondutor;
    }
    op.VeiculoCategoria = CategCombVeicToStr(TqxMDFe::ConverterCategCombVeic(mdfe->Categcombveic));

    // The tractor and the trailers, in the manifest's order.
    AcrescentaVeiculoZoro(op, *veiculo);
    const auto reboques = ControllerMdfeReboque::Listar(codMdfe);
    for (const auto &rel : *reboques) {
        // The tractor was added above; should the trailer list name it too, it must not go twice.
        if (rel->Codveiculomdfe == veiculo->Codveiculomdfe)
            continue;
        if (const auto reboque = ControllerMdfeVeiculo::Obter(rel->Codveiculomdfe);
            reboque && reboque->Codveiculomdfe > 0)
            AcrescentaVeiculoZoro(op, *reboque);
    }

    // The freight and its payments as the manifest's payment groups hold them.
    double frete = 0;
    // Counts across all payment groups, so each payment gets its own identifier. Two groups, each
    // with an advance and two instalments, are numbered 1 to 3 and then 4 to 6.
    int parcela = 0;
    const auto pagamentos = ControllerMdfeInfPag::Listar(codMdfe);
    for (const auto &pag : *pagamentos) {
        frete += pag->Valortotal;
        const auto componentes = ControllerMdfeComp::ListarPorInfPag(pag->Codmdfe_infpag);
        for (const auto &comp : *componentes) {
            TFreteItemCollectionItem &item = op.Frete->Itens->New();
            item.Tipo = QString(comp->Tpcomp).trimmed().toInt();
            item.Valor = comp->Vcomp;
        }
        if (pag->Vadiant > 0) {
            TPagamentoCollectionItem &p = op.Pagamentos->New();
            p.IdPagamentoCliente = QString::number(++parcela);
            // An advance is released at once, while the instalments below wait for their due
            // dates.
            p.DataDeLiberacao = agora;
            p.Valor = pag->Vadiant;
            p.Categoria = tcpAdiantamento;
            p.Documento = QString::number(mdfe->Numerodfe);
            p.IndicadorPagamento = u"0"_s;
            p.TipoPagamento = op.TipoPagamento;
            // Copies the hired party's document, so that party has to be filled before this loop.
            // AplicarDadosConfirmados repeats the copy because it may change the party.
            p.CpfCnpjCreditado = op.Contratado->CpfOuCnpj;
        }
        const auto prazos = ControllerMdfeInfPrazo::ListarPorInfPag(pag->Codmdfe_infpag);
        for (const auto &prazo : *prazos) {
            TPagamentoCollectionItem &p = op.Pagamentos->New();
            p.IdPagamentoCliente = QString::number(++parcela);
            p.DataDeLiberacao = prazo->Dvenc;
            p.Valor = prazo->Vparcela;
            p.Categoria = tcpQuitacao;
            p.Documento = QString::number(mdfe->Numerodfe);
            p.IndicadorPagamento = u"1"_s;
            p.TipoPagamento = op.TipoPagamento;
            p.NumeroParcela = prazo->Nparcela;
            p.CpfCnpjCreditado = op.Contratado->CpfOuCnpj;
        }
    }
    // The sum of the groups' totals, not of the payments: both can differ when a group's total is
    // not fully split into advance and instalments.
    op.ValorFrete = frete;
    op.Frete->ValorBruto = frete;
    ParcelasDosPagamentosCiot(op);
    op.TipoViagem = TipoViagemDaOperacaoCiot(Dados.TipoOperacao);

    // One trip from the first loading city to the last unloading city.
    TViagemCollectionItem &viagem = op.Viagens->New();
    viagem.DocumentoViagem = QString::number(mdfe->Numerodfe);
    // With no loading place, the origin code is left unset, and the same holds for the destination
    // below. Checking Count() also keeps the index Count() - 1 from going below zero.
    if (const auto locais = ControllerMdfeMunCarrega::Listar(codMdfe); locais->Count() > 0)
        viagem.CodigoMunicipioOrigem = MunicipioZoro((*locais)[0]->Codcidade);
    if (const auto locais = ControllerMdfeMunDescarga::Listar(codMdfe); locais->Count() > 0)
        viagem.CodigoMunicipioDestino = MunicipioZoro((*locais)[locais->Count() - 1]->Codcidade);
    viagem.CepOrigem = SomenteNumeros(mdfe->Cepcarregamento);
    viagem.CepDestino = SomenteNumeros(mdfe->Cepdescarregamento);
    viagem.TipoPagamento = op.TipoPagamento;
    viagem.Valores->TotalOperacao = frete;
    viagem.Valores->TotalViagem = frete;
    // Splits the payments by category: an advance of 300 and two instalments of 350 add 300 to the
    // advance total and 700 to the settlement total.
    for (const TPagamentoCollectionItem &p : *op.Pagamentos)
        (p.Categoria == tcpQuitacao ? viagem.Valores->TotalDeQuitacao : viagem.Valores->TotalDeAdiantamento) += p.Valor;
    return true;
}

// Lays the data the user confirmed over what PreencherDoMDFe took from the manifest, so it has to
// run after it. For most figures and texts, a zero or empty value means not given and leaves the
// manifest's in place.
void TqxCiotZoro::AplicarDadosConfirmados(const TCiotDadosViagem &Dados)
{
    TAdicionarOperacao &op = *FDM->RORuVUVO1->Contratos().Items(0).CIOT().AdicionarOperacao;
    // A document other than the one filled brings its own party's name, never the other's.
    const QList<TParteCiot> partes = PartesDoMdfeCiot(Dados.CodDocumento, Emit());
    AplicarParteCiot(op.Contratante, Dados.CpfCnpjContratante, Dados.RNTRCContratante, partes, Emit());
    AplicarParteCiot(op.Contratado, Dados.CpfCnpjContratado, Dados.RNTRCContratado, partes, Emit());
    // The line above may have put another hired party in the contract, and the payments still
    // named the earlier one.
    for (TPagamentoCollectionItem &pagamento : *op.Pagamentos)
        pagamento.CpfCnpjCreditado = op.Contratado->CpfOuCnpj;
    if (!Dados.CpfMotorista.isEmpty() && m_integradora != iPamcard) {
        op.Motorista->CpfOuCnpj = Dados.CpfMotorista;
        op.Motorista->CNH = Dados.CnhMotorista;
    }
    if (Dados.PesoCargaKg > 0)
        op.PesoCarga = Dados.PesoCargaKg;
    if (!Dados.CodNaturezaCarga.isEmpty())
        op.CodigoNCMNaturezaCarga = NaturezaDoNcmZoro(Dados.CodNaturezaCarga);
    // The range is checked before the conversion, so a number beyond the last cargo type leaves
    // the field alone instead of becoming a value the enum does not have.
    if (Dados.CodTipoCarga > 0 && Dados.CodTipoCarga <= int(tpGranelPressurizada))
        op.CodigoTipoCarga = tpTipoCarga(Dados.CodTipoCarga);
    if (Dados.ValorFrete > 0) {
        op.ValorFrete = Dados.ValorFrete;
        op.Frete->ValorBruto = Dados.ValorFrete;
    }
    if (op.Viagens->Count() > 0) {
        TViagemCollectionItem &viagem = op.Viagens->GetItem(0);
        // The legs, when there are some, replace the single distance: legs of 120 and 80 km give
        // 200, whatever DistanciaKm says. A total of 0 is not written.
        int distancia = Dados.DistanciaKm;
        if (!Dados.OrigensDestinos.isEmpty()) {
            distancia = 0;
            for (const TCiotOrigemDestinoItem &t : Dados.OrigensDestinos)
                distancia += t.DistanciaKm;
        }
        if (distancia > 0)
            viagem.DistanciaPercorrida = distancia;
        if (Dados.ValorFrete > 0) {
            viagem.Valores->TotalOperacao = Dados.ValorFrete;
            viagem.Valores->TotalViagem = Dados.ValorFrete;
        }
        if (Dados.ValorAdiantamento > 0)
            viagem.Valores->TotalDeAdiantamento = Dados.ValorAdiantamento;
        if (Dados.ValorPedagio > 0)
            viagem.Valores->Pedagio = Dados.ValorPedagio;
    }
}

// Asks for the code of an operation already declared, naming it by the client's identifier and,
// when known, by its number. It returns Resultado.Sucesso, which is stricter than acceptance: an
// accepted answer fails here when no number is known from either side.
bool TqxCiotZoro::PedirCodigo(const QString &idCliente, const QString &numeroConhecido, const QString &matriz,
                              TCiotResultado &Resultado, bool &respondido)
{
    TObterCodigoOperacaoTransporte &codigo = *PrepararContrato(opObterCodigoIOT).ObterCodigoOperacaoTransporte;
    // The contracting document the operation was declared under, or the company's when the caller
    // has none.
    codigo.MatrizCNPJ = matriz.isEmpty() ? DigitosEmpresa() : matriz;
    codigo.IdOperacaoCliente = idCliente;
    codigo.CodigoIdentificacaoOperacao = numeroConhecido;
    const bool aceito = EnviarOperacao(u"ObterCodigoIOT"_s, Resultado, respondido);
    // Kept apart from the return value, so that GerarNoProvedor can tell an accepted answer
    // without a number from a request that failed.
    m_codigoRespondido = aceito;
    if (respondido)
        Saiu(u"o pedido do código da operação %1 ao provedor"_s.arg(idCliente));
    // Must come before the check below. An accepted answer without a number still succeeds when
    // the caller knew it: with "123" passed in, Numero becomes "123". With nothing passed in, the
    // result turns into a failure.
    if (Resultado.Numero.trimmed().isEmpty())
        Resultado.Numero = numeroConhecido;
    if (aceito && Resultado.Numero.trimmed().isEmpty()) {
        // A CIOT without its number could be neither cancelled nor closed.
        Resultado.Sucesso = false;
        Resultado.Mensagem = u"ObterCodigoIOT: o provedor nao informou o numero do CIOT."_s;
    }
    if (Resultado.Sucesso)
        Resultado.CnpjCpfResp = codigo.MatrizCNPJ;
    return Resultado.Sucesso;
}

QString TqxCiotZoro::TextoCodigoNaoObtido(const QString &numero, const QString &idCliente, bool naoConsta,
                                          bool declaradaAgora, const QString &mensagem, bool naoPedido)
{
    QString texto;
    // A declaration accepted in this very action is tested first, because there the user must
    // learn that the provider already holds the operation. naoPedido counts only in these two
    // cases, and naoConsta only for an older operation that has a number.
    if (declaradaAgora && !numero.isEmpty())
        texto = u"O provedor aceitou a declaração da operação %1 e emitiu o CIOT nº %2, %3"_s.arg(
            idCliente, numero, naoPedido ? u"mas o pedido do seu código não foi enviado"_s
                                         : u"mas não informou o seu código"_s);
    else if (declaradaAgora)
        texto = u"O provedor aceitou a declaração da operação %1, %2"_s.arg(
            idCliente, naoPedido ? u"mas o pedido do código do CIOT não foi enviado"_s
                                 : u"mas não informou o código do CIOT"_s);
    else if (!numero.isEmpty() && naoConsta)
        texto = u"O provedor não localizou o CIOT nº %1, declarado antes"_s.arg(numero);
    else if (!numero.isEmpty())
        texto = u"O provedor não informou o código do CIOT nº %1, já emitido para esta operação"_s.arg(numero);
    else
        texto = u"O provedor não informou o código do CIOT da operação %1, declarada antes"_s.arg(idCliente);
    texto += declaradaAgora ? u"; nenhuma outra declaração foi enviada."_s : u"; nenhuma nova declaração foi enviada."_s;
    const QString doProvedor = mensagem.trimmed();
    return doProvedor.isEmpty() ? texto : texto + u"\r\n"_s + doProvedor;
}

bool TqxCiotZoro::PedirCodigoNaGeracao(const QString &idCliente, const QString &numeroConhecido, const QString &matriz,
                                       TCiotResultado &Resultado, bool &respondido)
{
    // While a CIOT is being generated, the code request is made under the same kind of object as a
    // request that changes something. ConferirTentativa calls PedirCodigo directly, without it.
    const TPedidoQueAltera pedido(PedidoDoCodigo());
    return PedirCodigo(idCliente, numeroConhecido, matriz, Resultado, respondido);
}

// Takes over the provider and access data a row was declared with. A row whose route is not IPEF,
// a blank route included, changes nothing.
void TqxCiotZoro::AssumirTentativa(const TCiot &ciot)
{
    if (ciot.Rota_usada.trimmed().compare(u"IPEF"_s, Qt::CaseInsensitive) != 0)
        return;
    // The order matters: the row's data must be in place before the provider is read again through
    // Config(), and the component is set up last, from both.
    AssumirDeclaracao(ciot);
    m_integradora = IntegradoraConfigurada();
    ConfigurarComponente();
}

// Returns true when Gerar has still to record Resultado, failures included, and false when the row
// was settled elsewhere and must not be written again. Dados is changed on the way: CodCiotReenvio
// comes to name the row that holds the declaration.
bool TqxCiotZoro::GerarNoProvedor(TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    ComecarAcao();
    // An attempt whose declaration may have left is settled with the provider and access data
    // it went with.
    const std::unique_ptr<TCiot> tentativa = TentativaDaGeracao(Dados);
    if (tentativa)
        AssumirTentativa(*tentativa);
    if (!VerificarIntegradora(Resultado.Mensagem))
        return true;
    if (!IguaisZoro(Dados.TpDocumento, u"MDFe"_s)) {
        Resultado.Mensagem = u"Geracao para "_s + Dados.TpDocumento + u" ainda nao implementada (apenas MDFe)."_s;
        return true;
    }
    QString erro;
    // Nothing has been declared at this point, so a failed login ends the action with its message
    // alone.
    if (!Login(erro)) {
        Resultado.Mensagem = erro;
        return true;
    }
    // The operation's identifier and its code request's: one per declared row.
    QString idCliente;
    bool respondido = false;
    // What became of an attempt whose operation is a new one now, told before the new one's outcome.
    QString aviso;
    if (tentativa) {
        // Its code is asked for first; the operation is declared again (under the same
        // identifier) only when the provider answers that it does not hold it and it gave no
        // number before.
        const QString numero = tentativa->Numero_ciot.trimmed();
        idCliente = IdOperacaoDaLinha(*tentativa);
        const bool achado =
            PedirCodigoNaGeracao(idCliente, numero, DocumentoDeclarado(*tentativa), Resultado, respondido);
        // Both parts are needed: the code counts only when it comes from an answer that was read.
        const bool naoConsta = respondido && Resultado.CodigoRetorno == kOperacaoNaoConstaZoro;
        if (achado) {
            // What the provider holds is judged as on every path that finds an operation.
            if (ReenvioDaOperacaoAchada(*tentativa, Dados, Resultado, EstadoDoRetorno(), aviso)
                != TReenvio::NovaOperacao) {
                Logout();
                return true;
            }
            // Under a fresh identifier: the one it went under names the operation found.
            idCliente = Dados.CodCiotReenvio > 0 ? RenovarIdentificador(Dados.CodCiotReenvio) : QString();
        } else if (!numero.isEmpty() || idCliente.isEmpty() || !naoConsta) {
            // Reached when the row already has a number, when there is no identifier to ask by, or
            // when the provider said anything but that it does not hold the operation. Declaring
            // again could then create a second one, so the action stops. An empty number, an
            // identifier and code 3 together let it go on.
            if (m_naoSaiu)
                ComNadaEnviado(PedidoDoCodigo().OQueSaiu, Resultado);
            else
                Resultado.Mensagem = TextoCodigoNaoObtido(numero, idCliente, naoConsta, false, Resultado.Mensagem);
            Logout();
            return true;
        } else if (tentativa->Id_operacao.trimmed().isEmpty()) {
            // The older code's identifier was the manifest's, shared by its contractors: an
            // operation it does not hold is declared under one of the row's own.
            idCliente.clear();
        }
    }
    // The login and any code request used the contract list, so the declaration needs a contract
    // of its own.
    PrepararContrato(opAdicionar);
    if (!PreencherDoMDFe(Dados.CodDocumento, Dados, erro)) {
        // Resultado may still hold the answer to the code request, which must not be recorded as
        // the outcome of a declaration that was never sent.
        LimparResultado(Resultado);
        Resultado.Mensagem = TextoNovaOperacao(aviso, {}, u"Dados insuficientes para o contrato: "_s + erro);
        Logout();
        return true;
    }
    if (Dados.DadosConfirmados)
        AplicarDadosConfirmados(Dados);
    if (m_integradora == iPamcard) {
        const TAdicionarOperacao &op = *FDM->RORuVUVO1->Contratos().Items(0).CIOT().AdicionarOperacao;
        // Checked after the confirmed data was applied, since that may have changed the parties,
        // and before the declaration is recorded, so that missing data leaves no attempt behind.
        if (const QString faltas = FaltasCadastroPamcard(op, PartesDoMdfeCiot(Dados.CodDocumento, Emit()));
            !faltas.isEmpty()) {
            LimparResultado(Resultado);
            Resultado.Mensagem = TextoNovaOperacao(aviso, {}, u"Dados insuficientes para o contrato: "_s + faltas);
            Logout();
            return true;
        }
    }
    // Recorded first: whatever happens to the answer, a retry only asks for the code.
    idCliente = RegistrarDeclaracao(Dados, idCliente, {});
    // The request must carry the identifier the row was recorded under: a later retry reads it
    // from the row and asks the provider by it.
    FDM->RORuVUVO1->Contratos().Items(0).CIOT().AdicionarOperacao->IdOperacaoCliente = idCliente;
    if (!EnviarQueAltera(PedidoQueAltera(opGeracao), u"AdicionarOperacao"_s, Resultado, respondido)) {
        // An answer that could not be read: the provider, asked at once, may hold the operation.
        if (m_respostaIlegivel) {
            // Read before the code request below, which clears the service's last answer.
            const QString detalhe = ServicoEnvio() ? ServicoEnvio()->DetalheIlegivel() : QString();
            // A result of its own, so that the declaration's outcome in Resultado survives when
            // the code request finds nothing.
            TCiotResultado achado;
            bool respondeu = false;
            if (PedirCodigoNaGeracao(idCliente, {}, DigitosEmpresa(), achado, respondeu)) {
                achado.Mensagem = TextoIlegivelResolvido(PedidoQueAltera(opGeracao), opGeracao, achado.Numero);
                Resultado = achado;
            } else {
                // No answer gives SemResposta. An answer that the operation is not held, or an
                // accepted one without a number, gives NadaAchado. Any other refusal gives Falhou.
                const TConsultaSeguinte consulta = !respondeu ? TConsultaSeguinte::SemResposta
                    : achado.CodigoRetorno == kOperacaoNaoConstaZoro || m_codigoRespondido
                    ? TConsultaSeguinte::NadaAchado
                    : TConsultaSeguinte::Falhou;
                Resultado.Mensagem = TextoRespostaIlegivel(PedidoQueAltera(opGeracao), detalhe, consulta, opGeracao, {},
                                                           achado.Mensagem);
            }
        }
        Resultado.Mensagem = TextoNovaOperacao(aviso, idCliente, Resultado.Mensagem);
        Logout();
        return true;
    }
    const QString numero = Resultado.Numero.trimmed();
    if (!numero.isEmpty()) {
        // Kept at once: whatever fails next, the row holds the CIOT the provider issued.
        TCiotResultado declarado = Resultado;
        // Recorded as not yet successful but with its number. A retry then finds the number on the
        // row, asks only for the code and does not declare again.
        declarado.Sucesso = false;
        declarado.Mensagem = u"CIOT %1 declarado; falta obter o codigo no provedor."_s.arg(numero);
        if (!GravarResultado(Dados, declarado, opGeracao, {})) {
            // Another workstation settled it meanwhile: nothing more is asked or written.
            Resultado = declarado;
            Logout();
            return false;
        }
        // From here on the data names the row just written, so the final recording in Gerar
        // concerns that row and not a new one.
        Dados.CodCiotReenvio = UltimoCodCiot();
    }
    // The row keeps the declaration's answer when the code request brought none.
    const QString respostaDaDeclaracao = Resultado.RawResponse;
    // This call empties Resultado and sets the flags anew. The two flags passed below therefore
    // speak of the code request, not of the declaration before it.
    if (!PedirCodigoNaGeracao(idCliente, numero, DigitosEmpresa(), Resultado, respondido))
        Resultado.Mensagem = TextoCodigoNaoObtido(Resultado.Numero.trimmed(), idCliente, false, true,
                                                  Resultado.Mensagem, m_pedidoSemArquivo || m_naoSaiu);
    if (Resultado.RawResponse.isEmpty())
        Resultado.RawResponse = respostaDaDeclaracao;
    Resultado.Mensagem = TextoNovaOperacao(aviso, idCliente, Resultado.Mensagem);
    Logout();
    return true;
}

// Works on a copy, because GerarNoProvedor changes the row named in the data and the caller's must
// stay as it was. Failures are recorded too; only a false return skips the recording.
bool TqxCiotZoro::Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    TCiotDadosViagem dados = Dados;
    if (GerarNoProvedor(dados, Resultado))
        GravarResultado(dados, Resultado, opGeracao, {});
    return Resultado.Sucesso;
}

// Finds out what became of an earlier attempt by asking for its code; it declares nothing. Ausente
// is given only when the provider answers that it does not hold the operation. No support, no
// login or an unclear answer gives SemResposta, so doubt is never taken for absence.
TqxCiotBase::TSituacaoTentativa TqxCiotZoro::ConferirTentativa(const TCiot &ciot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    ComecarAcao();
    m_linha = std::make_unique<TCiot>(ciot);
    AssumirTentativa(ciot);
    if (!VerificarIntegradora(Resultado.Mensagem))
        return TSituacaoTentativa::SemResposta;
    QString erro;
    if (!Login(erro)) {
        Resultado.Mensagem = erro;
        return TSituacaoTentativa::SemResposta;
    }
    bool respondido = false;
    const bool achado = PedirCodigo(IdOperacaoDaLinha(ciot), ciot.Numero_ciot.trimmed(), DocumentoDeclarado(ciot),
                                    Resultado, respondido);
    TSituacaoTentativa situacao = TSituacaoTentativa::SemResposta;
    if (achado) {
        // The state is read from the answer still held by the component, so this has to come
        // before Logout sends a request of its own.
        situacao = JulgarOperacaoAchada(ciot, Resultado, EstadoDoRetorno());
    } else if (respondido && Resultado.CodigoRetorno == kOperacaoNaoConstaZoro) {
        situacao = TSituacaoTentativa::Ausente;
    } else {
        ComNadaEnviado(u"o pedido do código da operação %1 ao provedor"_s.arg(IdOperacaoDaLinha(ciot)), Resultado);
    }
    Logout();
    return situacao;
}

void TqxCiotZoro::UsarLinha(const QString &NumeroCiot)
{
    // Row and state are cleared before the lookup, so nothing of an earlier operation is left if
    // it finds no row or throws. A state of -1 means that the provider is not known to hold the
    // CIOT cancelled or closed.
    m_linha.reset();
    m_estadoNoProvedor = -1;
    m_linha = LinhaDoNumero(NumeroCiot);
    FixarPedido(m_linha.get());
    // The row's own provider and access data, whatever the configuration names today.
    if (m_linha)
        AssumirTentativa(*m_linha);
}

void TqxCiotZoro::PreencherDaLinha(TObjectBase &alvo) const
{
    // The contract is named as it was declared: by the contracting document it was filed under.
    const QString declarado = m_linha ? DocumentoDeclarado(*m_linha) : QString();
    // Without a row, or with a row that gives no document, the company's own is used.
    alvo.MatrizCNPJ = declarado.isEmpty() ? DigitosEmpresa() : declarado;
    alvo.FilialCNPJ = alvo.MatrizCNPJ;
}

// The common path of every operation on an existing CIOT; preencher fills the part that differs.
// It returns Resultado.Sucesso, not the provider's acceptance: a refused request still succeeds
// when the provider turns out to hold the very state asked for. m_estadoNoProvedor is left for the
// caller, which does the recording.
template<typename F>
bool TqxCiotZoro::OperacaoPorNumero(TpOperacao operacao, const QString &contexto, const QString &NumeroCiot,
                                    TCiotResultado &Resultado, F preencher)
{
    LimparResultado(Resultado);
    ComecarAcao();
    QString erro;
    UsarLinha(NumeroCiot);
    if (!VerificarIntegradora(Resultado.Mensagem))
        return false;
    // An operation the provider's writer has no request for travels nowhere, not even a login.
    if (!OperacaoDisponivel(operacao, erro)) {
        Resultado.Mensagem = contexto + u": "_s + erro;
        return false;
    }
    if (!Login(erro)) {
        Resultado.Mensagem = erro;
        return false;
    }
    // Prepared only after the login, whose own request emptied the contract list.
    preencher(PrepararContrato(operacao));
    bool respondido = false;
    // A query also falls to opEncerramento here, but its branch below uses neither this code nor
    // the request built from it.
    const int codigo = operacao == opRetificar ? opRetificacao
        : operacao == opCancelar               ? opCancelamento
                                               : opEncerramento;
    // A retification, cancellation or closure changes what the provider holds; a query does not.
    bool aceito = false;
    const TPedidoSaido pedido = PedidoQueAltera(codigo, NumeroCiot);
    if (operacao == opConsultaViagem) {
        aceito = EnviarOperacao(contexto, Resultado, respondido);
        ComNadaEnviado(u"o pedido de consulta do CIOT nº %1 ao provedor"_s.arg(NumeroCiot.trimmed()), Resultado);
    } else {
        aceito = EnviarQueAltera(pedido, contexto, Resultado, respondido);
    }
    // The provider was reached and what it answered could not be read: it may have done it.
    const bool ilegivel = m_respostaIlegivel;
    if (aceito) {
        Resultado.Numero = NumeroCiot;
    } else if ((respondido || ilegivel) && operacao != opConsultaViagem) {
        // A refusal or fault (whoever wrote it) may only say that an earlier attempt, whose answer
        // never came, went through, and an answer not read may have been either: the provider's
        // own state, asked at once, settles it.
        const QString detalhe = ServicoEnvio() ? ServicoEnvio()->DetalheIlegivel() : QString();
        // The detail was taken, and m_respostaIlegivel copied, before this point because
        // EstadoNoProvedor sends a request that overwrites both. SemResposta is the starting value
        // until that query says otherwise.
        TConsultaSeguinte consulta = TConsultaSeguinte::SemResposta;
        QString motivo;
        const int estado = EstadoNoProvedor(NumeroCiot, consulta, motivo);
        m_estadoNoProvedor = EstadoEncerrado(estado) ? estado : -1;
        if (m_estadoNoProvedor >= 0) {
            // A cancellation refused because the CIOT is already cancelled counts as done. If the
            // provider holds it closed instead, the cancellation failed, yet the closure is still
            // what GravarEstado puts on the row.
            Resultado.Sucesso = m_estadoNoProvedor == codigo;
            Resultado.Numero = NumeroCiot;
            // A refusal is told after what the provider holds: its own reason, never the envelope.
            Resultado.Mensagem = ilegivel
                ? TextoIlegivelResolvido(pedido, m_estadoNoProvedor, NumeroCiot)
                : TextoRecusaResolvida(Resultado.Mensagem, codigo, m_estadoNoProvedor, NumeroCiot);
        } else if (ilegivel) {
            Resultado.Mensagem = TextoRespostaIlegivel(pedido, detalhe, consulta, codigo, NumeroCiot, motivo);
        } else {
            Resultado.Mensagem = TextoRecusaConsultada(Resultado.Mensagem, consulta, codigo, NumeroCiot, motivo);
        }
    }
    Logout();
    return Resultado.Sucesso;
}

// Returns opCancelamento or opEncerramento when the provider holds the CIOT ended, and -1
// otherwise. achou explains a -1: EmVigor is set for any operation found, so it means in force
// only together with that -1. The session must be open already.
int TqxCiotZoro::EstadoNoProvedor(const QString &NumeroCiot, TConsultaSeguinte &achou, QString &motivo)
{
    TObterCodigoOperacaoTransporte &consulta = *PrepararContrato(opObterCodigoIOT).ObterCodigoOperacaoTransporte;
    PreencherDaLinha(consulta);
    consulta.IdOperacaoCliente = m_linha ? IdOperacaoDaLinha(*m_linha) : QString();
    consulta.CodigoIdentificacaoOperacao = NumeroCiot;
    TCiotResultado achado;
    bool respondido = false;
    const bool aceito = EnviarOperacao(u"ObterCodigoIOT"_s, achado, respondido);
    // Unlike PedirCodigo, the number asked about does not stand in for a blank one: an accepted
    // answer without a number counts as nothing found.
    if (!aceito || achado.Numero.trimmed().isEmpty()) {
        achou = !respondido                                            ? TConsultaSeguinte::SemResposta
            : aceito || achado.CodigoRetorno == kOperacaoNaoConstaZoro ? TConsultaSeguinte::NadaAchado
                                                                       : TConsultaSeguinte::Falhou;
        motivo = achado.Mensagem;
        return -1;
    }
    const int estado = EstadoDoRetorno();
    achou = TConsultaSeguinte::EmVigor;
    return EstadoEncerrado(estado) ? estado : -1;
}

// Reads the state from the last answer without sending anything, so it must follow directly on a
// code request. opGeracao stands for not ended, also when the answer gives no known state. For an
// ended CIOT it passes on the provider's date as well.
int TqxCiotZoro::EstadoDoRetorno()
{
    TCIOTEnviar *envio = ServicoEnvio();
    if (!envio)
        return opGeracao;
    const auto &retorno = envio->RetornoEnvio().RetEnvio();
    switch (retorno.EstadoCiot) {
    case ecCancelado: InformarDataNoProvedor(retorno.DataCancelamento); return opCancelamento;
    case ecEncerrado: InformarDataNoProvedor(retorno.DataEncerramento); return opEncerramento;
    default: return opGeracao;
    }
}

void TqxCiotZoro::GravarEstado(const QString &NumeroCiot, int codigo, const QString &Justificativa,
                               const TCiotResultado &Resultado)
{
    // With no ended state found at the provider, the row gets the outcome as it is, success or
    // failure, under the operation that was asked for.
    if (m_estadoNoProvedor < 0) {
        AtualizarPorNumero(NumeroCiot, Resultado, codigo, Justificativa);
        return;
    }
    // The row takes the state the provider holds, whichever was asked for.
    TCiotResultado aplicado = Resultado;
    // The copy is marked successful because the state really holds at the provider, even if the
    // request was refused; the caller's Resultado keeps its own outcome. The justification is kept
    // only for a cancellation: asked to cancel a CIOT that is already closed, it is dropped.
    aplicado.Sucesso = true;
    AtualizarPorNumero(NumeroCiot, aplicado, m_estadoNoProvedor,
                       m_estadoNoProvedor == opCancelamento ? Justificativa : QString(),
                       TOrigemResposta::EstadoNoProvedor);
}

bool TqxCiotZoro::Retificar(const TCiotDadosViagem &Dados, const QString &NumeroCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    DocumentoDaOperacao(Dados.TpDocumento, Dados.CodDocumento);
    OperacaoPorNumero(opRetificar, u"Retificar"_s, NumeroCiot, Resultado, [&](TCIOT &ciot) {
        TRetificarOperacao &ret = *ciot.RetificarOperacao;
        ret.CodigoIdentificacaoOperacao = NumeroCiot;
        // Without a plate no vehicle is sent, so registration and axles alone do not make one.
        if (!Dados.Placa.trimmed().isEmpty()) {
            TVeiculoCollectionItem &item = ret.Veiculos->New();
            item.SetPlaca(Dados.Placa.trimmed().toUpper());
            item.RNTRC = Dados.RNTRCVeiculo;
            item.NumeroEixos = Dados.NumeroEixos;
        }
        // Weight, freight, cargo nature and distance go as given, zeros included, with no fallback
        // to the row or its manifest.
        ret.PesoCarga = Dados.PesoCargaKg;
        ret.ValorFrete = Dados.ValorFrete;
        ret.CodigoNCMNaturezaCarga = NaturezaDoNcmZoro(Dados.CodNaturezaCarga);
        ret.DistanciaPercorrida = Dados.DistanciaKm;
    });
    // A retification refused because the provider holds the CIOT ended: the row takes that state.
    if (m_estadoNoProvedor >= 0)
        GravarEstado(NumeroCiot, opRetificacao, {}, Resultado);
    else
        GravarResultado(Dados, Resultado, opRetificacao, {}, NumeroCiot);
    return Resultado.Sucesso;
}

bool TqxCiotZoro::Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado)
{
    const bool enviado = OperacaoPorNumero(opCancelar, u"Cancelar"_s, NumeroCiot, Resultado, [&](TCIOT &ciot) {
        TCancelarOperacao &cancelar = *ciot.CancelarOperacao;
        PreencherDaLinha(cancelar);
        cancelar.CodigoIdentificacaoOperacao = NumeroCiot;
        cancelar.Motivo = Justificativa;
    });
    // Runs even when nothing was sent: OperacaoPorNumero has by then reset the state to -1, so an
    // early refusal is recorded as a failed cancellation. Encerrar works the same way.
    GravarEstado(NumeroCiot, opCancelamento, Justificativa, Resultado);
    return enviado;
}

bool TqxCiotZoro::Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    const bool enviado = OperacaoPorNumero(opEncerrar, u"Encerrar"_s, NumeroCiot, Resultado, [&](TCIOT &ciot) {
        TEncerrarOperacao &encerrar = *ciot.EncerrarOperacao;
        PreencherDaLinha(encerrar);
        encerrar.CodigoIdentificacaoOperacao = NumeroCiot;
        // Without a row there is nothing to take weight, freight and freight items from, and the
        // closure goes with its identification alone.
        if (m_linha) {
            // What was declared: the row's weight and freight, else its manifest's.
            encerrar.PesoCarga = PesoCargaKg(*m_linha);
            encerrar.Frete->ValorBruto = ValorFrete(*m_linha);
            ItensDeFreteDoMdfeCiot(m_linha->Cod_documento, *encerrar.Frete->Itens);
        }
    });
    GravarEstado(NumeroCiot, opEncerramento, {}, Resultado);
    return enviado;
}


// Unlike the other operations by number, a query does not record its result on the row; the answer
// only goes back to the caller.
bool TqxCiotZoro::Consultar(const QString &NumeroCiot, TCiotResultado &Resultado)
{
    return OperacaoPorNumero(opConsultaViagem, u"Consultar"_s, NumeroCiot, Resultado, [](TCIOT &) {});
}

// Ties the IPEF route to this class. It has to run before a provider for that route is requested,
// and the function registered builds a new object for the given company at each call.
void RegistraProvedorCiotZoro()
{
    RegistraProvedorCiot(TCiotRota::crIPEF, [](qint32 empresaId) { return std::make_unique<TqxCiotZoro>(empresaId); });
}
