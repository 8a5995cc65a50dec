#include "motor/qxMDFe.h"

#include "TextoExcecao.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.Cidade.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeCte.h"
#include "Controller.MdfeNfe.h"
#include "Controller.MdfeXml.h"
#include "DTO.Cidade.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeCte.h"
#include "DTO.MdfeNfe.h"
#include "DTO.MdfeXml.h"
#include "Exception.h"
#include "REZaVOvUtil.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "uDM1.h"
#include "zcnConversao.h"

#include "db/Connection.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kNaoTransmitidoEventos = u"MDFe ainda não foi transmitido."_s;
const QString kLimiteEventos = u"Limite de 99 eventos do MDF-e atingido."_s;
const QString kSemArquivoEventos = u"\r\nNão foi possível gravar o XML do evento: "_s;

// The manifest's XML-status row when it holds a key; null otherwise.
std::unique_ptr<TMdfeXml> LinhaTransmitidaEventos(int CodMdfe)
{
    auto linha = ControllerMdfeXml::Obter(CodMdfe);
    if (!linha || linha->Codxmlmdfe <= 0 || linha->Idmdfe.trimmed().isEmpty())
        return nullptr;
    return linha;
}

// The identifier from its first pair of digits on ("ID110112...01" gives "110112...01").
QString DigitosDoIdEventos(const QString &id)
{
    for (qsizetype i = 0; i + 1 < id.size(); ++i)
        if (id.at(i).isDigit() && id.at(i + 1).isDigit())
            return id.mid(i);
    return {};
}

// Every event the situation answer shows registered (135 or 136), in its order, each as the
// processed document the authority keeps.
QList<TEventoRegistrado> EventosRegistradosNaSituacao(const QString &situacao)
{
    static const QString kFim = u"</procEventoMDFe>"_s;
    static const QRegularExpression versao(u"^<procEventoMDFe[^>]*\\sversao=\"([^\"]*)\""_s);
    static const QRegularExpression id(u"<infEvento[^>]*\\sId=\"ID([0-9]{52})\""_s);
    QList<TEventoRegistrado> eventos;
    for (qsizetype de = 0;;) {
        const qsizetype inicio = situacao.indexOf(u"<procEventoMDFe"_s, de);
        const qsizetype fim = inicio < 0 ? -1 : situacao.indexOf(kFim, inicio);
        if (fim < 0)
            return eventos;
        const QString peca = situacao.mid(inicio, fim + kFim.size() - inicio);
        de = fim + kFim.size();
        const QString resposta = ConteudoElemento(peca, u"retEventoMDFe"_s);
        const int cStat = ConteudoElemento(resposta, u"cStat"_s).trimmed().toInt();
        const auto m = id.match(ConteudoElemento(peca, u"eventoMDFe"_s, true));
        if ((cStat != 135 && cStat != 136) || !m.hasMatch())
            continue;
        TEventoRegistrado r;
        r.IdDigitos = m.captured(1);
        r.Xml = u"<procEventoMDFe versao=\""_s + versao.match(peca).captured(1) + u"\" xmlns=\""_s
            + kNamespaceMDFe.toString() + u"\">"_s + ConteudoElemento(peca, u"procEventoMDFe"_s) + kFim;
        r.xMotivo = ConteudoElemento(resposta, u"xMotivo"_s).trimmed();
        eventos << r;
    }
}

// The closing date a closure event carries (dtEnc); invalid when it has none.
QDate DataDoEncerramentoEventos(const QString &procEvento)
{
    return QDate::fromString(ConteudoElemento(procEvento, u"dtEnc"_s).trimmed(), Qt::ISODate);
}

// The sequence each inclusion type keeps on the manifest row.
int SequenciaGravadaEventos(const TMdfe &mdfe, TZORoTipoEvento tipo)
{
    return tipo == teInclusaoDFe ? mdfe.Nsequenciainclusaodfe : mdfe.Nsequenciaenvento;
}

void GuardaSequenciaEventos(TMdfe &mdfe, TZORoTipoEvento tipo, int sequencia)
{
    if (tipo == teInclusaoDFe)
        mdfe.Nsequenciainclusaodfe = sequencia;
    else
        mdfe.Nsequenciaenvento = sequencia;
}

} // namespace

