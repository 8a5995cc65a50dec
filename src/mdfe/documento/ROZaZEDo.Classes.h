/*
 * Holds the manifest as a tree of plain data that producers and readers fill and writers walk.
 * Groups are embedded by value and repeated parts are object lists, so reaching a group never
 * needs a null check, but a blank group looks the same as one nobody filled. Definitions run from
 * the leaves to the root because a member held by value needs its complete type first. TMDFe joins
 * the groups and adds the protocol builder and the signature.
 */
#pragma once

#include "REZaVOv.Conversao.h"
#include "ZORoXmlWriter.h"
#include "documento/REZaVOvComum.Proc.h"
#include "documento/ROZaZEDo.Conversao.h"
#include "documento/ZORoObjectList.h"
#include "util/DateTime.h"

#include <QString>
#include <QStringView>

#include <optional>

// The in-memory MDF-e. Every group and collection exists from the construction of its owner
// to its destruction; only collection items are created, by New(). Values are stored as
// given: checks, formats and limits belong to the writers and readers.

// Namespace of the published MDF-e schemas.
inline constexpr QStringView kNamespaceMDFe = u"http://www.portalfiscal.inf.br/mdfe";

// ---- shared items ----

struct TlacresCollectionItem {
    // Text, so leading zeros and letters in a seal number survive.
    QString nLacre;
};
using TlacresCollection = TZORoObjectList<TlacresCollectionItem>;

// ---- identification ----

struct TinfMunCarregaCollectionItem {
    int cMunCarrega = 0;
    QString xMunCarrega;
};
using TinfMunCarregaCollection = TZORoObjectList<TinfMunCarregaCollectionItem>;

// The first and last states are kept in TIde as UFIni and UFFim; nothing here links them to this
// list.
struct TinfPercursoCollectionItem {
    QString UFPer;
};
using TinfPercursoCollection = TZORoObjectList<TinfPercursoCollectionItem>;

struct TinfMDFe {
    // The prefix is part of the stored text, giving 4 + 44 = 48 characters; the key alone starts
    // at index 4.
    QString Id;          // "MDFe" + the 44-digit access key
    double versao = 0;   // 1.0 or 3.0, set by whoever fills the document
};

// Numbers carry an explicit zero and enumerations an empty initialiser so that a new document
// starts with defined values. A new int or double added without one would start indeterminate.
struct TIde {
    int cUF = 0;
    TZORoTipoAmbiente tpAmb{};
    TTpEmitenteMDFe tpEmit{};
    TTransportadorMDFe tpTransp{};
    QString modelo;   // tag `mod`
    int serie = 0;
    // Held as a plain number without padding: 123 here corresponds to 000000123 inside the access
    // key.
    int nMDF = 0;
    int cMDF = 0;
    // Stored independently of the other key parts; changing the series or number updates neither
    // this digit nor infMDFe.Id.
    int cDV = 0;
    TModalMDFe modal{};
    TDateTime dhEmi;
    TZORoTipoEmissao tpEmis{};
    TZORoProcessoEmissao procEmi{};
    QString verProc;
    QString UFIni;
    QString UFFim;
    TinfMunCarregaCollection infMunCarrega;
    TinfPercursoCollection infPercurso;
    TDateTime dhIniViagem;
    // The explicit default makes an untouched flag a definite "no".
    TIndicador indCanalVerde = TIndicador::tiNao;
    TIndicador indCarregaPosterior = TIndicador::tiNao;
    // The offsets (seconds east of UTC) dhEmi and dhIniViagem were read with; none for values
    // not read from a document. The writer sends the same instant in the issuer's zone.
    std::optional<int> offsetDhEmi;
    // A time read with -03:00 gives -10800. Zero means it was read as UTC, which is why absence
    // needs the optional and not a zero.
    std::optional<int> offsetDhIniViagem;
};

// ---- issuer ----

