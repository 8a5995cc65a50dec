#include "motor/qxMDFe.h"

#include "TextoExcecao.h"
#include "motor/qxMDFe.Linhas.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.Mdfe.h"
#include "Controller.MdfeXml.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeConfiguracao.h"
#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "REZaVOvException.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "http/HttpCliente.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "uControllerBase.h"
#include "uDM1.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kCrLfTransmitir = u"\r\n"_s;

// The XML-status row that holds the key, of whichever manifest; null when none does.
std::unique_ptr<TMdfeXml> LinhaDaChaveTransmitir(const QString &chave)
{
    if (chave.trimmed().isEmpty())
        return nullptr;
    auto linha = ControllerBase::Busca<TMdfeXml>({NovoCampoValor(u"idmdfe"_s, chave.trimmed(), twIgual)}, 1)->First();
    if (!linha || linha->Codxmlmdfe <= 0)
        return nullptr;
    return linha;
}

// The stored status of a situation or protocol code; empty for the others.
QString StatusDoCodigoTransmitir(int cStat)
{
    if (TROZaZEDo::cStatConfirmado(cStat))
        return u"Autorizado"_s;
    if (TROZaZEDo::cStatCancelado(cStat))
        return u"Cancelado"_s;
    if (cStat == 132)
        return u"Encerrado"_s;
    return {};
}

