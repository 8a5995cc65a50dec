#pragma once

#include "REZaVOv.Conversao.h"
#include "documento/ZORoObjectList.h"
#include "util/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TREZaVOv;


struct TresDFe
{
    QString chDFe;
    QString CNPJCPF;
    QString xNome;
    QString IE;
    TDateTime dhEmi;
    TTipoNFe tpNF = tnEntrada;
    double vNF = 0;
    QString digVal;
    TDateTime dhRecbto;
    QString nProt;
    TSituacaoDFe cSitDFe = snAutorizado;
};

struct TresEvento
{
    int cOrgao = 0;
    QString CNPJCPF;
    QString chDFe;
    TDateTime dhEvento;
    TZORoTipoEvento tpEvento = teNaoMapeado;
    qint8 nSeqEvento = 0;
    QString xEvento;
    TDateTime dhRecbto;
    QString nProt;
};

// The CT-e an event of another family refers to.
struct TDetEventoCTe
{
    QString chCTe;
    TModal modal = mdRodoviario;
    TDateTime dhEmi;
    QString nProt;
    TDateTime dhRecbto;
};

struct TDetEventoEmit
{
    QString CNPJ;
    QString IE;
    QString xNome;
};

struct TitensAverbadosCollectionItem
{
    TDateTime dhEmbarque;
    TDateTime dhAverbacao;
    QString nDue;
    int nItem = 0;
    int nItemDue = 0;
    double qItem = 0;
    int motAlteracao = 0;
};
using TitensAverbadosCollection = TZORoObjectList<TitensAverbadosCollectionItem>;

struct TprocEvento_DetEvento
{
    QString versao;
    QString descEvento;
    QString nProt;
    QString xJust;
    QString xCorrecao;
    int tpAutor = 0;
    QString verAplic;
    TDetEventoCTe CTe;
    TDetEventoEmit emit_; // "emit" is taken by Qt
    TitensAverbadosCollection itensAverbados;
};

struct TprocEvento_RetInfEvento
{
    QString Id;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chDFe;
    TZORoTipoEvento tpEvento = teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento;
    QString nProt;
};

struct TprocEvento
{
    QString Id;
    int cOrgao = 0;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString CNPJ;
    QString chDFe;
    TDateTime dhEvento;
    TZORoTipoEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

struct TdocZipCollectionItem
{
    QString NSU;
    TSchemaDFe schema = schresNFe;
    QString InfZip;
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    QString XML;
    QString NomeArq;
};
using TdocZipCollection = TZORoObjectList<TdocZipCollectionItem>;

// Reads the distribution answer `retDistDFeInt` of a document family ("NFe", "CTe", "MDFe"):
// each docZip is Base64 of gzip (or zlib, or zip) data, inflated in memory and read as a
// summary, an event summary, a processed document or a processed event, with the folder and
// file name it would be saved under. Never throws from LerXml. An entry that does not read (an
// unknown schema, damaged data, a value out of its domain) is left out and named in Falhas; the
// other entries stay. A key or event Id that is not all digits gives no file name.
//
// Where to ask again from is NSURetomada, not ultNSU: past an entry that did not read, ultNSU
// would skip it for good. The caller keeps NSUPendente beside it and hands it back in
// NSUPendenteAnterior.
class TRetDistDFeInt
{
public:
    TRetDistDFeInt(TREZaVOv &owner, const QString &tpDFe);

    QString versao;
    TZORoTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    TDateTime dhResp;
    QString ultNSU;
    QString maxNSU;
    TdocZipCollection docZip;
    QByteArray XML; // the last decoded document, else the answer as read; empty when refused
    QString XmlRetorno;
    // Why LerXml refused the answer for its size (more than MaximoDocumentos documents, a document
    // inflating past the limits, or the documents together past 50 MB inflated); empty otherwise.
    // A refused answer keeps no entry.
    QString Recusa;
    // The entries of the last read that were left out, one line each: "Documento NSU <NSU>
    // (<schema>) não lido: <reason>".
    QStringList Falhas;
    // Where the next request resumes (its ultNSU), and the document it resumes before, each
    // 15 digits or empty. Every entry read, or only the one kept pending failing again: the
    // answer's ultNSU, nothing pending. Otherwise the NSU just before the lowest entry that did
    // not read, never past the answer's ultNSU, so that entry comes again; NSUPendente is that
    // entry's NSU. NSURetomada is empty when the answer was refused or did not read, when a
    // failed entry's NSU or the answer's ultNSU is no number (NumeroNSU): ask again from where
    // this request began.
    QString NSURetomada;
    QString NSUPendente;
    // In: the NSUPendente the caller kept, beside the resume point, from the read this request
    // resumes from. That document failing again keeps failing: it is named ("não lido outra
    // vez; a consulta segue sem ele") and the resume point goes past it, so that no request is
    // asked again for ever.
    QString NSUPendenteAnterior;

    // The batch schema of the answer allows at most 50 docZip entries; an answer with more is
    // not the service's, and its cost (one inflation and one parse per entry) stays bounded.
    static constexpr qsizetype MaximoDocumentos = 50;

    [[nodiscard]] bool LerXml();
    // Reads an answer file, then saves each named entry when the owner's files are saved.
    bool LerXMLFromFile(const QString &caminhoArquivo, const QString &tpDFe);
    // Throws EREZaVOvException "Arquivo: %s não encontrado." for a missing file.
    void CarregarArquivo(const QString &caminhoArquivo);

    QString GerarPathDistribuicao(const TdocZipCollectionItem &item) const;
    QString GerarNomeArquivo(const TdocZipCollectionItem &item) const;

private:
    void LerDocumento(TdocZipCollectionItem &item, QByteArray documento);
    void DefinirRetomada(const std::optional<qulonglong> &menorFalha, bool falhaSemNumero);
    TREZaVOv &m_owner;
    QString m_tpDFe;
};

// Base64 text of gzip or zlib data (or a zip container, its first entry), decompressed; throws
// EZORoException when it is neither, LimitesEntrada::EEntradaExcedida when it inflates past
// 50 MB or 200 times its compressed size.
QByteArray DescompactarDocZip(const QString &base64);
