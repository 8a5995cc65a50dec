#pragma once

#include "REZaVOv.Conversao.h"
#include "REZaVOvException.h"
#include "ZORoXmlWriter.h"
#include "documento/ROZaZEDo.Classes.h"
#include "documento/ZORoObjectList.h"
#include "util/DateTime.h"

#include <QString>

// Raised by the event writer.
class EventoException : public EZORoException
{
public:
    using EZORoException::EZORoException;
};

struct TInfDocCollectionItem
{
    int cMunDescarga = 0;
    QString xMunDescarga;
    QString chNFe;
};
using TInfDocCollection = TZORoObjectList<TInfDocCollectionItem>;

struct TInfViagens
{
    int qtdViagens = 0;
    int nroViagem = 0;
};

// The detail of one event; which fields count depends on the event type.
struct TDetEvento
{
    QString descEvento; // filled by the readers only
    QString nProt;
    TDateTime dtEnc;
    int cUF = 0;
    int cMun = 0;
    QString xJust;
    QString xNome;
    QString CPF;
    int cMunCarrega = 0;
    QString xMunCarrega;
    TInfDocCollection infDoc;
    TInfViagens infViagens;
    TinfPagCollection infPag;
    TIndicador indEncPorTerceiro = tiNao;
};

// The author of an event of that key, as the event is written, signed for and checked: the field
// reduced to its letters and digits (upper case); empty, the key's issuer; a 14-character field
// becomes a CPF (its last 11) only where the key carries one (ChaveLevaCPF).
QString DocumentoAutorEvento(const QString &CNPJCPF, const QString &chMDFe);

// One event as sent.
class TInfEvento
{
public:
    QString Id;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString CNPJCPF;
    QString chMDFe;
    TDateTime dhEvento;
    // The offset (seconds east of UTC) dhEvento was read with; the writer sends the same
    // instant in the state's zone. None when not read from a document.
    std::optional<int> offsetDhEvento;
    TZORoTipoEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString versaoEvento; // filled by the readers only
    TDetEvento detEvento;

    // The stored code, or the key's first two digits when it is 0.
    int cOrgao() const;
    void SetcOrgao(int valor) { m_cOrgao = valor; }
    QString DescEvento() const;
    // The six-digit code; empty when the type has none.
    QString TipoEvento() const;
    static QString DescricaoTipoEvento(TZORoTipoEvento tipo);

private:
    int m_cOrgao = 0;
};

// The authority's answer to one event.
struct TRetInfEvento
{
    QString Id;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chMDFe;
    TZORoTipoEvento tpEvento = teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    TDateTime dhRegEvento;
    QString nProt;
    QString XML;
    QString NomeArquivo;
};

struct TInfEventoCollectionItem
{
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
    QString XML;
};
using TInfEventoCollection = TZORoObjectList<TInfEventoCollectionItem>;

// Copies every field of an event, its detail lists included.
void CopiarInfEvento(const TInfEvento &origem, TInfEvento &destino);

// The list of events and the writer of the first one as `eventoMDFe`. Data problems become
// alerts, never exceptions.
class TEventoMDFe : public TZORoXmlWriter
{
public:
    TEventoMDFe();

    qint64 idLote = 0;
    QString Versao;
    QString XmlEnvio;

    TInfEventoCollection &Evento() { return m_evento; }
    const TInfEventoCollection &Evento() const { return m_evento; }
    // Copies the given list's items into the held list.
    void SetEvento(const TInfEventoCollection &origem);

    // Builds the document of event 0 into XmlEnvio (one line); throws the list's index error
    // when the list is empty.
    bool GerarXml() override;
    // The first event's key and the suffix of the type; EventoException for other types.
    QString ObterNomeArquivo(TZORoTipoEvento tipo) const;
    using TZORoXmlWriter::ObterNomeArquivo;

    // Appends one event read from a stored event file (UTF-8 or Windows-1252) or text: a
    // processed event, an answer or a bare request. False, with the appended event holding
    // what was read, when the text cannot be read; never throws for bad XML.
    bool LerXML(const QString &CaminhoArquivo);
    bool LerXMLFromString(const QString &AXML);
    // Replaces the list with the events of INI text, or of the INI file it names. Throws
    // Exception "String INI informada não é válida.", "Arquivo: %s não encontrado.", an
    // invalid indicator or date; events read before stay. Document, trip and payment sections
    // name no event, so a text of more than one event that holds them is refused whole, the
    // list untouched.
    bool LerFromIni(const QString &AIniString);

protected:
    std::unique_ptr<TZORoXmlWriterOptions> CreateOptions() const override;

private:
    void Campo(TZORoXmlNode &pai, TZORoTipoCampo tipo, const QString &id, const QString &tag, int minimo, int maximo,
               int ocorrencia, const QVariant &valor, const QString &descricao = {});
    std::unique_ptr<TZORoXmlNode> GerarInfEvento(TInfEvento &evento);
    std::unique_ptr<TZORoXmlNode> GerarDetEvento(const TInfEvento &evento);
    std::unique_ptr<TZORoXmlNode> GerarInfPag(const TinfPagCollectionItem &pag);
    void LimiteOcorrencias(qsizetype quantidade, const QString &tag);

    TInfEventoCollection m_evento;
};
