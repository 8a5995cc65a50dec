#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "Controller.CiotConfiguracao.h"
#include "Controller.CiotOrigemDestino.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeInfPag.h"
#include "http/HttpCliente.h"
#include "qxCiotAnttTransporte.h"
#include "qxCiotOperacaoUnica.h"
#include "qxRTTIHelper.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {
const QString kPendente = u"Pendente"_s;

bool Iguais(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

NullableInteger ChaveOuNulo(qint32 valor)
{
    return valor > 0 ? NullableInteger(valor) : NullableInteger();
}

NullableDouble PositivoOuNulo(double valor)
{
    return valor > 0 ? NullableDouble(valor) : NullableDouble();
}

NullableDouble CoordenadaOuNula(double valor)
{
    return valor != 0.0 ? NullableDouble(valor) : NullableDouble();
}

// The status and date of an accepted operation; a generation and a retification also take
// the number and protocol (a retification and AtualizarPorNumero only when not blank).
void AplicaSucesso(TCiot &ciot, const TCiotResultado &resultado, int codigo, const QString &justificativa,
                   TDateTime agora, bool numeroSempre)
{
    const auto copiaNumero = [&] {
        if (numeroSempre || !resultado.Numero.trimmed().isEmpty())
            ciot.Numero_ciot = resultado.Numero;
        if (numeroSempre || !resultado.Protocolo.trimmed().isEmpty())
            ciot.Protocolo = resultado.Protocolo;
    };
    switch (codigo) {
    case TqxCiotBase::opGeracao:
        // A CIOT the row already dates (a kept answer's) keeps the moment it was issued.
        if (!ciot.Data_geracao.HasValue() || ciot.Numero_ciot.trimmed() != resultado.Numero.trimmed())
            ciot.Data_geracao = agora;
        copiaNumero();
        ciot.Status = u"Gerado"_s;
        break;
    case TqxCiotBase::opRetificacao:
        numeroSempre = false;
        copiaNumero();
        ciot.Status = u"Retificado"_s;
        ciot.Data_retificacao = agora;
        break;
    case TqxCiotBase::opCancelamento:
        ciot.Status = u"Cancelado"_s;
        ciot.Data_cancelamento = agora;
        ciot.Justificativa = justificativa;
        break;
    case TqxCiotBase::opEncerramento:
        ciot.Status = u"Encerrado"_s;
        ciot.Data_encerramento = agora;
        break;
    default: break;
    }
}
// The cities and coordinates of the trip, and for a generation or retification its cargo.
void AplicaViagem(TCiot &ciot, const TCiotDadosViagem &dados, bool comCarga)
{
    ciot.Codcidade_origem = ChaveOuNulo(dados.CodCidadeOrigem);
    ciot.Codcidade_destino = ChaveOuNulo(dados.CodCidadeDestino);
    ciot.Lat_origem = CoordenadaOuNula(dados.LatOrigem);
    ciot.Lon_origem = CoordenadaOuNula(dados.LonOrigem);
    ciot.Lat_destino = CoordenadaOuNula(dados.LatDestino);
    ciot.Lon_destino = CoordenadaOuNula(dados.LonDestino);
    if (!comCarga)
        return;
    ciot.Tipo_operacao = ChaveOuNulo(dados.TipoOperacao);
    ciot.Codigo_natureza_carga = dados.CodNaturezaCarga.trimmed();
    ciot.Codigo_tipo_carga = ChaveOuNulo(dados.CodTipoCarga);
    ciot.Peso_carga_kg = PositivoOuNulo(dados.PesoCargaKg);
    ciot.Valor_frete = PositivoOuNulo(dados.ValorFrete);
    ciot.Valor_adiantamento = PositivoOuNulo(dados.ValorAdiantamento);
    ciot.Valor_pedagio = PositivoOuNulo(dados.ValorPedagio);
}
} // namespace

void TqxCiotBase::CortaTextos(TCiot &ciot)
{
    for (const TqxPropriedade *p : ciot.Classe().Propriedades()) {
        const int tamanho = GetMaxSize(*p);
        if (p->TipoValor() != TTipoValor::String || tamanho <= 0)
            continue;
        const QString texto = p->GetValue(ciot).ToString();
        if (texto.size() > tamanho)
            p->SetValue(ciot, TVariant(texto.left(tamanho)));
    }
}

TqxCiotBase::TqxCiotBase(qint32 empresaId)
    : m_empresaId(empresaId), m_config(ControllerCiotConfiguracao::Obter(empresaId)),
      m_emit(ControllerEmitenteDFe::Obter(empresaId))
{ }

TqxCiotBase::~TqxCiotBase()
{
    // What a session's end reported while an answer's storing that never concluded took the lock
    // again is still logged, once.
    try {
        DescartarRetomada();
    } catch (...) { }
}

namespace {
// A row a generation may write to again: of the document, in "Erro" or "Pendente", and not
// another contractor's operation (contratante: empty for any).
bool ReutilizavelCiot(const TCiot &ciot, const QString &tipoDocumento, qint32 codDocumento, const QString &contratante)
{
    const QString status = ciot.Status.trimmed();
    return ciot.Codciot > 0 && Iguais(ciot.Tipo_documento, tipoDocumento) && ciot.Cod_documento == codDocumento
        && (Iguais(status, u"Erro"_s) || Iguais(status, kPendente))
        && (contratante.isEmpty() || SomenteNumeros(ciot.Cnpjcpf_contratante) == contratante);
}

// The declaration an agency row stores (not a retification's request, which names the number
// too); an empty object when it stores none.
QJsonObject DeclaracaoGuardada(const TCiot &ciot)
{
    const QJsonObject o = QJsonDocument::fromJson(QString(ciot.Request_payload).toUtf8()).object();
    if (!o.contains(u"DataDeclaracao"_s) || o.contains(u"CodigoIdentificacaoOperacao"_s))
        return {};
    return o;
}

// The moment a stored declaration gives for DataDeclaracao; invalid when none.
QDateTime MomentoDeclarado(const QJsonObject &declaracao)
{
    return QDateTime::fromString(declaracao.value(u"DataDeclaracao"_s).toString().left(19), u"yyyy-MM-dd'T'HH:mm:ss"_s);
}

// Whether the row's declaration may have left: it holds an operation identifier or a number,
// or was declared by the older code.
bool DeclaradaCiot(const TCiot &ciot)
{
    return !ciot.Id_operacao.trimmed().isEmpty() || !ciot.Numero_ciot.trimmed().isEmpty()
        || TqxCiotBase::DeclaradaAntesDosIdentificadores(ciot);
}
} // namespace