bool TqxMDFe::SituacaoParaEventos(const QString &Chave, QString &Situacao, QString &Mensagem)
{
    Situacao.clear();
    LimparComponente();
    TMDFeConsulta &consulta = Componente().WebServices().Consulta();
    try {
        consulta.SetMDFeChave(Chave);
        consulta.ExtrairEventos = false;
        if (consulta.Executar()) {
            Situacao = consulta.RetWS;
            return true;
        }
        Mensagem = consulta.XMotivo;
    } catch (const std::exception &e) {
        // Without the situation an event the authority registered (its answer lost) cannot be
        // told from a new one: nothing is sent.
        Mensagem = consulta.cStat != 0 ? TextoDaExcecao(e)
                                       : u"Não foi possível consultar na SEFAZ a situação da chave %1: %2"_s.arg(
                                             Chave, TextoDaExcecao(e));
    }
    Mensagem += u"\r\nO evento não foi enviado. Tente novamente."_s;
    return false;
}

std::optional<TEventoRegistrado> TqxMDFe::EventoRegistrado(const QString &Situacao, const QString &Chave,
                                                           TZORoTipoEvento Tipo, int Sequencia)
{
    const QString digitos = TipoEventoToStr(Tipo) + Chave.trimmed() + u"%1"_s.arg(Sequencia, 2, 10, QChar(u'0'));
    for (TEventoRegistrado &e : EventosRegistradosNaSituacao(Situacao))
        if (e.IdDigitos == digitos)
            return std::move(e);
    return std::nullopt;
}

std::optional<QDate> TqxMDFe::GuardarEventosDaSituacao(const QString &Chave, const QString &Situacao)
{
    std::optional<QDate> encerramento;
    for (const TEventoRegistrado &e : EventosRegistradosNaSituacao(Situacao)) {
        // Only this key's events, each under the name its own identifier gives.
        if (e.IdDigitos.mid(6, 44) != Chave.trimmed())
            continue;
        const QString arquivo = CaminhoXmlEvento(Chave.trimmed(), e.IdDigitos);
        if (!QFileInfo(arquivo).isFile()) {
            try {
                GravarXmlEvento(arquivo, e.Xml);
            } catch (const std::exception &erro) {
                throw Exception(kSemArquivoEventos.mid(2) + TextoDaExcecao(erro));
            }
        }
        if (e.IdDigitos.startsWith(TipoEventoToStr(teEncerramento)))
            if (const QDate data = DataDoEncerramentoEventos(e.Xml); data.isValid())
                encerramento = data;
    }
    return encerramento;
}

void TqxMDFe::GravarLinhaDaSituacao(TMdfeXml &Linha, const std::optional<QDate> &DataEncerramento)
{
    if (!DataEncerramento || Linha.Status != u"Encerrado"_s) {
        ControllerMdfeXml::Gravar(Linha);
        return;
    }
    // The status and the closing date change together.
    Connection *conexao = TDM1::GetConn();
    conexao->StartTransaction();
    try {
        ControllerMdfeXml::Gravar(Linha);
        if (auto mdfe = ControllerMdfe::Obter(Linha.Codmdfe); mdfe && mdfe->Codmdfe > 0) {
            mdfe->Dataencerramento = NullableDateTime(TDateTime::FromDate(*DataEncerramento));
            ControllerMdfe::Gravar(*mdfe);
        }
        conexao->Commit();
    } catch (...) {
        conexao->Rollback();
        throw;
    }
}

bool TqxMDFe::GuardarEventoRegistrado(const QString &Chave, const TEventoRegistrado &Evento, QString &Mensagem,
                                      const std::function<void()> &aoRegistrar)
{
    Mensagem = Evento.xMotivo;
    try {
        if (!GravarArquivoDoEvento(Chave, Evento.IdDigitos, Evento.Xml, Mensagem))
            return false;
        aoRegistrar();
        return true;
    } catch (const std::exception &e) {
        Mensagem = TextoDaExcecao(e);
        return false;
    }
}

bool TqxMDFe::GuardarInclusoesPerdidas(const QString &Chave, TZORoTipoEvento Tipo, TMdfe &Mdfe, int &Sequencia,
                                       const std::function<bool(const QString &)> &EhEsta,
                                       std::optional<TEventoRegistrado> &Esta, QString &Mensagem)
{
    QString situacao;
    if (!SituacaoParaEventos(Chave, situacao, Mensagem))
        return false;
    while (auto registrado = EventoRegistrado(situacao, Chave, Tipo, Sequencia)) {
        const auto guardarSequencia = [&] {
            GuardaSequenciaEventos(Mdfe, Tipo, Sequencia);
            ControllerMdfe::Gravar(Mdfe);
        };
        if (!GuardarEventoRegistrado(Chave, *registrado, Mensagem, guardarSequencia))
            return false;
        if (EhEsta(registrado->Xml)) {
            Esta = std::move(registrado);
            return true;
        }
        if (Sequencia >= 99) {
            Mensagem = kLimiteEventos;
            return false;
        }
        ++Sequencia;
    }
    Mensagem.clear();
    return true;
}

