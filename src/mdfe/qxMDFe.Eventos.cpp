/*
 * Sends the events of an already transmitted MDF-e (cancellation, closing, added driver, added
 * documents) and records their outcome. Each operation checks its preconditions, clears the
 * component, lets NovoEvento fill the common fields, adds its own details and hands over to
 * EnviarEventoMotor. That method runs the operation's callback only after the answer confirms
 * registration, so a refused event leaves status and counter as they were. Refusals come back as
 * false with a text in Mensagem, but exceptions from the preparation steps are not caught here.
 * Added drivers and documents share one counter, Nsequenciaenvento; cancellation and closing use
 * the fixed number 1.
 */
#include "qxMDFe.h"

#include "TextoExcecao.h"
#include "qxMDFe.Texto.h"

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
#include "ROZaZEDo.EventoMDFe.h"
#include "ROZaZEDoWebServices.h"
#include "uDM1.h"
#include "zcnConversao.h"

#include "db/Connection.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kNaoTransmitidoEventos = u"MDFe ainda não foi transmitido."_s;
const QString kLimiteEventos = u"Limite de 99 eventos do MDF-e atingido."_s;

// The manifest's XML-status row when it holds a key; null otherwise.
std::unique_ptr<TMdfeXml> LinhaTransmitidaEventos(int CodMdfe)
{
    auto linha = ControllerMdfeXml::Obter(CodMdfe);
    // Trimming serves only this test: a key made of blanks counts as missing, while the row
    // returned keeps Idmdfe as stored.
    if (!linha || linha->Codxmlmdfe <= 0 || linha->Idmdfe.trimmed().isEmpty())
        return nullptr;
    return linha;
}

// The identifier from its first pair of digits on ("ID110112...01" gives "110112...01").
QString DigitosDoIdEventos(const QString &id)
{
    // A lone digit is skipped. Without two adjacent digits the result is empty, which
    // CaminhoXmlEvento then refuses.
    for (qsizetype i = 0; i + 1 < id.size(); ++i)
        if (id.at(i).isDigit() && id.at(i + 1).isDigit())
            return id.mid(i);
    return {};
}

} // namespace

// One more than the stored counter, kept between 1 and Maximo. With Maximo 99, a stored 4 gives 5
// and a stored 98 gives 99; a stored 99 would give 99 again, so callers must refuse that case
// beforehand. A manifest that is not found gives 1.
int TqxMDFe::ProximaSequenciaEvento(int CodMdfe, int Maximo)
{
    auto mdfe = ControllerMdfe::Obter(CodMdfe);
    int sequencia = (mdfe && mdfe->Codmdfe > 0) ? mdfe->Nsequenciaenvento + 1 : 1;
    if (sequencia <= 0)
        sequencia = 1;
    return std::min(sequencia, Maximo);
}

// Takes the first document with a city, from the NF-e or the CT-e list depending on the kind of
// issuer, and translates that city's Codcidade into its Codigomunicipio. The result is 0 when the
// kind matches neither fragment, no document has a city, or the city is not found.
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