bool TqxCiotBase::DeclaradaAntesDosIdentificadores(const TCiot &ciot)
{
    return DeclaradaAntesDosIdentificadoresCiot(ciot);
}

QString TqxCiotBase::IdentificadorDaTentativa(const TCiot &ciot)
{
    const QString id = ciot.Id_operacao.trimmed();
    if (!id.isEmpty() || !DeclaradaAntesDosIdentificadores(ciot))
        return id;
    if (Iguais(ciot.Rota_usada.trimmed(), u"ANTT"_s))
        return DeclaracaoGuardada(ciot).value(u"IdOperacaoTransporte"_s).toString().trimmed();
    return u"%1-%2"_s.arg(ciot.Tipo_documento.trimmed()).arg(qint32(ciot.Cod_documento));
}

bool TqxCiotBase::TentativaSemNumero(const TCiot &ciot)
{
    const QString status = ciot.Status.trimmed();
    return ciot.Codciot > 0 && ciot.Numero_ciot.trimmed().isEmpty()
        && (Iguais(status, u"Erro"_s) || Iguais(status, kPendente)) && LinhaVivaCiot(ciot);
}

bool TqxCiotBase::RecuperarIdentificador(TCiot &ciot)
{
    if (!DeclaradaAntesDosIdentificadores(ciot) || !Iguais(ciot.Rota_usada.trimmed(), u"ANTT"_s))
        return false;
    const QJsonObject declaracao = DeclaracaoGuardada(ciot);
    ciot.Id_operacao = declaracao.value(u"IdOperacaoTransporte"_s).toString().trimmed();
    if (!ciot.Data_declaracao.HasValue()) {
        const QDateTime momento = MomentoDeclarado(declaracao);
        if (momento.isValid())
            ciot.Data_declaracao = TDateTime::FromDateTime(momento);
    }
    // Written before anything else can fail: a later write replaces the stored request.
    ControllerCiot::Gravar(ciot);
    return true;
}

void TqxCiotBase::ConservarDataDeclaracao(TCiot &ciot)
{
    if (ciot.Codciot <= 0 || ciot.Data_declaracao.HasValue())
        return;
    const QDateTime momento = MomentoDeclarado(DeclaracaoGuardada(ciot));
    if (momento.isValid())
        ciot.Data_declaracao = TDateTime::FromDateTime(momento);
    else if (ciot.Data_geracao.HasValue())
        ciot.Data_declaracao = ciot.Data_geracao;
    else
        return;
    ControllerCiot::Gravar(ciot);
}

std::unique_ptr<TCiot> TqxCiotBase::LocalizarOuCriarCiot(const QString &TipoDocumento, qint32 CodDocumento,
                                                         bool usarAtual, qint32 CodCiot, const QString &contratante)
{
    std::unique_ptr<TCiot> ciot;
    if (usarAtual) {
        ciot = ControllerCiot::ObterAtualPorDocumento(TipoDocumento, CodDocumento);
    } else if (CodCiot > 0) {
        ciot = ControllerCiot::Obter(CodCiot);
        if (ciot && !ReutilizavelCiot(*ciot, TipoDocumento, CodDocumento, SomenteNumeros(contratante)))
            ciot.reset();
    }
    if (!ciot) {
        ciot = std::make_unique<TCiot>();
        ciot->Empresa_id = m_empresaId;
        ciot->Tipo_documento = TipoDocumento;
        ciot->Cod_documento = CodDocumento;
        ciot->Status = kPendente;
    }
    return ciot;
}

std::unique_ptr<TCiot> TqxCiotBase::TentativaDeclarada(const TCiotDadosViagem &Dados)
{
    if (Dados.CodCiotReenvio <= 0)
        return {};
    std::unique_ptr<TCiot> ciot = ControllerCiot::Obter(Dados.CodCiotReenvio);
    if (!ciot
        || !ReutilizavelCiot(*ciot, Dados.TpDocumento, Dados.CodDocumento, SomenteNumeros(Dados.CpfCnpjContratante))
        || !DeclaradaCiot(*ciot))
        return {};
    RecuperarIdentificador(*ciot);
    return ciot;
}

int TqxCiotBase::AnoDeclaracao(const TCiot &ciot)
{
    if (ciot.Data_declaracao.HasValue())
        return ciot.Data_declaracao.Value().ToDateTime().date().year();
    bool ok = false;
    const int ano = DeclaracaoGuardada(ciot).value(u"DataDeclaracao"_s).toString().left(4).toInt(&ok);
    if (ok && ano > 0)
        return ano;
    const NullableDateTime datas[] = {ciot.Data_geracao, ciot.Datacadastro};
    for (const NullableDateTime &data : datas)
        if (data.HasValue())
            return data.Value().ToDateTime().date().year();
    return AgoraDoPrograma().Date().year();
}

namespace {
std::unique_ptr<TMdfe> ManifestoDoCiot(const TCiot &ciot)
{
    if (!Iguais(ciot.Tipo_documento, u"MDFe"_s) || ciot.Cod_documento <= 0)
        return {};
    std::unique_ptr<TMdfe> mdfe = ControllerMdfe::Obter(ciot.Cod_documento);
    if (mdfe && mdfe->Codmdfe <= 0)
        mdfe.reset();
    return mdfe;
}
} // namespace