bool StatusFinalTransmitir(const QString &status)
{
    for (const QString &final : {u"Autorizado"_s, u"Cancelado"_s, u"Encerrado"_s})
        if (status.trimmed().compare(final, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool CodigoDenegacaoTransmitir(int cStat)
{
    return cStat == 110 || cStat == 301 || cStat == 302;
}

// A situation answer that says what the authority holds of the key: a status or a denial.
bool SituacaoInformadaTransmitir(int cStat)
{
    return !StatusDoCodigoTransmitir(cStat).isEmpty() || CodigoDenegacaoTransmitir(cStat);
}

// Answers that settle a key the authority does not hold as valid: unknown or denied.
bool CodigoDefinitivoTransmitir(int cStat)
{
    return cStat == 217 || CodigoDenegacaoTransmitir(cStat);
}

const QString kNovoNumeroTransmitir =
    u"Este número de MDF-e não pode ser usado de novo: emita um novo MDF-e (Novo), com outro número."_s;

// The row as a transmission checked it: a change means another program wrote it meanwhile.
bool MesmaLinhaTransmitir(const TMdfeXml &a, const TMdfeXml &b)
{
    return a.Codxmlmdfe == b.Codxmlmdfe && a.Idmdfe.trimmed() == b.Idmdfe.trimmed()
        && a.Status.trimmed() == b.Status.trimmed() && a.Codigoretornoerro.HasValue() == b.Codigoretornoerro.HasValue()
        && a.Codigoretornoerro.GetValueOrDefault() == b.Codigoretornoerro.GetValueOrDefault();
}

// What a failed transmission (or its print) tells: the hint of rejection 578 in front of it.
QString MensagemFalhaTransmitir(const std::exception &e, int cStat)
{
    QString mensagem = TqxMDFe::TextoFalha(e);
    if (FalhaDeGravacao(e))
        mensagem += kCrLfTransmitir + ConselhoFalhaDeGravacao(e);
    // The code alone, not a number that holds it (a port, a protocol).
    static const QRegularExpression codigo578(u"(?<![0-9])578(?![0-9])"_s);
    if (cStat == 578 || codigo578.match(mensagem).hasMatch())
        return u"Rejeição 578: informar CIOT ou Contratante e CEP de Carregamento/Descarregamento."_s + kCrLfTransmitir
            + mensagem;
    return mensagem;
}

bool NadaSaiuTransmitir(const TMDFeRecepcao &envio)
{
    return TqxMDFe::SaidaDoPedido(envio.cStat, envio) == TqxMDFe::TSaidaPedido::NadaSaiu;
}

// Issuer, model, series and number: the part of a key that two builds of one manifest share.
QString NumeroDaChaveTransmitir(const QString &chave)
{
    return chave.mid(6, 28);
}

} // namespace

// What the authority answered (cStat, xMotivo) when a file of that answer could not be written
// (Erro names it and why): nothing of the answer was stored, and what settles it.
QString TqxMDFe::TextoRespostaSemArquivo(int cStat, const QString &xMotivo, const QString &Erro)
{
    const QString resposta = u"%1 - %2"_s.arg(cStat).arg(xMotivo.trimmed());
    const QString status = StatusDoCodigoTransmitir(cStat);
    const QString naSefaz = status.isEmpty() ? u"A SEFAZ respondeu %1"_s.arg(resposta)
                                             : u"O MDF-e está %1 na SEFAZ (%2)"_s.arg(status.toLower(), resposta);
    return naSefaz + u", mas a resposta não foi gravada neste computador."_s + kCrLfTransmitir + Erro
        + kCrLfTransmitir
        + u"Nenhum arquivo ficou pela metade e o MDF-e não foi atualizado no sistema. "_s + ConselhoFalhaDeGravacao(Erro)
        + u" Depois consulte o MDF-e (Consultar)."_s;
}

QString TqxMDFe::TextoFalha(const std::exception &e)
{
    // The component keeps its fixed text for a time-out; the user reads ours.
    if (dynamic_cast<const EREZaVOvExceptionTimeOut *>(&e))
        return u"Tempo de conexão esgotado: a SEFAZ não respondeu a tempo."_s;
    return TextoDaExcecao(e);
}

QString TqxMDFe::TextoFalhaConsulta(const std::exception &e)
{
    if (!dynamic_cast<const EREZaVOvExceptionTimeOut *>(&e))
        return TextoFalha(e);
    return TextoFalha(e) + kCrLfTransmitir
        + u"Nada mudou na SEFAZ: uma consulta só lê o que ela tem. Consulte de novo em alguns instantes; se a "
          "SEFAZ seguir sem responder, confira a conexão deste computador com a internet."_s;
}

TqxMDFe::TSaidaPedido TqxMDFe::SaidaDoPedido(int cStat, const TDFeWebService &Servico)
{
    if (cStat != 0)
        return TSaidaPedido::Respondido;
    // No byte of a request handed on: name, connection or handshake failed, or the request was
    // held back (or failed) before it left.
    return Servico.PedidoPodeTerChegado ? TSaidaPedido::SemResposta : TSaidaPedido::NadaSaiu;
}

QString TqxMDFe::TextoSemResposta(const TPedidoSaido &Pedido, const QString &Consequencia, const std::exception &Falha)
{
    return u"Saiu deste computador %1, e a resposta não chegou: %2"_s.arg(Pedido.OQueSaiu, TextoFalha(Falha))
        + kCrLfTransmitir + u"A SEFAZ pode tê-lo recebido e registrado"_s
        + (Consequencia.isEmpty() ? QString() : u": "_s + Consequencia) + u". "_s + Pedido.OQueResolve;
}

bool TqxMDFe::ChaveAguardaConsulta(const TMdfeXml &linha)
{
    return linha.Codxmlmdfe > 0 && !linha.Idmdfe.trimmed().isEmpty() && !StatusFinalTransmitir(linha.Status)
        && !linha.Codigoretornoerro.HasValue();
}

bool TqxMDFe::ConsultaAntesDoEnvio(const TMdfeXml &linha)
{
    return linha.Codxmlmdfe > 0 && !linha.Idmdfe.trimmed().isEmpty()
        && (StatusFinalTransmitir(linha.Status) || !linha.Codigoretornoerro.HasValue());
}

QString TqxMDFe::RecusaSemEnvio(const TMdfeXml &linha)
{
    if (ChaveDenegada(linha))
        return u"MDF-e não transmitido: "_s + TextoDenegacao(linha);
    // An ended manifest has nothing left to send.
    if (linha.Codxmlmdfe > 0 && !linha.Idmdfe.trimmed().isEmpty())
        return TextoJaTerminado(linha.Status);
    return {};
}

bool TqxMDFe::ChaveDenegada(const TMdfeXml &linha)
{
    return linha.Codxmlmdfe > 0 && !linha.Idmdfe.trimmed().isEmpty() && !StatusFinalTransmitir(linha.Status)
        && CodigoDenegacaoTransmitir(linha.Codigoretornoerro.GetValueOrDefault());
}

QString TqxMDFe::TextoDenegacao(const TMdfeXml &linha)
{
    return u"o uso da chave %1 foi denegado pela SEFAZ (código %2)."_s.arg(linha.Idmdfe.trimmed())
               .arg(linha.Codigoretornoerro.GetValueOrDefault())
        + kCrLfTransmitir + kNovoNumeroTransmitir;
}

std::unique_ptr<TMdfe> TqxMDFe::CarregarMdfe(int CodMdfe)
{
    auto mdfe = ControllerMdfe::Obter(CodMdfe);
    if (!mdfe || mdfe->Codmdfe <= 0)
        throw Exception(u"MDFe %1 não encontrado."_s.arg(CodMdfe));
    return mdfe;
}

std::unique_ptr<TMdfeXml> TqxMDFe::ObterXmlMdfe(int CodMdfe)
{
    auto linha = ControllerMdfeXml::Obter(CodMdfe);
    if (!linha)
        linha = std::make_unique<TMdfeXml>();
    linha->Codmdfe = CodMdfe;
    return linha;
}

QString TqxMDFe::CaminhoXmlMdfe(const QString &Chave) const
{
    QString pasta = Componente().Configuracoes().Arquivos().GetPathMDFe();
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + Chave + u"-mdfe.xml"_s;
}

QString TqxMDFe::TextoXmlAusente(const QString &Arquivo)
{
    return u"XML do MDFe não encontrado em \"%1\".\r\nEle não está na pasta de XML desta estação: o MDF-e foi "
           "transmitido por outra estação (ou outro programa), ou a pasta não é compartilhada entre as estações. "
           "Aponte Configurações → Gerais → Parâmetros do Sistema → MDF-e → Geral → Caminho XML para uma pasta "
           "compartilhada que todas as estações alcancem pelo mesmo caminho, com permissão de leitura e gravação, e "
           "copie para ela os XML já transmitidos."_s.arg(Arquivo);
}

void TqxMDFe::CarregarXmlMdfe(const QString &Chave)
{
    const QString arquivo = CaminhoXmlMdfe(Chave);
    if (!QFileInfo::exists(arquivo))
        throw Exception(TextoXmlAusente(arquivo));
    Componente().Manifestos().Clear();
    Componente().Manifestos().LoadFromFile(arquivo);
}

void TqxMDFe::PassarEtapa(const QString &etapa)
{
    if (AoPassarEtapa)
        AoPassarEtapa(etapa);
}

void TqxMDFe::AjustarDefaultsHeader(int CodMdfe)
{
    if (!FConfig)
        return;
    auto mdfe = ControllerMdfe::Obter(CodMdfe);
    if (!mdfe || mdfe->Codmdfe <= 0)
        return;
    QStringList copiadas;
    const auto copiar = [&copiadas](QString &destino, const QString &origem, const QString &coluna) {
        if (destino.trimmed().isEmpty() && !origem.trimmed().isEmpty()) {
            destino = origem;
            copiadas << coluna;
        }
    };
    copiar(mdfe->Tipoemitente, FConfig->Tipoemitente, u"Tipoemitente"_s);
    copiar(mdfe->Formaemissao, FConfig->Formaemissao, u"Formaemissao"_s);
    copiar(mdfe->Uf, FConfig->Ufambiente, u"Uf"_s);
    // Only the blank ones: the register may be saving the others meanwhile.
    LinhasMDFe::GravarColunas(*mdfe, copiadas);
}

bool TqxMDFe::StatusServico(QString &Mensagem)
{
    Mensagem.clear();
    // The register's certificate, whatever an earlier request of this engine was asked with.
    if (!VerificarCertificado(0, Mensagem))
        return false;
    try {
        TMDFeStatusServico &status = Componente().WebServices().StatusServico();
        (void)status.Executar();
        Mensagem = u"%1 - %2"_s.arg(status.cStat).arg(status.xMotivo);
        return status.cStat == 107;
    } catch (const std::exception &e) {
        Mensagem = TqxMDFe::TextoFalhaConsulta(e);
        return false;
    }
}

QString TqxMDFe::TextoTravaOcupada()
{
    return u"Este MDF-e está em uso em outra estação (transmissão, consulta, evento ou CIOT). Tente de novo quando "
           "ela terminar."_s;
}

QString TqxMDFe::TextoDesistencia()
{
    return u"Você desistiu de esperar pela outra estação: nada foi enviado. Tente de novo quando ela terminar."_s;
}

QString TqxMDFe::TextoAguardaTrava(int CodMdfe, const QString &Acao)
{
    const std::unique_ptr<TMdfe> mdfe = ControllerMdfe::Obter(CodMdfe);
    const QString manifesto = mdfe && mdfe->Codmdfe > 0 ? u"O MDF-e nº %1"_s.arg(mdfe->Numerodfe) : u"Este MDF-e"_s;
    return manifesto + u" está em uso em outra estação (transmissão, consulta, evento ou CIOT). Aguardando para %1..."_s
                           .arg(Acao);
}

namespace {
thread_local TqxMDFe::TRevisaoCombinada *revisaoCombinadaTransmitir = nullptr;
} // namespace

TqxMDFe::TRevisaoCombinada::TRevisaoCombinada(int aCodMdfe, qint64 aRevisao, std::function<QString()> aMudanca)
    : CodMdfe(aCodMdfe), Revisao(aRevisao), Mudanca(std::move(aMudanca)), m_anterior(revisaoCombinadaTransmitir)
{
    revisaoCombinadaTransmitir = this;
}

TqxMDFe::TRevisaoCombinada::~TRevisaoCombinada()
{
    revisaoCombinadaTransmitir = m_anterior;
}

TqxMDFe::TRevisaoCombinada *TqxMDFe::TRevisaoCombinada::Do(int aCodMdfe)
{
    for (TRevisaoCombinada *r = revisaoCombinadaTransmitir; r; r = r->m_anterior)
        if (r->CodMdfe == aCodMdfe)
            return r;
    return nullptr;
}

qint64 TqxMDFe::RevisaoDoManifesto(int CodMdfe)
{
    Query q(TDM1::GetConn());
    q.SetSQL(u"SELECT revisao FROM mdfe WHERE codmdfe = :codmdfe"_s);
    q.ParamByName(u"codmdfe"_s).SetAsInteger(CodMdfe);
    q.Open();
    const qint64 revisao = q.IsEmpty() ? -1 : q.FieldAt(0).AsLargeInt();
    q.Close();
    return revisao;
}

bool TqxMDFe::ExecutarTravado(int CodMdfe, const QString &Acao, QString &Mensagem, const std::function<bool()> &acao)
{
    FDepoisDaTrava.clear();
    bool resultado = false;
    {
        TravaSessao trava(*TDM1::GetConn(), kClasseTravaMDFe, CodMdfe);
        if (!AguardarTrava(trava, CodMdfe, Acao, Mensagem))
            return false;
        // The manifest the clerk answered about, compared under this lock: another writer's
        // change since the screen's check stops the action before anything is read for it.
        TRevisaoCombinada *combinada = TRevisaoCombinada::Do(CodMdfe);
        if (combinada && RevisaoDoManifesto(CodMdfe) != combinada->Revisao) {
            Mensagem = combinada->Mudanca ? combinada->Mudanca()
                                          : u"Outra estação alterou este MDF-e. Nada foi feito."_s;
            return false;
        }
        // Every request of the action asks the server, right before it leaves, whether the lock is
        // still this session's; one held back says what of the action already left: a situation
        // query, when that alone did, is named, never "nothing was sent".
        std::optional<TCondicaoDoEnvio> envios;
        envios.emplace([&trava, &Acao, &envios](const QString &) {
            QList<TPedidoSaido> saidos = envios->Saidos();
            if (saidos.isEmpty() && envios->Partidos() > 0)
                saidos << TPedidoSaido{u"a consulta da situação do MDF-e na SEFAZ"_s,
                                       u"A consulta nada altera na SEFAZ: tente de novo; a próxima ação reserva o "
                                       "registro outra vez e consulta a situação antes de enviar."_s};
            trava.ConfirmarParaEnvio(Acao, saidos);
        });
        try {
            resultado = acao();
        } catch (...) {
            FDepoisDaTrava.clear();
            throw;
        }
        // This action's own writes: the next one compares from them.
        if (combinada && trava.Obtida())
            combinada->Revisao = RevisaoDoManifesto(CodMdfe);
    }
    // The lock is given back: a preview may wait for the clerk now.
    for (const std::function<void()> &depois : std::exchange(FDepoisDaTrava, {}))
        depois();
    return resultado;
}

void TqxMDFe::DepoisDaTrava(std::function<void()> acao)
{
    FDepoisDaTrava.push_back(std::move(acao));
}

TEsperaTrava TqxMDFe::AguardarOutraEstacao(TravaSessao &trava, int CodMdfe, const QString &Acao, int EsperaMs,
                                           ISaidaStatusMDFe *Saida, const std::function<void()> &AoAguardar)
{
    if (trava.Tentar())
        return TEsperaTrava::Obtida;
    if (Saida)
        Saida->MostrarEspera(TextoAguardaTrava(CodMdfe, Acao));
    QElapsedTimer relogio;
    relogio.start();
    TEsperaTrava fim = TEsperaTrava::Esgotada;
    try {
        while (relogio.elapsed() < EsperaMs) {
            if (AoAguardar)
                AoAguardar();
            if (Saida && !Saida->ContinuarEspera()) {
                fim = TEsperaTrava::Desistencia;
                break;
            }
            if (trava.Tentar()) {
                fim = TEsperaTrava::Obtida;
                break;
            }
            QThread::msleep(100);
        }
    } catch (...) {
        // A modal wait never outlives it.
        if (Saida)
            Saida->FecharEspera();
        throw;
    }
    if (Saida)
        Saida->FecharEspera();
    return fim;
}

bool TqxMDFe::AguardarTrava(TravaSessao &trava, int CodMdfe, const QString &Acao, QString &Mensagem)
{
    if (trava.Tentar())
        return true;
    // Told once the wait is shown, before the first try after it.
    bool contado = false;
    const auto aguardando = [this, &contado] {
        if (!std::exchange(contado, true))
            PassarEtapa(u"aguardando outra estação"_s);
    };
    switch (AguardarOutraEstacao(trava, CodMdfe, Acao, EsperaTravaMs, FExibeStatus ? &SaidaStatus() : nullptr,
                                 aguardando)) {
    case TEsperaTrava::Obtida: return true;
    case TEsperaTrava::Desistencia: Mensagem = TextoDesistencia(); return false;
    case TEsperaTrava::Esgotada: break;
    }
    Mensagem = TextoTravaOcupada();
    return false;
}

// Signs and checks the built document and commits its key on the manifest's row: an
// authorisation whose answer is lost can still be found and applied. "<key>-mdfe.xml" is written
// first, unless the key's signed file is there and the row as read before the build does not say
// what the authority holds of that key (an answer that settled it): that file stays for the key's
// situation query, and the key alone is committed.
TqxMDFe::TArquivoDaChave TqxMDFe::AssinarEGravarChave(int CodMdfe, const TMdfeXml &antes, const QString &consultada,
                                                      QString &chave)
{
    const QString naoEnviado = TextoDoQueSaiu(consultada, u"o MDF-e não foi enviado"_s);
    TManifestos &manifestos = Componente().Manifestos();
    TManifesto &manifesto = manifestos.Items(0);
    // The key comes from the document alone; signing writes the key's file.
    (void)manifesto.GerarXML();
    chave = manifesto.NumID();
    auto linha = ObterXmlMdfe(CodMdfe);
    // Another program may have sent this manifest during the build; its key and file stay.
    if (!MesmaLinhaTransmitir(*linha, antes))
        throw Exception(u"O MDF-e mudou durante a transmissão: outra estação ou programa gravou a chave %1. %2 "
                        "Consulte o MDF-e (Consultar)."_s.arg(linha->Idmdfe.trimmed(), naoEnviado));
    const QFileInfo arquivo(CaminhoXmlMdfe(chave));
    const bool existia = arquivo.exists() || arquivo.isSymLink();
    const bool gravar =
        !existia || (antes.Codxmlmdfe > 0 && antes.Idmdfe.trimmed() == chave && antes.Codigoretornoerro.HasValue());
    if (gravar) {
        manifestos.Assinar();
        manifestos.Validar();
        if (manifesto.NumID() != chave)
            throw Exception(
                u"A chave do MDF-e mudou ao assiná-lo (%1, antes %2). %3"_s.arg(manifesto.NumID(), chave, naoEnviado));
        if (!Componente().Gravar(CaminhoXmlMdfe(chave), manifesto.XMLAssinado(), {}, true))
            throw Exception(u"Não foi possível gravar o XML do MDFe em \"%1\"."_s.arg(CaminhoXmlMdfe(chave)));
    }
    linha->Empresa_id = FEmpresaID;
    linha->Idmdfe = chave;
    // From here on the authority may hold the key, until an answer says otherwise.
    linha->Codigoretornoerro = nullptr;
    LinhasMDFe::GravarColunas(*linha, {u"Empresa_id"_s, u"Idmdfe"_s, u"Codigoretornoerro"_s});
    return !gravar ? TArquivoDaChave::Mantido : existia ? TArquivoDaChave::Reescrito : TArquivoDaChave::Novo;
}

// Nothing of the request left the machine, or the authority does not know the key: the row goes
// back to what it held before the key was committed. Only over the row still holding the key
// unanswered (or answered unknown, 217), in one statement.
bool TqxMDFe::DevolverLinha(int CodMdfe, const QString &chave, const TMdfeXml &antes)
{
    Query q(TDM1::GetConn());
    q.SetSQL(u"UPDATE xmlmdfe SET idmdfe = :antes, codigoretornoerro = :erro WHERE codmdfe = :codmdfe"
             " AND idmdfe = :chave AND (codigoretornoerro IS NULL OR codigoretornoerro = 217)"_s);
    q.ParamByName(u"antes"_s).SetAsString(antes.Codxmlmdfe > 0 ? antes.Idmdfe : QString());
    if (antes.Codxmlmdfe > 0 && antes.Codigoretornoerro.HasValue())
        q.ParamByName(u"erro"_s).SetAsInteger(antes.Codigoretornoerro.Value());
    else
        q.ParamByName(u"erro"_s).SetNull(FieldType::Integer);
    q.ParamByName(u"codmdfe"_s).SetAsInteger(CodMdfe);
    q.ParamByName(u"chave"_s).SetAsString(chave);
    q.ExecSQL();
    return q.RowsAffected() > 0;
}

bool TqxMDFe::DevolverChaveRetida(int CodMdfe, const QString &chave, const TMdfeXml &antes, QString &Mensagem)
{
    FDepoisDaTrava.clear();
    bool autorizado = false;
    // The key stays on the row; a situation query settles it.
    const auto naoConsultada = [&](const QString &porque) {
        Mensagem += kCrLfTransmitir
            + u"A situação da chave %1 na SEFAZ não foi consultada em seguida: %2"_s.arg(chave, porque)
            + kCrLfTransmitir + u"Consulte o MDF-e (Consultar) antes de alterá-lo."_s;
    };
    try {
        TravaSessao trava(*TDM1::GetConn(), kClasseTravaMDFe, CodMdfe);
        if (!trava.Tentar()) {
            naoConsultada(u"outra estação reservou o registro antes."_s);
            return false;
        }
        const auto linha = ControllerMdfeXml::Obter(CodMdfe);
        if (!linha || linha->Codxmlmdfe <= 0 || linha->Idmdfe.trimmed() != chave
            || linha->Codigoretornoerro.HasValue() || linha->Status.trimmed() != antes.Status.trimmed()
            || linha->Numeroprotocolo.trimmed() != antes.Numeroprotocolo.trimmed()
            || linha->Numerorecibo.trimmed() != antes.Numerorecibo.trimmed())
            return false;
        // Another workstation may have sent the manifest meanwhile: the row looks the same either
        // way, so the authority says whether the key may come off. A query changes nothing there.
        QString situacao;
        const auto desconhecida = [&](const QString &porque) {
            Mensagem += kCrLfTransmitir + u"A situação da chave %1 na SEFAZ não é conhecida, porque a consulta feita em "
                                          "seguida %2"_s.arg(chave, porque)
                + kCrLfTransmitir + u"Consulte o MDF-e (Consultar) antes de alterá-lo."_s;
        };
        try {
            if (ChaveDesconhecida(CodMdfe, chave, situacao)) {
                if (DevolverLinha(CodMdfe, chave, antes))
                    Mensagem += kCrLfTransmitir + u"Ele pode ser alterado e transmitido de novo."_s;
                return false;
            }
        } catch (const std::exception &e) {
            desconhecida(u"não foi concluída: "_s + TqxMDFe::TextoFalha(e));
            return false;
        }
        const TMDFeConsulta &consulta = Componente().WebServices().Consulta();
        if (!SituacaoInformadaTransmitir(consulta.cStat)) {
            desconhecida(u"não a informou: %1 - %2"_s.arg(consulta.cStat).arg(consulta.XMotivo));
            return false;
        }
        Mensagem = u"A reserva deste registro para esta estação se perdeu antes de sair o pedido para transmitir: "
                   "esta estação não enviou o MDF-e. A SEFAZ, consultada em seguida, já tem a chave %1, enviada por "
                   "outra estação ou programa: "_s.arg(chave)
            + situacao + kCrLfTransmitir + u"Essa situação foi gravada no MDF-e."_s;
        autorizado = TROZaZEDo::cStatConfirmado(consulta.cStat);
        if (autorizado)
            ImprimirAutorizado(Mensagem);
    } catch (const std::exception &e) {
        FDepoisDaTrava.clear();
        naoConsultada(TqxMDFe::TextoFalha(e));
        return false;
    }
    // The lock is given back: the print may wait for the clerk now.
    for (const std::function<void()> &depois : std::exchange(FDepoisDaTrava, {}))
        depois();
    return autorizado;
}

bool TqxMDFe::GravarRetornoEnvio(int CodMdfe, const QString &chave)
{
    if (Componente().Manifestos().Count() == 0)
        return false;
    const TMDFeRecepcao &envio = Componente().WebServices().Enviar();
    auto linha = ObterXmlMdfe(CodMdfe);
    // An answer belongs to the key it answers: a row that holds another one keeps it.
    if (linha->Idmdfe.trimmed() != chave)
        return false;
    linha->Empresa_id = FEmpresaID;
    linha->Numerorecibo = envio.Recibo();
    // A denial carries a protocol too (the answer's reader keeps only authorised ones): it is
    // kept though the status is not.
    QString protocolo = envio.Protocolo;
    if (protocolo.isEmpty())
        protocolo = ConteudoElemento(ConteudoElemento(envio.RetWS, u"protMDFe"_s), u"nProt"_s).trimmed();
    linha->Numeroprotocolo = protocolo;
    linha->Idmdfe = Componente().Manifestos().Items(0).NumID();
    QStringList colunas{u"Empresa_id"_s, u"Numerorecibo"_s, u"Numeroprotocolo"_s, u"Idmdfe"_s,
                        u"Codigoretornoerro"_s};
    if (TROZaZEDo::cStatConfirmado(envio.cStat) && LinhasMDFe::StatusAvanca(linha->Status, u"Autorizado"_s)) {
        linha->Status = u"Autorizado"_s;
        colunas << u"Status"_s;
    }
    // An answered refusal settles the key: the manifest may be corrected and sent again; a
    // denial ends its number.
    if (TROZaZEDo::cStatConfirmado(envio.cStat))
        linha->Codigoretornoerro = nullptr;
    else
        linha->Codigoretornoerro = envio.cStat;
    LinhasMDFe::GravarColunas(*linha, colunas);
    return true;
}

bool TqxMDFe::Transmitir(int CodMdfe, QString &Mensagem, bool ForcarMesmoComErros)
{
    Mensagem.clear();
    FChaveRetida = nullptr;
    // Another workstation's work on the manifest ends before this one reads its row.
    const bool resultado = ExecutarTravado(CodMdfe, u"transmitir"_s, Mensagem,
                                           [&] { return TransmitirTravado(CodMdfe, Mensagem, ForcarMesmoComErros); });
    if (const auto retida = std::exchange(FChaveRetida, nullptr))
        return retida(Mensagem);
    return resultado;
}

bool TqxMDFe::ChaveDesconhecida(int CodMdfe, const QString &chave, QString &Mensagem)
{
    ConsultarChave(chave, Mensagem, CodMdfe);
    return Componente().WebServices().Consulta().cStat == 217;
}

std::optional<bool> TqxMDFe::SituacaoAntesDoEnvio(int CodMdfe, const QString &chave, QString &Mensagem)
{
    try {
        if (ChaveDesconhecida(CodMdfe, chave, Mensagem)) {
            LimparComponente();
            return std::nullopt;
        }
    } catch (const std::exception &e) {
        // An answer that came and was refused (another digest) speaks for itself, and so does a
        // query held back by a lost lock.
        if (Componente().WebServices().Consulta().cStat != 0 || dynamic_cast<const EPedidoRetido *>(&e))
            throw;
        Mensagem =
            u"Não foi possível consultar na SEFAZ a situação da chave %1, que pode já ter sido enviada: %2"_s.arg(
                chave, TqxMDFe::TextoFalha(e))
            + kCrLfTransmitir + u"O MDF-e não foi enviado de novo. "_s
            + (FalhaDeGravacao(e) ? ConselhoFalhaDeGravacao(e) : u"Tente transmitir novamente."_s);
        return false;
    }
    const bool autorizado = TROZaZEDo::cStatConfirmado(Componente().WebServices().Consulta().cStat);
    if (autorizado)
        ImprimirAutorizado(Mensagem);
    return autorizado;
}

bool TqxMDFe::TransmitirTravado(int CodMdfe, QString &Mensagem, bool ForcarMesmoComErros)
{
    bool resultado = false;
    AjustarDefaultsHeader(CodMdfe);
    std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
    int cStat = 0;
    try {
        if (const auto linha = ControllerMdfeXml::Obter(CodMdfe); linha) {
            if (const QString recusa = RecusaSemEnvio(*linha); !recusa.isEmpty()) {
                Mensagem = recusa;
                return false;
            }
        }
        // A key the authority may already hold is asked about before anything is built or
        // signed again: its signed file stays as it is until the answer says the key is unknown.
        QString consultada;
        if (const auto linha = ControllerMdfeXml::Obter(CodMdfe); linha && ConsultaAntesDoEnvio(*linha)) {
            // Asked with its issuer's certificate, whatever the register holds now.
            if (!CertificadoDoAutor(linha->Idmdfe, Mensagem))
                return false;
            if (const std::optional<bool> situacao = SituacaoAntesDoEnvio(CodMdfe, linha->Idmdfe.trimmed(), Mensagem))
                return *situacao;
            consultada = linha->Idmdfe.trimmed();
        }
        // A refusal after that query says it alone left.
        const QString soAConsulta = consultada.isEmpty()
            ? QString()
            : kCrLfTransmitir + TextoDoQueSaiu(consultada, u"o MDF-e não foi assinado nem enviado"_s);
        // Forced or not: the key of such a series cannot name this issuer, and no event could
        // be sent on it later.
        if (const QString recusa = RecusaSerie(*mdfe, FEmit ? FEmit->Cnpjcpf : QString()); !recusa.isEmpty()) {
            Mensagem = recusa
                + (soAConsulta.isEmpty() ? kCrLfTransmitir + u"O MDF-e não foi assinado nem enviado à SEFAZ."_s
                                         : soAConsulta);
            return false;
        }
        if (!ForcarMesmoComErros) {
            QString erros;
            if (!ValidarValoresMDFe(CodMdfe, erros)) {
                Mensagem = u"Inconsistencia nos valores do MDF-e (infPag):"_s + kCrLfTransmitir + erros
                    + kCrLfTransmitir + u"Corrija os valores antes de transmitir."_s + soAConsulta;
                return false;
            }
            QString motivo, pendencia;
            if (ExigeCIOT(*mdfe, motivo) && !CiotPronto(CodMdfe, pendencia)) {
                Mensagem = u"Este MDF-e exige CIOT antes da transmissão."_s + kCrLfTransmitir + u"Motivo: "_s + motivo
                    + kCrLfTransmitir + u"Pendência: "_s + pendencia + kCrLfTransmitir
                    + u"Ação: gere o CIOT pela lista do MDF-e (botão Gerar CIOT) e tente novamente."_s + soAConsulta;
                return false;
            }
        }
        // Whose certificate signs a new key (the register's issuer's) is settled before the build
        // draws a code or commits a key; after the held key's situation query, the refusal says
        // that query left.
        ExigirConfiguracaoEEmitente();
        const QString saiu = consultada.isEmpty()
            ? QString()
            : u"Só a consulta da situação da chave %1 foi enviada à SEFAZ, que não conhece essa chave; o MDF-e não foi "
              "assinado nem enviado."_s.arg(consultada);
        if (!CertificadoDoEmitente(FEmit->Cnpjcpf, TPedidoDoCertificado::NovaChave, Mensagem, saiu))
            return false;
        TMdfeXml antes;
        QString chave;
        TArquivoDaChave arquivo = TArquivoDaChave::Mantido;
        for (int consultadas = 0;; ++consultadas) {
            // The row as it stands before the build: the key is committed only on that row.
            antes = TMdfeXml();
            if (const auto linha = ControllerMdfeXml::Obter(CodMdfe); linha && linha->Codxmlmdfe > 0)
                antes = *linha;
            if (!MontarMDFe(*mdfe)) {
                Mensagem = u"Falha ao gerar XML do MDFe."_s;
                return false;
            }
            arquivo = AssinarEGravarChave(CodMdfe, antes, consultada, chave);
            if (arquivo != TArquivoDaChave::Mantido)
                break;
            // The key's signed file is here and nothing says what the authority holds of that key:
            // its situation first; a key it does not know is built and written again.
            if (consultadas > 0)
                throw Exception(u"O XML assinado da chave %1 já está em \"%2\" e a situação dela na SEFAZ não é "
                                "conhecida. %3 Transmita de novo para consultá-la."_s.arg(
                                    chave, CaminhoXmlMdfe(chave),
                                    TextoDoQueSaiu(consultada, u"o MDF-e não foi enviado"_s)));
            if (const std::optional<bool> situacao = SituacaoAntesDoEnvio(CodMdfe, chave, Mensagem))
                return *situacao;
            consultada = chave;
        }
        PassarEtapa(u"chave gravada"_s);

        const TMDFeRecepcao &envio = Componente().WebServices().Enviar();
        QString recusa;
        const TPedidoSaido recepcao{
            u"o MDF-e de chave %1 para a SEFAZ"_s.arg(chave),
            u"A próxima transmissão reserva o registro outra vez, consulta na SEFAZ a situação do MDF-e e guarda a "
            "resposta, sem enviá-lo de novo."_s};
        try {
            const TPedidoQueAltera altera(recepcao);
            Componente().Enviar(QString::number(mdfe->Numerodfe), false, true);
        } catch (const EPedidoRetido &) {
            // Held back with the lock lost: the row is another workstation's to write now. When
            // nothing of the reception left, the key's situation is asked once the lock is had
            // again and the row is still as this transmission left it (DevolverChaveRetida);
            // otherwise the key stays, and the next transmission settles it by its situation query.
            if (NadaSaiuTransmitir(envio))
                FChaveRetida = [this, CodMdfe, chave, antes](QString &mensagem) {
                    return DevolverChaveRetida(CodMdfe, chave, antes, mensagem);
                };
            throw;
        } catch (const std::exception &e) {
            if (NadaSaiuTransmitir(envio)) {
                // Name, connection or handshake failed, or the send stopped before the request:
                // the authority cannot hold the key. A signed file this transmission made goes
                // too, so a later one need not ask about that key first.
                if (DevolverLinha(CodMdfe, chave, antes) && arquivo == TArquivoDaChave::Novo)
                    QFile::remove(CaminhoXmlMdfe(chave));
                Mensagem = u"O MDF-e não foi enviado à SEFAZ: nada saiu deste computador."_s + kCrLfTransmitir
                    + TqxMDFe::TextoFalha(e) + kCrLfTransmitir
                    + (FalhaDeGravacao(e) ? ConselhoFalhaDeGravacao(e)
                                          : u"Ele pode ser alterado e transmitido de novo."_s);
                return false;
            }
            // No answer to a request that may have arrived: only the key stays recorded.
            if (SaidaDoPedido(envio.cStat, envio) == TSaidaPedido::SemResposta) {
                Mensagem = TextoSemResposta(recepcao, QString(), e);
                return false;
            }
            // An answer a file of which was not written: nothing of it is stored, and the key
            // stays for its situation query.
            if (const auto *arquivo = dynamic_cast<const EArquivoNaoGravado *>(&e)) {
                Mensagem = TextoRespostaSemArquivo(envio.cStat, envio.xMotivo, arquivo->Message());
                return false;
            }
            recusa = TextoDaExcecao(e);
        }
        cStat = envio.cStat;
        PassarEtapa(u"resposta recebida"_s);
        if (cStat == 204) {
            resultado = RecuperarDuplicidade(CodMdfe, Mensagem);
        } else if (cStat == 539) {
            resultado = RecuperarOutraChave(CodMdfe, chave, Mensagem);
        } else {
            Mensagem = envio.xMotivo;
            // An authorisation refused here (its digest differs from the document) stores
            // nothing.
            const bool gravada =
                (!recusa.isEmpty() && TROZaZEDo::cStatConfirmado(cStat)) || GravarRetornoEnvio(CodMdfe, chave);
            QString aviso;
            if (!gravada)
                aviso = kCrLfTransmitir
                    + u"A resposta não foi gravada: o MDF-e guarda agora outra chave, gravada por outra estação ou "
                      "programa durante a transmissão. Consulte o MDF-e (Consultar)."_s;
            else if (CodigoDenegacaoTransmitir(cStat))
                aviso = kCrLfTransmitir + kNovoNumeroTransmitir;
            if (!recusa.isEmpty())
                throw Exception(recusa + aviso);
            Mensagem += aviso;
            resultado = TROZaZEDo::cStatConfirmado(cStat);
        }
        if (resultado)
            ImprimirAutorizado(Mensagem);
    } catch (const std::exception &e) {
        Mensagem = MensagemFalhaTransmitir(e, cStat);
    }
    return resultado;
}

// The DAMDFE of an authorised manifest, once the lock is given back: its preview may stay open
// as long as the clerk likes. A failed print leaves the authorisation stored and says why.
void TqxMDFe::ImprimirAutorizado(QString &Mensagem)
{
    if (Componente().Manifestos().Count() == 0)
        return;
    DepoisDaTrava([this, &Mensagem] {
        try {
            Componente().Manifestos().Imprimir();
        } catch (const std::exception &e) {
            Mensagem = MensagemFalhaTransmitir(e, 0);
        }
    });
}

// A reception answered 539: the authority holds this manifest's number (same issuer, model,
// series and number) under the key the answer names. The row takes that key as one whose
// situation is not known yet, and its situation query settles it. True when authorised.
bool TqxMDFe::RecuperarOutraChave(int CodMdfe, const QString &chave, QString &Mensagem)
{
    const TMDFeRecepcao &envio = Componente().WebServices().Enviar();
    static const QRegularExpression chaveNomeada(u"chMDFe\\s*:\\s*(\\d{44})"_s);
    const QString outra = chaveNomeada.match(envio.xMotivo).captured(1);
    const std::unique_ptr<TMdfeXml> dona = LinhaDaChaveTransmitir(outra);
    Mensagem = envio.xMotivo;
    if (outra.isEmpty() || outra == chave || NumeroDaChaveTransmitir(outra) != NumeroDaChaveTransmitir(chave)
        || (dona && dona->Codmdfe != CodMdfe)) {
        // Nothing to take over: a refusal like the others.
        if (!GravarRetornoEnvio(CodMdfe, chave))
            Mensagem += kCrLfTransmitir + u"A resposta não foi gravada: o MDF-e guarda agora outra chave."_s;
        return false;
    }
    auto linha = ObterXmlMdfe(CodMdfe);
    if (linha->Idmdfe.trimmed() != chave) {
        Mensagem += kCrLfTransmitir + u"A resposta não foi gravada: o MDF-e guarda agora outra chave."_s;
        return false;
    }
    linha->Empresa_id = FEmpresaID;
    linha->Idmdfe = outra;
    linha->Numeroprotocolo.clear();
    linha->Codigoretornoerro = nullptr;
    LinhasMDFe::GravarColunas(*linha, {u"Empresa_id"_s, u"Idmdfe"_s, u"Numeroprotocolo"_s, u"Codigoretornoerro"_s});
    try {
        ConsultarChave(outra, Mensagem, CodMdfe);
    } catch (const std::exception &e) {
        if (Componente().WebServices().Consulta().cStat != 0 || dynamic_cast<const EPedidoRetido *>(&e))
            throw;
        Mensagem = envio.xMotivo + kCrLfTransmitir
            + u"A SEFAZ já tem este MDF-e com a chave %1, mas não foi possível consultar a situação dela: %2"_s.arg(
                outra, TqxMDFe::TextoFalha(e))
            + kCrLfTransmitir + u"Transmita de novo para consultá-la."_s;
        return false;
    }
    const bool autorizado = TROZaZEDo::cStatConfirmado(Componente().WebServices().Consulta().cStat);
    if (autorizado && !QFileInfo::exists(CaminhoXmlMdfe(outra)))
        Mensagem += kCrLfTransmitir + TextoXmlAusente(CaminhoXmlMdfe(outra));
    return autorizado;
}

// A reception answered as duplicate: the authority already holds the key. Its situation decides,
// applied to the file sent before; an authorisation is stored as a direct one. True when
// authorised.
bool TqxMDFe::RecuperarDuplicidade(int CodMdfe, QString &Mensagem)
{
    const QString chave = Componente().Manifestos().Items(0).NumID();
    ConsultarChave(chave, Mensagem, CodMdfe);
    return TROZaZEDo::cStatConfirmado(Componente().WebServices().Consulta().cStat);
}

bool TqxMDFe::ConsultarChave(const QString &chave, QString &Mensagem, int CodMdfeTravado)
{
    const TMDFeConsulta &consulta = Componente().WebServices().Consulta();
    try {
        std::unique_ptr<TMdfeXml> linha = LinhaDaChaveTransmitir(chave);
        LimparComponente();
        if (linha && linha->Codmdfe == CodMdfeTravado && QFileInfo::exists(CaminhoXmlMdfe(chave))) {
            CarregarXmlMdfe(chave);
            Componente().Consultar();
            // A cancelled key's file that never took its authorisation takes it from the answer.
            (void)Componente().WebServices().Consulta().CompletarAutorizacao();
        } else {
            Componente().Consultar(chave);
        }
        PassarEtapa(u"situação recebida"_s);
        Mensagem = consulta.XMotivo;
        if (CodigoDenegacaoTransmitir(consulta.cStat))
            Mensagem += kCrLfTransmitir + kNovoNumeroTransmitir;
        // The row as it is now: only the manifest whose lock is held takes the answer.
        linha = LinhaDaChaveTransmitir(chave);
        if (linha && linha->Codmdfe == CodMdfeTravado)
            GuardarSituacao(*linha, chave, consulta.cStat, consulta.RetWS, consulta.protMDFe());
        return true;
    } catch (const EArquivoNaoGravado &e) {
        // Answered, and a file of the answer not written: nothing of it was stored.
        if (consulta.cStat == 0)
            throw;
        throw Exception(TextoRespostaSemArquivo(consulta.cStat, consulta.XMotivo, e.Message()));
    }
}

void TqxMDFe::GuardarSituacao(TMdfeXml &Linha, const QString &Chave, int cStat, const QString &RetWS,
                              const TProcDFe &Protocolo)
{
    const QString status = StatusDoCodigoTransmitir(cStat);
    if (status.isEmpty()) {
        // Unknown or denied at the authority: nothing there to lose by editing the manifest.
        if (CodigoDefinitivoTransmitir(cStat) && LinhasMDFe::OrdemStatus(Linha.Status) == 0
            && Linha.Codigoretornoerro.GetValueOrDefault() != cStat) {
            Linha.Codigoretornoerro = cStat;
            LinhasMDFe::GravarColunas(Linha, {u"Codigoretornoerro"_s});
        }
        return;
    }
    // The events the answer shows registered are on disk before the row says they happened.
    const std::optional<TEventoRegistrado> encerramento = GuardarEventosDaSituacao(Chave, RetWS);
    QStringList colunas;
    const bool avanca = LinhasMDFe::StatusAvanca(Linha.Status, status);
    if (avanca) {
        Linha.Status = status;
        colunas << u"Status"_s;
    }
    if (Linha.Codigoretornoerro.HasValue()) {
        Linha.Codigoretornoerro = nullptr;
        colunas << u"Codigoretornoerro"_s;
    }
    if (TROZaZEDo::cStatConfirmado(Protocolo.cStat) && !Protocolo.nProt.isEmpty()
        && ((avanca && status == u"Autorizado"_s) || Linha.Numeroprotocolo.trimmed().isEmpty())
        && Linha.Numeroprotocolo != Protocolo.nProt) {
        Linha.Numeroprotocolo = Protocolo.nProt;
        colunas << u"Numeroprotocolo"_s;
    }
    // A closure's date goes on its manifest with the status; a date stored with it stays.
    std::unique_ptr<TMdfe> mdfe;
    if (encerramento && Linha.Status == u"Encerrado"_s) {
        mdfe = ControllerMdfe::Obter(Linha.Codmdfe);
        if (!mdfe || mdfe->Codmdfe <= 0 || (!avanca && mdfe->Dataencerramento.HasValue()))
            mdfe.reset();
        else
            mdfe->Dataencerramento = NullableDateTime(
                MomentoDoEncerramento(*encerramento, mdfe->Dataencerramentoinformada.GetValueOrDefault(),
                                      mdfe->Dataeventoencerramento.GetValueOrDefault()));
    }
    if (colunas.isEmpty() && !mdfe)
        return;
    LinhasMDFe::NumaTransacao([&] {
        LinhasMDFe::GravarColunas(Linha, colunas);
        if (mdfe)
            LinhasMDFe::GravarColunas(*mdfe, {u"Dataencerramento"_s});
    });
}

int TqxMDFe::ManifestoDaChave(const QString &Chave)
{
    const auto linha = LinhaDaChaveTransmitir(Chave);
    return linha ? linha->Codmdfe : 0;
}

bool TqxMDFe::Consultar(int CodMdfe, const QString &ChaveAcesso, QString &Mensagem)
{
    Mensagem.clear();
    try {
        QString chave = ChaveAcesso.trimmed();
        // A typed key is answered on the manifest that holds it, under that manifest's lock; a key
        // no manifest holds stores nothing.
        const int dono = chave.isEmpty() ? CodMdfe : ManifestoDaChave(chave);
        // Asked with the certificate of the key's issuer, whatever the register holds now.
        if (dono <= 0 && !chave.isEmpty())
            return CertificadoDoAutor(chave, Mensagem) && ConsultarChave(chave, Mensagem, 0);
        return ExecutarTravado(dono, u"consultar"_s, Mensagem, [&] {
            if (chave.isEmpty()) {
                auto linha = ControllerMdfeXml::Obter(CodMdfe);
                if (linha && linha->Codxmlmdfe > 0)
                    chave = linha->Idmdfe.trimmed();
                if (chave.isEmpty()) {
                    Mensagem = u"MDFe ainda não foi transmitido (sem chave de acesso)."_s;
                    return false;
                }
            } else if (const auto linha = LinhaDaChaveTransmitir(chave); !linha || linha->Codmdfe != dono) {
                Mensagem = u"A chave %1 mudou de MDF-e enquanto a consulta aguardava. Consulte de novo."_s.arg(chave);
                return false;
            }
            return CertificadoDoAutor(chave, Mensagem) && ConsultarChave(chave, Mensagem, dono);
        });
    } catch (const std::exception &e) {
        Mensagem = TqxMDFe::TextoFalhaConsulta(e);
        return false;
    }
}