struct TenderEmit {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    // As an integer it drops a leading zero: postal code 01310100 is held as 1310100.
    int CEP = 0;
    QString UF;
    QString fone;
    QString email;
};

struct Temit {
    // One field serves both registrations; the digit count tells them apart, 14 for a company and
    // 11 for a person.
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString xFant;
    TenderEmit enderEmit;
};

// ---- road modal ----

struct TinfCIOTCollectionItem {
    // Each code travels with the registration it belongs to, so the two must be filled on the same
    // item.
    QString CIOT;
    QString CNPJCPF;
};
using TinfCIOTCollection = TZORoObjectList<TinfCIOTCollectionItem>;

struct TinfContrato {
    QString NroContrato;
    double vContratoGlobal = 0;
};

// CNPJCPF and idEstrangeiro are independent texts; filling one does not clear the other.
struct TinfContratanteCollectionItem {
    QString xNome;
    QString CNPJCPF;
    QString idEstrangeiro;
    TinfContrato infContrato;
};
using TinfContratanteCollection = TZORoObjectList<TinfContratanteCollectionItem>;

struct TdispCollectionItem {
    QString CNPJForn;
    QString CNPJPg;
    QString nCompra;
    double vValePed = 0;
    TtpValePed tpValePed{};
};
using TdispCollection = TZORoObjectList<TdispCollectionItem>;

struct TvalePed {
    TdispCollection disp;
    // One category applies to the whole toll group, not to each entry in disp.
    TcategCombVeic categCombVeic{};
};

struct TCompCollectionItem {
    TComp tpComp{};
    double vComp = 0;
    QString xComp;
};
using TCompCollection = TZORoObjectList<TCompCollectionItem>;

struct TInfPrazoCollectionItem {
    // The instalment number is stored data; adding an item does not number it.
    int nParcela = 0;
    TDateTime dVenc;
    double vParcela = 0;
};
using TInfPrazoCollection = TZORoObjectList<TInfPrazoCollectionItem>;

struct TinfBanc {
    // Bank and branch codes are text so that a code such as "001" keeps its zeros.
    QString codBanco;
    QString codAgencia;
    QString CNPJIPEF;
    QString PIX;
};

// One payment with its cost components, instalments and bank data. Nothing reconciles the amounts:
// vContrato is not derived from the vComp values, nor are the vParcela values checked against it,
// so a change to one must be carried to the others by whoever makes it.
struct TinfPagCollectionItem {
    QString xNome;
    QString CNPJCPF;
    QString idEstrangeiro;
    TCompCollection Comp;
    double vContrato = 0;
    TIndicador indAltoDesemp = TIndicador::tiNao;
    TIndPag indPag{};
    double vAdiant = 0;
    TIndicador indAntecipaAdiant = TIndicador::tiNao;
    TInfPrazoCollection infPrazo;
    TtpAntecip tpAntecip{};
    TinfBanc infBanc;
};
using TinfPagCollection = TZORoObjectList<TinfPagCollectionItem>;

// Groups the 3.00 placement of the carrier registration, transport codes, contractors, tolls and
// payments.
struct TinfANTT {
    QString RNTRC;
    TinfCIOTCollection infCIOT;
    TinfContratanteCollection infContratante;
    TvalePed valePed;
    TinfPagCollection infPag;
};

// Embedded in both vehicle types, so an owner always exists in memory; whether one was given shows
// only in its contents.
struct Tprop {
    QString CNPJCPF;
    QString RNTRC;
    QString xNome;
    QString IE;
    QString UF;
    TtpProp tpProp{};
};

struct TcondutorCollectionItem {
    QString xNome;
    QString CPF;
};
using TcondutorCollection = TZORoObjectList<TcondutorCollectionItem>;

// Drivers and tpRod exist only on the towing vehicle; the other fields are repeated in the trailer
// item, so a change to them usually concerns both structs.
struct TveicTracao {
    QString cInt;
    QString placa;
    QString RENAVAM;
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    Tprop prop;
    TcondutorCollection condutor;
    TTipoRodado tpRod{};
    TTipoCarroceria tpCar{};
    QString UF;
};