double TqxCiotBase::PesoCargaKg(const TCiot &ciot)
{
    const NullableDouble peso = ciot.Peso_carga_kg;
    if (peso.HasValue() && peso.Value() > 0)
        return peso.Value();
    const std::unique_ptr<TMdfe> mdfe = ManifestoDoCiot(ciot);
    if (!mdfe)
        return 0;
    const QString unidade = QString(mdfe->Undpesobruto).trimmed().toUpper();
    const double bruto = mdfe->Pesobruto;
    return unidade == u"TN"_s || unidade == u"T"_s || unidade == u"TON"_s ? bruto * 1000 : bruto;
}

double TqxCiotBase::ValorFrete(const TCiot &ciot)
{
    const NullableDouble frete = ciot.Valor_frete;
    if (frete.HasValue() && frete.Value() > 0)
        return frete.Value();
    double total = 0;
    if (!ManifestoDoCiot(ciot))
        return total;
    const auto pagamentos = ControllerMdfeInfPag::Listar(ciot.Cod_documento);
    for (const auto &pag : *pagamentos)
        total += pag->Valortotal;
    return total;
}

std::unique_ptr<TCiot> TqxCiotBase::LinhaReenvio(const TCiotDadosViagem &Dados)
{
    if (Dados.CodCiotReenvio <= 0)
        return {};
    std::unique_ptr<TCiot> ciot = LocalizarOuCriarCiot(Dados.TpDocumento, Dados.CodDocumento, false,
                                                       Dados.CodCiotReenvio, Dados.CpfCnpjContratante);
    if (ciot->Codciot <= 0)
        ciot.reset();
    return ciot;
}

void TqxCiotBase::AplicaRota(TCiot &ciot) const
{
    // A row whose declaration may have left keeps what it was declared with.
    if (!DeclaradaCiot(ciot)) {
        if (m_config) {
            ciot.Rota_usada = m_config->Rota;
            const bool semIpef = Iguais(m_config->Rota, u"ANTT"_s) || Iguais(m_config->Ipef, u"Nenhum"_s);
            ciot.Ipef_usada = semIpef ? QString() : m_config->Ipef;
            ciot.Ambiente_usado = m_config->Ambiente;
            ciot.Usuario_usado = m_config->Usuario;
            ciot.Certificado_usado = m_config->Certificado_numserie;
            ciot.Url_usada = EnderecoSemCredenciais(m_config->Url_customizada);
        }
    }
    // rota_usada may not be null: a row without a route of its own takes the default route.
    if (ciot.Rota_usada.trimmed().isEmpty())
        ciot.Rota_usada = u"IPEF"_s;
}

void TqxCiotBase::AssumirDeclaracao(const TCiot &ciot)
{
    if (!m_config)
        return;
    const QString rota = ciot.Rota_usada.trimmed().toUpper();
    if (rota == u"ANTT"_s || rota == u"IPEF"_s) {
        m_config->Rota = rota;
        if (rota == u"IPEF"_s && !ciot.Ipef_usada.trimmed().isEmpty())
            m_config->Ipef = ciot.Ipef_usada;
    }
    // A row declared before its access data were kept takes the configuration's.
    if (ciot.Ambiente_usado.trimmed().isEmpty())
        return;
    m_config->Ambiente = ciot.Ambiente_usado;
    m_config->Usuario = ciot.Usuario_usado;
    m_config->Certificado_numserie = ciot.Certificado_usado;
    // The row keeps no credentials: the configured address keeps them when it is the same one.
    if (EnderecoSemCredenciais(m_config->Url_customizada) != ciot.Url_usada)
        m_config->Url_customizada = ciot.Url_usada;
}

QString TqxCiotBase::RegistrarDeclaracao(TCiotDadosViagem &Dados, const QString &idOperacao, const QString &requisicao)
{
    // What another workstation did meanwhile, read again before anything is recorded or sent.
    if (QString motivo; AntesDaDeclaracao && !AntesDaDeclaracao(Dados, motivo))
        throw EDeclaracaoImpedida(motivo);
    std::unique_ptr<TCiot> ciot = LocalizarOuCriarCiot(Dados.TpDocumento, Dados.CodDocumento, false,
                                                       Dados.CodCiotReenvio, Dados.CpfCnpjContratante);
    AplicaRota(*ciot);
    QString id = ciot->Id_operacao.trimmed();
    if (id.isEmpty())
        ciot->Id_operacao = id = idOperacao.trimmed();
    ciot->Cnpjcpf_contratante = DocumentoContratante(Dados);
    // This declaration goes under the company's CNPJ as the register holds it now.
    ciot->Cnpj_matriz_usado = Emit() ? SomenteNumeros(Emit()->Cnpjcpf) : QString();
    ciot->Mensagem_retorno = u"Declaracao enviada ao provedor; o resultado ainda nao foi registrado."_s;
    if (!requisicao.isEmpty())
        ciot->Request_payload = requisicao;
    // The moment the declaration sent holds, when it holds one (the agency's).
    if (const QDateTime momento = MomentoDeclarado(QJsonDocument::fromJson(requisicao.toUtf8()).object());
        momento.isValid())
        ciot->Data_declaracao = TDateTime::FromDateTime(momento);
    AplicaViagem(*ciot, Dados, true);
    ciot->Dataalteracao = AgoraDoEmitente();
    CortaTextos(*ciot);
    ControllerCiot::Gravar(*ciot);
    if (id.isEmpty()) {
        id = u"%1-%2-%3"_s.arg(Dados.TpDocumento).arg(Dados.CodDocumento).arg(ciot->Codciot);
        ciot->Id_operacao = id;
        ControllerCiot::Gravar(*ciot);
    }
    if (!Dados.OrigensDestinos.isEmpty())
        SubstituirTrechos(ciot->Codciot, Dados.OrigensDestinos);
    Dados.CodCiotReenvio = ciot->Codciot;
    m_ultimoCodCiot = ciot->Codciot;
    GuardarDeclarada(ciot.get());
    return id;
}