int TqxMDFe::ProximaSequenciaEvento(int CodMdfe, TZORoTipoEvento Tipo, int Maximo)
{
    auto mdfe = ControllerMdfe::Obter(CodMdfe);
    int sequencia = (mdfe && mdfe->Codmdfe > 0) ? SequenciaGravadaEventos(*mdfe, Tipo) + 1 : 1;
    if (sequencia <= 0)
        sequencia = 1;
    return std::min(sequencia, Maximo);
}

int TqxMDFe::PrimeiroMunicipioDescarga(const TMdfe &Mdfe)
{
    int codcidade = 0;
    if (qxTexto::Contem(Mdfe.Tipoemitente, u"Carga Pr"_s)) {
        const auto nfes = ControllerMdfeNfe::Listar(Mdfe.Codmdfe);
        for (const auto &n : *nfes)
            if (n->Codcidade > 0) {
                codcidade = n->Codcidade;
                break;
            }
    } else if (qxTexto::Contem(Mdfe.Tipoemitente, u"Servi"_s)) {
        const auto ctes = ControllerMdfeCte::Listar(Mdfe.Codmdfe);
        for (const auto &c : *ctes)
            if (c->Codcidade > 0) {
                codcidade = c->Codcidade;
                break;
            }
    }
    if (codcidade <= 0)
        return 0;
    const auto cidade = ControllerCidade::Obter(codcidade);
    return (cidade && cidade->Codcidade > 0) ? cidade->Codigomunicipio : 0;
}

QString TqxMDFe::CaminhoXmlEvento(const QString &Chave, const QString &IdDigitos) const
{
    // The name is made of what the answer's event carries: digits only.
    static const QRegularExpression soDigitos(u"^[0-9]+$"_s);
    if (!soDigitos.match(IdDigitos).hasMatch())
        throw Exception(u"Nome de arquivo inválido: %1"_s.arg(IdDigitos + u"-procEventoMDFe.xml"_s));
    QString pasta = QFileInfo(CaminhoXmlMdfe(Chave)).path();
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + IdDigitos + u"-procEventoMDFe.xml"_s;
}

void TqxMDFe::GravarXmlEvento(const QString &NomeArquivo, const QString &ConteudoXML)
{
    if (ConteudoXML.trimmed().isEmpty())
        throw Exception(u"O retorno da SEFAZ não trouxe o XML do evento."_s);
    if (!Componente().Gravar(NomeArquivo, ConteudoXML, {}, true))
        throw Exception(u"Não foi possível gravar \"%1\"."_s.arg(NomeArquivo));
}

bool TqxMDFe::GravarArquivoDoEvento(const QString &Chave, const QString &IdDigitos, const QString &Xml,
                                    QString &Mensagem)
{
    try {
        GravarXmlEvento(CaminhoXmlEvento(Chave, IdDigitos), Xml);
        return true;
    } catch (const std::exception &e) {
        Mensagem += kSemArquivoEventos + TextoDaExcecao(e)
            + u"\r\nO evento está registrado na SEFAZ. Repita a operação para gravar o XML do evento."_s;
        return false;
    }
}

TInfEvento &TqxMDFe::NovoEvento(const TMdfeXml &xml, TZORoTipoEvento tipo, int sequencia)
{
    ExigirConfiguracaoEEmitente();
    TInfEvento &evento = Componente().EventoMDFe().Evento().New().InfEvento;
    evento.chMDFe = xml.Idmdfe;
    evento.CNPJCPF = qxTexto::Digitos(FEmit->Cnpjcpf);
    evento.dhEvento = Componente().ObterDataHoraTimeZone(CodigoIBGEToSiglaUF(evento.cOrgao()));
    evento.tpEvento = tipo;
    evento.nSeqEvento = sequencia;
    evento.detEvento.nProt = xml.Numeroprotocolo;
    return evento;
}