struct TveicReboqueCollectionItem {
    QString cInt;
    QString placa;
    QString RENAVAM;
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    Tprop prop;
    TTipoCarroceria tpCar{};
    QString UF;
};
using TveicReboqueCollection = TZORoObjectList<TveicReboqueCollectionItem>;

// RNTRC, CIOT and valePed appear twice: here as the 1.00 layout places them, and in
// infANTT for 3.00. The writer reads the pair of the document's version.
struct Trodo {
    QString RNTRC;
    // A single text, while the 3.00 counterpart infANTT.infCIOT is a list whose items also carry a
    // registration; filling one does not fill the other.
    QString CIOT;
    TinfANTT infANTT;
    TveicTracao veicTracao;
    TveicReboqueCollection veicReboque;
    TvalePed valePed;
    QString codAgPorto;
    // Seals of the road group, separate from the document-wide list in TMDFe and from those of
    // each transport or cargo unit.
    TlacresCollection lacRodo;
};

// ---- air, water and rail modals ----

struct Taereo {
    QString nac;
    QString matr;
    QString nVoo;
    QString cAerEmb;
    QString cAerDes;
    // Has no companion offset, unlike dhTrem in the rail group, so the offset it was read with is
    // not kept here.
    TDateTime dVoo;
};

struct TinfTermCarregCollectionItem {
    QString cTermCarreg;
    QString xTermCarreg;
};
using TinfTermCarregCollection = TZORoObjectList<TinfTermCarregCollectionItem>;

struct TinfTermDescarregCollectionItem {
    QString cTermDescarreg;
    QString xTermDescarreg;
};
using TinfTermDescarregCollection = TZORoObjectList<TinfTermDescarregCollectionItem>;

struct TinfEmbCombCollectionItem {
    QString cEmbComb;
    QString xBalsa;
};
using TinfEmbCombCollection = TZORoObjectList<TinfEmbCombCollectionItem>;

// Empty units carry only an identifier and a type. Loaded units use TinfUnidCargaCollectionItem,
// which adds seals and an apportioned quantity.
struct TinfUnidCargaVaziaCollectionItem {
    QString idUnidCargaVazia;
    TUnidCarga tpUnidCargaVazia{};
};
using TinfUnidCargaVaziaCollection = TZORoObjectList<TinfUnidCargaVaziaCollectionItem>;

struct TinfUnidTranspVaziaCollectionItem {
    QString idUnidTranspVazia;
    TUnidTransp tpUnidTranspVazia{};
};
using TinfUnidTranspVaziaCollection = TZORoObjectList<TinfUnidTranspVaziaCollectionItem>;

// The water group keeps its terminals, convoy vessels and empty units in five separate lists, each
// with its own item type.
struct Taquav {
    QString CNPJAgeNav;
    QString irin;
    QString tpEmb;
    QString cEmbar;
    QString xEmbar;
    QString nViagem;
    QString cPrtEmb;
    QString cPrtDest;
    QString prtTrans;
    TTipoNavegacao tpNav{};
    TinfTermCarregCollection infTermCarreg;
    TinfTermDescarregCollection infTermDescarreg;
    TinfEmbCombCollection infEmbComb;
    TinfUnidCargaVaziaCollection infUnidCargaVazia;
    TinfUnidTranspVaziaCollection infUnidTranspVazia;
    QString MMSI;
};

struct TvagCollectionItem {
    double pesoBC = 0;
    double pesoR = 0;
    QString tpVag;
    QString serie;
    int nVag = 0;
    // A stored value, not the position in the list; reordering the wagons does not change it.
    int nSeq = 0;
    double TU = 0;
};
using TvagCollection = TZORoObjectList<TvagCollectionItem>;