QString TqxCiotBase::DocumentoContratante(const TCiotDadosViagem &Dados) const
{
    const QString informado = SomenteNumeros(Dados.CpfCnpjContratante);
    if (!informado.isEmpty())
        return informado;
    if (Iguais(Dados.TpDocumento.trimmed(), u"MDFe"_s) && Dados.CodDocumento > 0) {
        const auto rels = ControllerMdfeContratanteRel::Listar(Dados.CodDocumento);
        if (rels->Count() > 0)
            if (const auto c = ControllerMdfeContratante::Obter((*rels)[0]->Codcontratante); c && c->Codcontratante > 0)
                return SomenteNumeros(c->Cnpjcpf);
    }
    return Emit() ? SomenteNumeros(Emit()->Cnpjcpf) : QString();
}

TqxCiotBase::TSituacaoTentativa TqxCiotBase::ConferirTentativa(const TCiot &, TCiotResultado &Resultado)
{
    Resultado.Mensagem = u"Esta rota não consulta a situação de uma operação no provedor."_s;
    return TSituacaoTentativa::SemResposta;
}

TqxCiotBase::TSituacaoTentativa TqxCiotBase::ConferirTentativaDaLinha(const TCiot &ciot, TCiotResultado &Resultado)
{
    m_linhaDaOperacao = 0;
    m_codAchadaRefeita = 0;
    m_avisoAchada.clear();
    m_estadoAchado = opGeracao;
    m_dataNoProvedor = TDateTime();
    // Read now: the answer may have to be kept when the database cannot be read.
    LerEmpresaDoDocumento(ciot.Tipo_documento, ciot.Cod_documento);
    const TSituacaoTentativa situacao = ConferirTentativa(ciot, Resultado);
    return situacao == TSituacaoTentativa::Mantida && m_linhaDaOperacao > 0 ? TSituacaoTentativa::DeOutraLinha
                                                                            : situacao;
}

TqxCiotBase::TSituacaoTentativa TqxCiotBase::EscreverOperacaoAchada(const TCiot &linha, const TCiotResultado &Resultado,
                                                                    int estado)
{
    m_linhaDaOperacao = 0;
    std::unique_ptr<TCiot> ciot = ControllerCiot::Obter(linha.Codciot);
    // An operation the provider issued always has a row: the attempt's, else, gone, a new one of
    // what the attempt was declared with.
    const bool refeita = !ciot || ciot->Codciot <= 0;
    if (refeita) {
        ciot = std::make_unique<TCiot>(linha);
        ciot->Codciot = 0;
    }
    const TDateTime agora = AgoraDoEmitente();
    const QString numero = Resultado.Numero.trimmed();
    // The provider holds the operation: its account of it, whatever the request's own outcome.
    TCiotResultado achado = Resultado;
    achado.Sucesso = true;
    // The provider's answer about the operation reaches every row of the program holding it.
    const auto escreveEstado = [&] {
        if (!EstadoEncerrado(estado))
            return;
        const auto linhas = LinhasDaOperacaoCiot(ciot->Tipo_documento, ciot->Cod_documento, numero, true);
        for (const auto &outra : *linhas) {
            if (outra->Codciot == ciot->Codciot)
                continue;
            GravarRespostaNaLinha(*outra, achado, estado, TOrigemResposta::EstadoNoProvedor, {}, false, agora);
            CortaTextos(*outra);
            ControllerCiot::Gravar(*outra);
        }
    };
    if (const std::unique_ptr<TCiot> outra = OutraLinhaDaOperacao(*ciot, numero)) {
        m_linhaDaOperacao = outra->Codciot;
        escreveEstado();
        if (refeita)
            return TSituacaoTentativa::DeOutraLinha; // held there; nothing of the attempt is left
        ciot->Mensagem_retorno =
            TextoTentativa(ProvedorDaTentativa(*ciot), IdentificadorDaTentativa(*ciot),
                           TSituacaoTentativa::DeOutraLinha, numero, {}, outra->Codciot, m_estadoAchado);
        ciot->Dataalteracao = agora;
        CortaTextos(*ciot);
        ControllerCiot::Gravar(*ciot);
        return TSituacaoTentativa::DeOutraLinha;
    }
    // The row keeps its declaration; the answer is the provider's account of it. A row settled
    // meanwhile (read here, under the manifest's lock) changes only by what is not yet so.
    const bool tentativa = EstadoDaLinha(*ciot) == -1;
    GravarRespostaNaLinha(*ciot, achado, opGeracao, TOrigemResposta::EstadoNoProvedor, {}, false, agora);
    if (EstadoEncerrado(estado))
        GravarRespostaNaLinha(*ciot, achado, estado, TOrigemResposta::EstadoNoProvedor, {}, false, agora);
    if (tentativa && ciot->Cnpjcpf_responsavel.trimmed().isEmpty())
        ciot->Cnpjcpf_responsavel = Resultado.CnpjCpfResp.trimmed().isEmpty()
            ? (Emit() ? SomenteNumeros(Emit()->Cnpjcpf) : QString())
            : Resultado.CnpjCpfResp;
    if (refeita) {
        m_emissaoSemLinha = true;
        m_avisoAchada = TextoLinhaRefeita(linha, numero);
        // The provider's own words first, as a generation's row recorded anew keeps them.
        const QString doProvedor = Resultado.Mensagem.trimmed();
        ciot->Mensagem_retorno = doProvedor.isEmpty() ? m_avisoAchada : doProvedor + u"\r\n"_s + m_avisoAchada;
    }
    CortaTextos(*ciot);
    ControllerCiot::Gravar(*ciot);
    if (refeita)
        m_codAchadaRefeita = ciot->Codciot;
    escreveEstado();
    return TSituacaoTentativa::Mantida;
}

