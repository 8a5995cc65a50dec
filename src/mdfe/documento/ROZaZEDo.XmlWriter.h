#pragma once

#include "ZORoXmlWriter.h"
#include "documento/ROZaZEDo.Classes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>
#include <utility>

struct TRegraEsquemaMDFe;

// Options of the MDF-e writer. The object starts with every flag false; the writer's
// constructor sets the values the writer works with.
class TMDFeXmlWriterOptions : public TZORoXmlWriterOptions
{
public:
    bool AjustarTagNro = false;                // pad an all-digit nro of 1 or 2 digits to 3
    bool GerarTagIPIparaNaoTributado = false;  // not read by the MDF-e writer
    bool NormatizarMunicipios = false;         // fill a missing cMun or xMun of enderEmit from the table
    TZORoTagAssinatura GerarTagAssinatura = taSempre;
    QString PathArquivoMunicipios;             // kept for callers: the table is compiled in
    bool ValidarInscricoes = false;            // check the IE of the emitter and vehicle owners
    bool ValidarListaServicos = false;         // not read by the MDF-e writer
    bool CamposFatObrigatorios = false;        // not read by the MDF-e writer
};

// True when a field would keep something of the text: a character other than blanks and those
// XML cannot hold. A choice between fields is made on this, never on an empty-looking text.
bool TemTextoXml(const QString &texto);
// True when the number is written as zero with that many decimals: a group is written or left
// out on what it would hold, so that it reads back the same.
bool EscritoComoZero(double valor, int casas);

// Writes one TMDFe as the MDF-e XML (layout 3.00, the 1.00 groups kept) into Document().
//
// Bad field values never stop the writer: each becomes one line of ListaDeAlertas() and the
// document is still built. The output is always well-formed XML: texts are escaped, never read
// as markup, and characters XML cannot hold are removed with an alert. A 3.00 document either
// validates against the official schemas or carries an alert naming each element or group the
// schemas refuse: every value and group is checked against the rules taken from the schemas
// (ROZaZEDo.RegrasEsquema.h) once the document is built.
//
// The document is borrowed: it must outlive the writer. GerarXml writes back into it the
// Id of infMDFe, cMDF and cDV of ide and, when the signature is written, signature.URI.
class TMDFeXmlWriter : public TZORoXmlWriter
{
public:
    explicit TMDFeXmlWriter(TMDFe &mdfe);
    ~TMDFeXmlWriter() override;

    TMDFe &MDFe() const { return m_mdfe; }
    TMDFeXmlWriterOptions &Opcoes();
    // Copies the values of the given options into the writer's own.
    void SetOpcoes(const TMDFeXmlWriterOptions &opcoes) { Opcoes() = opcoes; }

    // The key and layout of the last GerarXml.
    const QString &ChaveMDFe() const { return m_chave; }
    TVersaoMDFe VersaoDF() const { return m_versaoDF; }

    // Kept for callers; the writer takes the environment and emission type from the document.
    TZORoTipoAmbiente tpAmb = taHomologacao;
    TZORoTipoEmissao tpEmis = teNormal;
    // The technical contact's security code: idCSRT and hashCSRT are written when both are set.
    int IdCSRT = 0;
    QString CSRT;

    // Builds the whole document, starting from an empty document and alert list. Throws
    // what building the access key throws (a value that does not fit its field, a model that
    // is no number) and EREZaVOvException for a versao other than 1.00 or 3.00, before the
    // previous document is touched, and EREZaVOvException when the municipality table fails
    // while NormatizarMunicipios is on. A cMDF outside 1..99999999 (0 and -1 ask for a new
    // one) is alerted and replaced by a new code.
    bool GerarXml() override;
    // The access key of infMDFe.Id followed by "-MDFe.xml".
    QString ObterNomeArquivo() const override;