struct Tferrov {
    QString xPref;
    TDateTime dhTrem;
    std::optional<int> offsetDhTrem; // as offsetDhEmi
    QString xOri;
    QString xDest;
    // Kept apart from the vag list, so adding or removing a wagon leaves this count as it was.
    int qVag = 0;
    TvagCollection vag;
};

// ---- documents by unloading municipality ----

struct TinfUnidCargaCollectionItem {
    TUnidCarga tpUnidCarga{};
    QString idUnidCarga;
    TlacresCollection lacUnidCarga;
    double qtdRat = 0;
};
using TinfUnidCargaCollection = TZORoObjectList<TinfUnidCargaCollectionItem>;

// A transport unit owns its seals and the cargo units inside it, and those cargo units have seals
// of their own. Because the type is shared, a field added here appears under all five document
// kinds.
struct TinfUnidTranspCollectionItem {
    TUnidTransp tpUnidTransp{};
    QString idUnidTransp;
    TlacresCollection lacUnidTransp;
    TinfUnidCargaCollection infUnidCarga;
    double qtdRat = 0;
};
// One transport-unit collection serves every document kind.
using TinfUnidTranspCTeCollection = TZORoObjectList<TinfUnidTranspCollectionItem>;

struct TPeriCollectionItem {
    QString nONU;
    QString xNomeAE;
    QString xClaRisco;
    QString grEmb;
    // Quantities are text here, so the given formatting is preserved and no arithmetic can be done
    // without parsing.
    QString qTotProd;
    QString qVolTipo;
};
using TPeriCTeCollection = TZORoObjectList<TPeriCollectionItem>;

// Embedded in every CT-e item; two zeros are also its untouched state, so zero quantities cannot
// be told from missing ones.
struct TinfEntregaParcial {
    double qtdTotal = 0;
    double qtdParcial = 0;
};

struct TinfNFePrestParcialCollectionItem {
    QString chNFe;
};
using TinfNFePrestParcialCollection = TZORoObjectList<TinfNFePrestParcialCollectionItem>;

struct TinfCTeCollectionItem {
    QString chCTe;
    QString SegCodBarra;
    QString indReentrega;
    TinfUnidTranspCTeCollection infUnidTransp;
    TPeriCTeCollection peri;
    TinfEntregaParcial infEntregaParcial;
    // The other indicators start at tiNao; this one starts at tieNenhum, so an untouched item is
    // not recorded as a "no".
    TIndicadorEx indPrestacaoParcial = TIndicadorEx::tieNenhum;
    TinfNFePrestParcialCollection infNFePrestParcial;
};
using TinfCTeCollection = TZORoObjectList<TinfCTeCollectionItem>;

// Identified by number, series and subseries instead of an access key. The series is an integer,
// so "001" is held as 1.
struct TinfCTCollectionItem {
    QString nCT;
    int serie = 0;
    int subser = 0;
    TDateTime dEmi;
    double vCarga = 0;
    TinfUnidTranspCTeCollection infUnidTransp;
};
using TinfCTCollection = TZORoObjectList<TinfCTCollectionItem>;

struct TinfNFeCollectionItem {
    QString chNFe;
    QString SegCodBarra;
    QString indReentrega;
    TinfUnidTranspCTeCollection infUnidTransp;
    TPeriCTeCollection peri;
};
using TinfNFeCollection = TZORoObjectList<TinfNFeCollectionItem>;

// Has no access key; the issuer, state, number, series and date together describe the document.
struct TinfNFCollectionItem {
    QString CNPJ;
    QString UF;
    int nNF = 0;
    int serie = 0;
    TDateTime dEmi;
    double vNF = 0;
    int PIN = 0;
    TinfUnidTranspCTeCollection infUnidTransp;
};
using TinfNFCollection = TZORoObjectList<TinfNFCollectionItem>;

struct TinfMDFeTranspCollectionItem {
    QString chMDFe;
    QString indReentrega;
    TinfUnidTranspCTeCollection infUnidTransp;
    TPeriCTeCollection peri;
};
using TinfMDFeTranspCollection = TZORoObjectList<TinfMDFeTranspCollectionItem>;