bool TqxMDFe::EnviarEventoMotor(qint64 lote, const QString &Chave, QString &Mensagem,
                                const std::function<void()> &aoRegistrar)
{
    try {
        Componente().EnviarEvento(lote);
        const TMDFeEnvEvento &envio = Componente().WebServices().EnvEvento();
        Mensagem = envio.xMotivo;
        if (envio.cStat != 135 && envio.cStat != 136)
            return false;
        // The processed event is on disk before the row says it happened; without it the row
        // stays, and the same action stores it from the situation answer.
        const TInfEventoCollectionItem &item = Componente().EventoMDFe().Evento().GetItem(0);
        if (!GravarArquivoDoEvento(Chave, DigitosDoIdEventos(item.InfEvento.Id), item.RetInfEvento.XML, Mensagem))
            return false;
        aoRegistrar();
        return true;
    } catch (const std::exception &e) {
        Mensagem = TextoDaExcecao(e);
        return false;
    }
}

bool TqxMDFe::Cancelar(int CodMdfe, const QString &Justificativa, QString &Mensagem)
{
    Mensagem.clear();
    const QString justificativa = Justificativa.trimmed();
    if (justificativa.size() < 15) {
        Mensagem = u"Justificativa de cancelamento deve ter ao menos 15 caracteres."_s;
        return false;
    }
    const auto xml = LinhaTransmitidaEventos(CodMdfe);
    if (!xml) {
        Mensagem = u"MDFe ainda não foi transmitido (sem chave de acesso)."_s;
        return false;
    }
    const QString chave = xml->Idmdfe;
    const auto cancelar = [&] { AtualizarStatus(CodMdfe, u"Cancelado"_s); };
    QString situacao;
    if (!SituacaoParaEventos(chave, situacao, Mensagem))
        return false;
    if (const auto registrado = EventoRegistrado(situacao, chave, teCancelamento, 1))
        return GuardarEventoRegistrado(chave, *registrado, Mensagem, cancelar);
    LimparComponente();
    CarregarXmlMdfe(chave);
    NovoEvento(*xml, teCancelamento, 1).detEvento.xJust = justificativa;
    return EnviarEventoMotor(1, chave, Mensagem, cancelar);
}

bool TqxMDFe::Encerrar(int CodMdfe, const QDateTime &DataHoraEncerramento, QString &Mensagem)
{
    Mensagem.clear();
    const auto xml = LinhaTransmitidaEventos(CodMdfe);
    if (!xml) {
        Mensagem = kNaoTransmitidoEventos;
        return false;
    }
    const QString chave = xml->Idmdfe;
    std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
    int cUF = 0;
    int cMun = 0;
    if (qxTexto::IgualSemCaixa(mdfe->Localdedescarregamento.trimmed(), u"EX"_s)) {
        cUF = SiglaUFToCodigoIBGE(FEmit ? FEmit->Uf : QString());
        cMun = FEmit ? FEmit->Codigomunicipio : 0;
    } else {
        cUF = SiglaUFToCodigoIBGE(mdfe->Localdedescarregamento);
        cMun = PrimeiroMunicipioDescarga(*mdfe);
    }
    TDateTime dataEncerramento = TDateTime::FromDateTime(DataHoraEncerramento);
    const auto encerrar = [&] {
        // The status and the closing date change together.
        Connection *conexao = TDM1::GetConn();
        conexao->StartTransaction();
        try {
            AtualizarStatus(CodMdfe, u"Encerrado"_s);
            mdfe->Dataencerramento = NullableDateTime(dataEncerramento);
            ControllerMdfe::Gravar(*mdfe);
            conexao->Commit();
        } catch (...) {
            conexao->Rollback();
            throw;
        }
    };
    QString situacao;
    if (!SituacaoParaEventos(chave, situacao, Mensagem))
        return false;
    if (const auto registrado = EventoRegistrado(situacao, chave, teEncerramento, 1)) {
        // The date is the one the authority registered, not this attempt's.
        if (const QDate data = DataDoEncerramentoEventos(registrado->Xml); data.isValid())
            dataEncerramento = TDateTime::FromDate(data);
        return GuardarEventoRegistrado(chave, *registrado, Mensagem, encerrar);
    }
    LimparComponente();
    TDetEvento &detalhe = NovoEvento(*xml, teEncerramento, 1).detEvento;
    detalhe.dtEnc = dataEncerramento;
    detalhe.cUF = cUF;
    detalhe.cMun = cMun;
    return EnviarEventoMotor(1, chave, Mensagem, encerrar);
}