std::unique_ptr<TCiot> TqxCiotBase::OutraLinhaDaOperacao(const TCiot &ciot, const QString &numero) const
{
    // A row already holding a number is that number's row; one without is another row's
    // operation when another row of the program on its document holds the number.
    if (!ciot.Numero_ciot.trimmed().isEmpty() || numero.trimmed().isEmpty())
        return {};
    std::unique_ptr<TCiot> outra = LinhaDaOperacaoCiot(ciot.Tipo_documento, ciot.Cod_documento, numero, true);
    if (outra && outra->Codciot == ciot.Codciot)
        outra.reset();
    return outra;
}

TqxCiotBase::TReenvio TqxCiotBase::ReenvioDaOperacaoAchada(const TCiot &tentativa, TCiotDadosViagem &Dados,
                                                           TCiotResultado &Resultado, int estado, QString &aviso)
{
    const QString identificador = IdentificadorDaTentativa(tentativa);
    const QString numero = Resultado.Numero.trimmed();
    m_numeroJaGravado.clear();
    if (!EstadoEncerrado(estado)) {
        // Its own operation in force, which the generation's outcome writes: told under the
        // action's lock, taken again when its session ended since the code request left (the
        // answer kept here when it is not had).
        bool propria = false;
        GravarEmitida(
            tentativa, opGeracao, numero,
            [&](QString &porque) {
                const TLinhaRetomada retomada = TentativaComoNoPedido(tentativa, numero, opGeracao, porque);
                if (retomada == TLinhaRetomada::ComoNoProvedor) {
                    m_numeroJaGravado = numero;
                    const std::unique_ptr<TCiot> agora = ControllerCiot::Obter(tentativa.Codciot);
                    m_estadoJaGravado = agora ? EstadoDaLinha(*agora) : opGeracao;
                }
                return retomada;
            },
            [&] { propria = !OutraLinhaDaOperacao(tentativa, numero); },
            [&](TDateTime momento, QString &erro) {
                return GuardarOperacaoAchada(tentativa, Resultado, opGeracao, momento, erro);
            },
            false);
        if (propria || !m_numeroJaGravado.isEmpty())
            return TReenvio::Atendida;
    }
    const TSituacaoTentativa situacao = JulgarOperacaoAchada(tentativa, Resultado, estado, false);
    if (m_achadaPorOutra) {
        // Another workstation stored it on the row while this one's session was gone, and ended it
        // since: told by its number and state (GravarEmissao), nothing declared over it.
        m_numeroJaGravado = numero;
        m_estadoJaGravado = m_estadoAchado;
        Resultado.Numero = numero;
        return TReenvio::Atendida;
    }
    QString texto = TextoTentativa(ProvedorDaTentativa(tentativa), identificador, situacao, numero, {},
                                   LinhaDaOperacao(), m_estadoAchado);
    if (!m_avisoAchada.isEmpty())
        texto += u"\r\n"_s + m_avisoAchada;
    if (situacao == TSituacaoTentativa::DeOutraLinha && !EstadoEncerrado(estado)) {
        // In force on another row: it serves this contractor when that row is its (or names none).
        const std::unique_ptr<TCiot> outra = ControllerCiot::Obter(LinhaDaOperacao());
        const QString dona = outra ? SomenteNumeros(outra->Cnpjcpf_contratante) : QString();
        const QString contratante = DocumentoContratante(Dados);
        if (dona.isEmpty() || dona == contratante) {
            Resultado.Sucesso = false;
            Resultado.Numero.clear();
            Resultado.Mensagem = texto
                + u"\r\nO contratante %1 já tem o CIOT %2 neste documento; nenhuma nova operação foi declarada."_s.arg(
                    contratante, numero);
            return TReenvio::JaAtendida;
        }
    }
    // Ended, or another contractor's: this contractor's operation is a new one. An attempt that
    // took the ended number is that operation's row; one that is another row's goes on.
    Dados.CodCiotReenvio = situacao == TSituacaoTentativa::DeOutraLinha ? tentativa.Codciot : 0;
    // Told in aviso: the check right before the new declaration takes it as this generation's finding.
    if (EstadoEncerrado(m_estadoAchado))
        m_encerradoAchado = numero;
    aviso = texto;
    LimparResultado(Resultado);
    return TReenvio::NovaOperacao;
}

QString TqxCiotBase::RenovarIdentificador(qint32 codCiot, const QString &novo)
{
    std::unique_ptr<TCiot> ciot = ControllerCiot::Obter(codCiot);
    if (!ciot || ciot->Codciot <= 0)
        return {};
    QString id = novo.trimmed();
    if (id.isEmpty()) {
        QStringList usados{IdentificadorDaTentativa(*ciot)};
        const auto linhas = ControllerCiot::ListarPorDocumento(ciot->Tipo_documento, ciot->Cod_documento);
        for (const auto &linha : *linhas)
            usados << linha->Id_operacao.trimmed();
        const QString base =
            u"%1-%2-%3"_s.arg(ciot->Tipo_documento.trimmed()).arg(qint32(ciot->Cod_documento)).arg(ciot->Codciot);
        id = base;
        for (int n = 2; usados.contains(id, Qt::CaseInsensitive); ++n)
            id = base + u'-' + QString::number(n);
    }
    ciot->Id_operacao = id;
    ciot->Dataalteracao = AgoraDoEmitente();
    CortaTextos(*ciot);
    ControllerCiot::Gravar(*ciot);
    return id;
}

QString TqxCiotBase::TextoNovaOperacao(const QString &aviso, const QString &idOperacao, const QString &mensagem)
{
    QString texto = aviso.trimmed();
    if (texto.isEmpty())
        return mensagem;
    if (!idOperacao.trimmed().isEmpty())
        texto += u"\r\nUma nova operação foi declarada com o identificador %1."_s.arg(idOperacao.trimmed());
    const QString mais = mensagem.trimmed();
    return mais.isEmpty() ? texto : texto + u"\r\n"_s + mais;
}