// The event file goes into the folder of the manifest's own XML, which is why the key is needed as
// well as the event's digits. An empty IdDigitos is refused too, since the pattern asks for at
// least one digit.
QString TqxMDFe::CaminhoXmlEvento(const QString &Chave, const QString &IdDigitos) const
{
    // The name is made of what the answer's event carries: digits only.
    static const QRegularExpression soDigitos(u"^[0-9]+$"_s);
    if (!soDigitos.match(IdDigitos).hasMatch())
        throw Exception(u"Nome de arquivo inválido: %1"_s.arg(IdDigitos + u"-procEventoMDFe.xml"_s));
    QString pasta = QFileInfo(CaminhoXmlMdfe(Chave)).path();
    // path() normally comes without a final slash, but for a file in the root it is "/" itself.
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

// Runs after the event is registered, so a failure to write the file is only appended to Mensagem
// and the operation still counts as successful.
void TqxMDFe::SalvarXmlEvento(const QString &Chave, QString &Mensagem)
{
    try {
        // Reads the first event of the component, so the event just sent has to be at index 0;
        // callers run LimparComponente before NovoEvento for this.
        const TInfEventoCollectionItem &item = Componente().EventoMDFe().Evento().GetItem(0);
        GravarXmlEvento(CaminhoXmlEvento(Chave, DigitosDoIdEventos(item.InfEvento.Id)), item.RetInfEvento.XML);
    } catch (const std::exception &e) {
        Mensagem += u"\r\nNão foi possível gravar o XML do evento: "_s + TextoDaExcecao(e);
    }
}

// Returns a reference into the component's own collection, so what the caller writes to detEvento
// goes straight into the event to be sent. Call it after LimparComponente and before
// EnviarEventoMotor.
TInfEvento &TqxMDFe::NovoEvento(const TMdfeXml &xml, TZORoTipoEvento tipo, int sequencia)
{
    // Has to come first: FEmit is dereferenced below without a null check.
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

// aoRegistrar is called before this method returns, so callbacks may capture the caller's locals
// by reference. It runs inside the same try: an exception from it replaces Mensagem and gives
// false.
bool TqxMDFe::EnviarEventoMotor(qint64 lote, QString &Mensagem, const std::function<void()> &aoRegistrar)
{
    try {
        Componente().EnviarEvento(lote);
        Mensagem = Componente().WebServices().EnvEvento().xMotivo;
        // Success is recognised by the wording of the answer, not by a status code. On any other
        // answer its text stays in Mensagem as the reason.
        if (!Mensagem.contains(u"Evento registrado e vinculado"_s))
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
    // Measured after trimming, so blanks at the ends do not help to reach 15.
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
    LimparComponente();
    CarregarXmlMdfe(chave);
    NovoEvento(*xml, teCancelamento, 1).detEvento.xJust = justificativa;
    return EnviarEventoMotor(1, Mensagem, [&] {
        AtualizarStatus(CodMdfe, u"Cancelado"_s);
        SalvarXmlEvento(chave, Mensagem);
    });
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
    // "EX" is not a Brazilian state, so the closing place is taken from the issuer. FEmit is
    // checked for null because NovoEvento demands the issuer only further down.
    if (qxTexto::IgualSemCaixa(mdfe->Localdedescarregamento.trimmed(), u"EX"_s)) {
        cUF = SiglaUFToCodigoIBGE(FEmit ? FEmit->Uf : QString());
        cMun = FEmit ? FEmit->Codigomunicipio : 0;
    } else {
        cUF = SiglaUFToCodigoIBGE(mdfe->Localdedescarregamento);
        cMun = PrimeiroMunicipioDescarga(*mdfe);
    }
    LimparComponente();
    TDetEvento &detalhe = NovoEvento(*xml, teEncerramento, 1).detEvento;
    detalhe.dtEnc = TDateTime::FromDateTime(DataHoraEncerramento);
    detalhe.cUF = cUF;
    detalhe.cMun = cMun;
    return EnviarEventoMotor(1, Mensagem, [&] {
        // The status and the closing date change together.
        Connection *conexao = TDM1::GetConn();
        conexao->StartTransaction();
        try {
            AtualizarStatus(CodMdfe, u"Encerrado"_s);
            mdfe->Dataencerramento = NullableDateTime(TDateTime::FromDateTime(DataHoraEncerramento));
            ControllerMdfe::Gravar(*mdfe);
            conexao->Commit();
        } catch (...) {
            // Undoes the status change if storing the date fails; the rethrow then lets
            // EnviarEventoMotor report the error.
            conexao->Rollback();
            throw;
        }
        // Stays outside the transaction, so a file that cannot be written does not undo the
        // committed closing.
        SalvarXmlEvento(chave, Mensagem);
    });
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
    // The number also serves as the lot number below. It is stored only once the event is
    // registered, so a refused event does not use it up: with 3 stored, 4 is sent, and a retry
    // after a refusal sends 4 again.
    const int sequencia = ProximaSequenciaEvento(CodMdfe, 99);
    LimparComponente();
    CarregarXmlMdfe(chave);
    TDetEvento &detalhe = NovoEvento(*xml, teInclusaoCondutor, sequencia).detEvento;
    detalhe.xNome = NomeCondutor;
    detalhe.CPF = qxTexto::Digitos(CpfCondutor);
    return EnviarEventoMotor(sequencia, Mensagem, [&] {
        mdfe->Nsequenciaenvento = sequencia;
        ControllerMdfe::Gravar(*mdfe);
        SalvarXmlEvento(chave, Mensagem);
        // The event is registered and stored: a failed print does not undo it.
        try {
            Componente().ImprimirEvento();
        } catch (const std::exception &e) {
            Mensagem += u"\r\n"_s + TextoDaExcecao(e);
        }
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
    // An indicator that was never filled in is treated like one other than 1; HasValue() is asked
    // first so that Value() is read only when there is one.
    if (!mdfe->Indcarregaposterior.HasValue() || mdfe->Indcarregaposterior.Value() != 1) {
        Mensagem = u"MDFe não foi emitido com indicação de carregamento posterior."_s;
        return false;
    }
    if (mdfe->Nsequenciaenvento >= 99) {
        Mensagem = kLimiteEventos;
        return false;
    }
    const int sequencia = ProximaSequenciaEvento(CodMdfe, 99);
    LimparComponente();
    CarregarXmlMdfe(chave);
    TDetEvento &detalhe = NovoEvento(*xml, teInclusaoDFe, sequencia).detEvento;
    detalhe.cMunCarrega = CodMunCarrega;
    detalhe.xMunCarrega = NomeMunCarrega;
    // Each NF-e key becomes its own entry, and all of them repeat the same unloading municipality,
    // so one call covers one destination.
    for (const QString &chaveNfe : ChavesNfe) {
        TInfDocCollectionItem &doc = detalhe.infDoc.New();
        doc.cMunDescarga = CodMunDescarga;
        doc.xMunDescarga = NomeMunDescarga;
        doc.chNFe = chaveNfe;
    }
    return EnviarEventoMotor(sequencia, Mensagem, [&] {
        // Advances the counter that IncluirCondutor also uses: after a driver event numbered 3,
        // the next document event is 4.
        mdfe->Nsequenciaenvento = sequencia;
        ControllerMdfe::Gravar(*mdfe);
    });
}