bool TqxMDFe::IncluirCondutor(int CodMdfe, const QString &NomeCondutor, const QString &CpfCondutor, QString &Mensagem)
{
    Mensagem.clear();
    const auto xml = LinhaTransmitidaEventos(CodMdfe);
    if (!xml) {
        Mensagem = kNaoTransmitidoEventos;
        return false;
    }
    const QString chave = xml->Idmdfe;
    std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
    // A 100th event would be sent again as the 99th: refused before any request.
    if (mdfe->Nsequenciaenvento >= 99) {
        Mensagem = kLimiteEventos;
        return false;
    }
    int sequencia = ProximaSequenciaEvento(CodMdfe, teInclusaoCondutor, 99);
    const QString cpf = qxTexto::Digitos(CpfCondutor);
    const auto guardarSequencia = [&] {
        GuardaSequenciaEventos(*mdfe, teInclusaoCondutor, sequencia);
        ControllerMdfe::Gravar(*mdfe);
    };
    // The event is registered and stored: a failed print does not undo it.
    const auto imprimir = [&] {
        try {
            Componente().ImprimirEvento();
        } catch (const std::exception &e) {
            Mensagem += u"\r\n"_s + TextoDaExcecao(e);
        }
    };
    const auto esteCondutor = [&cpf](const QString &proc) {
        return ConteudoElemento(ConteudoElemento(proc, u"condutor"_s), u"CPF"_s).trimmed() == cpf;
    };
    std::optional<TEventoRegistrado> registrado;
    if (!GuardarInclusoesPerdidas(chave, teInclusaoCondutor, *mdfe, sequencia, esteCondutor, registrado, Mensagem))
        return false;
    if (registrado) {
        LimparComponente();
        CarregarXmlMdfe(chave);
        Componente().EventoMDFe().LerXMLFromString(registrado->Xml);
        imprimir();
        return true;
    }
    LimparComponente();
    CarregarXmlMdfe(chave);
    TDetEvento &detalhe = NovoEvento(*xml, teInclusaoCondutor, sequencia).detEvento;
    detalhe.xNome = NomeCondutor;
    detalhe.CPF = cpf;
    return EnviarEventoMotor(sequencia, chave, Mensagem, [&] {
        guardarSequencia();
        imprimir();
    });
}

bool TqxMDFe::IncluirDFe(int CodMdfe, int CodMunCarrega, int CodMunDescarga, const QString &NomeMunCarrega,
                         const QString &NomeMunDescarga, const QStringList &ChavesNfe, QString &Mensagem)
{
    Mensagem.clear();
    const auto xml = LinhaTransmitidaEventos(CodMdfe);
    if (!xml) {
        Mensagem = kNaoTransmitidoEventos;
        return false;
    }
    const QString chave = xml->Idmdfe;
    std::unique_ptr<TMdfe> mdfe = CarregarMdfe(CodMdfe);
    if (!mdfe->Indcarregaposterior.HasValue() || mdfe->Indcarregaposterior.Value() != 1) {
        Mensagem = u"MDFe não foi emitido com indicação de carregamento posterior."_s;
        return false;
    }
    if (mdfe->Nsequenciainclusaodfe >= 99) {
        Mensagem = kLimiteEventos;
        return false;
    }
    int sequencia = ProximaSequenciaEvento(CodMdfe, teInclusaoDFe, 99);
    const auto guardarSequencia = [&] {
        GuardaSequenciaEventos(*mdfe, teInclusaoDFe, sequencia);
        ControllerMdfe::Gravar(*mdfe);
    };
    const auto estesDocumentos = [&ChavesNfe](const QString &proc) {
        return std::all_of(ChavesNfe.cbegin(), ChavesNfe.cend(), [&proc](const QString &chaveNfe) {
            return proc.contains(u"<chNFe>"_s + chaveNfe.trimmed() + u"</chNFe>"_s);
        });
    };
    std::optional<TEventoRegistrado> registrado;
    if (!GuardarInclusoesPerdidas(chave, teInclusaoDFe, *mdfe, sequencia, estesDocumentos, registrado, Mensagem))
        return false;
    if (registrado)
        return true;
    LimparComponente();
    CarregarXmlMdfe(chave);
    TDetEvento &detalhe = NovoEvento(*xml, teInclusaoDFe, sequencia).detEvento;
    detalhe.cMunCarrega = CodMunCarrega;
    detalhe.xMunCarrega = NomeMunCarrega;
    for (const QString &chaveNfe : ChavesNfe) {
        TInfDocCollectionItem &doc = detalhe.infDoc.New();
        doc.cMunDescarga = CodMunDescarga;
        doc.xMunDescarga = NomeMunDescarga;
        doc.chNFe = chaveNfe;
    }
    return EnviarEventoMotor(sequencia, chave, Mensagem, guardarSequencia);
}