TDateTime TqxCiotBase::AgoraDoEmitente() const
{
    return m_momentoDaResposta.value_or(AgoraDoPrograma());
}

bool TqxCiotBase::GravarResultado(const TCiotDadosViagem &Dados, TCiotResultado &Resultado, int codigo,
                                  const QString &Justificativa, const QString &numeroCiot)
{
    if (codigo == opRetificacao) {
        const QString numero = numeroCiot.trimmed().isEmpty() ? Resultado.Numero : numeroCiot;
        if (!Resultado.Sucesso) {
            GravarRetificacao(Dados, Resultado, numero);
            return true;
        }
        int estadoRetomado = -1;
        try {
            GravarResposta(
                opRetificacao, numero,
                [&](QString &porque) { return LinhaDoNumeroRetomada(numero, opRetificacao, porque, &estadoRetomado); },
                [&] { GravarRetificacao(Dados, Resultado, numero); });
        } catch (const ERespostaNaoGravada &e) {
            // Cancelled or closed meanwhile: no later action stores the retification.
            if (!EstadoEncerrado(estadoRetomado))
                throw;
            throw ERespostaNaoGravada(e.Feito(), e.Porque(), e.SemRegistro(),
                                      u"Como %1, a retificação não será gravada, e o registro fica como "
                                      u"está."_s.arg(TextoNaoRetificado(estadoRetomado)),
                                      e.SessaoEncerrada());
        }
        return true;
    }
    // A number the provider gave is its answer, whatever failed after it.
    if (codigo != opGeracao || (!Resultado.Sucesso && Resultado.Numero.trimmed().isEmpty())) {
        // The attempt's row holds the CIOT another workstation stored meanwhile: nothing of this
        // failure goes over it, nor on a new row (the facade tells its number and state).
        if (codigo == opGeracao && m_declarada && m_declarada->Codciot == CodLinhaDaGeracao(Dados)
            && EstadoDaLinha(*m_declarada) == -1)
            if (const std::unique_ptr<TCiot> agora = ControllerCiot::Obter(m_declarada->Codciot);
                agora && agora->Codciot > 0 && EstadoDaLinha(*agora) >= 0 && !agora->Numero_ciot.trimmed().isEmpty()) {
                ConcluirRetomada();
                return false;
            }
        GravarGeracao(Dados, Resultado, codigo, Justificativa);
        // A re-send's judgement that took the lock again is part of the answer stored here.
        ConcluirRetomada();
        return true;
    }
    return GravarEmissao(Dados, Resultado);
}

void TqxCiotBase::GravarGeracao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, int codigo,
                                const QString &Justificativa)
{
    const TDateTime agora = AgoraDoEmitente();
    std::unique_ptr<TCiot> ciot = LinhaDaGeracao(Dados, Resultado, codigo);
    const bool gravaViagem = MontarGeracao(
        *ciot, Dados, Resultado, codigo, Justificativa, codigo == opGeracao ? DocumentoContratante(Dados) : QString(),
        codigo == opGeracao ? ComAvisoDaGeracao(Resultado.Mensagem) : Resultado.Mensagem, agora);
    ControllerCiot::Gravar(*ciot);
    m_ultimoCodCiot = ciot->Codciot;
    if (m_emissaoSemLinha)
        m_codRefeita = ciot->Codciot;

    const bool comTrechos = codigo == opGeracao || codigo == opRetificacao;
    if (gravaViagem && comTrechos && !Dados.OrigensDestinos.isEmpty() && ciot->Codciot > 0)
        SubstituirTrechos(ciot->Codciot, Dados.OrigensDestinos);
}

bool TqxCiotBase::MontarGeracao(TCiot &ciot, const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, int codigo,
                                const QString &Justificativa, const QString &contratante, const QString &mensagem,
                                TDateTime agora) const
{
    AplicaRota(ciot);
    // A row that holds a CIOT the service accepted keeps that CIOT's trip data when a later
    // operation on it fails; a new row and one in "Pendente" or "Erro" take this attempt's.
    const QString anterior = ciot.Status.trimmed();
    const bool gravaViagem =
        Resultado.Sucesso || ciot.Codciot <= 0 || Iguais(anterior, kPendente) || Iguais(anterior, u"Erro"_s);

    if (Resultado.Sucesso) {
        if (codigo == opGeracao)
            ciot.Cnpjcpf_responsavel = Resultado.CnpjCpfResp;
        AplicaSucesso(ciot, Resultado, codigo, Justificativa, agora, true);
    } else {
        if (ciot.Status == kPendente)
            ciot.Status = u"Erro"_s;
        // A number the provider gave is kept whatever failed after it.
        if (codigo == opGeracao && !Resultado.Numero.trimmed().isEmpty()) {
            ciot.Numero_ciot = Resultado.Numero.trimmed();
            if (!Resultado.Protocolo.trimmed().isEmpty())
                ciot.Protocolo = Resultado.Protocolo;
        }
    }
    if (codigo == opGeracao)
        ciot.Cnpjcpf_contratante = contratante;

    ciot.Mensagem_retorno = mensagem;
    ciot.Request_payload = Resultado.RawRequest;
    ciot.Response_payload = Resultado.RawResponse;
    if (gravaViagem)
        AplicaViagem(ciot, Dados, codigo == opGeracao || codigo == opRetificacao);
    ciot.Dataalteracao = agora;
    CortaTextos(ciot);
    return gravaViagem;
}