    // Forgets what GerarCampo noted about an earlier element at the same address.
    std::unique_ptr<TZORoXmlNode> CreateElement(const QString &nome, const QString &ns = {},
                                                const QString &prefixo = {}) override;
    // Text values are cleaned before the base formats them: characters XML 1.0 forbids are
    // removed (with an alert), tabs become blanks, the text is folded to Latin-1 and prepared,
    // and only then are sizes checked. The content is always plain escaped text.
    std::unique_ptr<TZORoXmlNode> GerarCampo(TZORoTipoCampo tipo, const QString &id, const QString &tag,
                                             int tamanhoMinimo, int tamanhoMaximo, int ocorrencia,
                                             const QVariant &valor, const QString &descricao = {},
                                             bool prepararTexto = true, const QString &atributo = {}) override;

protected:
    std::unique_ptr<TZORoXmlWriterOptions> CreateOptions() const override;

private:
    using No = std::unique_ptr<TZORoXmlNode>;

    // The base's alert; the last field of that tag counts as alerted, so the schema check adds
    // no second alert on it.
    void wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta);
    // The text with the characters XML 1.0 forbids removed (one alert when there were any),
    // tabs as blanks and, with the preparation flag, folded and prepared as the base does.
    QString LimparTexto(const QString &texto, bool preparar, const QString &id, const QString &tag,
                        const QString &descricao);
    // After the document is built: every element, attribute and group of a 3.00 document
    // against the schemas' rules; one alert for each refusal not alerted already.
    void ConferirEsquema();
    // The element against its rule (nullptr: the layout has no such element there).
    // The tree is read as libxml2 holds it: the writer keeps no wrapper for most elements.
    void ConferirElemento(const _xmlNode *no, const TRegraEsquemaMDFe *regra);

    bool Versao300() const { return m_versaoDF == TVersaoMDFe::ve300; }
    // A new element appended to the parent; the parent's child list does not keep the wrapper,
    // which goes when the group is filled.
    No Grupo(TZORoXmlNode &pai, const QString &tag);
    // The field of GerarCampo appended to the parent (nothing when it gives no element).
    void Campo(TZORoXmlNode &pai, TZORoTipoCampo tipo, const QString &id, const QString &tag,
               int minimo, int maximo, int ocorrencia, const QVariant &valor,
               const QString &descricao = {});
    void LimiteOcorrencias(int quantidade, int limite, const QString &id, const QString &tag);
    // True for a 3.00 document, which has no such group: the alert is added when there was
    // something to write.
    bool ForaDoLeiaute300(bool temDados, const QString &id, const QString &tag);
    // yyyy-mm-ddThh:nn:ss followed by the UTC offset of the issuer's state at that moment; a
    // moment read with another offset is written as the same instant in the state's zone.
    QString DataHoraComFuso(TDateTime momento, std::optional<int> offsetLido) const;
    // The 3.00 zoned text or the 1.00 date-time without offset.
    void CampoDataHora(TZORoXmlNode &pai, const QString &id, const QString &tag, int ocorrencia, TDateTime valor,
                       std::optional<int> offsetLido, const QString &descricao);
    void CNPJCPF(TZORoXmlNode &pai, const QString &idCNPJ, const QString &idCPF,
                 const QString &documento, bool obrigatorio = true);

    // Frame, identification and emitter.
    // The groups are appended before they are filled: a node put in the document's namespace
    // on its way in is not visited again.
    void GerarInfMDFe(TZORoXmlNode &mdfe);
    No GerarIde();
    void GerarInfMunCarrega(TZORoXmlNode &ide);
    void GerarInfPercurso(TZORoXmlNode &ide);
    No GerarEmit();
    No GerarEnderEmit();
    void NormatizarMunicipio(QString &uf, QString &municipio, int &codigo);
    bool GeraAssinatura();
    No GerarInfMDFeSupl();

    // Modal groups.
    No GerarInfModal();
    No GerarRodo();
    bool TemValePed() const;
    No GerarInfANTT();
    void GerarInfCIOT(TZORoXmlNode &pai);
    No GerarValePed();
    void GerarDisp(TZORoXmlNode &valePed);
    void GerarDispRodo(TZORoXmlNode &valePed);
    void GerarInfContratante(TZORoXmlNode &pai);
    void GerarIdentificacao(TZORoXmlNode &pai, const QString &idEstrangeiro, const QString &cnpjCpf,
                            int minimoEstrangeiro);
    void GerarInfPag(TZORoXmlNode &pai);
    void GerarComp(TZORoXmlNode &infPag, const TinfPagCollectionItem &pagamento);
    void GerarInfPrazo(TZORoXmlNode &infPag, const TinfPagCollectionItem &pagamento);
    No GerarInfBanc(const TinfBanc &banco);
    No GerarVeicTracao();
    // The members a tractor and a trailer share: those up to the owner, and the body type
    // and state that close the group.
    template <typename Veiculo>
    void GerarInicioVeiculo(TZORoXmlNode &veiculo, const Veiculo &dados, int ocorrenciaCapKG);
    template <typename Veiculo> void GerarFimVeiculo(TZORoXmlNode &veiculo, const Veiculo &dados);
    void GerarCondutor(TZORoXmlNode &veicTracao);
    No GerarProp(const Tprop &prop);
    void GerarVeicReboque(TZORoXmlNode &rodo);
    No GerarAereo();
    No GerarAquav();
    void GerarListasAquav(TZORoXmlNode &aquav);
    // One required text field of the items of the water modal's lists.
    struct CampoDoPar
    {
        QString id;
        QString tag;
        int minimo;
        int maximo;
        QString descricao;
    };
    // One element per pair of values, each holding the two fields, then the occurrence limit.
    void GerarListaDePares(TZORoXmlNode &pai, const QString &tag, const QList<std::pair<QString, QString>> &valores,
                           const CampoDoPar &primeiro, const CampoDoPar &segundo, int limite,
                           const QString &idLimite);
    No GerarFerrov();
    No GerarTrem();
    void GerarVag(TZORoXmlNode &ferrov);

    // Documents by unloading municipality.
    void GerarInfDoc(TZORoXmlNode &infMDFe);
    void GerarInfMunDescarga(TZORoXmlNode &infDoc);
    void CampoChave(TZORoXmlNode &pai, const QString &tag, const QString &chave, const QString &descricao);
    void GerarInfCTe(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio);
    void GerarPrestacaoParcial(TZORoXmlNode &infCTe, const TinfCTeCollectionItem &cte);
    void GerarInfCT(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio);
    void GerarInfNFe(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio);
    void GerarInfNF(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio);
    void GerarInfMDFeTransp(TZORoXmlNode &pai, const TinfMunDescargaCollectionItem &municipio);
    void GerarInfUnidTransp(TZORoXmlNode &documento, const TinfUnidTranspCTeCollection &unidades);
    void GerarInfUnidCarga(TZORoXmlNode &unidTransp, const TinfUnidCargaCollection &unidades);
    void GerarLacres(TZORoXmlNode &pai, const TlacresCollection &lacres, const QString &tag,
                     const QString &idLacre, const QString &idLimite);
    void GerarPeri(TZORoXmlNode &documento, const TPeriCTeCollection &perigosos);
    No GerarInfEntregaParcial(const TinfEntregaParcial &entrega);

    // Insurance, totals and closing groups.
    void GerarSeg(TZORoXmlNode &infMDFe);
    No GerarInfResp(const TSegCollectionItem &seguro);
    No GerarInfSeg(const TSegCollectionItem &seguro);
    No GerarProdPred();
    No GerarInfLotacao();
    No GerarInfLocal(const QString &tag, const TinfLocal &local);
    No GerarTot();
    void GerarAutXML(TZORoXmlNode &infMDFe);
    No GerarInfAdic();
    No GerarInfRespTec();
    No GerarProtMDFe();

    // The field id and description of each element GerarCampo made, and whether it was alerted.
    // The element's libxml2 node points at its entry (_private), which lives as long as the
    // document; a new node points at none.
    struct CampoGerado
    {
        QString id;
        QString descricao;
        bool alertado = false;
    };
    // The element's entry, made empty when it has none.
    CampoGerado &CampoDoElemento(TZORoXmlNode &no);
    // The element's entry, or an empty one.
    static const CampoGerado &CampoOuVazio(const _xmlNode *no);
    std::deque<CampoGerado> m_campos;
    QHash<QString, CampoGerado *> m_ultimoCampo; // the entry of the last element GerarCampo made per tag
    QSet<QString> m_tagsAlertadas;

    TMDFe &m_mdfe;
    QString m_chave;
    TVersaoMDFe m_versaoDF = TVersaoMDFe::ve300;
};