// Each unloading municipality owns its documents, sorted by kind into five lists. To reach a cargo
// seal of an NF-e, go from this item to an infNFe item, then an infUnidTransp item, then an
// infUnidCarga item, and read nLacre from an item of its lacUnidCarga.
struct TinfMunDescargaCollectionItem {
    int cMunDescarga = 0;
    QString xMunDescarga;
    TinfCTeCollection infCTe;
    TinfCTCollection infCT;
    TinfNFeCollection infNFe;
    TinfNFCollection infNF;
    TinfMDFeTranspCollection infMDFeTransp;
};
using TinfMunDescargaCollection = TZORoObjectList<TinfMunDescargaCollectionItem>;

struct TinfDoc {
    TinfMunDescargaCollection infMunDescarga;
};

// ---- insurance, product, totals and closing groups ----

struct TAverCollectionItem {
    QString nAver;
};
using TAverCollection = TZORoObjectList<TAverCollectionItem>;

// CNPJCPF and CNPJ are two separate identifiers; setting one leaves the other unchanged. One
// policy can carry several endorsement numbers in aver.
struct TSegCollectionItem {
    TRspSegMDFe respSeg{};
    QString CNPJCPF;
    QString xSeg;
    QString CNPJ;
    QString nApol;
    TAverCollection aver;
};
using TSegCollection = TZORoObjectList<TSegCollectionItem>;

// Used for both the loading and the unloading place. Zero coordinates are the untouched state as
// well as a real point, so they cannot show by themselves that a position was given.
struct TinfLocal {
    int CEP = 0;
    double latitude = 0;
    double longitude = 0;
};

struct TprodPred {
    TCarga tpCarga{};
    QString xProd;
    QString cEAN;
    QString NCM;
    TinfLocal infLocalCarrega;
    TinfLocal infLocalDescarrega;
};

// The totals hold what the producer sets; nothing counts the documents.
struct Ttot {
    int qCTe = 0;
    int qCT = 0;
    int qNFe = 0;
    int qNF = 0;
    int qMDFe = 0;
    double vCarga = 0;
    TUnidMed cUnid{};
    // The number alone has no unit; cUnid must be set along with it.
    double qCarga = 0;
};

struct TautXMLCollectionItem {
    QString CNPJCPF;
};
using TautXMLCollection = TZORoObjectList<TautXMLCollectionItem>;

struct TinfAdic {
    QString infAdFisco;
    QString infCpl;
};

// idCSRT and hashCSRT are filled by the reader; the writer uses its own settings.
struct TinfRespTec {
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
};

struct TinfMDFeSupl {
    QString qrCodMDFe;
};

// ---- root ----

// All four modal groups always exist; Ide.modal says which one the document uses.
class TMDFe
{
public:
    // Only procMDFe needs arguments; the other members start from their own defaults.
    TMDFe();
    // procMDFe cannot be copied, so neither can the document. Declaring these also suppresses the
    // implicit moves, so a document is passed by reference or pointer.
    TMDFe(const TMDFe &) = delete;
    TMDFe &operator=(const TMDFe &) = delete;

    TinfMDFe infMDFe;
    TIde Ide;
    Temit emit_;   // `emit` is a Qt keyword macro
    Trodo rodo;
    Taereo aereo;
    Taquav aquav;
    Tferrov ferrov;
    TinfDoc infDoc;
    TSegCollection seg;
    Ttot tot;
    TlacresCollection lacres;
    TautXMLCollection autXML;
    TinfAdic infAdic;
    TinfRespTec infRespTec;
    TinfMDFeSupl infMDFeSupl;
    TprodPred prodPred;
    // The version text is fixed at construction; assigning infMDFe.versao does not change it.
    TProcDFe procMDFe;   // version "3.00", group "mdfeProc", document "MDFe"
    TSignature signature;
};