bool TqxCiotBase::GuardarEmissao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado, TDateTime agora,
                                 QString &erro) const
{
    TCiot linha(*m_declarada);
    const QString contratante = SomenteNumeros(linha.Cnpjcpf_contratante);
    MontarGeracao(linha, Dados, Resultado, opGeracao, {}, contratante, Resultado.Mensagem, agora);
    return GuardarRespostaCiot(ChaveDaResposta(Dados.TpDocumento, Dados.CodDocumento, contratante), linha,
                               Dados.OrigensDestinos, erro);
}

QString TqxCiotBase::TextoNaoRetificado(int estado)
{
    return u"um CIOT %1 não é retificado"_s.arg(estado == opCancelamento ? u"cancelado"_s : u"encerrado"_s);
}

bool TqxCiotBase::AcaoPermitidaNoEstado(const QString &NumeroCiot, int codigo, int estadoAntes,
                                        TCiotResultado &Resultado) const
{
    const std::unique_ptr<TCiot> linha = LinhaDoNumero(NumeroCiot);
    const int estado = linha ? EstadoDaLinha(*linha) : -1;
    if (!EstadoEncerrado(estado))
        return true;
    const QString numero = NumeroCiot.trimmed();
    const QString comoEsta = estado == opCancelamento ? u"cancelado"_s : u"encerrado"_s;
    // Already as asked, or ended otherwise, which no request changes.
    const QString situacao = estado == codigo ? u"já está %1 neste registro"_s.arg(comoEsta)
        : codigo == opRetificacao ? u"está %1 neste registro, e %2"_s.arg(comoEsta, TextoNaoRetificado(estado))
                                  : u"está %1 neste registro, e um CIOT %1 não é %2"_s.arg(
                                      comoEsta, codigo == opCancelamento ? u"cancelado"_s : u"encerrado"_s);
    const QString nada =
        u"nada foi enviado %1 e o registro não foi alterado."_s.arg(RotaDaAgencia() ? u"à ANTT"_s : u"ao provedor"_s);
    Resultado.Sucesso = estado == codigo;
    Resultado.Numero = numero;
    if (estadoAntes == opGeracao)
        Resultado.Mensagem = u"Outra estação %1 o CIOT nº %2 enquanto esta aguardava: ele %3; "_s.arg(
                                 estado == opCancelamento ? u"cancelou"_s : u"encerrou"_s, numero, situacao)
            + nada;
    else
        Resultado.Mensagem = u"O CIOT nº %1 %2: "_s.arg(numero, situacao) + nada;
    return false;
}

void TqxCiotBase::GravarRetificacao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado,
                                    const QString &numero)
{
    // Only the program's rows of this document holding the number: never another document's,
    // an external record or another operation of the document.
    const std::unique_ptr<TCiot> principal = LinhaDaOperacaoCiot(Dados.TpDocumento, Dados.CodDocumento, numero, true);
    if (!principal)
        return;
    const auto linhas = LinhasDaOperacaoCiot(Dados.TpDocumento, Dados.CodDocumento, numero, true);
    const TDateTime agora = AgoraDoEmitente();
    for (const auto &ciot : *linhas) {
        // A row that moved since the request (cancelled or closed meanwhile) keeps what it holds.
        if (!ComoNoPedido(*ciot))
            continue;
        const bool aplicada = Resultado.Sucesso && !EstadoEncerrado(EstadoDaLinha(*ciot));
        if (aplicada)
            AplicaRota(*ciot);
        // A refusal leaves the CIOT as accepted: only the message tells it.
        GravarRespostaNaLinha(*ciot, Resultado, opRetificacao, TOrigemResposta::Pedido, {}, true, agora);
        if (aplicada)
            AplicaViagem(*ciot, Dados, true);
        CortaTextos(*ciot);
        ControllerCiot::Gravar(*ciot);
        if (aplicada && !Dados.OrigensDestinos.isEmpty())
            SubstituirTrechos(ciot->Codciot, Dados.OrigensDestinos);
    }
    m_ultimoCodCiot = principal->Codciot;
}

void TqxCiotBase::SubstituirTrechos(qint32 codCiot, const QList<TCiotOrigemDestinoItem> &trechos)
{
    ControllerCiotOrigemDestino::ExcluirPorCiot(codCiot);
    for (qsizetype i = 0; i < trechos.size(); ++i) {
        const TCiotOrigemDestinoItem &item = trechos[i];
        TCiotOrigemDestino trecho;
        trecho.Codciot = codCiot;
        trecho.Ordem = qint32(i + 1);
        trecho.Cep_origem = item.CepOrigem.trimmed();
        trecho.Cep_destino = item.CepDestino.trimmed();
        trecho.Codcidade_origem = ChaveOuNulo(item.CodCidadeOrigem);
        trecho.Codcidade_destino = ChaveOuNulo(item.CodCidadeDestino);
        trecho.Lat_origem = CoordenadaOuNula(item.LatOrigem);
        trecho.Lon_origem = CoordenadaOuNula(item.LonOrigem);
        trecho.Lat_destino = CoordenadaOuNula(item.LatDestino);
        trecho.Lon_destino = CoordenadaOuNula(item.LonDestino);
        trecho.Distancia_km = item.DistanciaKm;
        ControllerCiotOrigemDestino::Salvar(trecho);
    }
}

QString TqxCiotBase::TextoDoResultado(const QString &NumeroCiot, const TCiotResultado &Resultado, int codigo)
{
    if (!Resultado.Sucesso || !EstadoEncerrado(codigo) || !Resultado.Mensagem.trimmed().isEmpty())
        return Resultado.Mensagem;
    return u"CIOT %1 %2."_s.arg(NumeroCiot.trimmed(), codigo == opCancelamento ? u"cancelado"_s : u"encerrado"_s);
}

void TqxCiotBase::AtualizarPorNumero(const QString &NumeroCiot, const TCiotResultado &Resultado, int codigo,
                                     const QString &Justificativa, TOrigemResposta origem)
{
    TCiotResultado resposta = Resultado;
    resposta.Mensagem = TextoDoResultado(NumeroCiot, Resultado, codigo);
    if (!resposta.Sucesso) {
        GravarPorNumero(NumeroCiot, resposta, codigo, Justificativa, origem);
        return;
    }
    GravarResposta(
        codigo, NumeroCiot, [&](QString &porque) { return LinhaDoNumeroRetomada(NumeroCiot, codigo, porque); },
        [&] { GravarPorNumero(NumeroCiot, resposta, codigo, Justificativa, origem); });
}

void TqxCiotBase::GravarPorNumero(const QString &NumeroCiot, const TCiotResultado &resposta, int codigo,
                                  const QString &Justificativa, TOrigemResposta origem)
{
    const TDateTime agora = AgoraDoEmitente();
    // One answer about the operation: the rows holding it still in the state it was asked from
    // take it; another operation's row under the same number is left as it was.
    const auto linhas = LinhasDoNumero(NumeroCiot);
    for (const auto &ciot : *linhas) {
        if (!ComoNoPedido(*ciot))
            continue;
        GravarRespostaNaLinha(*ciot, resposta, codigo, origem, Justificativa, true, agora);
        CortaTextos(*ciot);
        ControllerCiot::Gravar(*ciot);
    }
}

void TqxCiotBase::FixarPedido(const TCiot *linha)
{
    m_estadoDoPedido = linha ? EstadoDaLinha(*linha) : kPedidoSemLinha;
    m_dataNoProvedor = TDateTime();
}

void TqxCiotBase::InformarDataNoProvedor(TDateTime data)
{
    // Placeholders (0001-01-01, a zero date) say nothing; a moment still to come is now.
    m_dataNoProvedor = DataDoPar(data);
}

bool TqxCiotBase::ComoNoPedido(const TCiot &ciot) const
{
    return m_estadoDoPedido == kPedidoSemLinha || EstadoDaLinha(ciot) == m_estadoDoPedido;
}

int TqxCiotBase::EstadoDaLinha(const TCiot &ciot)
{
    const QString status = ciot.Status.trimmed();
    if (Iguais(status, u"Gerado"_s) || Iguais(status, u"Retificado"_s))
        return opGeracao;
    if (Iguais(status, u"Cancelado"_s))
        return opCancelamento;
    if (Iguais(status, u"Encerrado"_s))
        return opEncerramento;
    return -1;
}

bool TqxCiotBase::GravarRespostaNaLinha(TCiot &ciot, const TCiotResultado &Resultado, int estado,
                                        TOrigemResposta origem, const QString &Justificativa, bool comRequisicao,
                                        TDateTime agora) const
{
    ciot.Mensagem_retorno = Resultado.Mensagem;
    ciot.Dataalteracao = agora;
    if (!Resultado.Sucesso)
        return false;
    const int atual = EstadoDaLinha(ciot);
    const bool encerrando = EstadoEncerrado(estado);
    if (EstadoEncerrado(atual) && !encerrando)
        return false;
    // What is already so stays as it was written; a retification accepted now is news.
    if (encerrando ? atual == estado : (atual == opGeracao && origem == TOrigemResposta::EstadoNoProvedor))
        return false;
    if (encerrando) {
        const bool doProvedor = origem == TOrigemResposta::EstadoNoProvedor && !m_dataNoProvedor.IsZero();
        const QString guardada = ciot.Justificativa;
        AplicaSucesso(ciot, Resultado, estado, Justificativa, doProvedor ? m_dataNoProvedor : agora, false);
        // Only a reason this action gave is written; a stored one is never blanked.
        if (Justificativa.trimmed().isEmpty())
            ciot.Justificativa = guardada;
    } else {
        AplicaSucesso(ciot, Resultado, estado, {}, agora, false);
    }
    if (comRequisicao)
        ciot.Request_payload = Resultado.RawRequest;
    if (!Resultado.RawResponse.isEmpty())
        ciot.Response_payload = Resultado.RawResponse;
    return true;
}

void TqxCiotBase::DocumentoDaOperacao(const QString &TipoDocumento, qint32 CodDocumento)
{
    m_tipoDocumento = TipoDocumento;
    m_codDocumento = CodDocumento;
}

std::unique_ptr<TObjectList<TCiot>> TqxCiotBase::LinhasDoNumero(const QString &NumeroCiot, bool soPrograma) const
{
    return LinhasDaOperacaoCiot(m_tipoDocumento, m_codDocumento, NumeroCiot, soPrograma);
}

std::unique_ptr<TCiot> TqxCiotBase::LinhaDoNumero(const QString &NumeroCiot) const
{
    return LinhaDaOperacaoCiot(m_tipoDocumento, m_codDocumento, NumeroCiot);
}

namespace {
// The contracting document a stored request was filed under: Pamcard's contracting party, or
// the MatrizCNPJ of an eFrete request; empty when it names none.
QString DocumentoDaRequisicaoGuardada(const QString &requisicao)
{
    QXmlStreamReader xml(requisicao);
    QString chave;
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
        if (!xml.isStartElement())
            continue;
        const QStringView nome = xml.name();
        if (nome == u"MatrizCNPJ"_s)
            return SomenteNumeros(xml.readElementText(QXmlStreamReader::SkipChildElements));
        if (nome == u"key"_s)
            chave = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (nome == u"value"_s && chave == u"viagem.contratante.documento.numero"_s)
            return SomenteNumeros(xml.readElementText(QXmlStreamReader::SkipChildElements));
    }
    return {};
}
} // namespace

QString TqxCiotBase::DocumentoDeclarado(const TCiot &ciot)
{
    QString documento = SomenteNumeros(ciot.Cnpj_matriz_usado);
    if (documento.isEmpty())
        documento = DocumentoDaRequisicaoGuardada(ciot.Request_payload);
    if (documento.isEmpty())
        documento = SomenteNumeros(ciot.Cnpjcpf_responsavel);
    return documento;
}
